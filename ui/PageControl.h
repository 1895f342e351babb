#pragma once
// A page control: a tab control with one page window per tab. The pages are sibling windows laid
// over the tab control's display area; the page control holds their objects, and a destroyed page
// takes the windows on it with it.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Window.h"

namespace pelmora::ui {

class PageControl;

class TabSheet : public Window {
public:
    const std::wstring& Caption() const { return caption_; }
    void SetCaption(std::wstring caption);
    PageControl& Control() const { return *control_; }
    // Position among the pages; -1 while not attached.
    int PageIndex() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    friend class PageControl;
    void Create(PageControl& control, std::wstring caption);

    PageControl* control_ = nullptr;
    std::wstring caption_;
};

class PageControl : public Window {
public:
    PageControl() = default;
    ~PageControl() override;

    void Create(Window& parent, Align align = Align::Client, int size96 = 0);

    // A new hidden sheet that is not a page yet (AttachPage makes it one).
    std::unique_ptr<TabSheet> NewSheet(std::wstring caption);
    // Appends the sheet as the last page; the first page becomes the active one.
    TabSheet& AttachPage(std::unique_ptr<TabSheet> sheet);
    TabSheet& AddPage(std::wstring caption) { return AttachPage(NewSheet(std::move(caption))); }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TabSheet& Page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
    // Destroys a page with everything on it.
    void DestroyPage(int index);
    // Destroys every page, the last first.
    void DestroyAllPages();

    int ActivePageIndex() const { return active_; }
    TabSheet* ActivePage() const { return active_ >= 0 ? pages_[static_cast<size_t>(active_)] : nullptr; }
    void SetActivePage(int index);

    HWND TabHwnd() const { return tabs_.Hwnd(); }
    std::function<void()> onChange;

protected:
    void OnSize() override;
    void OnFontChanged() override { OnSize(); }

private:
    class Tabs : public Window {
    public:
        PageControl* owner = nullptr;
        void Create(PageControl& owner);

    protected:
        LRESULT OnNotify(NMHDR& nm) override;
    };
    friend class TabSheet;
    RECT DisplayRect() const;
    void ShowActive();

    Tabs tabs_;
    std::vector<TabSheet*> pages_;  // held through Adopt
    int active_ = -1;
};

}  // namespace pelmora::ui
