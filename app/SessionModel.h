#pragma once
// The host session as the main window shows it: nobody logged in; a user logged in, with the
// companies that he may open; or one of them open. The window changes it at login, logout and
// when a company opens or closes, and draws its menu's company items, its status panels and its
// tool page from it alone (TfrmPriklad::DrawSession). Plain C++, no window in here.
//
// A login is taken in the steps in which the host answers it: the companies offered (of a list
// that breaks off, those before the break stay offered), the list whole (the logout is offered),
// and at its end the user named. A step that fails leaves the steps before it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// A company that the logged-in user may open: the host's key, the caption of its button, and
// whether the button is marked.
struct CompanyOffer {
    std::wstring key;
    std::wstring caption;
    bool marked = false;
    bool operator==(const CompanyOffer&) const = default;
};

// The logged-in user: the server as it was typed for the login, and the user's display name.
struct SessionUser {
    std::wstring server;
    std::wstring name;
    bool operator==(const SessionUser&) const = default;
};

// The open company: its key, and its display name once the host has given it.
struct SessionCompany {
    std::wstring key;
    std::optional<std::wstring> name;
    bool operator==(const SessionCompany&) const = default;
};

// The host's company list: `count` pairs of key and caption in the items of its comma text
// (SplitCommaText).
struct CompanyList {
    std::vector<CompanyOffer> offers;  // the complete pairs, in the list's order
    // The first item that the count asks for and the list lacks; none when the list is whole.
    std::optional<size_t> missingItem;
};
CompanyList ReadCompanyList(std::wstring_view text, long long count);

class SessionModel {
public:
    enum class State { NotLoggedIn, LoggedIn, CompanyOpen };

    // CompanyOpen while a company is open, LoggedIn while anything else of a login is there.
    State Current() const;

    // The login's steps (see above).
    void OfferCompanies(std::vector<CompanyOffer> offers);
    void CompleteCompanyList() { logoutOffered_ = true; }
    void NameUser(SessionUser user) { user_ = std::move(user); }
    // Everything of the login goes, the open company with it.
    void LogOut();

    // The user clicked the button of an offered company: as every check button does, it has
    // turned its mark over before the company is opened. Nothing for an index out of the list.
    void TurnMark(size_t offer);
    // The host has opened the company `key`: the buttons of that key are marked. Opened over a
    // company that is still open (the host refused to close it), the other buttons lose their
    // marks, and the name shown stays the former company's until the host names this one.
    void OpenCompany(const std::wstring& key);
    // The host's name of the open company; nothing while no company is open.
    void NameCompany(std::wstring name);
    // No company is open any more: the buttons of `key`, or every button when the key is not
    // known, lose their marks.
    void CloseCompany(const std::optional<std::wstring>& key);

    const std::vector<CompanyOffer>& Companies() const { return companies_; }
    bool LogoutOffered() const { return logoutOffered_; }
    const std::optional<SessionUser>& User() const { return user_; }
    const std::optional<SessionCompany>& Company() const { return company_; }
    // The open company's name, once the host has given it: what the status bar shows, and what
    // makes the receivables list available.
    const std::wstring* CompanyName() const;

private:
    void MarkCompanies(const std::optional<std::wstring>& key, bool marked);

    std::vector<CompanyOffer> companies_;
    bool logoutOffered_ = false;
    std::optional<SessionUser> user_;
    std::optional<SessionCompany> company_;
};

}  // namespace pelmora
