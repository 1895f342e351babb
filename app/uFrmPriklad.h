#pragma once
// The main window: menu bar, the tool page (the receivables list), the event log of the host
// session and the status bar with server, user, company and clock. It owns the host session
// reference and the session event sink for the whole run; the connection and company operations
// run on it.
#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/VeskProfile_TLB.h"
#include "host/uSessionWrapper.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Icons.h"
#include "ui/MenuBar.h"
#include "ui/PageControl.h"
#include "ui/StatusBar.h"

class TfrmPripojeni;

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

    void ShowStatusBar();
    // Inserts a line on top of the event log.
    void AddLogLine(const std::wstring& text);

    // The connection and company operations.
    void DoDisconnect();

    // Host session and its sink.
    Microsoft::WRL::ComPtr<IVeskSession>& Session() { return session_; }
    TSessionWrapper* SessionSink() const { return sessionSink_.Get(); }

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

    Microsoft::WRL::ComPtr<IVeskSession> session_;
    Microsoft::WRL::ComPtr<TSessionWrapper> sessionSink_;
    TfrmPripojeni* loginDialog_ = nullptr;
    std::vector<pelmora::ui::MenuItem*> runtimeItems_;
    pelmora::ui::IconHandle appIcon_;
    pelmora::ui::IconHandle appIconSmall_;
};
