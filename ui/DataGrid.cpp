#include "ui/DataGrid.h"

#include <uxtheme.h>
#include <vsstyle.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Error.h"

namespace pelmora::ui {

namespace {

constexpr wchar_t kDataGridClass[] = L"PelmoraDataGrid";
constexpr wchar_t kGroupByBoxClass[] = L"PelmoraGroupByBox";

// State image indices (1-based, as INDEXTOSTATEIMAGEMASK takes them).
constexpr UINT kUnticked = 1;
constexpr UINT kTicked = 2;

// The key colour around a drawn check box: transparent in the image list.
constexpr COLORREF kMaskColor = RGB(255, 0, 255);

void DrawCheckBox(HDC dc, const RECT& rc, bool checked, HTHEME theme) {
    if (theme) {
        const int state = checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
        SIZE size{};
        RECT box = rc;
        if (SUCCEEDED(GetThemePartSize(theme, dc, BP_CHECKBOX, state, nullptr, TS_DRAW, &size))) {
            box.left = rc.left + (rc.right - rc.left - size.cx) / 2;
            box.top = rc.top + (rc.bottom - rc.top - size.cy) / 2;
            box.right = box.left + size.cx;
            box.bottom = box.top + size.cy;
        }
        if (SUCCEEDED(DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &box, nullptr)))
            return;
    }
    // The classic box, 13 of 16 pixels, centred.
    const int side = MulDiv(rc.right - rc.left, 13, 16);
    RECT box{rc.left + (rc.right - rc.left - side) / 2, rc.top + (rc.bottom - rc.top - side) / 2, 0, 0};
    box.right = box.left + side;
    box.bottom = box.top + side;
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
}

}  // namespace

std::wstring UserLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    return GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) ? std::wstring(name) : std::wstring();
}

pelmora::SortKeyFunction LocaleSortKey(std::wstring localeName) {
    // The buffer goes from one text to the next; it grows for a longer key.
    return [locale = std::move(localeName), buffer = std::vector<BYTE>(512)](std::wstring_view text,
                                                                             std::string& key) mutable {
        const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
        auto map = [&](BYTE* out, int size) {
            return LCMapStringEx(name, LCMAP_SORTKEY | LINGUISTIC_IGNORECASE, text.data(),
                                 static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(out), size, nullptr, nullptr,
                                 0);
        };
        int n = map(buffer.data(), static_cast<int>(buffer.size()));
        if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(static_cast<size_t>(std::max(map(nullptr, 0), 1)));
            n = map(buffer.data(), static_cast<int>(buffer.size()));
        }
        if (n <= 0)
            return false;
        key.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
        return true;
    };
}

DataGrid::~DataGrid() {
    if (tip_)
        DestroyWindow(tip_);
    Destroy();
}

