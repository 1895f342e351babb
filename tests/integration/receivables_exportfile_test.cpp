// The export file on disk under Wine: complete contents under a new name, or nothing changes; the
// machine's ANSI code page; the program's directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/ExportFormat.h"
#include "receivables/ExportFile.h"
#include "ui/Clock.h"

#include "tests/support/FileBytes.h"

namespace {

using pelmora::test::ReadBytes;
using pelmora::test::WriteBytes;

class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"pelmora-export-" + std::to_wstring(GetCurrentProcessId());
        // Wine gives process identifiers again: a run that ended without cleaning up may have
        // left this folder with files in it.
        Empty();
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() {
        Empty();
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& Path() const { return path_; }
    std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return names;
    }

private:
    void Empty() const {
        for (const std::wstring& name : Names()) {
            const std::wstring full = path_ + L"\\" + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(full.c_str()))
                RemoveDirectoryW(full.c_str());
        }
    }

    std::wstring path_;
};

TEST(WriteNewFile, WritesANewFileAndNeverReplacesOne) {
    ScratchFolder folder;
    const std::wstring target = folder.File(L"0115DF.DAT");
    const std::string first = "000 11223344 first\r\n";
    EXPECT_TRUE(pelmora::WriteNewFile(target, first));
    EXPECT_EQ(ReadBytes(target), first);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"0115DF.DAT"});

    // A file or a folder of that name, in any letter case, stays as it was, and nothing is left.
    CreateDirectoryW(folder.File(L"0115DF01.DAT").c_str(), nullptr);
    for (const wchar_t* name : {L"0115DF.DAT", L"0115df.dat", L"0115DF01.DAT"}) {
        EXPECT_FALSE(pelmora::WriteNewFile(folder.File(name), "000 second\r\n")) << name;
        EXPECT_TRUE(pelmora::PathTaken(folder.File(name))) << name;
    }
    EXPECT_EQ(ReadBytes(target), first);
    std::vector<std::wstring> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0115DF.DAT", L"0115DF01.DAT"}));

    const std::string big(3 * 1024 * 1024 + 7, 'x');
    EXPECT_TRUE(pelmora::WriteNewFile(folder.File(L"0115DF02.DAT"), big));
    EXPECT_EQ(ReadBytes(folder.File(L"0115DF02.DAT")), big);
    EXPECT_TRUE(pelmora::WriteNewFile(folder.File(L"0115DF03.DAT"), ""));
    EXPECT_EQ(ReadBytes(folder.File(L"0115DF03.DAT")), "");
    EXPECT_FALSE(pelmora::PathTaken(folder.File(L"0115DF04.DAT")));
}

