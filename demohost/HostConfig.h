#pragma once
// The stand-in host's configuration: profile data, users, their companies and the behaviours
// that the demo and the tests switch on. A text file that people edit by hand (see
// demohost/README.md). Portable: no <windows.h>.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"

namespace pelmora::demohost {

// A configuration that cannot be read; the message names the file and, where there is one, the line.
class ConfigError : public Error {
public:
    using Error::Error;
};

struct ProfileConfig {
    bool present = false;  // without a [profile] section the profile is not valid
    bool valid = true;
    std::wstring server;
    std::wstring user;
    std::wstring password;
    long connectionType = 0;
};

// Texts of the session's messages; an empty text sends none. Placeholders: {user} (display
// name), {login}, {server}, {company} (caption) and {id} (company identifier).
struct SessionMessages {
    std::wstring login;
    std::wstring loginRefused;
    std::wstring open;
    std::wstring openRefused;
    std::wstring close;
    std::wstring closeRefused;
    std::wstring logout;
};

// A business message sent after each successful query; none when `text` is empty. {rows} in
// the text stands for the number of rows.
struct BusinessMessageConfig {
    long type = 2;
    long kind = 3;
    std::wstring text;
    std::wstring property;
    std::wstring table;
    std::wstring business;
};

// A message-box question put to the program at the business object's first query; none when
// `text` is empty. Answered No, Cancel or Abort, the query fails with `refusal`.
struct QuestionConfig {
    long flags = 0x24;  // Yes and No buttons, question icon
    std::wstring caption;
    std::wstring text;
    std::wstring refusal;
};

struct CompanyConfig {
    int line = 0;  // of its [company] header
    std::wstring id;
    std::wstring caption;
    std::wstring name;
    std::wstring database;  // an SQLite file, relative to the configuration file's folder, or absolute
    std::wstring odbc;      // or a full ODBC connection string; its statements are sent unchanged
    // A generated company: its database is built with this many receivables when it does not
    // exist. A `generate` key whose value is empty hides the company.
    std::optional<long> generate;
    bool hidden = false;
    bool refuseOpen = false;
    bool refuseClose = false;
    BusinessMessageConfig message;
    QuestionConfig question;
};

struct UserConfig {
    int line = 0;
    std::wstring login;
    std::wstring password;
    std::wstring name;
    std::vector<CompanyConfig> companies;
};

// How the host's sessions misbehave, for the demo and the tests ([session]); all off by default.
struct SessionBehaviour {
    // Questions that the host puts in a message box of its own during Login (before it checks
    // the user) and during OpenCompany (before the company opens); none when the text is empty.
    QuestionConfig loginQuestion;
    QuestionConfig openQuestion;
    // The session ends by itself (the user is logged out, with the logout message) when the
    // program next waits for messages after a company has opened.
    bool endAfterOpen = false;
    // The session ends by itself before the program's call that follows this many calls to the
    // session and its user, company and business objects (0: never).
    long endAfterCalls = 0;
    // ExecuteSql waits this many milliseconds before it runs the statement, without letting
    // messages through.
    long sqlPauseMs = 0;
    // From this call on (counted as for endAfterCalls) the session's objects answer every call
    // with deadError and no error information, as the proxies of a server that died do (0:
    // never). Once per run of the host: sessions created afterwards work.
    long deadFromCall = 0;
    unsigned long deadError = 0x80010108;  // RPC_E_DISCONNECTED
};

struct HostConfig {
    ProfileConfig profile;
    SessionMessages messages;
    SessionBehaviour behaviour;
    std::vector<UserConfig> users;

    // The user with this login name (compared without regard to ASCII case), or null.
    const UserConfig* FindUser(std::wstring_view login) const;
};

// The environment as the configuration sees it: ${NAME} in a value is replaced by the
// variable's value, or by nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::wstring>(const std::wstring& name)>;

// Parses the configuration text (UTF-8, a byte order mark allowed). `fileName` is only used in
// error messages. Throws ConfigError naming the file and the line.
HostConfig ParseHostConfig(std::string_view utf8, const std::wstring& fileName, const EnvironmentLookup& environment);

// The comma text of a company list: each item quoted when it is empty or holds a blank, a
// comma, a double quote or a control character, a double quote inside doubled.
std::wstring CommaTextItem(std::wstring_view item);

// Replaces each {name} of the table in the text by its value; unknown names stay as they are.
std::wstring FillPlaceholders(std::wstring_view text,
                              const std::vector<std::pair<std::wstring_view, std::wstring_view>>& values);

}  // namespace pelmora::demohost
