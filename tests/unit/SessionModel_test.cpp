/*
 * Checks a session model that the host drives through calls made in order: companies offered, the
 * list marked whole, the user named, offer buttons marked, companies opened, named or closed, and
 * a logout. Each case starts from a fresh model, replays its steps, and compares every accessor
 * with one Expected record. A second test checks ReadCompanyList. It pairs comma-separated key and
 * caption items up to a count and reports where the items run out.
 */
#include "app/SessionModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace pelmora;

namespace pelmora {
// Readable failures.
void PrintTo(const CompanyOffer& offer, std::ostream* out) {
    *out << testing::PrintToString(offer.key) << " " << testing::PrintToString(offer.caption)
         << (offer.marked ? " marked" : "");
}
// Like the overload above, gtest finds this one through argument-dependent lookup, also for the
// value inside the std::optional that ExpectModel compares.
void PrintTo(const SessionUser& user, std::ostream* out) {
    *out << testing::PrintToString(user.server) << " " << testing::PrintToString(user.name);
}
void PrintTo(const SessionCompany& company, std::ostream* out) {
    *out << testing::PrintToString(company.key) << " " << testing::PrintToString(company.name);
}
}  // namespace pelmora

namespace {

using State = SessionModel::State;
using Step = std::function<void(SessionModel&)>;

// The field order follows the CompanyOffer aggregate: key, caption, then the mark, which defaults
// to unmarked, as every offer is when first offered.
CompanyOffer Offer(const wchar_t* key, const wchar_t* caption, bool marked = false) {
    return {key, caption, marked};
}

const SessionUser kAdam{L"SERVER", L"Adam Nov\u00e1k"};

// The whole login as the main window takes it: Alfa (A) and Beta (B) offered, the list whole, the
// user named.
void LogIn(SessionModel& model) {
    model.OfferCompanies({Offer(L"A", L"Alfa"), Offer(L"B", L"Beta")});
    // The cases below show that only this call makes LogoutOffered true; an offer that is never
    // completed leaves it false.
    model.CompleteCompanyList();
    model.NameUser(kAdam);
}

// A click on the button of offer `offer` that the host answers by opening its company, named
// `name`.
Step Open(size_t offer, const wchar_t* key, const wchar_t* name) {
    // The [=] capture copies the index and the two pointers into the Step, which runs after Open
    // has returned; the pointers stay valid because callers pass string literals.
    return [=](SessionModel& model) {
        // The mark comes first, as on a real click; the cases expect the offer still marked once
        // the company is open.
        model.TurnMark(offer);
        model.OpenCompany(key);
        model.NameCompany(name);
    };
}

// There is one field per accessor of the model. The company's name is itself optional, so a
// company opened but not yet named is written as {key, std::nullopt}.
struct Expected {
    State state;
    std::vector<CompanyOffer> companies;
    bool logoutOffered;
    std::optional<SessionUser> user;
    std::optional<SessionCompany> company;
};

void ExpectModel(const SessionModel& model, const Expected& expected) {
    EXPECT_EQ(model.Current(), expected.state);
    EXPECT_EQ(model.Companies(), expected.companies);
    EXPECT_EQ(model.LogoutOffered(), expected.logoutOffered);
    EXPECT_EQ(model.User(), expected.user);
    EXPECT_EQ(model.Company(), expected.company);
    const std::wstring* name = model.CompanyName();
    // For example, {L"A", std::nullopt} gives false here, so CompanyName must return null; alfa
    // gives true and its name is compared.
    const bool named = expected.company && expected.company->name;
    // This is ASSERT rather than EXPECT so that the dereference below never runs on a null
    // pointer; it only returns from this helper.
    ASSERT_EQ(name != nullptr, named);
    if (named) {
        EXPECT_EQ(*name, *expected.company->name);
    }
}

}  // namespace

