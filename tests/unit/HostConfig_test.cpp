/*
 * Checks the demo host's configuration reader. ParseHostConfig takes raw UTF-8 bytes, the file
 * path to quote in errors and a lookup for environment variables. It returns a HostConfig holding
 * the profile, the session messages and behaviour switches, and users, each with their companies.
 * Every test goes through Parse, which fixes the path and a fake environment, so results never
 * depend on the machine. The last tests check that CommaTextItem quoting survives the program's
 * own SplitCommaText, and how FillPlaceholders substitutes names.
 */
#include "demohost/HostConfig.h"

#include <gtest/gtest.h>

#include "core/CommaText.h"

using namespace pelmora::demohost;

namespace {

// One variable is defined, and any other name yields nullopt. ReadsEverySection relies on this for
// its ${NOT_SET} company.
std::optional<std::wstring> TestEnvironment(const std::wstring& name) {
    if (name == L"PELMORA_DEMO_RECEIVABLES")
        return L"2500";
    return std::nullopt;
}

// The path given here must open every ConfigError message, as ErrorsNameTheFileAndTheLine checks.
HostConfig Parse(std::string_view text) {
    return ParseHostConfig(text, L"C:\\host\\VeskDemoHost.ini", TestEnvironment);
}

}  // namespace

// The text mixes CRLF and LF endings, a comment line, blank lines and indented section headers. It
// also has quoted values that keep inner spaces, doubled quotes standing for one quote, multi-byte
// UTF-8 decoded to wide text and ${...} expansion. Each [company] belongs to the [user] above it,
// and the second [user] starts a new user with no companies.
TEST(HostConfig, ReadsEverySection) {
    const HostConfig config = Parse(
        "\xEF\xBB\xBF; comment\n"
        "[profile]\r\n"
        "server = VESK-DEMO\n"
        "user = demo\n"
        "password = \"  tajn\xC3\xA9 \"\n"
        "connection = 1\n"
        "\n"
        "[session]\n"
        "login = P\xC5\x99ihl\xC3\xA1\xC5\xA1"
        "en {user}\n"
        "logout = \"\"\"{login}\"\" odhl\xC3\xA1\xC5\xA1"
        "en\"\n"
        "[user]\n"
        "login = demo\n"
        "password = demo\n"
        "name = Jana Nov\xC3\xA1kov\xC3\xA1\n"
        "  [company]\n"
        "  id = \"GAMA 3\"\n"
        "  caption = \"Gama, v.o.s.\"\n"
        "  database = gama.db\n"
        "  refuse-close = yes\n"
        "  question-text = Pokra\xC4\x8dovat?\n"
        "  question-flags = 0x21\n"
        "  [company]\n"
        "  id = VELKA\n"
        "  database = velka-${PELMORA_DEMO_RECEIVABLES}.db\n"
        "  generate = ${PELMORA_DEMO_RECEIVABLES}\n"
        "  [company]\n"
        "  id = SKRYTA\n"
        "  database = skryta.db\n"
        "  generate = ${NOT_SET}\n"
        "[user]\n"
        "login = novak\n");

    EXPECT_TRUE(config.profile.present);
    EXPECT_TRUE(config.profile.valid);
    EXPECT_EQ(config.profile.server, L"VESK-DEMO");
    EXPECT_EQ(config.profile.password, L"  tajn\u00e9 ");
    EXPECT_EQ(config.profile.connectionType, 1);
    EXPECT_EQ(config.messages.login, L"P\u0159ihl\u00e1\u0161en {user}");
    EXPECT_EQ(config.messages.logout, L"\"{login}\" odhl\u00e1\u0161en");
    ASSERT_EQ(config.users.size(), 2u);
    const UserConfig& demo = config.users[0];
    EXPECT_EQ(demo.name, L"Jana Nov\u00e1kov\u00e1");
    ASSERT_EQ(demo.companies.size(), 3u);
    const CompanyConfig& gama = demo.companies[0];
    EXPECT_EQ(gama.id, L"GAMA 3");
    EXPECT_EQ(gama.caption, L"Gama, v.o.s.");
    EXPECT_EQ(gama.name, L"Gama, v.o.s.");  // the caption when no name is given
    EXPECT_TRUE(gama.refuseClose);
    EXPECT_FALSE(gama.refuseOpen);
    EXPECT_EQ(gama.question.flags, 0x21);
    EXPECT_FALSE(gama.question.refusal.empty());
    const CompanyConfig& velka = demo.companies[1];
    // Without a caption, the id takes its place.
    EXPECT_EQ(velka.caption, L"VELKA");
    EXPECT_EQ(velka.database, L"velka-2500.db");
    EXPECT_EQ(velka.generate, 2500);
    // The test expects a company whose generate names an unset variable to come out hidden instead
    // of raising an error.
    EXPECT_FALSE(velka.hidden);
    EXPECT_TRUE(demo.companies[2].hidden);
    EXPECT_TRUE(config.users[1].companies.empty());
    // Logins match regardless of case. The result points into users, or is nullptr when no login
    // matches.
    EXPECT_EQ(config.FindUser(L"NOVAK"), &config.users[1]);
    EXPECT_EQ(config.FindUser(L"nikdo"), nullptr);
}

