/*
 * Implements the program's own child controls on top of the Window base. Panel paints a coloured
 * background and an optional centred caption. ScrollBox is a panel that scrolls one content window
 * vertically, and Splitter resizes an aligned sibling by dragging. ListBox wraps the system list
 * box and keeps its horizontal extent, and Frame is a plain container. Panel, Splitter and Frame
 * register their own window class before creating the window. The parent's alignment places every
 * control through SetAlign and SetAlignSize. ScrollBox keeps its width in step with its scroll bar
 * by posting itself a private message.
 */
#include "ui/Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/Error.h"

namespace pelmora::ui {

namespace {
constexpr wchar_t kPanelClass[] = L"PelmoraPanel";
constexpr wchar_t kSplitterClass[] = L"PelmoraSplitter";
}  // namespace

// The window is destroyed while the object is still a Panel, so messages sent during destruction
// still reach Panel::HandleMessage and its brush.
Panel::~Panel() {
    Destroy();
}

void Panel::Create(Window& parent, Align align, int size96) {
    RegisterWindowClass(kPanelClass);
    CreateCustom(kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 RECT{}, &parent);
    // The brush is built from the current colour, which SetColor may have set before Create,
    // because SetColor only stores it while there is no window.
    SetPaintMode(PaintMode::Direct);
    SetColor(color_);
    if (align != Align::None)
        SetAlign(align, size96);
}

void Panel::SetColor(COLORREF color) {
    color_ = color;
    // After the brush is replaced, the invalidation erases the background, so WM_ERASEBKGND fills
    // it again with the new brush.
    brush_ = SolidBrush(color);
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, TRUE);
}

// The background comes from WM_ERASEBKGND; this only draws the caption on one line, and
// DT_NOPREFIX shows an ampersand as it is.
void Panel::OnPaint(HDC dc, const RECT& /*update*/) {
    if (caption_.empty())
        return;
    RECT rc = ClientRect();
    Selection font(dc, FontOrDefault(EffectiveFont()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor_);
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &rc,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Panel::SetCaption(const std::wstring& caption, COLORREF textColor) {
    caption_ = caption;
    textColor_ = textColor;
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, TRUE);
}

LRESULT Panel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND: {
            RECT rc = ClientRect();
            FillRect(reinterpret_cast<HDC>(wp), &rc, brush_.Get());
            // Returning nonzero tells Windows the background has been erased.
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // Labels and check boxes on the panel take its colour.
            SetBkColor(reinterpret_cast<HDC>(wp), color_);
            return reinterpret_cast<LRESULT>(brush_.Get());
        default:
            return DefaultHandler(msg, wp, lp);
    }
}

namespace {
// Posted by a scroll box whose bar came or went: its parent lays out again with the new width.
// Not at once: the box hears of its new height while the parent is placing its children.
constexpr UINT kScrollBoxWidthChanged = WM_APP + 40;
}  // namespace

void ScrollBox::Create(Window& parent, Align align) {
    // The size is 0 here; SetContent gives the box its width later through SetAlignSize.
    Panel::Create(parent, align, 0);
    // Its content is what the user reads; no dialog navigation goes into it through the box.
    SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE,
                      GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
}

void ScrollBox::SetContent(Window& content, int width96, int height96) {
    content_ = &content;
    width96_ = width96;
    height96_ = height96;
    // A new content starts at the top. The align size becomes the content width plus the window's
    // non-client width, and then OnSize shows or hides the bar and places the content.
    pos_ = 0;
    SetAlignSize(WantedWidth());
    OnSize();
}

bool ScrollBox::Scrolls() const {
    return Hwnd() && (GetWindowLongPtrW(Hwnd(), GWL_STYLE) & WS_VSCROLL);
}

int ScrollBox::MaxPos() const {
    const RECT rc = ClientRect();
    // Content 500 pixels tall in a 300-pixel client gives 200; content shorter than the client
    // gives 0, never a negative value.
    return std::max(0, ContentHeight() - static_cast<int>(rc.bottom - rc.top));
}

// The bar's width as the panel shows it (Wine: not scaled for the DPI, unlike the system metric).
int ScrollBox::WantedWidth() const {
    // For example, with Px(width96_) at 200, a window 220 pixels wide and a client 203 wide give
    // 200 + 17 = 217, the extra 17 being the border and any bar.
    RECT window{};
    GetWindowRect(Hwnd(), &window);
    const RECT client = ClientRect();
    return Px(width96_) + (window.right - window.left) - (client.right - client.left);
}

void ScrollBox::OnSize() {
    Panel::OnSize();
    if (!content_)
        return;
    // The bar is decided before the content is placed, because placing the content uses the client
    // width that the bar narrows.
    UpdateBar();
    PlaceContent();
}

