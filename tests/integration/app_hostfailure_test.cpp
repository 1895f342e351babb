// The main window and the login dialog when the host misbehaves or the user is quicker than the
// host, against the recording fake host: commands that arrive while a host call or a host question
// is in progress, a session that the host ended itself, a host that is gone, where error boxes
// stand, and what the user sees while the automatic login runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/integration/support/AppHarness.h"
#include "ui/Application.h"
#include "ui/IniFile.h"

namespace {

using pelmora::test::Make;
using pelmora::test::MenuRow;
using pelmora::test::SqlResult;
using pelmora::test::Value;
using Lines = std::vector<std::wstring>;

const MenuRow kCheck{L"CHB_LastCompany", L"Pamatovat posledn\u00ed", L"Pamatovat posledn\u00ed"};
const std::wstring kAdam = L"Adam Nov\u00e1k";
const std::wstring kNotLoggedIn = L"U\u017eivatel u\u017e nen\u00ed p\u0159ihl\u00e1\u0161en.";

class HostFailureTest : public pelmora::test::AppTest {
public:
    // For the tables of cases below.
    using AppTest::business;
    using AppTest::ClickOk;
    using AppTest::Command;
    using AppTest::dlg;
    using AppTest::session;
    using AppTest::user;
    using AppTest::w;

protected:
    long Count(const std::wstring& method) const {
        const Lines methods = log->Methods();
        return static_cast<long>(std::count(methods.begin(), methods.end(), method));
    }

    bool QuitPosted() const {
        MSG msg;
        return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    }

    // The window as it is after a logout: nothing of a login is left.
    void ExpectLoggedOut() const {
        EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
        EXPECT_EQ(w->RuntimeMenuItemCount(), 0);
        EXPECT_EQ(FirmaRows().size(), 1u);
        EXPECT_FALSE(w->dxBB_Disconnect->Visible());
        EXPECT_FALSE(w->dxbbPelmora->Enabled());
        for (int panel : {0, 1, 2}) {
            EXPECT_FALSE(w->SB_OIA.PanelVisible(panel)) << panel;
            EXPECT_EQ(w->SB_OIA.PanelText(panel), L"") << panel;
        }
        EXPECT_FALSE(w->ShowsLogin());
        EXPECT_EQ(w->Model().Current(), pelmora::SessionModel::State::NotLoggedIn);
        ExpectWindowShowsModel();
    }

    // The window after a login with company A opened by itself.
    void ExpectAdamWithCompanyA() const {
        EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), kAdam);
        EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelCompany), L"Alfa s.r.o.");
        EXPECT_EQ(w->PG_FormTop.PageCount(), 1);
        EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{{kCheck.name, kCheck.caption, kCheck.hint, true},
                                                     {L"dxBB0", L"Alfa", L"A", true},
                                                     {L"dxBB2", L"Beta", L"B", false},
                                                     {L"dxBB_CloseCompany", L"Zav\u0159\u00edt firmu", L"", false}}));
        EXPECT_EQ(w->Model().Company(), (pelmora::SessionCompany{L"A", L"Alfa s.r.o."}));
        ExpectWindowShowsModel();
    }
};