void DataGrid::Create(Window& parent, std::vector<GridColumn> columns, Align align) {
    columns_ = std::move(columns);
    RegisterWindowClass(kDataGridClass, CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    CreateCustom(kDataGridClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 RECT{}, &parent);
    // Docking order: the strip on top, the list below it.
    groupBox_.Create(*this);
    list_.Create(*this);

    // The list view's columns are the visible ones, in grid order; hidden columns are never
    // inserted, so no header, menu or drag can bring them back.
    for (size_t c = 0; c < columns_.size(); ++c) {
        const GridColumn& column = columns_[c];
        if (!column.visible)
            continue;
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
        lvc.fmt = LVCFMT_LEFT;
        lvc.cx = Px(column.width96 > 0 ? column.width96 : kDefaultColumnWidth96);
        lvc.pszText = const_cast<wchar_t*>(column.caption.c_str());
        lvc.iSubItem = static_cast<int>(listColumns_.size());
        if (ListView_InsertColumn(list_.Hwnd(), static_cast<int>(listColumns_.size()), &lvc) < 0)
            throw pelmora::Error(L"Unable to add the column " + column.caption + L" to the grid");
        listColumns_.push_back(static_cast<int>(c));
    }
    if (HasTickColumn())
        BuildStateImages();
    CreateTip();
    if (align != Align::None)
        SetAlign(align);
}

HWND DataGrid::HeaderHwnd() const {
    return list_.Hwnd() ? ListView_GetHeader(list_.Hwnd()) : nullptr;
}

int DataGrid::ListColumnOf(int column) const {
    auto it = std::find(listColumns_.begin(), listColumns_.end(), column);
    return it == listColumns_.end() ? -1 : static_cast<int>(it - listColumns_.begin());
}

int DataGrid::ColumnOfListColumn(int listColumn) const {
    return listColumn >= 0 && listColumn < static_cast<int>(listColumns_.size())
               ? listColumns_[static_cast<size_t>(listColumn)]
               : -1;
}

void DataGrid::SetSource(GridSource* source) {
    source_ = source;
    count_ = source ? source->RecordCount() : 0;
    if (count_ > static_cast<size_t>(INT_MAX))
        throw pelmora::Error(L"Too many records for the grid: " + std::to_wstring(count_));
    order_.clear();
    ranks_.clear();
    filtered_ = false;
    shownFlags_.clear();
    BuildRows();
    sortColumn_ = -1;
    ascending_ = true;
    ShowSortArrows();
    // The count is set once; the control asks for what it paints.
    ClearSelection();
    if (const int focus = ListView_GetNextItem(list_.Hwnd(), -1, LVNI_FOCUSED); focus >= 0)
        ListView_SetItemState(list_.Hwnd(), focus, 0, LVIS_FOCUSED);
    ListView_SetItemCountEx(list_.Hwnd(), static_cast<int>(count_), 0);
    InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

size_t DataGrid::RecordAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rowCount_)
        throw pelmora::Error(L"Grid row index out of bounds (" + std::to_wstring(row) + L")");
    if (filtered_)
        return rows_[static_cast<size_t>(row)];
    return order_.empty() ? static_cast<size_t>(row) : order_[static_cast<size_t>(row)];
}

int DataGrid::RowOf(size_t record) const {
    if (!RecordShown(record))
        return -1;
    const std::vector<uint32_t>& rows = filtered_ ? rows_ : order_;
    if (rows.empty())
        return static_cast<int>(record);
    auto it = std::find(rows.begin(), rows.end(), static_cast<uint32_t>(record));
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void DataGrid::BuildRows() {
    rows_.clear();
    if (!filtered_) {
        rowCount_ = count_;
        return;
    }
    for (size_t at = 0; at < count_; ++at) {
        const uint32_t record = order_.empty() ? static_cast<uint32_t>(at) : order_[at];
        if (shownFlags_[record])
            rows_.push_back(record);
    }
    rowCount_ = rows_.size();
}

// The rows change under the control: what was selected goes, the focus follows its record when
// that stays, and the control's count is set anew (it scrolls back within the rows).
void DataGrid::SetFilter(const std::function<bool(size_t record)>& keep) {
    HWND list = list_.Hwnd();
    const int focusRow = rowCount_ ? ListView_GetNextItem(list, -1, LVNI_FOCUSED) : -1;
    const bool hasFocus = focusRow >= 0 && static_cast<size_t>(focusRow) < rowCount_;
    const size_t focusRecord = hasFocus ? RecordAt(focusRow) : 0;
    ClearSelection();
    if (focusRow >= 0)
        ListView_SetItemState(list, focusRow, 0, LVIS_FOCUSED);

    filtered_ = static_cast<bool>(keep) && source_;
    shownFlags_.clear();
    if (filtered_) {
        shownFlags_.resize(count_);
        for (size_t record = 0; record < count_; ++record)
            shownFlags_[record] = keep(record) ? 1 : 0;
    }
    BuildRows();
    ListView_SetItemCountEx(list, static_cast<int>(rowCount_), 0);
    if (hasFocus) {
        if (const int row = RowOf(focusRecord); row >= 0) {
            ListView_SetItemState(list, row, LVIS_FOCUSED, LVIS_FOCUSED);
            ListView_EnsureVisible(list, row, FALSE);
        }
    }
    InvalidateRect(list, nullptr, TRUE);
}

void DataGrid::SetTicked(size_t record, bool ticked) {
    if (source_->Ticked(record) != ticked)
        source_->SetTicked(record, ticked);
}

void DataGrid::ToggleTick(int row) {
    if (!HasTickColumn() || !source_ || row < 0 || static_cast<size_t>(row) >= rowCount_)
        return;
    const size_t record = RecordAt(row);
    SetTicked(record, !source_->Ticked(record));
    ListView_RedrawItems(list_.Hwnd(), row, row);
    TicksChanged();
}

void DataGrid::TickSelection() {
    if (!HasTickColumn() || !source_ || rowCount_ == 0)
        return;
    HWND list = list_.Hwnd();
    const int focus = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    const UINT selected = ListView_GetSelectedCount(list);
    if (selected == 0) {
        if (focus >= 0)
            ToggleTick(focus);
        else
            TicksChanged();
        return;
    }
    const int anchor = focus >= 0 && (ListView_GetItemState(list, focus, LVIS_SELECTED) & LVIS_SELECTED)
                           ? focus
                           : ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (anchor < 0)
        return;
    const bool value = !source_->Ticked(RecordAt(anchor));
    if (selected == rowCount_) {
        // Every row (Ctrl+A): no need to walk the selection row by row.
        for (size_t row = 0; row < rowCount_; ++row)
            SetTicked(filtered_ ? rows_[row] : row, value);
    } else {
        for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(list, row, LVNI_SELECTED))
            SetTicked(RecordAt(row), value);
    }
    InvalidateRect(list, nullptr, FALSE);
    TicksChanged();
}

