/*
 * Draws rows of text cells from a StringGridContent it points to but does not own, with a vertical
 * scroll bar and keyboard and mouse selection of a row range. Its state is topRow_ (the first row
 * in view), row_ (the current row) and anchor_ (the selection's other end). Scroll bar messages,
 * keys, the wheel and the mouse all end in SetTopRow and SelectRow, which clamp and keep scroll
 * bar and picture in step. Painting is buffered: PaintTo works out a PaintArea once and hands it
 * to cells, grid lines and focus frame in that order, so lines and frame lie over the cells.
 */
#include "ui/StringGrid.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>

#include "core/ExportOverview.h"

namespace pelmora::ui {

namespace {

constexpr wchar_t kStringGridClass[] = L"PelmoraStringGrid";
// The grid's own text sits this far from the cell's top left corner (96-dpi units).
constexpr int kTextInset96 = 2;
// Grid lines between the cells (the platform grid's silver).
constexpr COLORREF kLineColor = RGB(192, 192, 192);

}  // namespace

StringGrid::~StringGrid() {
    // Destroy runs in the body, while the content pointer and the grid's state still exist.
    Destroy();
}

void StringGrid::Create(Window& parent, Align align) {
    // CS_DBLCLKS lets double clicks arrive as WM_LBUTTONDBLCLK; there is no class brush, since
    // PaintTo fills the whole client area itself.
    RegisterWindowClass(kStringGridClass, CS_DBLCLKS, nullptr);
    CreateCustom(kStringGridClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS,
                 WS_EX_CLIENTEDGE, RECT{}, &parent);
    SetPaintMode(PaintMode::Buffered);
    if (align != Align::None)
        SetAlign(align);
    UpdateScrollBar();
}

void StringGrid::SetContent(const StringGridContent* content) {
    // The caller keeps the content alive while the grid points to it; null leaves the grid blank.
    // View and selection go back to row 0.
    content_ = content;
    topRow_ = row_ = anchor_ = 0;
    dragging_ = false;
    UpdateScrollBar();
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, FALSE);
}

int StringGrid::ColWidth(int col) const {
    // Column widths come from the content in 96-dpi units; a missing content or column gives 0.
    return content_ && col >= 0 && col < content_->ColCount() ? Px(content_->ColWidth(col)) : 0;
}

int StringGrid::VisibleRowCount() const {
    const int height = ClientRect().bottom;
    // n rows fit in height h when n row heights plus n-1 lines fit: with rows of 18, lines of 1
    // and h = 95, (95+1)/19 = 5. At least 1, so paging always moves.
    return std::max(1, (height + kGridLineWidth) / (RowHeight() + kGridLineWidth));
}

int StringGrid::MaxTopRow() const {
    // 50 rows with 5 in view give 45.
    return std::max(0, RowCount() - VisibleRowCount());
}

void StringGrid::SetTopRow(int row) {
    row = std::clamp(row, 0, MaxTopRow());
    // An unchanged top returns before the scroll bar update and the repaint.
    if (row == topRow_)
        return;
    topRow_ = row;
    UpdateScrollBar();
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, FALSE);
}

void StringGrid::SelectRow(int row, bool extend) {
    if (RowCount() == 0)
        return;
    row = std::clamp(row, 0, RowCount() - 1);
    row_ = row;
    if (!extend)
        anchor_ = row;
    // The view scrolls only as far as needed: top 10, 5 rows in view and row 17 give top 13.
    if (row < topRow_)
        SetTopRow(row);
    else if (row >= topRow_ + VisibleRowCount())
        SetTopRow(row - VisibleRowCount() + 1);
    // The selection may change anywhere in view; a repaint of the view costs only its rows.
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, FALSE);
}

RECT StringGrid::CellRect(int col, int row) const {
    RECT rc{};
    if (!content_ || col < 0 || col >= ColCount())
        return rc;
    // x adds each earlier column with its line; rows count from topRow_, so a row above the view
    // gets a negative top, and the row is not checked against the count.
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += ColWidth(c) + kGridLineWidth;
    const int pitch = RowHeight() + kGridLineWidth;
    rc.left = x;
    rc.right = x + ColWidth(col);
    rc.top = (row - topRow_) * pitch;
    rc.bottom = rc.top + RowHeight();
    return rc;
}

int StringGrid::RowAt(int y) const {
    if (y < 0)
        return -1;
    // A y on the line under a row belongs to that row: with rows of 18 and lines of 1, y = 18
    // still gives topRow_; past the last row the answer is -1.
    const int row = topRow_ + y / (RowHeight() + kGridLineWidth);
    return row < RowCount() ? row : -1;
}