// While the host works on a call of ours, or its question is on the screen, COM lets messages
// through: a command that arrives then is dropped, from whichever window it comes. The host's
// session and business messages still reach the event log.
TEST_F(HostFailureTest, CommandsWhileTheHostWorksAreDropped) {
    struct Incoming {
        const char* name;
        std::function<void(HostFailureTest&)> send;
    };
    const Incoming commands[] = {
        {"a second \"&Ok\"", [](HostFailureTest& t) { t.ClickOk(); }},
        {"Enter in the dialog",
         [](HostFailureTest& t) {
             MSG msg{};
             msg.hwnd = t.dlg->ED_Login.Hwnd();
             msg.message = WM_KEYDOWN;
             msg.wParam = VK_RETURN;
             pelmora::ui::Application::Instance().ProcessMessage(msg);
         }},
        {"\"Seznam pohled\u00e1vek\"", [](HostFailureTest& t) { t.Command(IDM_RECEIVABLES); }},
        {"\"&Odhl\u00e1\u0161en\u00ed od profilu\"", [](HostFailureTest& t) { t.Command(IDM_DISCONNECT); }},
        {"the button of company B", [](HostFailureTest& t) { t.Command(IDM_COMPANY_FIRST + 1); }},
        {"\"Pamatovat posledn\u00ed\"", [](HostFailureTest& t) { t.Command(IDM_LAST_COMPANY); }},
        {"Alt+X", [](HostFailureTest& t) { SendMessageW(t.w->Hwnd(), WM_COMMAND, MAKEWPARAM(IDM_CLOSE, 1), 0); }},
        {"closing the main window", [](HostFailureTest& t) { SendMessageW(t.w->Hwnd(), WM_CLOSE, 0, 0); }},
        {"\"&Storno\"",
         [](HostFailureTest& t) {
             SendMessageW(t.dlg->Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                          reinterpret_cast<LPARAM>(t.dlg->BT_Logout.Hwnd()));
         }},
    };
    struct Moment {
        const char* name;
        // Arranges for `inside` to run once while the host is busy.
        std::function<void(HostFailureTest&, std::function<void()> inside)> arrange;
        bool question = false;
    };
    const Moment moments[] = {
        {"during Login", [](HostFailureTest& t, std::function<void()> inside) { t.session->During(L"Login", inside); }},
        {"during OpenCompany",
         [](HostFailureTest& t, std::function<void()> inside) { t.user->During(L"OpenCompany", inside); }},
        {"during ExecuteSql",
         [](HostFailureTest& t, std::function<void()> inside) { t.business->During(L"ExecuteSql", inside); }},
        {"while the host's question is on the screen",
         [](HostFailureTest& t, std::function<void()> inside) {
             t.business->During(L"ExecuteSql", [&t, inside] {
                 if (t.business->sql.size() != 1)
                     return;
                 auto previous = pelmora::ui::SetMessageBoxHook([&](const pelmora::ui::MessageBoxCall& call) {
                     // Owned by the window in use, the login dialog whose "&Ok" started it, which the
                     // box disables itself; modal to all of the program's other windows.
                     EXPECT_EQ(call.owner, t.dlg->Hwnd());
                     EXPECT_FALSE(IsWindowEnabled(t.w->Hwnd()));
                     inside();
                     return IDYES;
                 });
                 pelmora::Bstr caption(L"Vesk"), text(L"Na\u010d\u00edst?");
                 LONG answer = 0;
                 EXPECT_EQ(t.business->prompt->MessageBoxRequest(MB_YESNO, caption.get(), text.get(), &answer), S_OK);
                 EXPECT_EQ(answer, IDYES);
                 pelmora::ui::SetMessageBoxHook(previous);
             });
         },
         true},
    };
    for (const Moment& moment : moments) {
        for (const Incoming& command : commands) {
            SCOPED_TRACE(std::string(moment.name) + ": " + command.name);
            // A fresh host and window for each case: a login from the dialog that opens the
            // remembered company A.
            session = Make<pelmora::test::FakeSession>(log);
            session->loginUser = user;
            RegisterSession(session);
            user->openCompany.Reset();
            user->During(L"OpenCompany", nullptr);
            business->During(L"ExecuteSql", nullptr);
            business->results = {SqlResult{{}}, SqlResult{{}}};
            business->sql.clear();
            dlg.reset();
            w = std::make_unique<TfrmPriklad>();
            w->SetSettings(std::make_unique<pelmora::ui::IniFile>(IniPath()));
            WriteIni(L"LastCompanyRemember", L"1");
            WriteIni(L"LastCompanyName", L"A");
            OpenDialog();
            SetFields(Server(), L"adam", L"heslo");
            log->Clear();
            ClearBoxes();

            bool ran = false;
            HRESULT sessionMessage = E_FAIL, businessMessage = E_FAIL;
            moment.arrange(*this, [&] {
                if (ran)
                    return;
                ran = true;
                command.send(*this);
                sessionMessage = session->SendMessage(L"zpr\u00e1va relace");
                if (business->events) {
                    pelmora::Bstr text(L"zpr\u00e1va dokladu"), empty(L"");
                    businessMessage = business->events->BusinessMessage(2, 2, text.get(), empty.get(), empty.get(), 0,
                                                                        empty.get(), 0);
                }
            });
            ClickOk();
            ASSERT_TRUE(ran);
            session->During(L"Login", nullptr);
            user->During(L"OpenCompany", nullptr);
            business->During(L"ExecuteSql", nullptr);

            EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
            EXPECT_EQ(Count(L"Session.Login"), 1);
            EXPECT_EQ(Count(L"Session.Logout"), 0);
            EXPECT_EQ(Count(L"User.OpenCompany"), 1);
            EXPECT_EQ(Count(L"User.CloseCompany"), 0);
            EXPECT_EQ(business->sql.size(), 2u);
            ExpectAdamWithCompanyA();
            EXPECT_FALSE(dlg->Visible());
            EXPECT_TRUE(IsWindowEnabled(dlg->Hwnd()));
            EXPECT_TRUE(IsWindowEnabled(w->Hwnd()));
            EXPECT_FALSE(QuitPosted());
            EXPECT_EQ(IniValue(L"LastCompanyRemember"), L"1");
            EXPECT_EQ(sessionMessage, S_OK);
            const Lines lines = w->LB_Log.Lines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), L"zpr\u00e1va relace"), lines.end());
            if (moment.question || std::string(moment.name) == "during ExecuteSql") {
                EXPECT_EQ(businessMessage, S_OK);
                EXPECT_NE(std::find(lines.begin(), lines.end(), L" - Hint zpr\u00e1va dokladu Doklad - Properties"),
                          lines.end());
            }
        }
    }
    // The commands work again once the host is done.
    Command(IDM_DISCONNECT);
    ExpectLoggedOut();
}

