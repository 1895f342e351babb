#pragma once
// A flat tool bar: a coloured strip with etched edges at the top and bottom, holding tool buttons
// of one size that show an image from an image list with the caption to its right, and separators
// between them. The buttons are real buttons (owner-drawn): Tab reaches them, Space and Enter
// press them, and they light up under the mouse.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Gdi.h"
#include "ui/Window.h"

namespace pelmora::ui {

class ToolBar;

class ToolButton : public Window {
public:
    ToolButton() = default;
    ~ToolButton() override;

    int ImageIndex() const { return imageIndex_; }
    // As a click of the user's.
    void Click();

    std::function<void()> onClick;

protected:
    void OnCommand(int code) override;
    bool OnDrawItem(DRAWITEMSTRUCT& dis) override;
    LRESULT HandleSubclassed(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    friend class ToolBar;
    void Create(ToolBar& bar, const std::wstring& caption, int imageIndex);

    ToolBar* bar_ = nullptr;
    int imageIndex_ = -1;
    bool hot_ = false;
};

class ToolBar : public Window {
public:
    ToolBar() = default;
    ~ToolBar() override;

    // A child of parent aligned to its top, height96 high.
    void Create(Window& parent, int height96);
    void SetColor(COLORREF color);
    COLORREF Color() const { return color_; }
    // The images of the buttons; the bar keeps them and frees those it had before.
    void SetImages(ImageListHandle images);
    HIMAGELIST Images() const { return images_.Get(); }
    void SetButtonSize(int width96, int height96);
    SIZE ButtonSize() const { return SIZE{Px(buttonWidth96_), Px(buttonHeight96_)}; }

    // Buttons and separators go in from the left in the order they are added.
    ToolButton& AddButton(const std::wstring& name,
                          const std::wstring& caption,
                          int imageIndex,
                          std::function<void()> onClick);
    void AddSeparator(int width96);

protected:
    void OnPaint(HDC dc, const RECT& update) override;
    void OnSize() override { Layout(); }
    void OnFontChanged() override { Layout(); }

private:
    void Layout();

    struct Item {
        ToolButton* button = nullptr;  // nullptr: a separator; buttons are held by the bar
        int width96 = 0;
    };
    std::vector<Item> items_;
    COLORREF color_ = GetSysColor(COLOR_BTNFACE);
    BrushHandle brush_;
    ImageListHandle images_;
    int buttonWidth96_ = 23;
    int buttonHeight96_ = 22;
};

}  // namespace pelmora::ui