void DataGrid::SelectAll() {
    if (rowCount_)
        SetEveryRowState(LVIS_SELECTED, LVIS_SELECTED);
    TicksChanged();
}

void DataGrid::TicksChanged() {
    if (onTicksChanged)
        onTicksChanged();
}

bool DataGrid::RowDimmed(int row) const {
    return source_ && row >= 0 && static_cast<size_t>(row) < rowCount_ && source_->Dimmed(RecordAt(row));
}

RowMark DataGrid::RowMarkAt(int row) const {
    if (!source_ || row < 0 || static_cast<size_t>(row) >= count_)
        return RowMark::None;
    return source_->Mark(RecordAt(row));
}

std::wstring DataGrid::RowTipText(int row) const {
    if (!source_ || row < 0 || static_cast<size_t>(row) >= rowCount_)
        return {};
    return source_->TipText(RecordAt(row));
}

// A tooltip of our own over the list: the list view's item tips differ between versions, and
// this one asks for the text of the row under the mouse each time it is about to show.
void DataGrid::CreateTip() {
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Hwnd(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!tip_)
        return;  // a grid without tips still works
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = Hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(list_.Hwnd());
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, Px(600));
}

void DataGrid::RelayToTip(UINT msg, WPARAM wp, LPARAM lp) {
    if (!tip_)
        return;
    if (msg == WM_MOUSEMOVE) {
        LVHITTESTINFO hit{};
        hit.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const int row = ListView_HitTest(list_.Hwnd(), &hit);
        if (row != tipRow_) {
            tipRow_ = row;
            SendMessageW(tip_, TTM_POP, 0, 0);
        }
    }
    MSG relayed{list_.Hwnd(), msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
    GetCursorPos(&relayed.pt);
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void DataGrid::OnTipText(NMTTDISPINFOW& info) {
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(list_.Hwnd(), &at);
    LVHITTESTINFO hit{};
    hit.pt = at;
    tipRow_ = ListView_HitTest(list_.Hwnd(), &hit);
    tipText_ = RowTipText(tipRow_);
    info.lpszText = tipText_.data();
    info.szText[0] = L'\0';
    info.hinst = nullptr;
}

LRESULT DataGrid::OnCustomDraw(NMLVCUSTOMDRAW& draw) const {
    const int row = static_cast<int>(draw.nmcd.dwItemSpec);
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return source_ ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT: {
            LRESULT result = CDRF_DODEFAULT;
            if (RowDimmed(row)) {
                draw.clrText = GetSysColor(COLOR_GRAYTEXT);
                result |= CDRF_NEWFONT;
            }
            // The mark goes over what the list view has drawn of the row, its selection included.
            if (HasTickColumn() && RowMarkAt(row) != RowMark::None)
                result |= CDRF_NOTIFYPOSTPAINT;
            return result;
        }
        case CDDS_ITEMPOSTPAINT:
            DrawMark(draw.nmcd.hdc, row, RowMarkAt(row));
            return CDRF_DODEFAULT;
        default:
            return CDRF_DODEFAULT;
    }
}

// A record's mark stands at the right edge of its tick cell, where the state image leaves room
// beside the tick box: an error as a bar, a warning as a wedge pointing at the box, so that the
// two differ in shape as well as in colour. Drawn after the row, over its selection.
void DataGrid::DrawMark(HDC dc, int row, RowMark mark) const {
    RECT cell{};
    if (mark == RowMark::None || !ListView_GetItemRect(list_.Hwnd(), row, &cell, LVIR_LABEL))
        return;
    const COLORREF color = mark == RowMark::Error ? kErrorMarkColor : kWarningMarkColor;
    const RECT strip{cell.right - Px(kMarkWidth96), cell.top + Px(1), cell.right, cell.bottom - Px(1)};
    if (strip.left >= strip.right || strip.top >= strip.bottom)
        return;
    if (mark == RowMark::Error) {
        FillRect(dc, &strip, SolidBrush(color).Get());
        return;
    }
    const BrushHandle brush = SolidBrush(color);
    const PenHandle pen = SolidPen(1, color);
    Selection fill(dc, brush.Get());
    Selection outline(dc, pen.Get());
    const POINT wedge[3] = {{strip.right - 1, strip.top},
                            {strip.right - 1, strip.bottom - 1},
                            {strip.left, (strip.top + strip.bottom) / 2}};
    Polygon(dc, wedge, 3);
}

// A few selected rows are deselected one by one; a change of every row costs a visit of each.
// Wine: looking for a selected row visits the rows one by one, so none is looked for when none
// is selected.
void DataGrid::ClearSelection() {
    HWND list = list_.Hwnd();
    const UINT selected = ListView_GetSelectedCount(list);
    if (selected == 0)
        return;
    if (selected > 64) {
        SetEveryRowState(0, LVIS_SELECTED);
        return;
    }
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0 && rows.size() < selected;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED))
        rows.push_back(row);
    for (int row : rows)
        ListView_SetItemState(list, row, 0, LVIS_SELECTED);
}

