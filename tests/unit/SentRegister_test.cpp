#include "core/SentRegister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/ExportOverview.h"
#include "tests/support/Cp1250.h"
#include "tests/support/ExportFiles.h"

using namespace pelmora;

namespace {

const LocaleFormat kCzech{L',', L"d. M. yyyy"};
const AnsiConverter kCp1250 = [](std::wstring_view text) { return pelmora::test::ToCp1250(text); };
const AmountFormat kAmounts{L',', L" "};
const TClient kOwn{L"11223344", L"Dodavatel \u010Cesk\u00E1 s.r.o.", L"19-2000145399", L"100"};
const TClient kOther{L"99887766", L"Jin\u00E1 firma", L"", L""};

// A record of the list with the fields the register reads; the rest as a real invoice has them.
struct Record {
    std::wstring total;
    std::wstring currency;
    std::wstring customerIco = L"87654321";
};

ReceivableTable::Row Row(const Record& r, size_t n) {
    ReceivableTable::Row row;
    row[kColDoklad] = L"FV-" + std::to_wstring(n);
    row[kColVS] = std::to_wstring(20270000 + n);
    row[kColKS] = L"308";
    row[kColVystaveno] = L"5. 1. 2027";
    row[kColSplatnost] = L"19. 1. 2027";
    row[kColDatumDPH] = L"5. 1. 2027";
    row[kColCelkem] = r.total;
    row[kColCelkemKUhrade] = r.total;
    row[kColMena] = r.currency;
    row[kColNazevPr] = L"Odb\u011Bratel";
    row[kColICOPr] = r.customerIco;
    row[kColUcetPr] = L"123-4567890";
    row[kColKodPr] = L"0800";
    row[kColMistoPrijemce] = L"Plze\u0148";
    return row;
}

// The bytes that the export writes for these records, all ticked.
std::string ExportBytes(const std::vector<Record>& records, const TClient& client = kOwn) {
    ReceivableTable table;
    for (size_t i = 0; i < records.size(); ++i)
        table.Add(Row(records[i], i), true);
    return BuildExportContent(client, table, kCzech, kCp1250);
}

// A file as the reader finds it beside the program: its name, the day from the name and the last
// write, and its content read back from the bytes.
FoundExportFile Found(const std::wstring& name, const CalendarDate& lastWrite, const std::string& bytes) {
    const std::optional<ExportFileNameParts> parts = ParseExportFileName(name);
    EXPECT_TRUE(parts) << "not an export file name";
    FoundExportFile found;
    found.file = SentFile{name, ExportFileDay(parts.value_or(ExportFileNameParts{1, 1, 0}), lastWrite),
                          parts ? parts->number : 0};
    if (std::optional<ExportFileKeys> content = ReadExportFileKeys(bytes))
        found.content = std::move(*content);
    return found;
}

std::string IcoField() {
    return ExportHeaderIcoField(kOwn, kCp1250);
}

bool SameRow(const RegisterRow& a, const RegisterRow& b) {
    return a.file.name == b.file.name && a.file.day == b.file.day && a.file.number == b.file.number &&
           a.records == b.records && a.totals == b.totals && a.unreadable == b.unreadable &&
           a.customers == b.customers && a.fileUnreadable == b.fileUnreadable;
}

// The rows of the found files, as the register reads them from the folder piece by piece, which
// are those made of the files' keys read whole.
std::vector<RegisterRow> Rows(const std::vector<FoundExportFile>& found, std::string_view icoField) {
    const std::vector<RegisterRow> whole = BuildRegisterRows(found, icoField);
    test::MemoryExportFiles files = test::MemoryExportFiles::Of(found);
    std::vector<RegisterRow> read = ReadRegisterRows(files, icoField);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), whole.begin(), whole.end(), SameRow))
        << "the rows read in pieces differ from those of the whole files";
    // The same when the folder is listed without its headers, every file read to see whose it is.
    files.namesOnly = true;
    const std::vector<RegisterRow> named = ReadRegisterRows(files, icoField);
    EXPECT_TRUE(std::equal(named.begin(), named.end(), whole.begin(), whole.end(), SameRow))
        << "the rows of files listed by name differ from those of the whole files";
    return read;
}

