// The data grid's tick column: its header, which keeps its caption readable when the grid is sorted
// by it, and the marks that the check of a record puts beside its tick box, painted in their
// colours on plain and on selected rows.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"
#include "ui/Gdi.h"

using namespace pelmora::ui;

namespace {

// Records given by their texts, ticks and marks.
class Source : public GridSource {
public:
    struct Record {
        std::wstring name;
        RowMark mark = RowMark::None;
        bool ticked = false;
    };
    explicit Source(std::vector<Record> records) : records_(std::move(records)) {}
    size_t RecordCount() const override { return records_.size(); }
    std::wstring_view CellText(size_t record, int column) const override {
        return column == 1 ? std::wstring_view(records_[record].name) : std::wstring_view();
    }
    bool Ticked(size_t record) const override { return records_[record].ticked; }
    void SetTicked(size_t record, bool ticked) override { records_[record].ticked = ticked; }
    RowMark Mark(size_t record) const override { return records_[record].mark; }

private:
    std::vector<Record> records_;
};

class GridForm : public Form {
public:
    GridForm() {
        FormArgs args;
        args.caption = L"Grid";
        args.width96 = 500;
        args.height96 = 300;
        Create(args);
        // The tick column as the receivables list has it: 20 wide, captioned "X".
        grid.Create(*this, {{L"X", 20, true, false, true}, {L"N\u00E1zev", 120}});
        ApplyFonts();
        Realign();
    }
    ~GridForm() override { Destroy(); }

    DataGrid grid;
};

void InitControls() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    Application::Instance().SetTitle(L"Pelmora");
}

class GridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitControls(); }
    void SetUp() override { form = std::make_unique<GridForm>(); }
    void TearDown() override { form.reset(); }

    void ClickHeader(int listColumn) {
        HWND header = form->grid.HeaderHwnd();
        RECT rc{};
        Header_GetItemRect(header, listColumn, &rc);
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
    }
    // A header item's caption and its sort arrow: 1 up, -1 down, 0 none.
    std::pair<std::wstring, int> HeaderItem(int listColumn) const {
        wchar_t text[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_FORMAT;
        item.pszText = text;
        item.cchTextMax = 64;
        EXPECT_TRUE(Header_GetItem(form->grid.HeaderHwnd(), listColumn, &item));
        return {text, (item.fmt & HDF_SORTUP) ? 1 : (item.fmt & HDF_SORTDOWN) ? -1 : 0};
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (int row = 0; row < form->grid.RowCount(); ++row) {
            wchar_t text[64] = {};
            ListView_GetItemText(form->grid.ListHwnd(), row, 1, text, 64);
            names.push_back(text);
        }
        return names;
    }

    std::unique_ptr<GridForm> form;
};

// Sorting by the tick column (a click on its header) orders the rows by their ticks, both ways,
// and leaves its header without an arrow, so that its caption stays readable; another column's
// arrow goes when the tick column becomes the sort column again.
TEST_F(GridTest, SortingByTheTickColumnKeepsItsCaption) {
    Source source({{L"a"}, {L"b", RowMark::None, true}, {L"c"}, {L"d", RowMark::None, true}});
    form->grid.SetSource(&source);
    using Header = std::pair<std::wstring, int>;

    ClickHeader(0);
    EXPECT_EQ(form->grid.SortColumn(), 0);
    EXPECT_TRUE(form->grid.SortAscending());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"c", L"b", L"d"}));
    EXPECT_EQ(HeaderItem(0), Header(L"X", 0));
    ClickHeader(0);
    EXPECT_FALSE(form->grid.SortAscending());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b", L"d", L"a", L"c"}));
    EXPECT_EQ(HeaderItem(0), Header(L"X", 0));

    ClickHeader(1);
    EXPECT_EQ(HeaderItem(1), Header(L"N\u00E1zev", 1));
    EXPECT_EQ(HeaderItem(0), Header(L"X", 0));
    ClickHeader(0);
    EXPECT_EQ(form->grid.SortColumn(), 0);
    EXPECT_EQ(HeaderItem(1), Header(L"N\u00E1zev", 0));
    EXPECT_EQ(HeaderItem(0), Header(L"X", 0));
}

// At the design's 96 DPI and at 150 %, where the tick column and its state image are wider.
class GridMarksTest : public ::testing::TestWithParam<UINT> {
protected:
    static void SetUpTestSuite() { InitControls(); }
    void SetUp() override {
        form = std::make_unique<GridForm>();
        if (GetParam() != 96) {
            RECT suggested{0, 0, MulDiv(500, GetParam(), 96), MulDiv(300, GetParam(), 96)};
            SendMessageW(form->Hwnd(), WM_DPICHANGED, MAKEWPARAM(GetParam(), GetParam()),
                         reinterpret_cast<LPARAM>(&suggested));
        }
        ASSERT_EQ(form->grid.Dpi(), GetParam());
        ASSERT_EQ(ListView_GetColumnWidth(form->grid.ListHwnd(), 0), MulDiv(20, GetParam(), 96));
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<GridForm> form;
};

// The list as it paints itself (WM_PRINTCLIENT: the same drawing as a paint, without the screen).
class Picture {
public:
    explicit Picture(HWND list) {
        GetClientRect(list, &client_);
        const WindowDc screen(list);
        buffer_ = std::make_unique<BackBuffer>(screen.Get(), client_.right, client_.bottom);
        SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(buffer_->Dc()), PRF_CLIENT | PRF_ERASEBKGND);
    }
    COLORREF At(int x, int y) const { return GetPixel(buffer_->Dc(), x, y); }
    bool Shows(COLORREF color, const RECT& rc) const {
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (At(x, y) == color)
                    return true;
        return false;
    }

private:
    RECT client_{};
    std::unique_ptr<BackBuffer> buffer_;
};