void StringGrid::UpdateScrollBar() {
    if (!Hwnd())
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, RowCount() - 1);
    // nPage is the number of rows in view and nMax the last row, so the thumb's range ends at
    // MaxTopRow.
    si.nPage = static_cast<UINT>(VisibleRowCount());
    si.nPos = topRow_;
    // The bar goes away by itself when every row is in view.
    SetScrollInfo(Hwnd(), SB_VERT, &si, TRUE);
}

void StringGrid::OnSize() {
    UpdateScrollBar();
    SetTopRow(topRow_);  // a taller grid may show the last rows from an earlier top
    // SetTopRow repaints only when the top moves, so the new size is painted here in any case.
    InvalidateRect(Hwnd(), nullptr, FALSE);
}

void StringGrid::Scroll(int code) {
    // VerticalScrollTarget gets the window, the code, the top, a line step of 1, the page and
    // MaxTopRow; an empty result leaves the view as it is.
    if (const std::optional<int> top = VerticalScrollTarget(Hwnd(), code, topRow_, 1, VisibleRowCount(), MaxTopRow()))
        SetTopRow(*top);
}

void StringGrid::OnKey(UINT key) {
    if (RowCount() == 0)
        return;
    // GetKeyState is negative while Shift is down.
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    const int page = VisibleRowCount();
    switch (key) {
        case VK_UP:
            SelectRow(row_ - 1, extend);
            break;
        case VK_DOWN:
            SelectRow(row_ + 1, extend);
            break;
        case VK_PRIOR:
            // The view moves by a page with the current row, as far as it can.
            SetTopRow(topRow_ - page);
            // Top 10, row 12 and page 5 give top 5 and row 7; near the start the top stops at 0
            // while the row still moves, clamped at 0 too.
            SelectRow(row_ - page, extend);
            break;
        case VK_NEXT:
            SetTopRow(topRow_ + page);
            SelectRow(row_ + page, extend);
            break;
        case VK_HOME:
            SelectRow(0, extend);
            break;
        case VK_END:
            SelectRow(RowCount() - 1, extend);
            break;
        default:
            break;
    }
}

void StringGrid::OnWheel(int delta) {
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    wheelRemainder_ += delta;
    // Deltas are summed so that small steps of a fine wheel add up: three of 40 make one notch of
    // 120. Integer division keeps a part notch, of either sign, for later.
    const int notches = wheelRemainder_ / WHEEL_DELTA;
    wheelRemainder_ -= notches * WHEEL_DELTA;
    if (notches == 0)
        return;
    // A positive delta, the wheel turned away, moves the view up; WHEEL_PAGESCROLL scrolls by
    // pages instead of lines.
    if (lines == WHEEL_PAGESCROLL)
        SetTopRow(topRow_ - notches * VisibleRowCount());
    else
        SetTopRow(topRow_ - notches * static_cast<int>(lines));
}

void StringGrid::PaintTo(HDC dc) {
    const RECT client = ClientRect();
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // lastPaintedCells_ counts the cells drawn in this paint only.
    lastPaintedCells_ = 0;
    if (!content_)
        return;
    const PaintArea area = AreaInView(client);
    const bool focused = GetFocus() == Hwnd();
    PaintCells(dc, area, focused);
    PaintGridLines(dc, area);
    if (focused)
        PaintFocusRow(dc, area);
}

StringGrid::PaintArea StringGrid::AreaInView(const RECT& client) const {
    PaintArea area;
    area.client = client;
    area.rowHeight = RowHeight();
    area.pitch = area.rowHeight + kGridLineWidth;
    // VisibleRows answers the first row in view and the row after the last one.
    const RowRange rows = VisibleRows(topRow_, client.bottom, area.pitch, RowCount());
    area.firstRow = rows.first;
    area.endRow = rows.end;
    // The columns that reach into the client area.
    for (int c = 0; c < ColCount() && area.totalWidth < client.right; ++c) {
        // Widths of 100, 100 and 100 with lines of 1 and a client right edge at 150 stop after
        // column 1, with totalWidth 202 and lastCol 1.
        area.totalWidth += ColWidth(c) + kGridLineWidth;
        area.lastCol = c;
    }
    return area;
}