// The host ended the session by itself: the logout brings the window back to "not logged in"
// all the same, and the next login works.
TEST_F(HostFailureTest, LogoutAfterTheHostEndedTheSession) {
    struct Case {
        const char* name;
        std::function<void(HostFailureTest&)> arrange;
        Lines boxes;
    };
    const Case cases[] = {
        {"the host just has no user", [](HostFailureTest&) {}, {}},
        {"and its logout fails",
         [](HostFailureTest& t) { t.session->Fail(L"Logout", E_FAIL, kNotLoggedIn); },
         {kNotLoggedIn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->Succeed(L"Logout");
        LogIn();
        Command(IDM_COMPANY_FIRST);
        ASSERT_EQ(w->PG_FormTop.PageCount(), 1);
        session->user.Reset();  // a time-out, an administrator, a restarted server
        c.arrange(*this);
        log->Clear();
        ClearBoxes();
        Command(IDM_DISCONNECT);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(log->Lines(), (Lines{L"Session.User()", L"Session.Logout()"}));
        ExpectLoggedOut();

        session->Succeed(L"Logout");
        ClearBoxes();
        LogIn();
        EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
        EXPECT_EQ(w->RuntimeMenuItemCount(), 2);
        EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), kAdam);
        Command(IDM_DISCONNECT);
    }
}

// A login over a session that the host ended without a logout cleans the old window state first:
// no "A component named dxBB0 already exists".
TEST_F(HostFailureTest, LoginAfterTheHostEndedTheSession) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    session->user.Reset();
    log->Clear();
    Command(IDM_CONNECT);
    ClickOk();
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(Count(L"Session.Login"), 1);
    EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, {L"dxBB0", L"Alfa", L"A"}, {L"dxBB2", L"Beta", L"B"}}));
    EXPECT_FALSE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelCompany));
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), kAdam);
}

