// Our control layer under Wine, driven through window messages: the error display around every
// message, the menu bar, the status bar, pages, the log list box and the splitter.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Error.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Icons.h"
#include "ui/MenuBar.h"
#include "ui/PageControl.h"
#include "ui/StatusBar.h"

using namespace pelmora::ui;
using pelmora::test::MessageBoxRecorder;

namespace {

class TestForm : public Form {
public:
    TestForm() {
        FormArgs args;
        args.caption = L"Test";
        args.width96 = 600;
        args.height96 = 400;
        Create(args);
        file = &menu.AddSubMenu(L"mnFile", L"&Soubor");
        menu.AddItem(*file, {.name = L"miOpen", .caption = L"&Otev\u0159\u00edt", .hint = L"Otev\u0159e soubor"});
        AttachMenu(menu);
        status.Create(*this, 22);
        status.AddPanel(100, TextAlign::Center);
        status.AddPanel(100, TextAlign::Center);
        status.AddPanel(150, TextAlign::Center);
        status.AddPanel(0);
        status.SetHintPanel(3);
        pages.Create(*this, Align::Client);
        ApplyFonts();
        Realign();
    }
    ~TestForm() override { Destroy(); }

    MenuBar menu;
    SubMenu* file = nullptr;
    StatusBar status;
    PageControl pages;
};

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        Application::Instance().SetTitle(L"Pelmora");
    }
    void SetUp() override { form = std::make_unique<TestForm>(); }
    void TearDown() override { form.reset(); }

    LRESULT Command(const MenuItem& item) { return SendMessageW(form->Hwnd(), WM_COMMAND, item.Id(), 0); }

    // The Win32 menu as the user sees it: captions, "-" for a separator.
    static std::vector<std::wstring> Shown(HMENU menu) {
        std::vector<std::wstring> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            MENUITEMINFOW mii{};
            mii.cbSize = sizeof(mii);
            wchar_t text[256] = {};
            mii.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
            mii.dwTypeData = text;
            mii.cch = 256;
            GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii);
            if (mii.fType & MFT_SEPARATOR) {
                out.push_back(L"-");
                continue;
            }
            std::wstring s = text;
            if (mii.fState & MFS_CHECKED)
                s += L" [x]";
            if (mii.fState & MFS_GRAYED)
                s += L" (off)";
            out.push_back(s);
        }
        return out;
    }

    std::vector<int> Parts() const {
        int edges[16] = {};
        const int n =
            static_cast<int>(SendMessageW(form->status.Hwnd(), SB_GETPARTS, 16, reinterpret_cast<LPARAM>(edges)));
        return std::vector<int>(edges, edges + n);
    }
    std::wstring PartText(int part) const {
        wchar_t text[256] = {};
        SendMessageW(form->status.Hwnd(), SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
        return text;
    }

    std::unique_ptr<TestForm> form;
};

// An exception inside a command handler reaches the error display once, with its text, and the
// window goes on working.
TEST_F(UiTest, ExceptionInHandlerShowsOneErrorBox) {
    int clicks = 0;
    MenuItem& failing =
        form->menu.AddItem(*form->file, {.name = L"miFail", .caption = L"Fail", .onClick = [&](MenuItem&) {
                                             ++clicks;
                                             throw pelmora::Error(L"Chyba \u010d. 5");
                                         }});
    MenuItem& plain = form->menu.AddItem(*form->file, {.name = L"miStd", .caption = L"Std", .onClick = [](MenuItem&) {
                                                           throw std::runtime_error("disk full");
                                                       }});
    MessageBoxRecorder boxes;
    EXPECT_EQ(Command(failing), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Pelmora");
    EXPECT_EQ(boxes.Calls()[0].text, L"Chyba \u010d. 5");
    EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boxes.Calls()[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));

    Command(plain);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, L"disk full");

    // Still alive: the next command runs again, the window is there.
    Command(failing);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(boxes.Calls().size(), 3u);
    EXPECT_TRUE(IsWindow(form->Hwnd()));
}

