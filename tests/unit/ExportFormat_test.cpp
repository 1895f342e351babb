#include "core/ExportFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "core/Error.h"
#include "core/ReceivableStore.h"
#include "tests/support/Cp1250.h"

using namespace pelmora;

namespace {

const LocaleFormat kCzech{L',', L"d. M. yyyy"};
const AnsiConverter kCp1250 = [](std::wstring_view text) { return pelmora::test::ToCp1250(text); };

std::string Zeros(size_t n) {
    return std::string(n, '0');
}

ReceivableTable::Row FullRow() {
    ReceivableTable::Row row;
    row[kColDoklad] = L"FV-2008/17";
    row[kColVS] = L"12345";
    row[kColKS] = L"308";
    row[kColVystaveno] = L"5. 3. 2008";
    row[kColSplatnost] = L"4. 4. 2008";
    row[kColDatumDPH] = L"6. 3. 2008";
    row[kColCelkem] = L"1234,5";
    row[kColCelkemKUhrade] = L"250,75";
    row[kColMena] = L"CZK";
    row[kColNazevPr] = L"Odb\u011Bratel a.s.";
    row[kColICOPr] = L"87654321";
    row[kColUcetPr] = L"123-4567890";
    row[kColKodPr] = L"0800";
    row[kColMistoPrijemce] = L"Plze\u0148";
    return row;
}

TClient OwnCompany() {
    return TClient{L"11223344", L"Dodavatel s.r.o.", L"19-2000145399", L"100"};
}

struct Field {
    size_t position;  // from 1
    std::string text;
};

// Checks every listed field at its position and a space everywhere else.
void ExpectFields(const std::string& line, size_t length, const std::vector<Field>& fields) {
    ASSERT_EQ(line.size(), length);
    std::string blank(length, ' ');
    for (const Field& f : fields) {
        EXPECT_EQ(line.substr(f.position - 1, f.text.size()), f.text) << "field at " << f.position;
        blank.replace(f.position - 1, f.text.size(), f.text.size(), '#');
    }
    for (size_t i = 0; i < length; ++i) {
        if (blank[i] == ' ') {
            EXPECT_EQ(line[i], ' ') << "position " << i + 1;
        }
    }
}

}  // namespace

