#pragma once
// The base of every window and control in our layer: one C++ object per HWND, found again through a
// window property. Windows of our own classes get their messages through one thunk (HandleMessage),
// which runs each message under the application's error display; standard controls are wrapped and
// hear their notifications through their parent (OnCommand, OnNotify, OnDrawItem), or are
// subclassed (HandleSubclassed). A window that draws itself does it in OnPaint, which the base calls
// for WM_PAINT (straight or through a back buffer) and WM_PRINTCLIENT, for our classes and
// subclassed controls alike.
//
// Windows form one tree: every window knows its parent in our layer and its children (for
// alignment, fonts and DPI). Most windows are members of their form and live as long as it does;
// a window made at run time is held by its parent (Adopt) and goes when the parent goes or when it
// is freed. Besides that a window has a name, alignment to an edge of the parent and a hint.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Layout.h"
#include "ui/Font.h"

namespace pelmora::ui {

class Timer;

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Hwnd() const { return hwnd_; }
    static Window* FromHwnd(HWND hwnd);

    // How a window paints: not itself (its class or DefWindowProcW does), straight into the
    // window, or into a buffer copied at once (no flicker; the background is not erased first,
    // since OnPaint covers every pixel).
    enum class PaintMode { None, Direct, Buffered };

    // Destroys the HWND (with its child windows) while the object is still whole, so that the
    // window hears its last messages. Owners call it before the object dies.
    void Destroy();

    // The design-time name (for the log and for tests); nothing looks windows up by it.
    const std::wstring& Name() const { return name_; }
    void SetName(std::wstring name) { name_ = std::move(name); }

    // The parent in our layer.
    Window* ParentWindow() const { return parent_; }
    const std::vector<Window*>& Children() const { return children_; }

    // Takes the object of a run-time child (made with this window as its parent); it is destroyed
    // with this window, the last held first.
    template <class T>
    T& Adopt(std::unique_ptr<T> child) {
        T& ref = *child;
        Hold(std::move(child));
        return ref;
    }
    // Destroys a child held here (nothing if it is not held here).
    void DestroyAdopted(Window* child);
    bool Holds(const Window* child) const;
    // Destroys this window: its object too when its parent holds it, else only its HWND.
    void Free();

    // Alignment within the parent; sizes in pixels of the current DPI unless named *96.
    void SetAlign(Align align, int size96 = 0);
    Align GetAlign() const { return align_; }
    int AlignSize() const { return alignSize_; }
    void SetAlignSize(int px);
    // Lays out the aligned children in the client area.
    void Realign();

    bool Visible() const;
    void SetVisible(bool visible);
    void SetBounds(const RECT& rc);
    RECT ClientRect() const;
    RECT BoundsInParent() const;
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    const std::wstring& Hint() const { return hint_; }
    void SetHint(std::wstring hint) { hint_ = std::move(hint); }
    // The hint of this window or, when it has none, of the nearest parent that has one.
    std::wstring EffectiveHint() const;
    void Focus();
    // A key message from the message loop for this window or one of its children, before it is
    // translated and delivered; true: handled here, it goes no further. Asked of the focused
    // window first, then of each window above it.
    virtual bool PreviewKey(const MSG& /*msg*/) { return false; }

    UINT Dpi() const;
    int Px(int units96) const { return MulDiv(units96, static_cast<int>(Dpi()), 96); }

    // Own font (otherwise the parent's); applied by ApplyFonts.
    void SetFont(const FontSpec& font);
    HFONT EffectiveFont() const;
    // Builds the fonts of this window and its children for the current DPI and hands them out;
    // old fonts are deleted only after every window has the new one.
    void ApplyFonts();