// Wine: a state change of every row (LVM_SETITEMSTATE for row -1) visits every row and
// invalidates each one on its own, over a second for 100,000 rows; without redrawing meanwhile,
// one repaint does. Each visit also measures the row's box, and with a full-row selection that
// nearly doubles the time (a million rows: 630 against 340 ms), so the rows are set without it;
// nothing is drawn or hit before the style is back.
void DataGrid::SetEveryRowState(UINT state, UINT mask) {
    HWND list = list_.Hwnd();
    if (state == 0 && mask == LVIS_SELECTED && ListView_GetSelectedCount(list) == 0)
        return;
    const DWORD extended = ListView_GetExtendedListViewStyle(list);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, 0);
    ListView_SetItemState(list, -1, state, mask);
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, extended);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, FALSE);
}

void DataGrid::SetGroupByBoxVisible(bool visible) {
    groupBox_.SetVisible(visible);
    Realign();
}

const std::vector<uint32_t>& DataGrid::TextRanks(int column) {
    if (ranks_.size() != columns_.size())
        ranks_.resize(columns_.size());
    std::vector<uint32_t>& ranks = ranks_[static_cast<size_t>(column)];
    if (ranks.empty() && count_ != 0) {
        ranks = pelmora::TextRanks(
            count_, [&](size_t record) { return source_->CellText(record, column); },
            pelmora::ComposedSortKey(LocaleSortKey(UserLocaleName())));
    }
    return ranks;
}

void DataGrid::Sort(int column, bool ascending) {
    if (column >= static_cast<int>(columns_.size()))
        throw pelmora::Error(L"Grid column index out of bounds (" + std::to_wstring(column) + L")");
    HWND list = list_.Hwnd();
    // The focused record keeps the focus wherever it lands; a selection of everything stays.
    const int focusRow = rowCount_ ? ListView_GetNextItem(list, -1, LVNI_FOCUSED) : -1;
    const bool hasFocus = focusRow >= 0 && static_cast<size_t>(focusRow) < rowCount_;
    const size_t focusRecord = hasFocus ? RecordAt(focusRow) : 0;
    const bool allSelected = rowCount_ && ListView_GetSelectedCount(list) == rowCount_;

    sortColumn_ = column;
    ascending_ = ascending;
    if (column < 0 || count_ == 0 || !source_) {
        order_.clear();
    } else {
        if (columns_[static_cast<size_t>(column)].tick) {
            std::vector<uint32_t> tickRanks(count_);
            for (size_t r = 0; r < count_; ++r)
                tickRanks[r] = source_->Ticked(r) ? 1 : 0;
            OrderByRank(tickRanks, ascending, order_);
        } else {
            OrderByRank(TextRanks(column), ascending, order_);
        }
    }
    BuildRows();
    ShowSortArrows();

    if (!allSelected) {
        ClearSelection();
        if (hasFocus) {
            const int row = RowOf(focusRecord);
            ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
            ListView_EnsureVisible(list, row, FALSE);
        }
    }
    InvalidateRect(list, nullptr, FALSE);
}