// The bar shows while the content is taller than the panel; its coming or going changes only the
// panel's width, never its height, so the decision holds once the parent has laid out again.
void ScrollBox::UpdateBar() {
    const RECT rc = ClientRect();
    const int page = rc.bottom - rc.top;
    const bool scrolls = ContentHeight() > page;
    if (scrolls != Scrolls())
        ShowScrollBar(Hwnd(), SB_VERT, scrolls);
    // The position is clamped again because a taller client lowers MaxPos; for example, a position
    // of 150 with MaxPos 100 becomes 100.
    pos_ = std::clamp(pos_, 0, MaxPos());
    if (scrolls) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // nMax is the last pixel row. With the page set to the client height, the thumb reaches
        // exactly MaxPos.
        si.nMax = ContentHeight() - 1;
        si.nPage = static_cast<UINT>(page);
        si.nPos = pos_;
        SetScrollInfo(Hwnd(), SB_VERT, &si, TRUE);
    }
    // This is checked after ShowScrollBar, which changes the non-client width that WantedWidth
    // measures.
    if (AlignSize() != WantedWidth())
        PostMessageW(Hwnd(), kScrollBoxWidthChanged, 0, 0);
}

void ScrollBox::PlaceContent() {
    const RECT rc = ClientRect();
    // The content spans the client width and its full height, shifted up by the position; a
    // position of 40 puts its top at -40.
    content_->SetBounds(RECT{0, -pos_, rc.right, ContentHeight() - pos_});
}

void ScrollBox::ScrollTo(int pos) {
    // The request is clamped first, so asking to go past the edge where the box already is does
    // nothing; without content there is nothing to scroll.
    pos = std::clamp(pos, 0, MaxPos());
    if (!content_ || pos == pos_)
        return;
    pos_ = pos;
    SetScrollPos(Hwnd(), SB_VERT, pos_, TRUE);
    PlaceContent();
}

void ScrollBox::OnVScroll(int code) {
    const RECT rc = ClientRect();
    // An empty result leaves the position where it is.
    if (const std::optional<int> pos =
            VerticalScrollTarget(Hwnd(), code, pos_, LineStep(), rc.bottom - rc.top, MaxPos()))
        ScrollTo(*pos);
}

LRESULT ScrollBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kScrollBoxWidthChanged:
            // This is checked again on arrival, because a layout in between may already have
            // matched the width.
            if (content_ && AlignSize() != WantedWidth())
                SetAlignSize(WantedWidth());
            return 0;
        case WM_VSCROLL:
            OnVScroll(LOWORD(wp));
            return 0;
        case WM_MOUSEWHEEL:
            if (!Scrolls())
                break;  // the parent may scroll
            // One notch of WHEEL_DELTA moves three line steps, and a positive delta moves toward
            // the top. For example, a step of 16 and a delta of 120 move 48 pixels up.
            ScrollTo(pos_ - MulDiv(GET_WHEEL_DELTA_WPARAM(wp), 3 * LineStep(), WHEEL_DELTA));
            return 0;
        case WM_LBUTTONDOWN:
            // The box takes focus only when it scrolls, so the keys below can work; the click is
            // not passed on.
            if (Scrolls())
                SetFocus(Hwnd());
            return 0;
        case WM_GETDLGCODE:
            // The arrow keys stay with the box during dialog navigation, and WM_KEYDOWN maps them
            // to scroll codes.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            // The keys go through OnVScroll like the bar does; any other key falls through to
            // Panel.
            static constexpr std::pair<WPARAM, int> keys[] = {{VK_UP, SB_LINEUP},    {VK_DOWN, SB_LINEDOWN},
                                                              {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN},
                                                              {VK_HOME, SB_TOP},     {VK_END, SB_BOTTOM}};
            for (const auto& [key, code] : keys)
                if (wp == key) {
                    OnVScroll(code);
                    return 0;
                }
            break;
        }
        default:
            break;
    }
    return Panel::HandleMessage(msg, wp, lp);
}

