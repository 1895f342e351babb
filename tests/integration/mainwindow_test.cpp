// The main window in-process under Wine: its start state, layout, clock, event log, the list
// command, the error display around its commands, and its end.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/uFrmPriklad.h"
#include "app/uFrmPripojeni.h"
#include "core/Error.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "ui/Application.h"
#include "ui/Clock.h"
#include "ui/DateTimeText.h"

using namespace pelmora::ui;
using pelmora::test::MessageBoxRecorder;

namespace {

void Pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                continue;
            Application::Instance().ProcessMessage(msg);
        }
        Sleep(5);
    }
}

SYSTEMTIME Moment(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

// One-digit day and month: the clock's text fits the panel's 150 px.
const SYSTEMTIME kNarrowMoment = Moment(2008, 3, 5, 9, 5, 7);
// Two-digit day and month and a late hour: wider than 150 px under the Czech locale.
const SYSTEMTIME kWideMoment = Moment(2026, 12, 12, 20, 43, 11);

bool QuitPosted() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        Application::Instance().SetTitle(L"Pelmora");
    }
    // The window reads the clock when it is made: every test sets it first.
    void SetUp() override {
        SetClock(kNarrowMoment);
        w = std::make_unique<TfrmPriklad>();
    }
    void TearDown() override {
        Application::Instance().SetMainForm(nullptr);
        w.reset();
        ResetClock();
        QuitPosted();
    }

    RECT Bounds(const Window& c) const { return c.BoundsInParent(); }
    static int Height(const RECT& r) { return r.bottom - r.top; }

    std::unique_ptr<TfrmPriklad> w;
};

