// The main window's companies: opening one (also the remembered one at login), closing it, the
// company buttons and the switch that remembers the last company.
#include <algorithm>

#include "app/uFrmPriklad.h"
#include "app/uFrmPrikladCommon.h"
#include "ui/StdControls.h"

using namespace pelmora::ui;
using namespace pelmora::mainwindow;
using Microsoft::WRL::ComPtr;
using pelmora::Bstr;
using pelmora::Check;

namespace {
// The display name of the host's open company.
std::wstring OpenCompanyName(const ComPtr<IVeskUser>& user) {
    ComPtr<IVeskCompany> company;
    Check(user->Company(&company), user);
    Require(company);
    ComPtr<IVeskRecord> record;
    Check(company->CompanyRecord(&record), company);
    Require(record);
    return DisplayName(record.Get());
}
}  // namespace

// The last company, when the switch says to remember it, opens at login by itself.
void TfrmPriklad::OpenRememberedCompany() {
    pelmora::SettingsStore& settings = Settings();
    const bool rememberCompany = settings.ReadBool(kSection, kLastCompanyRemember, false);
    const std::wstring lastCompany = settings.ReadString(kSection, kLastCompanyName, L"");
    if (rememberCompany && !lastCompany.empty()) {
        CHB_LastCompany->SetChecked(true);
        WaitCursor wait;
        DoOpenCompany(lastCompany);
    }
}

void TfrmPriklad::DoOpenCompany(const std::wstring& companyId) {
    Application::BusyScope busy;
    ComPtr<IVeskUser> user = CurrentUser();
    if (!user)
        return;
    VARIANT_BOOL opened = VARIANT_FALSE;
    Check(user->OpenCompany(pelmora::Bstr(companyId).get(), &opened), user);
    if (opened == VARIANT_FALSE) {
        ShowRefusal(L"Firmu nelze otevřít!");
        return;
    }
    // A settings file that cannot be written stops here, with the company open in the host.
    SaveLastCompanyName(companyId);
    model_.OpenCompany(companyId);
    DrawSession();
    model_.NameCompany(OpenCompanyName(user));
    DrawSession();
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
        if (!CloseCompanyInHost(user, companyId))
            return;
    } catch (const pelmora::HostError& error) {
        if (!HostIsGone(error.Result()))
            throw;
        LeaveCompanyOfGoneHost(user, companyId);
        throw;
    }
    LeaveCompanyState(companyId);
}

// Where the host has no session or no open company any more, the window leaves what it shows of
// them here, and there is nothing to close.
bool TfrmPriklad::CloseCompanyInHost(ComPtr<IVeskUser>& user, std::optional<std::wstring>& companyId) {
    user = CurrentUser();
    if (!user) {
        // The host ended the session by itself: no company and no login left to show.
        LeaveLoginState();
        return false;
    }
    ComPtr<IVeskCompany> company;
    Check(user->Company(&company), user);
    if (!company) {
        // The host has no open company any more (it closed it itself): nothing to ask it, only
        // the window to bring back to the logged-in state.
        LeaveCompanyState(std::nullopt);
        return false;
    }
    Bstr id;
    Check(company->CompanyId(id.out()), company);
    companyId = id.str();
    company.Reset();
    VARIANT_BOOL closed = VARIANT_FALSE;
    Check(user->CloseCompany(&closed), user);
    if (closed == VARIANT_FALSE) {
        ShowRefusal(L"Firmu se nepodařilo zavřít!");
        return false;
    }
    return true;
}

// Whether the session outlived the failure decides where the window goes back to; the session's
// own failure is not shown a second time.
void TfrmPriklad::LeaveCompanyOfGoneHost(ComPtr<IVeskUser>& user, const std::optional<std::wstring>& companyId) {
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
}

// Closes the open company first, then opens the clicked one; the opening is tried also when
// the host refused to close.
void TfrmPriklad::dxBB_OpenCompanyClick(MenuItem& sender) {
    Application::BusyScope busy;
    const auto button = std::find(companyButtons_.begin(), companyButtons_.end(), &sender);
    if (button == companyButtons_.end())
        return;
    const size_t offer = static_cast<size_t>(button - companyButtons_.begin());
    // The click has turned the button's mark over, as it does with every check button.
    model_.TurnMark(offer);
    const std::wstring companyId = model_.Companies()[offer].key;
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