// The switches that make the host misbehave: all off without them.
TEST(HostConfig, SessionBehaviour) {
    // A session section that sets only a message leaves every switch at its default.
    const SessionBehaviour off = Parse("[session]\nlogin = x\n").behaviour;
    EXPECT_TRUE(off.loginQuestion.text.empty());
    EXPECT_TRUE(off.openQuestion.text.empty());
    EXPECT_FALSE(off.endAfterOpen);
    EXPECT_EQ(off.endAfterCalls, 0);
    EXPECT_EQ(off.sqlPauseMs, 0);
    EXPECT_EQ(off.deadFromCall, 0);
    // deadError keeps a fixed nonzero default even when no switch is set.
    EXPECT_EQ(off.deadError, 0x80010108ul);

    const SessionBehaviour on = Parse(
                                    "[session]\n"
                                    "login-question = Heslo brzy vypr\xC5\xA1\xC3\xAD. Pokra\xC4\x8dovat?\n"
                                    "open-question = Otev\xC5\x99\xC3\xADt?\n"
                                    "question-caption = Vesk\n"
                                    "question-flags = 0x21\n"
                                    "question-refusal = Zru\xC5\xA1"
                                    "eno.\n"
                                    "end-after-open = yes\n"
                                    "end-after-calls = 12\n"
                                    "sql-pause = 2500\n"
                                    "dead-from-call = 9\n"
                                    "dead-error = 0x800706BA\n")
                                    .behaviour;
    EXPECT_EQ(on.loginQuestion.text, L"Heslo brzy vypr\u0161\u00ed. Pokra\u010dovat?");
    EXPECT_EQ(on.openQuestion.text, L"Otev\u0159\u00edt?");
    // The question caption, flags and refusal are set once and apply to both the login question
    // and the open question.
    for (const QuestionConfig* q : {&on.loginQuestion, &on.openQuestion}) {
        EXPECT_EQ(q->caption, L"Vesk");
        EXPECT_EQ(q->flags, 0x21);
        EXPECT_EQ(q->refusal, L"Zru\u0161eno.");
    }
    EXPECT_TRUE(on.endAfterOpen);
    EXPECT_EQ(on.endAfterCalls, 12);
    EXPECT_EQ(on.sqlPauseMs, 2500);
    EXPECT_EQ(on.deadFromCall, 9);
    EXPECT_EQ(on.deadError, 0x800706BAul);
}

// A file with no [profile] section leaves present false.
TEST(HostConfig, WithoutProfileSectionTheProfileIsNotValid) {
    EXPECT_FALSE(Parse("[user]\nlogin = a\n").profile.present);
}

