/*
 * Checks the export overview grid built from a receivable table, and the helpers it rests on:
 * completing amounts to two decimals, rewriting dates as day.month.year with leading zeros,
 * placing text inside a cell and finding the visible row range. BuildExportOverview takes a
 * ReceivableTable and a LocaleFormat and yields a grid with a caption row, one row per ticked
 * record and a closing totals row. Receivable, Row and TotalsRow build the inputs and flatten the
 * grid into vectors of cell texts, so a whole row can be compared at once. Each test builds its
 * own table, so no state passes between tests.
 */
#include "core/ExportOverview.h"

#include <gtest/gtest.h>

#include "core/Error.h"

using namespace pelmora;

namespace {

// Comma as the decimal separator plus the short-date pattern; both the grid builder and the date
// formatter take it.
const LocaleFormat kCzech{L',', L"d. M. yyyy"};

// Fills every column the overview reads with fixed values, so a test varies only the amount and
// the currency. kColCelkemKUhrade holds 99, yet the expected rows show the kColCelkem value, so
// the grid takes its amount from kColCelkem.
ReceivableTable::Row Receivable(const wchar_t* amount, const wchar_t* currency) {
    ReceivableTable::Row row;
    row[kColDoklad] = L"FV-1";
    row[kColVS] = L"2008001";
    row[kColKS] = L"308";
    row[kColVystaveno] = L"5. 3. 2008";
    row[kColSplatnost] = L"4. 4. 2008";
    row[kColDatumDPH] = L"6. 3. 2008";
    row[kColCelkem] = amount;
    row[kColCelkemKUhrade] = L"99";
    row[kColMena] = currency;
    row[kColNazevPr] = L"Odb\u011Bratel";
    row[kColICOPr] = L"87654321";
    row[kColUcetPr] = L"123-4567890";
    row[kColKodPr] = L"0800";
    row[kColMistoPrijemce] = L"Brno";
    return row;
}

// Walks all ColCount columns of one row through Cell(column, row), column first, so a grid row can
// be compared as one vector.
std::vector<std::wstring> Row(const ExportOverview& grid, int row) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < grid.ColCount(); ++c)
        cells.emplace_back(grid.Cell(c, row));
    return cells;
}

// Expected row 0 with 13 entries, matching ColCount. The first column, which holds running numbers
// in data rows, has an empty caption.
const std::vector<std::wstring> kCaptionRow = {L"",          L"Doklad",         L"VS",      L"KS",        L"Vystaveno",
                                               L"Splatnost", L"Datum DPH",      L"Celkem",  L"M\u011Bna", L"N\u00E1zev",
                                               L"I\u010C",   L"\u00DA\u010Det", L"K\u00F3d"};

// Expected last row: the label in column 1, the sum in column 7 and the currency in column 8, with
// the other cells of the 13 empty.
std::vector<std::wstring> TotalsRow(const wchar_t* sum, const wchar_t* currency) {
    std::vector<std::wstring> row(13);
    row[1] = L"Celkem";
    row[7] = sum;
    row[8] = currency;
    return row;
}

}  // namespace

// Digits after the last separator are padded to at least two, and longer fractions stay as they
// are. For example, "1500,5" has one digit after the comma, so one zero is added and the result is
// "1500,50". Text with no separator gains the separator and "00", so an empty text becomes ",00".
TEST(CompleteAmountDecimals, TwoDecimalsAfterTheLastSeparator) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"1500", L',', L"1500,00"},     {L"1500,5", L',', L"1500,50"},    {L"1500,", L',', L"1500,00"},
        {L"1500,25", L',', L"1500,25"},  {L"1500,125", L',', L"1500,125"}, {L"", L',', L",00"},
        {L"1500.5", L',', L"1500.5,00"},  // a decimal point is no separator in Czech
        {L"1,2,5", L',', L"1,2,50"},      // the last separator counts
        {L"-3", L',', L"-3,00"},         {L"1500.5", L'.', L"1500.50"},
    };
    // The message prints the input, so a failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(CompleteAmountDecimals(c.text, c.separator), c.result)
            << ::testing::PrintToString(std::wstring(c.text));
}

// The text is read by the locale pattern and written as a two-digit day and month and a four-digit
// year, joined by full stops. Any time part is dropped, and an empty text stays empty. "5.3." has
// no year, so it throws. Under M/d/yyyy, "3/5/2008" is read as the fifth of March and written
// "05.03.2008".
TEST(FormatOverviewDate, DayMonthYearWithFullStops) {
    EXPECT_EQ(FormatOverviewDate(L"5.3.2008", LocaleFormat{L',', L"d.M.yyyy"}), L"05.03.2008");
    EXPECT_EQ(FormatOverviewDate(L"5. 3. 2008", kCzech), L"05.03.2008");
    EXPECT_EQ(FormatOverviewDate(L"31. 12. 1999 23:59:59", kCzech), L"31.12.1999");
    EXPECT_EQ(FormatOverviewDate(L"1. 1. 0800", kCzech), L"01.01.0800");
    EXPECT_EQ(FormatOverviewDate(L"3/5/2008", LocaleFormat{L'.', L"M/d/yyyy"}), L"05.03.2008");
    EXPECT_EQ(FormatOverviewDate(L"", kCzech), L"");
    EXPECT_THROW(FormatOverviewDate(L"5.3.", kCzech), ConversionError);
}

