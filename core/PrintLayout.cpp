/*
 * Turns a device's paper size into a page size in 0.1 mm and lays out a grid's report one page at
 * a time. The constructor works out rows per page, the page count, each column's x and width, and
 * the centred title's x once. LayoutPage then fills a PrintedPage with line and text operations
 * for one page, reading cells from the grid as it goes. Rows are numbered across pages, and the
 * grid's first row is set off by a rule on page 1. The last row is set off by a double rule on the
 * last page.
 */
#include "core/PrintLayout.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace pelmora {
namespace {

// trunc(dots / dpi × 25.4) × 10, in integers: in floating point an exact 2100 dots at 254 dpi
// would come out as 209.99999999999997 mm and lose a whole millimetre.
int PageSide(int dots, int dpi) {
    // Zero or negative inputs give 0, so the constructor then refuses the page as too short.
    if (dots <= 0 || dpi <= 0)
        return 0;
    // Multiplying before dividing keeps the result exact up to the truncation, and 64 bits keep
    // dots × 254 from overflowing. For example, 3508 dots at 300 dpi give 891032 / 3000 = 297, so
    // 2970.
    const long long mm = static_cast<long long>(dots) * 254 / (static_cast<long long>(dpi) * 10);
    return mm > 1000000 ? 0 : static_cast<int>(mm) * 10;  // beyond a kilometre the device is lying
}

// Tenths of a millimetre as text with a decimal comma: 458 gives "45,8".
std::wstring Millimetres(int tenths) {
    return std::to_wstring(tenths / 10) + L"," + std::to_wstring(std::abs(tenths % 10));
}

struct Label {
    int x;
    int y;
    const wchar_t* text;
};
const Label kLabels[] = {
    {20, 110, L"IČ příjemce : "},      {420, 110, L"Účet příjemce : "},  {860, 110, L"Kód příjemce : "},
    {1220, 110, L"Název příjemce : "}, {20, 161, L"Cesta k souboru : "},
};

}  // namespace

PageSize PageSizeFromDevice(int physicalWidth, int physicalHeight, int dpiX, int dpiY) {
    return {PageSide(physicalWidth, dpiX), PageSide(physicalHeight, dpiY)};
}

PageSize Oriented(PageSize page, PrintOrientation orientation) {
    const int longer = std::max(page.width, page.height);
    const int shorter = std::min(page.width, page.height);
    if (orientation == PrintOrientation::Landscape)
        return {longer, shorter};
    return {shorter, longer};
}

int RowsPerPage(int pageHeight) {
    using namespace print;
    // For A4 landscape, a height of 2090 gives (2090 − 422) / 36 = 46 rows.
    return (pageHeight - kTopBand - kBottomBand - (2 * kRowPitch + 40)) / kRowPitch;
}

// 45,8 mm is 422 + 36 tenths, the least height for which RowsPerPage gives 1.
PageTooShortError::PageTooShortError(PageSize page)
    : Error(L"Na stránku se nevejde ani jeden řádek sestavy: stránka je vysoká " + Millimetres(page.height) +
            L" mm, potřeba je alespoň 45,8 mm. Zvolte větší papír.") {}

GridPrintLayout::GridPrintLayout(const StringGridContent& grid, PageSize page, std::wstring title, TextMeasure measure)
    : grid_(grid), page_(page), title_(std::move(title)), measure_(std::move(measure)) {
    rowsPerPage_ = pelmora::RowsPerPage(page_.height);
    if (rowsPerPage_ <= 0)
        throw PageTooShortError(page_);
    const int rows = grid_.RowCount();
    // This is a rounded-up division: 141 rows at 70 a page give 2 + 1 = 3 pages. An empty grid
    // gives 0, and LayoutPage then accepts no page.
    pageCount_ = rows / rowsPerPage_ + (rows % rowsPerPage_ != 0 ? 1 : 0);

    int x = print::kRowStartX;
    // Columns sit side by side from kRowStartX at twice their grid width. Grid widths 20 and 50
    // give x 10 and 50, with printed widths 40 and 100.
    for (int c = 0; c < grid_.ColCount(); ++c) {
        const int width = print::kColumnScale * grid_.ColWidth(c);
        columnX_.push_back(x);
        columnWidth_.push_back(width);
        x += width;
    }
    if (!title_.empty())
        titleX_ = page_.width / 2 - measure_(title_, print::kTitleHeight) / 2;
}

