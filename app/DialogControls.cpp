/*
 * Wraps the Win32 static, edit and button controls used by the login dialog. Each Create picks a
 * window class and styles and hands them to CreateAt, which stores the 96-dpi design rectangle,
 * creates the control visible and places it. Place turns the stored rectangle into pixels with Px,
 * so calling it again re-derives the bounds from the same design values. Push buttons forward
 * BN_CLICKED to onClick, and the check box reads and sets its state through button messages.
 */
#include "app/DialogControls.h"

#include <commctrl.h>

namespace pelmora::app {

void DialogControl::CreateAt(const wchar_t* className,
                             const std::wstring& text,
                             DWORD style,
                             DWORD exStyle,
                             pelmora::ui::Window& parent,
                             UINT id,
                             DesignRect design) {
    // Stored before the control exists, because Place reads design_ both now and on any later
    // call.
    design_ = design;
    CreateControl(className, text, style | WS_VISIBLE, exStyle, parent, id);
    Place();
}

void DialogControl::Place() {
    // Right and bottom are summed in design units and then converted, so each edge goes through Px
    // once.
    SetBounds(
        RECT{Px(design_.left), Px(design_.top), Px(design_.left + design_.width), Px(design_.top + design_.height)});
}

void Label::Create(pelmora::ui::Window& parent, UINT id, const std::wstring& caption, DesignRect design) {
    CreateAt(WC_STATICW, caption, SS_LEFT | SS_NOPREFIX, 0, parent, id, design);
}

void TextEdit::Create(pelmora::ui::Window& parent, UINT id, DesignRect design) {
    CreateAt(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, parent, id, design);
}

void PushButton::Create(pelmora::ui::Window& parent,
                        UINT id,
                        const std::wstring& caption,
                        DesignRect design,
                        bool isDefault) {
    CreateAt(WC_BUTTONW, caption, WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, parent, id, design);
}

void PushButton::OnCommand(int code) {
    // An empty onClick is skipped, since calling an empty std::function throws.
    if (code == BN_CLICKED && onClick) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = onClick;
        handler();
    }
}

void CheckBox::Create(pelmora::ui::Window& parent, UINT id, const std::wstring& caption, DesignRect design) {
    CreateAt(WC_BUTTONW, caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, parent, id, design);
}

bool CheckBox::Checked() const {
    // Only BST_CHECKED counts as checked; any other state reads as false.
    return SendMessageW(Hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::SetChecked(bool checked) {
    SendMessageW(Hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace pelmora::app
