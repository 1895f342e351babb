// The export overview window under Wine: its content from the frame's records, the window and its
// components as designed, the cell placement of StringGridDrawCell (recorded in a metafile), the
// grid painting only the rows in view, selection by mouse and keyboard, and the modal display
// that ends by every way of closing and frees the window.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/ExportOverview.h"
#include "core/ReceivableRecords.h"
#include "report/pmStringGrid.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

using namespace pelmora;
using namespace pelmora::ui;
using pelmora::test::MessageBoxRecorder;

namespace {

const LocaleFormat kCzech{L',', L"d. M. yyyy"};

// Builds a full record from the five given values and fixed text for the rest. VS is "2008" plus
// the last three characters of the document number, so doklad needs at least three characters. The
// amount fills both total columns. The due date is always 19. 3. 2008, which the overview shows as
// 19.03.2008. The VAT date is left empty.
ReceivableTable::Row Record(const std::wstring& doklad,
                            const std::wstring& issued,
                            const std::wstring& amount,
                            const std::wstring& currency,
                            const std::wstring& name) {
    ReceivableTable::Row row;
    row[kColDoklad] = doklad;
    // For example, "FV-001" gives the VS "2008001".
    row[kColVS] = L"2008" + doklad.substr(doklad.size() - 3);
    row[kColKS] = L"0308";
    row[kColVystaveno] = issued;
    row[kColSplatnost] = L"19. 3. 2008";
    row[kColDatumDPH] = L"";
    row[kColCelkem] = amount;
    row[kColCelkemKUhrade] = amount;
    row[kColMena] = currency;
    row[kColNazevPr] = name;
    row[kColICOPr] = L"25596641";
    row[kColUcetPr] = L"19-2000145399";
    row[kColKodPr] = L"0800";
    row[kColMistoPrijemce] = L"Brno";
    return row;
}

// Three records, the first and the third ticked: CZK 1500 and 250,5.
ReceivableTable SmallTable() {
    ReceivableTable table;
    // The second argument ticks the record. The first test expects only "Odběratel Čížek " of this
    // long name in the name column.
    table.Add(Record(L"FV-001", L"5. 3. 2008", L"1500", L"CZK", L"Odb\u011Bratel \u010C\u00ED\u017Eek a spol. s r.o."),
              true);
    // This record is unticked and in EUR. It must not reach the overview: if it did, the row count
    // of 4 and the record order checked below would fail.
    table.Add(Record(L"FV-002", L"6. 3. 2008", L"99", L"EUR", L"Nezatr\u017Een\u00FD"), false);
    table.Add(Record(L"FV-003", L"7. 3. 2008", L"250,5", L"CZK", L"\u0158ezn\u00EDk"), true);
    return table;
}

// The program's main window in small: a visible form with the frame the overview belongs to.
class OwnerForm : public Form {
public:
    // The form is created before the panel so the panel can be placed in the form's window.
    // Realign sizes the client-aligned frame before the form is shown. Being shown, the form can
    // serve as the visible, enabled owner whose state the modal tests check.
    OwnerForm() {
        FormArgs args;
        args.caption = L"Pelmora";
        args.width96 = 800;
        args.height96 = 600;
        Create(args);
        frame.SetName(L"FrmSeznamPohledavek");
        frame.Create(*this, Align::Client);
        Realign();
        Show();
    }
    // TearDown resets the owner, so each test gets a fresh one and nothing it owns outlives the
    // test.
    ~OwnerForm() override { Destroy(); }
    Panel frame;
};

// Overview windows of this thread, shown or not.
BOOL CALLBACK CountOverview(HWND hwnd, LPARAM lp) {
    wchar_t text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    if (std::wstring(text) == L"Verkol software Pelmora" && dynamic_cast<TfrmStringGrid*>(Window::FromHwnd(hwnd)))
        ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

int OverviewWindowCount() {
    int count = 0;
    // The counter is passed by address through the LPARAM and incremented in place by the
    // callback.
    EnumThreadWindows(GetCurrentThreadId(), CountOverview, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Gives a child's window rectangle in the parent's client coordinates. MapWindowPoints treats the
// RECT as its two corner points. A control flush with the top of the client area therefore gets a
// top of 0.
RECT RectIn(HWND child, HWND parent) {
    RECT rc{};
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Text output recorded in an enhanced metafile: what ExtTextOutW was asked to draw, and where.
struct TextCall {
    // The reference point of the text, in the metafile's logical units.
    int x = 0;
    int y = 0;
    // The ETO_ flags passed to ExtTextOutW. The tests look for ETO_OPAQUE and ETO_CLIPPED.
    UINT options = 0;
    // The rectangle that was filled and clipped to.
    RECT rect{};
    std::wstring text;
};

// Callback for EnumEnhMetaFile. It keeps only ExtTextOutW records and ignores fills, lines and the
// rest. The string sits offString bytes from the start of the record and is nChars UTF-16 units
// long. Returning 1 continues the enumeration, so the calls come out in drawing order.
int CALLBACK CollectTextCall(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) {
    if (rec->iType == EMR_EXTTEXTOUTW) {
        const auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
        TextCall call;
        call.x = r->emrtext.ptlReference.x;
        call.y = r->emrtext.ptlReference.y;
        call.options = r->emrtext.fOptions;
        call.rect = RECT{r->emrtext.rcl.left, r->emrtext.rcl.top, r->emrtext.rcl.right, r->emrtext.rcl.bottom};
        const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(r) + r->emrtext.offString);
        call.text.assign(chars, r->emrtext.nChars);
        reinterpret_cast<std::vector<TextCall>*>(lp)->push_back(call);
    }
    return 1;
}

// Runs a drawing function against a metafile DC and returns its text output in order. The screen
// serves as the reference device, so fonts measure as they do on screen, which is how TextWidth
// measures. The screen DC is needed only to create the metafile and is released at once. The
// metafile must be closed before it can be enumerated.
std::vector<TextCall> RecordTextCalls(const std::function<void(HDC)>& draw) {
    HDC screen = GetDC(nullptr);
    HDC emf = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    draw(emf);
    HENHMETAFILE metafile = CloseEnhMetaFile(emf);
    std::vector<TextCall> calls;
    EnumEnhMetaFile(nullptr, metafile, CollectTextCall, &calls, nullptr);
    DeleteEnhMetaFile(metafile);
    return calls;
}

// Measures text with the given font on the screen DC, the same reference the metafile uses. This
// lets the expected positions be computed the way the drawing code would. The previous font is
// selected back before the DC is released.
int TextWidth(HFONT font, const std::wstring& text) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

// Rows labelled by their number, as many as asked, each cell holding "r<row>c<col>" — without a
// string per cell, so that 100,000 rows cost little.
class NumberedRows final : public StringGridContent {
public:
    // All cell texts are concatenated in one string, row by row. ends_ holds the start offset of
    // each cell plus a final entry with the total length, rows * cols + 1 entries in all. Cell i
    // therefore spans ends_[i] to ends_[i + 1]. For example, "r0c0" and "r0c1" give offsets 0, 4,
    // 8.
    explicit NumberedRows(int rows, int cols = 4) : rows_(rows), cols_(cols) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                ends_.push_back(text_.size());
                text_ += L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c);
            }
        ends_.push_back(text_.size());
    }
    int ColCount() const override { return cols_; }
    int RowCount() const override { return rows_; }
    // Every column is 90 px wide. The paint test relies on this to work out how many columns fit
    // in view.
    int ColWidth(int) const override { return 90; }
    std::wstring_view Cell(int col, int row) const override {
        // Row-major index with no bounds check: col must be below cols_ and row below rows_. For
        // example, row 2, column 1 with 4 columns gives 9.
        const size_t i = static_cast<size_t>(row) * cols_ + col;
        return std::wstring_view(text_).substr(ends_[i], ends_[i + 1] - ends_[i]);
    }

private:
    int rows_;
    int cols_;
    std::wstring text_;
    std::vector<size_t> ends_;
};

class OverviewTest : public ::testing::Test {
protected:
    // Runs once for the suite. It registers the common control classes the tool bar and status bar
    // need, and sets the application title.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        Application::Instance().SetTitle(L"Pelmora");
    }
    void SetUp() override { owner = std::make_unique<OwnerForm>(); }
    void TearDown() override { owner.reset(); }

