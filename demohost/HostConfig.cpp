/*
 * Turns a UTF-8 configuration text into a HostConfig, and adds a user lookup and two text helpers.
 * ParseHostConfig hands the text to a Parser, which splits it into lines, decodes each one and
 * passes it to Line. Line either opens a section through Header or stores one key through Value
 * and Entry. Header first closes the previous section with FinishSection, which checks it and
 * fills in defaults; Run does the same for the last section. Every failure throws ConfigError
 * naming the file and a line, so no partial config is returned.
 */
#include "demohost/HostConfig.h"

#include <climits>
#include <set>

namespace pelmora::demohost {
namespace {

// Only a to z are folded; accented letters and every other character compare exactly.
wchar_t AsciiUpper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Strips spaces and tabs only; any other whitespace stays part of the text.
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One line of UTF-8; false when it is not valid UTF-8.
bool DecodeUtf8(std::string_view in, std::wstring& out) {
    // On false, out may still hold the characters decoded before the bad byte.
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        char32_t c;
        size_t extra;
        // The lead byte fixes how many continuation bytes follow and which payload bits it
        // carries; a stray continuation byte (10xxxxxx) or a byte from 0xF8 up reaches the final
        // else and fails.
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Every continuation byte must lie inside the line: a two-byte lead at the last position
        // gives i + 1 == size and fails.
        if (i + extra >= in.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cont = static_cast<unsigned char>(in[i + k]);
            if ((cont & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (cont & 0x3F);
        }
        // Rejects overlong forms by the smallest value each length may encode (C0 80 decodes to 0,
        // but two bytes need at least 0x80), as well as surrogate code points and values above
        // U+10FFFF.
        static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;
        // With a 16-bit wchar_t, a character above U+FFFF becomes a surrogate pair: U+1F600 leaves
        // 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                c -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (c >> 10));
                out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
            } else {
                out += static_cast<wchar_t>(c);
            }
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += extra + 1;
    }
    return true;
}

enum class Section { None, Profile, Session, User, Company };

// Used once per text: config_, the current section and the line count accumulate across Run. It
// keeps references to the file name and the lookup, which must outlive it.
class Parser {
public:
    Parser(const std::wstring& fileName, const EnvironmentLookup& environment)
        : fileName_(fileName), environment_(environment) {}

    HostConfig Run(std::string_view text) {
        // A leading UTF-8 byte order mark is skipped.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        size_t start = 0;
        // The loop runs while start <= size, so a text ending in a newline yields a final empty
        // line, and an empty text yields one; Line skips both, but they are still counted.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            ++line_;
            std::string_view raw = text.substr(start, end - start);
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            // A NUL is refused before decoding, because DecodeUtf8 would pass it through as an
            // ordinary character.
            if (raw.find('\0') != std::string_view::npos)
                Fail(L"text obsahuje znak NUL");
            std::wstring decoded;
            if (!DecodeUtf8(raw, decoded))
                Fail(L"text nen\u00ed v k\u00f3dov\u00e1n\u00ed UTF-8");
            Line(decoded);
            start = end + 1;
        }
        // The last section has no following header to close it, so its checks and defaults run
        // here.
        FinishSection();
        return std::move(config_);
    }

private:
    // A line of 0 means the current line; FinishSection passes the section's header line instead,
    // because line_ has already moved past it.
    [[noreturn]] void Fail(const std::wstring& problem, int line = 0) const {
        throw ConfigError(fileName_ + L", \u0159\u00e1dek " + std::to_wstring(line ? line : line_) + L": " + problem);
    }

