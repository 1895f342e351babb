#pragma once
// A top-level window of the program: caption, size in 96-dpi units centred on the screen, a minimum
// size, its own font, a menu bar, keyboard handling like a dialog's, and the platform's close
// behaviour (closing the main form ends the application, other forms are hidden).
#include <windows.h>

#include <optional>
#include <string>

#include "ui/Gdi.h"
#include "ui/Window.h"

namespace pelmora::ui {

class MenuBar;

struct FormArgs {
    std::wstring caption;
    int width96 = 640;
    int height96 = 480;
    int minWidth96 = 0;
    int minHeight96 = 0;
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    FontSpec font{L"Tahoma", 8};
    // Tab, Enter, Esc and mnemonics work as in a dialog (the message loop runs IsDialogMessageW).
    bool dialogKeys = false;
    COLORREF background = CLR_INVALID;  // CLR_INVALID: the system's button face
};

class Form : public Window {
public:
    Form() = default;
    ~Form() override;

    // Creates the window hidden, with its normal bounds centred on the screen.
    void Create(const FormArgs& args);
    void Show();
    void ShowMaximized();
    void Hide();
    // As the close box: the main form ends the application, any other form is hidden.
    void Close();

    MenuBar* Menu() const { return menu_; }
    HACCEL Accelerators() const;

    // Shows the form above every other window of the program, which take no input meanwhile (the
    // login dialog and other modal forms included), puts the focus on focus, and returns when the
    // form has been closed (hidden again); the window that was active before is active again.
    void ShowModal(HWND focus);
    bool Modal() const { return modal_; }

    // The button that Enter presses when dialog keys are on (0: none).
    void SetDefaultButton(UINT id) { defaultButton_ = id; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    // The menu bar attached by the derived form (it routes WM_COMMAND and WM_MENUSELECT to it).
    void AttachMenu(MenuBar& menu);
    // WM_CLOSE; false keeps the form as it is.
    virtual bool CanClose() { return true; }

private:
    // The menu bar's messages: commands of its items and accelerators, hints, owner-drawn items and
    // mnemonics. nullopt: not the menu's.
    std::optional<LRESULT> HandleMenuMessage(UINT msg, WPARAM wp, LPARAM lp);
    void LimitTrackSize(MINMAXINFO& mmi) const;
    void MoveToDpi(UINT dpi, const RECT& suggested);
    // false: no background of its own, the class brush paints it.
    bool EraseBackground(HDC dc) const;
    // WM_CLOSE, as from the close box.
    void HandleClose();
    void ShowHintOf(HWND hwnd);
    void HandleDestroy();

    MenuBar* menu_ = nullptr;
    int minWidth96_ = 0;
    int minHeight96_ = 0;
    UINT defaultButton_ = 0;
    bool dialogKeys_ = false;
    bool modal_ = false;
    bool closeRequested_ = false;
    BrushHandle background_;
};

}  // namespace pelmora::ui