TEST(SessionModel, Transitions) {
    const auto A = [](bool marked) { return Offer(L"A", L"Alfa", marked); };
    const auto B = [](bool marked) { return Offer(L"B", L"Beta", marked); };
    const SessionCompany alfa{L"A", L"Alfa s.r.o."};
    // The steps run in vector order against one model. The expected state is read only after the
    // last step.
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        Expected expected;
    } cases[] = {
        {"nobody logged in at first", {}, {State::NotLoggedIn, {}, false, std::nullopt, std::nullopt}},
        {"a login", {LogIn}, {State::LoggedIn, {A(false), B(false)}, true, kAdam, std::nullopt}},
        {"a company list that breaks off: the pairs before the break, no logout, no user",
         {[](SessionModel& m) { m.OfferCompanies({Offer(L"A", L"Alfa")}); }},
         {State::LoggedIn, {A(false)}, false, std::nullopt, std::nullopt}},
        {"an empty company list that breaks off leaves nothing of a login",
         {[](SessionModel& m) { m.OfferCompanies({}); }},
         {State::NotLoggedIn, {}, false, std::nullopt, std::nullopt}},
        {"the company list whole, the user not yet named",
         {[](SessionModel& m) {
             m.OfferCompanies({Offer(L"A", L"Alfa")});
             m.CompleteCompanyList();
         }},
         {State::LoggedIn, {A(false)}, true, std::nullopt, std::nullopt}},
        {"a company opened, not yet named",
         {LogIn,
          [](SessionModel& m) {
              // Key "A" is the key of offer 0, so that offer stays marked. No name arrives, so
              // Company() holds the key with no name.
              m.TurnMark(0);
              m.OpenCompany(L"A");
          }},
         {State::CompanyOpen, {A(true), B(false)}, true, kAdam, SessionCompany{L"A", std::nullopt}}},
        {"a company opened and named",
         {LogIn, Open(0, L"A", L"Alfa s.r.o.")},
         {State::CompanyOpen, {A(true), B(false)}, true, kAdam, alfa}},
        {"the remembered company opened at login, before the user is named",
         {[](SessionModel& m) {
             m.OfferCompanies({Offer(L"A", L"Alfa"), Offer(L"B", L"Beta")});
             m.CompleteCompanyList();
             // The company is opened before NameUser. The user named afterwards must still be kept
             // alongside the open company.
             m.OpenCompany(L"B");
             m.NameCompany(L"Beta a.s.");
             m.NameUser(kAdam);
         }},
         {State::CompanyOpen, {A(false), B(true)}, true, kAdam, SessionCompany{L"B", L"Beta a.s."}}},
        {"a refused opening: the clicked button keeps its mark",
         {LogIn, [](SessionModel& m) { m.TurnMark(1); }},
         {State::LoggedIn, {A(false), B(true)}, true, kAdam, std::nullopt}},
        {"a second click turns the mark back",
         {LogIn,
          [](SessionModel& m) {
              // Two clicks on the same offer cancel out, leaving B unmarked.
              m.TurnMark(1);
              m.TurnMark(1);
          }},
         {State::LoggedIn, {A(false), B(false)}, true, kAdam, std::nullopt}},
        {"a click out of the list marks nothing",
         {LogIn, [](SessionModel& m) { m.TurnMark(2); }},
         {State::LoggedIn, {A(false), B(false)}, true, kAdam, std::nullopt}},
        {"an opening with no company open leaves the other marks",
         {LogIn, [](SessionModel& m) { m.TurnMark(1); }, Open(0, L"A", L"Alfa s.r.o.")},
         {State::CompanyOpen, {A(true), B(true)}, true, kAdam, alfa}},
        {"the company closed",
         {LogIn, Open(0, L"A", L"Alfa s.r.o."), [](SessionModel& m) { m.CloseCompany(L"A"); }},
         {State::LoggedIn, {A(false), B(false)}, true, kAdam, std::nullopt}},
        {"closed with its key unknown: every mark goes",
         {LogIn, [](SessionModel& m) { m.TurnMark(1); }, Open(0, L"A", L"Alfa s.r.o."),
          [](SessionModel& m) { m.CloseCompany(std::nullopt); }},
         {State::LoggedIn, {A(false), B(false)}, true, kAdam, std::nullopt}},
        {"a close without an open company takes only that key's marks",
         {LogIn,
          [](SessionModel& m) {
              m.TurnMark(0);
              m.TurnMark(1);
              // No company is open, yet this call takes the mark off every offer with key "A"; B
              // keeps its mark.
              m.CloseCompany(L"A");
          }},
         {State::LoggedIn, {A(false), B(true)}, true, kAdam, std::nullopt}},
        {"opened over an open company: the other marks go, the former name stays until named",
         {LogIn, Open(0, L"A", L"Alfa s.r.o."),
          [](SessionModel& m) {
              m.TurnMark(1);
              // Opening B takes A's mark away. Until NameCompany is called, the company keeps the
              // former name "Alfa s.r.o." under the new key "B".
              m.OpenCompany(L"B");
          }},
         {State::CompanyOpen, {A(false), B(true)}, true, kAdam, SessionCompany{L"B", L"Alfa s.r.o."}}},
        {"opened over an open company and named",
         {LogIn, Open(0, L"A", L"Alfa s.r.o."), Open(1, L"B", L"Beta a.s.")},
         {State::CompanyOpen, {A(false), B(true)}, true, kAdam, SessionCompany{L"B", L"Beta a.s."}}},
        {"the open company opened once more keeps its mark",
         {LogIn, Open(0, L"A", L"Alfa s.r.o."), Open(0, L"A", L"Alfa s.r.o.")},
         {State::CompanyOpen, {A(true), B(false)}, true, kAdam, alfa}},
        {"a name without an open company is not kept",
         {LogIn, [](SessionModel& m) { m.NameCompany(L"Alfa s.r.o."); }},
         {State::LoggedIn, {A(false), B(false)}, true, kAdam, std::nullopt}},
        {"the buttons of one key are marked and unmarked together",
         {[](SessionModel& m) {
              // Offers 0 and 2 share key "A", so opening through index 2 marks both of them. The
              // list was never completed, so no logout is offered and no user is set, even while a
              // company is open.
              m.OfferCompanies({Offer(L"A", L"Alfa"), Offer(L"B", L"Beta"), Offer(L"A", L"Alfa (znovu)")});
          },
          Open(2, L"A", L"Alfa s.r.o.")},
         {State::CompanyOpen, {A(true), B(false), Offer(L"A", L"Alfa (znovu)", true)}, false, std::nullopt, alfa}},
        {"a logout with a company open",
         {LogIn, Open(1, L"B", L"Beta a.s."), [](SessionModel& m) { m.LogOut(); }},
         {State::NotLoggedIn, {}, false, std::nullopt, std::nullopt}},
        {"a logout of a login whose company list broke off",
         {[](SessionModel& m) { m.OfferCompanies({Offer(L"A", L"Alfa")}); }, [](SessionModel& m) { m.LogOut(); }},
         {State::NotLoggedIn, {}, false, std::nullopt, std::nullopt}},
        {"a logout with nobody logged in",
         {[](SessionModel& m) { m.LogOut(); }},
         {State::NotLoggedIn, {}, false, std::nullopt, std::nullopt}},
        {"a new login after a logout offers only the new companies",
         {LogIn, Open(0, L"A", L"Alfa s.r.o."), [](SessionModel& m) { m.LogOut(); },
          [](SessionModel& m) {
              m.OfferCompanies({Offer(L"C", L"Gama")});
              m.CompleteCompanyList();
              // The user is kept exactly as given, whatever the server text.
              m.NameUser({L"", L"Bo\u017eena"});
          }},
         {State::LoggedIn, {Offer(L"C", L"Gama")}, true, SessionUser{L"", L"Bo\u017eena"}, std::nullopt}},
    };
    // Each case builds its own model so that no state carries over between cases. SCOPED_TRACE
    // adds the case name to every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionModel model;
        for (const Step& step : c.steps)
            step(model);
        ExpectModel(model, c.expected);
    }
}

