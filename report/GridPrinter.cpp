#include "report/GridPrinter.h"

#include <cstring>
#include <memory>
#include <utility>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/StdControls.h"

namespace pelmora {

namespace {

PrintDialogRunner& Runner() {
    static PrintDialogRunner runner;
    return runner;
}

PrintStepHook& StepHook() {
    static PrintStepHook hook;
    return hook;
}

ui::GlobalHandle Duplicate(const ui::GlobalHandle& source) {
    if (!source)
        return {};
    const SIZE_T size = GlobalSize(source.Get());
    ui::GlobalHandle copy(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!copy)
        return {};
    void* to = GlobalLock(copy.Get());
    const void* from = GlobalLock(source.Get());
    if (to && from)
        std::memcpy(to, from, size);
    GlobalUnlock(source.Get());
    GlobalUnlock(copy.Get());
    return copy;
}

std::wstring Hex(DWORD value) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"0x%lX", static_cast<unsigned long>(value));
    return buffer;
}

std::wstring StepText(PrintStep step, int page) {
    switch (step) {
        case PrintStep::StartDoc:
            return L"zahájení tiskové úlohy";
        case PrintStep::StartPage:
            return L"začátek strany " + std::to_wstring(page);
        case PrintStep::EndPage:
            return L"dokončení strany " + std::to_wstring(page);
        case PrintStep::EndDoc:
            return L"ukončení tiskové úlohy";
    }
    return {};
}

// One print job on a printer DC: every step is checked, and a job that is not ended is aborted,
// so that nothing half-printed stays in the queue and the next job can start.
class PrintJob {
public:
    PrintJob(HDC dc, const std::wstring& title) : dc_(dc) {
        DOCINFOW di{};
        di.cbSize = sizeof(di);
        di.lpszDocName = title.c_str();
        open_ = true;
        Check(PrintStep::StartDoc, 0, StartDocW(dc_, &di));
    }
    ~PrintJob() { Abort(); }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    void StartPage(int page) { Check(PrintStep::StartPage, page, ::StartPage(dc_)); }
    void EndPage(int page) { Check(PrintStep::EndPage, page, ::EndPage(dc_)); }
    void End() {
        Check(PrintStep::EndDoc, 0, EndDoc(dc_));
        open_ = false;
    }
    void Abort() {
        if (open_)
            AbortDoc(dc_);
        open_ = false;
    }

private:
    void Check(PrintStep step, int page, int result) {
        const DWORD error = result > 0 ? 0 : GetLastError();
        if (const PrintStepHook& hook = StepHook())
            result = hook(step, page, result);
        if (result > 0)
            return;
        Abort();
        std::wstring text = L"Tisk se nezdařil: tiskárna odmítla " + StepText(step, page);
        if (error)
            text += L" (chyba " + std::to_wstring(error) + L")";
        throw PrintError(text + L". Tisková úloha byla zrušena.");
    }

    HDC dc_;
    bool open_ = false;
};

// "Tisk strany p z n" with "Storno", over the window that prints. Storno, Esc, Enter and the
// close box all cancel the job.
class PrintProgress : public ui::Form {
public:
    explicit PrintProgress(HWND owner) {
        ui::FormArgs args;
        args.caption = L"Verkol software Pelmora";
        args.width96 = 300;
        args.height96 = 130;
        args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        args.exStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
        args.owner = owner;
        args.font = {L"MS Sans Serif", 8};
        args.dialogKeys = true;
        Create(args);
        label_.Create(*this, L"", 0, ui::LabelPaint::System);
        storno_.Create(*this, L"Storno", IDCANCEL, true);
        storno_.onClick = [this] { cancelled_ = true; };
        ApplyFonts();
        const RECT client = ClientRect();
        SetWindowPos(label_.Hwnd(), nullptr, Px(16), Px(16), client.right - Px(32), Px(20), SWP_NOZORDER);
        SetWindowPos(storno_.Hwnd(), nullptr, (client.right - Px(88)) / 2, client.bottom - Px(16) - Px(26), Px(88),
                     Px(26), SWP_NOZORDER);
        SetDefaultButton(IDCANCEL);
        // Over the middle of the printing window.
        RECT ownerRect{}, own{};
        if (owner && GetWindowRect(owner, &ownerRect) && GetWindowRect(Hwnd(), &own)) {
            const int w = own.right - own.left, h = own.bottom - own.top;
            SetWindowPos(Hwnd(), nullptr, ownerRect.left + (ownerRect.right - ownerRect.left - w) / 2,
                         ownerRect.top + (ownerRect.bottom - ownerRect.top - h) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ~PrintProgress() override { Destroy(); }

    void SetPage(int page, int pages) {
        label_.SetText(L"Tisk strany " + std::to_wstring(page) + L" z " + std::to_wstring(pages));
        UpdateWindow(label_.Hwnd());
    }
    bool Cancelled() const { return cancelled_; }

protected:
    bool CanClose() override {
        cancelled_ = true;
        return false;
    }
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && lp == 0) {
            cancelled_ = true;
            return 0;
        }
        return Form::HandleMessage(msg, wp, lp);
    }

private:
    ui::Label label_;
    ui::PushButton storno_;
    bool cancelled_ = false;
};

}  // namespace

PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner) {
    return std::exchange(Runner(), std::move(runner));
}

bool UseDefaultPrinter(PRINTDLGW& pd) {
    // PD_RETURNDEFAULT wants no handles of its own: those given are freed, and the dialog's
    // caller takes the new ones.
    ui::GlobalHandle(std::exchange(pd.hDevMode, nullptr)).Reset();
    ui::GlobalHandle(std::exchange(pd.hDevNames, nullptr)).Reset();
    pd.Flags = (pd.Flags & ~static_cast<DWORD>(PD_RETURNDC)) | PD_RETURNDEFAULT;
    return PrintDlgW(&pd) != FALSE;
}

PrintStepHook SetPrintStepHook(PrintStepHook hook) {
    return std::exchange(StepHook(), std::move(hook));
}

void PrinterDialog::CopyChoiceFrom(const PrinterDialog& other) {
    if (&other == this)
        return;
    devMode_ = Duplicate(other.devMode_);
    devNames_ = Duplicate(other.devNames_);
}

bool PrinterDialog::Execute(HWND owner) {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.hDevMode = devMode_.Get();
    pd.hDevNames = devNames_.Get();
    // No page ranges or selection to choose (the whole report prints), no printing to a file;
    // copies are the driver's.
    pd.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    pd.nCopies = 1;
    const PrintDialogRunner& runner = Runner();
    bool confirmed = false;
    {
        // Modal to all of the program's windows; the dialog disables and enables its owner itself.
        ui::Application::ModalToAll modal(owner);
        confirmed = runner ? runner(pd) : PrintDlgW(&pd) != FALSE;
    }
    // The dialog may have replaced the handles it was given; those replaced are its to free.
    devMode_.Release();
    devMode_.Reset(pd.hDevMode);
    devNames_.Release();
    devNames_.Reset(pd.hDevNames);
    if (confirmed)
        return true;
    const DWORD error = CommDlgExtendedError();
    if (error == 0)
        return false;
    if (error == PDERR_NODEFAULTPRN)
        throw Error(L"Není nainstalována žádná tiskárna.");
    throw Error(L"Dialog tisku se nepodařilo otevřít (chyba " + Hex(error) + L").");
}

std::wstring PrinterDialog::DeviceName() const {
    if (!devNames_)
        return {};
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames_.Get()));
    std::wstring device = names ? reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset : L"";
    GlobalUnlock(devNames_.Get());
    return device;
}

pelmora::ui::DcHandle PrinterDialog::CreatePrinterDc(PrintOrientation orientation) const {
    if (!devNames_)
        throw Error(L"Není zvolena tiskárna.");
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames_.Get()));
    if (!names)
        throw Error(L"Není zvolena tiskárna.");
    const std::wstring driver = reinterpret_cast<const wchar_t*>(names) + names->wDriverOffset;
    const std::wstring device = reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset;
    GlobalUnlock(devNames_.Get());

    auto* mode = devMode_ ? static_cast<DEVMODEW*>(GlobalLock(devMode_.Get())) : nullptr;
    if (mode) {
        // The report's orientation, whatever was chosen in the dialog.
        mode->dmOrientation = orientation == PrintOrientation::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        mode->dmFields |= DM_ORIENTATION;
    }
    HDC dc = CreateDCW(driver.c_str(), device.c_str(), nullptr, mode);
    const DWORD error = GetLastError();
    if (mode)
        GlobalUnlock(devMode_.Get());
    if (!dc)
        throw Error(L"Tiskárnu \u201E" + device + L"\u201C nelze použít (chyba " + std::to_wstring(error) + L").");
    return pelmora::ui::DcHandle(dc);
}

PrinterCanvas::PrinterCanvas(HDC dc) : dc_(dc) {}

PrinterCanvas::~PrinterCanvas() = default;

HFONT PrinterCanvas::FontFor(int height) {
    if (auto it = fonts_.find(height); it != fonts_.end())
        return it->second.Get();
    LOGFONTW lf{};
    lf.lfHeight = height;  // positive: the character cell's height, in the DC's units (0.1 mm)
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lstrcpynW(lf.lfFaceName, kFace, LF_FACESIZE);
    pelmora::ui::FontHandle font(CreateFontIndirectW(&lf));
    if (!font)
        throw Error(L"Unable to create the printer font");
    return (fonts_[height] = std::move(font)).Get();
}

