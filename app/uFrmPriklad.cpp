#include "app/uFrmPriklad.h"

#include <algorithm>

#include "app/resource.h"
#include "app/uFrmPripojeni.h"
#include "core/CommaText.h"
#include "core/Error.h"
#include "host/ComUtil.h"
#include "host/VeskProfileInfo_TLB.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "ui/Application.h"
#include "ui/DateTimeText.h"
#include "ui/IniFile.h"
#include "ui/StdControls.h"

using namespace pelmora::ui;
using Microsoft::WRL::ComPtr;
using pelmora::Bstr;
using pelmora::Check;
using pelmora::Variant;
using pelmora::VariantArray;

namespace {
// The platform's sky blue.
constexpr COLORREF kSkyBlue = RGB(166, 202, 240);
constexpr COLORREF kStatusText = RGB(26, 146, 241);

const std::wstring kSection = L"Login";
const std::wstring kLastCompanyRemember = L"LastCompanyRemember";
const std::wstring kLastCompanyName = L"LastCompanyName";
const std::wstring kCloseCompanyName = L"dxBB_CloseCompany";

// The program's own refusals: a system box with the error icon, owned by the window in use. On
// top, so that the always-on-top login dialog cannot hide it, and modal to all of the program's
// windows, so that no second command starts in them while it is up.
void ShowRefusal(const std::wstring& text) {
    Application::Instance().ShowBox(text, L"Verkol software", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// An object that the host has answered a call with; a host that answers with none has failed
// the call.
template <class T>
void Require(const ComPtr<T>& object) {
    if (!object)
        Check(E_POINTER);
}

// The codes with which COM fails the calls to a host whose process has ended or that has
// disconnected its objects: nothing more can be asked of that host.
bool HostIsGone(HRESULT hr) {
    return hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE ||
           hr == CO_E_OBJNOTCONNECTED || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
           hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) || hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE);
}

// The text of element 2 of a host record's values: the display name of a user or company.
std::wstring DisplayName(IVeskRecord* record) {
    Variant values;
    Check(record->Values(values.out()), record);
    VariantArray array(values.get());
    return pelmora::VariantToText(array.At(2));
}
}  // namespace

TfrmPriklad::TfrmPriklad() {
    FormArgs args;
    args.caption = L"Pelmora";
    args.width96 = 844;
    args.height96 = 747;
    args.minWidth96 = 800;
    args.minHeight96 = 600;
    args.font = {L"Tahoma", 8};
    // Tab moves between the tool page and the log.
    args.dialogKeys = true;
    Create(args);
    BuildMenu();
    BuildLayout();
    ApplyFonts();
    Realign();
    FormCreate();
    TM_IOA.Start(*this, 100, [this] { TM_IOATimer(); });
    // The clock is right from the first moment, not only after the first tick.
    TM_IOATimer();
}

TfrmPriklad::~TfrmPriklad() {
    TM_IOA.Stop();
    // The host may hold the sink longer than this window lives.
    if (sessionSink_)
        sessionSink_->SetOnSessionEvent(nullptr);
    Destroy();
}

void TfrmPriklad::BuildMenu() {
    MenuBar::UpdateScope update(dxBM);
    dxBM.SetFont({L"Segoe UI", 9});
    dxSI_System = &dxBM.AddSubMenu(L"dxSI_System", L"&Systém");
    dxBB_Connect = &dxBM.AddItem(*dxSI_System, {.name = L"dxBB_Connect",
                                                .caption = L"&Přihlášení do profilu",
                                                .hint = L"Přihlášení do profilu",
                                                .onClick = [this](MenuItem&) { dxBB_ConnectClick(); },
                                                .id = IDM_CONNECT});
    dxBB_Disconnect = &dxBM.AddItem(*dxSI_System, {.name = L"dxBB_Disconnect",
                                                   .caption = L"&Odhlášení od profilu",
                                                   .hint = L"Odhlášení od profilu",
                                                   .visible = false,
                                                   .onClick = [this](MenuItem&) { dxBB_DisconnectClick(); },
                                                   .id = IDM_DISCONNECT});
    dxBB_Close = &dxBM.AddItem(*dxSI_System, {.name = L"dxBB_Close",
                                              .caption = L"&Konec",
                                              .hint = L"Konec",
                                              .beginGroup = true,
                                              .onClick = [this](MenuItem&) { dxBB_CloseClick(); },
                                              .id = IDM_CLOSE});
    dxBB_Close->SetShortcut(L"Alt+X", FALT, 'X');

    dxSI_Company = &dxBM.AddSubMenu(L"dxSI_Company", L"&Firma");
    CHB_LastCompany = &dxBM.AddItem(*dxSI_Company, {.name = L"CHB_LastCompany",
                                                    .caption = L"Pamatovat poslední",
                                                    .hint = L"Pamatovat poslední",
                                                    .checkStyle = true,
                                                    .onClick = [this](MenuItem&) { CHB_LastCompanyClick(); },
                                                    .id = IDM_LAST_COMPANY});

    dxSI_Tools = &dxBM.AddSubMenu(L"dxSI_Tools", L"Pelmora");
    dxbbPelmora = &dxBM.AddItem(*dxSI_Tools, {.name = L"dxbbPelmora",
                                              .caption = L"Seznam pohledávek",
                                              .hint = L"Seznam pohledávek",
                                              .enabled = false,
                                              .onClick = [this](MenuItem&) { dxbbPelmoraClick(); },
                                              .id = IDM_RECEIVABLES});
    AttachMenu(dxBM);
}

