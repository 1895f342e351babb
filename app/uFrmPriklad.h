#pragma once
// The main window: menu bar, the tool page (the receivables list), the event log of the host
// session and the status bar with server, user, company and clock. It owns the host session
// reference and the session event sink for the whole run; the connection and company operations
// run on it. What it shows of the session (the company items of the menu, the logout and list
// commands, the server, user and company panels, the tool page) it draws from its session model.
//
// Its source files by job: uFrmPriklad.cpp builds the window, its menu and layout and the tool
// page; uFrmPrikladDrawing.cpp draws the session model and keeps the run-time menu items;
// uFrmPrikladConnection.cpp logs in and out; uFrmPrikladCompanies.cpp opens and closes companies.
#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/SessionModel.h"
#include "core/SettingsStore.h"
#include "host/VeskProfile_TLB.h"
#include "host/uSessionWrapper.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Icons.h"
#include "ui/MenuBar.h"
#include "ui/PageControl.h"
#include "ui/StatusBar.h"

class TfrmPripojeni;
class TFrmSeznamPohledavek;

class TfrmPriklad : public pelmora::ui::Form {
public:
    // Status panels of SB_OIA.
    enum StatusPanel { kPanelServer = 0, kPanelUser = 1, kPanelCompany = 2, kPanelClock = 3, kPanelHint = 4 };

    // Builds the window hidden (FormCreate included); the program block shows it maximised.
    TfrmPriklad();
    ~TfrmPriklad() override;

    // The login dialog that "Přihlášení do profilu" shows (created after this window).
    void SetLoginDialog(TfrmPripojeni* dialog) { loginDialog_ = dialog; }
    TfrmPripojeni* LoginDialog() const { return loginDialog_; }

    // Event handlers, named after component and event.
    void FormCreate();
    void TM_IOATimer();
    void dxBB_ConnectClick();
    void dxBB_DisconnectClick();
    void dxBB_CloseClick();
    void dxbbPelmoraClick();
    void dxbbOdeslaneSouboryClick();

    void dxBB_OpenCompanyClick(pelmora::ui::MenuItem& sender);
    void dxBB_CloseCompanyClick();
    void CHB_LastCompanyClick();

    void ShowStatusBar();
    // Paints now what waits to be painted in the window and all its controls, if it is shown: when it
    // appears, and before a long first host call, while no message loop runs yet.
    void PaintNow();
    // Whether anything of a login is left in the window: its session model is not "not logged in".
    bool ShowsLogin() const;
    // What the window shows of the session.
    const pelmora::SessionModel& Model() const { return model_; }
    // Inserts a line on top of the event log.
    void AddLogLine(const std::wstring& text);

    // The connection operations, with the login dialog's fields.
    void DoConnectOverTLB(const std::wstring& serverName);
    void DoConnect(const std::wstring& serverName, const std::wstring& loginName, const std::wstring& password);
    void DoDisconnect();
    void LogSessionEvent(LONG value1,
                         const std::wstring& text,
                         LONG value3,
                         LONG value4,
                         LONG value5,
                         const VARIANT& value6);

    // The company operations.
    void DoOpenCompany(const std::wstring& companyId);
    void DoCloseCompany();
    void SaveLastCompanyName(const std::wstring& companyId);

    // Host session and its sink.
    Microsoft::WRL::ComPtr<IVeskSession>& Session() { return session_; }
    TSessionWrapper* SessionSink() const { return sessionSink_.Get(); }
    // The session's logged-in user, asked anew; null without a session or a user.
    Microsoft::WRL::ComPtr<IVeskUser> CurrentUser();

    // The settings file: the INI file beside the program, unless another store has been set.
    pelmora::SettingsStore& Settings();
    void SetSettings(std::unique_ptr<pelmora::SettingsStore> settings) { settings_ = std::move(settings); }

    // Menu items created at run time (company buttons, "Zavřít firmu"): added at the end of a
    // sub-menu and destroyed on logout, the last created first. Items declared with the window are
    // never destroyed.
    pelmora::ui::MenuItem& AddRuntimeMenuItem(pelmora::ui::SubMenu& menu, pelmora::ui::MenuItemArgs args);
    void DestroyRuntimeMenuItem(pelmora::ui::MenuItem& item);
    void DestroyRuntimeMenuItems();
    int RuntimeMenuItemCount() const { return static_cast<int>(runtimeItems_.size()); }
    // A menu item by name, compared without regard to case; nullptr if none.
    pelmora::ui::MenuItem* FindMenuItem(std::wstring_view name) const { return dxBM.FindItem(name); }

