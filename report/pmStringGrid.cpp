#include "report/pmStringGrid.h"

#include <algorithm>

#include "core/ExportOverview.h"
#include "ui/Application.h"

using namespace pelmora;
using namespace pelmora::ui;

namespace {

constexpr COLORREF kBarColor = RGB(191, 219, 255);
constexpr COLORREF kInfoTextColor = RGB(51, 48, 119);
constexpr int kClientWidth96 = 1267;
constexpr int kClientHeight96 = 534;
constexpr int kOverviewWidth96 = 1076;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOPMOST;

}  // namespace

TfrmStringGrid::TfrmStringGrid(HWND owner) {
    FormArgs args;
    args.caption = L"Verkol software Pelmora";
    // Client size 1267 x 534 at design time; a fixed single border with the close box only.
    RECT outer{0, 0, kClientWidth96, kClientHeight96};
    AdjustWindowRectExForDpi(&outer, kStyle, FALSE, kExStyle, 96);
    args.width96 = outer.right - outer.left;
    args.height96 = outer.bottom - outer.top;
    args.style = kStyle;
    args.exStyle = kExStyle;
    args.owner = owner;
    // "MS Sans Serif" of 11 px: 8 points at 96 dpi.
    args.font = {L"MS Sans Serif", 8};
    args.background = RGB(255, 255, 255);
    args.dialogKeys = true;
    Create(args);

    Panel1.SetName(L"Panel1");
    Panel1.Create(*this, Align::Client);
    Panel1.SetColor(RGB(255, 255, 255));

    toolBar.SetName(L"toolBar");
    toolBar.Create(Panel1, 54);
    toolBar.SetColor(kBarColor);
    toolBar.SetImages(CreateOverviewImages(Px(40)));
    toolBar.SetButtonSize(91, 46);
    toolBar.AddSeparator(8);
    tbtnPrint = &toolBar.AddButton(L"tbtnPrint", L"Tisk", 0, [this] { tbtnPrintClick(); });
    toolBar.AddSeparator(8);
    tbtnClose = &toolBar.AddButton(L"tbtnClose", L"Zavřít", 1, [this] { tbtnCloseClick(); });
    toolBar.AddSeparator(8);

    pnlInfo2.SetName(L"pnlInfo2");
    pnlInfo2.Create(Panel1, Align::Top, 22);
    pnlInfo2.SetColor(kBarColor);
    pnlInfo2.SetFont({L"MS Sans Serif", 8, true});
    pnlInfo2.SetCaption(L"", kInfoTextColor);

    StatusBar1.SetName(L"StatusBar1");
    StatusBar1.Create(Panel1, 19);
    StatusBar1.SetColors(kBarColor, GetSysColor(COLOR_BTNTEXT));

    StringGrid.SetName(L"StringGrid");
    StringGrid.Create(Panel1, Align::Client);
    StringGrid.onDrawCell = [this](HDC dc, int col, int row, const RECT& rect, GridDrawState state) {
        StringGridDrawCell(dc, col, row, rect, state);
    };

    ApplyFonts();
    Realign();
    Panel1.Realign();
}

TfrmStringGrid::~TfrmStringGrid() {
    if (startupInstance_ == this)
        startupInstance_ = nullptr;
    Destroy();
}

void TfrmStringGrid::SetContent(std::unique_ptr<StringGridContent> content) {
    StringGrid.SetContent(content.get());
    content_ = std::move(content);
}