// The one row of a file of the own company holding these bytes.
RegisterRow OneRow(const std::string& bytes) {
    const std::vector<RegisterRow> rows = Rows({Found(L"0105DF.DAT", {2027, 1, 5}, bytes)}, IcoField());
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? RegisterRow{} : rows[0];
}

}  // namespace

// What the export writes, read back: the records, their totals per currency as the summary line
// writes them, and the distinct customers.
TEST(SentRegister, RowOfAnExportFile) {
    const struct {
        const char* name;
        std::vector<Record> records;
        const wchar_t* total;
        size_t customers;
    } cases[] = {
        {"several currencies, by code",
         {{L"1000,13", L"EUR"}, {L"99,9", L"CZK"}, {L"510", L"EUR"}},
         L"99,90 CZK \u00B7 1 510,13 EUR",
         1},
        {"without a currency comes last, without a code",
         {{L"12,5", L""}, {L"7", L"USD"}, {L"1", L"CZK"}},
         L"1,00 CZK \u00B7 7,00 USD \u00B7 12,50",
         1},
        {"a credit note takes off", {{L"1000", L"CZK"}, {L"-250,5", L"CZK"}}, L"749,50 CZK", 1},
        {"only a credit note", {{L"-250,5", L"CZK"}}, L"-250,50 CZK", 1},
        {"zero is written with a minus", {{L"0", L"CZK"}, {L"3", L"CZK"}}, L"3,00 CZK", 1},
        // 10,125 is written +0000000001012,5: the half hundredth counts, so two make 20,25 (not
        // 20,24 with the fraction dropped, nor 20,26 rounded per record).
        {"hundredths with a fraction", {{L"10,125", L"EUR"}, {L"10,125", L"EUR"}}, L"20,25 EUR", 1},
        {"a large amount", {{L"9999999999999,99", L"CZK"}, {L"1", L"CZK"}}, L"10 000 000 000 000,99 CZK", 1},
        {"distinct customers by IČO",
         {{L"1", L"CZK", L"12345678"},
          {L"1", L"CZK", L"12345678"},
          {L"1", L"CZK", L"87654321"},
          {L"1", L"CZK", L"345678"}},
         L"4,00 CZK",
         3},
        // A customer without IČO is written 00000000: no customer.
        {"customers without IČO are none",
         {{L"1", L"CZK", L""}, {L"1", L"CZK", L"0"}, {L"1", L"CZK", L"12345678"}},
         L"3,00 CZK",
         1},
        {"only customers without IČO", {{L"1", L"CZK", L""}}, L"1,00 CZK", 0},
    };
    for (const auto& c : cases) {
        const RegisterRow row = OneRow(ExportBytes(c.records));
        EXPECT_EQ(row.records, c.records.size()) << c.name;
        EXPECT_EQ(RegisterTotalText(row, kAmounts), c.total) << c.name;
        EXPECT_EQ(row.customers, c.customers) << c.name;
        EXPECT_EQ(row.unreadable, 0u) << c.name;
        EXPECT_EQ(row.file.name, L"0105DF.DAT") << c.name;
    }
}

