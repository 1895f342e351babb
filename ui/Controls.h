#pragma once
// Simple controls of our layer: a coloured panel (optionally with a centred caption), a splitter
// that resizes the area beside it, and a list box of text lines.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Gdi.h"
#include "ui/Window.h"

namespace pelmora::ui {

class Panel : public Window {
public:
    Panel() = default;
    ~Panel() override;
    void Create(Window& parent, Align align = Align::None, int size96 = 0);
    void SetColor(COLORREF color);
    COLORREF Color() const { return color_; }
    // A caption drawn centred (headings); empty: none.
    void SetCaption(const std::wstring& caption, COLORREF textColor);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPaint(HDC dc, const RECT& update) override;

private:
    COLORREF color_ = GetSysColor(COLOR_BTNFACE);
    COLORREF textColor_ = GetSysColor(COLOR_BTNTEXT);
    BrushHandle brush_;
    std::wstring caption_;
};

// A panel that shows one child of its own, the content, at a fixed size, and scrolls it vertically
// when the content is taller than the panel: a scroll bar appears, for which the panel widens by
// the bar's width (the content keeps its width), and the wheel, the arrow keys, Page Up, Page Down,
// Home and End scroll it once a click has given the panel the focus. The panel docks to the left or
// right edge with the content's width.
class ScrollBox : public Panel {
public:
    void Create(Window& parent, Align align);
    // The content (a child of this panel) and its size in 96-dpi units.
    void SetContent(Window& content, int width96, int height96);
    bool Scrolls() const;
    int ScrollPos() const { return pos_; }
    // Scrolls to pos pixels from the content's top, kept within the range.
    void ScrollTo(int pos);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize() override;

private:
    int ContentHeight() const { return Px(height96_); }
    int MaxPos() const;
    int LineStep() const { return Px(20); }
    // The width that the panel docks with: the content's, and the bar's while it shows.
    int WantedWidth() const;
    void UpdateBar();
    void PlaceContent();
    void OnVScroll(int code);

    Window* content_ = nullptr;
    int width96_ = 0;
    int height96_ = 0;
    int pos_ = 0;
};

// A bar between an aligned control and the rest of its parent; dragging it resizes that control.
class Splitter : public Window {
public:
    void Create(Window& parent, Align align, int size96);
    // The control that the splitter resizes (aligned to the same edge) and the least size, in
    // 96-dpi units, that it and the rest of the parent keep.
    void SetTarget(Window& target, int minSize96 = 30);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void DragTo(int pos);

    Window* target_ = nullptr;
    int minSize96_ = 30;
    bool dragging_ = false;
    int dragStart_ = 0;
    int startSize_ = 0;
};

class ListBox : public Window {
public:
    void Create(Window& parent, Align align = Align::Client);
    // Inserts a line at index (0: on top).
    void InsertLine(int index, const std::wstring& text);
    int Count() const;
    std::wstring Line(int index) const;
    std::vector<std::wstring> Lines() const;

protected:
    void OnFontChanged() override;

private:
    void Widen(const std::wstring& text);
    int extent_ = 0;
};

}  // namespace pelmora::ui

namespace pelmora::ui {

// A frame: a child window that carries a group of controls and is placed on a parent as a whole
// (on a tab sheet, filling it).
class Frame : public Window {
public:
    Frame() = default;
    ~Frame() override;
    void Create(Window& parent, Align align = Align::Client);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

}  // namespace pelmora::ui