TEST(PadZerosLeft, FillsInFrontAndKeepsTheLastBytes) {
    struct Case {
        std::string text;
        size_t width;
        std::string result;
    };
    const Case cases[] = {
        {"12345", 20, Zeros(15) + "12345"},
        {"1234567890123456789012345", 20, "67890123456789012345"},  // 25 keep their last 20
        {"12345678", 8, "12345678"},
        {"", 8, Zeros(8)},
        {"123-4567890", 16, "00000123-4567890"},  // any character passes
        {"AB CD", 6, "0AB CD"},
        {"123", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadZerosLeft(c.text, c.width), c.result) << c.text;
}

TEST(PadSpacesRight, FillsBehindAndKeepsTheFirstBytes) {
    struct Case {
        std::string text;
        size_t width;
        std::string result;
    };
    const Case cases[] = {
        {"CZK", 3, "CZK"},   {"", 3, "   "},
        {"EU", 3, "EU "},    {std::string(60, 'N'), 50, std::string(50, 'N')},  // a name of 60 keeps its first 50
        {"Praha", 3, "Pra"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadSpacesRight(c.text, c.width), c.result) << c.text;
}

TEST(FormatExportDate, WritesYearMonthDay) {
    struct Case {
        LocaleFormat locale;
        const wchar_t* text;
        std::string result;
    };
    const Case cases[] = {
        {kCzech, L"", "        "},
        {kCzech, L"5. 3. 2008", "20080305"},
        {kCzech, L"31. 12. 1999", "19991231"},
        {kCzech, L"5. 3. 2008 10:30:00", "20080305"},
        {LocaleFormat{L',', L"dd.MM.yyyy"}, L"05.03.2008", "20080305"},
        {LocaleFormat{L'.', L"M/d/yyyy"}, L"3/5/2008", "20080305"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatExportDate(c.text, c.locale), c.result) << ::testing::PrintToString(std::wstring(c.text));
}

TEST(FormatExportDate, RejectsWhatIsNoDateNamingIt) {
    for (const wchar_t* text : {L"abc", L"32. 1. 2008", L"2008-03-05", L" "}) {
        try {
            FormatExportDate(text, kCzech);
            ADD_FAILURE() << "no error for " << ::testing::PrintToString(std::wstring(text));
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.Message(), L"'" + std::wstring(text) + L"' is not a valid date");
        }
    }
}

TEST(FormatExportAmount, SignThenFifteenBytesOfHundredths) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        std::string result;
    };
    const Case cases[] = {
        {L"1234,5", L',', "+000000000123450"},
        {L"0", L',', "-000000000000000"},  // zero takes "-"
        {L"-0", L',', "-000000000000000"},
        {L"-250", L',', "-000000000025000"},
        {L"0,29", L',', "+000000000000029"},    // 28,999999999999996 in binary
        {L"10,125", L',', "+0000000001012,5"},  // a fraction of a hundredth stays
        {L"0,001", L',', "+0000000000000,1"},
        {L",5", L',', "+000000000000050"},
        {L"1234567890123,45", L',', "+123456789012345"},  // exactly 15 digits
        {L"123456789012,345", L',', "+2345678901234,5"},  // 16 keep their last 15
        {L"1E+20", L',', "+00000000001E+22"},
        {L"1234.5", L'.', "+000000000123450"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatExportAmount(c.text, 16, LocaleFormat{c.separator, L"d. M. yyyy"}), c.result)
            << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(FormatExportAmount(L"12,5", 5, kCzech), "+1250");
    EXPECT_EQ(FormatExportAmount(L"12,5", 1, kCzech), "+");
}

// What the amount's definition gives, the general way: the number read, a hundred times its
// magnitude in the platform's general number form, its last width - 1 bytes behind the sign.
std::string GeneralAmount(std::wstring_view text, size_t width, const LocaleFormat& locale) {
    const double value = ParseLocaleNumber(text, locale);
    std::string digits;
    for (wchar_t c : FormatGeneralNumber(std::fabs(value) * 100, locale.decimalSeparator))
        digits += static_cast<char>(c);
    return (value > 0 ? "+" : "-") + PadZerosLeft(digits, width - 1);
}

// Plain decimal texts are written from their own digits; every byte must be the general way's.
TEST(FormatExportAmount, DigitsOfPlainTextsAreTheGeneralForm) {
    std::vector<std::wstring> texts = {
        L"0",
        L"-0",
        L"+0",
        L"0,00",
        L"-0,000",
        L"007",
        L"+5",
        L"-5",
        L"5,",
        L",5",
        L"-,5",
        L"0,10",
        L"10,125",
        L"0,29",
        L"1,005",
        L"2,675",
        L"0,1",
        L"0,7",
        L"1,15",
        L"8,325",
        L"9999999999999,99",      // hundredths of 15 nines, the last in fixed form
        L"99999999999999,5",      // 16 digits: the general way
        L"10000000000000",        // hundredths 1E+15: the exponent form
        L"9999999999999,995",     // rounds up to 1E+15
        L"1234567890123,45",      // 15 digits
        L"123456789012,345",      // 15 digits
        L"12345678901234567890",  // 20 digits
        L"0,000001",              // hundredths 0,0001: the last fixed form
        L"0,0000001",             // hundredths 1E-05
        L"0,00000123",
        L"0,000001234567890123",
        L"0000000000000000000000000000000000000012,5",
        L"1,000000000000000000001",
        L"1,50000000000000000000",
        L"-250",
        L"250,75",
        L"1E+20",
    };
    // Amounts of every kind of length and scale, the same each run.
    std::mt19937 random(20080305);
    for (int i = 0; i < 20000; ++i) {
        std::wstring text = random() % 4 == 0 ? L"-" : L"";
        const int whole = static_cast<int>(random() % 16), fraction = static_cast<int>(random() % 9);
        for (int k = 0; k < whole; ++k)
            text += static_cast<wchar_t>(L'0' + (k == 0 && random() % 3 ? 1 + random() % 9 : random() % 10));
        if (fraction > 0 || whole == 0) {
            text += L',';
            for (int k = 0; k < std::max(fraction, 1); ++k)
                text += static_cast<wchar_t>(L'0' + (random() % 5 == 0 ? 0 : random() % 10));
        }
        texts.push_back(text);
    }
    for (const LocaleFormat& locale : {kCzech, LocaleFormat{L'.', L"M/d/yyyy"}}) {
        for (std::wstring text : texts) {
            if (locale.decimalSeparator == L'.')
                std::replace(text.begin(), text.end(), L',', L'.');
            for (size_t width : {size_t{16}, size_t{40}})
                ASSERT_EQ(FormatExportAmount(text, width, locale), GeneralAmount(text, width, locale))
                    << ::testing::PrintToString(text);
        }
    }
}

TEST(FormatExportAmount, RejectsWhatIsNoNumberNamingIt) {
    for (const wchar_t* text : {L"", L"abc", L"1234.5", L"1 234,5", L"1E+307"}) {
        try {
            FormatExportAmount(text, 16, kCzech);
            ADD_FAILURE() << "no error for " << ::testing::PrintToString(std::wstring(text));
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.Message(), L"'" + std::wstring(text) + L"' is not a valid number");
        }
    }
}