// A row's cell in the tick column, without the grid line at its foot.
RECT TickCell(HWND list, int row) {
    RECT bounds{}, label{};
    ListView_GetItemRect(list, row, &bounds, LVIR_BOUNDS);
    ListView_GetItemRect(list, row, &label, LVIR_LABEL);
    return RECT{bounds.left, bounds.top, label.right, bounds.bottom - 1};
}

// Where a row's state image is: the points that a click would take for it.
RECT StateImage(HWND list, int row) {
    const RECT cell = TickCell(list, row);
    RECT image{cell.right, cell.top, cell.left, cell.bottom};
    for (int x = cell.left; x < cell.right; ++x) {
        LVHITTESTINFO hit{};
        hit.pt = {x, (cell.top + cell.bottom) / 2};
        if (ListView_SubItemHitTest(list, &hit) == row && (hit.flags & LVHT_ONITEMSTATEICON)) {
            image.left = std::min<LONG>(image.left, x);
            image.right = std::max<LONG>(image.right, x + 1);
        }
    }
    return image;
}

// The tick box as painted: what differs from the background (the state image's corner) within
// the state image.
RECT TickBox(const Picture& picture, const RECT& image) {
    const COLORREF background = picture.At(image.left, image.top);
    RECT box{image.right, image.bottom, image.left, image.top};
    for (int y = image.top; y < image.bottom; ++y)
        for (int x = image.left; x < image.right; ++x)
            if (picture.At(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

void SelectEveryRow(HWND list, bool selected) {
    ListView_SetItemState(list, -1, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Each row shows its record's mark: red for an error, amber for a warning, nothing for a clean
// record, on plain and on selected rows alike; the marks go with their records when the rows
// are sorted.
TEST_P(GridMarksTest, RowsShowTheirRecordsMarks) {
    Source source(
        {{L"d", RowMark::Error}, {L"c", RowMark::Warning}, {L"b", RowMark::None}, {L"a", RowMark::Error, true}});
    DataGrid& grid = form->grid;
    grid.SetSource(&source);
    HWND list = grid.ListHwnd();

    struct Row {
        RowMark mark;
        bool red;
        bool amber;
    };
    const Row rows[] = {
        {RowMark::Error, true, false},
        {RowMark::Warning, false, true},
        {RowMark::None, false, false},
        {RowMark::Error, true, false},
    };
    for (bool selected : {false, true}) {
        SelectEveryRow(list, selected);
        const Picture picture(list);
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(grid.RowMarkAt(r), rows[r].mark) << r;
            const RECT cell = TickCell(list, r);
            EXPECT_EQ(picture.Shows(DataGrid::kErrorMarkColor, cell), rows[r].red)
                << "row " << r << ", selected " << selected;
            EXPECT_EQ(picture.Shows(DataGrid::kWarningMarkColor, cell), rows[r].amber)
                << "row " << r << ", selected " << selected;
        }
    }
    EXPECT_EQ(grid.RowMarkAt(-1), RowMark::None);
    EXPECT_EQ(grid.RowMarkAt(4), RowMark::None);

    // Sorted by name, "a" (an error) comes first and "b" (clean) second.
    SelectEveryRow(list, false);
    grid.Sort(1, true);
    EXPECT_EQ(grid.RowMarkAt(0), RowMark::Error);
    EXPECT_EQ(grid.RowMarkAt(1), RowMark::None);
    EXPECT_EQ(grid.RowMarkAt(2), RowMark::Warning);
    const Picture sorted(list);
    EXPECT_FALSE(sorted.Shows(DataGrid::kErrorMarkColor, TickCell(list, 1)));
    EXPECT_TRUE(sorted.Shows(DataGrid::kWarningMarkColor, TickCell(list, 2)));
}

// A mark stays beside the tick box: the box paints the same, ticked or not, with and without a
// mark in its row.
TEST_P(GridMarksTest, TheMarkLeavesTheTickBoxWhole) {
    const std::vector<Source::Record> marked = {
        {L"a", RowMark::Error}, {L"b", RowMark::Warning}, {L"c", RowMark::Error, true}, {L"d", RowMark::Warning, true}};
    std::vector<Source::Record> plain = marked;
    for (Source::Record& record : plain)
        record.mark = RowMark::None;
    Source withMarks(marked);
    Source withoutMarks(plain);
    DataGrid& grid = form->grid;
    HWND list = grid.ListHwnd();

    for (bool selected : {false, true}) {
        grid.SetSource(&withoutMarks);
        SelectEveryRow(list, selected);
        const Picture before(list);
        grid.SetSource(&withMarks);
        SelectEveryRow(list, selected);
        const Picture after(list);
        for (int r = 0; r < 4; ++r) {
            const RECT box = TickBox(before, StateImage(list, r));
            ASSERT_LT(box.left, box.right) << "no tick box in row " << r;
            ASSERT_LT(box.top, box.bottom) << "no tick box in row " << r;
            int differing = 0;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    differing += before.At(x, y) != after.At(x, y);
            EXPECT_EQ(differing, 0) << "row " << r << ", selected " << selected;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, GridMarksTest, ::testing::Values(96u, 144u), [](const auto& info) {
    return "At" + std::to_string(info.param);
});

}  // namespace
