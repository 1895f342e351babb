#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/MenuBar.h"

namespace pelmora::ui {

namespace {
constexpr wchar_t kFormClass[] = L"PelmoraForm";
}

Form::~Form() {
    if (Hwnd())
        Application::Instance().RemoveDialogWindow(Hwnd());
    if (Application::Instance().MainForm() == this)
        Application::Instance().SetMainForm(nullptr);
}

void Form::Create(const FormArgs& args) {
    RegisterWindowClass(kFormClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    minWidth96_ = args.minWidth96;
    minHeight96_ = args.minHeight96;
    dialogKeys_ = args.dialogKeys;
    if (args.background != CLR_INVALID)
        background_ = SolidBrush(args.background);

    // Normal bounds centred on the work area of the primary monitor, at its DPI.
    const UINT dpi = GetDpiForSystem();
    const int w = MulDiv(args.width96, static_cast<int>(dpi), 96);
    const int h = MulDiv(args.height96, static_cast<int>(dpi), 96);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + (work.right - work.left - w) / 2;
    const int y = work.top + (work.bottom - work.top - h) / 2;
    CreateCustom(kFormClass, args.caption, args.style | WS_CLIPCHILDREN, args.exStyle | WS_EX_CONTROLPARENT,
                 RECT{x, y, x + w, y + h}, nullptr, args.owner);
    // The window may have come up on a monitor of another DPI than the system's.
    if (Dpi() != dpi) {
        const int w2 = Px(args.width96), h2 = Px(args.height96);
        SetWindowPos(Hwnd(), nullptr, x, y, w2, h2, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetFont(args.font);
    ApplyFonts();
    if (dialogKeys_)
        Application::Instance().AddDialogWindow(Hwnd());
}

void Form::Show() {
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
}

void Form::ShowMaximized() {
    ShowWindow(Hwnd(), SW_SHOWMAXIMIZED);
}

void Form::ShowModal(HWND focus) {
    if (modal_ || !Hwnd())
        return;
    const HWND previousActive = GetActiveWindow();
    Application::ModalToAll modal(Hwnd());
    modal_ = true;
    closeRequested_ = false;
    Show();
    if (focus)
        SetFocus(focus);

    MSG msg;
    while (!closeRequested_ && Hwnd()) {
        const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0) {
            // The program is ending: the outer loop must see WM_QUIT too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (r == -1)
            break;
        Application::Instance().ProcessMessage(msg);
    }

    // The others are enabled before this form goes, so that the activation returns to them.
    modal.Release();
    modal_ = false;
    if (Hwnd())
        Hide();
    if (previousActive && previousActive != Hwnd() && IsWindow(previousActive))
        SetActiveWindow(previousActive);
}

void Form::Hide() {
    ShowWindow(Hwnd(), SW_HIDE);
}

void Form::Close() {
    SendMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

HACCEL Form::Accelerators() const {
    return menu_ ? menu_->Accelerators() : nullptr;
}

void Form::AttachMenu(MenuBar& menu) {
    menu_ = &menu;
    menu.SetDpi(Dpi());
    menu.Attach(Hwnd());
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (const std::optional<LRESULT> handled = HandleMenuMessage(msg, wp, lp))
        return *handled;
    switch (msg) {
        case WM_GETMINMAXINFO:
            LimitTrackSize(*reinterpret_cast<MINMAXINFO*>(lp));
            return 0;
        case WM_DPICHANGED:
            MoveToDpi(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
            return 0;
        case WM_ERASEBKGND:
            if (EraseBackground(reinterpret_cast<HDC>(wp)))
                return 1;
            break;
        case WM_CLOSE:
            if (modal_) {
                // Ends the modal display; ShowModal hides the form once the others are enabled.
                closeRequested_ = true;
                return 0;
            }
            HandleClose();
            return 0;
        case DM_GETDEFID:
            return defaultButton_ ? MAKELRESULT(defaultButton_, DC_HASDEFID) : 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT)
                ShowHintOf(reinterpret_cast<HWND>(wp));
            break;
        case WM_DESTROY:
            HandleDestroy();
            break;
        default:
            break;
    }
    return DefaultHandler(msg, wp, lp);
}

std::optional<LRESULT> Form::HandleMenuMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (!menu_)
        return std::nullopt;
    switch (msg) {
        case WM_COMMAND:
            // Menu items (code 0) and accelerators (code 1) have no control window.
            if (lp == 0 && HIWORD(wp) <= 1 && menu_->HandleCommand(LOWORD(wp)))
                return 0;
            break;
        case WM_MENUSELECT:
            menu_->HandleMenuSelect(wp, lp);
            return 0;
        case WM_MEASUREITEM:
            if (reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlType == ODT_MENU &&
                menu_->MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lp)))
                return TRUE;
            break;
        case WM_DRAWITEM:
            if (reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlType == ODT_MENU &&
                menu_->DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)))
                return TRUE;
            break;
        case WM_MENUCHAR:
            if (const LRESULT r = menu_->HandleMenuChar(LOWORD(wp), reinterpret_cast<HMENU>(lp)))
                return r;
            break;
        default:
            break;
    }
    return std::nullopt;
}

void Form::LimitTrackSize(MINMAXINFO& mmi) const {
    if (minWidth96_)
        mmi.ptMinTrackSize.x = Px(minWidth96_);
    if (minHeight96_)
        mmi.ptMinTrackSize.y = Px(minHeight96_);
}

void Form::MoveToDpi(UINT dpi, const RECT& suggested) {
    ChangeDpi(dpi);
    if (menu_)
        menu_->SetDpi(dpi);
    SetWindowPos(Hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form::EraseBackground(HDC dc) const {
    if (!background_)
        return false;
    RECT rc = ClientRect();
    FillRect(dc, &rc, background_.Get());
    return true;
}

void Form::HandleClose() {
    // Not while the host works on a call: the window would go under the waiting command.
    if (Application::Instance().Busy() || !CanClose())
        return;
    if (Application::Instance().MainForm() == this)
        Application::Instance().Terminate();
    else
        Hide();
}

void Form::ShowHintOf(HWND hwnd) {
    // Every mouse move over this form passes here (children hand WM_SETCURSOR to their parents):
    // the application's hint follows the window under the mouse.
    Window* under = FromHwnd(hwnd);
    Application::Instance().SetHint(under ? under->EffectiveHint() : std::wstring());
}

void Form::HandleDestroy() {
    Application::Instance().RemoveDialogWindow(Hwnd());
    // However the main form goes (not only through WM_CLOSE), the program must not run on without
    // a window.
    if (Application::Instance().MainForm() == this)
        Application::Instance().Terminate();
}

}  // namespace pelmora::ui