// A record whose total can't be read still counts, its total is left out and the text says so.
TEST(SentRegister, UnreadableTotals) {
    const std::string bytes = ExportBytes({{L"99,9", L"CZK"}, {L"5", L"CZK"}, {L"7", L"EUR"}});
    // The second and third records' totals (positions 77-92, after the header and its CR LF) spoiled.
    const size_t first = kHeaderRecordLength + 2;
    const size_t second = first + kReceivableRecordLength + 2;
    const size_t third = second + kReceivableRecordLength + 2;
    std::string spoilt = bytes;
    spoilt.replace(second + 76, 16, "+00000000005 0,0");
    spoilt.replace(third + 76, 16, "*000000000000700");

    const RegisterRow row = OneRow(spoilt);
    EXPECT_EQ(row.records, 3u);
    EXPECT_EQ(row.unreadable, 2u);
    EXPECT_EQ(row.customers, 1u);
    EXPECT_EQ(RegisterTotalText(row, kAmounts), L"99,90 CZK \u00B7 ne\u010Diteln\u00E9 \u010D\u00E1stky: 2");

    // No total can be read: only the count stands.
    std::string none = bytes;
    for (size_t at : {first, second, third})
        none.replace(at + 76, 16, "+0000000000001E5");
    EXPECT_EQ(RegisterTotalText(OneRow(none), kAmounts), L"ne\u010Diteln\u00E9 \u010D\u00E1stky: 3");

    // The largest amount 93 times: the 93rd would take the sum beyond int64 and is not added.
    const std::string largest = ExportBytes({{L"9999999999999,99", L"CZK"}});
    std::string many = largest.substr(0, first);
    for (int i = 0; i < 93; ++i)
        many += largest.substr(first);
    const RegisterRow big = OneRow(many);
    EXPECT_EQ(big.records, 93u);
    EXPECT_EQ(big.unreadable, 1u);
    EXPECT_EQ(RegisterTotalText(big, kAmounts),
              L"919 999 999 999 999,08 CZK \u00B7 ne\u010Diteln\u00E9 \u010D\u00E1stky: 1");
}

// The total field as the export writes it, in ten-thousandths.
TEST(SentRegister, ReadExportAmount) {
    const struct {
        const char* field;
        bool readable;
        int64_t tenThousandths;
    } cases[] = {
        {"+000000000123450", true, 12345000},
        {"-000000000025050", true, -2505000},
        {"-000000000000000", true, 0},
        {"+999999999999999", true, 99999999999999900},
        {"+0000000001012,5", true, 101250},
        {"+0000000001012.5", true, 101250},  // a locale with a decimal point
        {"+000000000,12345", true, 12},      // 0,12345 hundredths: 12,345 ten-thousandths
        {"+00000000000,005", true, 1},       // half away from zero
        {"-00000000000,005", true, -1},      // ... also below zero
        {"+0000000000,0049", true, 0},
        {"+0000000001012\xB7"
         "5",
         true, 101250},                  // a separator beyond ASCII, as the code page has it
        {"+00000000001E+20", false, 0},  // the platform's exponent form: not read as 1,20
        {"+000000001012,5,", false, 0},
        {"+00000000001012,", false, 0},
        {"+0000000000 1012", false, 0},
        {" 000000000123450", false, 0},
        {"0000000000123450", false, 0},
        {"++00000000123450", false, 0},
        {"+", false, 0},
        {"+0000000000-1012", false, 0},
    };
    for (const auto& c : cases) {
        int64_t value = -7;
        EXPECT_EQ(ReadExportAmount(c.field, value), c.readable) << c.field;
        if (c.readable) {
            EXPECT_EQ(value, c.tenThousandths) << c.field;
        }
    }
}

// Only the open company's files make rows, newest first: by day (from the name and the last
// write, across the turn of the year), then by the number within the day, whatever the names.
TEST(SentRegister, RowsOfTheOpenCompanyNewestFirst) {
    const std::string own = ExportBytes({{L"1", L"CZK"}});
    const std::string other = ExportBytes({{L"1", L"CZK"}}, kOther);
    FoundExportFile tooLarge = Found(L"0106DF.DAT", {2027, 1, 6}, own);
    tooLarge.tooLarge = true;
    // Could not be read: listed for every company, since whose it is can't be told.
    FoundExportFile unreadable;
    unreadable.file = SentFile{L"0103DF.DAT", {2027, 1, 3}, 0};
    unreadable.unreadable = true;
    const std::vector<FoundExportFile> found = {
        Found(L"1231DF.DAT", {2027, 1, 2}, own),  // written again on 2 January: 31. 12. 2026
        Found(L"0105DF99.DAT", {2027, 1, 5}, own),
        Found(L"0105DF.DAT", {2027, 1, 5}, own),
        Found(L"0105DF100.DAT", {2027, 1, 5}, own),
        Found(L"0102DF.DAT", {2027, 1, 2}, own),
        Found(L"0105DF01.DAT", {2027, 1, 5}, own),
        Found(L"0104DF.DAT", {2027, 1, 4}, other),
        Found(L"0107DF.DAT", {2027, 1, 7}, own.substr(kHeaderRecordLength + 2)),  // no header
        Found(L"0108DF.DAT", {2027, 1, 8}, "broken"),
        tooLarge,
        unreadable,
    };
    std::vector<std::wstring> names;
    for (const RegisterRow& row : Rows(found, IcoField())) {
        names.push_back(row.file.name);
        EXPECT_EQ(row.fileUnreadable, row.file.name == L"0103DF.DAT");
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0105DF100.DAT", L"0105DF99.DAT", L"0105DF01.DAT", L"0105DF.DAT",
                                                L"0103DF.DAT", L"0102DF.DAT", L"1231DF.DAT"}));

    // The other company sees its own file and the one that could not be read.
    const std::vector<RegisterRow> others = Rows(found, ExportHeaderIcoField(kOther, kCp1250));
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].file.name, L"0104DF.DAT");
    EXPECT_EQ(others[0].file.day, (CalendarDate{2027, 1, 4}));
    EXPECT_EQ(others[1].file.name, L"0103DF.DAT");
    EXPECT_EQ(others[1].records, 0u);
}