TEST(FormatExportAmount, SeparatorOutsideAsciiTakesItsCodePageBytes) {
    const LocaleFormat locale{L'\u00B7', L"d. M. yyyy"};
    const AnsiConverter middleDot = [](std::wstring_view text) {
        std::string out;
        for (wchar_t c : text)
            out += c == L'\u00B7' ? "\xB7" : "?";
        return out;
    };
    EXPECT_EQ(FormatExportAmount(L"10\u00B7125", 16, locale, middleDot),
              "+0000000001012\xB7"
              "5");
}

TEST(FormatHeaderRecord, IcoAndNameInTheirFields) {
    struct Case {
        TClient client;
        std::string line;
    };
    const Case cases[] = {
        {OwnCompany(), "000 11223344 Dodavatel s.r.o." + std::string(34, ' ')},
        // Own details missing: eight zeros and fifty spaces.
        {TClient{}, "000 00000000 " + std::string(50, ' ')},
        // Too long: the IČ keeps its last 8, the name its first 50.
        {TClient{L"CZ11223344", std::wstring(60, L'N'), L"", L""}, "000 11223344 " + std::string(50, 'N')},
        {TClient{L"123", L"\u00DA\u010Detn\u00ED \u010Dp. 1", L"", L""},
         "000 00000123 \xDA\xE8"
         "etn\xED \xE8p. 1" +
             std::string(38, ' ')},
    };
    for (const Case& c : cases) {
        const std::string line = FormatHeaderRecord(c.client, kCp1250);
        EXPECT_EQ(line.size(), kHeaderRecordLength);
        EXPECT_EQ(line, c.line);
    }
}

TEST(FormatReceivableRecord, EveryFieldAtItsPosition) {
    ReceivableTable table;
    table.Add(FullRow(), true);
    const std::string line = FormatReceivableRecord(table, 0, OwnCompany(), kCzech, kCp1250);
    ExpectFields(line, kReceivableRecordLength,
                 {
                     {1, "201"},
                     {5, Zeros(15) + "12345"},  // VS
                     {26, "0000000308"},        // KS
                     {37, "0000000000"},
                     {48, "0"},
                     {50, "20080305"},  // issue date, cell 4
                     {59, "20080306"},  // VAT date, cell 6
                     {68, "20080404"},  // due date, cell 5
                     {77, "+000000000123450"},
                     {94, "CZK"},
                     {98, "11223344"},
                     {107, "00019-2000145399"},
                     {124, "0100"},
                     {129, "87654321"},
                     {138, "00000123-4567890"},
                     {155, "0800"},
                     {160, "+000000000025075"},
                     {177, "0"},
                     {179, "Plz"},
                     {183, "-"},
                 });
    // The document number and the customer's name are not written.
    EXPECT_EQ(line.find("FV-2008"), std::string::npos);
    EXPECT_EQ(line.find("Odb"), std::string::npos);
}

