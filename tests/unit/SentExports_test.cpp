#include "core/SentExports.h"
#include "core/SentMarksLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Error.h"
#include "tests/support/Cp1250.h"
#include "tests/support/ExportFiles.h"

using namespace pelmora;

namespace {

const LocaleFormat kCzech{L',', L"d. M. yyyy"};
const AnsiConverter kCp1250 = [](std::wstring_view text) { return pelmora::test::ToCp1250(text); };

ReceivableTable::Row Row(std::wstring vs,
                         std::wstring issued,
                         std::wstring total,
                         std::wstring currency,
                         std::wstring customerIco) {
    ReceivableTable::Row row;
    row[kColDoklad] = L"FV-" + vs;
    row[kColVS] = std::move(vs);
    row[kColKS] = L"308";
    row[kColVystaveno] = std::move(issued);
    row[kColSplatnost] = L"4. 4. 2008";
    row[kColDatumDPH] = L"6. 3. 2008";
    row[kColCelkem] = std::move(total);
    row[kColCelkemKUhrade] = L"250,75";
    row[kColMena] = std::move(currency);
    row[kColNazevPr] = L"Odb\u011Bratel a.s.";
    row[kColICOPr] = std::move(customerIco);
    row[kColUcetPr] = L"123-4567890";
    row[kColKodPr] = L"0800";
    row[kColMistoPrijemce] = L"Plze\u0148";
    return row;
}

ReceivableTable::Row SampleRow() {
    return Row(L"12345", L"5. 3. 2008", L"1234,5", L"CZK", L"87654321");
}

const TClient kOwn{L"11223344", L"Dodavatel \u010Cesk\u00E1 s.r.o.", L"19-2000145399", L"100"};
const TClient kOther{L"99887766", L"Jin\u00E1 firma", L"", L""};

std::string RecordLine(const ReceivableTable::Row& row) {
    ReceivableTable table;
    table.Add(row, true);
    return FormatReceivableRecord(table, 0, kOwn, kCzech, kCp1250);
}

std::string Header(const TClient& client = kOwn) {
    return FormatHeaderRecord(client, kCp1250);
}

std::string IcoField() {
    return ExportHeaderIcoField(kOwn, kCp1250);
}

}  // namespace

// What the export writes is what the reader takes back: the file of two ticked rows gives the keys
// of both rows, built with the export's own rules.
TEST(SentExports, AnExportFileGivesTheKeysOfItsRows) {
    ReceivableTable table;
    table.Add(SampleRow(), true);
    table.Add(Row(L"777", L"1. 12. 2026", L"-250", L"", L""), false);
    table.Add(Row(L"20260001", L"31. 12. 2026", L"0", L"EUR", L"12345678"), true);
    const std::string file = BuildExportContent(kOwn, table, kCzech, kCp1250);

    ExportKeyWriter writer(kCzech, kCp1250);
    std::string first, third;
    ASSERT_TRUE(writer.Key(table, 0, first));
    ASSERT_TRUE(writer.Key(table, 2, third));
    EXPECT_EQ(ReadExportFileKeys(file, IcoField()), (std::vector<std::string>{first, third}));
}

struct LineCase {
    const char* name;
    std::string line;  // after a good header, followed by CR LF unless it says so itself
    bool counts;
};

TEST(SentExports, OnlyCompleteRecordsCount) {
    const std::string good = RecordLine(SampleRow());
    auto changed = [&](size_t position, char c) {
        std::string line = good;
        line[position - 1] = c;
        return line;
    };
    std::string utf8 = good;  // the customer's place Plzeň written as UTF-8: one byte more
    utf8.replace(178, 3, "Plz\xC5\x88");
    utf8.resize(kReceivableRecordLength + 1, ' ');
    std::string utf8SameLength = good;  // ... and cut back to 278 bytes, "-" then stands elsewhere
    utf8SameLength.replace(178, 4, "Plz\xC5\x88");
    utf8SameLength.resize(kReceivableRecordLength);

    const std::vector<LineCase> cases = {
        {"good", good, true},
        {"short", good.substr(0, kReceivableRecordLength - 1), false},
        {"long", good + " ", false},
        {"empty", "", false},
        {"header kind", "000" + good.substr(3), false},
        {"unknown kind", "202" + good.substr(3), false},
        {"no space after the kind", changed(4, '0'), false},
        {"constant 37-46 broken", changed(40, '1'), false},
        {"constant 48 broken", changed(48, '1'), false},
        {"constant 177 broken", changed(177, ' '), false},
        {"no dash at 183", changed(183, ' '), false},
        {"text in the closing spaces", changed(278, 'x'), false},
        {"not cp1250 (UTF-8, longer)", utf8, false},
        {"not cp1250 (UTF-8, cut to length)", utf8SameLength, false},
    };
    for (const LineCase& c : cases) {
        const std::string file = Header() + "\r\n" + c.line + "\r\n";
        const std::vector<std::string> keys = ReadExportFileKeys(file, IcoField());
        EXPECT_EQ(keys.size(), c.counts ? 1u : 0u) << c.name;
        if (c.counts && keys.size() == 1) {
            EXPECT_EQ(keys[0], ExportKeyOfRecordLine(good)) << c.name;
        }
    }
    // A line that ends without CR, or the last one without its end, is not what the export writes;
    // the lines around it still count.
    EXPECT_EQ(ReadExportFileKeys(Header() + "\r\n" + good + "\n" + good + "\r\n", IcoField()).size(), 1u);
    EXPECT_EQ(ReadExportFileKeys(Header() + "\r\n" + good + "\r\n" + good, IcoField()).size(), 1u);
}

