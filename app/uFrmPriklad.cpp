#include "app/uFrmPriklad.h"

#include "app/resource.h"
#include "app/uFrmPripojeni.h"
#include "receivables/uFrmOdeslaneSoubory.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "ui/Application.h"
#include "ui/DateTimeText.h"
#include "ui/IniFile.h"
#include "ui/StdControls.h"

using namespace pelmora::ui;

namespace {
// The platform's sky blue.
constexpr COLORREF kSkyBlue = RGB(166, 202, 240);
constexpr COLORREF kStatusText = RGB(26, 146, 241);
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
    dxbbOdeslaneSoubory = &dxBM.AddItem(*dxSI_Tools, {.name = L"dxbbOdeslaneSoubory",
                                                      .caption = L"Odeslané soubory",
                                                      .hint = L"Odeslané soubory",
                                                      .enabled = false,
                                                      .onClick = [this](MenuItem&) { dxbbOdeslaneSouboryClick(); },
                                                      .id = IDM_SENT_FILES});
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
    BuildWorkArea();
    BuildStatusBar();

    // Fixed identifiers for programs that read these controls from outside.
    SetWindowLongPtrW(LB_Log.Hwnd(), GWLP_ID, IDC_LB_LOG);
    SetWindowLongPtrW(SB_OIA.Hwnd(), GWLP_ID, IDC_SB_OIA);
    SetWindowLongPtrW(PG_FormTop.TabHwnd(), GWLP_ID, IDC_PG_FORMTOP);
    SetAppIcons();
}

// In pnl3 the log area docks at the very bottom, its splitter above it, the tool pages fill the
// rest.
void TfrmPriklad::BuildWorkArea() {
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
}

void TfrmPriklad::BuildStatusBar() {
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
}

// The program's icon in the title bar and the task bar, in the sizes of the window's DPI.
void TfrmPriklad::SetAppIcons() {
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
    // Nobody is logged in yet.
    DrawSession();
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

// What waits to be painted, the window's frame and every child included, is painted now.
void TfrmPriklad::PaintNow() {
    if (Hwnd() && IsWindowVisible(Hwnd()))
        RedrawWindow(Hwnd(), nullptr, nullptr, RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

bool TfrmPriklad::ShowsLogin() const {
    return model_.Current() != pelmora::SessionModel::State::NotLoggedIn;
}

void TfrmPriklad::dxBB_CloseClick() {
    Close();
}

pelmora::SettingsStore& TfrmPriklad::Settings() {
    if (!settings_)
        settings_ = std::make_unique<IniFile>(SettingsPath());
    return *settings_;
}

// The tool page: the receivables list of the open company.
TFrmSeznamPohledavek* TfrmPriklad::ListFrame() const {
    for (int i = 0; i < PG_FormTop.PageCount(); ++i) {
        for (Window* child : PG_FormTop.Page(i).Children()) {
            if (auto* frame = dynamic_cast<TFrmSeznamPohledavek*>(child))
                return frame;
        }
    }
    return nullptr;
}

// The register of the open company's export files, over its receivables list: the list shows
// what a withdrawal changes and names the receivables of a file shown again. Without a list (its
// loading failed) the list is loaded first.
void TfrmPriklad::dxbbOdeslaneSouboryClick() {
    if (!model_.CompanyName())
        return;
    if (!ListFrame())
        dxbbPelmoraClick();
    if (TFrmSeznamPohledavek* frame = ListFrame())
        ShowSentFiles(*frame);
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