// A record added without the tick flag gives no data row. The grid then holds just the caption and
// totals rows, the total is "0,00" and the currency cell is empty.
TEST(BuildExportOverview, NoTicks) {
    ReceivableTable table;
    table.Add(Receivable(L"1500", L"CZK"));
    const ExportOverview grid = BuildExportOverview(table, kCzech);
    ASSERT_EQ(grid.ColCount(), 13);
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 0), kCaptionRow);
    EXPECT_EQ(Row(grid, 1), TotalsRow(L"0,00", L""));
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(grid.ColWidth(c), kDefaultColWidth) << c;  // no width was ever set
}

// Only ticked records become rows, numbered from 1 in the order they were added. The unticked
// amount 7 is neither shown nor summed, so the total is 1500 + 250,5 = 1750,50.
TEST(BuildExportOverview, RowsInRecordOrderWithTheirTotal) {
    ReceivableTable table;
    table.Add(Receivable(L"1500", L"CZK"), true);
    table.Add(Receivable(L"7", L"CZK"), false);
    ReceivableTable::Row second = Receivable(L"250,5", L"CZK");
    second[kColNazevPr] = L"Stavebn\u00ED firma Z\u00E1pad s.r.o.";  // 20+ characters
    second[kColSplatnost] = L"";
    second[kColDoklad] = L"FV-2";
    table.Add(second, true);

    const ExportOverview grid = BuildExportOverview(table, kCzech);
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Row(grid, 0), kCaptionRow);
    EXPECT_EQ(Row(grid, 1),
              (std::vector<std::wstring>{L"1", L"FV-1", L"2008001", L"308", L"05.03.2008", L"04.04.2008", L"06.03.2008",
                                         L"1500,00", L"CZK", L"Odb\u011Bratel", L"87654321", L"123-4567890", L"0800"}));
    // The long name is cut to its first 20 characters, and the empty due date stays an empty cell
    // instead of raising a date error.
    EXPECT_EQ(Row(grid, 2), (std::vector<std::wstring>{L"2", L"FV-2", L"2008001", L"308", L"05.03.2008", L"",
                                                       L"06.03.2008", L"250,50", L"CZK", L"Stavebn\u00ED firma Z",
                                                       L"87654321", L"123-4567890", L"0800"}));
    EXPECT_EQ(Row(grid, 3), TotalsRow(L"1750,50", L"CZK"));
    // Once data rows are present, each column has its own width instead of kDefaultColWidth.
    const int widths[13] = {40, 80, 80, 40, 80, 80, 80, 110, 40, 150, 90, 110, 60};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(grid.ColWidth(c), widths[c]) << c;
}

// Each case ticks every record and checks the last row. A totals line is filled in only when all
// currencies are the same, and an all-empty currency counts as the same. For example,
// 12345678901234,56 + 0,01 is exactly 12345678901234,57. Written with 15 significant digits it
// becomes 12345678901234,6, and completing the decimals turns it into 12345678901234,60.
TEST(BuildExportOverview, Totals) {
    struct Case {
        std::vector<std::pair<const wchar_t*, const wchar_t*>> rows;  // amount, currency
        std::vector<std::wstring> last;
    };
    const Case cases[] = {
        {{{L"1500", L"CZK"}, {L"250,5", L"CZK"}}, TotalsRow(L"1750,50", L"CZK")},
        // Mixed currencies: no totals line at all.
        {{{L"1500", L"CZK"}, {L"20", L"EUR"}}, std::vector<std::wstring>(13)},
        {{{L"1500", L"CZK"}, {L"20", L""}}, std::vector<std::wstring>(13)},
        // An empty amount shows ",00" and adds nothing.
        {{{L"", L"CZK"}, {L"12,3", L"CZK"}}, TotalsRow(L"12,30", L"CZK")},
        // Summed exactly, written in the shortest form with up to 15 digits.
        {{{L"0,1", L"EUR"}, {L"0,2", L"EUR"}}, TotalsRow(L"0,30", L"EUR")},
        {{{L"12345678901234,56", L"CZK"}, {L"0,01", L"CZK"}}, TotalsRow(L"12345678901234,60", L"CZK")},
        {{{L"-250", L"CZK"}, {L"100", L"CZK"}}, TotalsRow(L"-150,00", L"CZK")},
        {{{L"5", L""}}, TotalsRow(L"5,00", L"")},
    };
    for (const Case& c : cases) {
        ReceivableTable table;
        for (const auto& [amount, currency] : c.rows)
            table.Add(Receivable(amount, currency), true);
        const ExportOverview grid = BuildExportOverview(table, kCzech);
        // The row count is records plus two even when the totals are left blank, so the totals row
        // is always there, just empty.
        ASSERT_EQ(grid.RowCount(), static_cast<int>(c.rows.size()) + 2);
        EXPECT_EQ(Row(grid, grid.RowCount() - 1), c.last) << ::testing::PrintToString(std::wstring(c.rows[0].first));
    }
    // Checks the data cell itself, not only the total it adds to.
    ReceivableTable table;
    table.Add(Receivable(L"", L"CZK"), true);
    EXPECT_EQ(BuildExportOverview(table, kCzech).Cell(7, 1), L",00");
}