TEST(SentExports, OnlyFilesOfTheOpenCompanyCount) {
    const std::string record = RecordLine(SampleRow()) + "\r\n";
    std::string utf8Header = Header();  // the company's name as UTF-8: the header is longer
    utf8Header.replace(13, 17,
                       "Dodavatel \xC4\x8C"
                       "esk\xC3\xA1 s.r.o.");
    utf8Header.resize(kHeaderRecordLength + 2, ' ');
    std::string utf16;
    for (char c : Header() + "\r\n" + record) {
        utf16 += c;
        utf16 += '\0';
    }
    const struct {
        const char* name;
        std::string file;
        size_t keys;
    } cases[] = {
        {"own company", Header() + "\r\n" + record + record, 2},
        {"another company", Header(kOther) + "\r\n" + record, 0},
        {"no header", record + record, 0},
        {"header only", Header() + "\r\n", 0},
        {"empty file", "", 0},
        {"header not cp1250", utf8Header + "\r\n" + record, 0},
        {"header without CR", Header() + "\n" + record, 0},
        {"UTF-16", utf16, 0},
        {"a second header", Header() + "\r\n" + Header() + "\r\n" + record, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadExportFileKeys(c.file, IcoField()).size(), c.keys) << c.name;
    // Without an IČ the header holds eight zeros, and so does the field compared with it.
    const TClient noIco{};
    EXPECT_EQ(ReadExportFileKeys(Header(noIco) + "\r\n" + record, ExportHeaderIcoField(noIco, kCp1250)).size(), 1u);
}

// The key of a listed row equals the key read from the record that the export writes for it, and
// it changes with every field of the record that the list holds and that stays once the invoice is issued.
TEST(SentExports, KeyOfARowMatchesTheExportedRecord) {
    const std::vector<ReceivableTable::Row> rows = {
        SampleRow(),
        Row(L"", L"", L"0", L"", L""),
        Row(L"1234567890123456789012345", L"29. 2. 2028", L"-250,5", L"\u010CK", L"CZ12345678"),
        Row(L"12 34", L"1. 1. 1900", L"10,125", L"CZKX", L"1"),
    };
    ExportKeyWriter writer(kCzech, kCp1250);
    for (size_t i = 0; i < rows.size(); ++i) {
        ReceivableTable table;
        table.Add(rows[i]);
        std::string key;
        ASSERT_TRUE(writer.Key(table, 0, key)) << i;
        EXPECT_EQ(key.size(), kExportKeyLength);
        EXPECT_EQ(key, ExportKeyOfRecordLine(RecordLine(rows[i]))) << i;
    }

    ReceivableTable table;
    table.Add(SampleRow());
    std::string base;
    ASSERT_TRUE(writer.Key(table, 0, base));
    const struct {
        int column;
        const wchar_t* text;
        bool changesKey;
    } edits[] = {
        {kColVS, L"12346", true},
        {kColVS, L"0012345", false},  // zero-filled: the same field
        {kColKS, L"309", true},
        {kColVystaveno, L"6. 3. 2008", true},
        {kColVystaveno, L"05. 03. 2008", false},
        {kColDatumDPH, L"7. 3. 2008", true},
        {kColDatumDPH, L"", true},
        {kColSplatnost, L"1. 1. 2009", true},
        {kColCelkem, L"1234,51", true},
        {kColCelkem, L"1234,50", false},
        {kColMena, L"EUR", true},
        {kColICOPr, L"87654322", true},
        {kColUcetPr, L"1", true},
        {kColKodPr, L"0300", true},
        {kColMistoPrijemce, L"Brno", true},
        {kColMistoPrijemce, L"Plze\u0148 2", false},  // only its first three bytes are written
        {kColCelkemKUhrade, L"1", false},             // changes with every payment
        {kColDoklad, L"X", false},                    // not written
        {kColNazevPr, L"Jin\u00FD n\u00E1zev", false},
    };
    for (const auto& e : edits) {
        ReceivableTable edited;
        ReceivableTable::Row row = SampleRow();
        row[e.column] = e.text;
        edited.Add(row);
        std::string key;
        ASSERT_TRUE(writer.Key(edited, 0, key));
        EXPECT_EQ(key != base, e.changesKey) << "column " << e.column << " edit " << (&e - edits);
    }

    // A row whose dates or total don't convert can't have been exported.
    for (auto [column, text] :
         {std::pair{kColVystaveno, L"32. 1. 2008"}, std::pair{kColDatumDPH, L"x"},
          std::pair{kColSplatnost, L"1. 13. 2008"}, std::pair{kColCelkem, L"12.5"}, std::pair{kColCelkem, L""}}) {
        ReceivableTable bad;
        ReceivableTable::Row row = SampleRow();
        row[column] = text;
        bad.Add(row);
        std::string key;
        EXPECT_FALSE(writer.Key(bad, 0, key)) << column;
    }
}

TEST(SentExports, FileNamesThatTheExportWrites) {
    const struct {
        const wchar_t* name;
        bool valid;
        int month = 0, day = 0;
        long long number = 0;
    } cases[] = {
        {L"0115DF.DAT", true, 1, 15, 0},
        {L"0115DF01.DAT", true, 1, 15, 1},
        {L"0115DF09.DAT", true, 1, 15, 9},
        {L"1231DF10.DAT", true, 12, 31, 10},
        {L"0115DF100.DAT", true, 1, 15, 100},
        {L"0115DF1.DAT", false},
        {L"0115DF00.DAT", false},
        {L"0115DF010.DAT", false},
        {L"0115DF.dat", true, 1, 15, 0},  // the file system takes either case for the same name
        {L"0115df.DAT", true, 1, 15, 0},
        {L"1231dF10.dAt", true, 12, 31, 10},
        {L"0115DG.DAT", false},
        {L"0115DF.DAX", false},
        {L"1315DF.DAT", false},
        {L"0100DF.DAT", false},
        {L"0132DF.DAT", false},
        {L"015DF.DAT", false},
        {L"0115DF.DAT.tmp", false},
        {L"0115DF01.DAT.1234-5.tmp", false},
        {L"x0115DF.DAT", false},
        {L"0115DFx.DAT", false},
        {L"0115DF.TXT", false},
        {L"\u0660115DF.DAT", false},
        {L"0115DF99999999999999999999.DAT", false},
    };
    for (const auto& c : cases) {
        const auto parts = ParseExportFileName(c.name);
        ASSERT_EQ(parts.has_value(), c.valid) << std::wstring(c.name).size() << " " << c.valid;
        if (parts) {
            EXPECT_EQ(parts->month, c.month);
            EXPECT_EQ(parts->day, c.day);
            EXPECT_EQ(parts->number, c.number);
        }
    }
}

TEST(SentExports, DayOfAFileFromItsNameAndLastWrite) {
    const struct {
        int month, day;
        CalendarDate lastWrite, expected;
    } cases[] = {
        {1, 5, {2027, 1, 5}, {2027, 1, 5}},      // written that day
        {1, 5, {2027, 3, 1}, {2027, 1, 5}},      // copied or touched later the same year
        {12, 31, {2027, 1, 2}, {2026, 12, 31}},  // written again after New Year
        {2, 29, {2028, 3, 1}, {2028, 2, 29}},
        {2, 29, {2027, 3, 1}, {2027, 3, 1}},  // no such day that year: the last write's day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportFileDay(ExportFileNameParts{c.month, c.day, 0}, c.lastWrite), c.expected)
            << c.month << "/" << c.day;
    }
}

TEST(SentExports, MarksRecordsWithTheFilesThatHoldThem) {
    ReceivableTable table;
    table.Add(SampleRow());                                    // in both files
    table.Add(Row(L"2", L"6. 3. 2008", L"10", L"EUR", L"1"));  // in the later file
    table.Add(Row(L"3", L"6. 3. 2008", L"10", L"EUR", L"1"));  // in none
    table.Add(Row(L"2", L"6. 3. 2008", L"11", L"EUR", L"1"));  // another total: in none
    table.Add(Row(L"4", L"not a date", L"10", L"EUR", L"1"));  // can't be in any
    ExportKeyWriter writer(kCzech, kCp1250);
    auto keyOf = [&](size_t r) {
        std::string key;
        writer.Key(table, r, key);
        return key;
    };

    SentExports sent;
    sent.MarkRecords(table, kCzech, kCp1250);
    EXPECT_EQ(sent.SentCount(), 0u);

    // Added in an order other than their days': the tip lists them by day and number.
    sent.AddFile(SentFile{L"0106DF01.DAT", {2027, 1, 6}, 1}, {keyOf(0), keyOf(1), keyOf(1)});
    sent.AddFile(SentFile{L"1230DF.DAT", {2026, 12, 30}, 0}, {keyOf(0)});
    sent.AddFile(SentFile{L"0106DF.DAT", {2027, 1, 6}, 0}, {});  // no records: nothing to hold
    sent.MarkRecords(table, kCzech, kCp1250);

    EXPECT_EQ(sent.FileCount(), 2u);
    EXPECT_EQ(sent.SentCount(), 2u);
    const std::vector<bool> expected = {true, true, false, false, false};
    for (size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(sent.IsSent(r), expected[r]) << r;
    EXPECT_FALSE(sent.IsSent(99));

    const ShortDateParser dates(kCzech);
    EXPECT_EQ(sent.TipText(0, dates), L"Ji\u017E odesl\u00E1no: 1230DF.DAT (30. 12. 2026), 0106DF01.DAT (6. 1. 2027)");
    EXPECT_EQ(sent.TipText(1, dates), L"Ji\u017E odesl\u00E1no: 0106DF01.DAT (6. 1. 2027)");
    EXPECT_EQ(sent.TipText(2, dates), L"");
    EXPECT_EQ(ShortDateParser(L"dd.MM.yyyy").Format({2027, 1, 6}), L"06.01.2027");
    EXPECT_EQ(sent.TipText(1, ShortDateParser(L"dd.MM.yyyy")), L"Ji\u017E odesl\u00E1no: 0106DF01.DAT (06.01.2027)");

    sent.Clear();
    sent.MarkRecords(table, kCzech, kCp1250);
    EXPECT_FALSE(sent.IsSent(0));
}

// Invoices that differ only in a field of the key are told apart; invoices that share the whole key
// are marked sent only where a file holds as many of them as the list does.
TEST(SentExports, ReceivablesSharingAKey) {
    // A foreign customer without VS and IČO, billed the same amount on the same day.
    const ReceivableTable::Row base = Row(L"", L"5. 3. 2008", L"100", L"EUR", L"");
    auto with = [&](int column, const wchar_t* text) {
        ReceivableTable::Row row = base;
        row[column] = text;
        return row;
    };
    const ReceivableTable::Row otherKs = with(kColKS, L"309");
    const ReceivableTable::Row otherDue = with(kColSplatnost, L"5. 4. 2008");
    const ReceivableTable::Row otherAccount = with(kColUcetPr, L"123-4567891");
    const ReceivableTable::Row paid = with(kColCelkemKUhrade, L"0,5");  // the same invoice, partly paid since

    enum Mark { None, Sent, Maybe };
    struct Case {
        const char* what;
        std::vector<ReceivableTable::Row> list;
        std::vector<std::vector<ReceivableTable::Row>> files;  // the records of each file
        std::vector<Mark> marks;
    };
    const Case cases[] = {
        {"differ only in KS", {base, otherKs}, {{base}}, {Sent, None}},
        {"differ only in the due date", {otherDue, base}, {{base}}, {None, Sent}},
        {"differ only in the account", {base, otherAccount}, {{otherAccount}}, {None, Sent}},
        {"what is left to pay takes no part", {paid}, {{base}}, {Sent}},
        {"two alike, a file holds one", {base, base}, {{base}}, {Maybe, Maybe}},
        {"two alike, a file holds both", {base, base}, {{base, base}}, {Sent, Sent}},
        {"two alike, two files hold one each", {base, base}, {{base}, {base}}, {Maybe, Maybe}},
        {"three alike, a file holds two", {base, base, base}, {{base, base}, {base}}, {Maybe, Maybe, Maybe}},
        {"one listed, sent twice", {base}, {{base}, {base}}, {Sent}},
        {"alike and not", {base, otherKs, base}, {{otherKs, base}}, {Maybe, Sent, Maybe}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceivableTable table;
        for (const ReceivableTable::Row& row : c.list)
            table.Add(row);
        SentExports sent;
        for (size_t f = 0; f < c.files.size(); ++f) {
            std::vector<std::string> keys;
            for (const ReceivableTable::Row& row : c.files[f])
                keys.push_back(ExportKeyOfRecordLine(RecordLine(row)));
            sent.AddFile(SentFile{L"0105DF0" + std::to_wstring(f + 1) + L".DAT", {2027, 1, 5}, long(f + 1)}, keys);
        }
        sent.MarkRecords(table, kCzech, kCp1250);
        size_t sentCount = 0, maybeCount = 0;
        const ShortDateParser dates(kCzech);
        for (size_t r = 0; r < c.marks.size(); ++r) {
            EXPECT_EQ(sent.IsSent(r), c.marks[r] == Sent) << r;
            EXPECT_EQ(sent.IsMaybeSent(r), c.marks[r] == Maybe) << r;
            sentCount += c.marks[r] == Sent;
            maybeCount += c.marks[r] == Maybe;
            const std::wstring tip = sent.TipText(r, dates);
            if (c.marks[r] == Maybe) {
                EXPECT_EQ(tip.rfind(L"Mo\u017En\u00E1 odesl\u00E1no: 0105DF01.DAT (5. 1. 2027)", 0), 0u) << r;
            } else if (c.marks[r] == None) {
                EXPECT_EQ(tip, L"") << r;
            }
        }
        EXPECT_EQ(sent.SentCount(), sentCount);
        EXPECT_EQ(sent.MaybeSentCount(), maybeCount);
    }
}

// A file just written marks exactly the records it holds, also where they share a key with
// others, and counts them at once.
TEST(SentExports, AFileJustWrittenMarksItsRecords) {
    const ReceivableTable::Row alike = Row(L"", L"5. 3. 2008", L"100", L"EUR", L"");
    ReceivableTable table;
    table.Add(alike);
    table.Add(alike);
    table.Add(SampleRow());
    table.Add(Row(L"9", L"5. 3. 2008", L"1", L"CZK", L"1"));
    SentExports sent;
    sent.AddFile(SentFile{L"0104DF.DAT", {2027, 1, 4}, 0}, {ExportKeyOfRecordLine(RecordLine(alike))});
    sent.MarkRecords(table, kCzech, kCp1250);
    ASSERT_TRUE(sent.IsMaybeSent(0));
    ASSERT_TRUE(sent.IsMaybeSent(1));

    sent.AddWritten(SentFile{L"0105DF01.DAT", {2027, 1, 5}, 1}, {1, 2});
    const std::vector<bool> isSent = {false, true, true, false};
    for (size_t r = 0; r < isSent.size(); ++r)
        EXPECT_EQ(sent.IsSent(r), isSent[r]) << r;
    EXPECT_TRUE(sent.IsMaybeSent(0));
    EXPECT_FALSE(sent.IsMaybeSent(1));
    EXPECT_EQ(sent.SentCount(), 2u);
    EXPECT_EQ(sent.MaybeSentCount(), 1u);
    const ShortDateParser dates(kCzech);
    EXPECT_EQ(sent.TipText(2, dates), L"Ji\u017E odesl\u00E1no: 0105DF01.DAT (5. 1. 2027)");
    EXPECT_EQ(sent.TipText(1, dates), L"Ji\u017E odesl\u00E1no: 0104DF.DAT (4. 1. 2027), 0105DF01.DAT (5. 1. 2027)");
    EXPECT_EQ(sent.TipText(3, dates), L"");

    // Without any earlier file, too.
    SentExports fresh;
    fresh.MarkRecords(table, kCzech, kCp1250);
    fresh.AddWritten(SentFile{L"0105DF.DAT", {2027, 1, 5}, 0}, {3});
    EXPECT_TRUE(fresh.IsSent(3));
    EXPECT_FALSE(fresh.IsSent(0));
    EXPECT_EQ(fresh.SentCount(), 1u);
}

// A file withdrawn from the register takes its marks along: a record that another file holds stays
// sent by that one, one it alone held is unmarked, and records sharing a key are weighed again
// against the files that are left. A file written now goes the same way.
TEST(SentExports, AWithdrawnFileTakesItsMarks) {
    const ReceivableTable::Row alike = Row(L"", L"5. 3. 2008", L"100", L"EUR", L"");
    const ReceivableTable::Row inBoth = SampleRow();
    const ReceivableTable::Row onlyInA = Row(L"2", L"6. 3. 2008", L"10", L"EUR", L"1");
    const ReceivableTable::Row onlyInB = Row(L"3", L"6. 3. 2008", L"10", L"EUR", L"1");
    ReceivableTable table;
    for (const ReceivableTable::Row& row : {inBoth, onlyInA, onlyInB, alike, alike, onlyInA})
        table.Add(row);
    // Record 5 repeats record 1's key: A holds it twice, so both are sent while A is there.
    auto key = [](const ReceivableTable::Row& row) { return ExportKeyOfRecordLine(RecordLine(row)); };
    SentExports sent;
    sent.AddFile(SentFile{L"0105DF.DAT", {2027, 1, 5}, 0},
                 {key(inBoth), key(onlyInA), key(alike), key(alike), key(onlyInA)});
    sent.AddFile(SentFile{L"0106DF.DAT", {2027, 1, 6}, 0}, {key(inBoth), key(onlyInB), key(alike)});
    sent.MarkRecords(table, kCzech, kCp1250);
    sent.AddWritten(SentFile{L"0107DF.DAT", {2027, 1, 7}, 0}, {2});
    ASSERT_EQ(sent.SentCount(), 6u);

    EXPECT_FALSE(sent.RemoveFile(L"0108DF.DAT"));
    EXPECT_EQ(sent.SentCount(), 6u);

    ASSERT_TRUE(sent.RemoveFile(L"0105DF.DAT"));
    EXPECT_EQ(sent.FileCount(), 2u);
    const ShortDateParser dates(kCzech);
    EXPECT_TRUE(sent.IsSent(0));
    EXPECT_EQ(sent.TipText(0, dates), L"Ji\u017E odesl\u00E1no: 0106DF.DAT (6. 1. 2027)");
    EXPECT_FALSE(sent.IsSent(1));
    EXPECT_FALSE(sent.IsMaybeSent(1));
    EXPECT_EQ(sent.TipText(1, dates), L"");
    EXPECT_FALSE(sent.IsSent(5));
    EXPECT_EQ(sent.TipText(2, dates), L"Ji\u017E odesl\u00E1no: 0106DF.DAT (6. 1. 2027), 0107DF.DAT (7. 1. 2027)");
    // The two alike records: B holds one of them only.
    EXPECT_TRUE(sent.IsMaybeSent(3));
    EXPECT_TRUE(sent.IsMaybeSent(4));
    EXPECT_EQ(sent.SentCount(), 2u);
    EXPECT_EQ(sent.MaybeSentCount(), 2u);

    // Marked again, the list is weighed against the files that are left, and then against a file
    // taken in since.
    sent.MarkRecords(table, kCzech, kCp1250);
    EXPECT_FALSE(sent.IsSent(1) || sent.IsMaybeSent(1));
    EXPECT_EQ(sent.SentCount(), 2u);
    EXPECT_EQ(sent.MaybeSentCount(), 2u);
    sent.AddFile(SentFile{L"0108DF.DAT", {2027, 1, 8}, 0}, {key(onlyInA)});
    sent.MarkRecords(table, kCzech, kCp1250);
    EXPECT_TRUE(sent.IsMaybeSent(1));  // records 1 and 5 share the key, the file holds it once
    EXPECT_TRUE(sent.IsMaybeSent(5));
    EXPECT_EQ(sent.MaybeSentCount(), 4u);
    ASSERT_TRUE(sent.RemoveFile(L"0108DF.DAT"));

    // The file written now: record 2 stays sent by B alone.
    ASSERT_TRUE(sent.RemoveFile(L"0107DF.DAT"));
    EXPECT_EQ(sent.TipText(2, dates), L"Ji\u017E odesl\u00E1no: 0106DF.DAT (6. 1. 2027)");
    ASSERT_TRUE(sent.RemoveFile(L"0106DF.DAT"));
    EXPECT_EQ(sent.FileCount(), 0u);
    EXPECT_EQ(sent.KeyCount(), 0u);
    for (size_t r = 0; r < table.RecordCount(); ++r) {
        EXPECT_FALSE(sent.IsSent(r)) << r;
        EXPECT_FALSE(sent.IsMaybeSent(r)) << r;
    }
    EXPECT_EQ(sent.SentCount(), 0u);
    EXPECT_EQ(sent.MaybeSentCount(), 0u);

    // Marking the list again later finds nothing of the withdrawn files.
    sent.MarkRecords(table, kCzech, kCp1250);
    EXPECT_EQ(sent.SentCount(), 0u);
}

// Files written one after another in the same session: each holds its own records, a record
// exported twice stays sent until both files are withdrawn, and a file's records may come in any
// order.
TEST(SentExports, FilesWrittenNowEachKeepTheirRecords) {
    ReceivableTable table;
    for (int i = 0; i < 5; ++i)
        table.Add(Row(std::to_wstring(10 + i), L"6. 3. 2008", L"10", L"EUR", L"1"));
    SentExports sent;
    sent.MarkRecords(table, kCzech, kCp1250);
    sent.AddWritten(SentFile{L"0105DF.DAT", {2027, 1, 5}, 0}, {1, 2});
    sent.AddWritten(SentFile{L"0105DF01.DAT", {2027, 1, 5}, 1}, {3, 2, 3});
    const ShortDateParser dates(kCzech);
    EXPECT_EQ(sent.SentCount(), 3u);
    EXPECT_EQ(sent.TipText(2, dates), L"Ji\u017E odesl\u00E1no: 0105DF.DAT (5. 1. 2027), 0105DF01.DAT (5. 1. 2027)");

    ASSERT_TRUE(sent.RemoveFile(L"0105DF.DAT"));
    const std::vector<bool> isSent = {false, false, true, true, false};
    for (size_t r = 0; r < isSent.size(); ++r)
        EXPECT_EQ(sent.IsSent(r), isSent[r]) << r;
    EXPECT_EQ(sent.SentCount(), 2u);
    EXPECT_EQ(sent.TipText(2, dates), L"Ji\u017E odesl\u00E1no: 0105DF01.DAT (5. 1. 2027)");
    EXPECT_EQ(sent.TipText(3, dates), L"Ji\u017E odesl\u00E1no: 0105DF01.DAT (5. 1. 2027)");

    // The later file withdrawn first, then the earlier one.
    sent.AddWritten(SentFile{L"0105DF02.DAT", {2027, 1, 5}, 2}, {4});
    EXPECT_EQ(sent.SentCount(), 3u);
    ASSERT_TRUE(sent.RemoveFile(L"0105DF02.DAT"));
    EXPECT_FALSE(sent.IsSent(4));
    EXPECT_TRUE(sent.IsSent(2));
    EXPECT_TRUE(sent.IsSent(3));
    EXPECT_EQ(sent.SentCount(), 2u);
    ASSERT_TRUE(sent.RemoveFile(L"0105DF01.DAT"));
    EXPECT_EQ(sent.SentCount(), 0u);
    for (size_t r = 0; r < isSent.size(); ++r)
        EXPECT_FALSE(sent.IsSent(r)) << r;
}

// The worker: files read first, matched once the list and the IČ are handed over; the result is
// taken whole, and a loader that is abandoned or destroyed early ends without one.
TEST(SentExports, LoaderMatchesAwayFromTheCaller) {
    ReceivableTable table;
    table.Add(SampleRow());
    table.Add(Row(L"2", L"6. 3. 2008", L"10", L"EUR", L"1"));
    ExportKeyWriter writer(kCzech, kCp1250);
    std::string key;
    ASSERT_TRUE(writer.Key(table, 1, key));
    const std::vector<FoundExportFile> found{
        {SentFile{L"0105DF.DAT", {2027, 1, 5}, 0}, ExportFileKeys{IcoField(), {key}}},
        {SentFile{L"0104DF.DAT", {2027, 1, 4}, 0}, ExportFileKeys{"99999999", {key}}},  // another company's
    };
    auto files = [&] { return std::make_shared<test::MemoryExportFiles>(test::MemoryExportFiles::Of(found)); };

    {
        SentMarksLoader loader;
        std::promise<void> done;
        loader.Start(files());
        EXPECT_TRUE(loader.Started());
        loader.Match(table, IcoField(), kCzech, kCp1250, [&] { done.set_value(); });
        done.get_future().wait();
        EXPECT_TRUE(loader.Done());
        const SentExports sent = loader.Take();
        EXPECT_FALSE(loader.Started());
        EXPECT_EQ(sent.FileCount(), 1u);
        EXPECT_FALSE(sent.IsSent(0));
        EXPECT_TRUE(sent.IsSent(1));
        EXPECT_EQ(sent.FilesOf(1).at(0)->name, L"0105DF.DAT");
    }
    {
        SentMarksLoader loader;
        loader.Start(files());
        loader.Abandon();
        EXPECT_EQ(loader.Take().FileCount(), 0u);
        EXPECT_FALSE(loader.Done());
    }
    {
        // Files that can't be listed (memory ran out): the marks are unknown, and none is set.
        struct Failing : test::MemoryExportFiles {
            std::vector<ListedExportFile> List(const std::atomic<bool>&) override { throw std::bad_alloc(); }
        };
        SentMarksLoader loader;
        std::promise<void> done;
        loader.Start(std::make_shared<Failing>());
        loader.Match(table, IcoField(), kCzech, kCp1250, [&] { done.set_value(); });
        done.get_future().wait();
        const SentExports sent = loader.Take();
        EXPECT_TRUE(sent.Unknown());
        EXPECT_EQ(sent.UnknownReason(), L"nedostatek pam\u011Bti");
        EXPECT_FALSE(sent.IsSent(1));
        EXPECT_EQ(sent.SentCount(), 0u);
    }
    {
        // A file too large to be an export is named, whoever's it is; the others still mark.
        SentMarksLoader loader;
        auto source = files();
        test::MemoryFile large;
        large.file.name = L"0103DF.DAT";
        large.tooLarge = true;
        source->files.push_back(large);
        loader.Start(source);
        loader.Match(table, IcoField(), kCzech, kCp1250, {});
        const SentExports sent = loader.Take();
        EXPECT_FALSE(sent.Unknown());
        EXPECT_EQ(sent.TooLarge(), std::vector<std::wstring>{L"0103DF.DAT"});
        EXPECT_TRUE(sent.IsSent(1));
    }
    {
        // Files that could not be read are named, whoever's they are, and never taken as
        // unsent by themselves; the others still mark. Withdrawn, a file is no longer named.
        SentMarksLoader loader;
        auto source = files();
        for (const wchar_t* name : {L"0104DF.DAT", L"0102df.dat"}) {
            test::MemoryFile unreadable;
            unreadable.file.name = name;
            unreadable.unreadable = true;
            source->files.push_back(unreadable);
        }
        loader.Start(source);
        loader.Match(table, IcoField(), kCzech, kCp1250, {});
        SentExports sent = loader.Take();
        EXPECT_FALSE(sent.Unknown());
        EXPECT_EQ(sent.Unreadable(), (std::vector<std::wstring>{L"0102df.dat", L"0104DF.DAT"}));
        EXPECT_TRUE(sent.IsSent(1));
        EXPECT_TRUE(sent.RemoveFile(L"0104DF.DAT"));
        EXPECT_EQ(sent.Unreadable(), std::vector<std::wstring>{L"0102df.dat"});
        EXPECT_TRUE(sent.IsSent(1));
    }
    {
        // Destroyed while its reader still runs: the reader is told to stop, and the loader waits.
        std::atomic<bool> stopped{false};
        {
            struct Endless : test::MemoryExportFiles {
                explicit Endless(std::atomic<bool>& stopped) : stopped(stopped) {}
                std::vector<ListedExportFile> List(const std::atomic<bool>& cancel) override {
                    while (!cancel)
                        std::this_thread::yield();
                    stopped = true;
                    return {};
                }
                std::atomic<bool>& stopped;
            };
            SentMarksLoader loader;
            loader.Start(std::make_shared<Endless>(stopped));
        }
        EXPECT_TRUE(stopped);
    }
    SentMarksLoader neverStarted;
    EXPECT_EQ(neverStarted.Take().FileCount(), 0u);
}

namespace {

// A record's key the plain way, for holding the matching against: each field of the key by the
// export's general rule (ExportFieldValue), fitted into its width; nothing when a field does not
// convert.
std::optional<std::string> PlainKey(const ReceivableTable::Row& row) {
    const ShortDateParser dates(kCzech);
    std::string key, value;
    try {
        for (const ExportRecordField& field : kExportRecordFields) {
            if (!IsExportKeyField(field))
                continue;
            ExportFieldValue(field, row[field.column], dates, kCzech, kCp1250, value);
            switch (field.rule) {
                case ExportFieldRule::ZerosLeft:
                    key += PadZerosLeft(value, field.width);
                    break;
                case ExportFieldRule::SpacesRight:
                    key += PadSpacesRight(value, field.width);
                    break;
                case ExportFieldRule::Date:
                    key += value.empty() ? std::string(field.width, ' ') : value;
                    break;
                case ExportFieldRule::Amount:
                    key += value.substr(0, 1) + PadZerosLeft(value.substr(1), field.width - 1);
                    break;
            }
        }
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    return key;
}

}  // namespace

// The list's records are matched by their VS and total first and by the whole key only where those
// stand in some file; the marks, "maybe sent" and tooltips are those of building every record's key
// the plain way and looking it up. The fields' values are drawn from pools that hold what the quick
// ways might get wrong: VS empty, all zeros, non-ASCII, zero-filled or longer than its field; totals with more
// than two decimals, written differently for one value, negative, zero or no number; dates that
// don't convert; what is left to pay not a number (it takes no part in the key).
TEST(SentExports, QuickMatchingMarksAsEveryKeyLookedUp) {
    const std::vector<std::wstring> vs = {L"12345",
                                          L"0012345",
                                          L"",
                                          L"\u010CZ-77",
                                          L"1234567890123456789012345",
                                          L"9994567890123456789012345",
                                          L"2025000001",
                                          L"2025000002",
                                          L"2025000003",
                                          L"2025000004",
                                          L"7",
                                          L"000",
                                          L"12 34"};
    const std::vector<std::wstring> totals = {L"1234,5", L"1234,50",   L"10,125", L"10,1250", L"-250,5", L"0",
                                              L"100",    L"99999,999", L"12.5",   L"",        L"0,001",  L"1e3"};
    const std::vector<std::wstring> issued = {L"5. 3. 2008",  L"05. 03. 2008", L"6. 3. 2008",
                                              L"32. 1. 2008", L"29. 2. 2028",  L""};
    const std::vector<std::wstring> ks = {L"308", L"0308", L"309", L""};
    const std::vector<std::wstring> places = {L"Plze\u0148", L"Plze\u0148 2", L"Brno", L""};
    const std::vector<std::wstring> left = {L"250,75", L"x", L"0"};

    ReceivableTable table;
    std::vector<ReceivableTable::Row> rows;
    // Enough records for a long list, which two threads match at once, a piece at a time.
    for (size_t i = 0; i < 24000; ++i) {
        ReceivableTable::Row row = SampleRow();
        row[kColVS] = vs[i % vs.size()];
        row[kColCelkem] = totals[i / 3 % totals.size()];
        row[kColVystaveno] = issued[i / 7 % issued.size()];
        row[kColKS] = ks[i / 11 % ks.size()];
        row[kColMistoPrijemce] = places[i / 13 % places.size()];
        row[kColCelkemKUhrade] = left[i / 5 % left.size()];
        row[kColICOPr] = i % 17 ? L"87654321" : L"";
        rows.push_back(row);
        table.Add(row);
    }
    // Three files of earlier exports, each of some of the records that have a key (some twice),
    // and records that no list holds.
    std::vector<std::vector<std::string>> files(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::optional<std::string> key = PlainKey(rows[i]);
        if (!key)
            continue;
        if (i % 29 == 0)
            files[0].push_back(*key);
        if (i % 31 == 0 || i % 47 == 0)
            files[1].push_back(*key);
        if (i % 101 == 0) {
            files[2].push_back(*key);
            files[2].push_back(*key);
        }
    }
    ReceivableTable::Row stranger = SampleRow();
    stranger[kColVS] = L"555";
    files[2].push_back(*PlainKey(stranger));

    SentExports sent;
    for (size_t f = 0; f < files.size(); ++f)
        sent.AddFile(SentFile{L"0105DF0" + std::to_wstring(f + 1) + L".DAT", {2027, 1, 5}, long(f + 1)}, files[f]);
    sent.MarkRecords(table, kCzech, kCp1250);

    // The plain way: how many records of the list have each key, and how many each file holds.
    std::map<std::string, size_t> listed;
    std::vector<std::map<std::string, size_t>> inFiles(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        for (const std::string& key : files[f])
            ++inFiles[f][key];
    }
    std::vector<std::optional<std::string>> keys;
    for (const ReceivableTable::Row& row : rows) {
        keys.push_back(PlainKey(row));
        if (keys.back())
            ++listed[*keys.back()];
    }
    const ShortDateParser dates(kCzech);
    size_t sentCount = 0, maybeCount = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        size_t most = 0;
        std::wstring names;
        for (size_t f = 0; keys[r] && f < files.size(); ++f) {
            const auto it = inFiles[f].find(*keys[r]);
            const size_t inFile = it == inFiles[f].end() ? 0 : it->second;
            most = std::max(most, inFile);
            if (inFile)
                names += (names.empty() ? L"" : L", ") + (L"0105DF0" + std::to_wstring(f + 1) + L".DAT (5. 1. 2027)");
        }
        const bool isSent = most > 0 && listed[*keys[r]] <= most;
        const bool isMaybe = most > 0 && !isSent;
        sentCount += isSent;
        maybeCount += isMaybe;
        EXPECT_EQ(sent.IsSent(r), isSent) << r;
        EXPECT_EQ(sent.IsMaybeSent(r), isMaybe) << r;
        const std::wstring tip = isSent    ? L"Ji\u017E odesl\u00E1no: " + names
                                 : isMaybe ? L"Mo\u017En\u00E1 odesl\u00E1no: " + names
                                           : L"";
        EXPECT_EQ(sent.TipText(r, dates), tip) << r;
    }
    EXPECT_EQ(sent.SentCount(), sentCount);
    EXPECT_EQ(sent.MaybeSentCount(), maybeCount);
    // The pools give records of every kind.
    EXPECT_GT(sentCount, 20u);
    EXPECT_GT(maybeCount, 20u);
    EXPECT_GT(rows.size() - sentCount - maybeCount, rows.size() / 4);
    EXPECT_LT(static_cast<size_t>(std::count(keys.begin(), keys.end(), std::nullopt)), rows.size() / 2);
}

// The worker takes the files' keys in before the company is known, for the company most files are
// of; the marks are the open company's files' whichever that is.
TEST(SentExports, LoaderMarksByTheOpenCompanysFilesOnly) {
    ReceivableTable table;
    table.Add(SampleRow());
    table.Add(Row(L"2", L"6. 3. 2008", L"10", L"EUR", L"1"));
    ExportKeyWriter writer(kCzech, kCp1250);
    std::string first, second;
    ASSERT_TRUE(writer.Key(table, 0, first));
    ASSERT_TRUE(writer.Key(table, 1, second));
    // The open company's file holds the first record; two files of another company the second.
    const std::vector<FoundExportFile> found = {
        {SentFile{L"0104DF.DAT", {2027, 1, 4}, 0}, ExportFileKeys{"99999999", {second}}},
        {SentFile{L"0105DF.DAT", {2027, 1, 5}, 0}, ExportFileKeys{IcoField(), {first}}},
        {SentFile{L"0106DF.DAT", {2027, 1, 6}, 0}, ExportFileKeys{"99999999", {second, first}}},
    };
    const struct {
        std::string ico;
        std::vector<std::vector<std::wstring>> files;  // of the first record, of the second
    } cases[] = {
        {IcoField(), {{L"0105DF.DAT"}, {}}},
        {"99999999", {{L"0106DF.DAT"}, {L"0104DF.DAT", L"0106DF.DAT"}}},
        {"12121212", {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ico);
        SentMarksLoader loader;
        auto source = std::make_shared<test::MemoryExportFiles>(test::MemoryExportFiles::Of(found));
        loader.Start(source);
        loader.Match(table, c.ico, kCzech, kCp1250, {});
        const SentExports sent = loader.Take();
        for (size_t r = 0; r < 2; ++r) {
            std::vector<std::wstring> names;
            for (const SentFile* file : sent.FilesOf(r))
                names.push_back(file->name);
            EXPECT_EQ(names, c.files[r]) << r;
            EXPECT_EQ(sent.IsSent(r), !names.empty()) << r;
        }
    }
}

// However the disk cuts a file into pieces, the keys are the same as of the file read whole; a
// line longer than any of the export's is passed over without being kept, and a file whose first
// line is no header is known not to be an export file after that line.
TEST(SentExports, AFileReadInPiecesGivesTheSameKeys) {
    const std::string good = RecordLine(SampleRow());
    const std::string other = RecordLine(Row(L"2", L"6. 3. 2008", L"10", L"EUR", L"1"));
    const std::string file = Header() + "\r\n" + good + "\r\n" + std::string(5000, 'x') + "\r\n" + other + "\n" +
                             other + "\r\n" + good.substr(0, 100) + "\r\n" + good + "\r\n" + other;
    const std::vector<std::string> whole = ReadExportFileKeys(file, IcoField());
    ASSERT_EQ(whole, (std::vector<std::string>{ExportKeyOfRecordLine(good), ExportKeyOfRecordLine(other),
                                               ExportKeyOfRecordLine(good)}));
    for (size_t piece = 1; piece <= kReceivableRecordLength + 3; ++piece) {
        ExportFileScanner scanner;
        std::vector<std::string> keys;
        for (size_t at = 0; at < file.size(); at += piece)
            scanner.Feed(std::string_view(file).substr(at, piece),
                         [&](const std::string& key) { keys.push_back(key); });
        EXPECT_TRUE(scanner.HasHeader()) << piece;
        EXPECT_EQ(scanner.IcoField(), IcoField()) << piece;
        EXPECT_EQ(keys, whole) << piece;
    }

    const struct {
        const char* name;
        std::string start;
    } notExports[] = {
        {"garbage without a line end", std::string(1 << 20, '\xAB')},
        {"a record first", good + "\r\n" + Header() + "\r\n"},
        {"a header without CR", Header() + "\n" + good + "\r\n"},
    };
    for (const auto& c : notExports) {
        ExportFileScanner scanner;
        size_t fed = 0;
        for (size_t at = 0; at < c.start.size() && !scanner.NotExport(); at += 64, fed += 64)
            scanner.Feed(std::string_view(c.start).substr(at, 64), [](const std::string&) { ADD_FAILURE(); });
        EXPECT_TRUE(scanner.NotExport()) << c.name;
        EXPECT_FALSE(scanner.HasHeader()) << c.name;
        EXPECT_LE(fed, kReceivableRecordLength + 64) << c.name << ": known after the first line";
    }
}

namespace {

// The keys of the first and the second sample rows, and the table that holds them.
struct TwoRows {
    TwoRows() {
        table.Add(SampleRow());
        table.Add(Row(L"2", L"6. 3. 2008", L"10", L"EUR", L"1"));
        ExportKeyWriter writer(kCzech, kCp1250);
        EXPECT_TRUE(writer.Key(table, 0, first));
        EXPECT_TRUE(writer.Key(table, 1, second));
    }
    ReceivableTable table;
    std::string first, second;
};

std::vector<std::wstring> FileNames(const SentExports& sent, size_t record) {
    std::vector<std::wstring> names;
    for (const SentFile* file : sent.FilesOf(record))
        names.push_back(file->name);
    return names;
}

}  // namespace

// A file that fails while it is read, or that memory runs out in, is named and takes nothing into
// the marks; the other files still mark. A file gone since it was listed is neither.
TEST(SentExports, AFileThatFailsMidwayIsNamedAndTheOthersRead) {
    const TwoRows rows;
    const std::string own = IcoField();
    const struct {
        const char* name;
        test::MemoryFile second;  // 0106DF.DAT, holding both records
        std::vector<std::wstring> unreadable;
    } cases[] = {
        {"read whole", {{L"0106DF.DAT", {2027, 1, 6}, 0}, {}}, {}},
        {"fails after its first record",
         {{L"0106DF.DAT", {2027, 1, 6}, 0}, {}, false, false, 65 + 280 + 10},
         {L"0106DF.DAT"}},
        {"fails at its start", {{L"0106DF.DAT", {2027, 1, 6}, 0}, {}, false, false, 0}, {L"0106DF.DAT"}},
        {"can't be opened", {{L"0106DF.DAT", {2027, 1, 6}, 0}, {}, false, true}, {L"0106DF.DAT"}},
        {"gone", {{L"0106DF.DAT", {2027, 1, 6}, 0}, {}, false, false, std::string::npos, true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryExportFiles files;
        files.files.push_back({{L"0105DF.DAT", {2027, 1, 5}, 0}, test::ExportFileOfKeys(own, {rows.second})});
        files.files.push_back(c.second);
        files.files.back().bytes = test::ExportFileOfKeys(own, {rows.first, rows.second});
        SentExports sent;
        const std::atomic<bool> never{false};
        ReadSentFiles(files, files.List(never), own, never, kSentKeyBytesBound, sent);
        sent.MarkRecords(rows.table, kCzech, kCp1250);
        const bool whole = c.unreadable.empty() && !c.second.goneWhenRead;
        EXPECT_EQ(sent.Unreadable(), c.unreadable);
        EXPECT_FALSE(sent.Unknown());
        EXPECT_EQ(FileNames(sent, 0), whole ? std::vector<std::wstring>{L"0106DF.DAT"} : std::vector<std::wstring>{});
        EXPECT_EQ(FileNames(sent, 1), whole ? (std::vector<std::wstring>{L"0105DF.DAT", L"0106DF.DAT"})
                                            : std::vector<std::wstring>{L"0105DF.DAT"});
    }

    // Memory runs out in one file: that file is named, and the file after it still marks.
    struct OutOfMemoryIn : test::MemoryExportFiles {
        ReadResult Read(const SentFile& file,
                        const std::atomic<bool>& cancel,
                        const std::function<void(std::string_view)>& piece) override {
            if (file.name == L"0105DF.DAT") {
                MemoryExportFiles::Read(file, cancel, [&](std::string_view bytes) {
                    piece(bytes);
                    if (++pieces == 60)
                        throw std::bad_alloc();
                });
            }
            return MemoryExportFiles::Read(file, cancel, piece);
        }
        int pieces = 0;
    } files;
    files.files.push_back({{L"0105DF.DAT", {2027, 1, 5}, 0}, test::ExportFileOfKeys(own, {rows.first, rows.first})});
    files.files.push_back({{L"0106DF.DAT", {2027, 1, 6}, 0}, test::ExportFileOfKeys(own, {rows.second})});
    SentExports sent;
    const std::atomic<bool> never{false};
    ReadSentFiles(files, files.List(never), own, never, kSentKeyBytesBound, sent);
    sent.MarkRecords(rows.table, kCzech, kCp1250);
    EXPECT_EQ(sent.Unreadable(), std::vector<std::wstring>{L"0105DF.DAT"});
    EXPECT_FALSE(sent.IsSent(0));
    EXPECT_TRUE(sent.IsSent(1));
    EXPECT_EQ(sent.FileCount(), 1u);
}

// The keys held are bounded: a bound that the files' keys pass makes the marks unknown, with the
// reason, and marks nothing; one they stay within marks as without a bound. Only the company's
// files are read past their header.
TEST(SentExports, TheKeysHeldAreBounded) {
    const TwoRows rows;
    const std::string own = IcoField();
    test::MemoryExportFiles files;
    files.files.push_back({{L"0104DF.DAT", {2027, 1, 4}, 0}, test::ExportFileOfKeys("99999999", {rows.first})});
    files.files.push_back({{L"0105DF.DAT", {2027, 1, 5}, 0}, test::ExportFileOfKeys(own, {rows.first})});
    files.files.push_back({{L"0106DF.DAT", {2027, 1, 6}, 0}, test::ExportFileOfKeys(own, {rows.second, rows.first})});
    const std::atomic<bool> never{false};

    SentExports all;
    ReadSentFiles(files, files.List(never), own, never, kSentKeyBytesBound, all);
    EXPECT_EQ(files.readNames, (std::vector<std::wstring>{L"0105DF.DAT", L"0106DF.DAT"}));
    ASSERT_EQ(all.KeyCount(), 2u);
    const size_t twoKeys = all.KeyBytes();
    EXPECT_GT(twoKeys, 2 * kExportKeyLength);

    const struct {
        size_t bound;
        bool unknown;
    } cases[] = {{twoKeys, false}, {twoKeys - 1, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        SentExports sent;
        ReadSentFiles(files, files.List(never), own, never, c.bound, sent);
        sent.MarkRecords(rows.table, kCzech, kCp1250);
        EXPECT_EQ(sent.Unknown(), c.unknown);
        EXPECT_EQ(sent.UnknownReason(),
                  c.unknown ? L"p\u0159\u00EDli\u0161 mnoho odeslan\u00FDch z\u00E1znam\u016F" : L"");
        EXPECT_EQ(sent.IsSent(0), !c.unknown);
        EXPECT_EQ(sent.IsSent(1), !c.unknown);
        EXPECT_LE(sent.KeyBytes(), c.bound);
    }
}

// Before the company is known, the loader reads the files of the company most of them are of;
// once it is known, only that company's, and another company's keys are not kept.
TEST(SentExports, LoaderReadsOnlyTheOpenCompanysFiles) {
    const TwoRows rows;
    const std::string own = IcoField();
    // Lists only when the test lets it, so that the company is known, or not, by then.
    struct Gated : test::MemoryExportFiles {
        std::vector<ListedExportFile> List(const std::atomic<bool>& cancel) override {
            gate.wait();
            return MemoryExportFiles::List(cancel);
        }
        std::shared_future<void> gate;
    };
    for (const bool knownFirst : {true, false}) {
        SCOPED_TRACE(knownFirst);
        auto files = std::make_shared<Gated>();
        files->files.push_back({{L"0104DF.DAT", {2027, 1, 4}, 0}, test::ExportFileOfKeys("99999999", {rows.first})});
        files->files.push_back({{L"0105DF.DAT", {2027, 1, 5}, 0}, test::ExportFileOfKeys("99999999", {rows.first})});
        files->files.push_back({{L"0106DF.DAT", {2027, 1, 6}, 0}, test::ExportFileOfKeys(own, {rows.second})});
        std::promise<void> open;
        files->gate = open.get_future().share();
        SentMarksLoader loader;
        loader.Start(files);
        if (knownFirst) {
            loader.Match(rows.table, own, kCzech, kCp1250, {});
            open.set_value();
        } else {
            open.set_value();
            // The other company's two files are read while the list is still coming.
            while (files->readNames.size() < 2)
                std::this_thread::yield();
            loader.Match(rows.table, own, kCzech, kCp1250, {});
        }
        const SentExports sent = loader.Take();
        EXPECT_EQ(files->readNames.back(), L"0106DF.DAT");
        EXPECT_EQ(files->readNames.size(), knownFirst ? 1u : 3u);
        EXPECT_EQ(sent.FileCount(), 1u);
        EXPECT_EQ(sent.KeyCount(), 1u);
        EXPECT_FALSE(sent.IsSent(0));
        EXPECT_TRUE(sent.IsSent(1));
    }
}

// Told to stop while it reads a file, the loader stops between two pieces of it.
TEST(SentExports, LoaderStopsBetweenThePiecesOfAFile) {
    struct Endless : test::MemoryExportFiles {
        ReadResult Read(const SentFile&,
                        const std::atomic<bool>& cancel,
                        const std::function<void(std::string_view)>& piece) override {
            const std::string record = test::RecordLineOfKey(std::string(kExportKeyLength, '1')) + "\r\n";
            piece(test::HeaderLineOf(IcoField()) + "\r\n");
            while (!cancel) {
                piece(record);
                ++pieces;
            }
            return ReadResult::Read;
        }
        std::atomic<int> pieces{0};
    };
    auto files = std::make_shared<Endless>();
    files->files.push_back({{L"0105DF.DAT", {2027, 1, 5}, 0}, test::ExportFileOfKeys(IcoField(), {})});
    SentMarksLoader loader;
    loader.Start(files);
    while (files->pieces < 1000)
        std::this_thread::yield();
    loader.Stop();  // returns only once the reading has ended
    EXPECT_FALSE(loader.Started());
    EXPECT_EQ(loader.Take().FileCount(), 0u);
}
