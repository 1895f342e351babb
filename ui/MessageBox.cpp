#include "ui/MessageBox.h"

#include <utility>

namespace pelmora::ui {

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    if (Hook()) {
        // A copy: the hook may replace itself while it runs.
        MessageBoxHook hook = Hook();
        return hook(MessageBoxCall{owner, caption, text, flags});
    }
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

}  // namespace pelmora::ui
