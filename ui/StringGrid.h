#pragma once
// A grid of text cells over a StringGridContent: ordinary rows that scroll (no fixed rows or
// columns), grid lines, whole-row selection with ranges (click, Shift+click, dragging, the arrow
// keys, Page Up/Down, Home/End, Shift extending), a vertical scroll bar only, a default row height
// of 20 px and the content's column widths (both in 96-dpi units), and an owner-draw hook that
// runs after the grid's own painting of each cell. Only the rows in view are painted, into an
// off-screen buffer, so a grid of any length shows and scrolls at the same speed.
#include <windows.h>

#include <algorithm>
#include <functional>

#include "core/StringGridContent.h"
#include "ui/Window.h"

namespace pelmora::ui {

struct GridDrawState {
    bool selected = false;  // in the selected range: painted in the highlight colours
    bool focused = false;   // the current row of a grid that has the focus
};

class StringGrid : public Window {
public:
    // The cell's background is filled and the DC's text and background colours are those of its
    // state when the hook runs; without a hook the grid writes the text 2 px from the top left.
    using DrawCellHandler = std::function<void(HDC dc, int col, int row, const RECT& rect, GridDrawState state)>;

    static constexpr int kDefaultRowHeight96 = 20;

    StringGrid() = default;
    ~StringGrid() override;

    void Create(Window& parent, Align align = Align::Client);

    // The content is not owned and must outlive the grid or be replaced; nullptr shows nothing.
    // Selection and scrolling start again at row 0.
    void SetContent(const StringGridContent* content);
    const StringGridContent* Content() const { return content_; }
    int RowCount() const { return content_ ? content_->RowCount() : 0; }
    int ColCount() const { return content_ ? content_->ColCount() : 0; }

    // Pixels at the current DPI.
    int RowHeight() const { return Px(kDefaultRowHeight96); }
    int ColWidth(int col) const;
    static constexpr int kGridLineWidth = 1;

    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    // Rows wholly in view (at least 1).
    int VisibleRowCount() const;

    // The current row and the selected range [SelectionTop(), SelectionBottom()].
    int Row() const { return row_; }
    int SelectionTop() const { return std::min(anchor_, row_); }
    int SelectionBottom() const { return std::max(anchor_, row_); }
    // Makes row current and scrolls it into view; extend keeps the anchor (a range from it).
    void SelectRow(int row, bool extend = false);

    // The cell's rectangle in client coordinates (it may lie outside the client area).
    RECT CellRect(int col, int row) const;
    // The row at a client y; -1 when there is none.
    int RowAt(int y) const;

    // Paints what the client area shows into dc (client coordinates), cells, lines and focus,
    // as a paint does into its buffer.
    void PaintTo(HDC dc);
    // Cells painted by the last PaintTo.
    int LastPaintedCells() const { return lastPaintedCells_; }

    DrawCellHandler onDrawCell;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    // Double-buffered: scrolling repaints the whole view.
    void OnPaint(HDC dc, const RECT& /*update*/) override { PaintTo(dc); }
    void OnSize() override;

private:
    // What a paint covers: the rows [firstRow, endRow) and the columns [0, lastCol] that reach into
    // the client area, totalWidth wide with their lines.
    struct PaintArea {
        RECT client{};
        int rowHeight = 0;
        int pitch = 0;  // a row with its line
        int firstRow = 0;
        int endRow = 0;
        int lastCol = -1;
        int totalWidth = 0;
    };
    PaintArea AreaInView(const RECT& client) const;
    // The cells, each filled in its state's colours, with its text or the drawing hook.
    void PaintCells(HDC dc, const PaintArea& area, bool focused);
    void PaintGridLines(HDC dc, const PaintArea& area) const;
    // The focus rectangle around the current row, when it is in view.
    void PaintFocusRow(HDC dc, const PaintArea& area) const;

    int MaxTopRow() const;
    void UpdateScrollBar();
    void Scroll(int code);
    void OnKey(UINT key);
    void OnWheel(int delta);

    const StringGridContent* content_ = nullptr;
    int topRow_ = 0;
    int row_ = 0;
    int anchor_ = 0;
    bool dragging_ = false;
    int wheelRemainder_ = 0;
    int lastPaintedCells_ = 0;
};

}  // namespace pelmora::ui
