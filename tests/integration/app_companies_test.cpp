// Opening and closing companies, the company buttons' marks, the close button, the remembered
// company and its settings, in-process against recording fake host objects.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/integration/support/AppHarness.h"
#include "ui/IniFile.h"

using namespace pelmora::test;
using Lines = std::vector<std::wstring>;

namespace {

const std::wstring kCantOpen = L"Firmu nelze otev\u0159\u00edt!";
const std::wstring kCantClose = L"Firmu se nepoda\u0159ilo zav\u0159\u00edt!";
const std::wstring kCloseCaption = L"Zav\u0159\u00edt firmu";

class CompaniesTest : public AppTest {
protected:
    const MenuRow kCheck{L"CHB_LastCompany", L"Pamatovat posledn\u00ed", L"Pamatovat posledn\u00ed", false};
    MenuRow Check(bool checked) const { return {kCheck.name, kCheck.caption, kCheck.hint, checked}; }
    static MenuRow A(bool checked) { return {L"dxBB0", L"Alfa", L"A", checked}; }
    static MenuRow B(bool checked) { return {L"dxBB2", L"Beta", L"B", checked}; }
    MenuRow Close() const { return {L"dxBB_CloseCompany", kCloseCaption, L"", false}; }

    // The program's refusal as the tests expect it: the error icon, OK, "Verkol software", owned by
    // the window in use (none while the test shows no window).
    void ExpectRefusal(const pelmora::ui::MessageBoxCall& box, const std::wstring& text, HWND owner = nullptr) {
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, L"Verkol software");
        EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(box.flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        EXPECT_EQ(box.owner, owner);
    }
    // The logged-in state without an open company.
    void ExpectNoCompanyOpen() {
        EXPECT_EQ(CloseButtonCount(), 0);
        EXPECT_EQ(CloseEntriesInMenu(), 0);
        EXPECT_FALSE(w->dxbbPelmora->Enabled());
        EXPECT_FALSE(w->dxbbOdeslaneSoubory->Enabled());
        EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
        EXPECT_FALSE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelCompany));
        EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelCompany), L"");
        EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelUser));
        EXPECT_TRUE(w->dxBB_Disconnect->Visible());
        EXPECT_EQ(w->Model().Current(), pelmora::SessionModel::State::LoggedIn);
        ExpectWindowShowsModel();
    }
    void ExpectCompanyOpen(const std::wstring& displayName) {
        EXPECT_EQ(CloseButtonCount(), 1);
        EXPECT_EQ(CloseEntriesInMenu(), 1);
        EXPECT_TRUE(w->dxbbPelmora->Enabled());
        EXPECT_TRUE(w->dxbbOdeslaneSoubory->Enabled());
        ASSERT_EQ(w->PG_FormTop.PageCount(), 1);
        EXPECT_EQ(w->PG_FormTop.Page(0).Caption(), L"Pelmora - seznam pohledavek");
        EXPECT_NE(w->ListFrame(), nullptr);
        EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelCompany));
        EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelCompany), displayName);
        ASSERT_TRUE(w->Model().Company());
        EXPECT_EQ(w->Model().Company()->name, displayName);
        ExpectWindowShowsModel();
    }
    std::vector<std::wstring> HostCalls() const {
        // Only the session's, user's and companies' calls (the receivables list talks to the
        // business object on its own).
        Lines lines;
        for (const Call& call : log->Calls()) {
            if (call.object != L"Business")
                lines.push_back(call.ToString());
        }
        return lines;
    }
};