// An out-of-process host that died: every call of the old session fails with the same code. A
// command that finds it gone shows the error once; the logout still cleans the window, and a new
// login (to a host that answers again) works, with or without that logout.
TEST_F(HostFailureTest, ADeadServer) {
    const HRESULT deadCodes[] = {RPC_E_DISCONNECTED, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),
                                 CO_E_OBJNOTCONNECTED};
    for (HRESULT dead : deadCodes) {
        for (bool logoutFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << std::hex << dead << (logoutFirst ? " logout first" : " login at once"));
            session = Make<pelmora::test::FakeSession>(log);
            session->loginUser = user;
            RegisterSession(session);
            for (const wchar_t* method : {L"User", L"Logout"})
                user->Succeed(method), session->Succeed(method);
            for (const wchar_t* method : {L"CloseCompany", L"Company", L"OpenCompany"})
                user->Succeed(method);
            business->Succeed(L"AttachSession");
            business->results = {SqlResult{{}}, SqlResult{{}}};
            LogIn();
            Command(IDM_COMPANY_FIRST);
            ASSERT_EQ(w->PG_FormTop.PageCount(), 1);

            const std::wstring text = pelmora::SystemMessage(dead);
            for (const wchar_t* method : {L"User", L"Logout"})
                session->Fail(method, dead);
            for (const wchar_t* method : {L"CloseCompany", L"Company", L"OpenCompany"})
                user->Fail(method, dead);
            business->Fail(L"AttachSession", dead);
            user->offerErrorInfo = false;
            session->offerErrorInfo = false;

            // Each command shows the host's error once and changes nothing ("Zavřít firmu" leaves
            // the company all the same: ClosingTheCompanyOfAHostThatIsGone).
            for (UINT command : {static_cast<UINT>(IDM_RECEIVABLES), static_cast<UINT>(IDM_COMPANY_FIRST + 1)}) {
                ClearBoxes();
                Command(command);
                EXPECT_EQ(BoxTexts(), Lines{text}) << command;
            }
            // Company A stays open, and the click marked B.
            EXPECT_TRUE(w->ShowsLogin());
            EXPECT_EQ(w->Model().Current(), pelmora::SessionModel::State::CompanyOpen);
            EXPECT_EQ(FirmaRows(),
                      (std::vector<MenuRow>{kCheck,
                                            {L"dxBB0", L"Alfa", L"A", true},
                                            {L"dxBB2", L"Beta", L"B", true},
                                            {L"dxBB_CloseCompany", L"Zav\u0159\u00edt firmu", L"", false}}));
            EXPECT_TRUE(w->dxBB_Disconnect->Visible());
            EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelCompany), L"Alfa s.r.o.");
            ExpectWindowShowsModel();

            auto session2 = Make<pelmora::test::FakeSession>(log, L"Session2");
            auto user2 = pelmora::test::MakeUser(log, L"User2", L"Bo\u017eena");
            user2->companyListText = L"A,Alfa";
            user2->companyListCount = 1;
            user2->companies[L"A"] = pelmora::test::MakeCompany(log, L"A", L"Alfa s.r.o.");
            session2->loginUser = user2;
            if (logoutFirst) {
                ClearBoxes();
                log->Clear();
                Command(IDM_DISCONNECT);
                EXPECT_EQ(BoxTexts(), Lines{text});
                EXPECT_EQ(log->Lines(), (Lines{L"Session.User()", L"Session.Logout()"}));
                ExpectLoggedOut();
            }
            RegisterSession(session2);
            ClearBoxes();
            Command(IDM_CONNECT);
            SetFields(Server(), L"bozena", L"tajne");
            ClickOk();
            EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
            EXPECT_EQ(w->Session().Get(), static_cast<IVeskSession*>(session2.Get()));
            EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, {L"dxBB0", L"Alfa", L"A"}}));
            EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
            EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), L"Bo\u017eena");
            EXPECT_FALSE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelCompany));
            // The new session's logout works as usual.
            Command(IDM_DISCONNECT);
            ExpectLoggedOut();
            user->offerErrorInfo = true;
            session->offerErrorInfo = true;
        }
    }
}