void Splitter::Create(Window& parent, Align align, int size96) {
    // A left or right splitter divides columns, so it gets the east-west sizing cursor.
    const bool vertical = align == Align::Left || align == Align::Right;
    RegisterWindowClass(kSplitterClass, CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                        LoadCursorW(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
    CreateCustom(kSplitterClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, RECT{}, &parent);
    SetAlign(align, size96);
}

void Splitter::SetTarget(Window& target, int minSize96) {
    target_ = &target;
    minSize96_ = minSize96;
}

LRESULT Splitter::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    const bool vertical = GetAlign() == Align::Left || GetAlign() == Align::Right;
    switch (msg) {
        case WM_LBUTTONDOWN: {
            if (!target_)
                break;
            // The point is mapped into the parent's coordinates, so it stays steady while the
            // splitter itself moves during the drag.
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            MapWindowPoints(Hwnd(), GetParent(Hwnd()), &pt, 1);
            dragging_ = true;
            dragStart_ = vertical ? pt.x : pt.y;
            // Each move sizes from the size at the press, not step by step, so rounding cannot
            // build up.
            startSize_ = target_->AlignSize();
            SetCapture(Hwnd());
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) {
                POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                MapWindowPoints(Hwnd(), GetParent(Hwnd()), &pt, 1);
                DragTo(vertical ? pt.x : pt.y);
            }
            return 0;
        case WM_LBUTTONUP:
        // A lost capture also ends the drag; ReleaseCapture is called only on button up, because
        // on WM_CAPTURECHANGED the capture is already gone.
        case WM_CAPTURECHANGED:
            if (dragging_) {
                dragging_ = false;
                if (msg == WM_LBUTTONUP)
                    ReleaseCapture();
            }
            return 0;
        default:
            break;
    }
    return DefaultHandler(msg, wp, lp);
}

// A bottom (right) target grows when the splitter moves up (left); a top (left) one when it moves
// down (right). Both the target and the rest of the parent keep the least size.
void Splitter::DragTo(int pos) {
    if (!target_ || !ParentWindow())
        return;
    const int delta = pos - dragStart_;
    const Align a = target_->GetAlign();
    // For example, a bottom target that was 105 pixels high at the press, with the pointer 20
    // pixels higher (delta -20), gets 125.
    int size = (a == Align::Bottom || a == Align::Right) ? startSize_ - delta : startSize_ + delta;
    RECT parent = ParentWindow()->ClientRect();
    const bool vertical = a == Align::Left || a == Align::Right;
    const int total = vertical ? parent.right - parent.left : parent.bottom - parent.top;
    const int least = Px(minSize96_);
    // The upper bound leaves room for the splitter and the least size for the rest: a total of
    // 400, a splitter of 3 and a least of 50 allow at most 347. The lower bound comes second, so
    // in a parent that is too small the least size wins.
    size = std::min(size, total - AlignSize() - least);
    size = std::max(size, least);
    // The size is set only when it changes, so a move with no effect causes no new layout.
    if (size != target_->AlignSize())
        target_->SetAlignSize(size);
}

void ListBox::Create(Window& parent, Align align) {
    // LBS_NOINTEGRALHEIGHT lets the list fill its aligned area exactly, and LBS_NOTIFY sends
    // selection notifications to the parent.
    CreateControl(L"LISTBOX", L"",
                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                  WS_EX_CLIENTEDGE, parent);
    if (align != Align::None)
        SetAlign(align);
}

void ListBox::InsertLine(int index, const std::wstring& text) {
    LRESULT r =
        SendMessageW(Hwnd(), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    // An index past the end fails and throws; the extent is widened only after the line is in.
    if (r == LB_ERR || r == LB_ERRSPACE)
        throw pelmora::Error(L"List index out of bounds (" + std::to_wstring(index) + L")");
    Widen(text);
}

int ListBox::Count() const {
    return Hwnd() ? static_cast<int>(SendMessageW(Hwnd(), LB_GETCOUNT, 0, 0)) : 0;
}

std::wstring ListBox::Line(int index) const {
    LRESULT n = SendMessageW(Hwnd(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR)
        throw pelmora::Error(L"List index out of bounds (" + std::to_wstring(index) + L")");
    // The buffer has room for the terminator, and the text is cut to the length actually copied.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = SendMessageW(Hwnd(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(n == LB_ERR ? 0 : static_cast<size_t>(n));
    return text;
}

std::vector<std::wstring> ListBox::Lines() const {
    std::vector<std::wstring> lines;
    // The count is taken once, before the loop.
    const int n = Count();
    lines.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lines.push_back(Line(i));
    return lines;
}

// The horizontal scroll range follows the longest line, so that long log lines can be read.
void ListBox::Widen(const std::wstring& text) {
    SIZE size{};
    {
        // The DC is released at the end of this block, before the extent message. The list's own
        // font is selected so that the measured width matches the drawn text.
        WindowDc dc(Hwnd());
        Selection font(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(Hwnd(), WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    }
    const int width = size.cx + Px(8);
    // The extent only grows; removing the longest line leaves it as it is, and OnFontChanged
    // computes it again from zero.
    if (width > extent_) {
        extent_ = width;
        SendMessageW(Hwnd(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent_), 0);
    }
}

void ListBox::OnFontChanged() {
    // A new font changes every line's width, so the extent is rebuilt from all the lines.
    extent_ = 0;
    const int n = Count();
    for (int i = 0; i < n; ++i)
        Widen(Line(i));
}

}  // namespace pelmora::ui

namespace pelmora::ui {

namespace {
constexpr wchar_t kFrameClass[] = L"PelmoraFrame";
}

Frame::~Frame() {
    // The window is destroyed while the object is still a Frame, as in Panel's destructor.
    Destroy();
}

void Frame::Create(Window& parent, Align align) {
    // The class brush paints the background, so no erase handling is needed. WS_EX_CONTROLPARENT
    // lets dialog Tab navigation enter the children.
    RegisterWindowClass(kFrameClass, CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    CreateCustom(kFrameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 RECT{}, &parent);
    if (align != Align::None)
        SetAlign(align);
}

LRESULT Frame::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Every message goes to the default handler.
    return DefaultHandler(msg, wp, lp);
}

}  // namespace pelmora::ui