    // Destroys every page of PG_FormTop, the last first.
    void DestroyToolPages() { PG_FormTop.DestroyAllPages(); }
    // The receivables list on its page of PG_FormTop; nullptr while there is none.
    TFrmSeznamPohledavek* ListFrame() const;

    // Components, named as the program names them.
    pelmora::ui::MenuBar dxBM;
    pelmora::ui::SubMenu* dxSI_System = nullptr;
    pelmora::ui::SubMenu* dxSI_Company = nullptr;
    pelmora::ui::SubMenu* dxSI_Tools = nullptr;
    pelmora::ui::MenuItem* dxBB_Connect = nullptr;
    pelmora::ui::MenuItem* dxBB_Disconnect = nullptr;
    pelmora::ui::MenuItem* dxBB_Close = nullptr;
    pelmora::ui::MenuItem* CHB_LastCompany = nullptr;
    pelmora::ui::MenuItem* dxbbPelmora = nullptr;
    pelmora::ui::MenuItem* dxbbOdeslaneSoubory = nullptr;
    pelmora::ui::Panel pnl1;
    pelmora::ui::Panel pnl3;
    pelmora::ui::PageControl PG_FormTop;
    pelmora::ui::Splitter spl2;
    pelmora::ui::PageControl PG_FormBottom;
    pelmora::ui::TabSheet* TS_VeskEvents = nullptr;
    pelmora::ui::ListBox LB_Log;
    pelmora::ui::StatusBar SB_OIA;
    pelmora::ui::Timer TM_IOA;

private:
    void BuildMenu();
    void BuildLayout();
    void BuildWorkArea();
    void BuildStatusBar();
    void SetAppIcons();

    // Draws the session model into the window: the company buttons and their marks, "Zavřít
    // firmu", the logout and list commands, the server, user and company panels, and (without a
    // named open company) no tool page. The one place that sets them.
    void DrawSession();
    void DrawCompanyButtons();
    void DrawCloseCompanyButton(bool companyOpen);
    // A panel with its text, or hidden and empty without one.
    void DrawPanel(int panel, const std::wstring* text);
    void AddCompanyButton(size_t offer, const pelmora::CompanyOffer& company);
    // Menu, status bar and tool page back to the logged-in state; the buttons of companyId
    // (every company button when it is unknown) lose their check marks.
    void LeaveCompanyState(const std::optional<std::wstring>& companyId);
    // Menu, status bar and tool page back to the not-logged-in state: the run-time items, the tool
    // page and the server, user and company panels go; the status bar stays shown.
    void LeaveLoginState();

    // The steps of DoConnect.
    void EndPreviousLogin();
    void StartSession(const std::wstring& serverName);
    void OfferCompanies(const Microsoft::WRL::ComPtr<IVeskUser>& user, LONG& byRef);
    void OpenRememberedCompany();
    void ShowUser(const Microsoft::WRL::ComPtr<IVeskUser>& user, const std::wstring& serverName);

    // The steps of DoCloseCompany.
    // Closes the host's open company; false when the host refused, or had no company or no
    // session left to close, which the window then leaves at once.
    bool CloseCompanyInHost(Microsoft::WRL::ComPtr<IVeskUser>& user, std::optional<std::wstring>& companyId);
    void LeaveCompanyOfGoneHost(Microsoft::WRL::ComPtr<IVeskUser>& user, const std::optional<std::wstring>& companyId);

    Microsoft::WRL::ComPtr<IVeskSession> session_;
    Microsoft::WRL::ComPtr<TSessionWrapper> sessionSink_;
    TfrmPripojeni* loginDialog_ = nullptr;
    std::vector<pelmora::ui::MenuItem*> runtimeItems_;
    // The company buttons, one per offered company of the model, in its order.
    std::vector<pelmora::ui::MenuItem*> companyButtons_;
    pelmora::ui::MenuItem* closeCompanyButton_ = nullptr;
    pelmora::SessionModel model_;
    std::unique_ptr<pelmora::SettingsStore> settings_;
    pelmora::ui::IconHandle appIcon_;
    pelmora::ui::IconHandle appIconSmall_;
};
