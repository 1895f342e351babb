#pragma once
// Owners for GDI and icon handles (UniqueHandle of ui/Handle.h), and the scoped things of
// drawing: a window's DC, an object selected into a DC, and an off-screen buffer. Every drawing
// in the program goes through these, so that no return or exception leaves a handle behind or an
// object selected.
#include <windows.h>

#include <utility>

#include "ui/Handle.h"

namespace pelmora::ui {

using BrushHandle = UniqueHandle<HBRUSH, CloseWith<DeleteObject>>;
using PenHandle = UniqueHandle<HPEN, CloseWith<DeleteObject>>;
using FontHandle = UniqueHandle<HFONT, CloseWith<DeleteObject>>;
using BitmapHandle = UniqueHandle<HBITMAP, CloseWith<DeleteObject>>;
using RegionHandle = UniqueHandle<HRGN, CloseWith<DeleteObject>>;
using DcHandle = UniqueHandle<HDC, CloseWith<DeleteDC>>;  // from CreateCompatibleDC or CreateDC
using IconHandle = UniqueHandle<HICON, CloseWith<DestroyIcon>>;

inline BrushHandle SolidBrush(COLORREF color) {
    return BrushHandle(CreateSolidBrush(color));
}
inline PenHandle SolidPen(int width, COLORREF color) {
    return PenHandle(CreatePen(PS_SOLID, width, color));
}

// A window's DC (GetDC of hwnd; of the screen for nullptr), released when it goes.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDc() {
        if (dc_)
            ReleaseDC(hwnd_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC and puts the one before back when it goes; Select swaps in another
// while the first stays to be restored.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~Selection() {
        if (old_)
            SelectObject(dc_, old_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    void Select(HGDIOBJ object) {
        if (!object)
            return;
        HGDIOBJ previous = SelectObject(dc_, object);
        if (!old_)
            old_ = previous;
    }
    // Puts the first object back now.
    void Restore() {
        if (old_)
            SelectObject(dc_, std::exchange(old_, nullptr));
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The font a window draws its text with: its own, else the system's GUI font.
inline HGDIOBJ FontOrDefault(HFONT font) {
    return font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
}

// A bitmap of width x height in a memory DC compatible with `like`, drawn into off screen and
// copied at once. Ok() is false when GDI could not make it; then draw into `like` directly.
class BackBuffer {
public:
    BackBuffer(HDC like, int width, int height)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(CreateCompatibleBitmap(like, width > 0 ? width : 1, height > 0 ? height : 1)),
          selection_(dc_ && bitmap_ ? dc_.Get() : nullptr, dc_ && bitmap_ ? bitmap_.Get() : nullptr) {}
    bool Ok() const { return dc_ && bitmap_; }
    HDC Dc() const { return dc_.Get(); }
    // Copies the part `rc` (buffer and target share coordinates) into target.
    void CopyTo(HDC target, const RECT& rc) const {
        BitBlt(target, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, dc_.Get(), rc.left, rc.top, SRCCOPY);
    }
    // The picture drawn, out of the DC (for an image list or a resource of its own); the buffer
    // is spent then.
    BitmapHandle TakeBitmap() {
        selection_.Restore();
        return std::move(bitmap_);
    }

private:
    DcHandle dc_;
    BitmapHandle bitmap_;
    Selection selection_;  // goes first, before the bitmap and the DC
};

}  // namespace pelmora::ui