// The count is the number of key and caption pairs expected. A count of zero or less yields no
// offers and reports nothing missing, whatever the text.
TEST(SessionModel, CompanyListPairsAndWhereItBreaksOff) {
    const struct {
        const wchar_t* text;
        long long count;
        std::vector<CompanyOffer> offers;
        // This is the zero-based index of the first absent item, with keys and captions counted
        // alike. In "A,Alfa,B" with a count of 2, B's caption would be item 3.
        std::optional<size_t> missingItem;
    } cases[] = {
        {L"A,Alfa,B,Beta", 2, {Offer(L"A", L"Alfa"), Offer(L"B", L"Beta")}, std::nullopt},
        {L"A,Alfa,B,Beta", 1, {Offer(L"A", L"Alfa")}, std::nullopt},
        {L"A,Alfa,B,Beta", 0, {}, std::nullopt},
        {L"A,Alfa,B,Beta", -1, {}, std::nullopt},
        {L"", 0, {}, std::nullopt},
        {L"\"F 1\",\"Stavby, s.r.o.\"", 1, {Offer(L"F 1", L"Stavby, s.r.o.")}, std::nullopt},
        // The key of a pair there, its caption missing; the whole pair missing.
        {L"A,Alfa,B", 2, {Offer(L"A", L"Alfa")}, 3},
        {L"A,Alfa", 3, {Offer(L"A", L"Alfa")}, 2},
        {L"A", 1, {}, 1},
        {L"", 1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)) + " " + std::to_string(c.count));
        // Quoted items may hold commas and blanks, as the "Stavby, s.r.o." case shows.
        const CompanyList list = ReadCompanyList(c.text, c.count);
        EXPECT_EQ(list.offers, c.offers);
        EXPECT_EQ(list.missingItem, c.missingItem);
    }
}