void GridPrintLayout::LayoutPage(int page, PrintedPage& out) const {
    using namespace print;
    if (page < 1 || page > pageCount_)
        throw std::out_of_range("GridPrintLayout::LayoutPage: no such page");
    const int width = page_.width;
    const int height = page_.height;
    // Clearing first drops operations that point into the previous page's number text before that
    // text is replaced.
    out.ops_.clear();
    out.number_ = page;
    // Set before any operation points into it.
    out.pageNumberText_ = L"Strana: " + std::to_wstring(page) + L" z " + std::to_wstring(pageCount_);

    auto line = [](int y) {
        PrintOp op;
        op.kind = PrintOp::Kind::Line;
        op.size = kPenWidth;
        op.x = kLeftMargin;
        op.y = y;
        op.y2 = y;
        return op;
    };
    // Empty texts, such as an empty title or an empty cell, add no operation.
    auto text = [&out](int x, int y, int size, std::wstring_view s, PrintOp::Align align) {
        if (s.empty())
            return;
        PrintOp op;
        op.kind = PrintOp::Kind::Text;
        op.align = align;
        op.size = size;
        op.x = op.x2 = x;
        op.y = op.y2 = y;
        op.text = s;
        out.ops_.push_back(op);
    };
    // A horizontal rule from the left margin to the right margin at height y.
    auto rule = [&](int y) {
        PrintOp op = line(y);
        op.x2 = width - kRightMargin;
        out.ops_.push_back(op);
    };

    text(titleX_, 20, kTitleHeight, title_, PrintOp::Align::Left);
    rule(kHeaderRuleY);
    // The footer rule sits kBottomBand above the page's bottom edge, and the page number 60 below
    // that rule, centred by its measured width.
    rule(height - kBottomBand);
    const int numberWidth = measure_(out.pageNumberText_, kTextHeight);
    text(width / 2 - numberWidth / 2, height - 150, kTextHeight, out.pageNumberText_, PrintOp::Align::Left);
    for (const Label& label : kLabels)
        text(label.x, label.y, kTextHeight, label.text, PrintOp::Align::Left);

    const long long rowCount = grid_.RowCount();
    const int colCount = grid_.ColCount();
    int y = kFirstRowY;
    for (int i = 1; i <= rowsPerPage_; ++i) {
        // r counts rows from 1 across pages, in 64 bits so that page × rows per page cannot
        // overflow. With 70 rows a page, page 2 starts at r = 71, which is grid row 70.
        const long long r = static_cast<long long>(page - 1) * rowsPerPage_ + i;  // grid row r - 1
        if (r > rowCount)
            break;  // the free slots of the last page
        // Only page 1 holds grid row 0, the captions. The 10 extra tenths below them push every
        // later row on that page down.
        if (page == 1 && i == 2) {
            // The separator between the captions and the first data row.
            rule(y + 5);
            y += 10;
        }
        const bool lastRow = r == rowCount;
        if (lastRow && page == pageCount_) {
            // The double rule over the totals row, in a slot of its own.
            rule(y + 20);
            rule(y + 25);
            y += kRowPitch;
        }
        const int row = static_cast<int>(r - 1);
        for (int c = 0; c < colCount; ++c) {
            if (c == 0 && lastRow)
                continue;  // no running number in the totals row
            const int x = columnX_[c];
            const int w = columnWidth_[c];
            // Columns 0 and 7 are right-aligned, so their text ends kRightInset inside the
            // column's right edge. The other columns start at their left edge.
            if (c == 0 || c == 7)
                text(x + w - kRightInset, y, kTextHeight, grid_.Cell(c, row), PrintOp::Align::Right);
            else
                text(x, y, kTextHeight, grid_.Cell(c, row), PrintOp::Align::Left);
        }
        y += kRowPitch;
    }
}

}  // namespace pelmora