void TfrmPriklad::BuildLayout() {
    // Docking order: the strip on top, the work area, the status bar at the bottom.
    pnl1.Create(*this, Align::Top, 24);
    pnl1.SetColor(kSkyBlue);
    pnl1.SetName(L"pnl1");
    pnl3.Create(*this, Align::Client);
    pnl3.SetColor(kSkyBlue);
    pnl3.SetName(L"pnl3");

    // In pnl3 the log area docks at the very bottom, its splitter above it, the tool pages fill
    // the rest.
    PG_FormBottom.Create(pnl3, Align::Bottom, 105);
    PG_FormBottom.SetName(L"PG_FormBottom");
    spl2.Create(pnl3, Align::Bottom, 3);
    spl2.SetName(L"spl2");
    spl2.SetTarget(PG_FormBottom);
    PG_FormTop.Create(pnl3, Align::Client);
    PG_FormTop.SetName(L"PG_FormTop");
    // Tab order: the tool page before the log.
    SetWindowPos(PG_FormTop.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    TS_VeskEvents = &PG_FormBottom.AddPage(L"Události VESKu");
    TS_VeskEvents->SetName(L"TS_VeskEvents");
    LB_Log.Create(*TS_VeskEvents, Align::Client);
    LB_Log.SetName(L"LB_Log");

    SB_OIA.Create(*this, 22);
    SB_OIA.SetName(L"SB_OIA");
    SB_OIA.SetFont({L"Tahoma", 10});
    SB_OIA.SetColors(kSkyBlue, kStatusText);
    SB_OIA.AddPanel(100, TextAlign::Center, Glyph::Computer);
    SB_OIA.AddPanel(100, TextAlign::Center, Glyph::Person);
    SB_OIA.AddPanel(150, TextAlign::Center, Glyph::House);
    // The clock widens where the date and time would not fit (long date formats).
    SB_OIA.AddPanel(150, TextAlign::Center, Glyph::Clock, true);
    SB_OIA.AddPanel(0, TextAlign::Left);
    SB_OIA.SetHintPanel(kPanelHint);
    SB_OIA.SetVisible(false);

    // Fixed identifiers for programs that read these controls from outside.
    SetWindowLongPtrW(LB_Log.Hwnd(), GWLP_ID, IDC_LB_LOG);
    SetWindowLongPtrW(SB_OIA.Hwnd(), GWLP_ID, IDC_SB_OIA);
    SetWindowLongPtrW(PG_FormTop.TabHwnd(), GWLP_ID, IDC_PG_FORMTOP);

    if (IconHandle icon = LoadAppIcon(GetSystemMetricsForDpi(SM_CXICON, Dpi()))) {
        appIcon_ = std::move(icon);
        SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon_.Get()));
    }
    if (IconHandle icon = LoadAppIcon(GetSystemMetricsForDpi(SM_CXSMICON, Dpi()))) {
        appIconSmall_ = std::move(icon);
        SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIconSmall_.Get()));
    }
}

void TfrmPriklad::FormCreate() {
    sessionSink_ = TSessionWrapper::Create();
    SB_OIA.SetPanelVisible(kPanelServer, false);
    SB_OIA.SetPanelVisible(kPanelUser, false);
    SB_OIA.SetPanelVisible(kPanelCompany, false);
    SB_OIA.SetPanelVisible(kPanelClock, true);
    SB_OIA.SetPanelVisible(kPanelHint, true);
}

