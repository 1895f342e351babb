// The login dialog: its layout and keyboard, the remembered login in a real INI file, the
// automatic login at creation, and a settings file that cannot be written.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/integration/support/AppHarness.h"
#include "ui/Application.h"
#include "ui/IniFile.h"

using namespace pelmora::test;
using Lines = std::vector<std::wstring>;

namespace {

class LoginTest : public AppTest {
protected:
    RECT ClientBounds(const pelmora::ui::Window& c) const { return c.BoundsInParent(); }
    int LoginCalls() const {
        int n = 0;
        for (const Call& call : log->Calls())
            n += call.method == L"Login" ? 1 : 0;
        return n;
    }
    // A key as it comes through the message loop (dialog keys included) to the focused control.
    void Key(WPARAM key) {
        MSG down{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
        pelmora::ui::Application::Instance().ProcessMessage(down);
        MSG up{GetFocus(), WM_KEYUP, key, static_cast<LPARAM>(1 | (1u << 30) | (1u << 31)), 0, {}};
        pelmora::ui::Application::Instance().ProcessMessage(up);
    }
};

// Caption, size, placement and the controls' positions, captions and styles at 96 dpi.
TEST_F(LoginTest, Layout) {
    OpenDialog();
    EXPECT_EQ(dlg->Text(), L"P\u0159ipojen\u00ed");
    RECT rc{};
    GetWindowRect(dlg->Hwnd(), &rc);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(rc.bottom - rc.top, 248);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((rc.left + rc.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((rc.top + rc.bottom) - (work.top + work.bottom)), 1);

    struct Row {
        const pelmora::ui::Window* control;
        const wchar_t* name;
        int left, top, width;  // width 0: not checked
        const wchar_t* caption;
    };
    const Row rows[] = {
        {&dlg->cxLabel1, L"cxLabel1", 8, 8, 0, L"N\u00e1zev serveru:"},
        {&dlg->ED_Server, L"ED_Server", 8, 25, 268, nullptr},
        {&dlg->LB_Name, L"LB_Name", 8, 52, 0, L"Jm\u00e9no"},
        {&dlg->ED_Login, L"ED_Login", 8, 75, 268, nullptr},
        {&dlg->LB_Password, L"LB_Password", 8, 102, 0, L"Heslo: "},
        {&dlg->ED_Password, L"ED_Password", 8, 125, 268, nullptr},
        {&dlg->CB_RememberLastLogin, L"CB_RememberLastLogin", 8, 152, 186,
         L"Pamatovat posledn\u00ed p\u0159ihl\u00e1\u0161en\u00ed"},
        {&dlg->BT_Login, L"BT_Login", 90, 183, 90, L"&Ok"},
        {&dlg->BT_Logout, L"BT_Logout", 186, 183, 90, L"&Storno"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(r.name)));
        const RECT b = ClientBounds(*r.control);
        EXPECT_EQ(b.left, r.left);
        EXPECT_EQ(b.top, r.top);
        if (r.width) {
            EXPECT_EQ(b.right - b.left, r.width);
        }
        if (r.caption) {
            EXPECT_EQ(r.control->Text(), r.caption);
        }
        EXPECT_EQ(r.control->Name(), r.name);
        // Everything fits in the dialog.
        EXPECT_LE(b.right, dlg->ClientRect().right);
        EXPECT_LE(b.bottom, dlg->ClientRect().bottom);
    }
    EXPECT_EQ(ClientBounds(dlg->BT_Login).bottom - ClientBounds(dlg->BT_Login).top, 21);
    // The password is shown as it is typed.
    EXPECT_EQ(GetWindowLongPtrW(dlg->ED_Password.Hwnd(), GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_EQ(SendMessageW(dlg->ED_Password.Hwnd(), EM_GETPASSWORDCHAR, 0, 0), 0);
    // "&Ok" is the default button.
    EXPECT_EQ(GetWindowLongPtrW(dlg->BT_Login.Hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(LOWORD(SendMessageW(dlg->Hwnd(), DM_GETDEFID, 0, 0)), IDOK);
    // On top, owned by the main window, which stays usable.
    EXPECT_TRUE(GetWindowLongPtrW(dlg->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(dlg->Hwnd(), GW_OWNER), w->Hwnd());
    EXPECT_TRUE(IsWindowEnabled(w->Hwnd()));
}

// Tab goes server, login, password, "&Ok", "&Storno", the check box, and round again.
TEST_F(LoginTest, TabOrder) {
    OpenDialog();
    const HWND order[] = {dlg->ED_Server.Hwnd(), dlg->ED_Login.Hwnd(),  dlg->ED_Password.Hwnd(),
                          dlg->BT_Login.Hwnd(),  dlg->BT_Logout.Hwnd(), dlg->CB_RememberLastLogin.Hwnd()};
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(GetNextDlgTabItem(dlg->Hwnd(), order[i], FALSE), order[(i + 1) % std::size(order)]) << i;
        EXPECT_EQ(GetNextDlgTabItem(dlg->Hwnd(), order[(i + 1) % std::size(order)], TRUE), order[i]) << i;
    }
    // And through the message loop, as the user presses Tab.
    SetFocus(dlg->ED_Server.Hwnd());
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), dlg->ED_Login.Hwnd());
}

// Enter in a field presses "&Ok"; Esc presses "&Storno", which only hides the dialog.
TEST_F(LoginTest, EnterLogsInAndEscHides) {
    OpenDialog();
    SetFields(Server(), L"adam", L"heslo");
    SetFocus(dlg->ED_Password.Hwnd());
    Key(VK_RETURN);
    EXPECT_EQ(LoginCalls(), 1);
    EXPECT_NE(w->CurrentUser(), nullptr);
    EXPECT_FALSE(dlg->Visible());

    Command(IDM_CONNECT);
    ASSERT_TRUE(dlg->Visible());
    SetFocus(dlg->ED_Login.Hwnd());
    log->Clear();
    Key(VK_ESCAPE);
    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(log->Calls().empty());
    EXPECT_NE(w->CurrentUser(), nullptr);
}

// A click on "&Ok" as the button reports it logs in.
TEST_F(LoginTest, ButtonClickLogsIn) {
    OpenDialog();
    SetFields(Server(), L"adam", L"heslo");
    SendMessageW(dlg->BT_Login.Hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(LoginCalls(), 1);
    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(w->SB_OIA.Visible());
}

// "&Storno" leaves an existing session untouched, and the fields keep their text until the
// dialog is shown again.
TEST_F(LoginTest, StornoKeepsSessionAndFields) {
    LogIn();
    Command(IDM_CONNECT);
    ASSERT_TRUE(dlg->Visible());
    SetFields(L"JINY", L"eva", L"tajne");
    log->Clear();
    SendMessageW(dlg->Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dlg->BT_Logout.Hwnd()));
    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(log->Calls().empty());
    EXPECT_EQ(w->SB_OIA.PanelText(TfrmPriklad::kPanelUser), L"Adam Nov\u00e1k");
    Command(IDM_CONNECT);
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->ED_Server.Text(), L"JINY");
    EXPECT_EQ(dlg->ED_Login.Text(), L"eva");
    EXPECT_EQ(dlg->ED_Password.Text(), L"tajne");
    // The close box also only hides it.
    SendMessageW(dlg->Hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(IsWindow(dlg->Hwnd()));
}

// What the settings file holds when the dialog is created: an automatic login or the dialog.
TEST_F(LoginTest, RememberedLogin) {
    struct Case {
        const char* what;
        const wchar_t* remember;  // nullptr: no settings file at all
        std::wstring server;
        const wchar_t* loginName;
        const wchar_t* password;
        bool autoLogin;
    };
    const Case cases[] = {
        {"no settings file", nullptr, L"", L"", L"", false},
        {"complete", L"1", Server(), L"adam", L"heslo", true},
        {"empty password", L"1", Server(), L"adam", L"", true},
        {"empty login name", L"1", Server(), L"", L"heslo", false},
        {"empty server", L"1", L"", L"adam", L"heslo", false},
        {"not remembered", L"0", Server(), L"adam", L"heslo", false},
        {"remembered as another number", L"2", Server(), L"adam", L"heslo", true},
        {"remembered, not a number", L"ano", Server(), L"adam", L"heslo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(IniPath().c_str());
        if (c.remember) {
            WriteIni(L"RememberLastLogin", c.remember);
            WriteIni(L"Server", c.server);
            WriteIni(L"LoginName", c.loginName);
            WriteIni(L"Password", c.password);
        }
        // A new program start: a new main window and dialog.
        dlg.reset();
        w->SetLoginDialog(nullptr);
        w = std::make_unique<TfrmPriklad>();
        w->SetSettings(std::make_unique<pelmora::ui::IniFile>(IniPath()));
        log->Clear();
        OpenDialog();
        EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(BoxTexts());
        if (c.autoLogin) {
            ASSERT_GT(log->Calls().size(), 7u);
            EXPECT_EQ(log->Calls()[7].ToString(), L"Session.Login(" + std::wstring(c.loginName) + L", " + c.password +
                                                      L", " + c.server + L", 0, 0)");
            EXPECT_FALSE(dlg->Visible());
            EXPECT_TRUE(w->SB_OIA.Visible());
            EXPECT_TRUE(dlg->CB_RememberLastLogin.Checked());
            EXPECT_EQ(dlg->ED_Server.Text(), c.server);
            EXPECT_EQ(dlg->ED_Login.Text(), c.loginName);
            EXPECT_EQ(dlg->ED_Password.Text(), c.password);
            // Saved again as it was used.
            EXPECT_EQ(IniValue(L"RememberLastLogin"), L"1");
            EXPECT_EQ(IniValue(L"LoginName"), c.loginName);
        } else {
            EXPECT_EQ(LoginCalls(), 0);
            EXPECT_TRUE(dlg->Visible());
            EXPECT_FALSE(w->SB_OIA.Visible());
            // The remembered values are not put into the fields.
            EXPECT_EQ(dlg->ED_Server.Text(), Server());
            EXPECT_EQ(dlg->ED_Login.Text(), L"");
            EXPECT_EQ(dlg->ED_Password.Text(), L"");
            EXPECT_EQ(dlg->CB_RememberLastLogin.Checked(), c.remember && std::wstring(c.remember) == L"1");
        }
        if (!c.remember) {
            EXPECT_FALSE(IniExists());
        }
    }
}

// A successful login writes the four keys: the fields when the box is checked, empty values
// (the keys stay) when it is not. The password is kept in plain text.
TEST_F(LoginTest, SaveLastLogin) {
    OpenDialog();
    dlg->CB_RememberLastLogin.SetChecked(true);
    SetFields(Server(), L"adam", L"\u0159e\u0159icha 1");
    ClickOk();
    ASSERT_NE(w->CurrentUser(), nullptr);
    EXPECT_EQ(IniValue(L"RememberLastLogin"), L"1");
    EXPECT_EQ(IniValue(L"Server"), Server());
    EXPECT_EQ(IniValue(L"LoginName"), L"adam");
    EXPECT_EQ(IniValue(L"Password"), L"\u0159e\u0159icha 1");
    const std::string bytes = IniBytes();
    EXPECT_NE(bytes.find("Password=\xF8"
                         "e\xF8icha 1\r\n"),
              std::string::npos)
        << bytes;

    Command(IDM_CONNECT);
    dlg->CB_RememberLastLogin.SetChecked(false);
    ClickOk();
    EXPECT_EQ(IniBytes(), "[Login]\r\nRememberLastLogin=0\r\nServer=\r\nLoginName=\r\nPassword=\r\n");
}

// "&Ok" reads the fields once: while the host works the dialog takes no input, the login uses what
// was read, and that is what is remembered, even when the fields change meanwhile. Afterwards the
// dialog takes input again, whether the host let the user in or not.
TEST_F(LoginTest, FieldsAreReadOnceAndTakeNoInputWhileTheLoginRuns) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "logged in");
        if (refused)
            session->loginUser.Reset();
        if (!dlg)
            OpenDialog();
        const std::vector<const pelmora::ui::Window*> inputs = {&dlg->ED_Server,   &dlg->ED_Login,
                                                                &dlg->ED_Password, &dlg->CB_RememberLastLogin,
                                                                &dlg->BT_Login,    &dlg->BT_Logout};
        dlg->CB_RememberLastLogin.SetChecked(true);
        SetFields(Server(), L"adam", L"heslo");
        std::vector<bool> enabledDuring;
        session->During(L"Login", [&] {
            for (const pelmora::ui::Window* input : inputs)
                enabledDuring.push_back(IsWindowEnabled(input->Hwnd()) != FALSE);
            // What a program could still put into the fields while the login runs.
            dlg->ED_Login.SetText(L"eva");
            dlg->ED_Password.SetText(L"jin\u00E9");
            dlg->CB_RememberLastLogin.SetChecked(false);
        });
        log->Clear();
        ClickOk();
        session->During(L"Login", nullptr);

        EXPECT_EQ(enabledDuring, std::vector<bool>(inputs.size(), false));
        for (const pelmora::ui::Window* input : inputs)
            EXPECT_TRUE(IsWindowEnabled(input->Hwnd()));
        std::vector<std::wstring> logins;
        for (const std::wstring& line : log->Lines())
            if (line.rfind(L"Session.Login(", 0) == 0)
                logins.push_back(line);
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].rfind(L"Session.Login(adam, heslo, " + Server(), 0), 0u) << logins[0];
        if (!refused) {
            ASSERT_NE(w->CurrentUser(), nullptr);
            EXPECT_EQ(IniValue(L"RememberLastLogin"), L"1");
            EXPECT_EQ(IniValue(L"LoginName"), L"adam");
            EXPECT_EQ(IniValue(L"Password"), L"heslo");
            Command(IDM_CONNECT);
        } else {
            EXPECT_TRUE(dlg->Visible());
        }
    }
}