// "Zavřít firmu" when the host is gone or has ended the session: the company's view goes all the
// same, back to logged in while the session still has its user and to not logged in when it has
// not, and the host's error is shown once. An ordinary failure of the close keeps the company, as
// every failing command does.
TEST_F(HostFailureTest, ClosingTheCompanyOfAHostThatIsGone) {
    const HRESULT disconnected = RPC_E_DISCONNECTED;
    const HRESULT unavailable = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
    enum class After { LoggedIn, LoggedOut, CompanyOpen };
    struct Case {
        const char* name;
        std::function<void(HostFailureTest&)> arrange;
        After after;
        Lines calls;
        Lines boxes;
    };
    const Lines closing{L"Session.User()", L"User.Company()", L"CompanyA.CompanyId()", L"User.CloseCompany()"};
    auto plus = [](Lines lines, const std::wstring& line) {
        lines.push_back(line);
        return lines;
    };
    const Case cases[] = {
        {"the close disconnected, the session still answers",
         [=](HostFailureTest& t) { t.user->Fail(L"CloseCompany", disconnected); },
         After::LoggedIn,
         plus(closing, L"Session.User()"),
         {pelmora::SystemMessage(disconnected)}},
        {"the company unreachable, the session still answers",
         [=](HostFailureTest& t) { t.user->Fail(L"Company", CO_E_OBJNOTCONNECTED); },
         After::LoggedIn,
         {L"Session.User()", L"User.Company()", L"Session.User()"},
         {pelmora::SystemMessage(CO_E_OBJNOTCONNECTED)}},
        {"the close disconnected and the session gone with it",
         [=](HostFailureTest& t) {
             t.user->Fail(L"CloseCompany", disconnected);
             t.user->During(L"CloseCompany", [&t, disconnected] { t.session->Fail(L"User", disconnected); });
         },
         After::LoggedOut,
         plus(closing, L"Session.User()"),
         {pelmora::SystemMessage(disconnected)}},
        {"the close disconnected and the session without its user",
         [=](HostFailureTest& t) {
             t.user->Fail(L"CloseCompany", unavailable);
             t.user->During(L"CloseCompany", [&t] { t.session->user.Reset(); });
         },
         After::LoggedOut,
         plus(closing, L"Session.User()"),
         {pelmora::SystemMessage(unavailable)}},
        {"the whole host gone",
         [=](HostFailureTest& t) {
             for (const wchar_t* method : {L"User", L"Logout"})
                 t.session->Fail(method, unavailable);
             for (const wchar_t* method : {L"CloseCompany", L"Company"})
                 t.user->Fail(method, unavailable);
         },
         After::LoggedOut,
         {L"Session.User()"},
         {pelmora::SystemMessage(unavailable)}},
        {"the session ended by the host",
         [](HostFailureTest& t) { t.session->user.Reset(); },
         After::LoggedOut,
         {L"Session.User()"},
         {}},
        {"an ordinary failure of the close",
         [](HostFailureTest& t) {
             t.user->offerErrorInfo = true;  // a host that is there describes its failure
             t.user->Fail(L"CloseCompany", E_FAIL, L"Firma je pr\u00e1v\u011b pou\u017e\u00edv\u00e1na.");
         },
         After::CompanyOpen,
         closing,
         {L"Firma je pr\u00e1v\u011b pou\u017e\u00edv\u00e1na."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = Make<pelmora::test::FakeSession>(log);
        session->loginUser = user;
        RegisterSession(session);
        for (const wchar_t* method : {L"CloseCompany", L"Company"}) {
            user->Succeed(method);
            user->During(method, nullptr);
        }
        user->offerErrorInfo = false;
        session->offerErrorInfo = false;
        business->results = {SqlResult{{}}, SqlResult{{}}};
        LogIn();
        Command(IDM_COMPANY_FIRST);
        ASSERT_EQ(w->PG_FormTop.PageCount(), 1);
        c.arrange(*this);
        log->Clear();
        ClearBoxes();

        Command(IDM_CLOSE_COMPANY);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(log->Lines(), c.calls);
        EXPECT_TRUE(w->SB_OIA.Visible());
        switch (c.after) {
            case After::LoggedIn:
                EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{{kCheck.name, kCheck.caption, kCheck.hint, false},
                                                             {L"dxBB0", L"Alfa", L"A", false},
                                                             {L"dxBB2", L"Beta", L"B", false}}));
                EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
                EXPECT_FALSE(w->dxbbPelmora->Enabled());
                EXPECT_TRUE(w->dxBB_Disconnect->Visible());
                EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), kAdam);
                EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelUser));
                EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelServer));
                EXPECT_FALSE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelCompany));
                EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelCompany), L"");
                break;
            case After::LoggedOut:
                ExpectLoggedOut();
                break;
            case After::CompanyOpen:
                EXPECT_EQ(FirmaRows(),
                          (std::vector<MenuRow>{{kCheck.name, kCheck.caption, kCheck.hint, false},
                                                {L"dxBB0", L"Alfa", L"A", true},
                                                {L"dxBB2", L"Beta", L"B", false},
                                                {L"dxBB_CloseCompany", L"Zav\u0159\u00edt firmu", L"", false}}));
                EXPECT_EQ(w->PG_FormTop.PageCount(), 1);
                EXPECT_TRUE(w->dxbbPelmora->Enabled());
                EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelCompany), L"Alfa s.r.o.");
                break;
        }
        // The window's state is whole again: a new login (to a host that answers) opens no
        // second set of buttons and shows nothing.
        for (const wchar_t* method : {L"CloseCompany", L"Company"}) {
            user->Succeed(method);
            user->During(method, nullptr);
        }
        user->offerErrorInfo = true;
        session->offerErrorInfo = true;
        session = Make<pelmora::test::FakeSession>(log);
        session->loginUser = user;
        RegisterSession(session);
        ClearBoxes();
        LogIn();
        EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
        EXPECT_EQ(w->RuntimeMenuItemCount(), 2);
        EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
        Command(IDM_DISCONNECT);
        ExpectLoggedOut();
    }
}

