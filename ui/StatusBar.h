#pragma once
// A status bar of panels: each has a width (96-dpi units), an icon, a text alignment and a text,
// and can be hidden; hidden panels are left out of the bar and the last visible panel takes the
// rest. The texts live in the real status-bar control (SB_SETTEXTW, one part per visible panel);
// the bar paints them itself in its own font and colours.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Gdi.h"
#include "ui/Icons.h"
#include "ui/Window.h"

namespace pelmora::ui {

enum class TextAlign { Left, Center, Right };

class StatusBar : public Window {
public:
    StatusBar() = default;
    ~StatusBar() override;

    // Created as a child of parent, aligned to its bottom, height96 high.
    void Create(Window& parent, int height96);
    void SetColors(COLORREF background, COLORREF text);

    // growToFit: the panel widens when its text would not fit (a clock in a locale with long dates).
    int AddPanel(int width96, TextAlign align = TextAlign::Left, Glyph icon = Glyph::None, bool growToFit = false);
    int PanelCount() const { return static_cast<int>(panels_.size()); }

    const std::wstring& PanelText(int panel) const { return panels_.at(static_cast<size_t>(panel)).text; }
    // Sends the text to the control only when it differs.
    void SetPanelText(int panel, const std::wstring& text);
    bool PanelVisible(int panel) const { return panels_.at(static_cast<size_t>(panel)).visible; }
    void SetPanelVisible(int panel, bool visible);
    // The panel that shows the application's hint (-1: none).
    void SetHintPanel(int panel);

    // The part of the control that shows a panel; -1 while the panel is hidden.
    int PartOf(int panel) const;

protected:
    // Double-buffered: the clock repaints its part every second.
    void OnPaint(HDC dc, const RECT& update) override;
    void OnDpiChanged(UINT oldDpi, UINT newDpi) override;
    void OnFontChanged() override;

private:
    struct Panel {
        int width96 = 0;
        TextAlign align = TextAlign::Left;
        Glyph glyph = Glyph::None;
        IconHandle icon;
        std::wstring text;
        bool visible = true;
        bool growToFit = false;
        int fitWidth = 0;  // pixels the text needs with icon and margins (growToFit only)
    };
    void UpdateParts();
    void MakeIcons(UINT dpi);
    int NeededWidth(const Panel& p) const;

    std::vector<Panel> panels_;
    COLORREF background_ = GetSysColor(COLOR_BTNFACE);
    COLORREF textColor_ = GetSysColor(COLOR_BTNTEXT);
    int hintPanel_ = -1;
    int hintListener_ = 0;
};

}  // namespace pelmora::ui
