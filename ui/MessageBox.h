#pragma once
// The system's message box behind every box of the program: its own refusals and confirmations,
// the host's questions and the application-wide error display all come here through
// Application::ShowBox, so that a test can see each box (owner, caption, text, flags) and answer
// it instead of a user.
#include <windows.h>

#include <functional>
#include <string>

namespace pelmora::ui {

struct MessageBoxCall {
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;
    UINT flags = 0;  // buttons, icon, default button, as for MessageBoxW
};

// Answers a box instead of the real MessageBoxW: returns the button code (IDOK, IDYES, ...).
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;

// Shows the box (MessageBoxW) unless a hook is set; returns the pressed button's code.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// Sets the hook (empty: the real box again); returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace pelmora::ui