// The application-wide error box is owned by the window that the user works in and stands on
// top, so that the always-on-top login dialog cannot hide it.
TEST_F(HostFailureTest, ErrorBoxesStandInFrontOfTheWindowInUse) {
    session->Fail(L"Login", E_FAIL, L"Server Vesk neodpov\u00edd\u00e1.");
    w->Show();

    // From the dialog: owned by the dialog.
    OpenDialog();
    ASSERT_TRUE(dlg->Visible());
    SetActiveWindow(dlg->Hwnd());
    ASSERT_EQ(GetActiveWindow(), dlg->Hwnd());
    SetFields(Server(), L"adam", L"heslo");
    ClickOk();
    ASSERT_EQ(BoxTexts(), Lines{L"Server Vesk neodpov\u00edd\u00e1."});
    EXPECT_EQ(Boxes()[0].owner, dlg->Hwnd());
    EXPECT_TRUE(Boxes()[0].flags & MB_TOPMOST);

    // The automatic login at start, with the dialog hidden: owned by the main window, on top.
    dlg.reset();
    ClearBoxes();
    WriteIni(L"RememberLastLogin", L"1");
    WriteIni(L"Server", Server());
    WriteIni(L"LoginName", L"adam");
    SetActiveWindow(w->Hwnd());
    OpenDialog();
    ASSERT_EQ(BoxTexts(), Lines{L"Server Vesk neodpov\u00edd\u00e1."});
    EXPECT_FALSE(dlg->Visible());
    EXPECT_EQ(Boxes()[0].owner, w->Hwnd());
    EXPECT_TRUE(Boxes()[0].flags & MB_TOPMOST);
}

// At start the main window is painted before the automatic login makes its first host call, and
// the wait cursor shows while the remembered company opens and loads.
TEST_F(HostFailureTest, TheAutomaticLoginRunsUnderAPaintedWindowAndTheWaitCursor) {
    WriteIni(L"RememberLastLogin", L"1");
    WriteIni(L"Server", Server());
    WriteIni(L"LoginName", L"adam");
    WriteIni(L"Password", L"heslo");
    WriteIni(L"LastCompanyRemember", L"1");
    WriteIni(L"LastCompanyName", L"A");
    w->ShowMaximized();
    ASSERT_TRUE(GetUpdateRect(w->LB_Log.Hwnd(), nullptr, FALSE)) << "the window was painted already";

    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    std::vector<bool> unpainted;
    profile->During(L"ValidProfile", [&] {
        for (pelmora::ui::Window* window :
             {static_cast<pelmora::ui::Window*>(w.get()), static_cast<pelmora::ui::Window*>(&w->pnl1),
              static_cast<pelmora::ui::Window*>(&w->LB_Log), static_cast<pelmora::ui::Window*>(&w->PG_FormBottom)})
            unpainted.push_back(GetUpdateRect(window->Hwnd(), nullptr, FALSE) != FALSE);
    });
    std::vector<HCURSOR> cursors;
    user->During(L"OpenCompany", [&] { cursors.push_back(GetCursor()); });
    user->During(L"Company", [&] { cursors.push_back(GetCursor()); });
    OpenDialog();
    EXPECT_EQ(unpainted, (std::vector<bool>{false, false, false, false}));
    ASSERT_FALSE(cursors.empty());
    EXPECT_TRUE(std::all_of(cursors.begin(), cursors.end(), [&](HCURSOR c) { return c == wait; }));
    EXPECT_NE(GetCursor(), wait);
    ExpectAdamWithCompanyA();
}

}  // namespace
