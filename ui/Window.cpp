/*
 * Wraps HWNDs in C++ objects. Windows of the program's own classes get their messages through
 * StaticWndProc, which keeps the object pointer in GWLP_USERDATA; system controls are found
 * through a window property and, once Subclass is called, get their messages through
 * StaticSubclassProc. Both paths try paint handling first, then the virtual handler, and show any
 * exception through Application instead of letting it reach user32. Parents and children link
 * through parent_ and children_, a parent may own children in held_, and DefaultHandler forwards
 * WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and WM_TIMER to the object concerned. When an HWND ends,
 * HwndGone clears the handle in the object and its children, so later calls find no window.
 */
#include "ui/Window.h"

#include <commctrl.h>

#include <algorithm>

#include "core/Error.h"
#include "ui/Application.h"
#include "ui/Gdi.h"

namespace pelmora::ui {

namespace {
// The property under which each wrapped HWND stores its Window pointer; FromHwnd reads it.
constexpr wchar_t kWindowProp[] = L"Pelmora.Window";

std::wstring LastErrorText(const std::wstring& what) {
    return what + L" (" + std::to_wstring(GetLastError()) + L")";
}
}  // namespace

Window::~Window() {
    // Routing is cut first, so messages raised while the window is torn down no longer reach this
    // half-destroyed object.
    Detach();
    // Held children first, the last first, while our HWND is still there.
    while (!held_.empty()) {
        // Each child is taken off held_ before it is deleted at the end of the iteration; its
        // destructor then removes it from children_.
        std::unique_ptr<Window> child = std::move(held_.back());
        held_.pop_back();
    }
    for (auto& [id, timer] : timers_)
        timer->WindowGone();
    if (hwnd_) {
        HWND hwnd = hwnd_;
        // hwnd_ is cleared before DestroyWindow, so anything called on this object during
        // destruction sees no window.
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
        // Wrapped children went with it without hearing of it.
        for (Window* child : children_) {
            if (child->hwnd_ && !IsWindow(child->hwnd_))
                child->HwndGone();
        }
    }
    // Children that were not held outlive this object, so they must lose their pointer to it.
    for (Window* child : children_)
        child->parent_ = nullptr;
    if (parent_)
        std::erase(parent_->children_, this);
}

Window* Window::FromHwnd(HWND hwnd) {
    // Returns null for a null handle and for an HWND that carries no property.
    return hwnd ? static_cast<Window*>(GetPropW(hwnd, kWindowProp)) : nullptr;
}

void Window::Destroy() {
    // Only the HWND is destroyed; the object stays, and WM_NCDESTROY then calls HwndGone on it.
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void Window::Hold(std::unique_ptr<Window> child) {
    // A window can be held only if SetParentWindow has already linked it to this parent; anything
    // else throws.
    if (!child || child->parent_ != this)
        throw pelmora::Error(L"Only a child window can be held by its parent");
    held_.push_back(std::move(child));
}

bool Window::Holds(const Window* child) const {
    return std::any_of(held_.begin(), held_.end(), [child](const auto& p) { return p.get() == child; });
}

void Window::DestroyAdopted(Window* child) {
    auto it = std::find_if(held_.begin(), held_.end(), [child](const auto& p) { return p.get() == child; });
    if (it == held_.end())
        return;
    // The owner is moved out of held_ first, and doomed deletes the object when the function
    // returns, after its HWND has gone.
    std::unique_ptr<Window> doomed = std::move(*it);
    held_.erase(it);
    // The object whole while its HWND goes, so that it hears WM_DESTROY as itself.
    doomed->Destroy();
}

// If the parent held this window, the object is deleted, and nothing may touch it after Free
// returns.
void Window::Free() {
    if (parent_ && parent_->Holds(this))
        parent_->DestroyAdopted(this);  // deletes this
    else
        Destroy();
}

void Window::SetParentWindow(Window* parent) {
    // Keeps the children_ lists of the old and new parents consistent; a null parent only unlinks.
    if (parent_)
        std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
}

void Window::Attach(HWND hwnd) {
    hwnd_ = hwnd;
    // The property lets FromHwnd map any HWND back to this object, for example a control that
    // sends WM_COMMAND.
    SetPropW(hwnd, kWindowProp, this);
}

void Window::Detach() {
    if (!hwnd_)
        return;
    RemovePropW(hwnd_, kWindowProp);
    // Zeroing the user data makes StaticWndProc hand any later message to DefWindowProcW.
    if (custom_)
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (subclassed_) {
        // The id 1 matches the one Subclass installs.
        RemoveWindowSubclass(hwnd_, StaticSubclassProc, 1);
        subclassed_ = false;
    }
}

// The HWND is gone (WM_NCDESTROY of ours, or of a subclassed control). Wrapped children that
// are not subclassed hear nothing of their own end, so their parent tells them here.
void Window::HwndGone() {
    if (hwnd_)
        RemovePropW(hwnd_, kWindowProp);
    hwnd_ = nullptr;
    subclassed_ = false;
    for (auto& [id, timer] : timers_)
        timer->WindowGone();
    // Timer ids died with the window, so the map is emptied after each timer has been told.
    timers_.clear();
    // Child HWNDs end with their parent; the hwnd_ check skips children already cleared, such as a
    // subclassed one whose own WM_NCDESTROY ran first.
    for (Window* child : children_) {
        if (child->hwnd_)
            child->HwndGone();
    }
}

void Window::RegisterWindowClass(const wchar_t* className, UINT style, HBRUSH background, HCURSOR cursor) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // A class already registered is kept as it is, so the style, brush and cursor of the first
    // registration stay in force.
    if (GetClassInfoExW(instance, className, &existing))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = instance;
    wc.hCursor = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    if (!RegisterClassExW(&wc))
        throw pelmora::Error(LastErrorText(L"Unable to register the window class " + std::wstring(className)));
}

void Window::CreateCustom(const wchar_t* className,
                          const std::wstring& text,
                          DWORD style,
                          DWORD exStyle,
                          const RECT& rc,
                          Window* parent,
                          HWND ownerHwnd) {
    // Marks a window of its own class: Detach then clears its user data, and ApplyFonts sends it
    // no WM_SETFONT.
    custom_ = true;
    // The parent is linked before creation, so lookups of DPI and font through the chain already
    // work for messages sent during CreateWindowExW.
    SetParentWindow(parent);
    HWND parentHwnd = parent ? parent->Hwnd() : ownerHwnd;
    HWND hwnd = CreateWindowExW(exStyle, className, text.c_str(), style, rc.left, rc.top, rc.right - rc.left,
                                rc.bottom - rc.top, parentHwnd, nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd)
        throw pelmora::Error(LastErrorText(L"Unable to create a window of the class " + std::wstring(className)));
    if (!parent)
        dpi_ = GetDpiForWindow(hwnd) ? GetDpiForWindow(hwnd) : 96;
}

void Window::CreateControl(const wchar_t* className,
                           const std::wstring& text,
                           DWORD style,
                           DWORD exStyle,
                           Window& parent,
                           UINT id) {
    SetParentWindow(&parent);
    // The control starts at zero size until alignment or the parent's layout places it; id travels
    // in the menu argument as the control id.
    HWND hwnd = CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD, 0, 0, 0, 0, parent.Hwnd(),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        throw pelmora::Error(LastErrorText(L"Unable to create a control of the class " + std::wstring(className)));
    // The property is set only after creation, so messages sent during CreateWindowExW do not
    // reach the object.
    Attach(hwnd);
    if (HFONT font = EffectiveFont())
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Null before WM_NCCREATE and after Detach or WM_NCDESTROY have cleared the user data.
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        if (self) {
            self->Attach(hwnd);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) and after the object let go.
    if (!self)
        return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    try {
        if (!self->HandlePaintMessage(msg, wp, lp, result))
            result = self->HandleMessage(msg, wp, lp);
    } catch (...) {
        // Exceptions never unwind through user32.
        Application::Instance().ShowException(std::current_exception());
    }
    // The user data is cleared after the handlers have run, so the object still hears WM_NCDESTROY
    // but nothing after it.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->HwndGone();
    }
    return result;
}