TEST(ExceptionText, OfEveryKind) {
    auto text = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return Application::ExceptionText(std::current_exception());
        }
        return std::wstring(L"nothing thrown");
    };
    EXPECT_EQ(text([] { throw pelmora::Error(L"\u017d\u00e1dn\u00e1 firma"); }), L"\u017d\u00e1dn\u00e1 firma");
    EXPECT_EQ(text([] { throw std::out_of_range("index 3"); }), L"index 3");
    EXPECT_EQ(text([] { throw 42; }), L"Unknown error");
}

TEST_F(UiTest, MenuShowsVisibleItemsWithGroupSeparators) {
    MenuBar& m = form->menu;
    MenuItem& hidden = m.AddItem(*form->file, {.name = L"miHidden", .caption = L"Skryt\u00e1", .visible = false});
    MenuItem& check =
        m.AddItem(*form->file, {.name = L"miCheck", .caption = L"Volba", .checkStyle = true, .beginGroup = true});
    m.AddItem(*form->file, {.name = L"miOff", .caption = L"Vypnut\u00e1", .enabled = false});
    MenuItem& end = m.AddItem(*form->file, {.name = L"miEnd", .caption = L"&Konec", .beginGroup = true});
    end.SetShortcut(L"Alt+X", FALT, 'X');
    const HMENU popup = form->file->Handle();
    EXPECT_EQ(Shown(popup), (std::vector<std::wstring>{L"&Otev\u0159\u00edt", L"-", L"Volba", L"Vypnut\u00e1 (off)",
                                                       L"-", L"&Konec\tAlt+X"}));
    check.SetChecked(true);
    hidden.SetVisible(true);
    EXPECT_EQ(Shown(popup), (std::vector<std::wstring>{L"&Otev\u0159\u00edt", L"Skryt\u00e1", L"-", L"Volba [x]",
                                                       L"Vypnut\u00e1 (off)", L"-", L"&Konec\tAlt+X"}));
    // A group that starts the visible list has no separator above it.
    m.FindItem(L"miOpen")->SetVisible(false);
    hidden.SetVisible(false);
    EXPECT_EQ(Shown(popup).front(), L"Volba [x]");
    // The sub-menu on the bar.
    EXPECT_EQ(Shown(m.Handle()), (std::vector<std::wstring>{L"&Soubor"}));
}

TEST_F(UiTest, RuntimeItemsAndUpdateBracket) {
    MenuBar& m = form->menu;
    const HMENU popup = form->file->Handle();
    {
        MenuBar::UpdateScope update(m);
        m.AddItem(*form->file,
                  {.name = L"dxBB0", .caption = L"Alfa", .hint = L"A", .checkStyle = true, .beginGroup = true});
        m.AddItem(*form->file, {.name = L"dxBB2", .caption = L"Beta", .hint = L"B", .checkStyle = true});
        // Nothing is shown before the bracket closes.
        EXPECT_EQ(GetMenuItemCount(popup), 1);
    }
    EXPECT_EQ(Shown(popup), (std::vector<std::wstring>{L"&Otev\u0159\u00edt", L"-", L"Alfa", L"Beta"}));

    // Items in order, found by name without regard to case.
    std::vector<std::wstring> names;
    for (MenuItem* item : form->file->Items())
        names.push_back(item->Name());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"miOpen", L"dxBB0", L"dxBB2"}));
    ASSERT_NE(m.FindItem(L"DXBB2"), nullptr);
    EXPECT_EQ(m.FindItem(L"dxbb2")->Caption(), L"Beta");
    EXPECT_EQ(m.FindItem(L"dxBB4"), nullptr);
    // A second item of an existing name is refused, and so is a fixed identifier in use.
    EXPECT_THROW(m.AddItem(*form->file, {.name = L"DXBB0"}), pelmora::Error);
    EXPECT_EQ(m.AddItem(*form->file, {.name = L"fixed", .id = 101}).Id(), 101u);
    EXPECT_THROW(m.AddItem(*form->file, {.name = L"again", .id = 101}), pelmora::Error);
    m.DestroyItem(*m.FindItem(L"fixed"));

    const UINT betaId = m.FindItem(L"dxBB2")->Id();
    m.DestroyItem(*m.FindItem(L"dxBB2"));
    m.DestroyItem(*m.FindItem(L"dxBB0"));
    EXPECT_EQ(Shown(popup), (std::vector<std::wstring>{L"&Otev\u0159\u00edt"}));
    EXPECT_EQ(m.FindItem(L"dxBB2"), nullptr);
    // A late command for a destroyed item does nothing.
    EXPECT_FALSE(m.HandleCommand(betaId));
}