    void Line(std::wstring_view text) {
        text = Trim(text);
        // ; and # start a comment only at the start of the trimmed line; after a key's "=" they
        // stay part of the value.
        if (text.empty() || text.front() == L';' || text.front() == L'#')
            return;
        if (text.front() == L'[') {
            if (text.back() != L']')
                Fail(L"z\u00e1hlav\u00ed odd\u00edlu nen\u00ed uzav\u0159eno \u201e]\u201c");
            // The bracketed name is trimmed, so "[ user ]" opens a user section; a lone "[" fails
            // because its last character is the "[".
            Header(Trim(text.substr(1, text.size() - 2)));
            return;
        }
        // The first "=" splits key from value, so a value may itself contain "=".
        const size_t eq = text.find(L'=');
        if (eq == std::wstring_view::npos)
            Fail(L"\u0159\u00e1dek nen\u00ed ve tvaru kl\u00ed\u010d = hodnota");
        const std::wstring key(Trim(text.substr(0, eq)));
        if (key.empty())
            Fail(L"chyb\u00ed kl\u00ed\u010d p\u0159ed \u201e=\u201c");
        if (section_ == Section::None)
            Fail(L"kl\u00ed\u010d \u201e" + key + L"\u201c stoj\u00ed p\u0159ed prvn\u00edm odd\u00edlem");
        // keys_ holds this section's keys exactly as written, so a repeat is refused before its
        // value is read; a key that differs only in case passes here and then fails as unknown in
        // Entry.
        if (!keys_.insert(key).second)
            Fail(L"kl\u00ed\u010d \u201e" + key + L"\u201c je v odd\u00edlu uveden podruh\u00e9");
        Entry(key, Value(Trim(text.substr(eq + 1))));
    }

    void Header(std::wstring_view name) {
        // The previous section is checked before keys_ is cleared, so an error there names that
        // section's header line.
        FinishSection();
        keys_.clear();
        if (name == L"profile") {
            // [profile] and [session] may each appear once; the first is tracked by
            // profile.present, the second by a flag of the parser's own.
            if (config_.profile.present)
                Fail(L"odd\u00edl [profile] je uveden podruh\u00e9");
            config_.profile.present = true;
            section_ = Section::Profile;
        } else if (name == L"session") {
            if (sessionSeen_)
                Fail(L"odd\u00edl [session] je uveden podruh\u00e9");
            sessionSeen_ = true;
            section_ = Section::Session;
        } else if (name == L"user") {
            config_.users.emplace_back();
            config_.users.back().line = line_;
            section_ = Section::User;
        } else if (name == L"company") {
            // A company belongs to the user opened last; this header closes that user first, so
            // the user's login must be set before its first [company].
            if (config_.users.empty())
                Fail(
                    L"odd\u00edl [company] mus\u00ed n\u00e1sledovat za odd\u00edlem [user], k n\u011bmu\u017e "
                    L"pat\u0159\u00ed");
            config_.users.back().companies.emplace_back();
            config_.users.back().companies.back().line = line_;
            section_ = Section::Company;
        } else {
            Fail(L"nezn\u00e1m\u00fd odd\u00edl [" + std::wstring(name) + L"]");
        }
    }

    // Checks what a finished section must hold; errors name its header's line.
    void FinishSection() {
        if (section_ == Section::User) {
            UserConfig& user = config_.users.back();
            if (user.login.empty())
                Fail(L"u\u017eivateli chyb\u00ed kl\u00ed\u010d login", user.line);
            // The new login is compared with every earlier user, ignoring ASCII case, so ADMIN and
            // admin clash.
            for (size_t i = 0; i + 1 < config_.users.size(); ++i) {
                if (EqualsNoCase(config_.users[i].login, user.login))
                    Fail(L"u\u017eivatel \u201e" + user.login + L"\u201c je uveden podruh\u00e9", user.line);
            }
        } else if (section_ == Section::Company) {
            UserConfig& user = config_.users.back();
            CompanyConfig& company = user.companies.back();
            if (company.id.empty())
                Fail(L"firm\u011b chyb\u00ed kl\u00ed\u010d id", company.line);
            // Exactly one source is required: both empty and both set alike make the two empty()
            // results equal.
            if (company.database.empty() == company.odbc.empty())
                Fail(L"firma \u201e" + company.id +
                         L"\u201c mus\u00ed m\u00edt pr\u00e1v\u011b jeden z kl\u00ed\u010d\u016f "
                         L"database a odbc",
                     company.line);
            // A non-zero generate count needs a database; a count of 0 does not.
            if (company.generate && company.database.empty())
                Fail(L"generovan\u00e1 firma \u201e" + company.id + L"\u201c pot\u0159ebuje kl\u00ed\u010d database",
                     company.line);
            for (size_t i = 0; i + 1 < user.companies.size(); ++i) {
                // Company ids compare exactly, and only against earlier companies of the same
                // user; another user may reuse an id.
                if (user.companies[i].id == company.id)
                    Fail(L"firma \u201e" + company.id + L"\u201c je u u\u017eivatele \u201e" + user.login +
                             L"\u201c uvedena podruh\u00e9",
                         company.line);
            }
            // Defaults chain: caption falls back to id and name falls back to caption, so a
            // company with only an id gets that id for both.
            if (company.caption.empty())
                company.caption = company.id;
            if (company.name.empty())
                company.name = company.caption;
            // A refusal text is filled in only when a question is configured and no refusal was
            // given.
            if (!company.question.text.empty() && company.question.refusal.empty())
                company.question.refusal = L"Na\u010d\u00edt\u00e1n\u00ed bylo p\u0159eru\u0161eno.";
        }
        section_ = Section::None;
    }