// A company button opens its company: the host's calls in order, the close button, the mark, the
// status panel, the list command and the tool page; the identifier is remembered as the last one.
TEST_F(CompaniesTest, OpenCompany) {
    LogIn();
    log->Clear();
    Command(IDM_COMPANY_FIRST + 1);  // B
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(HostCalls(), (Lines{
                               L"Session.User()",
                               L"User.Company()",
                               L"Session.User()",
                               L"User.OpenCompany(B)",
                               L"User.Company()",
                               L"CompanyB.CompanyRecord()",
                               L"RecordB.Values()",
                           }));
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(false), B(true), Close()}));
    pelmora::ui::MenuItem* close = w->FindMenuItem(L"dxBB_CloseCompany");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->BeginGroup());
    EXPECT_FALSE(close->CheckStyle());
    EXPECT_EQ(close->Id(), static_cast<UINT>(IDM_CLOSE_COMPANY));
    ExpectCompanyOpen(L"Beta a.s.");
    // The real menu: check, separator, two companies, separator, close.
    HMENU firma = w->dxSI_Company->Handle();
    ASSERT_EQ(GetMenuItemCount(firma), 6);
    EXPECT_EQ(GetMenuState(firma, 4, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(firma, 3, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(firma, 2, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"B");
    EXPECT_FALSE(IniHasKey(L"LastCompanyRemember"));
}

// "Zavřít firmu": the open company's identifier, the host's close, and the window back to the
// logged-in state; the last company stays remembered.
TEST_F(CompaniesTest, CloseCompany) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    log->Clear();
    Command(IDM_CLOSE_COMPANY);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(HostCalls(),
              (Lines{L"Session.User()", L"User.Company()", L"CompanyA.CompanyId()", L"User.CloseCompany()"}));
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(false), B(false)}));
    ExpectNoCompanyOpen();
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"A");
    // Its command is gone with it.
    log->Clear();
    Command(IDM_CLOSE_COMPANY);
    EXPECT_TRUE(log->Calls().empty());
}

// The host refuses to open: the message, nothing else changes, no settings written; the clicked
// button keeps the mark that the click gave it.
TEST_F(CompaniesTest, OpenRefused) {
    user->companies.erase(L"B");
    LogIn();
    const std::string settings = IniBytes();
    Command(IDM_COMPANY_FIRST + 1);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectRefusal(Boxes()[0], kCantOpen);
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(false), B(true)}));
    ExpectNoCompanyOpen();
    EXPECT_EQ(IniBytes(), settings);
    EXPECT_FALSE(IniHasKey(L"LastCompanyName"));
}

// The host refuses to close: the message, and menu, status bar and tool page stay.
TEST_F(CompaniesTest, CloseRefused) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    user->closeSucceeds = false;
    Command(IDM_CLOSE_COMPANY);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectRefusal(Boxes()[0], kCantClose);
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(true), B(false), Close()}));
    ExpectCompanyOpen(L"Alfa s.r.o.");
}

// A refused close inside a company-button click: the opening of the clicked company is still
// tried. When the host then opens it, the window shows it with exactly one close button and the
// mark on the company that is open.
TEST_F(CompaniesTest, CloseRefusedInsideClickStillOpens) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    user->closeSucceeds = false;
    log->Clear();
    Command(IDM_COMPANY_FIRST + 1);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectRefusal(Boxes()[0], kCantClose);
    EXPECT_EQ(HostCalls(), (Lines{
                               L"Session.User()",
                               L"User.Company()",
                               L"Session.User()",
                               L"User.Company()",
                               L"CompanyA.CompanyId()",
                               L"User.CloseCompany()",
                               L"Session.User()",
                               L"User.OpenCompany(B)",
                               L"User.Company()",
                               L"CompanyB.CompanyRecord()",
                               L"RecordB.Values()",
                           }));
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(false), B(true), Close()}));
    ExpectCompanyOpen(L"Beta a.s.");
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"B");

    // The same once more, and the host also refuses the opening: one close button still.
    user->companies.erase(L"A");
    ClearBoxes();
    Command(IDM_COMPANY_FIRST);
    EXPECT_EQ(BoxTexts(), (Lines{kCantClose, kCantOpen}));
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(true), B(true), Close()}));
    EXPECT_EQ(CloseEntriesInMenu(), 1);
}