TEST(FormatReceivableRecord, EmptyCellsAndMissingOwnDetails) {
    ReceivableTable table;
    ReceivableTable::Row row = FullRow();
    row[kColVS] = L"";
    row[kColDatumDPH] = L"";
    row[kColMena] = L"";
    row[kColICOPr] = L"";
    row[kColUcetPr] = L"";
    row[kColKodPr] = L"";
    row[kColMistoPrijemce] = L"";
    table.Add(row, true);
    const std::string line = FormatReceivableRecord(table, 0, TClient{}, kCzech, kCp1250);
    ASSERT_EQ(line.size(), kReceivableRecordLength);
    EXPECT_EQ(line.substr(4, 20), Zeros(20));
    EXPECT_EQ(line.substr(49, 8), "20080305");
    EXPECT_EQ(line.substr(58, 8), std::string(8, ' '));  // only the VAT date is empty
    EXPECT_EQ(line.substr(67, 8), "20080404");
    EXPECT_EQ(line.substr(93, 3), "   ");
    EXPECT_EQ(line.substr(97, 8), Zeros(8));
    EXPECT_EQ(line.substr(106, 16), Zeros(16));
    EXPECT_EQ(line.substr(123, 4), Zeros(4));
    EXPECT_EQ(line.substr(128, 8), Zeros(8));
    EXPECT_EQ(line.substr(137, 16), Zeros(16));
    EXPECT_EQ(line.substr(154, 4), Zeros(4));
    EXPECT_EQ(line.substr(178, 3), "   ");
}

TEST(FormatReceivableRecord, WidthsCountCodePageBytes) {
    ReceivableTable table;
    ReceivableTable::Row row = FullRow();
    row[kColMistoPrijemce] = L"\u0158\u00ED\u010Dany";
    table.Add(row, true);
    row[kColMistoPrijemce] = L"\u0416\u0416\u0416";  // two bytes each in a double-byte code page
    row[kColVS] = L"12\u0416";
    table.Add(row, true);

    std::string line = FormatReceivableRecord(table, 0, OwnCompany(), kCzech, kCp1250);
    EXPECT_EQ(line.substr(178, 3), "\xD8\xED\xE8");

    const AnsiConverter doubleByte = [](std::wstring_view text) {
        std::string out;
        for (wchar_t c : text)
            out +=
                static_cast<unsigned long>(c) < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\x84\x47");
        return out;
    };
    line = FormatReceivableRecord(table, 1, OwnCompany(), kCzech, doubleByte);
    ASSERT_EQ(line.size(), kReceivableRecordLength);
    EXPECT_EQ(line.substr(4, 20), Zeros(16) + "12\x84\x47");
    EXPECT_EQ(line.substr(178, 3), "\x84\x47\x84");
    EXPECT_EQ(line.substr(181, 2), " -");
}

TEST(BuildExportContent, HeaderAndTickedRecordsInRecordOrder) {
    ReceivableTable table;
    for (const wchar_t* vs : {L"1", L"2", L"3", L"4"}) {
        ReceivableTable::Row row = FullRow();
        row[kColVS] = vs;
        table.Add(row);
    }
    table.SetTicked(3, true);
    table.SetTicked(1, true);
    const std::string content = BuildExportContent(OwnCompany(), table, kCzech, kCp1250);

    ASSERT_EQ(content.size(), 63 + 2 + 2 * (278 + 2));
    EXPECT_EQ(content.substr(0, 65), FormatHeaderRecord(OwnCompany(), kCp1250) + "\r\n");
    EXPECT_EQ(content.substr(65, 280), FormatReceivableRecord(table, 1, OwnCompany(), kCzech, kCp1250) + "\r\n");
    EXPECT_EQ(content.substr(345, 280), FormatReceivableRecord(table, 3, OwnCompany(), kCzech, kCp1250) + "\r\n");
    EXPECT_EQ(content.substr(65 + 4, 20), Zeros(19) + "2");
    EXPECT_EQ(content.substr(345 + 4, 20), Zeros(19) + "4");
}

