// The profile check, the login sequence, the company buttons and the logout, in-process against
// recording fake host objects activated through COM.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/resource.h"
#include "host/ComUtil.h"
#include "tests/integration/support/AppHarness.h"

using namespace pelmora::test;
using Lines = std::vector<std::wstring>;

namespace {

class ConnectionTest : public AppTest {
protected:
    // The lines that the last action put on top of the event log, newest first.
    Lines NewLogLines(int before) const {
        Lines lines = w->LB_Log.Lines();
        lines.resize(lines.size() - static_cast<size_t>(before));
        return lines;
    }
    const MenuRow kCheck{L"CHB_LastCompany", L"Pamatovat posledn\u00ed", L"Pamatovat posledn\u00ed", false};
};

// Lines of the profile check for each kind of profile; every failure ends it with one line.
TEST_F(ConnectionTest, ProfileCheckLines) {
    const std::wstring kServerLine = L"N\u00e1zev serveru: VESK1";
    const std::wstring kUserLine = L"Jm\u00e9no u\u017eivatele: adam";
    const std::wstring kPasswordLine = L"Heslo u\u017eivatele: heslo";
    struct Case {
        const char* what;
        std::wstring server;
        bool valid;
        LONG type;
        const wchar_t* failing;  // a method that fails, or nullptr
        bool createFails;
        Lines lines;
    };
    const Case cases[] = {
        {"SQL",
         Server(),
         true,
         0,
         nullptr,
         false,
         {L"Typ p\u0159ipojen\u00ed: SQL", kPasswordLine, kUserLine, kServerLine}},
        {"type 1",
         Server(),
         true,
         1,
         nullptr,
         false,
         {L"Typ p\u0159ipojen\u00ed", kPasswordLine, kUserLine, kServerLine}},
        {"other type",
         Server(),
         true,
         2,
         nullptr,
         false,
         {L"Typ p\u0159ipojen\u00ed: Chyba !!!", kPasswordLine, kUserLine, kServerLine}},
        {"negative type",
         Server(),
         true,
         -1,
         nullptr,
         false,
         {L"Typ p\u0159ipojen\u00ed: Chyba !!!", kPasswordLine, kUserLine, kServerLine}},
        {"empty server: local creation",
         L"",
         true,
         0,
         nullptr,
         false,
         {L"Typ p\u0159ipojen\u00ed: SQL", kPasswordLine, kUserLine, kServerLine}},
        {"not valid", Server(), false, 0, nullptr, false, {L"Instalace nen\u00ed v po\u0159\u00e1dku!"}},
        {"ValidProfile fails", Server(), true, 0, L"ValidProfile", false, {L"Profile neexistuje..."}},
        {"UserName fails", Server(), true, 0, L"UserName", false, {L"Profile neexistuje...", kServerLine}},
        {"ConnectionType fails",
         Server(),
         true,
         0,
         L"ConnectionType",
         false,
         {L"Profile neexistuje...", kPasswordLine, kUserLine, kServerLine}},
        {"cannot be created", Server(), true, 0, nullptr, true, {L"Profile neexistuje..."}},
        {"foreign computer", L"CIZI-POCITAC-XY", true, 0, nullptr, false, {L"Profile neexistuje..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->valid = c.valid;
        profile->connectionType = c.type;
        for (const wchar_t* m : {L"ValidProfile", L"UserName", L"ConnectionType"})
            profile->Succeed(m);
        if (c.failing)
            profile->Fail(c.failing, E_FAIL, L"porucha");
        ProfileFactory().failCreate = c.createFails ? CO_E_SERVER_EXEC_FAILURE : S_OK;
        const int before = w->LB_Log.Count();
        w->DoConnectOverTLB(c.server);
        EXPECT_EQ(NewLogLines(before), c.lines);
        EXPECT_TRUE(Boxes().empty());
    }
    // The check reads in this order and holds no reference afterwards.
    profile->Succeed(L"UserName");
    profile->Succeed(L"ConnectionType");
    profile->Succeed(L"ValidProfile");
    profile->valid = true;
    const LONG refs = profile->RefCount();
    log->Clear();
    w->DoConnectOverTLB(Server());
    EXPECT_EQ(log->Lines(), (Lines{L"Profile.ValidProfile()", L"Profile.ServerName()", L"Profile.UserName()",
                                   L"Profile.UserPassword()", L"Profile.ConnectionType()"}));
    EXPECT_EQ(profile->RefCount(), refs);
}

// A first login through "&Ok": the calls in their order with their arguments, and the window,
// the dialog and the settings afterwards.
TEST_F(ConnectionTest, LoginCallSequence) {
    OpenDialog();
    SetFields(Server(), L"adam", L"heslo");
    session->loginByRefValue = 77;
    log->Clear();
    ClickOk();
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(log->Lines(), (Lines{
                                L"Profile.ValidProfile()",
                                L"Profile.ServerName()",
                                L"Profile.UserName()",
                                L"Profile.UserPassword()",
                                L"Profile.ConnectionType()",
                                L"Session.SetEvents(object)",
                                L"Session.SetSessionFlag(true)",
                                L"Session.Login(adam, heslo, " + Server() + L", 0, 0)",
                                L"Session.User()",
                                // Login's by-reference value goes back to the host as it left it.
                                L"User.CompanyList(0, 77)",
                                L"User.UserRecord()",
                                L"UserRecord.Values()",
                                L"Session.User()",
                            }));
    EXPECT_EQ(session->events.Get(), static_cast<IVeskSessionEvents*>(w->SessionSink()));
    EXPECT_EQ(w->Session().Get(), static_cast<IVeskSession*>(session.Get()));

    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(w->SB_OIA.Visible());
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelServer), Server());
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), L"Adam Nov\u00e1k");
    const bool visible[] = {true, true, false, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->SB_OIA.PanelVisible(i), visible[i]) << i;
    EXPECT_TRUE(w->dxBB_Disconnect->Visible());
    EXPECT_FALSE(w->dxbbPelmora->Enabled());
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, {L"dxBB0", L"Alfa", L"A"}, {L"dxBB2", L"Beta", L"B"}}));
    EXPECT_EQ(w->Model().Current(), pelmora::SessionModel::State::LoggedIn);
    EXPECT_EQ(w->Model().User(), (pelmora::SessionUser{Server(), L"Adam Nov\u00e1k"}));
    ExpectWindowShowsModel();
    // Without a settings file the remember box starts unchecked: the login is not remembered.
    EXPECT_EQ(IniValue(L"RememberLastLogin"), L"0");
    EXPECT_EQ(IniValue(L"Server"), L"");
    EXPECT_EQ(IniValue(L"LoginName"), L"");
    EXPECT_EQ(IniValue(L"Password"), L"");
}

