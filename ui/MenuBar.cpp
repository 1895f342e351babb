/*
 * Keeps menu items and sub-menus as objects owned by the bar and regenerates the Win32 menus from
 * them. Each setter and each add or destroy call goes through Changed, which rebuilds at once
 * unless a BeginUpdate bracket is open; in that case EndUpdate rebuilds once. Rebuild makes
 * owner-drawn entries and stores Entry pointers as item data, which MeasureItem, DrawItem and
 * HandleMenuChar read back. Commands arrive by id through HandleCommand, which calls the item's
 * Click, and the accelerator table is rebuilt lazily from item shortcuts.
 */
#include "ui/MenuBar.h"

#include <algorithm>

#include "core/Error.h"
#include "core/ScopeExit.h"
#include "ui/Application.h"

namespace pelmora::ui {

namespace {
// Ordinal, case-insensitive comparison that does not depend on the user's locale; it is used for
// both item and sub-menu names.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Works from the last position down so positions stay valid. RemoveMenu only detaches sub-menus,
// which the bar needs because its popups are reused on each rebuild; DeleteMenu would destroy
// them.
void ClearMenu(HMENU menu, bool keepPopups) {
    for (int n = GetMenuItemCount(menu); n > 0; --n) {
        if (keepPopups)
            RemoveMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
        else
            DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
    }
}
}  // namespace

MenuItem::MenuItem(MenuBar& bar, SubMenu& parent, UINT id, MenuItemArgs args)
    : bar_(&bar),
      parent_(&parent),
      id_(id),
      name_(std::move(args.name)),
      caption_(std::move(args.caption)),
      hint_(std::move(args.hint)),
      checkStyle_(args.checkStyle),
      checked_(args.checked),
      beginGroup_(args.beginGroup),
      visible_(args.visible),
      enabled_(args.enabled),
      onClick_(std::move(args.onClick)) {}

// Rebuilds even when the caption is unchanged, unlike the other setters.
void MenuItem::SetCaption(std::wstring caption) {
    caption_ = std::move(caption);
    bar_->Changed();
}

void MenuItem::SetVisible(bool visible) {
    if (visible_ != visible) {
        visible_ = visible;
        bar_->Changed();
    }
}

void MenuItem::SetEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        bar_->Changed();
    }
}

void MenuItem::SetChecked(bool checked) {
    if (checked_ != checked) {
        checked_ = checked;
        bar_->Changed();
    }
}

void MenuItem::SetShortcut(std::wstring text, BYTE modifiers, WORD key) {
    shortcutText_ = std::move(text);
    shortcutModifiers_ = modifiers;
    shortcutKey_ = key;
    // Marks the accelerator table stale; Accelerators builds it again on its next call.
    bar_->accelDirty_ = true;
    bar_->Changed();
}

void MenuItem::Click() {
    if (!visible_ || !enabled_)
        return;
    MenuBar& bar = *bar_;
    // The handler may destroy this very item (closing a company removes its own button): the
    // bar keeps destroyed items alive until the outermost click has returned.
    ++bar.clicking_;
    const auto done = pelmora::MakeScopeExit([&bar] {
        if (--bar.clicking_ == 0)
            bar.doomed_.clear();
    });
    // The mark toggles before the handler runs, so the handler sees the new state.
    if (checkStyle_)
        SetChecked(!checked_);
    if (onClick_) {
        MenuClick handler = onClick_;
        handler(*this);
    }
}

std::vector<MenuItem*> SubMenu::Items() const {
    std::vector<MenuItem*> out;
    out.reserve(items_.size());
    for (const auto& item : items_)
        out.push_back(item.get());
    return out;
}

MenuBar::MenuBar() {
    bar_ = CreateMenu();
    if (!bar_)
        throw pelmora::Error(L"Unable to create the menu bar");
}

MenuBar::~MenuBar() {
    // A menu that still belongs to a window goes with the window; ours only if it is free.
    if (hwnd_ && IsWindow(hwnd_) && GetMenu(hwnd_) == bar_)
        SetMenu(hwnd_, nullptr);
    // IsMenu skips the destroy when the handle is no longer valid, for instance after the window
    // destroyed it along with itself.
    if (IsMenu(bar_))
        DestroyMenu(bar_);
}

SubMenu& MenuBar::AddSubMenu(std::wstring name, std::wstring caption) {
    CheckName(name);
    auto menu = std::unique_ptr<SubMenu>(new SubMenu(std::move(name), std::move(caption)));
    menu->popup_ = CreatePopupMenu();
    if (!menu->popup_)
        throw pelmora::Error(L"Unable to create a menu");
    menus_.push_back(std::move(menu));
    Changed();
    return *menus_.back();
}