LRESULT CALLBACK Window::StaticSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Window*>(data);
    if (msg == WM_NCDESTROY) {
        // The subclass is removed before the control's own procedure runs WM_NCDESTROY; the object
        // is told only after that.
        RemoveWindowSubclass(hwnd, StaticSubclassProc, 1);
        LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
        self->HwndGone();
        return result;
    }
    LRESULT result = 0;
    try {
        if (!self->HandlePaintMessage(msg, wp, lp, result))
            result = self->HandleSubclassed(msg, wp, lp);
    } catch (...) {
        Application::Instance().ShowException(std::current_exception());
    }
    return result;
}

void Window::Subclass() {
    if (hwnd_ && !subclassed_) {
        // this travels as the reference data that StaticSubclassProc receives as data.
        SetWindowSubclass(hwnd_, StaticSubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
        subclassed_ = true;
    }
}

LRESULT Window::HandleSubclassed(UINT msg, WPARAM wp, LPARAM lp) {
    // Passes the message on to the control's own procedure.
    return DefSubclassProc(hwnd_, msg, wp, lp);
}

bool Window::HandlePaintMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // With PaintMode::None, paint messages reach HandleMessage or HandleSubclassed unchanged.
    if (paintMode_ == PaintMode::None)
        return false;
    switch (msg) {
        case WM_ERASEBKGND:
            if (paintMode_ != PaintMode::Buffered)
                return false;
            // Buffered windows skip the erase, because OnPaint covers the whole buffer; erasing
            // would flicker.
            result = 1;
            return true;
        case WM_PAINT:
            Paint();
            result = 0;
            return true;
        case WM_PRINTCLIENT: {
            // The sender's DC gets the whole client area painted straight into it, with no back
            // buffer.
            auto dc = reinterpret_cast<HDC>(wp);
            if (paintMode_ == PaintMode::Direct && (lp & PRF_ERASEBKGND))
                SendMessageW(hwnd_, WM_ERASEBKGND, wp, 0);
            const RECT client = ClientRect();
            OnPaint(dc, client);
            result = 0;
            return true;
        }
        default:
            return false;
    }
}