TEST(BuildExportContent, NoTickGivesTheHeaderOnly) {
    ReceivableTable table;
    table.Add(FullRow());
    EXPECT_EQ(BuildExportContent(TClient{}, table, kCzech, kCp1250), "000 00000000 " + std::string(50, ' ') + "\r\n");
    EXPECT_EQ(BuildExportContent(TClient{}, ReceivableTable{}, kCzech, kCp1250).size(), 65u);
}

TEST(BuildExportContent, BadTextInATickedRecordFailsTheWholeExport) {
    ReceivableTable table;
    table.Add(FullRow(), true);
    ReceivableTable::Row bad = FullRow();
    bad[kColSplatnost] = L"z\u00EDtra";
    table.Add(bad, false);  // not ticked: never read
    EXPECT_NO_THROW(BuildExportContent(OwnCompany(), table, kCzech, kCp1250));

    table.SetTicked(1, true);
    try {
        BuildExportContent(OwnCompany(), table, kCzech, kCp1250);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Message(), L"'z\u00EDtra' is not a valid date");
    }

    // The fields go left to right: of a bad VAT date and a bad amount, the date is named.
    bad = FullRow();
    bad[kColCelkem] = L"x";
    bad[kColDatumDPH] = L"y";
    table.Add(bad, true);
    table.SetTicked(1, false);
    try {
        BuildExportContent(OwnCompany(), table, kCzech, kCp1250);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Message(), L"'y' is not a valid date");
    }
}