MenuItem& MenuBar::AddItem(SubMenu& menu, MenuItemArgs args) {
    CheckName(args.name);
    UINT id = args.id;
    // A caller's id must be below 1000 and unused. Id 0 takes nextId_, so the first automatic item
    // gets 1000 and the next 1001; automatic ids are not handed out again after a destroy.
    if (id != 0) {
        if (id >= kFirstAutomaticId || ItemById(id))
            throw pelmora::Error(L"The menu command " + std::to_wstring(id) + L" is taken");
    } else {
        if (nextId_ >= 0xF000)  // above are the system commands
            throw pelmora::Error(L"Too many menu items");
        id = nextId_++;
    }
    auto item = std::unique_ptr<MenuItem>(new MenuItem(*this, menu, id, std::move(args)));
    menu.items_.push_back(std::move(item));
    Changed();
    return *menu.items_.back();
}

// An empty name may be used any number of times. A non-empty name must differ from every item name
// and every sub-menu name, because both share one name space.
void MenuBar::CheckName(const std::wstring& name) const {
    if (name.empty())
        return;
    if (FindItem(name) || FindSubMenu(name))
        throw pelmora::Error(L"A component named " + name + L" already exists");
}

// An item missing from its parent's list is ignored. Outside a click, the item is freed when
// doomed leaves scope, after the rebuild; during a click it waits in doomed_.
void MenuBar::DestroyItem(MenuItem& item) {
    auto& items = item.parent_->items_;
    auto it = std::find_if(items.begin(), items.end(), [&item](const auto& p) { return p.get() == &item; });
    if (it == items.end())
        return;
    std::unique_ptr<MenuItem> doomed = std::move(*it);
    items.erase(it);
    if (doomed->shortcutKey_)
        accelDirty_ = true;
    if (clicking_ > 0)
        doomed_.push_back(std::move(doomed));
    Changed();
}

MenuItem* MenuBar::FindItem(std::wstring_view name) const {
    for (const auto& menu : menus_) {
        for (const auto& item : menu->items_) {
            if (SameName(item->name_, name))
                return item.get();
        }
    }
    return nullptr;
}

SubMenu* MenuBar::FindSubMenu(std::wstring_view name) const {
    for (const auto& menu : menus_) {
        if (SameName(menu->name_, name))
            return menu.get();
    }
    return nullptr;
}

MenuItem* MenuBar::ItemById(UINT id) const {
    for (const auto& menu : menus_) {
        for (const auto& item : menu->items_) {
            if (item->id_ == id)
                return item.get();
        }
    }
    return nullptr;
}

void MenuBar::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored; only the outermost end rebuilds, and
    // only if something changed inside the bracket.
    if (updating_ > 0 && --updating_ == 0 && dirty_)
        Rebuild();
}

void MenuBar::Attach(HWND hwnd) {
    // hwnd_ is set before the rebuild so the rebuild, and later measuring, use this window.
    hwnd_ = hwnd;
    Rebuild();
    SetMenu(hwnd, bar_);
}

void MenuBar::Changed() {
    dirty_ = true;
    if (updating_ == 0)
        Rebuild();
}

// The Win32 menus anew from the items: hidden items left out, a separator above each visible
// item that starts a group after other visible items.
void MenuBar::Rebuild() {
    dirty_ = false;
    ClearMenu(bar_, true);
    // The old entries are freed when this function returns, by which point every remaining item's
    // data points into the new entries_.
    std::vector<std::unique_ptr<Entry>> old = std::move(entries_);  // in use until the items are replaced
    entries_.clear();
    for (const auto& menu : menus_) {
        ClearMenu(menu->popup_, false);
        bool any = false;
        for (const auto& item : menu->items_) {
            if (!item->visible_)
                continue;
            // Example: visible A, visible B (starts a group), hidden C (starts a group), visible D
            // gives A, separator, B, D. A group start that is the first visible item gets no
            // separator.
            if (item->beginGroup_ && any)
                AppendMenuW(menu->popup_, MF_SEPARATOR, 0, nullptr);
            const UINT state = (item->checked_ ? MFS_CHECKED : 0u) | (item->enabled_ ? 0u : MFS_GRAYED);
            Append(menu->popup_, state, item->id_, item->caption_, item->shortcutText_, false);
            any = true;
        }
        // Each popup is appended to the bar after its own items, so the bar lists sub-menus in the
        // order they were added.
        Append(bar_, 0, reinterpret_cast<UINT_PTR>(menu->popup_), menu->caption_, L"", true);
    }
    if (hwnd_ && IsWindow(hwnd_))
        DrawMenuBar(hwnd_);
}