    // The text after "=": a value in double quotes keeps its blanks, "" inside standing for one
    // quote; then ${NAME} takes the environment variable's value.
    std::wstring Value(std::wstring_view raw) {
        std::wstring value;
        // Quoted form: from index 1, a doubled quote adds one quote and skips its pair, a single
        // quote ends the value, and running off the end fails. "a""b" gives a"b.
        if (!raw.empty() && raw.front() == L'"') {
            size_t i = 1;
            for (;; ++i) {
                if (i >= raw.size())
                    Fail(L"hodnota v uvozovk\u00e1ch nen\u00ed uzav\u0159ena");
                if (raw[i] == L'"') {
                    if (i + 1 < raw.size() && raw[i + 1] == L'"') {
                        value += L'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                value += raw[i];
            }
            // The closing quote must be the last character; Trim has already removed trailing
            // blanks.
            if (i + 1 != raw.size())
                Fail(L"za uzav\u00edrac\u00edmi uvozovkami stoj\u00ed je\u0161t\u011b text");
        } else {
            value = raw;
        }
        std::wstring expanded;
        for (size_t i = 0; i < value.size(); ++i) {
            // Expansion runs on quoted and unquoted values alike; a $ without a following { is
            // copied as it is. The name runs to the first } after ${, and an unset variable or an
            // absent lookup expands to nothing. Inserted text is not scanned again: x${N}y with N
            // unset gives xy.
            if (value[i] == L'$' && i + 1 < value.size() && value[i + 1] == L'{') {
                const size_t close = value.find(L'}', i + 2);
                if (close == std::wstring::npos)
                    Fail(L"\u201e${\u201c bez uzav\u00edrac\u00ed \u201e}\u201c");
                const std::wstring name = value.substr(i + 2, close - i - 2);
                if (environment_) {
                    if (std::optional<std::wstring> v = environment_(name))
                        expanded += *v;
                }
                i = close;
            } else {
                expanded += value[i];
            }
        }
        return expanded;
    }

    // Words are matched ignoring ASCII case, so YES and Ano are both accepted; anything else
    // throws.
    bool Bool(const std::wstring& key, const std::wstring& v) const {
        for (const wchar_t* yes : {L"yes", L"ano", L"true", L"1"}) {
            if (EqualsNoCase(v, yes))
                return true;
        }
        for (const wchar_t* no : {L"no", L"ne", L"false", L"0"}) {
            if (EqualsNoCase(v, no))
                return false;
        }
        Fail(L"hodnota kl\u00ed\u010de \u201e" + key + L"\u201c mus\u00ed b\u00fdt yes nebo no, ne \u201e" + v +
             L"\u201c");
    }

    long Number(const std::wstring& key, const std::wstring& v, long min = LONG_MIN, long max = LONG_MAX) const {
        return static_cast<long>(WideNumber(key, v, min, max));
    }

    // Accepts an optional sign, then decimal digits or 0x-prefixed hex digits; "0x" with nothing
    // after it is read as decimal and fails on the x.
    long long WideNumber(const std::wstring& key, const std::wstring& v, long long min, long long max) const {
        size_t i = 0;
        const bool negative = !v.empty() && v[0] == L'-';
        if (negative || (!v.empty() && v[0] == L'+'))
            i = 1;
        int base = 10;
        if (v.size() > i + 2 && v[i] == L'0' && (v[i + 1] == L'x' || v[i + 1] == L'X')) {
            base = 16;
            i += 2;
        }
        long long value = 0;
        // ok starts false when no digit remains, so "", "-" and "+" are refused.
        bool ok = i < v.size();
        for (; ok && i < v.size(); ++i) {
            const wchar_t c = AsciiUpper(v[i]);
            int digit = -1;
            if (c >= L'0' && c <= L'9')
                digit = c - L'0';
            else if (base == 16 && c >= L'A' && c <= L'F')
                digit = c - L'A' + 10;
            // The guard keeps value * base + digit within LLONG_MAX; after the first bad character
            // ok stays false and value stops changing.
            ok = digit >= 0 && value <= (LLONG_MAX - digit) / base;
            value = ok ? value * base + digit : value;
        }
        // The sign is applied after the magnitude is built, and the range check then uses the
        // caller's bounds, so "-5" against a minimum of 0 fails.
        value = negative ? -value : value;
        if (!ok || value < min || value > max)
            Fail(L"hodnota kl\u00ed\u010de \u201e" + key + L"\u201c mus\u00ed b\u00fdt \u010d\u00edslo od " +
                 std::to_wstring(min) + L" do " + std::to_wstring(max) + L", ne \u201e" + v + L"\u201c");
        return value;
    }

    [[noreturn]] void UnknownKey(const std::wstring& key) const {
        // Indexed by Section's value, so its order must match the enum: None, Profile, Session,
        // User, Company.
        static const wchar_t* names[] = {L"", L"profile", L"session", L"user", L"company"};
        Fail(L"nezn\u00e1m\u00fd kl\u00ed\u010d \u201e" + key + L"\u201c v odd\u00edlu [" +
             names[static_cast<int>(section_)] + L"]");
    }

    void Entry(const std::wstring& key, std::wstring v) {
        switch (section_) {
            case Section::Profile: {
                ProfileConfig& p = config_.profile;
                if (key == L"valid")
                    p.valid = Bool(key, v);
                else if (key == L"server")
                    p.server = std::move(v);
                else if (key == L"user")
                    p.user = std::move(v);
                else if (key == L"password")
                    p.password = std::move(v);
                else if (key == L"connection")
                    p.connectionType = Number(key, v);
                else
                    UnknownKey(key);
                break;
            }
            case Section::Session: {
                // The behaviour switches are tried first; only keys they do not take are looked up
                // as message texts, and a key neither takes throws.
                if (SessionBehaviourEntry(config_.behaviour, key, v))
                    break;
                SessionMessages& m = config_.messages;
                std::wstring* target = key == L"login"           ? &m.login
                                       : key == L"login-refused" ? &m.loginRefused
                                       : key == L"open"          ? &m.open
                                       : key == L"open-refused"  ? &m.openRefused
                                       : key == L"close"         ? &m.close
                                       : key == L"close-refused" ? &m.closeRefused
                                       : key == L"logout"        ? &m.logout
                                                                 : nullptr;
                if (!target)
                    UnknownKey(key);
                *target = std::move(v);
                break;
            }
            case Section::User: {
                UserConfig& u = config_.users.back();
                if (key == L"login")
                    u.login = std::move(v);
                else if (key == L"password")
                    u.password = std::move(v);
                else if (key == L"name")
                    u.name = std::move(v);
                else
                    UnknownKey(key);
                break;
            }
            case Section::Company:
                // Company keys go to the last company of the last user, the one the current header
                // appended.
                CompanyEntry(config_.users.back().companies.back(), key, std::move(v));
                break;
            case Section::None:
                break;
        }
    }

    // The switches of [session] that make the host misbehave; false for any other key.
    bool SessionBehaviourEntry(SessionBehaviour& b, const std::wstring& key, std::wstring& v) {
        // question-caption, question-flags and question-refusal set the login and open questions
        // alike; login-question and open-question each set only their own text.
        if (key == L"login-question")
            b.loginQuestion.text = std::move(v);
        else if (key == L"open-question")
            b.openQuestion.text = std::move(v);
        else if (key == L"question-caption")
            b.loginQuestion.caption = b.openQuestion.caption = std::move(v);
        else if (key == L"question-flags")
            b.loginQuestion.flags = b.openQuestion.flags = Number(key, v);
        else if (key == L"question-refusal")
            b.loginQuestion.refusal = b.openQuestion.refusal = std::move(v);
        else if (key == L"end-after-open")
            b.endAfterOpen = Bool(key, v);
        else if (key == L"end-after-calls")
            b.endAfterCalls = Number(key, v, 0);
        else if (key == L"sql-pause")
            b.sqlPauseMs = Number(key, v, 0, 600000);
        else if (key == L"dead-from-call")
            b.deadFromCall = Number(key, v, 0);
        else if (key == L"dead-error")
            b.deadError = static_cast<unsigned long>(WideNumber(key, v, 0x80000000LL, 0xFFFFFFFFLL));
        else
            return false;
        return true;
    }

    void CompanyEntry(CompanyConfig& c, const std::wstring& key, std::wstring v) {
        if (key == L"id") {
            c.id = std::move(v);
        } else if (key == L"caption") {
            c.caption = std::move(v);
        } else if (key == L"name") {
            c.name = std::move(v);
        } else if (key == L"database") {
            c.database = std::move(v);
        } else if (key == L"odbc") {
            c.odbc = std::move(v);
        } else if (key == L"generate") {
            // An empty value marks the company hidden and leaves its count as it was; any other
            // value must be a count from 0 to 10000000.
            if (v.empty())
                c.hidden = true;
            else
                c.generate = Number(key, v, 0, 10000000);
        } else if (key == L"refuse-open") {
            c.refuseOpen = Bool(key, v);
        } else if (key == L"refuse-close") {
            c.refuseClose = Bool(key, v);
        } else if (key == L"message-type") {
            c.message.type = Number(key, v);
        } else if (key == L"message-kind") {
            c.message.kind = Number(key, v);
        } else if (key == L"message-text") {
            c.message.text = std::move(v);
        } else if (key == L"message-property") {
            c.message.property = std::move(v);
        } else if (key == L"message-table") {
            c.message.table = std::move(v);
        } else if (key == L"message-business") {
            c.message.business = std::move(v);
        } else if (key == L"question-flags") {
            c.question.flags = Number(key, v);
        } else if (key == L"question-caption") {
            c.question.caption = std::move(v);
        } else if (key == L"question-text") {
            c.question.text = std::move(v);
        } else if (key == L"question-refusal") {
            c.question.refusal = std::move(v);
        } else {
            UnknownKey(key);
        }
    }

    const std::wstring& fileName_;
    const EnvironmentLookup& environment_;
    HostConfig config_;
    Section section_ = Section::None;
    std::set<std::wstring> keys_;
    int line_ = 0;
    bool sessionSeen_ = false;
};

}  // namespace

// Returns the first user whose login matches ignoring ASCII case, or nullptr when none does; the
// pointer points into users and stays valid while that vector is unchanged.
const UserConfig* HostConfig::FindUser(std::wstring_view login) const {
    for (const UserConfig& user : users) {
        if (EqualsNoCase(user.login, login))
            return &user;
    }
    return nullptr;
}

HostConfig ParseHostConfig(std::string_view utf8, const std::wstring& fileName, const EnvironmentLookup& environment) {
    return Parser(fileName, environment).Run(utf8);
}

// Quotes an item when it is empty or holds a control character, space, comma, quote or DEL, and
// doubles each quote inside: a b becomes "a b" and x"y becomes "x""y"; other items are returned
// unchanged.
std::wstring CommaTextItem(std::wstring_view item) {
    bool quote = item.empty();
    for (wchar_t c : item)
        quote = quote || c <= L' ' || c == L',' || c == L'"' || c == 0x7F;
    if (!quote)
        return std::wstring(item);
    std::wstring out = L"\"";
    for (wchar_t c : item) {
        if (c == L'"')
            out += L'"';
        out += c;
    }
    out += L'"';
    return out;
}

std::wstring FillPlaceholders(std::wstring_view text,
                              const std::vector<std::pair<std::wstring_view, std::wstring_view>>& values) {
    std::wstring out;
    size_t i = 0;
    // A {name} becomes the value of the first pair whose key equals name. An unknown name, or a {
    // with no later }, is copied as it is, and scanning resumes after the {. With only a = 1,
    // {a}-{b} gives 1-{b}.
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == L'{') {
            // The name ends at the first } after the brace, so in {x{a}} with a = 1 the name x{a
            // matches nothing, the inner {a} is replaced on a later step, and the result is {x1}.
            const size_t close = text.find(L'}', i);
            if (close != std::wstring_view::npos) {
                const std::wstring_view name = text.substr(i + 1, close - i - 1);
                for (const auto& [key, value] : values) {
                    if (key == name) {
                        out += value;
                        i = close + 1;
                        replaced = true;
                        break;
                    }
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

}  // namespace pelmora::demohost