void Window::Paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd_, &ps);
    std::exception_ptr error;
    if (dc) {
        try {
            if (paintMode_ == PaintMode::Buffered) {
                const RECT client = ClientRect();
                // The buffer covers the client area, so OnPaint works in client coordinates; only
                // the update rectangle is copied to the screen.
                BackBuffer buffer(dc, client.right, client.bottom);
                if (buffer.Ok()) {
                    OnPaint(buffer.Dc(), ps.rcPaint);
                    buffer.CopyTo(dc, ps.rcPaint);
                } else {
                    // If no buffer could be made, the window paints directly.
                    OnPaint(dc, ps.rcPaint);
                }
            } else {
                OnPaint(dc, ps.rcPaint);
            }
        } catch (...) {
            error = std::current_exception();
            // Nothing half drawn stays on the screen.
            FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
        }
    }
    // The paint ends before any box comes up: the box's own message loop would otherwise find
    // the window still invalid, paint it again and fail again.
    EndPaint(hwnd_, &ps);
    if (!error) {
        // A success forgets the last error, so after fail A, success, fail A, the message for A is
        // shown twice.
        paintError_.clear();
        return;
    }
    // A window that can't paint says so once, not on every paint while the box is up or after.
    std::wstring text = Application::ExceptionText(error);
    if (text == paintError_)
        return;
    paintError_ = std::move(text);
    Application::Instance().ShowException(error);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return DefaultHandler(msg, wp, lp);
}