// Owner-drawn (in the menu font), and with the text as well, so that the menu reads the same
// to GetMenuStringW, screen readers and the system's own mnemonic search.
void MenuBar::Append(HMENU menu,
                     UINT state,
                     UINT_PTR id,
                     const std::wstring& caption,
                     const std::wstring& shortcut,
                     bool onBar) {
    auto entry = std::make_unique<Entry>();
    entry->onBar = onBar;
    entry->caption = caption;
    entry->shortcut = shortcut;
    entry->menu = menu;
    // The text after the tab is only for text readers; drawing uses caption and shortcut from the
    // Entry.
    std::wstring text = shortcut.empty() ? caption : caption + L"\t" + shortcut;
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    // A bar entry carries a popup handle and a popup entry carries a command id; id can hold
    // either, which is why it is UINT_PTR.
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_DATA | (onBar ? MIIM_SUBMENU : MIIM_ID);
    mii.fType = MFT_OWNERDRAW;
    mii.fState = state;
    mii.dwTypeData = text.data();
    mii.dwItemData = reinterpret_cast<ULONG_PTR>(entry.get());
    if (onBar)
        mii.hSubMenu = reinterpret_cast<HMENU>(id);
    else
        mii.wID = static_cast<UINT>(id);
    InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &mii);
    entries_.push_back(std::move(entry));
}

void MenuBar::SetFont(const FontSpec& font) {
    fontSpec_ = font;
    // Resetting the font makes MenuFont create it again from the spec and the current DPI on the
    // next measure or draw.
    font_.Reset();
    Changed();
}

void MenuBar::SetDpi(UINT dpi) {
    if (dpi == 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    font_.Reset();
    // Owner-drawn items are measured once: new items make the system measure them again.
    Changed();
}

HFONT MenuBar::MenuFont() {
    if (!font_)
        font_ = Font(fontSpec_, dpi_);
    return font_.Get();
}

HACCEL MenuBar::Accelerators() {
    // The cached table is returned while no shortcut has changed; accelDirty_ starts true, so the
    // first call builds it. With no shortcuts the table is null.
    if (!accelDirty_)
        return accel_.Get();
    accelDirty_ = false;
    accel_.Reset();
    std::vector<ACCEL> table;
    for (const auto& menu : menus_) {
        for (const auto& item : menu->items_) {
            if (item->shortcutKey_)
                table.push_back(ACCEL{static_cast<BYTE>(item->shortcutModifiers_ | FVIRTKEY), item->shortcutKey_,
                                      static_cast<WORD>(item->id_)});
        }
    }
    if (!table.empty())
        accel_.Reset(CreateAcceleratorTableW(table.data(), static_cast<int>(table.size())));
    return accel_.Get();
}

// Any id that belongs to the bar returns true, even when the click is dropped, so the caller
// treats the command as handled.
bool MenuBar::HandleCommand(UINT id) {
    MenuItem* item = ItemById(id);
    if (!item)
        return false;
    // Dropped while the host works on a call (a check button keeps its mark).
    if (!Application::Instance().Busy())
        item->Click();
    return true;
}

// WM_MENUSELECT: https://learn.microsoft.com/windows/win32/menurc/wm-menuselect
void MenuBar::HandleMenuSelect(WPARAM wp, LPARAM lp) {
    const UINT flags = HIWORD(wp);
    const HMENU menu = reinterpret_cast<HMENU>(lp);
    std::wstring hint;
    if (flags == 0xFFFF && !menu) {
        // The menu closed.
    } else if (flags & MF_POPUP) {
        // For a popup, LOWORD is the sub-menu's position in the menu, not an id, so its handle is
        // fetched and matched against each sub-menu.
        HMENU popup = GetSubMenu(menu, LOWORD(wp));
        for (const auto& m : menus_) {
            if (m->popup_ == popup)
                hint = m->hint_;
        }
    } else if (!(flags & MF_SEPARATOR)) {
        if (MenuItem* item = ItemById(LOWORD(wp)))
            hint = item->hint_;
    }
    Application::Instance().SetHint(hint);
}

namespace {
// Scales 96-DPI units: at 144 DPI, Px(12, 144) is 18 pixels.
int Px(int units96, UINT dpi) {
    return MulDiv(units96, static_cast<int>(dpi), 96);
}

SIZE TextSize(HDC dc, const std::wstring& text) {
    RECT rc{};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// The mnemonic of a caption: the letter after a single '&'.
wchar_t Mnemonic(const std::wstring& caption) {
    // '&&' is an escaped ampersand and is skipped as a pair: in "Save && &Exit" the mnemonic is
    // 'E'. A trailing '&', or no '&', gives 0.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == L'&') {
            if (caption[i + 1] != L'&')
                return caption[i + 1];
            ++i;
        }
    }
    return 0;
}
}  // namespace