void DataGrid::ShowSortArrows() {
    HWND header = HeaderHwnd();
    if (!header)
        return;
    for (int i = 0; i < static_cast<int>(listColumns_.size()); ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (!Header_GetItem(header, i, &item))
            continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        // The tick column is too narrow for both: the arrow would take the place of its caption.
        const int column = listColumns_[static_cast<size_t>(i)];
        if (column == sortColumn_ && !columns_[static_cast<size_t>(column)].tick)
            item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, i, &item);
    }
}

LRESULT DataGrid::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            if (nm->hwndFrom && nm->hwndFrom == list_.Hwnd())
                return OnListNotify(*nm);
            // The list view passes its header's notifications on to us.
            if (nm->hwndFrom && nm->hwndFrom == HeaderHwnd())
                return OnHeaderNotify(*nm);
            if (nm->hwndFrom && nm->hwndFrom == tip_ && nm->code == TTN_GETDISPINFOW) {
                OnTipText(*reinterpret_cast<NMTTDISPINFOW*>(lp));
                return 0;
            }
            break;
        }
        case WM_SETFOCUS:
            list_.Focus();
            return 0;
        default:
            break;
    }
    return DefaultHandler(msg, wp, lp);
}

LRESULT DataGrid::OnListNotify(NMHDR& nm) {
    switch (nm.code) {
        case LVN_GETDISPINFOW:
            OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW&>(nm).item);
            return 0;
        case NM_CUSTOMDRAW:
            return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(nm));
        case LVN_ODFINDITEMW:
            // No incremental search: typing finds nothing.
            return -1;
        case LVN_COLUMNCLICK: {
            const int column = ColumnOfListColumn(reinterpret_cast<NMLISTVIEW&>(nm).iSubItem);
            if (column >= 0)
                Sort(column, column == sortColumn_ ? !ascending_ : true);
            return 0;
        }
        case NM_CLICK:
        case NM_DBLCLK:
            OnClick(reinterpret_cast<NMITEMACTIVATE&>(nm));
            return 0;
        default:
            return 0;
    }
}

LRESULT DataGrid::OnHeaderNotify(NMHDR& nm) {
    auto& header = reinterpret_cast<NMHEADERW&>(nm);
    switch (nm.code) {
        case HDN_BEGINDRAG: {
            // TRUE refuses: only movable columns leave their place.
            const int column = ColumnOfListColumn(header.iItem);
            return column >= 0 && columns_[static_cast<size_t>(column)].movable ? FALSE : TRUE;
        }
        case HDN_ENDDRAG:
            // Nothing goes in front of the tick column.
            if (HasTickColumn() && header.pitem && (header.pitem->mask & HDI_ORDER) && header.pitem->iOrder == 0)
                return TRUE;
            return FALSE;
        default:
            return 0;
    }
}

