#pragma once
// A data grid: an owner-data list view over records that its owner keeps (the grid copies no
// value; it asks for the texts it paints), with a tick box per row in the first column, sorting
// by a header click in the user's locale, column settings (caption, width, hidden, movable) and
// the group-by strip above the headers.
//
// Rows on screen are records in the order the grid shows them; sorting permutes an index vector
// and never touches the records, so a record's index stays what its owner gave it. A filter
// leaves out records: the rows are then the records it keeps, in the sort order.
#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SortRanks.h"
#include "ui/Handle.h"
#include "ui/Window.h"

namespace pelmora::ui {

struct GridColumn {
    std::wstring caption;
    int width96 = 0;       // 0: the grid's default width
    bool visible = true;   // false: never shown and never offered (the record still has the value)
    bool movable = false;  // its header may be dragged to another position
    bool tick = false;     // the tick box column: the first column, and the only one the user changes
};

// What the check of a record found, shown as a mark in its tick column: a warning (amber) or an
// error (red).
enum class RowMark : uint8_t { None, Warning, Error };

// What the grid shows: records addressed by index, cells by column index (the index in the
// grid's column list, hidden columns included).
class GridSource {
public:
    virtual ~GridSource() = default;
    virtual size_t RecordCount() const = 0;
    virtual std::wstring_view CellText(size_t record, int column) const = 0;
    virtual bool Ticked(size_t record) const = 0;
    virtual void SetTicked(size_t record, bool ticked) = 0;
    // A record whose texts are shown greyed.
    virtual bool Dimmed(size_t /*record*/) const { return false; }
    // The tooltip over a record's row; empty: none.
    virtual std::wstring TipText(size_t /*record*/) const { return {}; }
    // The mark beside a record's tick box.
    virtual RowMark Mark(size_t /*record*/) const { return RowMark::None; }
};

// The user's locale by its name (empty: the system can't say).
std::wstring UserLocaleName();
// The sort key of a locale given by name (empty: the user's), case ignored: keys compared bytewise
// order texts as CompareStringEx does in that locale.
pelmora::SortKeyFunction LocaleSortKey(std::wstring localeName);

class DataGrid : public Window {
public:
    static constexpr int kDefaultColumnWidth96 = 80;
    static constexpr int kGroupByBoxHeight96 = 30;
    // The component kit's text in the empty group-by strip.
    static constexpr wchar_t kGroupByBoxText[] = L"Drag a column header here to group by that column";
    // The row marks' colours.
    static constexpr COLORREF kErrorMarkColor = RGB(220, 20, 20);
    static constexpr COLORREF kWarningMarkColor = RGB(245, 150, 0);
    static constexpr int kMarkWidth96 = 4;

    DataGrid() = default;
    ~DataGrid() override;

    void Create(Window& parent, std::vector<GridColumn> columns, Align align = Align::Client);

    // The records to show. The count is taken once, here: a source that changes its count is set
    // again. Shows every record, in the records' own order.
    void SetSource(GridSource* source);
    // Rows shown (the records that the filter keeps).
    int RowCount() const { return static_cast<int>(rowCount_); }

    // Shows only the records for which keep answers true (asked once per record, here), in the
    // current sort order, which a later sort keeps to; an empty function shows every record.
    // The selection goes; the focused record keeps the focus if it stays shown. Ticks are the
    // records' and stay as they are, also on records left out.
    void SetFilter(const std::function<bool(size_t record)>& keep);
    bool Filtered() const { return filtered_; }
    // Whether the filter keeps a record on the screen.
    bool RecordShown(size_t record) const { return record < count_ && (!filtered_ || shownFlags_[record] != 0); }

    const std::vector<GridColumn>& Columns() const { return columns_; }
    // The list view's column for a grid column (-1 for a hidden one), and back.
    int ListColumnOf(int column) const;
    int ColumnOfListColumn(int listColumn) const;

    // Sorting by a column's text (the tick column: unticked first), compared in the user's locale
    // and ignoring case; equal texts keep record order. column -1: record order again.
    void Sort(int column, bool ascending);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

    // The record shown in a row, and the row that shows a record (-1: not shown).
    size_t RecordAt(int row) const;
    int RowOf(size_t record) const;

    // Ticks, as the keyboard and the mouse change them; only shown rows change.
    void ToggleTick(int row);
    // Space: every selected row gets the opposite of the focused row's tick (one row without a
    // selection: the focused row toggles).
    void TickSelection();
    // Ctrl+A: every shown row.
    void SelectAll();
    // Runs after a click, Space or Ctrl+A has been handled: the ticks may have changed.
    std::function<void()> onTicksChanged;

    // What a row shows beyond its texts: greyed texts, and the tooltip over it.
    bool RowDimmed(int row) const;
    std::wstring RowTipText(int row) const;
    RowMark RowMarkAt(int row) const;

    // The strip above the headers into which headers would be dragged for grouping.
    void SetGroupByBoxVisible(bool visible);
    bool GroupByBoxVisible() const { return groupBox_.Visible(); }

    HWND ListHwnd() const { return list_.Hwnd(); }
    HWND HeaderHwnd() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnFontChanged() override;
    void OnDpiChanged(UINT oldDpi, UINT newDpi) override;

private:
    class List : public Window {
    public:
        DataGrid* grid = nullptr;
        void Create(DataGrid& grid);

    protected:
        LRESULT HandleSubclassed(UINT msg, WPARAM wp, LPARAM lp) override;
    };
    class GroupByBox : public Window {
    public:
        void Create(Window& parent);

    protected:
        void OnPaint(HDC dc, const RECT& update) override;
    };

    LRESULT OnListNotify(NMHDR& nm);
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) const;
    void DrawMark(HDC dc, int row, RowMark mark) const;
    void CreateTip();
    // The list's mouse messages reach the tooltip; a move onto another row asks for its text anew.
    void RelayToTip(UINT msg, WPARAM wp, LPARAM lp);
    void OnTipText(NMTTDISPINFOW& info);
    void TicksChanged();
    LRESULT OnHeaderNotify(NMHDR& nm);
    void OnGetDispInfo(LVITEMW& item) const;
    void OnClick(const NMITEMACTIVATE& click);
    bool HasTickColumn() const { return !columns_.empty() && columns_[0].tick; }
    void SetTicked(size_t record, bool ticked);
    void SetEveryRowState(UINT state, UINT mask);
    void ClearSelection();
    void BuildStateImages();
    void ShowSortArrows();
    // Per record, the rank of its text in the user's locale (equal texts share a rank); computed
    // once per column, as the texts don't change while the source stays.
    const std::vector<uint32_t>& TextRanks(int column);
    // The shown rows from the sort order and the filter's answers.
    void BuildRows();

    std::vector<GridColumn> columns_;
    std::vector<int> listColumns_;  // grid column of each list view column
    GroupByBox groupBox_;
    List list_;
    // LVS_SHAREIMAGELISTS: the list view leaves the state images to us.
    ImageListHandle stateImages_;
    HWND tip_ = nullptr;
    int tipRow_ = -1;
    std::wstring tipText_;
    GridSource* source_ = nullptr;
    size_t count_ = 0;             // records
    size_t rowCount_ = 0;          // rows shown
    std::vector<uint32_t> order_;  // every record in sort order; empty: record order
    bool filtered_ = false;
    std::vector<uint8_t> shownFlags_;  // filtered: per record, whether it is shown
    std::vector<uint32_t> rows_;       // filtered: the record of each row
    std::vector<std::vector<uint32_t>> ranks_;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

}  // namespace pelmora::ui
