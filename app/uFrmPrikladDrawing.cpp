// The main window's session model drawn into its menu, status bar and tool page, and the menu
// items that the drawing creates at run time.
#include <algorithm>

#include "app/resource.h"
#include "app/uFrmPriklad.h"

using namespace pelmora::ui;
using pelmora::CompanyOffer;

namespace {
const std::wstring kCloseCompanyName = L"dxBB_CloseCompany";
}  // namespace

void TfrmPriklad::DrawSession() {
    const std::wstring* companyName = model_.CompanyName();
    if (!companyName)
        DestroyToolPages();
    {
        MenuBar::UpdateScope update(dxBM);
        // Every run-time item goes with the login.
        if (model_.Current() == pelmora::SessionModel::State::NotLoggedIn)
            DestroyRuntimeMenuItems();
        DrawCompanyButtons();
        DrawCloseCompanyButton(model_.Company().has_value());
        dxBB_Disconnect->SetVisible(model_.LogoutOffered());
        dxbbPelmora->SetEnabled(companyName != nullptr);
        dxbbOdeslaneSoubory->SetEnabled(companyName != nullptr);
    }
    const std::optional<pelmora::SessionUser>& user = model_.User();
    DrawPanel(kPanelServer, user ? &user->server : nullptr);
    DrawPanel(kPanelUser, user ? &user->name : nullptr);
    DrawPanel(kPanelCompany, companyName);
}

// The offers change only by a login, which adds to them, and by a logout, which takes them all:
// the buttons drawn before are the first of the offers, or more than there are.
void TfrmPriklad::DrawCompanyButtons() {
    const std::vector<CompanyOffer>& offers = model_.Companies();
    while (companyButtons_.size() > offers.size())
        DestroyRuntimeMenuItem(*companyButtons_.back());
    for (size_t i = companyButtons_.size(); i < offers.size(); ++i)
        AddCompanyButton(i, offers[i]);
    for (size_t i = 0; i < offers.size(); ++i)
        companyButtons_[i]->SetChecked(offers[i].marked);
}

// One close button while a company is open, however it was opened, after the company buttons.
void TfrmPriklad::DrawCloseCompanyButton(bool companyOpen) {
    if (companyOpen && !closeCompanyButton_) {
        closeCompanyButton_ =
            &AddRuntimeMenuItem(*dxSI_Company, {.name = kCloseCompanyName,
                                                .caption = L"Zavřít firmu",
                                                .beginGroup = true,
                                                .onClick = [this](MenuItem&) { dxBB_CloseCompanyClick(); },
                                                .id = IDM_CLOSE_COMPANY});
    } else if (!companyOpen && closeCompanyButton_) {
        DestroyRuntimeMenuItem(*closeCompanyButton_);
    }
}

void TfrmPriklad::DrawPanel(int panel, const std::wstring* text) {
    SB_OIA.SetPanelText(panel, text ? *text : L"");
    SB_OIA.SetPanelVisible(panel, text != nullptr);
}

// A company button: named after the position of its key in the host's list, captioned with the
// company's caption, its hint the key. The first one starts a group.
void TfrmPriklad::AddCompanyButton(size_t offer, const CompanyOffer& company) {
    const size_t index = 2 * offer;
    const UINT id = offer <= static_cast<size_t>(IDM_COMPANY_LAST - IDM_COMPANY_FIRST)
                        ? static_cast<UINT>(IDM_COMPANY_FIRST + offer)
                        : 0;
    MenuItem& button =
        AddRuntimeMenuItem(*dxSI_Company, {.name = L"dxBB" + std::to_wstring(index),
                                           .caption = company.caption,
                                           .hint = company.key,
                                           .checkStyle = true,
                                           .beginGroup = index == 0,
                                           .onClick = [this](MenuItem& sender) { dxBB_OpenCompanyClick(sender); },
                                           .id = id});
    companyButtons_.push_back(&button);
}

void TfrmPriklad::LeaveLoginState() {
    model_.LogOut();
    DrawSession();
}

void TfrmPriklad::LeaveCompanyState(const std::optional<std::wstring>& companyId) {
    model_.CloseCompany(companyId);
    DrawSession();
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
    if (closeCompanyButton_ == &item)
        closeCompanyButton_ = nullptr;
    dxBM.DestroyItem(item);
}

void TfrmPriklad::DestroyRuntimeMenuItems() {
    MenuBar::UpdateScope update(dxBM);
    companyButtons_.clear();
    closeCompanyButton_ = nullptr;
    while (!runtimeItems_.empty()) {
        MenuItem* item = runtimeItems_.back();
        runtimeItems_.pop_back();
        dxBM.DestroyItem(*item);
    }
}
