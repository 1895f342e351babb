/*
 * Keeps a tab control and one sheet window per tab in step. The page control's own window holds
 * the tab control (Tabs) and the sheets as siblings, and each sheet is sized to the tab control's
 * display area. NewSheet makes a hidden sheet; AttachPage adds its tab, adopts the sheet and
 * records it in pages_, whose order matches the tab order. A selection change comes either from
 * TCN_SELCHANGE in Tabs::OnNotify or from SetActivePage; both set active_, let ShowActive show
 * only that sheet and call onChange.
 */
#include "ui/PageControl.h"

#include <commctrl.h>

#include <algorithm>

#include "core/Error.h"

namespace pelmora::ui {

namespace {
constexpr wchar_t kPageControlClass[] = L"PelmoraPageControl";
constexpr wchar_t kTabSheetClass[] = L"PelmoraTabSheet";
}  // namespace

// No WS_VISIBLE: the sheet stays hidden until ShowActive raises it, and it starts at the control's
// current display area.
void TabSheet::Create(PageControl& control, std::wstring caption) {
    RegisterWindowClass(kTabSheetClass, CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    control_ = &control;
    caption_ = std::move(caption);
    CreateCustom(kTabSheetClass, caption_, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 control.DisplayRect(), &control);
}

// A sheet not yet attached (PageIndex -1) only keeps the caption; AttachPage reads it when it
// inserts the tab.
void TabSheet::SetCaption(std::wstring caption) {
    caption_ = std::move(caption);
    SetText(caption_);
    if (int index = PageIndex(); index >= 0) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption_.data();
        SendMessageW(control_->TabHwnd(), TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
}

// A linear search for this sheet's pointer: the third attached sheet answers 2.
int TabSheet::PageIndex() const {
    const auto& pages = control_->pages_;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

LRESULT TabSheet::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return DefaultHandler(msg, wp, lp);
}

void PageControl::Tabs::Create(PageControl& pageControl) {
    owner = &pageControl;
    CreateControl(WC_TABCONTROLW, L"", WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TCS_FOCUSONBUTTONDOWN, 0,
                  pageControl);
}

LRESULT PageControl::Tabs::OnNotify(NMHDR& nm) {
    if (nm.code == TCN_SELCHANGE && owner) {
        // active_ is taken from the tab control's new selection, so the object follows the user's
        // click.
        owner->active_ = static_cast<int>(SendMessageW(Hwnd(), TCM_GETCURSEL, 0, 0));
        owner->ShowActive();
        if (owner->onChange)
            owner->onChange();
    }
    return 0;
}

PageControl::~PageControl() {
    // Destroy runs in the body, while tabs_ and pages_ still exist; members are destroyed only
    // after it.
    Destroy();
}

void PageControl::Create(Window& parent, Align align, int size96) {
    RegisterWindowClass(kPageControlClass);
    CreateCustom(kPageControlClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 RECT{}, &parent);
    tabs_.Create(*this);
    // Align::None leaves the window at its empty rectangle until the caller places it.
    if (align != Align::None)
        SetAlign(align, size96);
}

std::unique_ptr<TabSheet> PageControl::NewSheet(std::wstring caption) {
    auto sheet = std::make_unique<TabSheet>();
    sheet->Create(*this, std::move(caption));
    return sheet;
}

TabSheet& PageControl::AttachPage(std::unique_ptr<TabSheet> sheet) {
    // Both checks come before any change, so a refused sheet leaves the control as it was; on a
    // failed insert the sheet is still held by the argument and goes with it.
    if (!sheet || &sheet->Control() != this)
        throw pelmora::Error(L"The sheet belongs to another page control");
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(sheet->Caption().c_str());
    const int index = PageCount();
    if (SendMessageW(TabHwnd(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) < 0)
        throw pelmora::Error(L"Unable to add the page " + sheet->Caption());
    // The sheet is adopted only after its tab exists, so pages_ and the tabs keep the same
    // indices.
    TabSheet& ref = Adopt(std::move(sheet));
    pages_.push_back(&ref);
    // The display area may have changed with the first tab (a row of tabs appears).
    OnSize();
    // active_ is -1 only while no page is active, as before the first attach or after the last
    // page was destroyed, so the new page becomes the active one then.
    if (active_ < 0)
        SetActivePage(0);
    return ref;
}

void PageControl::DestroyPage(int index) {
    if (index < 0 || index >= PageCount())
        throw pelmora::Error(L"List index out of bounds (" + std::to_wstring(index) + L")");
    TabSheet* sheet = pages_[static_cast<size_t>(index)];
    // The sheet leaves pages_ and its tab first, so neither the index arithmetic nor ShowActive
    // below sees it.
    pages_.erase(pages_.begin() + index);
    SendMessageW(TabHwnd(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // The index of the removed page now names the next one, or the new last one: with four pages
    // and page 3 active, destroying it makes 2 active; with page 1 active and page 0 destroyed, 0
    // becomes active; with no page left, -1.
    if (active_ == index)
        active_ = std::min(index, PageCount() - 1);
    else if (active_ > index)
        --active_;
    // The sheet is destroyed only after active_ no longer names it; onChange is not called here.
    DestroyAdopted(sheet);
    if (active_ >= 0)
        SendMessageW(TabHwnd(), TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
    ShowActive();
    OnSize();
}

void PageControl::DestroyAllPages() {
    // Always the last index, so no remaining page shifts.
    while (PageCount() > 0)
        DestroyPage(PageCount() - 1);
}

void PageControl::SetActivePage(int index) {
    // -1 is allowed and leaves no page active; onChange runs even when the index is unchanged.
    if (index < -1 || index >= PageCount())
        throw pelmora::Error(L"List index out of bounds (" + std::to_wstring(index) + L")");
    active_ = index;
    SendMessageW(TabHwnd(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowActive();
    if (onChange)
        onChange();
}

void PageControl::ShowActive() {
    for (size_t i = 0; i < pages_.size(); ++i) {
        HWND page = pages_[i]->Hwnd();
        if (!page)
            continue;
        if (static_cast<int>(i) == active_) {
            // HWND_TOP puts the active sheet above its siblings, the tab control among them.
            SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        } else {
            // Focus on a page that goes out of sight would leave the keyboard nowhere.
            if (HWND focus = GetFocus(); focus && (focus == page || IsChild(page, focus)))
                SetFocus(TabHwnd());
            ShowWindow(page, SW_HIDE);
        }
    }
}

RECT PageControl::DisplayRect() const {
    RECT rc = ClientRect();
    if (TabHwnd())
        SendMessageW(TabHwnd(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

void PageControl::OnSize() {
    if (!Hwnd())
        return;
    RECT rc = ClientRect();
    if (TabHwnd())
        SetWindowPos(TabHwnd(), nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT display = DisplayRect();
    // Hidden sheets are sized too, so that switching pages needs no resize.
    for (TabSheet* page : pages_)
        page->SetBounds(display);
    Realign();
}

}  // namespace pelmora::ui
