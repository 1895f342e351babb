#include "app/uFrmPripojeni.h"

#include "app/resource.h"
#include "app/uFrmPriklad.h"
#include "core/SettingsStore.h"
#include "host/ComUtil.h"
#include "ui/Application.h"

using namespace pelmora::ui;

namespace {
const std::wstring kSection = L"Login";
const std::wstring kRememberLastLogin = L"RememberLastLogin";
const std::wstring kServer = L"Server";
const std::wstring kLoginName = L"LoginName";
const std::wstring kPassword = L"Password";
}  // namespace

TfrmPripojeni::TfrmPripojeni(TfrmPriklad& mainWindow)
    : mainWindow_(mainWindow), color_(GetSysColor(COLOR_GRADIENTINACTIVECAPTION)) {
    FormArgs args;
    args.caption = L"Připojení";
    args.width96 = 300;
    args.height96 = 248;
    args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Owned by the main window and on top of other windows; not modal.
    args.exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
    args.owner = mainWindow.Hwnd();
    args.font = {L"Tahoma", 8};
    args.dialogKeys = true;
    args.background = color_;
    Create(args);
    brush_ = SolidBrush(color_);
    BuildControls();
    SetDefaultButton(IDOK);
    // As a form's creation handler: its error is shown and the dialog exists all the same, so
    // that the user can open it from the menu after a failed automatic login.
    Application::Instance().Guard([this] { FormCreate(); });
}

TfrmPripojeni::~TfrmPripojeni() {
    Destroy();
}

// Created in tab order: the three fields, "&Ok", "&Storno", then the check box.
void TfrmPripojeni::BuildControls() {
    cxLabel1.Create(*this, L"Název serveru:", IDC_LB_SERVER, LabelPaint::System);
    layout_.Place(cxLabel1, DesignRect{8, 8, 268, 16});
    cxLabel1.SetName(L"cxLabel1");
    ED_Server.Create(*this, IDC_ED_SERVER);
    layout_.Place(ED_Server, DesignRect{8, 25, 268, 21});
    ED_Server.SetName(L"ED_Server");
    LB_Name.Create(*this, L"Jméno", IDC_LB_NAME, LabelPaint::System);
    layout_.Place(LB_Name, DesignRect{8, 52, 268, 16});
    LB_Name.SetName(L"LB_Name");
    ED_Login.Create(*this, IDC_ED_LOGIN);
    layout_.Place(ED_Login, DesignRect{8, 75, 268, 21});
    ED_Login.SetName(L"ED_Login");
    LB_Password.Create(*this, L"Heslo: ", IDC_LB_PASSWORD, LabelPaint::System);
    layout_.Place(LB_Password, DesignRect{8, 102, 268, 16});
    LB_Password.SetName(L"LB_Password");
    // Shown as plain text: the field does not mask the password.
    ED_Password.Create(*this, IDC_ED_PASSWORD);
    layout_.Place(ED_Password, DesignRect{8, 125, 268, 21});
    ED_Password.SetName(L"ED_Password");
    BT_Login.Create(*this, L"&Ok", IDOK, true);
    layout_.Place(BT_Login, DesignRect{90, 183, 90, 21});
    BT_Login.SetName(L"BT_Login");
    BT_Login.onClick = [this] { BT_LoginClick(); };
    BT_Logout.Create(*this, L"&Storno", IDCANCEL);
    layout_.Place(BT_Logout, DesignRect{186, 183, 90, 21});
    BT_Logout.SetName(L"BT_Logout");
    BT_Logout.onClick = [this] { BT_LogoutClick(); };
    CB_RememberLastLogin.Create(*this, L"Pamatovat poslední přihlášení", IDC_CB_REMEMBER_LAST_LOGIN);
    layout_.Place(CB_RememberLastLogin, DesignRect{8, 152, 186, 21});
    CB_RememberLastLogin.SetName(L"CB_RememberLastLogin");
    // Checked at design time; LoadLastLogin sets it from the settings file.
    CB_RememberLastLogin.SetChecked(true);
}

void TfrmPripojeni::OnSize() {
    // The design rectangles for the current DPI (a move to a monitor of another DPI resizes).
    layout_.Apply();
    Form::OnSize();
}

