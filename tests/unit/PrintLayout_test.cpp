/*
 * Tests how a device page becomes a size in tenths of a millimetre, how orientation swaps its
 * sides, and how GridPrintLayout splits a grid into pages of drawing operations. FakeGrid supplies
 * the cells and column widths. Measure gives each text a width of half its height per character,
 * so centred positions can be worked out by hand. Each expected page is built from Frame, then
 * GridRow for each printed row, plus the rules between rows. ExpectOps then compares the expected
 * list, in order, with the page's operations as converted by Ops.
 */
#include "core/PrintLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace pelmora;

namespace {

// Screen widths of the thirteen overview columns. The layout prints each at twice this width, so
// the widths sum to 1040 and the printed columns span 2080, from x 10 to 2090.
const int kOverviewWidths[13] = {40, 80, 80, 40, 80, 80, 80, 110, 40, 150, 90, 110, 60};
// A4 in tenths of a millimetre, the unit every PageSize in these tests uses.
const PageSize kA4{2100, 2970};

// A grid whose cell (c, r) reads "r<r>c<c>" unless set otherwise.
class FakeGrid : public StringGridContent {
public:
    FakeGrid(int rows, std::vector<int> widths) : rows_(rows), widths_(std::move(widths)) {
        for (int r = 0; r < rows_; ++r) {
            for (size_t c = 0; c < widths_.size(); ++c)
                cells_.push_back(L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c));
        }
    }
    // Cells are kept row by row, so cell (col, row) sits at row times the column count plus col;
    // neither index is checked.
    void Set(int col, int row, std::wstring text) { cells_[row * widths_.size() + col] = std::move(text); }
    int ColCount() const override { return static_cast<int>(widths_.size()); }
    int RowCount() const override { return rows_; }
    int ColWidth(int col) const override { return widths_[col]; }
    std::wstring_view Cell(int col, int row) const override { return cells_[row * widths_.size() + col]; }

private:
    int rows_;
    std::vector<int> widths_;
    std::vector<std::wstring> cells_;
};

std::vector<int> OverviewWidths() {
    return std::vector<int>(std::begin(kOverviewWidths), std::end(kOverviewWidths));
}

// Half the cell height per character: enough to check centring.
int Measure(std::wstring_view text, int height) {
    // Integer arithmetic truncates: a 25-character title at height 42 measures 25 * 42 / 2 = 525.
    return static_cast<int>(text.size()) * height / 2;
}

