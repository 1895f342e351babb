#pragma once
// Standard controls wrapped for our layer: a push button, a static label, a one-line text edit
// (editable or read-only), a check box, a read-only rich text with one character format, and a
// picture painted by a function. Each is placed by its parent (alignment, SetBounds or a
// DesignLayout) and takes its parent's font unless it has its own.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Window.h"

namespace pelmora::ui {

// A design rectangle: left, top, width and height at 96 dpi.
struct DesignRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Controls that stand where the design puts them, placed again for the current DPI by Apply
// (from the parent's OnSize: a move to a monitor of another DPI resizes the window).
class DesignLayout {
public:
    // Remembers the control's design rectangle and places it there at once.
    void Place(Window& control, DesignRect design);
    void Apply() const;
    // The lowest edge of the placed controls, in 96-dpi units.
    int Bottom96() const;

private:
    struct Placement {
        Window* control;
        DesignRect design;
    };
    static void PlaceOne(const Placement& p);
    std::vector<Placement> placements_;
};

class PushButton : public Window {
public:
    // isDefault: the button that Enter presses (drawn with the default frame).
    void Create(Window& parent, const std::wstring& caption, UINT id = 0, bool isDefault = false);
    std::function<void()> onClick;

protected:
    void OnCommand(int code) override;
};

// How a label's text is drawn: by the system, in the colours its parent gives static controls,
// or by the label itself (owner-drawn), so that its text colour is its own while its background
// is whatever its parent gives static controls.
enum class LabelPaint { System, Own };

class Label : public Window {
public:
    void Create(Window& parent, const std::wstring& caption, UINT id = 0, LabelPaint paint = LabelPaint::Own);
    COLORREF TextColor() const { return textColor_; }
    // Shown by a label that paints itself (LabelPaint::Own).
    void SetTextColor(COLORREF color);
    // The size of its text in its font: what an auto-sized label takes.
    SIZE TextSize() const;

protected:
    bool OnDrawItem(DRAWITEMSTRUCT& dis) override;

private:
    COLORREF textColor_ = GetSysColor(COLOR_WINDOWTEXT);
};

// A one-line edit for the user's text.
class TextEdit : public Window {
public:
    void Create(Window& parent, UINT id = 0);
    // Runs after each change of the text, by the user or by SetText (EN_CHANGE).
    std::function<void()> onChange;

protected:
    void OnCommand(int code) override;
};

// A one-line edit whose text the user can't change (ES_READONLY).
class ReadOnlyEdit : public Window {
public:
    void Create(Window& parent, bool tabStop = true);
};

class CheckBox : public Window {
public:
    void Create(Window& parent, const std::wstring& caption, UINT id = 0);
    bool Checked() const;
    void SetChecked(bool checked);
    // Runs after the user turned the box over (a click, Space); not after SetChecked.
    std::function<void()> onClick;

protected:
    void OnCommand(int code) override;
};

struct RichTextFormat {
    std::wstring face = L"Tahoma";
    int pointSize = 8;
    BYTE charset = DEFAULT_CHARSET;
    COLORREF color = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
};

// A read-only rich text (the system's rich edit control) without border, in one character
// format and without word wrap, so that its lines stand as they are given.
class RichText : public Window {
public:
    void Create(Window& parent, const RichTextFormat& format);
    // The lines, joined by paragraph breaks.
    void SetLines(const std::vector<std::wstring>& lines);
    std::vector<std::wstring> Lines() const;
    const RichTextFormat& Format() const { return format_; }

protected:
    // WM_SETFONT resets the control's default format: ours is put back after it.
    void OnFontChanged() override;

private:
    void ApplyFormat();
    RichTextFormat format_;
};

// A window that paints itself with a function (a logo, a drawing).
class PaintBox : public Window {
public:
    using PaintFunction = std::function<void(HDC dc, const RECT& client, const PaintBox& box)>;
    void Create(Window& parent, PaintFunction paint);

protected:
    void OnPaint(HDC dc, const RECT& update) override;

private:
    PaintFunction paint_;
};

// The wait cursor while a piece of work runs on the user-interface thread (loading, exporting);
// the previous cursor comes back when it ends, however it ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace pelmora::ui
