/*
 * Builds the fixture that runs the main window against COM-registered fakes, and offers helpers
 * that drive it and read back what it shows. The constructor sets up common controls once per
 * process, gives each test its own temporary folder and INI path, fills the fakes with the usual
 * host, registers them and creates the window with that INI as its settings. The destructor takes
 * this down in reverse, releasing every COM object in its body so that it is gone before the
 * apartment member is destroyed. The helpers send WM_COMMAND as clicks and menu choices, and
 * compare the menu, status bar and INI file with the session model.
 */
#include "tests/integration/support/AppHarness.h"

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "app/resource.h"
#include "tests/support/ComputerName.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/Text.h"
#include "ui/Application.h"
#include "ui/IniFile.h"

namespace pelmora::test {

ComPtr<FakeCompany> MakeCompany(const std::shared_ptr<CallLog>& log,
                                const std::wstring& id,
                                const std::wstring& displayName) {
    // The record's third value carries the display name; the first repeats the identifier.
    auto company = Make<FakeCompany>(log, id, L"Company" + id);
    company->record = Make<FakeRecord>(log, L"Record" + id);
    company->record->values = {Value::Text(id), Value::Integer(7), Value::Text(displayName)};
    return company;
}

ComPtr<FakeUser> MakeUser(const std::shared_ptr<CallLog>& log,
                          const std::wstring& name,
                          const std::wstring& displayName) {
    auto user = Make<FakeUser>(log, name);
    user->userRecord = Make<FakeRecord>(log, name + L"Record");
    // As for a company, the third value of the user record is the display name.
    user->userRecord->values = {Value::Text(L"login"), Value::Integer(1), Value::Text(displayName)};
    return user;
}

// Lets gtest print a MenuRow when a comparison of rows fails.
std::ostream& operator<<(std::ostream& out, const MenuRow& row) {
    return out << "{" << Narrow(row.name) << ", " << Narrow(row.caption) << ", " << Narrow(row.hint) << ", "
               << (row.checked ? "checked" : "unchecked") << "}";
}

AppTest::AppTest() {
    // The initialiser of a function-local static runs only for the first fixture, so later tests
    // neither register the control classes again nor reset the title.
    static bool commonControls = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                  ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        ui::Application::Instance().SetTitle(L"Pelmora");
        return true;
    }();
    (void)commonControls;

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The serial makes each fixture's folder distinct within one process, e.g. pelmora_app_1234_1
    // and then pelmora_app_1234_2. RemoveTree clears any leftover folder of the same name before
    // it is created.
    static int serial = 0;
    folder_ = std::wstring(temp) + L"pelmora_app_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::to_wstring(++serial);
    RemoveTree(folder_);
    CreateDirectoryW(folder_.c_str(), nullptr);
    iniPath_ = folder_ + L"\\Pelmora.ini";

    profile = Make<FakeProfileInformation>(log);
    profile->valid = true;
    profile->serverName = L"VESK1";
    profile->userName = L"adam";
    profile->userPassword = L"heslo";
    profile->connectionType = 0;

    user = MakeUser(log, L"User", L"Adam Nov\u00e1k");
    // The count of 2 matches the two entries added to companies under the keys A and B.
    user->companyListText = L"A,Alfa,B,Beta";
    user->companyListCount = 2;
    user->companies[L"A"] = MakeCompany(log, L"A", L"Alfa s.r.o.");
    user->companies[L"B"] = MakeCompany(log, L"B", L"Beta a.s.");
    session = Make<FakeSession>(log);
    session->loginUser = user;
    business = Make<FakeBusiness>(log);

    // Each registration hands out the given fake as the object for its CLSID.
    profileRegistration_ = std::make_unique<ClassRegistration>(CLSID_CoVeskProfileInformation,
                                                               static_cast<IVeskProfileInformation*>(profile.Get()));
    sessionRegistration_ =
        std::make_unique<ClassRegistration>(CLSID_CoVeskSession, static_cast<IVeskSession*>(session.Get()));
    // The receivables list creates the business object by its ProgID.
    businessClass_ = std::make_unique<BusinessClass>(static_cast<IVeskBusiness*>(business.Get()));

    w = std::make_unique<TfrmPriklad>();
    // The window reads and writes its settings in this fixture's own INI file.
    w->SetSettings(std::make_unique<ui::IniFile>(iniPath_));
}

AppTest::~AppTest() {
    dlg.reset();
    if (w)
        w->SetLoginDialog(nullptr);
    // The application's main form is cleared before the window it points to is destroyed.
    ui::Application::Instance().SetMainForm(nullptr);
    w.reset();
    // Everything COM before the apartment ends.
    profileRegistration_.reset();
    sessionRegistration_.reset();
    businessClass_.reset();
    profile.Reset();
    session.Reset();
    user.Reset();
    business.Reset();
    // A quit message left by a test must not end the next one's loops.
    MSG msg;
    // Removes every pending WM_QUIT from this thread's queue; the empty body is intended.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    RemoveTree(folder_);
}

std::wstring AppTest::Server() {
    return ComputerName();
}