bool MenuBar::MeasureItem(MEASUREITEMSTRUCT& mis) {
    const auto* entry = reinterpret_cast<const Entry*>(mis.itemData);
    if (!entry)
        return false;
    SIZE caption{}, shortcut{};
    {
        // Measures on the window's DC with the same font that DrawItem selects, so the size fits
        // the drawn text.
        WindowDc dc(hwnd_);
        Selection font(dc.Get(), MenuFont());
        caption = TextSize(dc.Get(), entry->caption);
        shortcut = entry->shortcut.empty() ? SIZE{} : TextSize(dc.Get(), entry->shortcut);
    }
    if (entry->onBar) {
        mis.itemWidth = static_cast<UINT>(caption.cx + Px(12, dpi_));
        mis.itemHeight = static_cast<UINT>(caption.cy + Px(4, dpi_));
    } else {
        // The check column, the caption, the shortcut and margins. (Windows adds a check mark's
        // width of its own; Wine less: the check column is counted here in full.)
        const int checkWidth = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi_) + Px(6, dpi_);
        // At 96 DPI with a 16-pixel check mark, the check column is 22, plus the caption and 16,
        // plus the shortcut and 24 when there is one.
        mis.itemWidth = static_cast<UINT>(checkWidth + caption.cx + Px(16, dpi_) +
                                          (entry->shortcut.empty() ? 0 : shortcut.cx + Px(24, dpi_)));
        // Rows are at least 22 units high, so small fonts still give rows of a usable height.
        mis.itemHeight = static_cast<UINT>(std::max<LONG>(caption.cy + Px(8, dpi_), Px(22, dpi_)));
    }
    return true;
}

bool MenuBar::DrawItem(DRAWITEMSTRUCT& dis) {
    const auto* entry = reinterpret_cast<const Entry*>(dis.itemData);
    if (!entry)
        return false;
    HDC dc = dis.hDC;
    const bool selected = (dis.itemState & (ODS_SELECTED | ODS_HOTLIGHT)) != 0;
    const bool grayed = (dis.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const int back = selected ? COLOR_HIGHLIGHT : entry->onBar ? COLOR_MENUBAR : COLOR_MENU;
    FillRect(dc, &dis.rcItem, GetSysColorBrush(back));
    COLORREF text = grayed ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    Selection font(dc, MenuFont());
    // DT_HIDEPREFIX hides the underline while the system has keyboard cues off; the '&' is still
    // not drawn.
    const UINT prefix = (dis.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0u;
    RECT rc = dis.rcItem;
    if (entry->onBar) {
        DrawTextW(dc, entry->caption.c_str(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER | prefix);
    } else {
        const int checkWidth = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi_) + Px(6, dpi_);
        if (dis.itemState & ODS_CHECKED) {
            // A tick drawn in the text colour, centred in the check column.
            const int cx = rc.left + checkWidth / 2, cy = (rc.top + rc.bottom) / 2;
            const int u = std::max(1, Px(2, dpi_));
            const PenHandle pen = SolidPen(std::max(1, Px(2, dpi_)), text);
            Selection penSelection(dc, pen.Get());
            POINT tick[] = {{cx - 2 * u, cy}, {cx - u / 2, cy + 2 * u - u / 2}, {cx + 2 * u + u / 2, cy - 2 * u}};
            Polyline(dc, tick, 3);
        }
        // Caption and shortcut share one rectangle: the caption is drawn left-aligned and the
        // shortcut right-aligned, and DT_NOPREFIX shows any '&' in the shortcut as it is.
        rc.left += checkWidth;
        rc.right -= Px(8, dpi_);
        DrawTextW(dc, entry->caption.c_str(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
        if (!entry->shortcut.empty())
            DrawTextW(dc, entry->shortcut.c_str(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    return true;
}

// https://learn.microsoft.com/windows/win32/menurc/wm-menuchar
LRESULT MenuBar::HandleMenuChar(wchar_t ch, HMENU menu) {
    // Returns the first matching position with MNC_EXECUTE; 0 is MNC_IGNORE.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_DATA | MIIM_FTYPE;
        // Separators are skipped but still counted, so i stays the item's position in the menu, as
        // the reply needs.
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii) || (mii.fType & MFT_SEPARATOR))
            continue;
        const auto* entry = reinterpret_cast<const Entry*>(mii.dwItemData);
        if (!entry)
            continue;
        const wchar_t m = Mnemonic(entry->caption);
        // With the character in the low word, CharUpperW converts that single character, so the
        // match ignores case.
        if (m && CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(m))) ==
                     CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(ch))))
            return MAKELRESULT(i, MNC_EXECUTE);
    }
    return 0;
}

}  // namespace pelmora::ui