// Panel 0 shows the server as typed, not the profile's server name; the host's texts with Czech
// letters arrive whole.
TEST_F(ConnectionTest, StatusPanelsShowTypedServerAndUserName) {
    user->userRecord->values = {Value::Null(), Value::Null(), Value::Text(L"\u0160t\u011bp\u00e1n \u017d\u00e1k")};
    OpenDialog();
    SetFields(L"", L"adam", L"");
    ClickOk();
    ASSERT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelServer), L"");
    EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelServer));
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), L"\u0160t\u011bp\u00e1n \u017d\u00e1k");
    EXPECT_EQ(log->Calls()[7].args, (Lines{L"adam", L"", L"", L"0", L"0"}));
}

// "&Ok" while logged in: the old user's company is closed, his tool page and buttons go, the old
// session is logged out, and a new session object is created, given the same sink and logged in.
TEST_F(ConnectionTest, SecondLoginWhileLoggedIn) {
    LogIn();
    Command(IDM_COMPANY_FIRST);  // A
    ASSERT_EQ(w->PG_FormTop.PageCount(), 1);

    auto session2 = Make<FakeSession>(log, L"Session2");
    auto user2 = MakeUser(log, L"User2", L"Bo\u017eena");
    user2->companyListText = L"C,Gama";
    user2->companyListCount = 1;
    session2->loginUser = user2;
    RegisterSession(session2);
    SetFields(Server(), L"bozena", L"tajne");
    log->Clear();
    ClickOk();
    ASSERT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());

    const Lines calls = log->Lines();
    const Lines expectedStart = {
        L"Profile.ValidProfile()",
        L"Profile.ServerName()",
        L"Profile.UserName()",
        L"Profile.UserPassword()",
        L"Profile.ConnectionType()",
        L"Session.User()",
        L"Session.User()",
        L"User.CloseCompany()",
        L"Session.Logout()",
        L"Session2.SetEvents(object)",
        L"Session2.SetSessionFlag(true)",
        L"Session2.Login(bozena, tajne, " + Server() + L", 0, 0)",
    };
    ASSERT_GE(calls.size(), expectedStart.size());
    EXPECT_EQ(Lines(calls.begin(), calls.begin() + static_cast<long>(expectedStart.size())), expectedStart);
    EXPECT_EQ(w->Session().Get(), static_cast<IVeskSession*>(session2.Get()));
    EXPECT_EQ(session2->events.Get(), session->events.Get());
    EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, {L"dxBB0", L"Gama", L"C"}}));
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), L"Bo\u017eena");
    EXPECT_FALSE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelCompany));
    EXPECT_FALSE(w->dxbbPelmora->Enabled());

    // Messages of both sessions reach the one event log.
    EXPECT_EQ(session->SendMessage(L"star\u00e1 relace"), S_OK);
    EXPECT_EQ(session2->SendMessage(L"nov\u00e1 relace"), S_OK);
    EXPECT_EQ(w->LB_Log.Line(0), L"nov\u00e1 relace");
    EXPECT_EQ(w->LB_Log.Line(1), L"star\u00e1 relace");
}

