#pragma once
// The main-menu bar ("bar manager"): sub-menus of items that have a name, a caption, a hint, a
// visible, enabled and checked state, a check style (a click toggles the mark before the handler
// runs), a "starts a group" separator and an optional shortcut. Items can be added and destroyed at
// run time; an update bracket collects changes into one rebuild of the Win32 menus, which also
// leaves hidden items out (a Win32 menu has no hidden items).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Font.h"
#include "ui/Handle.h"

namespace pelmora::ui {

class MenuBar;
class SubMenu;

class MenuItem;
using MenuClick = std::function<void(MenuItem&)>;

struct MenuItemArgs {
    std::wstring name{};
    std::wstring caption{};
    std::wstring hint{};
    bool checkStyle = false;
    bool checked = false;
    bool beginGroup = false;
    bool visible = true;
    bool enabled = true;
    MenuClick onClick{};
    // A fixed command identifier (below 1000, for items that other programs address by
    // WM_COMMAND); 0: the next free one from 1000 on.
    UINT id = 0;
};

class MenuItem {
public:
    const std::wstring& Name() const { return name_; }
    const std::wstring& Caption() const { return caption_; }
    const std::wstring& Hint() const { return hint_; }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    bool Checked() const { return checked_; }
    bool CheckStyle() const { return checkStyle_; }
    bool BeginGroup() const { return beginGroup_; }
    UINT Id() const { return id_; }
    SubMenu& Parent() const { return *parent_; }
    const std::wstring& ShortcutText() const { return shortcutText_; }

    void SetCaption(std::wstring caption);
    void SetHint(std::wstring hint) { hint_ = std::move(hint); }
    void SetVisible(bool visible);
    void SetEnabled(bool enabled);
    void SetChecked(bool checked);
    // A key that clicks the item (virtual-key flags FALT/FCONTROL/FSHIFT and key), shown as text.
    void SetShortcut(std::wstring text, BYTE modifiers, WORD key);

    // As the user's click: nothing when hidden or disabled; a check item toggles its mark first.
    void Click();

private:
    friend class MenuBar;
    friend class SubMenu;
    MenuItem(MenuBar& bar, SubMenu& parent, UINT id, MenuItemArgs args);

    MenuBar* bar_;
    SubMenu* parent_;
    UINT id_;
    std::wstring name_, caption_, hint_, shortcutText_;
    bool checkStyle_, checked_, beginGroup_, visible_, enabled_;
    BYTE shortcutModifiers_ = 0;
    WORD shortcutKey_ = 0;
    MenuClick onClick_;
};

class SubMenu {
public:
    const std::wstring& Name() const { return name_; }
    const std::wstring& Caption() const { return caption_; }
    const std::wstring& Hint() const { return hint_; }
    void SetHint(std::wstring hint) { hint_ = std::move(hint); }
    // The items in menu order (hidden ones included).
    std::vector<MenuItem*> Items() const;
    HMENU Handle() const { return popup_; }

private:
    friend class MenuBar;
    SubMenu(std::wstring name, std::wstring caption) : name_(std::move(name)), caption_(std::move(caption)) {}

    std::wstring name_, caption_, hint_;
    HMENU popup_ = nullptr;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

class MenuBar {
public:
    MenuBar();
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    SubMenu& AddSubMenu(std::wstring name, std::wstring caption);
    // Appends an item; a name already in the bar (compared without regard to case) is an error.
    MenuItem& AddItem(SubMenu& menu, MenuItemArgs args);
    // Destroys an item; one whose click is running goes when the click returns.
    void DestroyItem(MenuItem& item);

    // Names compared without regard to case.
    MenuItem* FindItem(std::wstring_view name) const;
    SubMenu* FindSubMenu(std::wstring_view name) const;
    MenuItem* ItemById(UINT id) const;

    // Changes inside the bracket are shown at its end, in one rebuild and redraw.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    class UpdateScope {
    public:
        explicit UpdateScope(MenuBar& bar) : bar_(bar) { bar_.BeginUpdate(); }
        ~UpdateScope() { bar_.EndUpdate(); }
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;

    private:
        MenuBar& bar_;
    };

    // Puts the bar on a window (SetMenu); the window then routes its messages here.
    void Attach(HWND hwnd);
    // The face the items are drawn in (they are owner-drawn), for the window's DPI.
    void SetFont(const FontSpec& font);
    void SetDpi(UINT dpi);
    HMENU Handle() const { return bar_; }
    HACCEL Accelerators();

    // Window messages: WM_COMMAND of a menu item or accelerator, WM_MENUSELECT (the hint),
    // owner-drawn items and their mnemonics.
    bool HandleCommand(UINT id);
    void HandleMenuSelect(WPARAM wp, LPARAM lp);
    bool MeasureItem(MEASUREITEMSTRUCT& mis);
    bool DrawItem(DRAWITEMSTRUCT& dis);
    // WM_MENUCHAR: the item whose mnemonic is ch (owner-drawn items have none of their own).
    LRESULT HandleMenuChar(wchar_t ch, HMENU menu);

private:
    friend class MenuItem;
    // What an owner-drawn entry shows; rebuilt with the menus.
    struct Entry {
        bool onBar = false;
        std::wstring caption;
        std::wstring shortcut;
        HMENU menu = nullptr;
    };
    void Changed();
    void Rebuild();
    void CheckName(const std::wstring& name) const;
    void Append(HMENU menu,
                UINT flags,
                UINT_PTR id,
                const std::wstring& caption,
                const std::wstring& shortcut,
                bool onBar);
    HFONT MenuFont();

    HWND hwnd_ = nullptr;
    HMENU bar_ = nullptr;
    AcceleratorHandle accel_;
    bool accelDirty_ = true;
    static constexpr UINT kFirstAutomaticId = 1000;
    std::vector<std::unique_ptr<SubMenu>> menus_;
    UINT nextId_ = kFirstAutomaticId;
    int updating_ = 0;
    bool dirty_ = false;
    int clicking_ = 0;
    std::vector<std::unique_ptr<MenuItem>> doomed_;
    std::vector<std::unique_ptr<Entry>> entries_;
    FontSpec fontSpec_{L"Segoe UI", 9};
    UINT dpi_ = 96;
    Font font_;
};

}  // namespace pelmora::ui