// A refused login leaves the settings file as it was.
TEST_F(LoginTest, RefusedLoginWritesNothing) {
    WriteIni(L"RememberLastLogin", L"1");
    WriteIni(L"LoginName", L"eva");
    const std::string before = IniBytes();
    session->loginUser.Reset();
    OpenDialog();
    dlg->CB_RememberLastLogin.SetChecked(true);
    SetFields(Server(), L"adam", L"heslo");
    ClickOk();
    EXPECT_EQ(BoxTexts(), (Lines{L"Nepoda\u0159ilo se p\u0159ipojit k serveru!"}));
    EXPECT_EQ(IniBytes(), before);
    EXPECT_TRUE(dlg->Visible());
}

// The settings file cannot be written: the platform's error naming it; the login stands but the
// dialog stays. (The status bar is already shown by the login sequence itself.)
TEST_F(LoginTest, UnwritableSettingsFile) {
    const std::wstring blocked = Folder() + L"\\blocked.ini";
    ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
    w->SetSettings(std::make_unique<pelmora::ui::IniFile>(blocked));
    OpenDialog();
    SetFields(Server(), L"adam", L"heslo");
    ClickOk();
    EXPECT_EQ(BoxTexts(), (Lines{L"Unable to write to " + blocked}));
    EXPECT_NE(w->CurrentUser(), nullptr);
    EXPECT_TRUE(dlg->Visible());
    EXPECT_TRUE(w->SB_OIA.PanelVisible(TfrmPriklad::kPanelUser));
}

// An error during the automatic login at start-up is shown; the dialog exists but is not shown,
// and the user can open it from the menu.
TEST_F(LoginTest, FailingAutomaticLoginAtStartUp) {
    WriteIni(L"RememberLastLogin", L"1");
    WriteIni(L"Server", L"CIZI-SERVER-XY");
    WriteIni(L"LoginName", L"adam");
    OpenDialog();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, L"Pelmora");
    EXPECT_FALSE(Boxes()[0].text.empty());
    EXPECT_FALSE(dlg->Visible());
    EXPECT_EQ(w->Session(), nullptr);
    EXPECT_FALSE(w->SB_OIA.Visible());
    EXPECT_EQ(w->LB_Log.Line(0), L"Profile neexistuje...");
    Command(IDM_CONNECT);
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->ED_Server.Text(), L"CIZI-SERVER-XY");
}

}  // namespace