// The host gives no user: the message, the dialog again with its fields, nothing saved. After a
// successful login the same refusal leaves no company buttons and only clock and hint panels.
TEST_F(ConnectionTest, RefusedLoginAfterSuccessfulOne) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    session->loginUser.Reset();
    SetFields(Server(), L"adam", L"spatne");
    WriteIni(L"RememberLastLogin", L"1");
    const std::string settings = IniBytes();
    log->Clear();
    ClickOk();

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, L"Nepoda\u0159ilo se p\u0159ipojit k serveru!");
    EXPECT_EQ(Boxes()[0].caption, L"Verkol software");
    EXPECT_EQ(Boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(Boxes()[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    // Nothing after the refusal: no company list, no status; "&Ok" only asks whether someone is in.
    const Lines calls = log->Lines();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], L"Session.User()");
    EXPECT_EQ(calls.back(), L"Session.User()");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"User.CompanyList(0, 0)"), 0);

    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->ED_Password.Text(), L"spatne");
    EXPECT_EQ(IniBytes(), settings);
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck}));
    EXPECT_FALSE(w->dxBB_Disconnect->Visible());
    EXPECT_TRUE(w->SB_OIA.Visible());
    const bool visible[] = {false, false, false, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->SB_OIA.PanelVisible(i), visible[i]) << i;
    EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
}

// A session object that cannot be created on the named computer: the system's text is shown,
// the login stops there and the previous session reference stays (logged out by then).
TEST_F(ConnectionTest, SessionCreationFailsOnForeignServer) {
    const std::wstring foreign = L"CIZI-SERVER-XY";
    std::wstring expected;
    try {
        CoVeskSession::CreateRemote(foreign);
        FAIL() << "a session was created on " << testing::PrintToString(foreign);
    } catch (const pelmora::HostError& e) {
        expected = e.Message();
    }
    ASSERT_FALSE(expected.empty());

    LogIn();
    const std::string settings = IniBytes();
    Command(IDM_CONNECT);
    SetFields(foreign, L"adam", L"heslo");
    log->Clear();
    ClickOk();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, expected);
    EXPECT_EQ(Boxes()[0].caption, L"Pelmora");
    EXPECT_EQ(w->Session().Get(), static_cast<IVeskSession*>(session.Get()));
    EXPECT_EQ(log->Lines(), (Lines{L"Session.User()", L"Session.User()", L"User.CloseCompany()", L"Session.Logout()"}));
    EXPECT_EQ(w->LB_Log.Line(0), L"Profile neexistuje...");
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(IniBytes(), settings);
}

