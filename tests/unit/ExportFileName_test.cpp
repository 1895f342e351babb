#include "core/ExportFileName.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "core/Error.h"

using namespace pelmora;

namespace {

// Remembers the order of writes; can be told to fail them, as a read-only settings file does.
class RecordingSettings : public MemorySettings {
public:
    void WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) override {
        if (failWrites)
            throw Error(L"Unable to write to C:\\Pelmora\\Pelmora.ini");
        writes.push_back(section + L"/" + key + L"=" + value);
        MemorySettings::WriteString(section, key, value);
    }
    bool failWrites = false;
    std::vector<std::wstring> writes;
};

}  // namespace

TEST(ExportDateKey, MonthAndDayInTwoDigits) {
    EXPECT_EQ(ExportDateKey(1, 15), L"0115");
    EXPECT_EQ(ExportDateKey(12, 31), L"1231");
    EXPECT_EQ(ExportDateKey(10, 1), L"1001");
}

TEST(NextExportFileName, NumbersTheFilesOfADay) {
    MemorySettings settings;  // no settings file yet
    const wchar_t* const expected[] = {
        L"0115DF.DAT",   L"0115DF01.DAT", L"0115DF02.DAT", L"0115DF03.DAT", L"0115DF04.DAT", L"0115DF05.DAT",
        L"0115DF06.DAT", L"0115DF07.DAT", L"0115DF08.DAT", L"0115DF09.DAT", L"0115DF10.DAT", L"0115DF11.DAT",
    };
    int count = 0;
    for (const wchar_t* name : expected) {
        EXPECT_EQ(NextExportFileName(settings, L"0115"), name);
        EXPECT_EQ(settings.ReadString(L"pelmora", L"count", L""), std::to_wstring(count++));
        EXPECT_EQ(settings.ReadString(L"pelmora", L"date", L""), L"0115");
    }
    // Another day starts again without a number.
    EXPECT_EQ(NextExportFileName(settings, L"0116"), L"0116DF.DAT");
    EXPECT_EQ(settings.ReadString(L"pelmora", L"count", L""), L"0");
    EXPECT_EQ(NextExportFileName(settings, L"0116"), L"0116DF01.DAT");
}

TEST(NextExportFileName, FromTheStoredCounter) {
    struct Case {
        bool exists;
        const wchar_t* count;  // nullptr: key absent
        const wchar_t* date;
        const wchar_t* name;
        const wchar_t* storedCount;
    };
    const Case cases[] = {
        {true, L"8", L"0115", L"0115DF09.DAT", L"9"},
        {true, L"9", L"0115", L"0115DF10.DAT", L"10"},
        {true, L"99", L"0115", L"0115DF100.DAT", L"100"},
        {true, L"abc", L"0115", L"0115DF01.DAT", L"1"},   // not an integer: 0
        {true, nullptr, L"0115", L"0115DF01.DAT", L"1"},  // count absent: 0
        {true, L"4", L"0114", L"0115DF.DAT", L"0"},       // another day
        {true, L"4", L"115", L"0115DF.DAT", L"0"},        // the date must equal exactly
        {true, L"2147483647", L"0115", L"0115DF2147483648.DAT", L"2147483648"},
        // The settings file is gone: numbering restarts whatever was stored.
        {false, L"4", L"0115", L"0115DF.DAT", L"0"},
    };
    for (const Case& c : cases) {
        MemorySettings settings;
        if (c.count)
            settings.WriteString(L"pelmora", L"count", c.count);
        settings.WriteString(L"pelmora", L"date", c.date);
        settings.SetExists(c.exists);
        EXPECT_EQ(NextExportFileName(settings, L"0115"), c.name) << c.count << " " << c.date;
        EXPECT_EQ(settings.ReadString(L"pelmora", L"count", L""), c.storedCount);
    }
}

