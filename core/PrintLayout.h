#pragma once
// The printed report of a string grid, laid out one page at a time: a centred title, the header
// and footer rules, the recipient labels, the grid's rows in columns twice their screen width, and
// "Strana: p z n". Positions are in 0.1 mm from the printable area's top-left corner with y
// growing downward (the 0.1 mm mapping of Windows has y growing upward: pass -y there).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/StringGridContent.h"

namespace pelmora {

enum class PrintOrientation { Portrait, Landscape };

// A page's size in 0.1 mm.
struct PageSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// From the physical paper size in device dots and the dots per inch: trunc(dots / dpi × 25.4) × 10
// (an A4 sheet of 2479 × 3508 dots at 300 dpi gives 2090 × 2970). Nonsense values give 0.
PageSize PageSizeFromDevice(int physicalWidth, int physicalHeight, int dpiX, int dpiY);
// Landscape puts the longer side across, portrait down; whichever way the device reported it.
PageSize Oriented(PageSize page, PrintOrientation orientation);

namespace print {
inline constexpr int kTopBand = 100;
inline constexpr int kBottomBand = 210;
inline constexpr int kRowPitch = 36;
inline constexpr int kTextHeight = 36;
inline constexpr int kTitleHeight = 42;
inline constexpr int kLeftMargin = 20;
inline constexpr int kRightMargin = 20;
inline constexpr int kPenWidth = 2;
inline constexpr int kRowStartX = 10;
inline constexpr int kColumnScale = 2;
inline constexpr int kRightInset = 20;
inline constexpr int kHeaderRuleY = kTopBand + 2 * kRowPitch + 40;  // 212
inline constexpr int kFirstRowY = 217;                              // 161 + 36 + 20
}  // namespace print

// (page height − 422) div 36: 70 for A4 portrait. Zero or less when not one row fits.
int RowsPerPage(int pageHeight);

// One drawing operation of a page.
struct PrintOp {
    enum class Kind : uint8_t { Line, Text };
    enum class Align : uint8_t { Left, Right };
    Kind kind = Kind::Line;
    Align align = Align::Left;  // text: starts at x, or ends at x
    int size = 0;               // text: character cell height; line: pen width
    int x = 0, y = 0;           // text: anchor and top edge; line: start
    int x2 = 0, y2 = 0;         // line: end
    std::wstring_view text;     // into the grid, the layout or the page
};

// The operations of one page. Filled again for every page, so printing any number of pages
// holds one page; not copyable, because an operation may point into the page's own text.
class PrintedPage {
public:
    PrintedPage() = default;
    PrintedPage(const PrintedPage&) = delete;
    PrintedPage& operator=(const PrintedPage&) = delete;

    int Number() const { return number_; }
    const std::vector<PrintOp>& Ops() const { return ops_; }

private:
    friend class GridPrintLayout;
    int number_ = 0;
    std::wstring pageNumberText_;
    std::vector<PrintOp> ops_;
};

// Refuses a page too short for one row of the report, before a job starts.
class PageTooShortError : public Error {
public:
    explicit PageTooShortError(PageSize page);
};

// The width of a text in 0.1 mm drawn with the given character cell height.
using TextMeasure = std::function<int(std::wstring_view text, int height)>;

class GridPrintLayout {
public:
    // The grid and the measure must outlive the layout. Throws PageTooShortError.
    GridPrintLayout(const StringGridContent& grid, PageSize page, std::wstring title, TextMeasure measure);

    PageSize Page() const { return page_; }
    int RowsPerPage() const { return rowsPerPage_; }
    // Rows (captions and totals included) over rows per page, rounded up; 0 for a grid without rows.
    int PageCount() const { return pageCount_; }
    // x where each column starts, and its printed width.
    const std::vector<int>& ColumnX() const { return columnX_; }
    const std::vector<int>& ColumnWidth() const { return columnWidth_; }

    // The operations of page `page` (1 to PageCount()) into out, replacing what it held.
    void LayoutPage(int page, PrintedPage& out) const;

private:
    const StringGridContent& grid_;
    PageSize page_;
    std::wstring title_;
    TextMeasure measure_;
    int titleX_ = 0;
    int rowsPerPage_ = 0;
    int pageCount_ = 0;
    std::vector<int> columnX_;
    std::vector<int> columnWidth_;
};

}  // namespace pelmora