// Clicking the open company's button closes it and opens it again with a fresh list; its mark
// ends up set.
TEST_F(CompaniesTest, ReopenOpenCompany) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    log->Clear();
    Command(IDM_COMPANY_FIRST);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(HostCalls(), (Lines{
                               L"Session.User()",
                               L"User.Company()",
                               L"Session.User()",
                               L"User.Company()",
                               L"CompanyA.CompanyId()",
                               L"User.CloseCompany()",
                               L"Session.User()",
                               L"User.OpenCompany(A)",
                               L"User.Company()",
                               L"CompanyA.CompanyRecord()",
                               L"RecordA.Values()",
                           }));
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(true), B(false), Close()}));
    ExpectCompanyOpen(L"Alfa s.r.o.");
}

// LastCompanyName follows every opening, whatever the switch says; the switch's key is written
// only by the switch.
TEST_F(CompaniesTest, LastCompanyNameWrittenAtEveryOpening) {
    LogIn();
    ASSERT_FALSE(w->CHB_LastCompany->Checked());
    Command(IDM_COMPANY_FIRST);
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"A");
    Command(IDM_COMPANY_FIRST + 1);
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"B");
    Command(IDM_CLOSE_COMPANY);
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"B");
    EXPECT_FALSE(IniHasKey(L"LastCompanyRemember"));
}

// "Pamatovat poslední" before any login writes only its own key; while a company is open it also
// writes that company's identifier.
TEST_F(CompaniesTest, RememberSwitch) {
    Command(IDM_LAST_COMPANY);
    EXPECT_TRUE(w->CHB_LastCompany->Checked());
    EXPECT_EQ(IniBytes(), "[Login]\r\nLastCompanyRemember=1\r\n");
    Command(IDM_LAST_COMPANY);
    EXPECT_FALSE(w->CHB_LastCompany->Checked());
    EXPECT_EQ(IniBytes(), "[Login]\r\nLastCompanyRemember=0\r\n");
    EXPECT_TRUE(log->Calls().empty());

    LogIn();
    Command(IDM_COMPANY_FIRST);
    WriteIni(L"LastCompanyName", L"jina");
    Command(IDM_LAST_COMPANY);
    EXPECT_EQ(IniValue(L"LastCompanyRemember"), L"1");
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"A");
    EXPECT_EQ(log->Methods().back(), L"CompanyA.CompanyId");
}

// At login the remembered company is opened by itself (with its list), and the switch is checked.
TEST_F(CompaniesTest, RememberedCompanyReopenedAtLogin) {
    WriteIni(L"LastCompanyRemember", L"1");
    WriteIni(L"LastCompanyName", L"B");
    LogIn();
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{Check(true), A(false), B(true), Close()}));
    ExpectCompanyOpen(L"Beta a.s.");
    EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelUser));
    EXPECT_TRUE(w->SB_OIA.Visible());
    EXPECT_FALSE(dlg->Visible());
}

// The remembered company refused at login: the message, the switch stays checked and the rest of
// the login completes.
TEST_F(CompaniesTest, RememberedCompanyRefusedAtLogin) {
    WriteIni(L"LastCompanyRemember", L"1");
    WriteIni(L"LastCompanyName", L"ZRUSENA");
    OpenDialog();
    dlg->CB_RememberLastLogin.SetChecked(true);
    LogIn();
    ASSERT_EQ(Boxes().size(), 1u);
    // The login dialog, whose "&Ok" the user pressed.
    ExpectRefusal(Boxes()[0], kCantOpen, dlg->Hwnd());
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{Check(true), A(false), B(false)}));
    ExpectNoCompanyOpen();
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), L"Adam Nov\u00e1k");
    EXPECT_TRUE(w->SB_OIA.Visible());
    EXPECT_FALSE(dlg->Visible());
    EXPECT_EQ(IniValue(L"LoginName"), L"adam");
    EXPECT_EQ(IniValue(L"LastCompanyName"), L"ZRUSENA");
}

