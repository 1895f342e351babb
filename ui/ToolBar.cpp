/*
 * Implements the bar and its owner-drawn buttons. The bar registers its own window class, paints
 * its colour and etched edges through buffered painting, and places its buttons left to right in
 * Layout whenever it is resized, its font or button size changes, or an item is added. Each button
 * is a subclassed BUTTON control, and the bar's default handler routes WM_DRAWITEM and WM_COMMAND
 * back to that button. A button reads the bar's colour and image list each time it draws, and it
 * keeps its hover state in hot_ through mouse tracking.
 */
#include "ui/ToolBar.h"

#include <algorithm>
#include <utility>

#include "ui/Application.h"

namespace pelmora::ui {

namespace {

constexpr wchar_t kToolBarClass[] = L"PelmoraToolBar";
// Inside a button: the image this far from its left edge, the caption this far right of the image.
constexpr int kImageInset96 = 3;
constexpr int kCaptionGap96 = 4;
// The bar's border inside its edges.
constexpr int kBorder96 = 1;

}  // namespace

ToolButton::~ToolButton() {
    Destroy();
}

void ToolButton::Create(ToolBar& bar, const std::wstring& caption, int imageIndex) {
    bar_ = &bar;
    imageIndex_ = imageIndex;
    // BS_OWNERDRAW makes the bar receive WM_DRAWITEM, which Window's default handler passes back
    // to this button's OnDrawItem; the id is 0, so the bar finds the button by the HWND that sent
    // the message, not by id.
    CreateControl(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, bar);
    // Subclassing is what lets HandleSubclassed see the mouse and key messages of the system
    // button class.
    Subclass();
}

void ToolButton::Click() {
    if (onClick)
        onClick();
}

void ToolButton::OnCommand(int code) {
    // BN_CLICKED comes through the bar's WM_COMMAND; while the application reports Busy, the click
    // is dropped.
    if (code == BN_CLICKED && !Application::Instance().Busy())
        Click();
}

LRESULT ToolButton::HandleSubclassed(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOUSEMOVE:
            // Tracking is asked for only on the first move after the mouse enters, because one
            // request yields one WM_MOUSELEAVE; without it the button would stay lit after the
            // mouse left.
            if (!hot_) {
                hot_ = true;
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, Hwnd(), 0};
                TrackMouseEvent(&tme);
                // No erase is needed: OnDrawItem fills the whole rectangle itself.
                InvalidateRect(Hwnd(), nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            hot_ = false;
            InvalidateRect(Hwnd(), nullptr, FALSE);
            break;
        case WM_GETDLGCODE:
            // An owner-drawn button is no push button to the dialog manager, which would then send
            // Enter to the window's default button: the focused tool button takes Enter itself.
            if (const auto* m = reinterpret_cast<const MSG*>(lp);
                m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
                return DLGC_WANTMESSAGE | DLGC_BUTTON;
            break;
        case WM_KEYDOWN:
            // Enter clicks the focused button here, and returning 0 keeps the button class from
            // handling the key as well.
            if (wp == VK_RETURN) {
                Click();
                return 0;
            }
            break;
        default:
            break;
    }
    return Window::HandleSubclassed(msg, wp, lp);
}

bool ToolButton::OnDrawItem(DRAWITEMSTRUCT& dis) {
    HDC dc = dis.hDC;
    RECT rc = dis.rcItem;
    const bool pressed = (dis.itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    const bool focused = (dis.itemState & ODS_FOCUS) != 0 && !(dis.itemState & ODS_NOFOCUSRECT);

    // The button takes the bar's colour so that it blends into the strip; without a bar it uses
    // the system button face.
    FillRect(dc, &rc, SolidBrush(bar_ ? bar_->Color() : GetSysColor(COLOR_BTNFACE)).Get());
    // Flat: an edge only under the mouse or while pressed.
    if (pressed)
        DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_ && !disabled)
        DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);

    // While pressed, the image and caption move 1 px right and down, so the face looks pushed in.
    const int shift = pressed ? 1 : 0;
    int textLeft = rc.left + Px(kImageInset96);
    if (HIMAGELIST images = bar_ ? bar_->Images() : nullptr; images && imageIndex_ >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        const int x = rc.left + Px(kImageInset96) + shift;
        const int y = rc.top + (rc.bottom - rc.top - cy) / 2 + shift;
        ImageList_DrawEx(images, imageIndex_, dc, x, y, cx, cy, CLR_NONE, GetSysColor(COLOR_BTNFACE),
                         disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
        // The caption starts after the image. For example, a 16-px image at 96 dpi puts the text
        // at left + 3 + 16 + 4 = 23 px; with no image list or a negative index it starts at left +
        // 3 + 4.
        textLeft += cx;
    }
    const std::wstring caption = Text();
    // The right edge keeps the same inset as the left one, and DT_END_ELLIPSIS shortens a caption
    // that does not fit.
    RECT text{textLeft + Px(kCaptionGap96) + shift, rc.top + shift, rc.right - Px(kImageInset96) + shift,
              rc.bottom + shift};
    HFONT font = EffectiveFont();
    {
        // The previous font goes back into the DC when this scope ends, before the focus rectangle
        // is drawn.
        Selection fontSelection(dc, FontOrDefault(font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (focused) {
        RECT f = rc;
        InflateRect(&f, -Px(2), -Px(2));
        // DrawFocusRect uses the DC's text and background colours, so they are reset here instead
        // of keeping a caption's grey.
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        DrawFocusRect(dc, &f);
    }
    // Returning true makes the bar's handler answer TRUE instead of passing the message on.
    return true;
}

ToolBar::~ToolBar() {
    Destroy();
}

void ToolBar::Create(Window& parent, int height96) {
    // Only the first call registers the class; later bars find it already there. The redraw styles
    // repaint the whole strip on any resize, since its edges span the full width.
    RegisterWindowClass(kToolBarClass, CS_HREDRAW | CS_VREDRAW, nullptr);
    // WS_EX_CONTROLPARENT lets Tab navigation move from the parent into the buttons.
    CreateCustom(kToolBarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 RECT{}, &parent);
    // Buffered: WM_ERASEBKGND is swallowed and OnPaint draws into a back buffer, so the strip does
    // not flicker.
    SetPaintMode(PaintMode::Buffered);
    // brush_ starts empty; this creates the brush for the initial colour.
    SetColor(color_);
    // The parent realigns, which sizes the bar; the resulting OnSize then runs Layout.
    SetAlign(Align::Top, height96);
}

void ToolBar::SetColor(COLORREF color) {
    color_ = color;
    brush_ = SolidBrush(color);
    // RDW_ALLCHILDREN repaints the buttons too, because they fill themselves with the bar's
    // colour.
    if (Hwnd())
        RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void ToolBar::SetImages(ImageListHandle images) {
    images_ = std::move(images);
    if (Hwnd())
        RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void ToolBar::SetButtonSize(int width96, int height96) {
    buttonWidth96_ = width96;
    buttonHeight96_ = height96;
    Layout();
}

ToolButton& ToolBar::AddButton(const std::wstring& name,
                               const std::wstring& caption,
                               int imageIndex,
                               std::function<void()> onClick) {
    auto button = std::make_unique<ToolButton>();
    button->SetName(name);
    button->Create(*this, caption, imageIndex);
    button->onClick = std::move(onClick);
    // Adopt takes ownership of the button, so items_ keeps only a plain pointer.
    ToolButton& ref = Adopt(std::move(button));
    // The width is recorded, but Layout sizes every button from the bar's current button size.
    items_.push_back({&ref, buttonWidth96_});
    Layout();
    return ref;
}

void ToolBar::AddSeparator(int width96) {
    items_.push_back({nullptr, width96});
    Layout();
}

// Left to right inside the border, buttons centred in the bar's height.
void ToolBar::Layout() {
    // Before the bar has its window, there is nothing to place.
    if (!Hwnd())
        return;
    const RECT client = ClientRect();
    const SIZE size = ButtonSize();
    int x = Px(kBorder96);
    // Buttons are centred vertically and clamped to the top when the bar is shorter than a button:
    // client height 30 and button height 22 give y = 4.
    const int y = std::max<int>(0, (client.bottom - size.cy) / 2);
    for (const Item& item : items_) {
        if (item.button) {
            SetWindowPos(item.button->Hwnd(), nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            x += size.cx;
        } else {
            // A separator only advances x; it has no window of its own.
            x += Px(item.width96);
        }
    }
}

void ToolBar::OnPaint(HDC dc, const RECT& /*update*/) {
    RECT rc = ClientRect();
    FillRect(dc, &rc, brush_.Get());
    // Only the top and bottom edges are etched; the sides stay flat.
    DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
}

}  // namespace pelmora::ui