// A host call that fails shows the host's own description and stops the login where it failed.
TEST_F(ConnectionTest, FailingLoginCallShowsHostError) {
    session->Fail(L"Login", E_FAIL, L"Server Vesk neodpov\u00edd\u00e1.");
    OpenDialog();
    SetFields(Server(), L"adam", L"heslo");
    ClickOk();
    EXPECT_EQ(BoxTexts(), (Lines{L"Server Vesk neodpov\u00edd\u00e1."}));
    EXPECT_EQ(w->Session().Get(), static_cast<IVeskSession*>(session.Get()));
    EXPECT_EQ(log->Methods().back(), L"Session.Login");
    EXPECT_TRUE(dlg->Visible());
    EXPECT_FALSE(w->SB_OIA.Visible());
    EXPECT_FALSE(IniExists());
}

// The sink's handler is set only after the session has taken the sink: a message during SetEvents
// is acknowledged and not logged; one during Login goes on top of the log.
TEST_F(ConnectionTest, SessionMessagesDuringSetEventsAndLogin) {
    HRESULT duringSetEvents = E_FAIL;
    session->During(L"SetEvents", [&] {
        pelmora::Bstr text(L"p\u0159i p\u0159ed\u00e1n\u00ed");
        VARIANT extra;
        VariantInit(&extra);
        duringSetEvents =
            static_cast<IVeskSessionEvents*>(w->SessionSink())->SessionMessage(1, text.get(), 0, 0, 0, extra);
    });
    HRESULT duringLogin = E_FAIL;
    session->During(L"Login",
                    [&] { duringLogin = session->SendMessage(L"U\u017eivatel adam je p\u0159ihl\u00e1\u0161en."); });
    w->AddLogLine(L"star\u0161\u00ed \u0159\u00e1dek");
    w->DoConnect(Server(), L"adam", L"heslo");
    EXPECT_EQ(duringSetEvents, S_OK);
    EXPECT_EQ(duringLogin, S_OK);
    EXPECT_EQ(w->LB_Log.Lines(),
              (Lines{L"U\u017eivatel adam je p\u0159ihl\u00e1\u0161en.", L"star\u0161\u00ed \u0159\u00e1dek"}));
    EXPECT_EQ(session->SendMessage(L"Firma A je otev\u0159ena."), S_OK);
    EXPECT_EQ(w->LB_Log.Line(0), L"Firma A je otev\u0159ena.");
    EXPECT_EQ(w->LB_Log.Count(), 3);
}

// "&Odhlášení od profilu": the company closed without a message, tool page, run-time items and
// status panels gone, the session logged out and kept; the switch and the settings untouched.
TEST_F(ConnectionTest, Logout) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    Command(IDM_LAST_COMPANY);
    ASSERT_TRUE(w->CHB_LastCompany->Checked());
    const std::string settings = IniBytes();
    user->closeSucceeds = false;  // its answer is not looked at
    log->Clear();
    Command(IDM_DISCONNECT);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(log->Lines(), (Lines{L"Session.User()", L"User.CloseCompany()", L"Session.Logout()"}));
    EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
    EXPECT_EQ(w->RuntimeMenuItemCount(), 0);
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{{kCheck.name, kCheck.caption, kCheck.hint, true}}));
    EXPECT_FALSE(w->dxBB_Disconnect->Visible());
    EXPECT_FALSE(w->dxbbPelmora->Enabled());
    EXPECT_TRUE(w->SB_OIA.Visible());
    for (int panel : {0, 1, 2}) {
        EXPECT_FALSE(w->SB_OIA.PanelVisible(panel)) << panel;
        EXPECT_EQ(w->SB_OIA.PanelText(panel), L"") << panel;
    }
    EXPECT_EQ(w->Session().Get(), static_cast<IVeskSession*>(session.Get()));
    EXPECT_EQ(IniBytes(), settings);

    // Again, with nobody logged in: only the logout itself.
    log->Clear();
    w->DoDisconnect();
    EXPECT_EQ(log->Lines(), (Lines{L"Session.User()", L"Session.Logout()"}));
}