void TfrmStringGrid::SetOuterWidth(int width96) {
    RECT rc{};
    GetWindowRect(Hwnd(), &rc);
    const int width = Px(width96);
    const int height = rc.bottom - rc.top;
    // Centred over the owner (the program's main window), within its monitor's work area.
    HWND owner = GetWindow(Hwnd(), GW_OWNER);
    RECT around = rc;
    if (owner)
        GetWindowRect(owner, &around);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromRect(&around, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT& work = mi.rcWork;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    SetWindowPos(Hwnd(), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Every other window of the program takes no input while the overview is up, the login dialog and
// an earlier overview included.
void TfrmStringGrid::ShowModal() {
    Form::ShowModal(StringGrid.Hwnd());
}

LRESULT TfrmStringGrid::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            // Esc, from the dialog keys.
            if (LOWORD(wp) == IDCANCEL && lp == 0) {
                tbtnCloseClick();
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // The focus returns where it was when the window is activated again.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND focus = GetFocus();
                lastFocus_ = focus && IsChild(Hwnd(), focus) ? focus : nullptr;
            } else {
                SetFocus(lastFocus_ && IsWindow(lastFocus_) && IsChild(Hwnd(), lastFocus_) ? lastFocus_
                                                                                           : StringGrid.Hwnd());
            }
            return 0;
        default:
            break;
    }
    return Form::HandleMessage(msg, wp, lp);
}

void TfrmStringGrid::OnDpiChanged(UINT oldDpi, UINT newDpi) {
    Form::OnDpiChanged(oldDpi, newDpi);
    // The images drawn again for the new size; the bar frees the old list once it has the new one.
    toolBar.SetImages(CreateOverviewImages(MulDiv(40, static_cast<int>(newDpi), 96)));
}

void TfrmStringGrid::tbtnPrintClick() {
    PrintStringGrid(StringGrid, L"Export z programu Pelmora", PrintOrientation::Portrait);
}

void TfrmStringGrid::tbtnCloseClick() {
    Close();
}

// The text again in the cell's own colours, placed by the overview's rule: centred in the
// caption row and the number column, 4 px from the left elsewhere, the amount column ending 3 px
// before the right edge; 4 px below the top. One opaque, clipped call a cell.
void TfrmStringGrid::StringGridDrawCell(HDC dc, int col, int row, const RECT& rect, GridDrawState) {
    const StringGridContent* content = StringGrid.Content();
    if (!content)
        return;
    const std::wstring_view text = content->Cell(col, row);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    // The rule's offsets are 96-dpi pixels: it is applied in those units and scaled back.
    const UINT dpi = Dpi();
    const int width96 = MulDiv(rect.right - rect.left, 96, static_cast<int>(dpi));
    const int text96 = MulDiv(size.cx, 96, static_cast<int>(dpi));
    const int x = rect.left + MulDiv(CellTextLeft(col, row, 0, width96, text96), static_cast<int>(dpi), 96);
    ExtTextOutW(dc, x, rect.top + Px(kCellTextTop), ETO_OPAQUE | ETO_CLIPPED, &rect, text.data(),
                static_cast<UINT>(text.size()), nullptr);
}

void TfrmStringGrid::PrintStringGrid(const ui::StringGrid& grid,
                                     const std::wstring& title,
                                     PrintOrientation orientation) {
    // A fresh dialog for each print, kept by the start-up instance; it starts from the printer
    // chosen last time.
    TfrmStringGrid* holder = startupInstance_ ? startupInstance_ : this;
    auto dialog = std::make_unique<PrinterDialog>();
    if (holder->ownedPrintDialog_)
        dialog->CopyChoiceFrom(*holder->ownedPrintDialog_);
    if (!dialog->Execute(Hwnd()))
        return;
    holder->ownedPrintDialog_ = std::move(dialog);
    PrintDialog = holder->ownedPrintDialog_.get();

    const DcHandle printer = PrintDialog->CreatePrinterDc(orientation);

    class NoRows final : public StringGridContent {
    public:
        int ColCount() const override { return 0; }
        int RowCount() const override { return 0; }
        int ColWidth(int) const override { return 0; }
        std::wstring_view Cell(int, int) const override { return {}; }
    };
    static const NoRows kNoRows;
    PrintGridContent(printer.Get(), grid.Content() ? *grid.Content() : kNoRows, title, Hwnd());
}

std::unique_ptr<TfrmStringGrid> CreateExportOverview(Window& ownerFrame,
                                                     const ReceivableRecords& records,
                                                     const LocaleFormat& locale) {
    // Built first: a text that is no date or amount stops here, before any window exists.
    auto content = std::make_unique<ExportOverview>(BuildExportOverview(records, locale));
    HWND ownerTop = ownerFrame.Hwnd() ? GetAncestor(ownerFrame.Hwnd(), GA_ROOT) : nullptr;
    auto form = std::make_unique<TfrmStringGrid>(ownerTop);
    form->SetOuterWidth(kOverviewWidth96);
    form->SetContent(std::move(content));
    return form;
}

void ShowExportOverview(Window& ownerFrame, const ReceivableRecords& records, const LocaleFormat& locale) {
    const std::unique_ptr<TfrmStringGrid> form = CreateExportOverview(ownerFrame, records, locale);
    form->ShowModal();
    // Freed here: nothing reads a closed overview again, and a long list exported again and
    // again must not pile up hidden windows.
}

namespace {

// GDI drawing on a size x size bitmap in 40-unit design coordinates.
class ImageCanvas {
public:
    ImageCanvas(HDC dc, int size) : dc_(dc), size_(size) {}
    int S(int v) const { return MulDiv(v, size_, 40); }
    void Rect(int l, int t, int r, int b, COLORREF fill, COLORREF line, int radius = 0) {
        const BrushHandle brush = SolidBrush(fill);
        const PenHandle pen = SolidPen(std::max(1, S(1)), line);
        Selection brushSelection(dc_, brush.Get());
        Selection penSelection(dc_, pen.Get());
        if (radius)
            RoundRect(dc_, S(l), S(t), S(r), S(b), S(radius), S(radius));
        else
            Rectangle(dc_, S(l), S(t), S(r), S(b));
    }
    void Ellipse(int l, int t, int r, int b, COLORREF fill, COLORREF line) {
        const BrushHandle brush = SolidBrush(fill);
        const PenHandle pen = SolidPen(std::max(1, S(1)), line);
        Selection brushSelection(dc_, brush.Get());
        Selection penSelection(dc_, pen.Get());
        ::Ellipse(dc_, S(l), S(t), S(r), S(b));
    }
    void Line(int x1, int y1, int x2, int y2, COLORREF color, int width) {
        LOGBRUSH lb{BS_SOLID, color, 0};
        const PenHandle pen(
            ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, std::max(1, S(width)), &lb, 0, nullptr));
        Selection penSelection(dc_, pen.Get());
        MoveToEx(dc_, S(x1), S(y1), nullptr);
        LineTo(dc_, S(x2), S(y2));
    }

private:
    HDC dc_;
    int size_;
};

constexpr COLORREF kTransparent = RGB(255, 0, 255);

void DrawPrinter(ImageCanvas& c) {
    // The sheet going in, the body with its slot and lamp, and the printed sheet coming out.
    c.Rect(11, 3, 29, 17, RGB(255, 255, 255), RGB(90, 90, 100));
    c.Rect(3, 14, 37, 31, RGB(120, 130, 148), RGB(50, 56, 70), 6);
    c.Rect(7, 18, 33, 21, RGB(60, 66, 80), RGB(60, 66, 80));
    c.Ellipse(30, 23, 34, 27, RGB(60, 200, 90), RGB(30, 120, 50));
    c.Rect(10, 25, 30, 38, RGB(255, 255, 255), RGB(90, 90, 100));
    c.Line(13, 29, 27, 29, RGB(60, 90, 160), 1);
    c.Line(13, 32, 25, 32, RGB(60, 90, 160), 1);
    c.Line(13, 35, 22, 35, RGB(60, 90, 160), 1);
}

void DrawClose(ImageCanvas& c) {
    // A red disc with a white cross.
    c.Ellipse(4, 4, 36, 36, RGB(214, 58, 58), RGB(150, 32, 32));
    c.Line(14, 14, 26, 26, RGB(255, 255, 255), 4);
    c.Line(26, 14, 14, 26, RGB(255, 255, 255), 4);
}

}  // namespace

ImageListHandle CreateOverviewImages(int size) {
    ImageListHandle list(ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 2, 0));
    if (!list)
        throw Error(L"Unable to create the tool bar images");
    const WindowDc screen(nullptr);
    const BrushHandle key = SolidBrush(kTransparent);
    for (auto draw : {DrawPrinter, DrawClose}) {
        BackBuffer picture(screen.Get(), size, size);
        const RECT all{0, 0, size, size};
        FillRect(picture.Dc(), &all, key.Get());
        ImageCanvas canvas(picture.Dc(), size);
        draw(canvas);
        // The image list copies the bitmap; it must not be selected into a DC then.
        ImageList_AddMasked(list.Get(), picture.TakeBitmap().Get(), kTransparent);
    }
    return list;
}