    // Timers deliver WM_TIMER to their window; registered by Timer.
    void RegisterTimer(UINT_PTR id, Timer* timer);
    void UnregisterTimer(UINT_PTR id);

protected:
    // Registers a window class of ours (once per name).
    static void RegisterWindowClass(const wchar_t* className,
                                    UINT style = CS_HREDRAW | CS_VREDRAW,
                                    HBRUSH background = nullptr,
                                    HCURSOR cursor = nullptr);
    // A window of our own class; parent may be null for a top-level window (then ownerHwnd owns it).
    void CreateCustom(const wchar_t* className,
                      const std::wstring& text,
                      DWORD style,
                      DWORD exStyle,
                      const RECT& rc,
                      Window* parent,
                      HWND ownerHwnd = nullptr);
    // A standard control as a child of parent; it gets the parent's font.
    void CreateControl(const wchar_t* className,
                       const std::wstring& text,
                       DWORD style,
                       DWORD exStyle,
                       Window& parent,
                       UINT id = 0);

    // Messages of our own classes; the default routes child notifications, lays out on WM_SIZE,
    // delivers timers and leaves the rest to DefWindowProcW.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);

    // Notifications about this control, routed by its parent.
    virtual void OnCommand(int /*code*/) {}
    virtual LRESULT OnNotify(NMHDR& /*nm*/) { return 0; }
    virtual bool OnDrawItem(DRAWITEMSTRUCT& /*dis*/) { return false; }

    // A window that paints itself gets WM_PAINT and WM_PRINTCLIENT as OnPaint: the paint always
    // ends, and an error in OnPaint is shown after it, once until the window paints again without
    // one.
    void SetPaintMode(PaintMode mode) { paintMode_ = mode; }
    // Paints into dc, in client coordinates; update is the part that needs it.
    virtual void OnPaint(HDC /*dc*/, const RECT& /*update*/) {}

    virtual void OnSize() { Realign(); }
    // Called for every window of a top-level window whose DPI changed, parents first.
    virtual void OnDpiChanged(UINT oldDpi, UINT newDpi);
    // After ApplyFonts has handed out the fonts.
    virtual void OnFontChanged() {}

    // Subclassing of a wrapped standard control: its messages then come to HandleSubclassed.
    void Subclass();
    virtual LRESULT HandleSubclassed(UINT msg, WPARAM wp, LPARAM lp);

    // For a top-level window: DPI changes go through here to every child.
    void ChangeDpi(UINT newDpi);

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK StaticSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
    void Attach(HWND hwnd);
    void Detach();
    void HwndGone();
    void SetParentWindow(Window* parent);
    void Hold(std::unique_ptr<Window> child);
    bool HandlePaintMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void Paint();
    void ApplyFonts(std::vector<Font>& retired);
    void DpiChanged(UINT oldDpi, UINT newDpi);

    HWND hwnd_ = nullptr;
    bool custom_ = false;
    bool subclassed_ = false;
    UINT dpi_ = 0;  // top-level windows only; children take their top-level window's
    std::wstring name_;
    std::wstring hint_;
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
    std::vector<std::unique_ptr<Window>> held_;  // children whose objects this window owns
    Align align_ = Align::None;
    int alignSize_ = 0;
    std::optional<FontSpec> fontSpec_;
    Font font_;
    std::map<UINT_PTR, Timer*> timers_;
    PaintMode paintMode_ = PaintMode::None;
    std::wstring paintError_;  // the paint error last shown, until a paint succeeds
};

// Dispatches WM_TIMER to a handler every interval milliseconds while enabled.
class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void Start(Window& window, UINT intervalMs, std::function<void()> onTimer);
    void Stop();
    bool Enabled() const { return window_ != nullptr; }

private:
    friend class Window;
    void Fire();
    void WindowGone() { window_ = nullptr; }

    Window* window_ = nullptr;
    std::function<void()> onTimer_;
};

// Where a vertical scroll bar's request (WM_VSCROLL's code) takes a window scrolled to pos: a line
// or a page up or down, the top, the last position, or the thumb's 32-bit track position (the
// message's own is 16 bits, too few for a long list); nothing for a request that moves nothing.
// The caller keeps the result within its range.
std::optional<int> VerticalScrollTarget(HWND hwnd, int code, int pos, int line, int page, int last);

}  // namespace pelmora::ui