TEST_F(MainWindowTest, MenuStartState) {
    struct Row {
        const wchar_t* name;
        const wchar_t* menu;
        const wchar_t* caption;
        const wchar_t* hint;
        bool visible, enabled, checked, checkStyle, beginGroup;
    };
    const Row rows[] = {
        {L"dxBB_Connect", L"dxSI_System", L"&P\u0159ihl\u00e1\u0161en\u00ed do profilu",
         L"P\u0159ihl\u00e1\u0161en\u00ed do profilu", true, true, false, false, false},
        {L"dxBB_Disconnect", L"dxSI_System", L"&Odhl\u00e1\u0161en\u00ed od profilu",
         L"Odhl\u00e1\u0161en\u00ed od profilu", false, true, false, false, false},
        {L"dxBB_Close", L"dxSI_System", L"&Konec", L"Konec", true, true, false, false, true},
        {L"CHB_LastCompany", L"dxSI_Company", L"Pamatovat posledn\u00ed", L"Pamatovat posledn\u00ed", true, true, false,
         true, false},
        {L"dxbbPelmora", L"dxSI_Tools", L"Seznam pohled\u00e1vek", L"Seznam pohled\u00e1vek", true, false, false, false,
         false},
        {L"dxbbOdeslaneSoubory", L"dxSI_Tools", L"Odeslan\u00e9 soubory", L"Odeslan\u00e9 soubory", true, false, false,
         false, false},
    };
    for (const Row& r : rows) {
        MenuItem* item = w->FindMenuItem(r.name);
        ASSERT_NE(item, nullptr) << r.name;
        EXPECT_EQ(item->Parent().Name(), r.menu);
        EXPECT_EQ(item->Caption(), r.caption);
        EXPECT_EQ(item->Hint(), r.hint);
        EXPECT_EQ(item->Visible(), r.visible) << r.name;
        EXPECT_EQ(item->Enabled(), r.enabled) << r.name;
        EXPECT_EQ(item->Checked(), r.checked) << r.name;
        EXPECT_EQ(item->CheckStyle(), r.checkStyle) << r.name;
        EXPECT_EQ(item->BeginGroup(), r.beginGroup) << r.name;
    }
    EXPECT_EQ(w->dxBB_Close->ShortcutText(), L"Alt+X");
    // Fixed command identifiers for programs that drive the window from outside.
    EXPECT_EQ(w->dxBB_Connect->Id(), static_cast<UINT>(IDM_CONNECT));
    EXPECT_EQ(w->dxBB_Disconnect->Id(), static_cast<UINT>(IDM_DISCONNECT));
    EXPECT_EQ(w->dxBB_Close->Id(), static_cast<UINT>(IDM_CLOSE));
    EXPECT_EQ(w->CHB_LastCompany->Id(), static_cast<UINT>(IDM_LAST_COMPANY));
    EXPECT_EQ(w->dxbbPelmora->Id(), static_cast<UINT>(IDM_RECEIVABLES));
    EXPECT_EQ(w->dxbbOdeslaneSoubory->Id(), static_cast<UINT>(IDM_SENT_FILES));

    // The bar as the user sees it: three sub-menus with their captions.
    HMENU bar = GetMenu(w->Hwnd());
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    const wchar_t* captions[] = {L"&Syst\u00e9m", L"&Firma", L"Pelmora"};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, captions[i]);
    }
    // "&Systém": the hidden logout is not shown; "&Konec" starts a group.
    HMENU system = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(system), 3);
    EXPECT_EQ(GetMenuState(system, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    wchar_t text[64] = {};
    GetMenuStringW(system, 2, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Konec\tAlt+X");
    EXPECT_EQ(GetMenuState(GetSubMenu(bar, 2), 0, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

TEST_F(MainWindowTest, WindowAndStatusBarStartState) {
    EXPECT_EQ(w->Text(), L"Pelmora");
    EXPECT_FALSE(w->SB_OIA.Visible());
    const bool visible[] = {false, false, false, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->SB_OIA.PanelVisible(i), visible[i]) << i;
    ASSERT_NE(w->SessionSink(), nullptr);
    EXPECT_EQ(w->Session(), nullptr);
    EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
    ASSERT_EQ(w->PG_FormBottom.PageCount(), 1);
    EXPECT_EQ(w->PG_FormBottom.Page(0).Caption(), L"Ud\u00e1losti VESKu");
    wchar_t tab[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = tab;
    item.cchTextMax = 64;
    SendMessageW(w->PG_FormBottom.TabHwnd(), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(tab, L"Ud\u00e1losti VESKu");
    EXPECT_EQ(w->LB_Log.Count(), 0);
    // Normal bounds 844 x 747 centred; at least 800 x 600.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(w->Hwnd(), &wp);
    EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 844);
    EXPECT_EQ(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top, 747);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((wp.rcNormalPosition.left + wp.rcNormalPosition.right) - (work.left + work.right)), 1);
    MINMAXINFO mmi{};
    SendMessageW(w->Hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 800);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 600);
}

// The rows from top to bottom, at 96 dpi; showing the status bar takes 22 pixels from the work area.
TEST_F(MainWindowTest, Layout) {
    const RECT client = w->ClientRect();
    EXPECT_EQ(Bounds(w->pnl1).top, 0);
    EXPECT_EQ(Height(Bounds(w->pnl1)), 24);
    EXPECT_EQ(Bounds(w->pnl3).top, 24);
    EXPECT_EQ(Bounds(w->pnl3).bottom, client.bottom);
    const RECT work = w->pnl3.ClientRect();
    EXPECT_EQ(Height(Bounds(w->PG_FormBottom)), 105);
    EXPECT_EQ(Bounds(w->PG_FormBottom).bottom, work.bottom);
    EXPECT_EQ(Height(Bounds(w->spl2)), 3);
    EXPECT_EQ(Bounds(w->spl2).bottom, Bounds(w->PG_FormBottom).top);
    EXPECT_EQ(Bounds(w->PG_FormTop).top, 0);
    EXPECT_EQ(Bounds(w->PG_FormTop).bottom, Bounds(w->spl2).top);
    // The log fills its tab.
    const RECT sheet = w->TS_VeskEvents->ClientRect();
    EXPECT_EQ(Bounds(w->LB_Log).right - Bounds(w->LB_Log).left, sheet.right);

    w->ShowStatusBar();
    EXPECT_TRUE(w->SB_OIA.Visible());
    EXPECT_EQ(Height(Bounds(w->SB_OIA)), 22);
    EXPECT_EQ(Bounds(w->SB_OIA).bottom, client.bottom);
    EXPECT_EQ(Bounds(w->pnl3).bottom, client.bottom - 22);
    int edges[8] = {};
    ASSERT_EQ(SendMessageW(w->SB_OIA.Hwnd(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 150);
    EXPECT_EQ(edges[1], -1);
}

// The clock runs also while the bar is hidden: a stale text is replaced by the current time.
TEST_F(MainWindowTest, ClockUpdatesWhileBarIsHidden) {
    ASSERT_FALSE(w->SB_OIA.Visible());
    w->SB_OIA.SetPanelText(TfrmPriklad::kPanelClock, L"stale");
    Pump(300);
    const std::wstring shown = w->SB_OIA.PanelText(TfrmPriklad::kPanelClock);
    EXPECT_EQ(shown, DefaultDateTimeText(kNarrowMoment));
    wchar_t part[64] = {};
    SendMessageW(w->SB_OIA.Hwnd(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(part));
    EXPECT_EQ(shown, part);
    // The time moves on: the next tick shows it.
    SetClock(kWideMoment);
    Pump(300);
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelClock), DefaultDateTimeText(kWideMoment));
    // Under the Czech locale: the short date "d. M. yyyy", a blank, the long time.
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    if (std::wstring(locale) == L"cs-CZ") {
        EXPECT_EQ(shown, L"5. 3. 2008 9:05:07");
        EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelClock), L"12. 12. 2026 20:43:11");
    }
}

// A date and time that don't fit the clock's 150 px widen its panel, once, and never narrow it.
TEST_F(MainWindowTest, ClockPanelWidensForALongDate) {
    w->ShowStatusBar();
    auto clockEdge = [&] {
        int edges[8] = {};
        SendMessageW(w->SB_OIA.Hwnd(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges));
        return edges[0];
    };
    ASSERT_EQ(clockEdge(), 150);
    SetClock(kWideMoment);
    Pump(300);
    const int wide = clockEdge();
    EXPECT_GT(wide, 150);
    SetClock(kNarrowMoment);
    Pump(300);
    EXPECT_EQ(clockEdge(), wide);
}

TEST_F(MainWindowTest, LogLinesGoOnTop) {
    w->AddLogLine(L"N\u00e1zev serveru: VESK");
    w->AddLogLine(L"Jm\u00e9no u\u017eivatele: demo");
    w->AddLogLine(L"Typ p\u0159ipojen\u00ed: SQL");
    EXPECT_EQ(w->LB_Log.Lines(),
              (std::vector<std::wstring>{L"Typ p\u0159ipojen\u00ed: SQL", L"Jm\u00e9no u\u017eivatele: demo",
                                         L"N\u00e1zev serveru: VESK"}));
}

// Running the list command twice leaves exactly one page with a new frame on it.
TEST_F(MainWindowTest, ListCommandTwiceLeavesOnePage) {
    w->dxbbPelmora->SetEnabled(true);
    SendMessageW(w->Hwnd(), WM_COMMAND, w->dxbbPelmora->Id(), 0);
    ASSERT_EQ(w->PG_FormTop.PageCount(), 1);
    Window* first = w->ListFrame();
    ASSERT_NE(first, nullptr);
    const HWND firstHwnd = first->Hwnd();

    w->dxbbPelmoraClick();
    ASSERT_EQ(w->PG_FormTop.PageCount(), 1);
    EXPECT_EQ(w->PG_FormTop.Page(0).Caption(), L"Pelmora - seznam pohledavek");
    EXPECT_EQ(w->PG_FormTop.ActivePageIndex(), 0);
    EXPECT_FALSE(IsWindow(firstHwnd));
    Window* frame = w->ListFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Name(), L"frmSeznamPohledavek");
    // The sheet holds the frame; the frame fills its sheet and is visible on the active page.
    TabSheet& sheet = w->PG_FormTop.Page(0);
    EXPECT_TRUE(sheet.Holds(frame));
    EXPECT_EQ(GetParent(frame->Hwnd()), sheet.Hwnd());
    const RECT fr = frame->BoundsInParent(), sr = sheet.ClientRect();
    EXPECT_EQ(fr.right - fr.left, sr.right);
    EXPECT_EQ(fr.bottom - fr.top, sr.bottom);
    EXPECT_TRUE(frame->Visible());
    EXPECT_TRUE(sheet.Visible());
}

// An exception in a command shows one error box with its text; the window goes on.
TEST_F(MainWindowTest, ErrorInCommandIsShownOnceAndWindowGoesOn) {
    MenuItem& failing = w->AddRuntimeMenuItem(
        *w->dxSI_Company, {.name = L"dxBB0", .caption = L"Firma A", .hint = L"A", .onClick = [](MenuItem&) {
                               throw pelmora::Error(L"Firmu nelze otev\u0159\u00edt!");
                           }});
    MessageBoxRecorder boxes;
    SendMessageW(w->Hwnd(), WM_COMMAND, failing.Id(), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Pelmora");
    EXPECT_EQ(boxes.Calls()[0].text, L"Firmu nelze otev\u0159\u00edt!");
    EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));

    w->dxbbPelmora->SetEnabled(true);
    SendMessageW(w->Hwnd(), WM_COMMAND, w->dxbbPelmora->Id(), 0);
    EXPECT_EQ(w->PG_FormTop.PageCount(), 1);
    w->AddLogLine(L"dal\u0161\u00ed");
    EXPECT_EQ(w->LB_Log.Count(), 1);
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

// Run-time items go to the end of "&Firma", the first of a group under a separator, and are all
// destroyed, the last first; the declared items stay.
TEST_F(MainWindowTest, RuntimeCompanyButtons) {
    {
        MenuBar::UpdateScope update(w->dxBM);
        w->AddRuntimeMenuItem(
            *w->dxSI_Company,
            {.name = L"dxBB0", .caption = L"Alfa s.r.o.", .hint = L"F1", .checkStyle = true, .beginGroup = true});
        w->AddRuntimeMenuItem(*w->dxSI_Company,
                              {.name = L"dxBB2", .caption = L"Beta a.s.", .hint = L"F2", .checkStyle = true});
    }
    std::vector<std::wstring> hints;
    for (MenuItem* item : w->dxSI_Company->Items())
        hints.push_back(item->Hint());
    EXPECT_EQ(hints, (std::vector<std::wstring>{L"Pamatovat posledn\u00ed", L"F1", L"F2"}));
    HMENU firma = GetSubMenu(GetMenu(w->Hwnd()), 1);
    ASSERT_EQ(GetMenuItemCount(firma), 4);
    EXPECT_EQ(GetMenuState(firma, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(w->RuntimeMenuItemCount(), 2);

    w->DestroyRuntimeMenuItem(*w->CHB_LastCompany);  // declared: stays
    EXPECT_NE(w->FindMenuItem(L"chb_lastcompany"), nullptr);
    w->DestroyRuntimeMenuItems();
    EXPECT_EQ(w->RuntimeMenuItemCount(), 0);
    EXPECT_EQ(w->FindMenuItem(L"dxBB0"), nullptr);
    EXPECT_EQ(GetMenuItemCount(firma), 1);
}

TEST_F(MainWindowTest, MenuHintInPanel4) {
    SendMessageW(w->Hwnd(), WM_MENUSELECT, MAKEWPARAM(w->dxbbPelmora->Id(), MF_STRING | MF_GRAYED),
                 reinterpret_cast<LPARAM>(w->dxSI_Tools->Handle()));
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelHint), L"Seznam pohled\u00e1vek");
    SendMessageW(w->Hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelHint), L"");
}

TEST_F(MainWindowTest, KonecEndsTheApplication) {
    Application::Instance().SetMainForm(w.get());
    QuitPosted();
    SendMessageW(w->Hwnd(), WM_COMMAND, w->dxBB_Close->Id(), 0);
    EXPECT_TRUE(QuitPosted());
}

// However the main window goes, the message loop ends with it.
TEST_F(MainWindowTest, DestroyingTheMainWindowEndsTheLoop) {
    Application::Instance().SetMainForm(w.get());
    QuitPosted();
    w->Destroy();
    EXPECT_TRUE(QuitPosted());
}

// Alt+X goes through the main window's accelerators to "&Konec".
TEST_F(MainWindowTest, AltXEndsTheApplication) {
    Application::Instance().SetMainForm(w.get());
    QuitPosted();
    // Accelerators read the keyboard state: Alt is held down while X comes.
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE alt = keys[VK_MENU];
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    MSG msg{w->LB_Log.Hwnd(), WM_SYSKEYDOWN, 'X', static_cast<LPARAM>(1 | (0x2D << 16) | (1 << 29)), 0, {}};
    Application::Instance().ProcessMessage(msg);
    keys[VK_MENU] = alt;
    SetKeyboardState(keys);
    EXPECT_TRUE(QuitPosted());
    // X without Alt does nothing of the kind.
    MSG plain{w->LB_Log.Hwnd(), WM_KEYDOWN, 'X', static_cast<LPARAM>(1 | (0x2D << 16)), 0, {}};
    Application::Instance().ProcessMessage(plain);
    EXPECT_FALSE(QuitPosted());
}

TEST_F(MainWindowTest, ConnectShowsTheLoginDialog) {
    TfrmPripojeni dialog(*w);
    w->SetLoginDialog(&dialog);
    // Without a remembered login the dialog shows itself when it is created.
    EXPECT_TRUE(dialog.Visible());
    dialog.Hide();
    SendMessageW(w->Hwnd(), WM_COMMAND, w->dxBB_Connect->Id(), 0);
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.Text(), L"P\u0159ipojen\u00ed");
    EXPECT_TRUE(GetWindowLongPtrW(dialog.Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(dialog.Hwnd(), GW_OWNER), w->Hwnd());
    // Closing it only hides it.
    SendMessageW(dialog.Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dialog.Hwnd()));
    EXPECT_FALSE(dialog.Visible());
    w->SetLoginDialog(nullptr);
}

// The host may keep the sink after the window is gone: the window clears the sink's handler.
TEST_F(MainWindowTest, SinkOutlivesTheWindow) {
    Microsoft::WRL::ComPtr<TSessionWrapper> sink = w->SessionSink();
    int calls = 0;
    sink->SetOnSessionEvent([&](LONG, const std::wstring&, LONG, LONG, LONG, const VARIANT&) { ++calls; });
    w.reset();
    VARIANT v;
    VariantInit(&v);
    BSTR text = SysAllocString(L"zpr\u00e1va");
    EXPECT_EQ(sink->SessionMessage(0, text, 0, 0, 0, v), S_OK);
    SysFreeString(text);
    EXPECT_EQ(calls, 0);
}

}  // namespace

// The manifest that the program carries (this test links the same resource): it runs as the
// user who starts it, so that its writes beside the exe are never redirected to a VirtualStore,
// on Windows 10 and later, with common controls 6.
TEST(ProgramManifest, DeclaresExecutionLevelAndSystems) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(data, nullptr);
    const std::string manifest(data, SizeofResource(nullptr, found));
    for (const char* needle : {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                               "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
                               "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
        EXPECT_NE(manifest.find(needle), std::string::npos) << needle;
}