// Whatever fails, the target is as it was, no temporary file is left, and the error names the
// target.
TEST(WriteNewFile, AFailureLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        std::function<std::wstring(ScratchFolder&)> arrange;  // returns the target
        const char* before;                                   // the target's bytes beforehand, or null
    };
    const Case cases[] = {
        {"the folder does not exist", [](ScratchFolder& f) { return f.Path() + L"\\missing\\0115DF.DAT"; }, nullptr},
        {"a name too long for the file system",
         [](ScratchFolder& f) { return f.Path() + L"\\" + std::wstring(300, L'A') + L".DAT"; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::wstring target = c.arrange(folder);
        const std::vector<std::wstring> namesBefore = folder.Names();
        try {
            pelmora::WriteNewFile(target, "000 new contents\r\n");
            ADD_FAILURE() << "no error";
        } catch (const pelmora::Error& e) {
            EXPECT_NE(e.Message().find(target), std::wstring::npos) << e.Message();
            // The system's reason follows the name.
            EXPECT_GT(e.Message().size(), target.size() + 25) << e.Message();
        }
        EXPECT_EQ(folder.Names(), namesBefore);
    }
}

// Receivables 1..n with Czech letters, those in ticked ticked (by index).
pelmora::ReceivableTable Receivables(size_t n, const std::vector<size_t>& ticked) {
    using namespace pelmora;
    ReceivableTable table;
    for (size_t i = 0; i < n; ++i) {
        ReceivableTable::Row row;
        row[kColVS] = std::to_wstring(i + 1);
        row[kColVystaveno] = L"5. 3. 2008";
        row[kColSplatnost] = L"4. 4. 2008";
        row[kColCelkem] = std::to_wstring(i * 7) + L",5";
        row[kColCelkemKUhrade] = L"250,75";
        row[kColMena] = L"CZK";
        row[kColUcetPr] = L"123-4567890";
        row[kColMistoPrijemce] = i % 2 ? L"Plze\u0148" : L"\u010Cesk\u00E1 L\u00EDpa";
        table.Add(row);
    }
    for (size_t r : ticked)
        table.SetTicked(r, true);
    return table;
}

// n records, every one ticked.
pelmora::ReceivableTable AllTicked(size_t n) {
    std::vector<size_t> all;
    for (size_t r = 0; r < n; ++r)
        all.push_back(r);
    return Receivables(n, all);
}

// A new file whose writes and flushes go to the disk, a flush asked for after every piece, but for
// the write numbered failingWrite (1 for the first, 0 for none) and, when failingFlush, the first
// flush: these do what fail does (return the system's reason for a failure, or throw) instead.
pelmora::NewFile FailingFile(const std::wstring& target,
                             int failingWrite,
                             bool failingFlush,
                             const std::function<unsigned long()>& fail) {
    auto writes = std::make_shared<int>(0);
    auto flushes = std::make_shared<std::atomic<int>>(0);
    return pelmora::NewFile(
        target,
        [=](void* handle, std::string_view bytes) -> unsigned long {
            if (++*writes == failingWrite)
                return fail();
            return pelmora::WriteToFile(handle, bytes);
        },
        [=](void* handle) -> unsigned long {
            if (++*flushes == 1 && failingFlush)
                return fail();
            return pelmora::FlushToDisk(handle);
        },
        1);
}

const pelmora::LocaleFormat kCzech{L',', L"d. M. yyyy"};
const pelmora::TClient kOwnCompany{L"11223344", L"Dodavatel \u0161\u010D s.r.o.", L"19-2000145399", L"100"};
constexpr size_t kHeader = 65, kLine = 280;

// The export written as the frame writes it, in pieces of at most limit bytes.
void WriteExport(pelmora::NewFile& file, const pelmora::ReceivableRecords& records, size_t limit) {
    pelmora::ExportContentPieces content(kOwnCompany, records, kCzech, pelmora::ToAnsiCodePage);
    file.Write([&](std::string& piece) { return content.Next(piece, limit); });
}

// Written a piece at a time, the file is the one-string builder's bytes: a file of whole pieces,
// one a line over, the header alone, many small pieces, and pieces larger than the file. It is
// flushed every two lines as it is written, through a handle of its own, and still takes its name.
TEST(NewFile, TheFileIsTheWholeExportWhateverThePieces) {
    struct Case {
        const char* what;
        size_t rows;
        size_t ticked;  // the first ones
        size_t limit;
    };
    const Case cases[] = {
        {"the header alone", 4, 0, kHeader + 2 * kLine},
        {"exactly two pieces", 6, 5, kHeader + 2 * kLine},
        {"one line over two pieces", 6, 6, kHeader + 2 * kLine},
        {"a line a piece", 300, 300, 1},
        {"one piece for all", 300, 250, pelmora::kExportPieceBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        std::vector<size_t> ticked;
        for (size_t r = 0; r < c.ticked; ++r)
            ticked.push_back(r);
        const pelmora::ReceivableTable table = Receivables(c.rows, ticked);
        const std::wstring target = folder.File(L"0115DF.DAT");
        std::atomic<int> flushes{0};
        std::atomic<void*> written{nullptr}, flushed{nullptr};
        pelmora::NewFile file(
            target,
            [&](void* handle, std::string_view bytes) {
                written = handle;
                return pelmora::WriteToFile(handle, bytes);
            },
            [&](void* handle) -> unsigned long {
                ++flushes;
                flushed = handle;
                return pelmora::FlushToDisk(handle);
            },
            2 * kLine);
        WriteExport(file, table, c.limit);
        EXPECT_TRUE(file.Name(target));
        const std::string content = pelmora::BuildExportContent(kOwnCompany, table, kCzech, pelmora::ToAnsiCodePage);
        EXPECT_EQ(ReadBytes(target), content);
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"0115DF.DAT"});
        // Flushed while written once the file has grown to two lines.
        EXPECT_EQ(flushes > 0, content.size() >= 2 * kLine) << flushes << " flushes of " << content.size() << " bytes";
        // Not through the writer's handle, which a flush would hold up on Windows.
        if (flushes > 0) {
            EXPECT_NE(flushed.load(), written.load());
        }
    }
}

