#pragma once
// The standard controls that the login dialog is made of: labels, text edits, push buttons and a
// check box, each a wrapped Win32 control placed by its parent in 96-dpi design units.
#include <windows.h>

#include <functional>
#include <string>

#include "ui/Window.h"

namespace pelmora::app {

// A design rectangle: left, top, width and height at 96 dpi.
struct DesignRect {
    int left = 0, top = 0, width = 0, height = 0;
};

class DialogControl : public pelmora::ui::Window {
public:
    const DesignRect& Design() const { return design_; }
    // Places the control at its design rectangle for the window's current DPI.
    void Place();

protected:
    void CreateAt(const wchar_t* className,
                  const std::wstring& text,
                  DWORD style,
                  DWORD exStyle,
                  pelmora::ui::Window& parent,
                  UINT id,
                  DesignRect design);

private:
    DesignRect design_;
};

class Label : public DialogControl {
public:
    void Create(pelmora::ui::Window& parent, UINT id, const std::wstring& caption, DesignRect design);
};

class TextEdit : public DialogControl {
public:
    void Create(pelmora::ui::Window& parent, UINT id, DesignRect design);
};

class PushButton : public DialogControl {
public:
    // isDefault: the button that Enter presses (drawn with the default frame).
    void Create(pelmora::ui::Window& parent, UINT id, const std::wstring& caption, DesignRect design, bool isDefault);
    std::function<void()> onClick;

protected:
    void OnCommand(int code) override;
};

class CheckBox : public DialogControl {
public:
    void Create(pelmora::ui::Window& parent, UINT id, const std::wstring& caption, DesignRect design);
    bool Checked() const;
    void SetChecked(bool checked);
};

}  // namespace pelmora::app