void StringGrid::PaintCells(HDC dc, const PaintArea& area, bool focused) {
    HFONT font = EffectiveFont();
    Selection fontSelection(dc, FontOrDefault(font));
    SetBkMode(dc, OPAQUE);
    SetTextAlign(dc, TA_LEFT | TA_TOP);

    const int selTop = SelectionTop();
    const int selBottom = SelectionBottom();
    const int inset = Px(kTextInset96);
    for (int r = area.firstRow; r < area.endRow; ++r) {
        const int top = (r - topRow_) * area.pitch;
        GridDrawState state;
        // Rows from SelectionTop to SelectionBottom are drawn selected; focused marks the current
        // row only while the grid has focus.
        state.selected = r >= selTop && r <= selBottom;
        state.focused = focused && r == row_;
        const COLORREF back = GetSysColor(state.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        const COLORREF text = GetSysColor(state.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        int x = 0;
        for (int c = 0; c <= area.lastCol; ++c) {
            const RECT cell{x, top, x + ColWidth(c), top + area.rowHeight};
            x = cell.right + kGridLineWidth;
            // Set for every cell: a drawing hook may change them.
            SetBkColor(dc, back);
            SetTextColor(dc, text);
            const std::wstring_view s = content_->Cell(c, r);
            if (onDrawCell) {
                // With a hook, the cell is first filled in the back colour (ETO_OPAQUE with no
                // text), and the hook draws the rest.
                ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
                onDrawCell(dc, c, r, cell, state);
            } else {
                // ETO_CLIPPED keeps a long text inside its cell.
                ExtTextOutW(dc, cell.left + inset, cell.top + inset, ETO_OPAQUE | ETO_CLIPPED, &cell, s.data(),
                            static_cast<UINT>(s.size()), nullptr);
            }
            ++lastPaintedCells_;
        }
    }
}

void StringGrid::PaintGridLines(HDC dc, const PaintArea& area) const {
    // One under each row in view and one right of each column, as far as the rows go.
    const BrushHandle lines = SolidBrush(kLineColor);
    // bottom is where the line under the last row in view ends.
    const int bottom = (area.endRow - topRow_) * area.pitch;
    for (int r = area.firstRow; r < area.endRow; ++r) {
        const int y = (r - topRow_) * area.pitch + area.rowHeight;
        const RECT line{0, y, area.totalWidth, y + kGridLineWidth};
        FillRect(dc, &line, lines.Get());
    }
    int x = 0;
    for (int c = 0; c <= area.lastCol; ++c) {
        x += ColWidth(c);
        const RECT line{x, 0, x + kGridLineWidth, bottom};
        FillRect(dc, &line, lines.Get());
        x += kGridLineWidth;
    }
}

void StringGrid::PaintFocusRow(HDC dc, const PaintArea& area) const {
    if (row_ < area.firstRow || row_ >= area.endRow)
        return;
    const int top = (row_ - topRow_) * area.pitch;
    // The frame stops before the last column's line and never goes past the client's right edge.
    RECT focus{0, top, std::min<int>(area.totalWidth - kGridLineWidth, area.client.right), top + area.rowHeight};
    // DrawFocusRect draws by XOR, so these colours give the usual dotted frame.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &focus);
}

LRESULT StringGrid::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_VSCROLL:
            Scroll(LOWORD(wp));
            return 0;
        case WM_MOUSEWHEEL:
            OnWheel(GET_WHEEL_DELTA_WPARAM(wp));
            return 0;
        case WM_GETDLGCODE:
            // The arrows move the selection; Tab and Esc stay with the window.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wp));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(Hwnd());
            const int row = RowAt(GET_Y_LPARAM(lp));
            // A click below the last row only takes focus.
            if (row >= 0) {
                SelectRow(row, (wp & MK_SHIFT) != 0);
                dragging_ = true;
                // Capture keeps mouse moves coming while the drag leaves the window.
                SetCapture(Hwnd());
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) {
                // Dragging extends the range; beyond the top or bottom it scrolls a row a move.
                const int y = GET_Y_LPARAM(lp);
                int row;
                // Above the view the row before topRow_ is chosen and below it the row after the
                // last in view, so SelectRow scrolls one row per move; inside the view but under
                // the last row, the last row is chosen.
                if (y < 0)
                    row = topRow_ - 1;
                else if (y >= ClientRect().bottom)
                    row = topRow_ + VisibleRowCount();
                else
                    row = RowAt(y) >= 0 ? RowAt(y) : RowCount() - 1;
                SelectRow(row, true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                dragging_ = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Losing capture in any way ends the drag.
            dragging_ = false;
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Focus changes repaint, since the focus frame and the cells' focused state depend on
            // focus.
            InvalidateRect(Hwnd(), nullptr, FALSE);
            return 0;
        default:
            return DefaultHandler(msg, wp, lp);
    }
}

}  // namespace pelmora::ui
