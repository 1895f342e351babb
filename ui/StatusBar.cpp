/*
 * Shows a row of panels in the system status-bar control, with one control part per visible panel
 * in panel order. UpdateParts rebuilds the part edges from each panel's width, the larger of its
 * scaled width96 and its measured fitWidth, and sends every visible text again; OnPaint then
 * paints background, separators, icons and texts itself from each part's rectangle. A hint panel
 * gets the application's hints through a listener that captures this object, so the destructor and
 * SetHintPanel remove it. Font and DPI changes remake icons or measurements before the parts are
 * rebuilt.
 */
#include "ui/StatusBar.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/Application.h"

namespace pelmora::ui {

StatusBar::~StatusBar() {
    if (hintListener_)
        Application::Instance().RemoveHintListener(hintListener_);
}

void StatusBar::Create(Window& parent, int height96) {
    // We place and size it ourselves (aligned to the bottom), and paint it.
    CreateControl(STATUSCLASSNAMEW, L"", WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0, parent);
    Subclass();
    SetPaintMode(PaintMode::Buffered);
    SetAlign(Align::Bottom, height96);
}

void StatusBar::SetColors(COLORREF background, COLORREF text) {
    background_ = background;
    textColor_ = text;
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, TRUE);
}

int StatusBar::AddPanel(int width96, TextAlign align, Glyph icon, bool growToFit) {
    Panel p;
    p.width96 = width96;
    p.growToFit = growToFit;
    p.align = align;
    p.glyph = icon;
    p.icon = CreateGlyphIcon(icon, Px(16));
    // The new panel's index is the count minus one.
    panels_.push_back(std::move(p));
    UpdateParts();
    return static_cast<int>(panels_.size()) - 1;
}

int StatusBar::PartOf(int panel) const {
    if (panel < 0 || panel >= PanelCount() || !panels_[static_cast<size_t>(panel)].visible)
        return -1;
    int part = 0;
    for (int i = 0; i < panel; ++i)
        part += panels_[static_cast<size_t>(i)].visible ? 1 : 0;
    return part;
}

void StatusBar::SetPanelText(int panel, const std::wstring& text) {
    // panels_.at throws on a bad index before anything changes.
    Panel& p = panels_.at(static_cast<size_t>(panel));
    if (p.text == text)
        return;
    p.text = text;
    if (p.growToFit) {
        // Only ever wider: a clock must not make the bar jitter.
        if (const int needed = NeededWidth(p); needed > p.fitWidth) {
            // A text that needs more room rebuilds the parts, which sends every visible text, so
            // this one needs no separate send.
            p.fitWidth = needed;
            UpdateParts();
            return;
        }
    }
    // A hidden panel keeps its text; UpdateParts sends it when the panel is shown again.
    if (int part = PartOf(panel); part >= 0 && Hwnd())
        SendMessageW(Hwnd(), SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(p.text.c_str()));
}

int StatusBar::NeededWidth(const Panel& p) const {
    // Without a window the answer is 0. With Px(3)=3, Px(2)=2 and Px(16)=16, a 100-pixel text with
    // an icon needs 100+6+2+19 = 127 pixels.
    if (!Hwnd())
        return 0;
    SIZE size{};
    {
        WindowDc dc(Hwnd());
        Selection font(dc.Get(), FontOrDefault(EffectiveFont()));
        GetTextExtentPoint32W(dc.Get(), p.text.c_str(), static_cast<int>(p.text.size()), &size);
    }
    // The margins and the icon as OnPaint lays them out, and the edge between parts.
    return size.cx + 2 * Px(3) + Px(2) + (p.icon ? Px(16) + Px(3) : 0);
}

void StatusBar::SetPanelVisible(int panel, bool visible) {
    Panel& p = panels_.at(static_cast<size_t>(panel));
    if (p.visible == visible)
        return;
    p.visible = visible;
    UpdateParts();
}

void StatusBar::SetHintPanel(int panel) {
    // Only one listener is registered at a time: the old one goes first, and a negative panel
    // leaves none.
    hintPanel_ = panel;
    if (hintListener_)
        Application::Instance().RemoveHintListener(hintListener_);
    hintListener_ = 0;
    if (panel >= 0) {
        hintListener_ = Application::Instance().AddHintListener([this](const std::wstring& hint) {
            // hintPanel_ is read and checked again on each hint.
            if (hintPanel_ >= 0 && hintPanel_ < PanelCount())
                SetPanelText(hintPanel_, hint);
        });
    }
}