namespace {

// The keys of an export file's records, as the register reads them from its bytes.
std::vector<std::string> KeysOf(const std::string& bytes) {
    std::optional<ExportFileKeys> content = ReadExportFileKeys(bytes);
    EXPECT_TRUE(content);
    return content ? content->keys : std::vector<std::string>{};
}

const AnsiDecoder kFromCp1250 = [](std::string_view bytes) { return pelmora::test::FromCp1250(bytes); };

void ExpectSameOverview(const ExportOverview& shown, const ExportOverview& expected) {
    ASSERT_EQ(shown.RowCount(), expected.RowCount());
    ASSERT_EQ(shown.ColCount(), expected.ColCount());
    for (int r = 0; r < expected.RowCount(); ++r) {
        for (int c = 0; c < expected.ColCount(); ++c)
            EXPECT_EQ(shown.Cell(c, r), expected.Cell(c, r)) << "row " << r << ", column " << c;
    }
    for (int c = 0; c < expected.ColCount(); ++c)
        EXPECT_EQ(shown.ColWidth(c), expected.ColWidth(c)) << c;
}

}  // namespace

// A file shown again from the register gives the overview that its export showed, when the list
// still holds its rows: the list's own texts (VS with zeros in front, amounts without decimals,
// names longer than the overview's column) and the totals row by the overview's rule.
TEST(SentRegister, AFileShownAgainGivesTheOverviewOfItsExport) {
    ReceivableTable list;
    list.Add(Row({L"1500", L"CZK"}, 0), true);
    list.Add(Row({L"10,125", L"CZK"}, 1));
    list.Add(Row({L"-5,5", L"CZK"}, 2), true);
    ReceivableTable::Row odd = Row({L"99,9", L"CZK", L""}, 3);
    odd[kColVS] = L"000123";
    odd[kColNazevPr] = L"Odb\u011Bratel s velmi dlouh\u00FDm n\u00E1zvem a.s.";
    odd[kColSplatnost] = L"";
    list.Add(odd, true);
    list.Add(Row({L"7", L"CZK"}, 4), true);

    const std::string bytes = BuildExportContent(kOwn, list, kCzech, kCp1250);
    const ExportOverview afterExport = BuildExportOverview(list, kCzech);

    // The ticks have changed since: the file decides what is shown, in its order.
    for (size_t r = 0; r < list.RecordCount(); ++r)
        list.SetTicked(r, r == 1);
    const ReceivableTable rows =
        ExportFileOverviewRows(L"0105DF.DAT", KeysOf(bytes), list, kCzech, kCp1250, kFromCp1250);
    EXPECT_EQ(rows.RecordCount(), 4u);
    ExpectSameOverview(BuildExportOverview(rows, kCzech), afterExport);

    // In two currencies the totals row stays empty, as after the export.
    list.Add(Row({L"12", L"EUR"}, 5), true);
    const ExportOverview mixed = BuildExportOverview(list, kCzech);
    const std::string mixedBytes = BuildExportContent(kOwn, list, kCzech, kCp1250);
    for (size_t r = 0; r < list.RecordCount(); ++r)
        list.SetTicked(r, false);
    ExpectSameOverview(
        BuildExportOverview(
            ExportFileOverviewRows(L"0105DF01.DAT", KeysOf(mixedBytes), list, kCzech, kCp1250, kFromCp1250), kCzech),
        mixed);
}

