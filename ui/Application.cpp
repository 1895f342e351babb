#include "ui/Application.h"

#include <algorithm>
#include <utility>

#include "core/Error.h"
#include "ui/Form.h"
#include "ui/MessageBox.h"

namespace pelmora::ui {

Application& Application::Instance() {
    static Application app;
    return app;
}

void Application::SetHint(const std::wstring& hint) {
    if (hint == hint_)
        return;
    hint_ = hint;
    // A copy: a listener may remove itself.
    auto listeners = hintListeners_;
    for (auto& [id, listener] : listeners)
        listener(hint_);
}

int Application::AddHintListener(std::function<void(const std::wstring&)> listener) {
    int id = nextListener_++;
    hintListeners_[id] = std::move(listener);
    return id;
}

void Application::RemoveHintListener(int id) {
    hintListeners_.erase(id);
}

void Application::AddDialogWindow(HWND hwnd) {
    if (std::find(dialogWindows_.begin(), dialogWindows_.end(), hwnd) == dialogWindows_.end())
        dialogWindows_.push_back(hwnd);
}

void Application::RemoveDialogWindow(HWND hwnd) {
    std::erase(dialogWindows_, hwnd);
}

namespace {
std::wstring Widen(const char* text) {
    if (!text || !*text)
        return {};
    // what() is UTF-8 for our own errors and plain ASCII for the library's; anything else is
    // taken as the ANSI code page.
    for (UINT cp : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(cp, flags, text, -1, nullptr, 0);
        if (n > 0) {
            std::wstring out(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(cp, flags, text, -1, out.data(), n);
            out.resize(static_cast<size_t>(n - 1));
            return out;
        }
    }
    return {};
}
}  // namespace

std::wstring Application::ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const pelmora::Error& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return Widen(e.what());
    } catch (...) {
        return L"Unknown error";
    }
}

HWND Application::WorkingWindow() const {
    HWND active = GetActiveWindow();
    if (active && IsWindowVisible(active) && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId())
        return active;
    if (mainForm_ && mainForm_->Hwnd() && IsWindowVisible(mainForm_->Hwnd()))
        return mainForm_->Hwnd();
    return nullptr;
}

BOOL CALLBACK Application::ModalToAll::DisableOne(HWND hwnd, LPARAM lp) {
    auto* self = reinterpret_cast<ModalToAll*>(lp);
    if (hwnd != self->keep_ && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        self->disabled_.push_back(hwnd);
    }
    return TRUE;
}

Application::ModalToAll::ModalToAll(HWND keep) : keep_(keep) {
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(this));
}

void Application::ModalToAll::Release() {
    for (HWND hwnd : std::exchange(disabled_, {})) {
        if (IsWindow(hwnd))
            EnableWindow(hwnd, TRUE);
    }
}

namespace {
BOOL CALLBACK FindTopmost(HWND hwnd, LPARAM lp) {
    if (IsWindowVisible(hwnd) && (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
        *reinterpret_cast<bool*>(lp) = true;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

bool Application::TopmostWindowShown() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FindTopmost, reinterpret_cast<LPARAM>(&found));
    return found;
}

int Application::ShowBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
    // Owned by the window the user works in, so that it comes up in front of it; the box disables
    // and enables its owner itself, and the activation returns there.
    const HWND owner = WorkingWindow();
    if (TopmostWindowShown())
        flags |= MB_TOPMOST;
    ModalToAll modal(owner);
    return ShowMessageBox(owner, text, caption, flags);
}

void Application::ShowException(std::exception_ptr error) noexcept {
    try {
        // On top even while no always-on-top window is shown: the error may come up as one is being
        // shown (the login dialog after a failed automatic login).
        ShowBox(ExceptionText(error), title_, MB_OK | MB_ICONERROR | MB_TOPMOST);
    } catch (...) {
        // Nothing may leave the error display: it runs inside window procedures.
    }
}

void Application::ProcessMessage(MSG& msg) {
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        for (HWND hwnd = msg.hwnd; hwnd; hwnd = hwnd == root ? nullptr : GetParent(hwnd)) {
            if (Window* window = Window::FromHwnd(hwnd); window && window->PreviewKey(msg))
                return;
        }
        if (auto* form = dynamic_cast<Form*>(Window::FromHwnd(root))) {
            if (HACCEL accel = form->Accelerators(); accel && TranslateAcceleratorW(root, accel, &msg))
                return;
        }
        // A copy: a dialog window may go away while it handles the message.
        const std::vector<HWND> dialogs = dialogWindows_;
        for (HWND dialog : dialogs) {
            if (IsWindow(dialog) && (dialog == msg.hwnd || IsChild(dialog, msg.hwnd)) && IsDialogMessageW(dialog, &msg))
                return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

bool Application::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        ProcessMessage(msg);
    }
    return true;
}

int Application::Run() {
    MSG msg;
    for (;;) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0)
            return static_cast<int>(msg.wParam);
        if (r == -1)
            return 1;
        ProcessMessage(msg);
    }
}

void Application::Terminate() {
    PostQuitMessage(0);
}

}  // namespace pelmora::ui