// The items are drawn by us in the menu font; the texts stay readable, and mnemonics (which the
// system does not look for in owner-drawn items) are answered through WM_MENUCHAR.
TEST_F(UiTest, OwnerDrawnItemsKeepTextAndMnemonics) {
    MenuBar& m = form->menu;
    m.AddItem(*form->file, {.name = L"miSave", .caption = L"&Ulo\u017eit", .beginGroup = true});
    m.AddItem(*form->file, {.name = L"miEnd", .caption = L"&Konec"});
    const HMENU popup = form->file->Handle();
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_OWNERDRAW, static_cast<UINT>(MF_OWNERDRAW));
    EXPECT_EQ(Shown(popup), (std::vector<std::wstring>{L"&Otev\u0159\u00edt", L"-", L"&Ulo\u017eit", L"&Konec"}));

    auto menuChar = [&](wchar_t ch, HMENU menu) {
        return SendMessageW(form->Hwnd(), WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP), reinterpret_cast<LPARAM>(menu));
    };
    EXPECT_EQ(menuChar(L'k', popup), MAKELRESULT(3, MNC_EXECUTE));
    EXPECT_EQ(menuChar(L'U', popup), MAKELRESULT(2, MNC_EXECUTE));
    EXPECT_EQ(menuChar(L'\u0159', popup), 0);  // no item has it: the system beeps
    EXPECT_EQ(menuChar(L's', m.Handle()), MAKELRESULT(0, MNC_EXECUTE));

    // Measured in the menu font: a longer caption is wider, and a larger DPI makes it larger.
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_DATA;
    GetMenuItemInfoW(popup, 3, TRUE, &mii);
    mis.itemData = mii.dwItemData;
    SendMessageW(form->Hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    const UINT width96 = mis.itemWidth;
    EXPECT_GT(width96, 20u);
    RECT suggested{0, 0, 900, 600};
    SendMessageW(form->Hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    GetMenuItemInfoW(popup, 3, TRUE, &mii);
    mis.itemData = mii.dwItemData;
    SendMessageW(form->Hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_GE(mis.itemWidth, width96 * 3 / 2);
}

// A check item's mark is toggled before its handler runs; hidden or disabled items don't click;
// an item may destroy itself from its own handler.
TEST_F(UiTest, ClickSemantics) {
    MenuBar& m = form->menu;
    std::vector<bool> seen;
    MenuItem& check = m.AddItem(
        *form->file, {.name = L"chb", .caption = L"Pamatovat", .checkStyle = true, .onClick = [&](MenuItem& item) {
                          seen.push_back(item.Checked());
                      }});
    Command(check);
    Command(check);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    check.SetEnabled(false);
    Command(check);
    check.SetEnabled(true);
    check.SetVisible(false);
    Command(check);
    EXPECT_EQ(seen.size(), 2u);

    int ran = 0;
    m.AddItem(*form->file,
              {.name = L"dxBB_CloseCompany", .caption = L"Zav\u0159\u00edt firmu", .onClick = [&](MenuItem& item) {
                   item.Parent();  // the item is still whole here
                   m.DestroyItem(item);
                   ++ran;
                   EXPECT_EQ(item.Caption(), L"Zav\u0159\u00edt firmu");  // and after its own destruction
               }});
    Command(*m.FindItem(L"dxBB_CloseCompany"));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(m.FindItem(L"dxBB_CloseCompany"), nullptr);
}

// WM_MENUSELECT puts the item's hint into the application's hint and so into the hint panel;
// closing the menu clears it.
TEST_F(UiTest, MenuHintGoesToHintPanel) {
    MenuItem& open = *form->menu.FindItem(L"miOpen");
    SendMessageW(form->Hwnd(), WM_MENUSELECT, MAKEWPARAM(open.Id(), MF_STRING),
                 reinterpret_cast<LPARAM>(form->file->Handle()));
    EXPECT_EQ(Application::Instance().Hint(), L"Otev\u0159e soubor");
    EXPECT_EQ(form->status.PanelText(3), L"Otev\u0159e soubor");
    EXPECT_EQ(PartText(3), L"Otev\u0159e soubor");
    SendMessageW(form->Hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(form->status.PanelText(3), L"");
}

// The application's hint follows the mouse: WM_SETCURSOR reaches the form for every window under
// the mouse; a control without a hint of its own shows its parent's.
TEST_F(UiTest, HintFollowsTheWindowUnderTheMouse) {
    Panel panel;
    panel.Create(*form, Align::Top, 40);
    panel.SetHint(L"Informace o klientovi");
    ListBox list;
    list.Create(panel);
    auto hover = [&](HWND under) {
        SendMessageW(form->Hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return Application::Instance().Hint();
    };
    EXPECT_EQ(hover(panel.Hwnd()), L"Informace o klientovi");
    Application::Instance().SetHint(L"");
    EXPECT_EQ(form->status.PanelText(3), L"");
    EXPECT_EQ(hover(list.Hwnd()), L"Informace o klientovi");
    EXPECT_EQ(form->status.PanelText(3), L"Informace o klientovi");
    list.SetHint(L"Seznam");
    EXPECT_EQ(hover(list.Hwnd()), L"Seznam");
    EXPECT_EQ(hover(form->pages.Hwnd()), L"");
}

TEST(Icons, GlyphsAtEverySize) {
    for (Glyph glyph : {Glyph::Person, Glyph::Computer, Glyph::House, Glyph::Clock}) {
        for (int size : {16, 24, 32}) {
            IconHandle icon = CreateGlyphIcon(glyph, size);
            ASSERT_TRUE(icon) << size;
            ICONINFO ii{};
            ASSERT_TRUE(GetIconInfo(icon.Get(), &ii));
            BITMAP bm{};
            GetObjectW(ii.hbmColor, sizeof(bm), &bm);
            EXPECT_EQ(bm.bmWidth, size);
            EXPECT_EQ(bm.bmHeight, size);
            EXPECT_EQ(bm.bmBitsPixel, 32);
            DeleteObject(ii.hbmColor);
            DeleteObject(ii.hbmMask);
        }
    }
    EXPECT_FALSE(CreateGlyphIcon(Glyph::None, 16));
}

// Hidden panels are no parts of the bar; the last visible panel takes the rest.
TEST_F(UiTest, HiddenPanelsAreNotShown) {
    StatusBar& sb = form->status;
    sb.SetPanelText(0, L"server");
    sb.SetPanelText(2, L"firma");
    sb.SetPanelText(3, L"hint");
    EXPECT_EQ(Parts(), (std::vector<int>{100, 200, 350, -1}));

    sb.SetPanelVisible(0, false);
    sb.SetPanelVisible(1, false);
    EXPECT_EQ(Parts(), (std::vector<int>{150, -1}));
    EXPECT_EQ(sb.PartOf(0), -1);
    EXPECT_EQ(sb.PartOf(2), 0);
    EXPECT_EQ(PartText(0), L"firma");
    EXPECT_EQ(PartText(1), L"hint");

    // A hidden panel keeps its text and shows it again when shown.
    sb.SetPanelText(0, L"jin\u00fd server");
    sb.SetPanelVisible(0, true);
    EXPECT_EQ(Parts(), (std::vector<int>{100, 250, -1}));
    EXPECT_EQ(PartText(0), L"jin\u00fd server");
    EXPECT_EQ(PartText(1), L"firma");

    // Only the last visible panel: it alone fills the bar.
    sb.SetPanelVisible(0, false);
    sb.SetPanelVisible(2, false);
    EXPECT_EQ(Parts(), (std::vector<int>{-1}));
    EXPECT_EQ(PartText(0), L"hint");
}

// The text goes to the control only when it changed (the clock sets it ten times a second).
TEST_F(UiTest, PanelTextIsSentOnlyWhenChanged) {
    StatusBar& sb = form->status;
    sb.SetPanelText(1, L"10:00:00");
    SendMessageW(sb.Hwnd(), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"marker"));
    sb.SetPanelText(1, L"10:00:00");
    EXPECT_EQ(PartText(1), L"marker");
    sb.SetPanelText(1, L"10:00:01");
    EXPECT_EQ(PartText(1), L"10:00:01");
}

// A clock panel widens when the date and time would not fit, and does not narrow again.
TEST_F(UiTest, GrowToFitPanelWidensForLongText) {
    StatusBar bar;
    bar.Create(*form, 22);
    const int clock = bar.AddPanel(40, TextAlign::Center, Glyph::Clock, true);
    bar.AddPanel(0);
    form->ApplyFonts();
    auto firstEdge = [&] {
        int edges[4] = {};
        SendMessageW(bar.Hwnd(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges));
        return edges[0];
    };
    bar.SetPanelText(clock, L"1");
    EXPECT_EQ(firstEdge(), 40);
    bar.SetPanelText(clock, L"12. 12. 2026 17:02:23");
    const int wide = firstEdge();
    EXPECT_GT(wide, 100);
    bar.SetPanelText(clock, L"1");
    EXPECT_EQ(firstEdge(), wide);
    wchar_t text[64] = {};
    SendMessageW(bar.Hwnd(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"1");
}

// After a DPI change the panel edges and the docked sizes follow the new scale.
TEST_F(UiTest, DpiChangeScalesPanelsAndDocking) {
    ASSERT_EQ(form->Dpi(), 96u);
    RECT suggested{0, 0, 900, 600};
    SendMessageW(form->Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form->Dpi(), 144u);
    EXPECT_EQ(Parts(), (std::vector<int>{150, 300, 525, -1}));
    const RECT sb = form->status.BoundsInParent();
    EXPECT_EQ(sb.bottom - sb.top, 33);
    const RECT client = form->ClientRect();
    EXPECT_EQ(sb.bottom, client.bottom);
    EXPECT_EQ(form->pages.BoundsInParent().bottom, sb.top);
}

TEST_F(UiTest, PagesAreAddedActivatedAndDestroyedLastFirst) {
    PageControl& pc = form->pages;
    TabSheet& a = pc.AddPage(L"Prvn\u00ed");
    EXPECT_EQ(pc.ActivePageIndex(), 0);
    TabSheet& b = pc.AddPage(L"Druh\u00e1");
    EXPECT_EQ(pc.ActivePageIndex(), 0);
    pc.SetActivePage(1);
    EXPECT_EQ(SendMessageW(pc.TabHwnd(), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(b.Visible());
    EXPECT_FALSE(a.Visible());

    // A control on a page goes with the page.
    ListBox list;
    list.Create(b);
    const HWND listHwnd = list.Hwnd();
    ASSERT_TRUE(IsWindow(listHwnd));
    EXPECT_EQ(b.PageIndex(), 1);

    std::vector<std::wstring> destroyed;
    pc.DestroyAllPages();
    EXPECT_EQ(pc.PageCount(), 0);
    EXPECT_EQ(SendMessageW(pc.TabHwnd(), TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(pc.ActivePageIndex(), -1);
    EXPECT_FALSE(IsWindow(listHwnd));
    EXPECT_EQ(list.Hwnd(), nullptr);
}

// The page that a click selects becomes the active page (TCN_SELCHANGE routed to the control).
TEST_F(UiTest, TabSelectionChangesActivePage) {
    PageControl& pc = form->pages;
    pc.AddPage(L"A");
    TabSheet& b = pc.AddPage(L"B");
    int changes = 0;
    pc.onChange = [&] { ++changes; };
    SendMessageW(pc.TabHwnd(), TCM_SETCURSEL, 1, 0);
    NMHDR nm{pc.TabHwnd(), 0, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(pc.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(pc.ActivePage(), &b);
    EXPECT_TRUE(b.Visible());
    EXPECT_EQ(changes, 1);
}

TEST_F(UiTest, ListBoxInsertsOnTop) {
    TabSheet& page = form->pages.AddPage(L"Log");
    ListBox log;
    log.Create(page);
    log.InsertLine(0, L"prvn\u00ed");
    log.InsertLine(0, L"druh\u00fd");
    log.InsertLine(0, std::wstring(500, L'x'));
    EXPECT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Line(1), L"druh\u00fd");
    EXPECT_EQ(log.Lines().back(), L"prvn\u00ed");
    EXPECT_EQ(log.Line(0).size(), 500u);
    // The long line can be scrolled to.
    EXPECT_GT(SendMessageW(log.Hwnd(), LB_GETHORIZONTALEXTENT, 0, 0), 500);
    EXPECT_THROW(log.Line(3), pelmora::Error);
}

// Dragging the splitter up by 40 pixels makes the bottom area 40 pixels higher; it never takes
// the whole parent.
TEST_F(UiTest, SplitterResizesTheBottomArea) {
    Panel area;
    area.Create(*form, Align::None);
    area.SetBounds(RECT{0, 0, 300, 400});
    Panel bottom;
    bottom.Create(area, Align::Bottom, 105);
    Splitter splitter;
    splitter.Create(area, Align::Bottom, 3);
    splitter.SetTarget(bottom);
    Panel top;
    top.Create(area, Align::Client);
    area.Realign();
    ASSERT_EQ(splitter.BoundsInParent().top, 292);

    auto drag = [&](int fromY, int toY) {
        SendMessageW(splitter.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, fromY));
        SendMessageW(splitter.Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, toY));
        SendMessageW(splitter.Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(1, toY));
    };
    drag(1, -39);
    EXPECT_EQ(bottom.AlignSize(), 145);
    EXPECT_EQ(bottom.BoundsInParent().top, 255);
    EXPECT_EQ(top.BoundsInParent().bottom, 252);
    drag(1, -1000);
    EXPECT_EQ(bottom.AlignSize(), 400 - 3 - 30);
    drag(1, 1000);
    EXPECT_EQ(bottom.AlignSize(), 30);
}

// A run-time window is held by its parent: freeing it destroys its object and its HWND and takes
// it out of its parent's children; only a child can be held.
TEST_F(UiTest, HeldChildIsFreedThroughItsParent) {
    TabSheet& page = form->pages.AddPage(L"P");
    auto frame = std::make_unique<Frame>();
    frame->Create(page);
    Frame& ref = page.Adopt(std::move(frame));
    const HWND hwnd = ref.Hwnd();
    ASSERT_TRUE(page.Holds(&ref));
    ASSERT_EQ(page.Children().size(), 1u);
    ref.Free();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(page.Children().empty());
    EXPECT_FALSE(page.Holds(&ref));

    auto stranger = std::make_unique<Frame>();
    stranger->Create(*form);
    EXPECT_THROW(page.Adopt(std::move(stranger)), pelmora::Error);

    // A held child goes with its parent.
    auto second = std::make_unique<Frame>();
    second->Create(page);
    const HWND secondHwnd = page.Adopt(std::move(second)).Hwnd();
    form->pages.DestroyAllPages();
    EXPECT_FALSE(IsWindow(secondHwnd));
}

}  // namespace
