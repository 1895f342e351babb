/*
 * Reads the host's company list into key and caption pairs. SessionModel records the login steps
 * and the open company. Current derives its state only from which of these are set. The mark
 * operations keep each offer's marked flag in line with the company the host has open.
 */
#include "app/SessionModel.h"

#include <utility>

#include "core/CommaText.h"

namespace pelmora {

CompanyList ReadCompanyList(std::wstring_view text, long long count) {
    const std::vector<std::wstring> items = SplitCommaText(text);
    CompanyList list;
    // Example: with count 3 and five items, pairs (0,1) and (2,3) are read, then at 4 the caption
    // item is lacking, so missingItem is 5. A count of zero or less reads nothing and leaves
    // missingItem empty.
    for (long long i = 0; i < 2 * count; i += 2) {
        const size_t at = static_cast<size_t>(i);
        if (at + 1 >= items.size()) {
            // If the key item exists but its caption does not, the caption's index is the first
            // missing item; otherwise the key's index is.
            list.missingItem = at < items.size() ? at + 1 : at;
            break;
        }
        list.offers.push_back({items[at], items[at + 1]});
    }
    return list;
}

SessionModel::State SessionModel::Current() const {
    if (company_)
        return State::CompanyOpen;
    // Any single login step taken so far, even one that broke off, already counts as logged in.
    if (!companies_.empty() || logoutOffered_ || user_)
        return State::LoggedIn;
    return State::NotLoggedIn;
}

void SessionModel::OfferCompanies(std::vector<CompanyOffer> offers) {
    for (CompanyOffer& offer : offers)
        companies_.push_back(std::move(offer));
}

// Assigning a fresh model resets every field to its default, the open company included.
void SessionModel::LogOut() {
    *this = SessionModel();
}

void SessionModel::TurnMark(size_t offer) {
    if (offer < companies_.size())
        companies_[offer].marked = !companies_[offer].marked;
}

void SessionModel::OpenCompany(const std::wstring& key) {
    std::optional<std::wstring> name;
    // Reopening over a still-open company keeps its name, so that name stays shown until
    // NameCompany.
    if (company_) {
        for (CompanyOffer& offer : companies_) {
            if (offer.key != key)
                offer.marked = false;
        }
        name = std::move(company_->name);
    }
    // Marking comes after the clearing loop, so the buttons of key end marked even if TurnMark had
    // just unmarked them.
    MarkCompanies(key, true);
    company_ = {key, std::move(name)};
}

void SessionModel::NameCompany(std::wstring name) {
    if (company_)
        company_->name = std::move(name);
}

void SessionModel::CloseCompany(const std::optional<std::wstring>& key) {
    MarkCompanies(key, false);
    company_.reset();
}

const std::wstring* SessionModel::CompanyName() const {
    // The pointer refers into company_ and is valid only until company_ next changes.
    return company_ && company_->name ? &*company_->name : nullptr;
}

// The buttons of `key`, or all of them when it is none.
void SessionModel::MarkCompanies(const std::optional<std::wstring>& key, bool marked) {
    for (CompanyOffer& offer : companies_) {
        if (!key || offer.key == *key)
            offer.marked = marked;
    }
}

}  // namespace pelmora