// One part per visible panel (SB_SETPARTS), and every part's text again, since the parts shift.
void StatusBar::UpdateParts() {
    if (!Hwnd())
        return;
    std::vector<StatusPanelWidth> widths;
    for (const Panel& p : panels_)
        widths.push_back({std::max(Px(p.width96), p.fitWidth), p.visible});
    std::vector<int> edges = StatusPartEdges(widths);
    if (edges.empty()) {
        // A bar of no panels still has one part; leave it empty.
        int all = -1;
        SendMessageW(Hwnd(), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&all));
        SendMessageW(Hwnd(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
    } else {
        SendMessageW(Hwnd(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    }
    // part counts visible panels only, matching PartOf.
    int part = 0;
    for (const Panel& p : panels_) {
        if (!p.visible)
            continue;
        SendMessageW(Hwnd(), SB_SETTEXTW, static_cast<WPARAM>(part++), reinterpret_cast<LPARAM>(p.text.c_str()));
    }
    // OnPaint draws the texts, so the whole bar is repainted.
    InvalidateRect(Hwnd(), nullptr, TRUE);
}

void StatusBar::MakeIcons(UINT dpi) {
    for (Panel& p : panels_) {
        // MulDiv(16, dpi, 96) gives 24 pixels at 144 dpi.
        p.icon = CreateGlyphIcon(p.glyph, MulDiv(16, static_cast<int>(dpi), 96));
        p.fitWidth = 0;  // measured again in the new font
    }
}

void StatusBar::OnFontChanged() {
    for (Panel& p : panels_)
        p.fitWidth = p.growToFit ? NeededWidth(p) : 0;
    UpdateParts();
}

void StatusBar::OnDpiChanged(UINT oldDpi, UINT newDpi) {
    Window::OnDpiChanged(oldDpi, newDpi);
    // The fit widths reset here grow back with the next text that needs more.
    MakeIcons(newDpi);
    // Part edges follow the new DPI once the bar has it (Dpi() answers the new value by now).
    UpdateParts();
}

void StatusBar::OnPaint(HDC dc, const RECT& /*update*/) {
    RECT client = ClientRect();
    FillRect(dc, &client, SolidBrush(background_).Get());
    Selection font(dc, FontOrDefault(EffectiveFont()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor_);
    const int iconSize = Px(16);
    const int pad = Px(3);
    // SB_GETPARTS with a zero count answers the number of parts; every part but the last gets an
    // etched line at its right edge.
    const int visibleCount = static_cast<int>(SendMessageW(Hwnd(), SB_GETPARTS, 0, 0));
    for (int i = 0; i < PanelCount(); ++i) {
        const int part = PartOf(i);
        if (part < 0)
            continue;
        RECT rc{};
        SendMessageW(Hwnd(), SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&rc));
        const Panel& p = panels_[static_cast<size_t>(i)];
        if (part + 1 < visibleCount) {
            RECT edge{rc.right - 2, rc.top + 2, rc.right, rc.bottom - 2};
            DrawEdge(dc, &edge, EDGE_ETCHED, BF_LEFT);
        }
        RECT text = rc;
        // A part from 0 to 200 with a pad of 3 gives text from 3 to 197; an icon at 3 moves the
        // text's left edge to 22 when Px(16) is 16.
        text.left += pad;
        text.right -= pad;
        if (p.icon) {
            DrawIconEx(dc, text.left, rc.top + (rc.bottom - rc.top - iconSize) / 2, p.icon.Get(), iconSize, iconSize, 0,
                       nullptr, DI_NORMAL);
            text.left += iconSize + pad;
        }
        // DT_END_ELLIPSIS cuts a text that does not fit with an ellipsis; only growToFit panels
        // widen instead.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        format |= p.align == TextAlign::Center ? DT_CENTER : p.align == TextAlign::Right ? DT_RIGHT : DT_LEFT;
        DrawTextW(dc, p.text.c_str(), static_cast<int>(p.text.size()), &text, format);
    }
}

}  // namespace pelmora::ui