    std::unique_ptr<OwnerForm> owner;
};

// Only ticked records appear, numbered 1, 2 in column 0. Dates are rewritten from "5. 3. 2008" to
// "05.03.2008", amounts get two decimals with a comma, and the totals row adds the CZK amounts:
// 1500 + 250,5 = 1750,50.
TEST_F(OverviewTest, FilledFromTheTickedRecordsInRecordOrder) {
    const ReceivableTable table = SmallTable();
    auto form = CreateExportOverview(owner->frame, table, kCzech);
    const StringGrid& grid = form->StringGrid;

    ASSERT_EQ(grid.ColCount(), 13);
    ASSERT_EQ(grid.RowCount(), 4);  // captions, two ticked records, totals
    const StringGridContent& cells = *grid.Content();
    const wchar_t* captions[13] = {L"",          L"Doklad",         L"VS",      L"KS",        L"Vystaveno",
                                   L"Splatnost", L"Datum DPH",      L"Celkem",  L"M\u011Bna", L"N\u00E1zev",
                                   L"I\u010C",   L"\u00DA\u010Det", L"K\u00F3d"};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(cells.Cell(c, 0), captions[c]) << "column " << c;

    struct Expected {
        int row;
        int col;
        const wchar_t* text;
    };
    const Expected expected[] = {
        {1, 0, L"1"},          {1, 1, L"FV-001"},
        {1, 4, L"05.03.2008"}, {1, 5, L"19.03.2008"},
        {1, 6, L""},           {1, 7, L"1500,00"},
        {1, 8, L"CZK"},        {1, 9, L"Odb\u011Bratel \u010C\u00ED\u017Eek "},
        {1, 10, L"25596641"},  {1, 12, L"0800"},
        {2, 0, L"2"},          {2, 1, L"FV-003"},
        {2, 7, L"250,50"},     {2, 9, L"\u0158ezn\u00EDk"},
        {3, 0, L""},           {3, 1, L"Celkem"},
        {3, 7, L"1750,50"},    {3, 8, L"CZK"},
        {3, 9, L""},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(cells.Cell(e.col, e.row), e.text) << "row " << e.row << ", column " << e.col;

    // Widths are given at 96 dpi and passed through Px, so the check holds at any DPI.
    const int widths[13] = {40, 80, 80, 40, 80, 80, 80, 110, 40, 150, 90, 110, 60};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(grid.ColWidth(c), form->Px(widths[c])) << "column " << c;

    // One overview, above the frame's top-level window.
    EXPECT_EQ(OverviewWindowCount(), 1);
    // The owner is the owner form, the frame's top-level window. CreateExportOverview leaves the
    // window hidden, and showing it is ShowExportOverview's job.
    EXPECT_EQ(GetWindow(form->Hwnd(), GW_OWNER), owner->Hwnd());
    EXPECT_FALSE(IsWindowVisible(form->Hwnd()));
}

TEST_F(OverviewTest, WindowAsDesigned) {
    const ReceivableTable table = SmallTable();
    auto form = CreateExportOverview(owner->frame, table, kCzech);
    // The pixel values below are literal, so the test stops if scaling is not 1:1.
    ASSERT_EQ(form->Px(100), 100) << "the sizes below are for 96 dpi";
    HWND hwnd = form->Hwnd();

    EXPECT_EQ(form->Text(), L"Verkol software Pelmora");
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the user can't resize it";
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    RECT outer{};
    GetWindowRect(hwnd, &outer);
    // Client height is 534. Tool bar 0–54, info panel 54–76, status bar 515–534 (19 px), grid
    // 76–515 across the full width.
    EXPECT_EQ(outer.right - outer.left, 1076);
    const RECT client = form->ClientRect();
    EXPECT_EQ(client.bottom, 534);

    // Tool bar, info panel, status bar, and the grid in what is left.
    const RECT bar = RectIn(form->toolBar.Hwnd(), hwnd);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.bottom, 54);
    EXPECT_EQ(bar.right, client.right);
    const RECT info = RectIn(form->pnlInfo2.Hwnd(), hwnd);
    EXPECT_EQ(info.top, 54);
    EXPECT_EQ(info.bottom, 76);
    EXPECT_EQ(form->pnlInfo2.Color(), RGB(191, 219, 255));
    EXPECT_EQ(form->pnlInfo2.Text(), L"");
    const RECT status = RectIn(form->StatusBar1.Hwnd(), hwnd);
    EXPECT_EQ(status.bottom, 534);
    EXPECT_EQ(status.top, 534 - 19);
    const RECT grid = RectIn(form->StringGrid.Hwnd(), hwnd);
    EXPECT_EQ(grid.top, 76);
    EXPECT_EQ(grid.bottom, 534 - 19);
    EXPECT_EQ(grid.left, 0);
    EXPECT_EQ(grid.right, client.right);
    EXPECT_EQ(form->toolBar.Color(), RGB(191, 219, 255));

    // Buttons 91 x 46 with 8 px separators before, between and after them.
    struct Button {
        ToolButton* button;
        const wchar_t* name;
        const wchar_t* caption;
        int image;
        int left;
    };
    // Left edges are in tool bar coordinates: 1 + 8 = 9 for the first button, and 9 + 91 + 8 = 108
    // for the second.
    const Button buttons[] = {{form->tbtnPrint, L"tbtnPrint", L"Tisk", 0, 1 + 8},
                              {form->tbtnClose, L"tbtnClose", L"Zav\u0159\u00EDt", 1, 1 + 8 + 91 + 8}};
    for (const Button& b : buttons) {
        ASSERT_NE(b.button, nullptr) << b.name;
        EXPECT_EQ(b.button->Name(), b.name);
        EXPECT_EQ(b.button->Text(), b.caption);
        EXPECT_EQ(b.button->ImageIndex(), b.image);
        const RECT rc = RectIn(b.button->Hwnd(), form->toolBar.Hwnd());
        EXPECT_EQ(rc.left, b.left) << b.name;
        EXPECT_EQ(rc.right - rc.left, 91) << b.name;
        EXPECT_EQ(rc.bottom - rc.top, 46) << b.name;
        // The tab stop is what lets Tab reach the buttons in KeyboardReachesTheToolButtons.
        EXPECT_TRUE(GetWindowLongPtrW(b.button->Hwnd(), GWL_STYLE) & WS_TABSTOP) << b.name;
    }
    int cx = 0, cy = 0;
    // One 40 x 40 image per button, matching the image indices 0 and 1 above.
    ASSERT_TRUE(ImageList_GetIconSize(form->toolBar.Images(), &cx, &cy));
    EXPECT_EQ(cx, 40);
    EXPECT_EQ(cy, 40);
    EXPECT_EQ(ImageList_GetImageCount(form->toolBar.Images()), 2);

    // The window's font: "MS Sans Serif" of 11 px, in the grid too.
    LOGFONTW lf{};
    GetObjectW(form->EffectiveFont(), sizeof(lf), &lf);
    EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(form->StringGrid.EffectiveFont(), form->EffectiveFont());
    // The other tests step rows by RowHeight() + 1, so one row here takes 21 px.
    EXPECT_EQ(form->StringGrid.RowHeight(), 20);
    // No horizontal scroll bar; the vertical one comes with rows out of view.
    EXPECT_FALSE(GetWindowLongPtrW(form->StringGrid.Hwnd(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

// Calls the drawing hook directly into a metafile and compares its single text call with the
// expected placement. For a text 40 px wide in the 100 px cell at x 200: centred gives 200 + 30 =
// 230, left gives 204, right gives 300 - 3 - 40 = 257. The baseline point is always at y 44. For
// the centred case, integer division drops half a pixel on odd differences.
TEST_F(OverviewTest, CellTextPlacement) {
    const ReceivableTable table = SmallTable();
    auto form = CreateExportOverview(owner->frame, table, kCzech);
    const StringGridContent& cells = *form->StringGrid.Content();
    HFONT font = form->EffectiveFont();

    // Every placement of the rule, on a cell 100 px wide at (200, 40).
    const RECT cell{200, 40, 300, 60};
    struct Case {
        int col;
        int row;
        const char* placement;
    };
    const Case cases[] = {
        {1, 0, "centred"}, {7, 0, "centred"}, {0, 1, "centred"}, {0, 2, "centred"}, {1, 1, "left"},
        {9, 1, "left"},    {8, 3, "left"},    {7, 1, "right"},   {7, 2, "right"},   {7, 3, "right"},
    };
    for (const Case& c : cases) {
        const std::wstring text(cells.Cell(c.col, c.row));
        const std::vector<TextCall> calls = RecordTextCalls([&](HDC dc) {
            // The window's font is selected first, so the recorded text uses the same font
            // TextWidth measures with.
            SelectObject(dc, font);
            form->StringGridDrawCell(dc, c.col, c.row, cell, GridDrawState{});
        });
        ASSERT_EQ(calls.size(), 1u) << "one text call per cell, column " << c.col << " row " << c.row;
        const TextCall& call = calls[0];
        const int width = TextWidth(font, text);
        int x = 0;
        if (std::string(c.placement) == "centred")
            x = cell.left + (100 - width) / 2;
        else if (std::string(c.placement) == "left")
            x = cell.left + 4;
        else
            x = cell.right - 3 - width;
        EXPECT_EQ(call.x, x) << c.placement << ", column " << c.col << " row " << c.row << ": " << width;
        EXPECT_EQ(call.y, cell.top + 4);
        EXPECT_EQ(call.text, text);
        // Opaque and clipped to the cell rectangle: the cell background is filled, and the text
        // cannot spill into neighbouring cells.
        EXPECT_EQ(call.options & (ETO_OPAQUE | ETO_CLIPPED), static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED));
        EXPECT_TRUE(EqualRect(&call.rect, &cell));
    }
}

TEST_F(OverviewTest, GridPaintsOnlyTheRowsInView) {
    const ReceivableTable table = SmallTable();
    auto form = CreateExportOverview(owner->frame, table, kCzech);
    // The grid's content is replaced by 100,000 rows of 13 columns. This makes any painting of
    // out-of-view rows show up as a huge call count.
    const NumberedRows rows(100000, 13);
    StringGrid& grid = form->StringGrid;
    grid.SetContent(&rows);

    const int inView = grid.VisibleRowCount();
    ASSERT_GT(inView, 5);
    // 13 columns of 90 px: those beyond the right edge are not painted either.
    int columns = 0;
    // Counts the columns whose left edge lies inside the client area, including a partly visible
    // last one. The ASSERT_LT makes sure some columns lie fully outside, so skipping them is
    // actually tested.
    while (columns < 13 && grid.CellRect(columns, 0).left < grid.ClientRect().right)
        ++columns;
    ASSERT_LT(columns, 13);
    for (int top : {0, 50000, 99999}) {
        grid.SetTopRow(top);
        const int first = grid.TopRow();
        // SetTopRow clamps so the last page stays full: asking for 99999 gives 100000 - inView.
        EXPECT_EQ(first, std::min(top, 100000 - inView));
        std::vector<TextCall> calls = RecordTextCalls([&](HDC dc) { grid.PaintTo(dc); });
        // The drawing hook's calls (opaque and clipped, with the cell's text).
        std::erase_if(calls, [](const TextCall& c) { return (c.options & ETO_CLIPPED) == 0; });
        // A client height that is not a whole number of row pitches leaves one partly shown row,
        // which is painted too. For example, a height of 430 with a pitch of 21 leaves 430 % 21 =
        // 10 px, so one extra row. At the end of the list, the rows left cap the count.
        const int partial = (grid.ClientRect().bottom % (grid.RowHeight() + 1)) ? 1 : 0;
        const int painted = std::min(inView + partial, 100000 - first);
        EXPECT_EQ(grid.LastPaintedCells(), painted * columns) << "top " << top;
        ASSERT_EQ(static_cast<int>(calls.size()), painted * columns) << "top " << top;
        EXPECT_EQ(calls.front().text, L"r" + std::to_wstring(first) + L"c0");
        EXPECT_EQ(calls.back().text, L"r" + std::to_wstring(first + painted - 1) + L"c" + std::to_wstring(columns - 1));
        // The top row is drawn at the very top of the client area, with no fixed row kept above
        // it.
        EXPECT_EQ(calls.front().rect.top, 0);
    }
    // The scroll bar covers the whole list, a page at a time.
    EXPECT_TRUE(GetWindowLongPtrW(grid.Hwnd(), GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(grid.Hwnd(), SB_VERT, &si);
    // The range runs from 0 to the last row index, the page is the rows in view, and the position
    // is the top row.
    EXPECT_EQ(si.nMax, 99999);
    EXPECT_EQ(static_cast<int>(si.nPage), inView);
    EXPECT_EQ(si.nPos, grid.TopRow());
}

TEST_F(OverviewTest, SelectionByMouseAndKeyboard) {
    const ReceivableTable table = SmallTable();
    auto form = CreateExportOverview(owner->frame, table, kCzech);
    const NumberedRows rows(200);
    StringGrid& grid = form->StringGrid;
    grid.SetContent(&rows);
    HWND hwnd = grid.Hwnd();
    // The y of view row n is n * pitch, so the click lambda hits the middle of a row. For example,
    // row 3 with a pitch of 21 gives 63 + 10 = 73.
    const int pitch = grid.RowHeight() + 1;
    const int page = grid.VisibleRowCount();

    // The caption row starts selected, as the first row of the grid.
    EXPECT_EQ(grid.Row(), 0);
    auto click = [&](int viewRow, bool shift) {
        const LPARAM at = MAKELPARAM(30, viewRow * pitch + pitch / 2);
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), at);
        SendMessageW(hwnd, WM_LBUTTONUP, shift ? MK_SHIFT : 0, at);
    };
    // WM_KEYDOWN carries no modifier flags, so Shift is set in the thread's key state table for
    // the one message and cleared again afterwards.
    auto key = [&](UINT vk, bool shift = false) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(hwnd, WM_KEYDOWN, vk, 0);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int row;
        int selTop;
        int selBottom;
    };
    // A plain click or key moves the row and collapses the selection onto it. A Shift variant
    // extends from the anchor, the row where the selection was last collapsed. After "down" the
    // anchor is 6, so "shift+page up" from 6 + page gives the range 6 to 6 + page. Up at row 0
    // stays at 0.
    const Step steps[] = {
        {"click row 3", [&] { click(3, false); }, 3, 3, 3},
        {"shift+click row 6", [&] { click(6, true); }, 6, 3, 6},
        {"shift+up", [&] { key(VK_UP, true); }, 5, 3, 5},
        {"down", [&] { key(VK_DOWN); }, 6, 6, 6},
        {"page down", [&] { key(VK_NEXT); }, 6 + page, 6 + page, 6 + page},
        {"shift+page up", [&] { key(VK_PRIOR, true); }, 6, 6, 6 + page},
        {"end", [&] { key(VK_END); }, 199, 199, 199},
        {"shift+home", [&] { key(VK_HOME, true); }, 0, 0, 199},
        {"up at the top", [&] { key(VK_UP); }, 0, 0, 0},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(grid.Row(), s.row) << s.what;
        EXPECT_EQ(grid.SelectionTop(), s.selTop) << s.what;
        EXPECT_EQ(grid.SelectionBottom(), s.selBottom) << s.what;
        // The current row is always in view.
        EXPECT_GE(grid.Row(), grid.TopRow()) << s.what;
        EXPECT_LT(grid.Row(), grid.TopRow() + page) << s.what;
    }

    // The selected rows are painted in the highlight colours, the others not.
    grid.SelectRow(10);
    grid.SelectRow(12, true);
    std::vector<std::pair<int, COLORREF>> seen;
    // The hook is saved and put back after painting. Meanwhile a test hook records the background
    // colour already set for column 0 of each row and checks the selected flag.
    auto hook = grid.onDrawCell;
    grid.onDrawCell = [&](HDC dc, int col, int row, const RECT&, GridDrawState state) {
        if (col == 0)
            seen.push_back({row, GetBkColor(dc)});
        EXPECT_EQ(state.selected, row >= 10 && row <= 12) << "row " << row;
    };
    HDC screen = GetDC(hwnd);
    grid.PaintTo(screen);
    ReleaseDC(hwnd, screen);
    grid.onDrawCell = hook;
    ASSERT_FALSE(seen.empty());
    for (const auto& [row, color] : seen)
        EXPECT_EQ(color, GetSysColor(row >= 10 && row <= 12 ? COLOR_HIGHLIGHT : COLOR_WINDOW)) << "row " << row;

    // The wheel scrolls without moving the selection.
    grid.SetTopRow(20);
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(grid.TopRow(), 20 + static_cast<int>(lines));
    SendMessageW(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid.TopRow(), 20 + static_cast<int>(lines) + page);
    SendMessageW(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(grid.TopRow(), 200 - page);
    EXPECT_EQ(grid.Row(), 12);
}

// The modal display, driven by a timer of the test thread while ShowExportOverview runs its loop.
struct ModalScript {
    std::vector<std::function<bool()>> steps;  // a step returns false to be tried again next tick
    // Index of the step being tried. Earlier steps have all returned true.
    size_t next = 0;
    // Timer calls so far. It only counts toward the bail-out.
    int ticks = 0;
    bool gaveUp = false;
};
// A timer procedure gets no user data, so the script is reached through this pointer. It is set
// only while ShowExportOverview runs.
ModalScript* gScript = nullptr;

// Each tick tries the current step once and moves on only when it returns true. After the last
// step, ticks only count. Past 200 ticks, about four seconds at the 20 ms period used here, every
// tick posts WM_CLOSE to the active window.
void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!gScript)
        return;
    if (++gScript->ticks > 200) {
        // Never hang the test: close whatever overview is up.
        gScript->gaveUp = true;
        if (HWND hwnd = GetActiveWindow())
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    }
    if (gScript->next < gScript->steps.size() && gScript->steps[gScript->next]())
        ++gScript->next;
}

// Returns null until the overview is active, modal and visible, so a first step built on it is
// retried each tick until the modal display has begun.
TfrmStringGrid* ShownOverview() {
    HWND active = GetActiveWindow();
    auto* form = dynamic_cast<TfrmStringGrid*>(Window::FromHwnd(active));
    return form && form->Modal() && IsWindowVisible(active) ? form : nullptr;
}

// Posts a key press and release. lParam 1 is a repeat count of one. 0xC0000001 adds the
// previous-state and transition bits a real release carries. Posting rather than sending lets the
// keys pass through the modal loop like real input.
void PostKey(HWND hwnd, UINT vk) {
    PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
    PostMessageW(hwnd, WM_KEYUP, vk, 0xC0000001);
}

// Each way of closing is run as its own modal display. After ShowExportOverview returns, the test
// checks that the owner is enabled again and the window has been freed.
TEST_F(OverviewTest, ModalUntilClosedThenFreed) {
    const ReceivableTable table = SmallTable();
    struct Way {
        const char* name;
        std::function<bool(TfrmStringGrid&)> close;  // after the window has been checked
    };
    const Way ways[] = {
        {"Esc",
         [](TfrmStringGrid&) {
             PostKey(GetFocus(), VK_ESCAPE);
             return true;
         }},
        {"close box",
         [](TfrmStringGrid& f) {
             PostMessageW(f.Hwnd(), WM_CLOSE, 0, 0);
             return true;
         }},
        {"Zavřít clicked",
         [](TfrmStringGrid& f) {
             // Imitates a click on Zavřít: WM_COMMAND with BN_CLICKED goes to the tool bar, with
             // the button's window as lParam.
             PostMessageW(f.toolBar.Hwnd(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                          reinterpret_cast<LPARAM>(f.tbtnClose->Hwnd()));
             return true;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        bool checked = false;
        ModalScript script;
        script.steps.push_back([&] {
            TfrmStringGrid* form = ShownOverview();
            if (!form)
                return false;
            checked = true;
            EXPECT_FALSE(IsWindowEnabled(owner->Hwnd())) << "the program waits for the overview";
            EXPECT_TRUE(IsWindowEnabled(form->Hwnd()));
            EXPECT_EQ(GetFocus(), form->StringGrid.Hwnd());
            EXPECT_EQ(OverviewWindowCount(), 1);
            EXPECT_EQ(form->StringGrid.RowCount(), 4);
            // Closing is the last step, so after it the script only counts ticks until the loop
            // ends.
            return way.close(*form);
        });
        gScript = &script;
        // A thread timer with no window: its WM_TIMER is dispatched by whatever loop runs on the
        // thread, here ShowExportOverview's. That lets the script act while that call blocks. The
        // timer is killed and the pointer cleared afterwards, so no tick reaches a script that has
        // gone out of scope.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, ScriptTick);
        ShowExportOverview(owner->frame, table, kCzech);
        KillTimer(nullptr, timer);
        gScript = nullptr;

        EXPECT_TRUE(checked);
        EXPECT_FALSE(script.gaveUp) << "the overview did not close";
        EXPECT_TRUE(IsWindowEnabled(owner->Hwnd()));
        EXPECT_EQ(OverviewWindowCount(), 0) << "a closed overview is freed";
        EXPECT_EQ(GetWindow(owner->Hwnd(), GW_ENABLEDPOPUP), nullptr) << "no window is left above the program";
    }
}

TEST_F(OverviewTest, KeyboardReachesTheToolButtons) {
    const ReceivableTable table = SmallTable();
    // Tab twice from the grid reaches "Tisk", then "Zavřít"; Enter or Space presses it.
    for (UINT press : {VK_RETURN, VK_SPACE}) {
        SCOPED_TRACE(press == VK_RETURN ? "Enter" : "Space");
        HWND printButton = nullptr, closeButton = nullptr;
        HWND afterFirstTab = nullptr, afterSecondTab = nullptr;
        ModalScript script;
        // Each key goes in its own step, one tick apart. WM_TIMER is generated only once the queue
        // is empty, so the posted keys have been handled before focus is read.
        script.steps.push_back([&] {
            TfrmStringGrid* form = ShownOverview();
            if (!form)
                return false;
            printButton = form->tbtnPrint->Hwnd();
            closeButton = form->tbtnClose->Hwnd();
            PostKey(GetFocus(), VK_TAB);
            return true;
        });
        script.steps.push_back([&] {
            afterFirstTab = GetFocus();
            PostKey(GetFocus(), VK_TAB);
            return true;
        });
        script.steps.push_back([&] {
            afterSecondTab = GetFocus();
            PostKey(GetFocus(), press);
            return true;
        });
        gScript = &script;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, ScriptTick);
        ShowExportOverview(owner->frame, table, kCzech);
        KillTimer(nullptr, timer);
        gScript = nullptr;

        // The last step presses the key on the second button reached. Ending without the bail-out
        // means that key closed the overview.
        EXPECT_FALSE(script.gaveUp) << "the key on Zavřít did not close the overview";
        EXPECT_EQ(afterFirstTab, printButton);
        EXPECT_EQ(afterSecondTab, closeButton);
        EXPECT_EQ(OverviewWindowCount(), 0);
    }
}

TEST_F(OverviewTest, UnreadableDateShowsNothing) {
    ReceivableTable table = SmallTable();
    // The third record, ticked, gets a date that does not exist (day 31 in February).
    table.At(2)[kColSplatnost] = L"31. 2. 2008";
    MessageBoxRecorder boxes;
    // The error propagates out of ShowExportOverview, and no overview window is left behind.
    EXPECT_THROW(ShowExportOverview(owner->frame, table, kCzech), ConversionError);
    EXPECT_EQ(OverviewWindowCount(), 0);
    EXPECT_TRUE(IsWindowEnabled(owner->Hwnd()));
    // The recorder must have seen no message box.
    EXPECT_TRUE(boxes.Calls().empty()) << "the caller's error display shows it";

    // An unticked record is not read at all.
    table.SetTicked(2, false);
    // Unticking the third record leaves only the first ticked: caption, one record and totals make
    // 3 rows. The second record, also unticked, gets unparsable text but must not stop the
    // overview.
    table.At(1)[kColVystaveno] = L"nesmysl";
    auto form = CreateExportOverview(owner->frame, table, kCzech);
    EXPECT_EQ(form->StringGrid.RowCount(), 3);
}

}  // namespace