// A large list through the whole export: each record holds exactly what the field rules give its
// texts one by one, however often a date comes again and however many different dates there are.
TEST(BuildExportContent, EveryRecordIsItsFieldsByTheirRules) {
    const std::wstring places[] = {L"Brno", L"Plze\u0148", L"", L"\u010C\u00C1", L"Ostrava-Poruba"};
    const std::wstring days[] = {L"5. 3. 2008 10:30:00", L"29. 2. 2000", L"1. 1. 1900", L"31.12.2020", L""};
    ReceivableTable table;
    std::mt19937 random(17);
    for (size_t i = 0; i < 12000; ++i) {
        ReceivableTable::Row row = FullRow();
        // Thousands of different dates, each coming back many times, and a few other forms.
        auto date = [&random, &days] {
            if (random() % 50 == 0)
                return days[random() % std::size(days)];
            const unsigned d = random() % 5000;
            return std::to_wstring(1 + d % 28) + L". " + std::to_wstring(1 + d / 28 % 12) + L". " +
                   std::to_wstring(1990 + d % 61);
        };
        // Texts above ASCII: hundreds of different ones, now and then one longer than its place.
        // "À" has no byte in the code page, "á" the same one as its character's number.
        row[kColVS] = i % 7         ? std::to_wstring(random()) + std::to_wstring(random())
                      : i % 91 == 0 ? std::wstring(70, L'9') + L"\u00E1" + std::to_wstring(i)
                                    : std::to_wstring(random() % 3000) + (i % 2 ? L"\u00E1" : L"\u00C0");
        row[kColKS] = std::to_wstring(random() % 100000);
        row[kColVystaveno] = date();
        row[kColSplatnost] = date();
        row[kColDatumDPH] = date();
        row[kColCelkem] = std::to_wstring(random() % 10000000) + L"," + std::to_wstring(random() % 1000);
        row[kColCelkemKUhrade] = i % 3 ? L"-" + std::to_wstring(random() % 1000) : L"1,5E+3";
        row[kColMena] = i % 5 ? L"CZK" : L"\u20AC";
        row[kColICOPr] = std::to_wstring(random());
        row[kColUcetPr] = L"19-" + std::to_wstring(random());
        row[kColKodPr] = i % 11 ? L"0800" : L"";
        row[kColMistoPrijemce] = places[random() % std::size(places)];
        table.Add(std::move(row), i % 4 != 0);
    }
    const std::string content = BuildExportContent(OwnCompany(), table, kCzech, kCp1250);
    const ShortDateParser dates(kCzech);
    ExportKeyWriter keys(kCzech, kCp1250);  // its places hold no padding before a field is put
    size_t at = 65;
    for (size_t r = 0; r < table.RecordCount(); ++r) {
        if (!table.IsTicked(r))
            continue;
        ASSERT_LE(at + 280, content.size());
        const std::string line = content.substr(at, 280);
        at += 280;
        ASSERT_EQ(line.substr(278), "\r\n");
        for (const ExportRecordField& field : kExportRecordFields) {
            const std::wstring_view text = table.Text(r, field.column);
            std::string expected;
            switch (field.rule) {
                case ExportFieldRule::ZerosLeft:
                    expected = PadZerosLeft(ToAnsi(text, kCp1250), field.width);
                    break;
                case ExportFieldRule::SpacesRight:
                    expected = PadSpacesRight(ToAnsi(text, kCp1250), field.width);
                    break;
                case ExportFieldRule::Date:
                    expected = FormatExportDate(text, dates);
                    break;
                case ExportFieldRule::Amount:
                    expected = GeneralAmount(text, field.width, kCzech);
                    break;
            }
            ASSERT_EQ(line.substr(field.position - 1, field.width), expected)
                << "record " << r << " column " << field.column << " " << ::testing::PrintToString(std::wstring(text));
        }
        ASSERT_EQ(line.substr(0, 4), "201 ");
        ASSERT_EQ(line.substr(97, 8), "11223344");
        // The key of the record as the sent marks build it, whole and field by field.
        std::string key(kExportKeyLength, 'x');
        ASSERT_TRUE(keys.Key(table, r, key));
        ASSERT_EQ(key, ExportKeyOfRecordLine(line)) << "record " << r;
        std::string field(kExportKeyLength, 'x');
        for (size_t k = 0, offset = 0; k < std::size(kExportKeyFields); offset += kExportKeyFields[k++].width)
            ASSERT_TRUE(keys.KeyField(table, r, k, field.data() + offset));
        ASSERT_EQ(field, key) << "record " << r;
    }
    EXPECT_EQ(at, content.size());
}

namespace {

// Rows with VS 1..n, those in ticked ticked (by index).
ReceivableTable NumberedRows(size_t n, const std::vector<size_t>& ticked) {
    ReceivableTable table;
    for (size_t i = 0; i < n; ++i) {
        ReceivableTable::Row row = FullRow();
        row[kColVS] = std::to_wstring(i + 1);
        row[kColMistoPrijemce] = i % 2 ? L"Plze\u0148" : L"Brno";
        table.Add(row);
    }
    for (size_t r : ticked)
        table.SetTicked(r, true);
    return table;
}

// Every piece the pieces give for limit, checked to be whole lines within the limit.
std::vector<std::string> AllPieces(const ReceivableRecords& records, size_t limit) {
    ExportContentPieces pieces(OwnCompany(), records, kCzech, kCp1250);
    std::vector<std::string> all;
    std::string piece = "left from before";
    while (pieces.Next(piece, limit)) {
        all.push_back(piece);
        if (all.size() > 100000)
            break;
    }
    EXPECT_TRUE(piece.empty());
    // Once done, done.
    EXPECT_FALSE(pieces.Next(piece, limit));
    return all;
}

}  // namespace