HPEN PrinterCanvas::PenFor(int width) {
    if (auto it = pens_.find(width); it != pens_.end())
        return it->second.Get();
    pelmora::ui::PenHandle pen = pelmora::ui::SolidPen(width, RGB(0, 0, 0));
    if (!pen)
        throw Error(L"Unable to create the printer pen");
    return (pens_[width] = std::move(pen)).Get();
}

int PrinterCanvas::Measure(std::wstring_view text, int height) {
    font_.Select(FontFor(height));
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void PrinterCanvas::Draw(const PrintedPage& page) {
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
    int font = -1;
    int pen = -1;
    UINT align = GDI_ERROR;
    for (const PrintOp& op : page.Ops()) {
        if (op.kind == PrintOp::Kind::Line) {
            if (op.size != pen) {
                pen_.Select(PenFor(op.size));
                pen = op.size;
            }
            MoveToEx(dc_, op.x, -op.y, nullptr);
            LineTo(dc_, op.x2, -op.y2);
            continue;
        }
        if (op.size != font) {
            font_.Select(FontFor(op.size));
            font = op.size;
        }
        const UINT a = (op.align == PrintOp::Align::Right ? TA_RIGHT : TA_LEFT) | TA_TOP;
        if (a != align) {
            SetTextAlign(dc_, a);
            align = a;
        }
        ExtTextOutW(dc_, op.x, -op.y, 0, nullptr, op.text.data(), static_cast<UINT>(op.text.size()), nullptr);
    }
}

namespace {

PageSize PhysicalPageSize(HDC printerDc) {
    return PageSizeFromDevice(GetDeviceCaps(printerDc, PHYSICALWIDTH), GetDeviceCaps(printerDc, PHYSICALHEIGHT),
                              GetDeviceCaps(printerDc, LOGPIXELSX), GetDeviceCaps(printerDc, LOGPIXELSY));
}

// What the user sees of a job of more than one page: the progress window, with every other window
// of the program waiting for the job, the overview that prints included. A job of one page shows
// nothing.
class JobProgress {
public:
    JobProgress(HWND owner, int pages) : pages_(pages) {
        if (pages < 2)
            return;
        disabled_ = std::make_unique<ui::Application::ModalToAll>();
        progress_ = std::make_unique<PrintProgress>(owner);
        progress_->SetPage(1, pages);
        progress_->Show();
    }
    ~JobProgress() {
        // The others are enabled again before the progress window goes, so that the owner gets
        // the activation.
        disabled_.reset();
        progress_.reset();
    }
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // Before each page, and once after the last (pages + 1), the progress window hears the user;
    // false once the job is to stop.
    bool KeepGoing(int page) {
        if (!progress_)
            return true;
        if (page <= pages_)
            progress_->SetPage(page, pages_);
        const bool running = ui::Application::Instance().ProcessMessages();
        return running && !progress_->Cancelled();
    }

private:
    int pages_;
    std::unique_ptr<ui::Application::ModalToAll> disabled_;
    std::unique_ptr<PrintProgress> progress_;
};

// The job itself, page by page; false when the user stopped it (it is aborted then).
bool PrintPages(HDC printerDc,
                const GridPrintLayout& layout,
                PrinterCanvas& canvas,
                const std::wstring& title,
                JobProgress& progress) {
    const int pages = layout.PageCount();
    PrintJob job(printerDc, title);
    PrintedPage printed;
    for (int p = 1; p <= pages; ++p) {
        if (!progress.KeepGoing(p)) {
            job.Abort();
            return false;
        }
        job.StartPage(p);
        // Some drivers reset the mapping at each page.
        SetMapMode(printerDc, MM_LOMETRIC);
        layout.LayoutPage(p, printed);
        canvas.Draw(printed);
        job.EndPage(p);
    }
    if (!progress.KeepGoing(pages + 1)) {
        job.Abort();
        return false;
    }
    job.End();
    return true;
}

}  // namespace

bool PrintGridContent(HDC printerDc, const StringGridContent& content, const std::wstring& title, HWND progressOwner) {
    const PageSize page = PhysicalPageSize(printerDc);
    SetMapMode(printerDc, MM_LOMETRIC);
    PrinterCanvas canvas(printerDc);
    // Refuses a page too short for a row before any job exists.
    const GridPrintLayout layout(
        content, page, title, [&canvas](std::wstring_view text, int height) { return canvas.Measure(text, height); });
    if (layout.PageCount() == 0)
        return true;
    JobProgress progress(progressOwner, layout.PageCount());
    return PrintPages(printerDc, layout, canvas, title, progress);
}

}  // namespace pelmora