// Also while the status bar is hidden, so that it shows the right time the moment it appears.
void TfrmPriklad::TM_IOATimer() {
    SB_OIA.SetPanelText(kPanelClock, NowText());
}

void TfrmPriklad::ShowStatusBar() {
    SB_OIA.SetVisible(true);
}

void TfrmPriklad::AddLogLine(const std::wstring& text) {
    LB_Log.InsertLine(0, text);
}

void TfrmPriklad::dxBB_ConnectClick() {
    if (loginDialog_)
        loginDialog_->Show();
}

void TfrmPriklad::dxBB_DisconnectClick() {
    DoDisconnect();
}

void TfrmPriklad::PaintNow() {
    if (Hwnd() && IsWindowVisible(Hwnd()))
        RedrawWindow(Hwnd(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

bool TfrmPriklad::ShowsLogin() const {
    return !runtimeItems_.empty() || PG_FormTop.PageCount() > 0 || dxBB_Disconnect->Visible() ||
           dxbbPelmora->Enabled() || SB_OIA.PanelVisible(kPanelServer) || SB_OIA.PanelVisible(kPanelUser) ||
           SB_OIA.PanelVisible(kPanelCompany);
}

void TfrmPriklad::dxBB_CloseClick() {
    Close();
}

pelmora::SettingsStore& TfrmPriklad::Settings() {
    if (!settings_)
        settings_ = std::make_unique<IniFile>(SettingsPath());
    return *settings_;
}

ComPtr<IVeskUser> TfrmPriklad::CurrentUser() {
    ComPtr<IVeskUser> user;
    if (session_)
        Check(session_->User(&user), session_);
    return user;
}

// The profile check: what the host's profile information says goes into the event log, and
// nothing else. Every error ends it with one line; it never stops the login that follows.
void TfrmPriklad::DoConnectOverTLB(const std::wstring& serverName) {
    Application::BusyScope busy;
    try {
        ComPtr<IVeskProfileInformation> info = serverName.empty() ? CoVeskProfileInformation::Create()
                                                                  : CoVeskProfileInformation::CreateRemote(serverName);
        Require(info);
        VARIANT_BOOL valid = VARIANT_FALSE;
        Check(info->ValidProfile(&valid), info);
        if (valid == VARIANT_FALSE) {
            AddLogLine(L"Instalace není v pořádku!");
            return;
        }
        Bstr text;
        Check(info->ServerName(text.out()), info);
        AddLogLine(L"Název serveru: " + text.str());
        Check(info->UserName(text.out()), info);
        AddLogLine(L"Jméno uživatele: " + text.str());
        Check(info->UserPassword(text.out()), info);
        AddLogLine(L"Heslo uživatele: " + text.str());
        LONG type = -1;
        Check(info->ConnectionType(&type), info);
        if (type == 0)
            AddLogLine(L"Typ připojení: SQL");
        else if (type == 1)
            AddLogLine(L"Typ připojení");
        else
            AddLogLine(L"Typ připojení: Chyba !!!");
    } catch (...) {
        AddLogLine(L"Profile neexistuje...");
    }
}

// The login sequence. Every failing step ends it with the error, undoing nothing done before.
void TfrmPriklad::DoConnect(const std::wstring& serverName,
                            const std::wstring& loginName,
                            const std::wstring& password) {
    Application::BusyScope busy;
    // The previous login first: logged out when its user is still there, and the window cleaned
    // also when the host ended that session itself or is gone. Failures of the old session do
    // not stop the new login.
    bool loggedIn = false;
    try {
        loggedIn = CurrentUser() != nullptr;
    } catch (...) {
        loggedIn = true;  // the old host is gone: its window state goes all the same
    }
    if (loggedIn || ShowsLogin()) {
        try {
            DoDisconnect();
        } catch (...) {
        }
    }

    // An empty name, or this computer's, allows an in-process or local server as well. A failure
    // leaves the previous session in place.
    ComPtr<IVeskSession> session = CoVeskSession::CreateRemote(serverName);
    Require(session);
    session_ = session;
    // The sink first, its handler after: a message that the host sends while it takes the sink
    // is only acknowledged.
    Check(session_->SetEvents(sessionSink_->Events()), session_);
    sessionSink_->SetOnSessionEvent(
        [this](LONG value1, const std::wstring& text, LONG value3, LONG value4, LONG value5, const VARIANT& value6) {
            LogSessionEvent(value1, text, value3, value4, value5, value6);
        });
    Check(session_->SetSessionFlag(VARIANT_TRUE), session_);
    // Never read by the program; the host gets it back in CompanyList.
    LONG byRef = 0;
    Check(session_->Login(Bstr(loginName).get(), Bstr(password).get(), Bstr(serverName).get(), 0, &byRef), session_);

    ComPtr<IVeskUser> user = CurrentUser();
    if (!user) {
        ShowRefusal(L"Nepodařilo se připojit k serveru!");
        return;
    }

    Bstr listText;
    LONG count = 0;
    Check(user->CompanyList(listText.out(), 0, &count, &byRef), user);
    // Pairs of identifier and caption. A count larger than the list stops with the list's index
    // error after the buttons of the complete pairs.
    const std::vector<std::wstring> items = pelmora::SplitCommaText(listText.str());
    for (long long i = 0; i < 2LL * count; i += 2) {
        const size_t at = static_cast<size_t>(i);
        if (at + 1 >= items.size())
            throw pelmora::Error(L"List index out of bounds (" + std::to_wstring(at < items.size() ? at + 1 : at) +
                                 L")");
        AddCompanyButton(at, items[at], items[at + 1]);
    }

    dxBB_Disconnect->SetVisible(true);

    pelmora::SettingsStore& settings = Settings();
    const bool rememberCompany = settings.ReadBool(kSection, kLastCompanyRemember, false);
    const std::wstring lastCompany = settings.ReadString(kSection, kLastCompanyName, L"");
    if (rememberCompany && !lastCompany.empty()) {
        CHB_LastCompany->SetChecked(true);
        WaitCursor wait;
        DoOpenCompany(lastCompany);
    }

    ComPtr<IVeskRecord> record;
    Check(user->UserRecord(&record), user);
    Require(record);
    SB_OIA.SetPanelText(kPanelUser, DisplayName(record.Get()));
    SB_OIA.SetPanelVisible(kPanelUser, true);
    // What the user typed (or what was remembered), not the profile's server name.
    SB_OIA.SetPanelText(kPanelServer, serverName);
    SB_OIA.SetPanelVisible(kPanelServer, true);
    ShowStatusBar();
}

// A company button: named after the position of its identifier in the list, captioned with the
// company's caption, its hint the identifier. The first one starts a group.
void TfrmPriklad::AddCompanyButton(size_t index, const std::wstring& companyId, const std::wstring& caption) {
    MenuBar::UpdateScope update(dxBM);
    const size_t number = index / 2;
    const UINT id = number <= static_cast<size_t>(IDM_COMPANY_LAST - IDM_COMPANY_FIRST)
                        ? static_cast<UINT>(IDM_COMPANY_FIRST + number)
                        : 0;
    MenuItem& button =
        AddRuntimeMenuItem(*dxSI_Company, {.name = L"dxBB" + std::to_wstring(index),
                                           .caption = caption,
                                           .hint = companyId,
                                           .checkStyle = true,
                                           .beginGroup = index == 0,
                                           .onClick = [this](MenuItem& sender) { dxBB_OpenCompanyClick(sender); },
                                           .id = id});
    companyButtons_.push_back(&button);
}

void TfrmPriklad::LogSessionEvent(LONG, const std::wstring& text, LONG, LONG, LONG, const VARIANT&) {
    AddLogLine(text);
}

// The logout sequence. The session reference stays until the next login replaces it; the
// remember switch and the settings file stay as they are. Whatever the host answers or fails
// (a session that it ended itself, a server that is gone), the window comes back to the
// not-logged-in state: the host calls that can still be made are made, and the first failure
// is raised only after the cleanup.
void TfrmPriklad::DoDisconnect() {
    if (!session_)
        return;
    Application::BusyScope busy;
    std::exception_ptr failure;
    auto attempt = [&failure](auto&& call) {
        try {
            call();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    ComPtr<IVeskUser> user;
    attempt([&] { user = CurrentUser(); });
    if (user) {
        attempt([&] {
            VARIANT_BOOL closed = VARIANT_FALSE;
            Check(user->CloseCompany(&closed), user);  // whatever the host answers
        });
        user.Reset();
    }
    LeaveLoginState();
    attempt([&] {
        LONG out = 0;
        Check(session_->Logout(&out), session_);
    });
    if (failure)
        std::rethrow_exception(failure);
}

void TfrmPriklad::DoOpenCompany(const std::wstring& companyId) {
    Application::BusyScope busy;
    ComPtr<IVeskUser> user = CurrentUser();
    if (!user)
        return;
    VARIANT_BOOL opened = VARIANT_FALSE;
    Check(user->OpenCompany(Bstr(companyId).get(), &opened), user);
    if (opened == VARIANT_FALSE) {
        ShowRefusal(L"Firmu nelze otevřít!");
        return;
    }
    // A settings file that cannot be written stops here, with the company open in the host.
    SaveLastCompanyName(companyId);
    {
        MenuBar::UpdateScope update(dxBM);
        // One close button, however the company was opened. When it is still there, the host
        // refused to close the previous company and has now opened this one over it: the
        // previous company's buttons lose their marks.
        if (!FindMenuItem(kCloseCompanyName)) {
            AddRuntimeMenuItem(*dxSI_Company, {.name = kCloseCompanyName,
                                               .caption = L"Zavřít firmu",
                                               .beginGroup = true,
                                               .onClick = [this](MenuItem&) { dxBB_CloseCompanyClick(); },
                                               .id = IDM_CLOSE_COMPANY});
        } else {
            for (MenuItem* button : companyButtons_) {
                if (button->Hint() != companyId)
                    button->SetChecked(false);
            }
        }
        for (MenuItem* item : dxSI_Company->Items()) {
            if (item->Hint() == companyId)
                item->SetChecked(true);
        }
    }
    ComPtr<IVeskCompany> company;
    Check(user->Company(&company), user);
    Require(company);
    ComPtr<IVeskRecord> record;
    Check(company->CompanyRecord(&record), company);
    Require(record);
    SB_OIA.SetPanelText(kPanelCompany, DisplayName(record.Get()));
    SB_OIA.SetPanelVisible(kPanelCompany, true);
    dxbbPelmora->SetEnabled(true);
    dxbbPelmoraClick();
}

// A host that is gone, or a session that it has ended, does not keep the company's view: the
// window goes back to logged in when the session still has its user, to not logged in when it
// has not, and the host's error reaches the error display once.
void TfrmPriklad::DoCloseCompany() {
    Application::BusyScope busy;
    ComPtr<IVeskUser> user;
    std::optional<std::wstring> companyId;
    try {
        user = CurrentUser();
        if (!user) {
            // The host ended the session by itself: no company and no login left to show.
            LeaveLoginState();
            return;
        }
        ComPtr<IVeskCompany> company;
        Check(user->Company(&company), user);
        if (!company) {
            // The host has no open company any more (it closed it itself): nothing to ask it,
            // only the window to bring back to the logged-in state.
            LeaveCompanyState(std::nullopt);
            return;
        }
        Bstr id;
        Check(company->CompanyId(id.out()), company);
        companyId = id.str();
        company.Reset();
        VARIANT_BOOL closed = VARIANT_FALSE;
        Check(user->CloseCompany(&closed), user);
        if (closed == VARIANT_FALSE) {
            ShowRefusal(L"Firmu se nepodařilo zavřít!");
            return;
        }
    } catch (const pelmora::HostError& error) {
        if (!HostIsGone(error.Result()))
            throw;
        // Whether the session outlived the failure; its own failure is not shown a second time.
        bool loggedIn = false;
        if (user) {
            user.Reset();
            try {
                loggedIn = CurrentUser() != nullptr;
            } catch (...) {
            }
        }
        if (loggedIn)
            LeaveCompanyState(companyId);
        else
            LeaveLoginState();
        throw;
    }
    LeaveCompanyState(companyId);
}

void TfrmPriklad::LeaveLoginState() {
    DestroyToolPages();
    DestroyRuntimeMenuItems();
    dxBB_Disconnect->SetVisible(false);
    dxbbPelmora->SetEnabled(false);
    for (int panel : {kPanelServer, kPanelUser, kPanelCompany}) {
        SB_OIA.SetPanelText(panel, L"");
        SB_OIA.SetPanelVisible(panel, false);
    }
}

void TfrmPriklad::LeaveCompanyState(const std::optional<std::wstring>& companyId) {
    {
        MenuBar::UpdateScope update(dxBM);
        if (MenuItem* closeButton = FindMenuItem(kCloseCompanyName))
            DestroyRuntimeMenuItem(*closeButton);
        if (companyId) {
            for (MenuItem* item : dxSI_Company->Items()) {
                if (item->Hint() == *companyId)
                    item->SetChecked(false);
            }
        } else {
            for (MenuItem* button : companyButtons_)
                button->SetChecked(false);
        }
        dxbbPelmora->SetEnabled(false);
    }
    DestroyToolPages();
    SB_OIA.SetPanelText(kPanelCompany, L"");
    SB_OIA.SetPanelVisible(kPanelCompany, false);
}

// Closes the open company first, then opens the clicked one; the opening is tried also when
// the host refused to close.
void TfrmPriklad::dxBB_OpenCompanyClick(MenuItem& sender) {
    Application::BusyScope busy;
    const std::wstring companyId = sender.Hint();
    if (ComPtr<IVeskUser> user = CurrentUser()) {
        ComPtr<IVeskCompany> company;
        Check(user->Company(&company), user);
        if (company) {
            company.Reset();
            DoCloseCompany();
        }
    }
    DoOpenCompany(companyId);
}

void TfrmPriklad::dxBB_CloseCompanyClick() {
    DoCloseCompany();
}

// The switch's new state is remembered; while a company is open it also becomes the last one.
void TfrmPriklad::CHB_LastCompanyClick() {
    Application::BusyScope busy;
    pelmora::SettingsStore& settings = Settings();
    settings.WriteBool(kSection, kLastCompanyRemember, CHB_LastCompany->Checked());
    if (ComPtr<IVeskUser> user = CurrentUser()) {
        ComPtr<IVeskCompany> company;
        Check(user->Company(&company), user);
        if (company) {
            Bstr companyId;
            Check(company->CompanyId(companyId.out()), company);
            settings.WriteString(kSection, kLastCompanyName, companyId.str());
        }
    }
}

void TfrmPriklad::SaveLastCompanyName(const std::wstring& companyId) {
    if (!companyId.empty())
        Settings().WriteString(kSection, kLastCompanyName, companyId);
}

TFrmSeznamPohledavek* TfrmPriklad::ListFrame() const {
    for (int i = 0; i < PG_FormTop.PageCount(); ++i) {
        for (Window* child : PG_FormTop.Page(i).Children()) {
            if (auto* frame = dynamic_cast<TFrmSeznamPohledavek*>(child))
                return frame;
        }
    }
    return nullptr;
}

void TfrmPriklad::dxbbPelmoraClick() {
    Application::BusyScope busy;
    if (TFrmSeznamPohledavek* old = ListFrame())
        old->Free();
    PG_FormTop.DestroyAllPages();

    std::unique_ptr<TabSheet> sheet = PG_FormTop.NewSheet(L"Pelmora - seznam pohledavek");
    // The frame loads its data while it is constructed; if that fails, the sheet goes unattached
    // and no tab is shown.
    TFrameContext context{session_, Settings(), [this](const std::wstring& line) { AddLogLine(line); }, *this};
    auto frame = std::make_unique<TFrmSeznamPohledavek>(std::move(context), *sheet);
    frame->SetName(L"frmSeznamPohledavek");
    frame->SetAlign(Align::Client);
    frame->SetVisible(true);
    sheet->Adopt(std::move(frame));
    PG_FormTop.AttachPage(std::move(sheet));
    PG_FormTop.SetActivePage(PG_FormTop.PageCount() - 1);
}

MenuItem& TfrmPriklad::AddRuntimeMenuItem(SubMenu& menu, MenuItemArgs args) {
    MenuItem& item = dxBM.AddItem(menu, std::move(args));
    runtimeItems_.push_back(&item);
    return item;
}

void TfrmPriklad::DestroyRuntimeMenuItem(MenuItem& item) {
    auto it = std::find(runtimeItems_.begin(), runtimeItems_.end(), &item);
    if (it == runtimeItems_.end())
        return;  // the items declared with the window stay
    runtimeItems_.erase(it);
    std::erase(companyButtons_, &item);
    dxBM.DestroyItem(item);
}

void TfrmPriklad::DestroyRuntimeMenuItems() {
    MenuBar::UpdateScope update(dxBM);
    companyButtons_.clear();
    while (!runtimeItems_.empty()) {
        MenuItem* item = runtimeItems_.back();
        runtimeItems_.pop_back();
        dxBM.DestroyItem(*item);
    }
}