// Whatever the settings say, a name that a file holds already is passed over for the next free
// number, and the count stored is the number used.
TEST(NextExportFileName, PassesOverTakenNames) {
    struct Case {
        const char* what;
        const wchar_t* count;  // nullptr: no settings file
        const wchar_t* date;
        std::set<std::wstring> taken;
        const wchar_t* name;
        const wchar_t* storedCount;
    };
    const Case cases[] = {
        {"settings lost", nullptr, nullptr, {L"0115DF.DAT"}, L"0115DF01.DAT", L"1"},
        {"settings lost, a gap is used",
         nullptr,
         nullptr,
         {L"0115DF.DAT", L"0115DF01.DAT", L"0115DF03.DAT"},
         L"0115DF02.DAT",
         L"2"},
        {"a year later, another day between", L"4", L"1231", {L"0115DF.DAT", L"0115DF01.DAT"}, L"0115DF02.DAT", L"2"},
        {"a year later, nothing between",
         L"1",
         L"0115",
         {L"0115DF.DAT", L"0115DF01.DAT", L"0115DF02.DAT"},
         L"0115DF03.DAT",
         L"3"},
        {"clock set back a day", L"0", L"0116", {L"0115DF.DAT"}, L"0115DF01.DAT", L"1"},
        {"on past nine", L"8", L"0115", {L"0115DF09.DAT"}, L"0115DF10.DAT", L"10"},
        {"another day's files don't count", nullptr, nullptr, {L"0116DF.DAT", L"0114DF01.DAT"}, L"0115DF.DAT", L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySettings settings;
        if (c.count) {
            settings.WriteString(L"pelmora", L"count", c.count);
            settings.WriteString(L"pelmora", L"date", c.date);
        }
        std::vector<std::wstring> asked;
        const std::wstring name = NextExportFileName(settings, L"0115", [&](const std::wstring& n) {
            asked.push_back(n);
            return c.taken.count(n) > 0;
        });
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(c.taken.count(name), 0u);
        EXPECT_EQ(asked.back(), name);
        EXPECT_EQ(settings.ReadString(L"pelmora", L"count", L""), c.storedCount);
        EXPECT_EQ(settings.ReadString(L"pelmora", L"date", L""), L"0115");
    }
}

// A counter that makes no sense is read as none. With today's first name taken, whatever the
// settings file holds, the search ends in a handful of tries: before, a count of -2147483648 asked
// for the first name some two billion times, each a look at the disk.
TEST(NextExportFileName, ACounterThatMakesNoSenseEndsTheSearchAtOnce) {
    struct Case {
        const wchar_t* count;  // nullptr: key absent
        const wchar_t* name;
        const wchar_t* storedCount;
    };
    const Case cases[] = {
        {nullptr, L"0115DF01.DAT", L"1"},
        {L"-1", L"0115DF01.DAT", L"1"},
        {L"-2147483648", L"0115DF01.DAT", L"1"},
        {L"x", L"0115DF01.DAT", L"1"},
        {L"2147483647", L"0115DF2147483648.DAT", L"2147483648"},
        {L"99999999999", L"0115DF01.DAT", L"1"},  // beyond the integers: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count ? c.count : L"absent");
        MemorySettings settings;
        if (c.count)
            settings.WriteString(L"pelmora", L"count", c.count);
        settings.WriteString(L"pelmora", L"date", L"0115");
        int asked = 0;
        const std::wstring name = NextExportFileName(settings, L"0115", [&](const std::wstring& n) {
            ++asked;
            return asked <= 5 && n == L"0115DF.DAT";  // from the sixth try free: a fault fails, not hangs
        });
        EXPECT_EQ(name, c.name);
        EXPECT_LE(asked, 2);
        EXPECT_EQ(settings.ReadString(L"pelmora", L"count", L""), c.storedCount);
    }
}

TEST(NextExportFileName, YearTakesNoPart) {
    // Exported on 15 January a year ago, nothing since: the numbering of that day goes on.
    MemorySettings settings;
    settings.WriteString(L"pelmora", L"count", L"3");
    settings.WriteString(L"pelmora", L"date", L"0115");
    EXPECT_EQ(NextExportFileName(settings, L"0115"), L"0115DF04.DAT");
}

TEST(NextExportFileName, SettingsWithoutTheSectionIsANewDay) {
    MemorySettings settings;
    settings.WriteString(L"Login", L"LoginName", L"novak");
    EXPECT_EQ(NextExportFileName(settings, L"0115"), L"0115DF.DAT");
    EXPECT_EQ(settings.ReadString(L"Login", L"LoginName", L""), L"novak");
}

TEST(NextExportFileName, WritesCountThenDate) {
    RecordingSettings settings;
    settings.WriteString(L"pelmora", L"count", L"1");
    settings.WriteString(L"pelmora", L"date", L"0115");
    settings.writes.clear();
    NextExportFileName(settings, L"0115");
    EXPECT_EQ(settings.writes, (std::vector<std::wstring>{L"pelmora/count=2", L"pelmora/date=0115"}));
}

TEST(NextExportFileName, FailedWriteGivesNoName) {
    RecordingSettings settings;
    settings.failWrites = true;
    try {
        NextExportFileName(settings, L"0115");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), L"Unable to write to C:\\Pelmora\\Pelmora.ini");
    }
}