TEST(BuildExportOverview, ManySmallAmountsSumExactly) {
    // In binary floating point a hundred times 0,10 is 9,99999999999998.
    struct Case {
        size_t rows;
        const wchar_t* total;
    };
    // With 100000 rows the exact sum still comes to 10000 and is written "10000,00", while each
    // row's own cell stays "0,10".
    const Case cases[] = {{100, L"10,00"}, {100000, L"10000,00"}};
    for (const Case& c : cases) {
        ReceivableTable table;
        for (size_t r = 0; r < c.rows; ++r)
            table.Add(Receivable(L"0,1", L"CZK"), true);
        const ExportOverview grid = BuildExportOverview(table, kCzech);
        ASSERT_EQ(grid.RowCount(), static_cast<int>(c.rows) + 2);
        EXPECT_EQ(grid.Cell(7, 1), L"0,10");
        EXPECT_EQ(Row(grid, grid.RowCount() - 1), TotalsRow(c.total, L"CZK")) << c.rows;
    }
}

// Texts of unticked records are never parsed, so the bad date raises ConversionError only after
// the record is ticked. The message quotes the offending text.
TEST(BuildExportOverview, UnreadableTextsOfTickedRecords) {
    ReceivableTable table;
    ReceivableTable::Row row = Receivable(L"10", L"CZK");
    row[kColDatumDPH] = L"zitra";
    table.Add(row, false);  // not ticked: not read
    EXPECT_NO_THROW(BuildExportOverview(table, kCzech));
    // The tick is flipped by record index on the same table, so the rebuild reads the record it
    // skipped before.
    table.SetTicked(0, true);
    try {
        BuildExportOverview(table, kCzech);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Message(), L"'zitra' is not a valid date");
    }

    // A big amount the list writes in exponent form gains ",00" and can't be summed.
    ReceivableTable big;
    big.Add(Receivable(L"1E+15", L"CZK"), true);
    try {
        BuildExportOverview(big, kCzech);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // The quoted text already carries the added ",00", which shows that decimal completion
        // runs before the amount is parsed for the sum.
        EXPECT_EQ(e.Message(), L"'1E+15,00' is not a valid number");
    }
}

// Returns the left x of a text, given the column, the row, the cell's left and right edges and the
// text width. Row 0 and column 0 are centred: 100 + (100 − 30) / 2 = 135. Column 7 in data rows is
// right-aligned: 200 − 3 − 30 = 167. Other columns start at 100 + 4 = 104.
TEST(CellTextLeft, PlacementByCell) {
    struct Case {
        int col, row;
        int x;
    };
    // A cell from x = 100 to 200 and a text 30 wide.
    const Case cases[] = {
        {3, 0, 135},                // captions centred
        {7, 0, 135},  {0, 5, 135},  // running numbers centred
        {1, 5, 104},                // 4 from the left
        {12, 5, 104}, {7, 5, 167},  // the amount ends 3 before the right edge
        {7, 99, 167},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellTextLeft(c.col, c.row, 100, 200, 30), c.x) << c.col << "," << c.row;
    EXPECT_EQ(CellTextLeft(0, 0, 100, 200, 31), 134);  // (100 - 31) div 2 = 34
    EXPECT_EQ(CellTextLeft(0, 0, 100, 120, 31), 95);   // (20 - 31) div 2 rounds toward zero: -5
}

// Gives the half-open range [first, end) of rows shown from the top row, including a partly shown
// one, clipped to the row count. With height 100 and pitch 21, 100 = 4 × 21 + 16, so a fifth
// partial row makes end 5. From top 100000 of 100002 rows, just two remain. A zero height gives
// the empty range 0 to 0.
TEST(VisibleRows, OnlyWhatTheClientAreaShows) {
    struct Case {
        int top, height, pitch, rows;
        int first, end;
    };
    const Case cases[] = {
        {0, 100, 21, 100002, 0, 5},  // 4 whole rows and a part
        {0, 105, 21, 100002, 0, 5},
        {50000, 420, 21, 100002, 50000, 50020},
        {100000, 420, 21, 100002, 100000, 100002},
        {0, 420, 21, 2, 0, 2},
        {5, 0, 21, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const RowRange range = VisibleRows(c.top, c.height, c.pitch, c.rows);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.end, c.end);
    }
}