// A file or folder that holds the name is left as it is and the written file waits for the next
// name; a file never named is removed.
TEST(NewFile, TakesOnlyAFreeNameAndLeavesNothingUnnamed) {
    ScratchFolder folder;
    const pelmora::ReceivableTable table = Receivables(40, {1, 2, 3, 30});
    WriteBytes(folder.File(L"0115DF.DAT"), "an older export\r\n");
    CreateDirectoryW(folder.File(L"0115DF01.DAT").c_str(), nullptr);
    {
        pelmora::NewFile file(folder.File(L"0115DF.DAT"));
        WriteExport(file, table, kHeader + kLine);
        EXPECT_FALSE(file.Name(folder.File(L"0115DF.DAT")));
        EXPECT_FALSE(file.Name(folder.File(L"0115DF01.DAT")));
        EXPECT_TRUE(file.Name(folder.File(L"0115DF02.DAT")));
    }
    EXPECT_EQ(ReadBytes(folder.File(L"0115DF.DAT")), "an older export\r\n");
    EXPECT_EQ(ReadBytes(folder.File(L"0115DF02.DAT")),
              pelmora::BuildExportContent(kOwnCompany, table, kCzech, pelmora::ToAnsiCodePage));
    {
        pelmora::NewFile file(folder.File(L"0115DF03.DAT"));
        WriteExport(file, table, kHeader + kLine);
    }
    std::vector<std::wstring> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0115DF.DAT", L"0115DF01.DAT", L"0115DF02.DAT"}));
}