// A record that the list no longer holds shows what the file holds of it; "Doklad" and "Název"
// stay empty.
TEST(SentRegister, ARecordNoLongerListedShowsWhatTheFileHolds) {
    struct Case {
        const char* what;
        int column;
        std::wstring listed;  // the text the export wrote
        std::wstring shown;   // what the file gives back
    };
    const Case cases[] = {
        {"VS loses the zeros in front", kColVS, L"000123", L"123"},
        {"an empty VS", kColVS, L"", L""},
        {"KS keeps four digits", kColKS, L"308", L"0308"},
        {"a longer KS", kColKS, L"1234567", L"1234567"},
        {"a whole amount", kColCelkem, L"1500", L"1500,00"},
        {"one decimal", kColCelkem, L"1500,5", L"1500,50"},
        {"a fraction of a hundredth", kColCelkem, L"10,125", L"10,125"},
        {"a credit note", kColCelkem, L"-5,5", L"-5,50"},
        {"nothing", kColCelkem, L"0", L"0,00"},
        {"no currency", kColMena, L"", L""},
        {"a customer's IČO with zeros in front", kColICOPr, L"1234", L"00001234"},
        {"no IČO", kColICOPr, L"", L""},
        {"an account", kColUcetPr, L"19-2000145399", L"19-2000145399"},
        {"a bank code", kColKodPr, L"800", L"0800"},
        {"no due date", kColSplatnost, L"", L""},
        {"a due date", kColSplatnost, L"9. 12. 2027", L"9. 12. 2027"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceivableTable exported;
        ReceivableTable::Row row = Row({L"1,5", L"EUR"}, 7);
        row[c.column] = c.listed;
        exported.Add(row, true);
        const std::string bytes = BuildExportContent(kOwn, exported, kCzech, kCp1250);

        const ReceivableTable empty;
        const ReceivableTable shown =
            ExportFileOverviewRows(L"0105DF.DAT", KeysOf(bytes), empty, kCzech, kCp1250, kFromCp1250);
        ASSERT_EQ(shown.RecordCount(), 1u);
        EXPECT_TRUE(shown.IsTicked(0));
        EXPECT_EQ(shown.Text(0, c.column), c.shown);
        EXPECT_EQ(shown.Text(0, kColDoklad), L"");
        EXPECT_EQ(shown.Text(0, kColNazevPr), L"");
        if (c.column != kColMena) {
            EXPECT_EQ(shown.Text(0, kColMena), L"EUR");
        }
        if (c.column != kColVS) {
            EXPECT_EQ(shown.Text(0, kColVS), L"20270007");
        }
        EXPECT_EQ(shown.Text(0, kColVystaveno), L"5. 1. 2027");
        // The overview takes it as it takes the list's rows.
        const ExportOverview overview = BuildExportOverview(shown, kCzech);
        EXPECT_EQ(overview.RowCount(), 3);
    }
}

// Listed and unlisted records in the file's order; receivables that share a key take the list's
// rows of that key one after another.
TEST(SentRegister, RecordsSharingAKeyTakeTheListsRowsInOrder) {
    ReceivableTable::Row first = Row({L"100", L"EUR", L""}, 1);
    first[kColVS] = L"";
    ReceivableTable::Row second = first;
    second[kColDoklad] = L"FV-2";
    second[kColNazevPr] = L"Druh\u00FD odb\u011Bratel";
    const ReceivableTable::Row gone = Row({L"3", L"CZK"}, 3);
    const ReceivableTable::Row other = Row({L"4", L"CZK"}, 4);

    ReceivableTable exported;
    for (const ReceivableTable::Row& row : {first, gone, first, other, first})
        exported.Add(row, true);
    const std::string bytes = BuildExportContent(kOwn, exported, kCzech, kCp1250);

    ReceivableTable list;
    list.Add(other);
    list.Add(first);
    list.Add(second);
    const ReceivableTable shown =
        ExportFileOverviewRows(L"0105DF.DAT", KeysOf(bytes), list, kCzech, kCp1250, kFromCp1250);
    ASSERT_EQ(shown.RecordCount(), 5u);
    const std::vector<std::wstring> documents = {L"FV-1", L"", L"FV-2", L"FV-4", L"FV-2"};
    for (size_t r = 0; r < documents.size(); ++r)
        EXPECT_EQ(shown.Text(r, kColDoklad), documents[r]) << r;
    EXPECT_EQ(shown.Text(2, kColNazevPr), L"Druh\u00FD odb\u011Bratel");
    EXPECT_EQ(shown.Text(1, kColCelkem), L"3,00");
}

// A record whose date or total is not one can't be shown; the error names the file.
TEST(SentRegister, AFileWithAnUnreadableRecordIsNotShown) {
    ReceivableTable exported;
    exported.Add(Row({L"1", L"CZK"}, 1), true);
    const std::string bytes = BuildExportContent(kOwn, exported, kCzech, kCp1250);
    struct Case {
        size_t position;  // from 1, in the record
        std::string bytes;
        const wchar_t* says;
    };
    const Case cases[] = {
        {50, "20271340", L"datum \u201E20271340\u201C"},
        {68, "2027x101", L"datum \u201E2027x101\u201C"},
        {77, "*000000000000100", L"\u010D\u00E1stka \u201E*000000000000100\u201C"},
    };
    for (const Case& c : cases) {
        std::string broken = bytes;
        broken.replace(kHeaderRecordLength + 2 + c.position - 1, c.bytes.size(), c.bytes);
        try {
            ExportFileOverviewRows(L"0105DF.DAT", KeysOf(broken), ReceivableTable(), kCzech, kCp1250, kFromCp1250);
            ADD_FAILURE() << c.bytes << ": no error";
        } catch (const Error& e) {
            const std::wstring text = e.Message();
            EXPECT_NE(text.find(L"0105DF.DAT"), std::wstring::npos) << c.bytes;
            EXPECT_NE(text.find(c.says), std::wstring::npos) << c.bytes;
        }
    }
}

// A file that fails while the register reads it, or that memory runs out in, is listed as one that
// can't be read, so that it can still be withdrawn; the files around it are listed as they are.
TEST(SentRegister, AFileThatFailsMidwayIsListedAsUnreadable) {
    const std::string own = ExportBytes({{L"1", L"CZK"}, {L"2", L"EUR"}, {L"3", L"CZK"}});
    struct Failing : test::MemoryExportFiles {
        ReadResult Read(const SentFile& file,
                        const std::atomic<bool>& cancel,
                        const std::function<void(std::string_view)>& piece) override {
            if (file.name != L"0105DF.DAT")
                return MemoryExportFiles::Read(file, cancel, piece);
            return MemoryExportFiles::Read(file, cancel, [&](std::string_view bytes) {
                piece(bytes);
                if (++pieces == 100) {
                    if (outOfMemory)
                        throw std::bad_alloc();
                }
            });
        }
        bool outOfMemory = false;
        int pieces = 0;
    };
    for (const bool outOfMemory : {false, true}) {
        SCOPED_TRACE(outOfMemory);
        Failing files;
        files.outOfMemory = outOfMemory;
        files.files.push_back({{L"0104DF.DAT", {2027, 1, 4}, 0}, own});
        files.files.push_back({{L"0105DF.DAT", {2027, 1, 5}, 0}, own});
        files.files.push_back({{L"0106DF.DAT", {2027, 1, 6}, 0}, own});
        if (!outOfMemory)
            files.files[1].failsAfter = own.size() / 2;
        const std::vector<RegisterRow> rows = ReadRegisterRows(files, IcoField());
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].file.name, L"0105DF.DAT");
        EXPECT_TRUE(rows[1].fileUnreadable);
        EXPECT_EQ(rows[1].records, 0u);
        for (size_t r : {0u, 2u}) {
            EXPECT_FALSE(rows[r].fileUnreadable) << r;
            EXPECT_EQ(rows[r].records, 3u) << r;
        }
    }
}