// The host's comma text becomes one check button per pair, in the list's order.
TEST_F(ConnectionTest, CompanyListBecomesButtons) {
    struct Case {
        const wchar_t* text;
        LONG count;
        std::vector<MenuRow> buttons;
    };
    const Case cases[] = {
        {L"A,Alfa,B,Beta", 2, {{L"dxBB0", L"Alfa", L"A"}, {L"dxBB2", L"Beta", L"B"}}},
        {L"", 0, {}},
        {L"A,Alfa,B,Beta", 0, {}},
        // More items than the count: the rest is left out.
        {L"A,Alfa,B,Beta", 1, {{L"dxBB0", L"Alfa", L"A"}}},
        // Quoted items keep blanks, commas and (doubled) quotes.
        {L"\"F 1\",\"Stavby, s.r.o.\",X,\"Firma \"\"Zlat\u00e1\"\" a.s.\"",
         2,
         {{L"dxBB0", L"Stavby, s.r.o.", L"F 1"}, {L"dxBB2", L"Firma \"Zlat\u00e1\" a.s.", L"X"}}},
        // Unquoted, a blank splits an item and the pairs shift.
        {L"F 1,Alfa,B,Beta", 2, {{L"dxBB0", L"1", L"F"}, {L"dxBB2", L"B", L"Alfa"}}},
        // Blanks and line breaks between items are skipped; an empty item is a pair's half.
        {L" A ,\r\n Alfa,B,", 2, {{L"dxBB0", L"Alfa", L"A"}, {L"dxBB2", L"", L"B"}}},
        {L"\u010cR,\"\u010cesk\u00e1 firma\"", 1, {{L"dxBB0", L"\u010cesk\u00e1 firma", L"\u010cR"}}},
    };
    OpenDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        user->companyListText = c.text;
        user->companyListCount = c.count;
        SetFields(Server(), L"adam", L"heslo");
        ClickOk();
        ASSERT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
        std::vector<MenuRow> expected{kCheck};
        expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
        EXPECT_EQ(FirmaRows(), expected);
        // Check buttons, the first one under a separator, with fixed commands for each position.
        const auto items = w->dxSI_Company->Items();
        for (size_t k = 1; k < items.size(); ++k) {
            EXPECT_TRUE(items[k]->CheckStyle());
            EXPECT_EQ(items[k]->BeginGroup(), k == 1);
            EXPECT_EQ(items[k]->Id(), static_cast<UINT>(IDM_COMPANY_FIRST + k - 1));
        }
        HMENU firma = w->dxSI_Company->Handle();
        const int entries = GetMenuItemCount(firma);
        EXPECT_EQ(entries, c.buttons.empty() ? 1 : static_cast<int>(c.buttons.size()) + 2);
        if (!c.buttons.empty()) {
            EXPECT_EQ(GetMenuState(firma, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
        }
        EXPECT_TRUE(w->dxBB_Disconnect->Visible());
        EXPECT_FALSE(dlg->Visible());
        EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelUser));
    }
}

// A count larger than the list: the buttons of the complete pairs, then the list's index error
// stops the login before the logout item, the status panels and the saving of the login.
TEST_F(ConnectionTest, CountLargerThanListStopsAfterCompletePairs) {
    struct Case {
        const wchar_t* text;
        LONG count;
        std::vector<MenuRow> buttons;
        const wchar_t* error;
    };
    const Case cases[] = {
        {L"A,Alfa,B", 2, {{L"dxBB0", L"Alfa", L"A"}}, L"List index out of bounds (3)"},
        {L"A,Alfa", 3, {{L"dxBB0", L"Alfa", L"A"}}, L"List index out of bounds (2)"},
        {L"", 1, {}, L"List index out of bounds (0)"},
    };
    OpenDialog();
    dlg->CB_RememberLastLogin.SetChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        user->companyListText = c.text;
        user->companyListCount = c.count;
        SetFields(Server(), L"adam", L"heslo");
        ClearBoxes();
        log->Clear();
        ClickOk();
        EXPECT_EQ(BoxTexts(), (Lines{c.error}));
        std::vector<MenuRow> expected{kCheck};
        expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
        EXPECT_EQ(FirmaRows(), expected);
        EXPECT_FALSE(w->dxBB_Disconnect->Visible());
        EXPECT_FALSE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelUser));
        EXPECT_FALSE(w->SB_OIA.Visible());
        // Logged in as far as the list went: the buttons are the model's offers, no logout yet.
        EXPECT_EQ(w->Model().Companies().size(), c.buttons.size());
        EXPECT_FALSE(w->Model().LogoutOffered());
        EXPECT_FALSE(w->Model().User());
        ExpectWindowShowsModel();
        EXPECT_EQ(log->Methods().back(), L"User.CompanyList");
        EXPECT_TRUE(dlg->Visible());
        EXPECT_FALSE(IniExists());
    }
}

}  // namespace