LRESULT Window::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            if (lp) {
                // A window that sends WM_COMMAND to itself is not routed back to itself.
                // HIWORD(wp) is the notification code, such as BN_CLICKED.
                if (Window* control = FromHwnd(reinterpret_cast<HWND>(lp)); control && control != this) {
                    control->OnCommand(HIWORD(wp));
                    return 0;
                }
            }
            break;
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            if (Window* control = FromHwnd(nm->hwndFrom); control && control != this)
                return control->OnNotify(*nm);
            break;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            // Menu items have no item HWND to look up, so only controls are forwarded.
            if (dis->CtlType != ODT_MENU) {
                // If the control does not draw the item, the message falls through to
                // DefWindowProcW.
                if (Window* control = FromHwnd(dis->hwndItem); control && control->OnDrawItem(*dis))
                    return TRUE;
            }
            break;
        }
        case WM_SIZE:
            OnSize();
            return 0;
        case WM_TIMER:
            // Timer ids are Timer addresses, so the lookup finds the object that started the
            // timer.
            if (auto it = timers_.find(wp); it != timers_.end()) {
                it->second->Fire();
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Window::SetAlign(Align align, int size96) {
    align_ = align;
    // The size is stored in pixels at the current DPI; OnDpiChanged rescales it later.
    alignSize_ = Px(size96);
    if (parent_)
        parent_->Realign();
}

void Window::SetAlignSize(int px) {
    alignSize_ = std::max(px, 0);
    if (parent_)
        parent_->Realign();
}

void Window::Realign() {
    if (!hwnd_)
        return;
    std::vector<Window*> aligned;
    std::vector<AlignItem> items;
    for (Window* child : children_) {
        // Skips children that are not aligned or have no window yet.
        if (child->align_ == Align::None || !child->hwnd_)
            continue;
        aligned.push_back(child);
        // Hidden children are passed with their visible flag for AlignRects to use, but they are
        // not moved.
        items.push_back({child->align_, child->alignSize_, child->Visible()});
    }
    if (aligned.empty())
        return;
    RECT rc = ClientRect();
    const std::vector<Rect> rects = AlignRects({rc.left, rc.top, rc.right, rc.bottom}, items);
    // All children move in one batch; if the batch cannot start or fails part way, the rest move
    // one by one with SetWindowPos.
    HDWP dwp = BeginDeferWindowPos(static_cast<int>(aligned.size()));
    for (size_t i = 0; i < aligned.size(); ++i) {
        if (!items[i].visible)
            continue;
        const Rect& r = rects[i];
        if (dwp)
            dwp = DeferWindowPos(dwp, aligned[i]->hwnd_, nullptr, r.left, r.top, r.Width(), r.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
        else
            SetWindowPos(aligned[i]->hwnd_, nullptr, r.left, r.top, r.Width(), r.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (dwp)
        EndDeferWindowPos(dwp);
}

bool Window::Visible() const {
    // Only this window's own WS_VISIBLE bit is checked, not whether its ancestors are shown.
    return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE);
}

void Window::SetVisible(bool visible) {
    if (!hwnd_ || visible == Visible())
        return;
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    // An aligned window that is shown or hidden takes or frees its space among its siblings.
    if (parent_ && align_ != Align::None)
        parent_->Realign();
}

void Window::SetBounds(const RECT& rc) {
    if (hwnd_)
        SetWindowPos(hwnd_, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Window::ClientRect() const {
    RECT rc{};
    if (hwnd_)
        GetClientRect(hwnd_, &rc);
    return rc;
}

RECT Window::BoundsInParent() const {
    RECT rc{};
    if (!hwnd_)
        return rc;
    GetWindowRect(hwnd_, &rc);
    HWND parent = GetParent(hwnd_);
    // A child's rectangle is mapped into its parent's client coordinates; a top-level window keeps
    // screen coordinates.
    if (parent && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::wstring Window::Text() const {
    if (!hwnd_)
        return {};
    int n = GetWindowTextLengthW(hwnd_);
    // One extra slot leaves room for the terminator GetWindowTextW writes; the string is then cut
    // to the count actually copied.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd_, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

void Window::SetText(const std::wstring& text) {
    if (hwnd_)
        SetWindowTextW(hwnd_, text.c_str());
}

std::wstring Window::EffectiveHint() const {
    // The first non-empty hint going up the parent chain wins.
    for (const Window* w = this; w; w = w->parent_) {
        if (!w->hint_.empty())
            return w->hint_;
    }
    return {};
}

void Window::Focus() {
    if (hwnd_)
        SetFocus(hwnd_);
}

UINT Window::Dpi() const {
    const Window* w = this;
    // DPI lives on the root: its stored dpi_, else what Windows reports for its HWND, else 96.
    while (w->parent_)
        w = w->parent_;
    if (w->dpi_)
        return w->dpi_;
    UINT dpi = w->hwnd_ ? GetDpiForWindow(w->hwnd_) : 0;
    return dpi ? dpi : 96;
}

void Window::SetFont(const FontSpec& font) {
    // The spec is only stored; the next ApplyFonts creates the font from it.
    fontSpec_ = font;
}

HFONT Window::EffectiveFont() const {
    for (const Window* w = this; w; w = w->parent_) {
        if (w->font_)
            return w->font_.Get();
    }
    return nullptr;
}

void Window::ApplyFonts() {
    std::vector<Font> retired;
    ApplyFonts(retired);
}  // retired fonts are deleted here, when every window has its new one

// Old fonts go into retired rather than being deleted, because controls may still be using their
// HFONT until they are sent the new one.
void Window::ApplyFonts(std::vector<Font>& retired) {
    if (fontSpec_) {
        retired.push_back(std::move(font_));
        // The new font is created at the DPI of the window's root.
        font_ = Font(*fontSpec_, Dpi());
    }
    // Windows of the program's own classes draw with EffectiveFont themselves; only controls are
    // sent WM_SETFONT, with TRUE so they redraw.
    if (hwnd_ && !custom_) {
        if (HFONT font = EffectiveFont())
            SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // A copy: a child may add or remove windows while it takes its font.
    const std::vector<Window*> children = children_;
    for (Window* child : children)
        child->ApplyFonts(retired);
    // Runs after the children have their fonts, so a layout done here sees the new ones.
    OnFontChanged();
}

void Window::ChangeDpi(UINT newDpi) {
    const UINT oldDpi = Dpi();
    // A zero or unchanged DPI does nothing.
    if (newDpi == 0 || newDpi == oldDpi)
        return;
    dpi_ = newDpi;
    // The steps run in order: align sizes are rescaled first, fonts are remade at the new DPI, and
    // the realignment then uses both.
    DpiChanged(oldDpi, newDpi);
    ApplyFonts();
    Realign();
}

void Window::DpiChanged(UINT oldDpi, UINT newDpi) {
    OnDpiChanged(oldDpi, newDpi);
    const std::vector<Window*> children = children_;
    for (Window* child : children)
        child->DpiChanged(oldDpi, newDpi);
}

void Window::OnDpiChanged(UINT oldDpi, UINT newDpi) {
    // MulDiv rounds the result: 20 px going from 96 to 144 dpi becomes 30.
    alignSize_ = MulDiv(alignSize_, static_cast<int>(newDpi), static_cast<int>(oldDpi));
}

void Window::RegisterTimer(UINT_PTR id, Timer* timer) {
    timers_[id] = timer;
}

void Window::UnregisterTimer(UINT_PTR id) {
    timers_.erase(id);
}

Timer::~Timer() {
    Stop();
}

void Timer::Start(Window& window, UINT intervalMs, std::function<void()> onTimer) {
    // Restarting first stops any earlier timer of this object, even one on another window.
    Stop();
    // The object's address serves as the id, so it is unique among live timers and one window can
    // run several at once.
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
    if (!SetTimer(window.Hwnd(), id, intervalMs, nullptr))
        throw pelmora::Error(L"Unable to start a timer (" + std::to_wstring(GetLastError()) + L")");
    window_ = &window;
    onTimer_ = std::move(onTimer);
    window.RegisterTimer(id, this);
}

void Timer::Stop() {
    if (!window_)
        return;
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
    // If the HWND is already gone, its timers died with it and only the registration is removed.
    if (window_->Hwnd())
        KillTimer(window_->Hwnd(), id);
    window_->UnregisterTimer(id);
    window_ = nullptr;
}

void Timer::Fire() {
    if (onTimer_)
        onTimer_();
}

// Returns an unclamped target that the caller must clamp: pos 2 with page 5 and SB_PAGEUP gives
// -3. The thumb codes read the 32-bit track position from GetScrollInfo instead of the message's
// 16-bit one.
std::optional<int> VerticalScrollTarget(HWND hwnd, int code, int pos, int line, int page, int last) {
    switch (code) {
        case SB_LINEUP:
            return pos - line;
        case SB_LINEDOWN:
            return pos + line;
        case SB_PAGEUP:
            return pos - page;
        case SB_PAGEDOWN:
            return pos + page;
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            return last;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(hwnd, SB_VERT, &si))
                return si.nTrackPos;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace pelmora::ui
