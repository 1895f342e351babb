#include "ui/MessageBox.h"

#include <string_view>
#include <utility>

namespace pelmora::ui {

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
// The box being shown on top: the first dialog that comes up on this thread while it is being
// shown. MessageBoxW is asked with MB_TOPMOST as well, but not every system sets the box on top
// for it (Wine 8 does not).
thread_local HHOOK topmostHook = nullptr;

LRESULT CALLBACK SetBoxOnTop(int code, WPARAM wp, LPARAM lp) {
    const HHOOK hook = topmostHook;
    if (code == HCBT_ACTIVATE && hook) {
        HWND box = reinterpret_cast<HWND>(wp);
        wchar_t className[16] = {};
        if (GetClassNameW(box, className, 16) && std::wstring_view(className) == L"#32770") {
            SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            topmostHook = nullptr;
            UnhookWindowsHookEx(hook);
        }
    }
    return CallNextHookEx(hook, code, wp, lp);
}
}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    if (Hook()) {
        // A copy: the hook may replace itself while it runs.
        MessageBoxHook hook = Hook();
        return hook(MessageBoxCall{owner, caption, text, flags});
    }
    if ((flags & MB_TOPMOST) && !topmostHook)
        topmostHook = SetWindowsHookExW(WH_CBT, SetBoxOnTop, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    if (topmostHook) {
        UnhookWindowsHookEx(topmostHook);
        topmostHook = nullptr;
    }
    return answer;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

}  // namespace pelmora::ui