// Every ConfigError message starts with the path and the line number in a fixed prefix, then names
// the faulty piece.
TEST(HostConfig, ErrorsNameTheFileAndTheLine) {
    struct Case {
        std::string_view text;
        int line;
        const wchar_t* fragment;
    };
    using namespace std::string_view_literals;
    // A missing or conflicting company or user key is reported at that section's header line. A
    // repeated key or section is reported at the repeat. Numbers too big for their field are
    // rejected, and so is a login that differs from an earlier one only in case. The last case is
    // a string_view literal, so its embedded NUL stays part of the text.
    const Case cases[] = {
        {"server = x\n", 1, L"server"},
        {"[profil]\n", 1, L"[profil]"},
        {"[profile\n", 1, L"]"},
        {"[profile]\nserver x\n", 2, L"kl\u00ed\u010d = hodnota"},
        {"[profile]\nserver = a\nserver = b\n", 3, L"server"},
        {"[profile]\nvalid = maybe\n", 2, L"maybe"},
        {"[profile]\nconnection = 1x\n", 2, L"1x"},
        {"[profile]\nconnection = 99999999999999999999\n", 2, L"connection"},
        {"[profile]\npasword = x\n", 2, L"pasword"},
        {"[profile]\n[profile]\n", 2, L"[profile]"},
        {"[session]\nopen = \"unterminated\n", 2, L"uvozovk"},
        {"[session]\nopen = \"a\" b\n", 2, L"uvozovk"},
        {"[session]\nopen = ${HOME\n", 2, L"${"},
        {"[session]\nend-after-open = soon\n", 2, L"soon"},
        {"[session]\nend-after-calls = -1\n", 2, L"end-after-calls"},
        {"[session]\nsql-pause = 1s\n", 2, L"1s"},
        {"[session]\ndead-error = 0x10108\n", 2, L"dead-error"},
        {"[session]\ndead-error = 0x1800706BA\n", 2, L"dead-error"},
        {"[session]\ndead-from-call = 3\ndead-from-call = 4\n", 3, L"dead-from-call"},
        {"[company]\nid = A\n", 1, L"[user]"},
        {"[user]\npassword = x\n[company]\n", 1, L"login"},
        {"[user]\nlogin = a\n\n[user]\nlogin = A\n", 4, L"A"},
        {"[user]\nlogin = a\n[company]\ndatabase = x.db\n", 3, L"id"},
        {"[user]\nlogin = a\n[company]\nid = X\n", 3, L"database"},
        {"[user]\nlogin = a\n[company]\nid = X\ndatabase = x\n[company]\nid = X\ndatabase = y\n", 6, L"X"},
        {"[user]\nlogin = a\n[company]\nid = X\ndatabase = x\ngenerate = -1\n", 6, L"generate"},
        {"[user]\nlogin = a\n[company]\nid = X\ndatabase = x\nodbc = DSN=y\n", 3, L"odbc"},
        {"[user]\nlogin = a\n[company]\nid = X\nodbc = DSN=y\ngenerate = 5\n", 3, L"database"},
        {"[user]\nlogin = a\nname = \xC3\x28\n", 3, L"UTF-8"},
        {"[user]\nlogin = a\nname = x\0y\n"sv, 3, L"NUL"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ConfigError& e) {
            // rfind with start 0 finds a match only at position 0, so it checks the prefix.
            const std::wstring where =
                L"C:\\host\\VeskDemoHost.ini, \u0159\u00e1dek " + std::to_wstring(c.line) + L": ";
            EXPECT_EQ(e.Message().rfind(where, 0), 0u) << c.text << " gave " << e.what();
            EXPECT_NE(e.Message().find(c.fragment), std::wstring::npos) << c.text << " gave " << e.what();
        }
    }
}

// The host's company list, split by the program's comma-text rules, gives back the items.
TEST(HostConfig, CommaTextItemsSurviveTheProgramsSplitting) {
    // The items cover commas, quotes, an empty item and a tab, each of which must come back
    // unchanged after joining and splitting.
    const std::vector<std::wstring> items = {
        L"ALFA", L"Alfa Stavby s.r.o.", L"GAMA 3", L"Gama, v.o.s.", L"Q", L"Firma \"Zlat\u00e1\" a.s.", L"", L"x\ty",
    };
    std::wstring text;
    // Items are joined with commas, and no comma goes before the first one.
    for (const std::wstring& item : items)
        text += (text.empty() ? L"" : L",") + CommaTextItem(item);
    EXPECT_EQ(pelmora::SplitCommaText(text), items) << testing::PrintToString(text);
    // A plain item stays bare, while an item with a quote is wrapped in quotes with the inner
    // quote doubled.
    EXPECT_EQ(CommaTextItem(L"ALFA"), L"ALFA");
    EXPECT_EQ(CommaTextItem(L"a\"b"), L"\"a\"\"b\"");
}

// Known names in braces are replaced in a single pass. The "{user}" put in for {company} is not
// expanded again, and the unknown {x} and the lone brace stay as they are.
TEST(HostConfig, FillPlaceholders) {
    EXPECT_EQ(FillPlaceholders(L"{user} otev\u0159el {company} {x} {", {{L"user", L"Jana"}, {L"company", L"{user}"}}),
              L"Jana otev\u0159el {user} {x} {");
}