void DataGrid::OnGetDispInfo(LVITEMW& item) const {
    if (!source_ || item.iItem < 0 || static_cast<size_t>(item.iItem) >= rowCount_)
        return;
    const size_t record = RecordAt(item.iItem);
    const int column = ColumnOfListColumn(item.iSubItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        std::wstring_view text;
        if (column >= 0 && !columns_[static_cast<size_t>(column)].tick)
            text = source_->CellText(record, column);
        const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
        std::memcpy(item.pszText, text.data(), n * sizeof(wchar_t));
        item.pszText[n] = L'\0';
    }
    if ((item.mask & LVIF_STATE) && item.iSubItem == 0 && HasTickColumn()) {
        item.state =
            (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(source_->Ticked(record) ? kTicked : kUnticked);
        item.stateMask |= LVIS_STATEIMAGEMASK;
    }
}

// A click (or each click of a double click) on a row's tick box turns it over.
void DataGrid::OnClick(const NMITEMACTIVATE& click) {
    if (!HasTickColumn())
        return;
    LVHITTESTINFO hit{};
    hit.pt = click.ptAction;
    if (ListView_SubItemHitTest(list_.Hwnd(), &hit) < 0 || hit.iItem < 0)
        return;
    if ((hit.flags & LVHT_ONITEMSTATEICON) && hit.iSubItem == 0)
        ToggleTick(hit.iItem);
}

void DataGrid::BuildStateImages() {
    // Our own state images rather than LVS_EX_CHECKBOXES: with owner data the control keeps no
    // state, and its own toggling differs between versions; here only our code turns ticks.
    const int side = Px(16);
    ImageListHandle images(ImageList_Create(side, side, ILC_COLOR32 | ILC_MASK, 2, 0));
    if (!images)
        throw pelmora::Error(L"Unable to create the grid's tick images");
    {
        const WindowDc screen(list_.Hwnd());
        const BrushHandle mask = SolidBrush(kMaskColor);
        const ThemeHandle theme(OpenThemeData(list_.Hwnd(), L"BUTTON"));
        for (bool checked : {false, true}) {
            const RECT rc{0, 0, side, side};
            BackBuffer picture(screen.Get(), side, side);
            FillRect(picture.Dc(), &rc, mask.Get());
            DrawCheckBox(picture.Dc(), rc, checked, theme.Get());
            // The image list copies the bitmap; it must not be selected into a DC then.
            ImageList_AddMasked(images.Get(), picture.TakeBitmap().Get(), kMaskColor);
        }
    }
    ListView_SetImageList(list_.Hwnd(), images.Get(), LVSIL_STATE);
    stateImages_ = std::move(images);
}

void DataGrid::OnFontChanged() {
    if (HasTickColumn() && list_.Hwnd())
        BuildStateImages();
}

void DataGrid::OnDpiChanged(UINT oldDpi, UINT newDpi) {
    Window::OnDpiChanged(oldDpi, newDpi);
    for (int i = 0; i < static_cast<int>(listColumns_.size()); ++i) {
        const int width = ListView_GetColumnWidth(list_.Hwnd(), i);
        ListView_SetColumnWidth(list_.Hwnd(), i, MulDiv(width, static_cast<int>(newDpi), static_cast<int>(oldDpi)));
    }
}

void DataGrid::List::Create(DataGrid& owner) {
    grid = &owner;
    CreateControl(WC_LISTVIEWW, L"",
                  WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                  WS_EX_CLIENTEDGE, owner);
    ListView_SetExtendedListViewStyle(Hwnd(), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP |
                                                  LVS_EX_GRIDLINES | LVS_EX_LABELTIP);
    // Without this mask the control never asks for the state images (the ticks).
    ListView_SetCallbackMask(Hwnd(), LVIS_STATEIMAGEMASK);
    Subclass();
    SetAlign(Align::Client);
}

// Keys that the list view would otherwise take for itself: Space (it would select the focused
// row only) and Ctrl+A; their characters would start an incremental search.
LRESULT DataGrid::List::HandleSubclassed(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN ||
        msg == WM_RBUTTONUP || msg == WM_MOUSELEAVE)
        grid->RelayToTip(msg, wp, lp);
    switch (msg) {
        case WM_KEYDOWN:
            if (wp == VK_SPACE) {
                grid->TickSelection();
                return 0;
            }
            if (wp == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
                grid->SelectAll();
                return 0;
            }
            break;
        case WM_CHAR:
            if (wp == L' ' || wp == 1 /* Ctrl+A */)
                return 0;
            break;
        default:
            break;
    }
    return Window::HandleSubclassed(msg, wp, lp);
}

void DataGrid::GroupByBox::Create(Window& parent) {
    RegisterWindowClass(kGroupByBoxClass);
    CreateCustom(kGroupByBoxClass, L"", WS_CHILD | WS_VISIBLE, 0, RECT{}, &parent);
    SetPaintMode(PaintMode::Buffered);
    SetAlign(Align::Top, kGroupByBoxHeight96);
}

void DataGrid::GroupByBox::OnPaint(HDC dc, const RECT& /*update*/) {
    RECT rc = ClientRect();
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    Selection font(dc, FontOrDefault(EffectiveFont()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    rc.left += Px(8);
    DrawTextW(dc, kGroupByBoxText, -1, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace pelmora::ui