// A record that can't be converted, in any piece, or a write or a flush meanwhile that fails: no
// file is left, not even the temporary one. A bad record is named before any failure to write, as
// when the whole file was formatted before writing: the pieces are still made to their end.
TEST(NewFile, AFailureInAnyPieceLeavesNoFile) {
    struct Case {
        const char* what;
        bool missingFolder;  // the file can't even be made
        int failingWrite;    // 1 for the first piece, 0 for none
        bool failingFlush;   // the first flush while writing
        size_t badRecord;    // 0 for none
        std::wstring named;  // in the error's text; the target when empty
    };
    const Case cases[] = {
        {"a bad record in the first piece", false, 0, false, 1, L"'x1'"},
        {"a bad record in the fourth piece", false, 0, false, 6, L"'x6'"},
        {"a bad record in the last piece", false, 0, false, 19, L"'x19'"},
        {"the first write fails", false, 1, false, 0, L""},
        {"the third write fails", false, 3, false, 0, L""},
        {"the third write fails, then a bad record", false, 3, false, 17, L"'x17'"},
        {"a flush while writing fails", false, 0, true, 0, L""},
        {"a flush while writing fails, and a bad record", false, 0, true, 15, L"'x15'"},
        {"the file can't be made", true, 0, false, 0, L""},
        {"the file can't be made, and a bad record", true, 0, false, 12, L"'x12'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        pelmora::ReceivableTable table = AllTicked(20);
        if (c.badRecord)
            table.At(c.badRecord)[pelmora::kColCelkem] = L"x" + std::to_wstring(c.badRecord);
        const std::wstring target = c.missingFolder ? folder.File(L"missing\\0115DF.DAT") : folder.File(L"0115DF.DAT");
        pelmora::NewFile file =
            FailingFile(target, c.failingWrite, c.failingFlush, []() -> unsigned long { return ERROR_DISK_FULL; });
        pelmora::ExportContentPieces content(kOwnCompany, table, kCzech, pelmora::ToAnsiCodePage);
        size_t pieces = 0;
        try {
            file.Write([&](std::string& piece) {
                const bool more = content.Next(piece, kHeader + 2 * kLine);
                pieces += more ? 1 : 0;
                return more;
            });
            ADD_FAILURE() << "no error";
        } catch (const pelmora::Error& e) {
            const std::wstring named = c.named.empty() ? target : c.named;
            EXPECT_NE(e.Message().find(named), std::wstring::npos) << e.Message();
            if (c.named.empty()) {
                EXPECT_GT(e.Message().size(), target.size() + 25) << e.Message();  // and the system's reason
            }
        }
        // Up to the bad record's piece (two records a piece, the header with the first two), or all ten.
        EXPECT_EQ(pieces, c.badRecord ? c.badRecord / 2 : 10u);
        EXPECT_TRUE(folder.Names().empty());
    }
}

// A write or a flush that throws on its own thread ends that thread, not the program: the export
// fails as after a failed write, with what the write threw or, for a flush, the target named, and
// leaves no file.
TEST(NewFile, AWriteOrFlushThatThrowsFailsTheExportAndLeavesNoFile) {
    const struct {
        const char* what;
        int throwingWrite;  // 1 for the first piece, 0 for none
        bool throwingFlush;
        unsigned long (*fail)();
        const char* thrown;
    } cases[] = {
        {"the second write runs out of memory", 2, false, []() -> unsigned long { throw std::bad_alloc(); },
         "bad_alloc"},
        {"the first flush throws", 0, true, []() -> unsigned long { throw std::runtime_error("the flush failed"); },
         "error naming the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const pelmora::ReceivableTable table = AllTicked(20);
        const std::wstring target = folder.File(L"0115DF.DAT");
        pelmora::NewFile file = FailingFile(target, c.throwingWrite, c.throwingFlush, c.fail);
        pelmora::ExportContentPieces content(kOwnCompany, table, kCzech, pelmora::ToAnsiCodePage);
        std::string thrown = "nothing";
        try {
            file.Write([&](std::string& piece) { return content.Next(piece, kHeader + 2 * kLine); });
        } catch (const std::bad_alloc&) {
            thrown = "bad_alloc";
        } catch (const pelmora::Error& e) {
            thrown = e.Message().find(target) != std::wstring::npos ? "error naming the file" : "another error";
        } catch (...) {
            thrown = "something else";
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(ExportFile, AnsiCodePageAndProgramDirectory) {
    // Under the Czech locale the ANSI code page is Windows-1250.
    ASSERT_EQ(GetACP(), 1250u);
    EXPECT_EQ(pelmora::ToAnsiCodePage(L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148"),
              "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2");
    EXPECT_EQ(pelmora::ToAnsiCodePage(L""), "");
    EXPECT_EQ(pelmora::ToAnsiCodePage(L"CZK 123"), "CZK 123");

    // Whether a text stands in the code page as itself: a look-alike ("ø" as "o") does not count.
    struct Fit {
        const wchar_t* text;
        bool fits;
    };
    for (const Fit& f :
         {Fit{L"", true}, Fit{L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148", true}, Fit{L"\u0150r \u20AC", true},
          Fit{L"?", true}, Fit{L"Gr\u00F8n", false}, Fit{L"\u0416ilina", false}, Fit{L"a\u4E2D", false}}) {
        EXPECT_EQ(pelmora::FitsAnsiCodePage(f.text), f.fits) << pelmora::ToAnsiCodePage(f.text);
    }

    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring path(exe, n);
    EXPECT_EQ(pelmora::ProgramDirectory(), path.substr(0, path.find_last_of(L'\\')));

    // Today's key is the month and the day of the program's clock, each in two digits.
    struct Day {
        const wchar_t* clock;
        const wchar_t* key;
    };
    for (const Day& d : {Day{L"2027-01-05 00:00:00", L"0105"}, Day{L"2026-12-31 23:59:59", L"1231"},
                         Day{L"2028-02-29 12:00:00", L"0229"}}) {
        const auto moment = pelmora::ui::ParseClockText(d.clock);
        ASSERT_TRUE(moment) << d.clock;
        pelmora::ui::SetClock(*moment);
        EXPECT_EQ(pelmora::TodayExportKey(), d.key) << d.clock;
    }
    pelmora::ui::ResetClock();
}

// The clock a test may give the whole program: only a whole, valid local time counts.
TEST(ExportFile, ClockTexts) {
    struct Case {
        const wchar_t* text;
        bool valid;
    };
    const Case cases[] = {
        {L"2026-12-12 20:43:11", true},   {L"2028-02-29 00:00:00", true},
        {L"2027-02-29 00:00:00", false},  {L"2026-12-12 24:00:00", false},
        {L"2026-13-01 10:00:00", false},  {L"2026-12-12", false},
        {L"2026-12-12 20:43:11x", false}, {L"", false},
        {L"1600-01-01 00:00:00", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pelmora::ui::ParseClockText(c.text).has_value(), c.valid) << c.text;
    const auto t = pelmora::ui::ParseClockText(L"2026-12-12 20:43:11");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->wYear, 2026);
    EXPECT_EQ(t->wMonth, 12);
    EXPECT_EQ(t->wDay, 12);
    EXPECT_EQ(t->wHour, 20);
    EXPECT_EQ(t->wMinute, 43);
    EXPECT_EQ(t->wSecond, 11);
    EXPECT_EQ(t->wDayOfWeek, 6);  // a Saturday
}

}  // namespace

namespace {

// An export file of the company "11223344" of n records, each a little different.
std::string ExportOf(size_t n) {
    std::string bytes(pelmora::kHeaderRecordLength, ' ');
    bytes.replace(0, 12, "000 11223344");
    bytes += "\r\n";
    std::string record(pelmora::kReceivableRecordLength, ' ');
    record.replace(0, 4, "201 ");
    record.replace(36, 10, "0000000000");
    record[47] = '0';
    record[176] = '0';
    record[182] = '-';
    for (size_t i = 0; i < n; ++i) {
        const std::string vs = std::to_string(i);
        record.replace(4, 20, std::string(20 - vs.size(), '0') + vs);
        bytes += record + "\r\n";
    }
    return bytes;
}

}  // namespace

// The folder as the marks and the register read it: the export-named files with their headers,
// each file read in pieces that give the keys of the file read whole, and a reading told to stop
// stops before its next piece.
TEST(ExportFolder, ListsHeadersAndReadsFilesInPieces) {
    ScratchFolder folder;
    const std::string large = ExportOf(12000);  // over three megabytes: several pieces
    WriteBytes(folder.File(L"0105DF.DAT"), large);
    WriteBytes(folder.File(L"0106df01.dat"), ExportOf(2));
    WriteBytes(folder.File(L"0107DF.DAT"), std::string(3 << 20, 'x'));  // no line at all: no export
    WriteBytes(folder.File(L"0108DF.DAT"), "");
    WriteBytes(folder.File(L"notes.DAT"), ExportOf(1));

    pelmora::ExportFolder source(folder.Path());
    const std::atomic<bool> never{false};
    std::vector<pelmora::ListedExportFile> listed = source.List(never);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.file.name < b.file.name; });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].file.name, L"0105DF.DAT");
    EXPECT_EQ(listed[0].icoField, "11223344");
    EXPECT_EQ(listed[1].file.name, L"0106df01.dat");
    EXPECT_EQ(listed[1].file.number, 1);

    // Listed by their names alone, the files are not opened: no headers, those without one too.
    std::vector<pelmora::ListedExportFile> names = source.ListNames(never);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.file.name < b.file.name; });
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2].file.name, L"0107DF.DAT");
    for (const pelmora::ListedExportFile& name : names)
        EXPECT_EQ(name.icoField, "") << name.file.name;

    pelmora::ExportFileScanner scanner;
    std::vector<std::string> keys;
    size_t pieces = 0;
    EXPECT_EQ(source.Read(listed[0].file, never,
                          [&](std::string_view piece) {
                              ++pieces;
                              scanner.Feed(piece, [&](const std::string& key) { keys.push_back(key); });
                          }),
              pelmora::ExportFileSource::ReadResult::Read);
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(keys, pelmora::ReadExportFileKeys(large, "11223344"));
    EXPECT_EQ(keys.size(), 12000u);

    std::atomic<bool> cancel{false};
    pieces = 0;
    EXPECT_EQ(source.Read(listed[0].file, cancel,
                          [&](std::string_view) {
                              ++pieces;
                              cancel = true;
                          }),
              pelmora::ExportFileSource::ReadResult::Read);
    EXPECT_EQ(pieces, 1u);

    // Gone since it was listed, and held open by another program without sharing.
    ASSERT_TRUE(DeleteFileW(folder.File(L"0106df01.dat").c_str()));
    EXPECT_EQ(source.Read(listed[1].file, never, [](std::string_view) {}), pelmora::ExportFileSource::ReadResult::Gone);
    HANDLE held = CreateFileW(folder.File(L"0105DF.DAT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(source.Read(listed[0].file, never, [](std::string_view) {}),
              pelmora::ExportFileSource::ReadResult::Unreadable);
    const std::vector<pelmora::ListedExportFile> whileHeld = source.List(never);
    CloseHandle(held);
    ASSERT_EQ(whileHeld.size(), 1u);
    EXPECT_TRUE(whileHeld[0].unreadable);
}