TfrmPripojeni& AppTest::OpenDialog() {
    dlg = std::make_unique<TfrmPripojeni>(*w);
    w->SetLoginDialog(dlg.get());
    return *dlg;
}

void AppTest::SetFields(const std::wstring& server, const std::wstring& loginName, const std::wstring& password) {
    dlg->ED_Server.SetText(server);
    dlg->ED_Login.SetText(loginName);
    dlg->ED_Password.SetText(password);
}

void AppTest::ClickOk() {
    // Sent with the button's handle as lParam, as a real click's notification would be.
    SendMessageW(dlg->Hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(dlg->BT_Login.Hwnd()));
}

void AppTest::Command(UINT id) {
    // A notification code of 0 and no control handle is how a menu choice arrives.
    SendMessageW(w->Hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void AppTest::LogIn() {
    if (!dlg)
        OpenDialog();
    SetFields(Server(), L"adam", L"heslo");
    ClickOk();
    ASSERT_NE(w->CurrentUser(), nullptr) << "the login did not succeed";
}

void AppTest::RegisterSession(const ComPtr<FakeSession>& next) {
    // The reset destroys the old registration before the new one is built; assignment alone would
    // construct the new one while the old was still registered.
    sessionRegistration_.reset();
    sessionRegistration_ =
        std::make_unique<ClassRegistration>(CLSID_CoVeskSession, static_cast<IVeskSession*>(next.Get()));
}

std::vector<MenuRow> AppTest::FirmaRows() const {
    std::vector<MenuRow> rows;
    for (ui::MenuItem* item : w->dxSI_Company->Items())
        rows.push_back({item->Name(), item->Caption(), item->Hint(), item->Checked()});
    return rows;
}

void AppTest::ExpectWindowShowsModel() const {
    const SessionModel& model = w->Model();
    // The first row is taken as the window shows it. Each offer i follows as dxBB plus 2*i (offers
    // 0 and 1 give dxBB0 and dxBB2), with the offer's key as its hint and its mark as the check.
    std::vector<MenuRow> expected{FirmaRows().at(0)};
    for (size_t i = 0; i < model.Companies().size(); ++i) {
        const CompanyOffer& offer = model.Companies()[i];
        expected.push_back({L"dxBB" + std::to_wstring(2 * i), offer.caption, offer.key, offer.marked});
    }
    if (model.Company())
        expected.push_back({L"dxBB_CloseCompany", L"Zav\u0159\u00edt firmu", L"", false});
    EXPECT_EQ(FirmaRows(), expected);
    EXPECT_EQ(w->dxBB_Disconnect->Visible(), model.LogoutOffered());
    const std::wstring* companyName = model.CompanyName();
    EXPECT_EQ(w->dxbbPelmora->Enabled(), companyName != nullptr);
    if (!companyName) {
        EXPECT_EQ(w->PG_FormTop.PageCount(), 0);
    }
    const std::optional<SessionUser>& user = model.User();
    // A panel must be visible exactly when the model has text for it, and must show an empty
    // string otherwise.
    const struct {
        int panel;
        const std::wstring* text;
    } panels[] = {{TfrmPriklad::kPanelServer, user ? &user->server : nullptr},
                  {TfrmPriklad::kPanelUser, user ? &user->name : nullptr},
                  {TfrmPriklad::kPanelCompany, companyName}};
    for (const auto& p : panels) {
        EXPECT_EQ(w->SB_OIA.PanelVisible(p.panel), p.text != nullptr) << p.panel;
        EXPECT_EQ(w->SB_OIA.PanelText(p.panel), p.text ? *p.text : L"") << p.panel;
    }
}

int AppTest::CloseButtonCount() const {
    int n = 0;
    for (ui::MenuItem* item : w->dxSI_Company->Items())
        n += item->Name() == L"dxBB_CloseCompany" ? 1 : 0;
    return n;
}

int AppTest::CloseEntriesInMenu() const {
    HMENU firma = w->dxSI_Company->Handle();
    int n = 0;
    // Reads the real menu by position, so it also counts entries that no run-time item accounts
    // for; each text is cut at 127 characters.
    for (int i = 0; i < GetMenuItemCount(firma); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(firma, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        n += std::wstring(text) == L"Zav\u0159\u00edt firmu" ? 1 : 0;
    }
    return n;
}

bool AppTest::IniExists() const {
    return GetFileAttributesW(iniPath_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring AppTest::IniValue(const wchar_t* key, const wchar_t* section) const {
    return ui::IniFile(iniPath_).ReadString(section, key, L"<none>");
}

bool AppTest::IniHasKey(const wchar_t* key, const wchar_t* section) const {
    return IniValue(key, section) != L"<none>";
}

void AppTest::WriteIni(const wchar_t* key, const std::wstring& value, const wchar_t* section) {
    ui::IniFile(iniPath_).WriteString(section, key, value);
}

std::string AppTest::IniBytes() const {
    // Read in binary so the bytes come back unchanged; if the file cannot be opened, the result is
    // empty.
    std::ifstream in(iniPath_.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::wstring> AppTest::BoxTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& box : boxes_.Calls())
        texts.push_back(box.text);
    return texts;
}

}  // namespace pelmora::test