// Remembered without a name, or a name without the switch: nothing is opened and the switch keeps
// its state.
TEST_F(CompaniesTest, NothingReopenedWithoutNameOrSwitch) {
    struct Case {
        const wchar_t* remember;
        const wchar_t* name;
    };
    for (const Case& c : {Case{L"1", L""}, Case{L"0", L"A"}, Case{L"ano", L"A"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.remember) + L"/" + c.name));
        WriteIni(L"LastCompanyRemember", c.remember);
        WriteIni(L"LastCompanyName", c.name);
        log->Clear();
        LogIn();
        EXPECT_FALSE(w->CHB_LastCompany->Checked());
        ExpectNoCompanyOpen();
        for (const Call& call : log->Calls())
            EXPECT_NE(call.method, L"OpenCompany");
    }
}

// Two buttons with the same identifier are checked and unchecked together.
TEST_F(CompaniesTest, SameIdentifierMarkedTogether) {
    user->companyListText = L"A,Alfa,B,Beta,A,\"Alfa (znovu)\"";
    user->companyListCount = 3;
    LogIn();
    Command(IDM_COMPANY_FIRST + 2);
    const MenuRow again{L"dxBB4", L"Alfa (znovu)", L"A", true};
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(true), B(false), again, Close()}));
    Command(IDM_COMPANY_FIRST + 1);
    EXPECT_EQ(FirmaRows(),
              (std::vector<MenuRow>{kCheck, A(false), B(true), {L"dxBB4", L"Alfa (znovu)", L"A", false}, Close()}));
}

// The host closed the company by itself: "Zavřít firmu" brings the window back to the logged-in
// state without asking the host about a company it no longer has.
TEST_F(CompaniesTest, CloseWhenHostHasNoOpenCompany) {
    LogIn();
    Command(IDM_COMPANY_FIRST);
    user->openCompany.Reset();
    log->Clear();
    Command(IDM_CLOSE_COMPANY);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(HostCalls(), (Lines{L"Session.User()", L"User.Company()"}));
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(false), B(false)}));
    ExpectNoCompanyOpen();

    // A company click then only opens.
    log->Clear();
    Command(IDM_COMPANY_FIRST + 1);
    EXPECT_EQ(HostCalls()[3], L"User.OpenCompany(B)");
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(false), B(true), Close()}));
}

// A failing host call ends the command with the host's text, leaving the state reached.
TEST_F(CompaniesTest, FailingOpenShowsHostError) {
    LogIn();
    user->Fail(L"OpenCompany", E_FAIL, L"Datab\u00e1ze firmy je zam\u010dena.");
    Command(IDM_COMPANY_FIRST);
    EXPECT_EQ(BoxTexts(), (Lines{L"Datab\u00e1ze firmy je zam\u010dena."}));
    EXPECT_EQ(Boxes()[0].caption, L"Pelmora");
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(true), B(false)}));
    ExpectNoCompanyOpen();
}

// A settings file that cannot be written stops the opening after the host has opened the company:
// the platform's error, and menu, status bar and tool page not updated.
TEST_F(CompaniesTest, UnwritableSettingsStopOpening) {
    LogIn();
    const std::wstring blocked = Folder() + L"\\blocked.ini";
    ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
    w->SetSettings(std::make_unique<pelmora::ui::IniFile>(blocked));
    Command(IDM_COMPANY_FIRST);
    EXPECT_EQ(BoxTexts(), (Lines{L"Unable to write to " + blocked}));
    EXPECT_EQ(user->openCompany.Get(), user->companies[L"A"].Get());
    EXPECT_EQ(FirmaRows(), (std::vector<MenuRow>{kCheck, A(true), B(false)}));
    ExpectNoCompanyOpen();

    // The switch stops at its write as well.
    ClearBoxes();
    Command(IDM_LAST_COMPANY);
    EXPECT_EQ(BoxTexts(), (Lines{L"Unable to write to " + blocked}));
}

}  // namespace