// Whatever the pieces' size, they are the one-string builder's bytes, cut between lines only: a
// limit that a line overshoots still gets that line, and a piece ends where the next line would
// no longer fit.
TEST(ExportContentPieces, TogetherTheyAreTheWholeFile) {
    constexpr size_t kHeader = 65, kLine = 280;
    std::vector<size_t> everyThird;
    for (size_t r = 0; r < 40; r += 3)
        everyThird.push_back(r);  // 14 of 40, the last one ticked never the last record
    struct Case {
        const char* what;
        size_t rows;
        std::vector<size_t> ticked;
        size_t limit;
        std::vector<size_t> sizes;  // of the pieces
    };
    const Case cases[] = {
        {"header only, nothing ticked", 5, {}, 4 << 20, {kHeader}},
        {"header only, no records", 0, {}, 4 << 20, {kHeader}},
        {"header only, limit below a line", 5, {}, 1, {kHeader}},
        {"a line a piece, limit below a line", 3, {0, 1, 2}, 1, {kHeader, kLine, kLine, kLine}},
        {"exactly one piece", 3, {0, 1, 2}, kHeader + 3 * kLine, {kHeader + 3 * kLine}},
        {"one byte short of one piece", 3, {0, 1, 2}, kHeader + 3 * kLine - 1, {kHeader + 2 * kLine, kLine}},
        {"exactly two pieces", 4, {0, 1, 2, 3}, kHeader + 2 * kLine, {kHeader + 2 * kLine, 2 * kLine}},
        {"one byte over two pieces", 5, {0, 1, 2, 3, 4}, kHeader + 2 * kLine, {kHeader + 2 * kLine, 2 * kLine, kLine}},
        {"unticked records between and after",
         40,
         everyThird,
         kHeader + 4 * kLine,
         {kHeader + 4 * kLine, 4 * kLine, 4 * kLine, 2 * kLine}},
        {"the last record ticked alone, one piece each", 6, {5}, kLine, {kHeader, kLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReceivableTable table = NumberedRows(c.rows, c.ticked);
        const std::vector<std::string> pieces = AllPieces(table, c.limit);
        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& piece : pieces) {
            sizes.push_back(piece.size());
            joined += piece;
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(joined, BuildExportContent(OwnCompany(), table, kCzech, kCp1250));
    }
}

// The list's own store is read by a way of its own: its pieces are the same bytes as a table's.
TEST(ExportContentPieces, FromTheStoreTheSameBytes) {
    const ReceivableTable table = NumberedRows(300, {0, 1, 5, 17, 18, 19, 250, 299});
    ReceivableStore store;
    for (size_t r = 0; r < table.RecordCount(); ++r) {
        store.BeginRecord();
        for (int c = 1; c < kReceivableColumnCount; ++c)
            store.AppendCell(table.Text(r, c));
        store.SetTicked(r, table.IsTicked(r));
    }
    std::string joined;
    for (const std::string& piece : AllPieces(store, 65 + 3 * 280))
        joined += piece;
    EXPECT_EQ(joined, BuildExportContent(OwnCompany(), table, kCzech, kCp1250));
}

// A record that can't be converted stops the pieces where it stands, naming its first bad text,
// however many pieces have gone before; the unticked bad record is never read.
TEST(ExportContentPieces, ABadRecordInALaterPieceIsNamed) {
    ReceivableTable table = NumberedRows(12, {0, 1, 2, 3, 4, 6, 7, 8, 9});
    table.At(5)[kColVystaveno] = L"nikdy";  // not ticked
    table.At(8)[kColCelkem] = L"x";
    table.At(8)[kColDatumDPH] = L"32. 1. 2008";
    table.At(9)[kColVystaveno] = L"pozd\u011Bji";
    ExportContentPieces pieces(OwnCompany(), table, kCzech, kCp1250);
    std::string piece;
    std::string given;
    size_t count = 0;
    try {
        while (pieces.Next(piece, 65 + 2 * 280)) {
            given += piece;
            ++count;
        }
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Message(), L"'32. 1. 2008' is not a valid date");
    }
    // The header with records 1 and 2, records 3 and 4, 5 and 7: the fourth piece fails at 9.
    EXPECT_EQ(count, 3u);
    table.At(8) = FullRow();
    table.At(9) = FullRow();
    EXPECT_EQ(given, BuildExportContent(OwnCompany(), table, kCzech, kCp1250).substr(0, 65 + 6 * 280));
}
