// How a window of ours paints: straight or through a back buffer, for WM_PAINT and WM_PRINTCLIENT
// alike, and what happens when its painting fails: the paint ends first, and the error is shown
// once, not again for every paint that fails the same way.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Error.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"
#include "ui/Window.h"

using namespace pelmora::ui;

namespace {

constexpr COLORREF kFill = RGB(10, 120, 230);

// A child window that fills itself with kFill, or throws when told to.
class Probe : public Window {
public:
    void Create(Window& parent, PaintMode mode) {
        RegisterWindowClass(L"PelmoraPaintProbe");
        CreateCustom(L"PelmoraPaintProbe", L"", WS_CHILD | WS_VISIBLE, 0, RECT{10, 10, 110, 60}, &parent);
        SetPaintMode(mode);
    }
    ~Probe() override { Destroy(); }

    int paints = 0;
    std::vector<HDC> dcs;
    std::vector<HWND> dcWindows;  // the window of each DC while it was painted into
    std::wstring failWith;        // empty: paints

protected:
    void OnPaint(HDC dc, const RECT& /*update*/) override {
        ++paints;
        dcs.push_back(dc);
        dcWindows.push_back(WindowFromDC(dc));
        if (!failWith.empty())
            throw pelmora::Error(failWith);
        const RECT rc = ClientRect();
        FillRect(dc, &rc, SolidBrush(kFill).Get());
    }
};

class Host : public Form {
public:
    Host() {
        FormArgs args;
        args.caption = L"Paint";
        args.width96 = 300;
        args.height96 = 200;
        Create(args);
        ShowWindow(Hwnd(), SW_SHOWNA);
        UpdateWindow(Hwnd());
    }
    ~Host() override { Destroy(); }
};

bool NeedsPaint(HWND hwnd) {
    return GetUpdateRect(hwnd, nullptr, FALSE) != FALSE;
}

void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

// Every box shown while it lives, answered at once; `during` runs inside the box as its own
// message loop would run.
class Boxes {
public:
    Boxes() {
        previous_ = SetMessageBoxHook([this](const MessageBoxCall& call) {
            texts.push_back(call.text);
            if (during)
                during();
            return IDOK;
        });
    }
    ~Boxes() { SetMessageBoxHook(previous_); }
    std::vector<std::wstring> texts;
    std::function<void()> during;

private:
    MessageBoxHook previous_;
};

class PaintTest : public ::testing::TestWithParam<Window::PaintMode> {
protected:
    void SetUp() override {
        Application::Instance().SetTitle(L"Pelmora");
        host = std::make_unique<Host>();
        probe = std::make_unique<Probe>();
        probe->Create(*host, GetParam());
        UpdateWindow(probe->Hwnd());
        probe->paints = 0;
        probe->dcs.clear();
        probe->dcWindows.clear();
    }
    void TearDown() override {
        probe.reset();
        host.reset();
    }
    bool Buffered() const { return GetParam() == Window::PaintMode::Buffered; }

    std::unique_ptr<Host> host;
    std::unique_ptr<Probe> probe;
};

// A paint reaches OnPaint once, ends the paint, and what OnPaint drew is on the screen. A buffered
// window draws into a memory DC and is not erased first; a direct one draws into its own DC.
TEST_P(PaintTest, PaintReachesTheScreen) {
    Repaint(probe->Hwnd());
    ASSERT_EQ(probe->paints, 1);
    EXPECT_FALSE(NeedsPaint(probe->Hwnd()));
    EXPECT_EQ(probe->dcWindows[0], Buffered() ? nullptr : probe->Hwnd());
    const WindowDc dc(probe->Hwnd());
    EXPECT_EQ(GetPixel(dc.Get(), 50, 25), kFill);
    EXPECT_EQ(GetPixel(dc.Get(), 99, 49), kFill);
    if (Buffered()) {
        EXPECT_EQ(SendMessageW(probe->Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0), 1);
    }
}

// WM_PRINTCLIENT paints into the DC it brings, as a paint does.
TEST_P(PaintTest, PrintClientPaintsIntoTheGivenDc) {
    const WindowDc screen(probe->Hwnd());
    BackBuffer target(screen.Get(), 100, 50);
    ASSERT_TRUE(target.Ok());
    SendMessageW(probe->Hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.Dc()), PRF_CLIENT);
    ASSERT_EQ(probe->paints, 1);
    EXPECT_EQ(probe->dcs[0], target.Dc());
    EXPECT_EQ(GetPixel(target.Dc(), 99, 49), kFill);
}