// A PrintOp flattened into plain values, so whole operations can be compared with == and printed
// by gtest through the operator below.
struct Op {
    char kind;  // 'L' line, 'T' left text, 'R' right text
    int size, x, y, x2, y2;
    std::wstring text;
    bool operator==(const Op&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Op& op) {
    return os << op.kind << " size " << op.size << " (" << op.x << "," << op.y << ")-(" << op.x2 << "," << op.y2 << ") "
              << ::testing::PrintToString(op.text);
}

std::vector<Op> Ops(const PrintedPage& page) {
    std::vector<Op> ops;
    for (const PrintOp& p : page.Ops()) {
        // A left-aligned text becomes 'T', and any other operation that is not a line becomes 'R'.
        // Each Op holds its text as a wstring, so ops compare by value.
        char kind = p.kind == PrintOp::Kind::Line ? 'L' : p.align == PrintOp::Align::Left ? 'T' : 'R';
        ops.push_back({kind, p.size, p.x, p.y, p.x2, p.y2, std::wstring(p.text)});
    }
    return ops;
}

// Rules are drawn at size 2 from x 20 to the given right end, and stay horizontal because both
// ends share y.
Op Line(int y, int right) {
    return {'L', 2, 20, y, right, y, L""};
}
// Text ops repeat their anchor as the second point. Grid and label text use size 36; only the
// title uses 42.
Op Text(int x, int y, const std::wstring& text, int size = 36) {
    return {'T', size, x, y, x, y, text};
}
Op Right(int x, int y, const std::wstring& text) {
    return {'R', 36, x, y, x, y, text};
}

// What every page has: title, rules, page number and labels.
std::vector<Op> Frame(PageSize page, const std::wstring& title, const std::wstring& number) {
    // The title and page number are centred: half the page width minus half their measured width.
    // The header rule lies at 212, the footer rule 210 above the bottom, and the page number 150
    // above the bottom, whatever the grid holds.
    return {
        Text(page.width / 2 - Measure(title, 42) / 2, 20, title, 42),
        Line(212, page.width - 20),
        Line(page.height - 210, page.width - 20),
        Text(page.width / 2 - Measure(number, 36) / 2, page.height - 150, number),
        Text(20, 110, L"I\u010C p\u0159\u00EDjemce : "),
        Text(420, 110, L"\u00DA\u010Det p\u0159\u00EDjemce : "),
        Text(860, 110, L"K\u00F3d p\u0159\u00EDjemce : "),
        Text(1220, 110, L"N\u00E1zev p\u0159\u00EDjemce : "),
        Text(20, 161, L"Cesta k souboru : "),
    };
}

// Column left edges start at 10, and each next edge adds twice the previous column's screen width,
// e.g. 90 + 2 * 80 = 250.
const int kColumnX[13] = {10, 90, 250, 410, 490, 650, 810, 970, 1190, 1270, 1570, 1750, 1970};

// A printed grid row: columns 0 and 7 right-aligned 20 before their end.
std::vector<Op> GridRow(const StringGridContent& grid, int row, int y, bool last) {
    std::vector<Op> ops;
    for (int c = 0; c < 13; ++c) {
        std::wstring text(grid.Cell(c, row));
        // An empty cell produces no operation at all, and column 0 of the last row is left out.
        if (text.empty() || (c == 0 && last))
            continue;
        const int w = 2 * kOverviewWidths[c];
        // Right-aligned text is anchored 20 before the column's end: for column 7, 970 + 220 - 20
        // = 1170.
        ops.push_back(c == 0 || c == 7 ? Right(kColumnX[c] + w - 20, y, text) : Text(kColumnX[c], y, text));
    }
    return ops;
}

void Append(std::vector<Op>& to, const std::vector<Op>& ops) {
    to.insert(to.end(), ops.begin(), ops.end());
}

// Walking the longer of the two lists reports each missing or extra op by its index, so one
// misplaced op does not hide which of the others still agree.
void ExpectOps(const std::vector<Op>& actual, const std::vector<Op>& expected) {
    const size_t n = std::max(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= actual.size())
            ADD_FAILURE() << "missing op " << i << ": " << expected[i];
        else if (i >= expected.size())
            ADD_FAILURE() << "extra op " << i << ": " << actual[i];
        else
            EXPECT_EQ(actual[i], expected[i]) << "op " << i;
    }
}

}  // namespace

