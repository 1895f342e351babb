#pragma once
// The login dialog "Připojení": server name, login name and password for a login to a host
// profile, and whether to remember them. Created once at start-up, where it either logs in at once
// with the remembered login or shows itself; afterwards only shown and hidden, keeping its fields.
// Not modal, and on top of the other windows.
#include <windows.h>

#include <string>

#include "ui/Form.h"
#include "ui/StdControls.h"

class TfrmPriklad;

class TfrmPripojeni : public pelmora::ui::Form {
public:
    // Builds the dialog and runs FormCreate; an error there (a failing automatic login) is shown
    // by the application's error display and leaves the dialog hidden.
    explicit TfrmPripojeni(TfrmPriklad& mainWindow);
    ~TfrmPripojeni() override;

    TfrmPriklad& MainWindow() const { return mainWindow_; }

    // Event handlers and operations, named as the program names them.
    void FormCreate();
    void LoadLastLogin();
    void SaveLastLogin();
    void BT_LoginClick();
    void BT_LogoutClick();
    // This computer's name as the system reports it; empty when it cannot say.
    static std::wstring GetLocalComputerName();

    // Components, top to bottom.
    pelmora::ui::Label cxLabel1;
    pelmora::ui::TextEdit ED_Server;
    pelmora::ui::Label LB_Name;
    pelmora::ui::TextEdit ED_Login;
    pelmora::ui::Label LB_Password;
    pelmora::ui::TextEdit ED_Password;
    pelmora::ui::PushButton BT_Login;
    pelmora::ui::PushButton BT_Logout;
    pelmora::ui::CheckBox CB_RememberLastLogin;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize() override;

private:
    // What "&Ok" read: the login runs with it, and it is what SaveLastLogin remembers, whatever the
    // fields show afterwards.
    struct LoginFields {
        std::wstring server, loginName, password;
        bool remember = false;
    };
    // The fields, the check box and the buttons, disabled while a login runs.
    void EnableInput(bool enable);
    void BuildControls();

    LoginFields login_;

    TfrmPriklad& mainWindow_;
    pelmora::ui::DesignLayout layout_;
    COLORREF color_;
    pelmora::ui::BrushHandle brush_;
    HWND lastFocus_ = nullptr;
};