// A paint that throws still ends (the window is valid again) and its error is shown once; while
// the box is up its own message loop paints the window again, fails again, and no second box
// comes. Only after a paint without an error is a new failure shown again.
TEST_P(PaintTest, FailingPaintEndsAndIsShownOnce) {
    Boxes boxes;
    bool validWhileShown = false;
    int paintsInBox = 0;
    boxes.during = [&] {
        validWhileShown = !NeedsPaint(probe->Hwnd());
        const int before = probe->paints;
        Repaint(probe->Hwnd());
        paintsInBox = probe->paints - before;
    };
    probe->failWith = L"Nelze vykreslit";
    Repaint(probe->Hwnd());

    ASSERT_EQ(boxes.texts, std::vector<std::wstring>{L"Nelze vykreslit"});
    EXPECT_TRUE(validWhileShown) << "the paint ended before the box came up";
    EXPECT_EQ(paintsInBox, 1);
    EXPECT_FALSE(NeedsPaint(probe->Hwnd()));

    boxes.during = nullptr;
    Repaint(probe->Hwnd());
    EXPECT_EQ(boxes.texts.size(), 1u) << "the same failure again is not shown again";

    probe->failWith = L"Jin\u00E1 chyba";
    Repaint(probe->Hwnd());
    ASSERT_EQ(boxes.texts.size(), 2u) << "another failure is shown";
    EXPECT_EQ(boxes.texts[1], L"Jin\u00E1 chyba");

    probe->failWith.clear();
    Repaint(probe->Hwnd());
    probe->failWith = L"Jin\u00E1 chyba";
    Repaint(probe->Hwnd());
    EXPECT_EQ(boxes.texts.size(), 3u) << "after a good paint the failure is new again";

    // Nothing half drawn or left over from the failure: after a good paint the window shows it.
    probe->failWith.clear();
    Repaint(probe->Hwnd());
    const WindowDc dc(probe->Hwnd());
    EXPECT_EQ(GetPixel(dc.Get(), 50, 25), kFill);
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         PaintTest,
                         ::testing::Values(Window::PaintMode::Direct, Window::PaintMode::Buffered),
                         [](const auto& info) {
                             return std::string(info.param == Window::PaintMode::Buffered ? "Buffered" : "Direct");
                         });

// The scoped GDI things put back what they changed: a selection restores the DC's object, also
// when it swapped in several; a taken bitmap is out of the buffer's DC.
TEST(Gdi, SelectionRestoresTheFirstObject) {
    const WindowDc screen(nullptr);
    BackBuffer buffer(screen.Get(), 4, 4);
    ASSERT_TRUE(buffer.Ok());
    HDC dc = buffer.Dc();
    const HGDIOBJ originalPen = GetCurrentObject(dc, OBJ_PEN);
    const PenHandle red = SolidPen(1, RGB(255, 0, 0));
    const PenHandle blue = SolidPen(1, RGB(0, 0, 255));
    {
        Selection pen(dc, red.Get());
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red.Get());
        pen.Select(blue.Get());
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), blue.Get());
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), originalPen);

    const HBITMAP drawn = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    BitmapHandle taken = buffer.TakeBitmap();
    EXPECT_EQ(taken.Get(), drawn);
    EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), drawn);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(taken.Get(), sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 4);
}

}  // namespace