LRESULT TfrmPripojeni::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CTLCOLORSTATIC:
            // Labels and the check box on the dialog's own background.
            SetBkColor(reinterpret_cast<HDC>(wp), color_);
            return reinterpret_cast<LRESULT>(brush_.Get());
        case WM_ACTIVATE:
            // The keyboard focus comes back to the field that had it, at first the server name.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(Hwnd(), focus))
                    lastFocus_ = focus;
            } else {
                HWND target =
                    lastFocus_ && IsWindow(lastFocus_) && IsChild(Hwnd(), lastFocus_) ? lastFocus_ : ED_Server.Hwnd();
                SetFocus(target);
                return 0;
            }
            break;
        default:
            break;
    }
    return Form::HandleMessage(msg, wp, lp);
}

void TfrmPripojeni::FormCreate() {
    ED_Server.SetText(GetLocalComputerName());
    LoadLastLogin();
}

std::wstring TfrmPripojeni::GetLocalComputerName() {
    return pelmora::ComputerName();
}

// Logs in at once with a complete remembered login (an empty password is allowed), otherwise
// shows the dialog with this computer's name as the server and empty login and password.
void TfrmPripojeni::LoadLastLogin() {
    pelmora::SettingsStore& settings = mainWindow_.Settings();
    const bool remember = settings.ReadBool(kSection, kRememberLastLogin, false);
    const std::wstring server = settings.ReadString(kSection, kServer, L"");
    const std::wstring loginName = settings.ReadString(kSection, kLoginName, L"");
    const std::wstring password = settings.ReadString(kSection, kPassword, L"");
    CB_RememberLastLogin.SetChecked(remember);
    if (!server.empty() && !loginName.empty() && remember) {
        ED_Server.SetText(server);
        ED_Login.SetText(loginName);
        ED_Password.SetText(password);
        // The user sees the main window, not a blank one, while the host works.
        mainWindow_.PaintNow();
        BT_LoginClick();
    } else {
        Show();
    }
}

// The fields are read once, here: the login and what is remembered of it use these values. While
// the host works the dialog takes no input, so nothing typed meanwhile can differ from them.
void TfrmPripojeni::BT_LoginClick() {
    Application::BusyScope busy;
    login_ = LoginFields{ED_Server.Text(), ED_Login.Text(), ED_Password.Text(), CB_RememberLastLogin.Checked()};
    HWND focus = GetFocus();
    EnableInput(false);
    struct Enabler {
        TfrmPripojeni& dialog;
        HWND focus;
        ~Enabler() {
            dialog.EnableInput(true);
            if (focus && IsWindow(focus) && IsChild(dialog.Hwnd(), focus) && IsWindowVisible(dialog.Hwnd()))
                SetFocus(focus);
        }
    } enabler{*this, focus};

    mainWindow_.DoConnectOverTLB(login_.server);
    mainWindow_.DoConnect(login_.server, login_.loginName, login_.password);
    if (mainWindow_.CurrentUser()) {
        // A settings file that cannot be written stops here: the login stands, but the dialog
        // stays and the status bar is not shown.
        SaveLastLogin();
        Hide();
        mainWindow_.ShowStatusBar();
    } else {
        // Refused: another attempt with the fields as they are.
        Show();
    }
}

void TfrmPripojeni::EnableInput(bool enable) {
    for (Window* control : {static_cast<Window*>(&ED_Server), static_cast<Window*>(&ED_Login),
                            static_cast<Window*>(&ED_Password), static_cast<Window*>(&CB_RememberLastLogin),
                            static_cast<Window*>(&BT_Login), static_cast<Window*>(&BT_Logout)})
        EnableWindow(control->Hwnd(), enable ? TRUE : FALSE);
}

// What the last "&Ok" read, not what the fields show now.
void TfrmPripojeni::SaveLastLogin() {
    pelmora::SettingsStore& settings = mainWindow_.Settings();
    if (login_.remember) {
        settings.WriteBool(kSection, kRememberLastLogin, true);
        settings.WriteString(kSection, kServer, login_.server);
        settings.WriteString(kSection, kLoginName, login_.loginName);
        settings.WriteString(kSection, kPassword, login_.password);
    } else {
        // The keys stay in the file, with empty values.
        settings.WriteBool(kSection, kRememberLastLogin, false);
        settings.WriteString(kSection, kServer, L"");
        settings.WriteString(kSection, kLoginName, L"");
        settings.WriteString(kSection, kPassword, L"");
    }
}

void TfrmPripojeni::BT_LogoutClick() {
    Hide();
}