TEST(PageSizeFromDevice, TruncatedMillimetresTimesTen) {
    struct Case {
        int width, height, dpiX, dpiY;
        PageSize page;
    };
    // Each side is truncated to whole millimetres before multiplying by ten: 2479 px at 300 dpi is
    // 209.89 mm, giving 2090. A zero or negative resolution gives 0 for that side.
    const Case cases[] = {
        {2479, 3508, 300, 300, {2090, 2970}},                                        // A4 on the PDF queue under Wine
        {2100, 2970, 254, 254, {2100, 2970}},                                        // exactly 210 × 297 mm
        {1654, 2339, 200, 200, {2100, 2970}}, {2550, 3300, 300, 300, {2150, 2790}},  // Letter
        {3508, 2479, 300, 300, {2970, 2090}},                                        // a device turned to landscape
        {4960, 7016, 600, 300, {2090, 5940}},  // different resolutions across and down
        {0, 3508, 300, 300, {0, 2970}},       {2479, 3508, 0, -1, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageSizeFromDevice(c.width, c.height, c.dpiX, c.dpiY), c.page) << c.width << "x" << c.height;
}

TEST(Oriented, LongerSideAcrossForLandscape) {
    EXPECT_EQ(Oriented({2100, 2970}, PrintOrientation::Portrait), (PageSize{2100, 2970}));
    EXPECT_EQ(Oriented({2100, 2970}, PrintOrientation::Landscape), (PageSize{2970, 2100}));
    EXPECT_EQ(Oriented({2970, 2100}, PrintOrientation::Landscape), (PageSize{2970, 2100}));
    EXPECT_EQ(Oriented({2970, 2100}, PrintOrientation::Portrait), (PageSize{2100, 2970}));
}

TEST(GridPrintLayout, RowsPerPageAndPages) {
    // These expectations put the edge between 457 and 458: a height of 458 holds exactly one row,
    // and 457 holds none.
    EXPECT_EQ(RowsPerPage(2970), 70);
    EXPECT_EQ(RowsPerPage(2100), 46);
    EXPECT_EQ(RowsPerPage(458), 1);
    EXPECT_LE(RowsPerPage(457), 0);
    struct Case {
        PageSize page;
        int rows;
        int pages;
    };
    // The page count is the row count divided by rows per page, rounded up. For example, 100002
    // rows at 70 a page gives 1429, and a page 458 high holds one row, so two rows need two pages.
    const Case cases[] = {
        {kA4, 2, 1},         {kA4, 70, 1},          {kA4, 71, 2},          {kA4, 140, 2},       {kA4, 141, 3},
        {kA4, 100002, 1429}, {{2970, 2100}, 46, 1}, {{2970, 2100}, 47, 2}, {{2100, 458}, 2, 2},
    };
    for (const Case& c : cases) {
        FakeGrid grid(c.rows, {10});
        const GridPrintLayout layout(grid, c.page, L"T", Measure);
        EXPECT_EQ(layout.PageCount(), c.pages) << c.rows << " rows on " << c.page.height;
    }
}

TEST(GridPrintLayout, ColumnsTwiceTheirScreenWidth) {
    FakeGrid grid(2, OverviewWidths());
    const GridPrintLayout layout(grid, kA4, L"", Measure);
    EXPECT_EQ(layout.ColumnX(), std::vector<int>(std::begin(kColumnX), std::end(kColumnX)));
    EXPECT_EQ(layout.ColumnWidth(), (std::vector<int>{80, 160, 160, 80, 160, 160, 160, 220, 80, 300, 180, 220, 120}));
    // The last column ends at 1970 + 120 = 2090, ten short of the A4 width, matching the left edge
    // at 10.
    EXPECT_EQ(layout.ColumnX().back() + layout.ColumnWidth().back(), 2090);
}

TEST(GridPrintLayout, CaptionsAndTotalsRowOnOnePage) {
    // The overview with no receivable: captions, and the totals row.
    FakeGrid grid(2, OverviewWidths());
    const wchar_t* captions[13] = {L"",          L"Doklad",         L"VS",      L"KS",        L"Vystaveno",
                                   L"Splatnost", L"Datum DPH",      L"Celkem",  L"M\u011Bna", L"N\u00E1zev",
                                   L"I\u010C",   L"\u00DA\u010Det", L"K\u00F3d"};
    for (int c = 0; c < 13; ++c) {
        grid.Set(c, 0, captions[c]);
        grid.Set(c, 1, L"");
    }
    grid.Set(0, 1, L"9");  // column 0 of the last row is never printed
    grid.Set(1, 1, L"Celkem");
    grid.Set(7, 1, L"0,00");
    const std::wstring title = L"Export z programu Pelmora";
    const GridPrintLayout layout(grid, kA4, title, Measure);
    ASSERT_EQ(layout.PageCount(), 1);
    PrintedPage page;
    layout.LayoutPage(1, page);

    std::vector<Op> expected = Frame(kA4, title, L"Strana: 1 z 1");
    Append(expected, GridRow(grid, 0, 217, false));
    expected.push_back(Line(258, 2080));  // separator under the captions
    expected.push_back(Line(283, 2080));  // double rule over the totals row
    expected.push_back(Line(288, 2080));
    // The totals row sits one pitch of 36 below where the second row would start (263 + 36 = 299),
    // and the double rule lies 20 and 25 into that gap.
    Append(expected, {Text(90, 299, L"Celkem"), Right(1170, 299, L"0,00")});
    ExpectOps(Ops(page), expected);
    EXPECT_EQ(expected[0].x, 788);  // 1050 - 525 / 2
    EXPECT_EQ(expected[3].x, 933);  // "Strana: 1 z 1" centred
    EXPECT_EQ(page.Number(), 1);
}

TEST(GridPrintLayout, PagesAfterTheFirstStartUnderTheHeaderRule) {
    FakeGrid grid(141, OverviewWidths());
    const GridPrintLayout layout(grid, kA4, L"Export", Measure);
    ASSERT_EQ(layout.PageCount(), 3);
    PrintedPage page;

    layout.LayoutPage(1, page);
    std::vector<Op> expected = Frame(kA4, L"Export", L"Strana: 1 z 3");
    Append(expected, GridRow(grid, 0, 217, false));
    expected.push_back(Line(258, 2080));
    // Data rows after the captions start at 263, five below the separator, and step by 36.
    for (int row = 1; row < 70; ++row)
        Append(expected, GridRow(grid, row, 263 + (row - 1) * 36, false));
    ExpectOps(Ops(page), expected);

    layout.LayoutPage(2, page);
    expected = Frame(kA4, L"Export", L"Strana: 2 z 3");
    // Later pages have no caption row and no separator, so their first row takes the captions'
    // place at 217.
    for (int row = 70; row < 140; ++row)
        Append(expected, GridRow(grid, row, 217 + (row - 70) * 36, false));
    ExpectOps(Ops(page), expected);

    layout.LayoutPage(3, page);
    expected = Frame(kA4, L"Export", L"Strana: 3 z 3");
    // The last page holds only the final row, so its double rule comes straight after the top at
    // 237 and 242, and the row prints at 217 + 36 = 253.
    expected.push_back(Line(237, 2080));
    expected.push_back(Line(242, 2080));
    Append(expected, GridRow(grid, 140, 253, true));
    ExpectOps(Ops(page), expected);

    // Pages are numbered from 1 to PageCount; both 0 and one past the end throw.
    EXPECT_THROW(layout.LayoutPage(0, page), std::out_of_range);
    EXPECT_THROW(layout.LayoutPage(4, page), std::out_of_range);
}

TEST(GridPrintLayout, DoubleRuleOverAnEmptyLastRow) {
    FakeGrid grid(3, OverviewWidths());
    for (int c = 0; c < 13; ++c)
        grid.Set(c, 2, L"");  // mixed currencies: no totals
    const GridPrintLayout layout(grid, kA4, L"", Measure);
    PrintedPage page;
    layout.LayoutPage(1, page);
    std::vector<Op> expected = Frame(kA4, L"", L"Strana: 1 z 1");
    expected.erase(expected.begin());  // an empty title draws nothing
    Append(expected, GridRow(grid, 0, 217, false));
    expected.push_back(Line(258, 2080));
    Append(expected, GridRow(grid, 1, 263, false));
    // Row 2 is empty and prints nothing, yet the double rule still follows row 1 at 263 + 36 + 20
    // = 319.
    expected.push_back(Line(319, 2080));
    expected.push_back(Line(324, 2080));
    ExpectOps(Ops(page), expected);
}

TEST(GridPrintLayout, LandscapeSwapsWidthAndHeight) {
    FakeGrid grid(47, OverviewWidths());
    const PageSize page = Oriented(kA4, PrintOrientation::Landscape);
    const GridPrintLayout layout(grid, page, L"Export", Measure);
    EXPECT_EQ(layout.RowsPerPage(), 46);
    ASSERT_EQ(layout.PageCount(), 2);
    PrintedPage printed;
    layout.LayoutPage(2, printed);
    std::vector<Op> expected = Frame(page, L"Export", L"Strana: 2 z 2");
    // In landscape the grid rules reach 2950, which is 20 short of the 2970 width.
    expected.push_back(Line(237, 2950));
    expected.push_back(Line(242, 2950));
    Append(expected, GridRow(grid, 46, 253, true));
    ExpectOps(Ops(printed), expected);
    EXPECT_EQ(expected[2].y, 1890);  // footer rule
    EXPECT_EQ(expected[3].y, 1950);  // page number
}

TEST(GridPrintLayout, TextsAreNotCut) {
    FakeGrid grid(2, OverviewWidths());
    const std::wstring longName(200, L'N');
    grid.Set(9, 0, longName);
    const GridPrintLayout layout(grid, kA4, L"", Measure);
    PrintedPage page;
    layout.LayoutPage(1, page);
    bool found = false;
    for (const PrintOp& op : page.Ops())
        found = found || (op.text == longName && op.x == 1270);
    EXPECT_TRUE(found);
}

TEST(GridPrintLayout, RefusesAPageTooShortForOneRow) {
    FakeGrid grid(2, OverviewWidths());
    try {
        GridPrintLayout layout(grid, PageSize{2100, 457}, L"", Measure);
        FAIL() << "no error";
    } catch (const PageTooShortError& e) {
        // Heights are quoted in millimetres with a decimal comma: the 457 given reads 45,7 mm, and
        // 458, the least height that holds one row, reads 45,8 mm.
        EXPECT_NE(e.Message().find(L"45,7 mm"), std::wstring::npos) << e.what();
        EXPECT_NE(e.Message().find(L"45,8 mm"), std::wstring::npos) << e.what();
    }
    // Zero pixels at zero resolution give a 0 by 0 page, which the constructor refuses in the same
    // way.
    EXPECT_THROW(GridPrintLayout(grid, PageSizeFromDevice(0, 0, 0, 0), L"", Measure), PageTooShortError);
    EXPECT_NO_THROW(GridPrintLayout(grid, PageSize{2100, 458}, L"", Measure));
}
