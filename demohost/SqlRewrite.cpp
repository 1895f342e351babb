/*
 * Adapts T-SQL statements for SQLite and splits scripts into statements, both on top of one
 * tokenizer whose tokens, joined in order, give back the input unchanged. Rewriter walks the
 * tokens once and copies each into a list of output pieces. Step dispatches on each token. Select
 * turns a TOP into a LIMIT held by the current parenthesis level, and Close appends that LIMIT to
 * the level's last significant piece when the level ends. GetDoklad gathers a call's arguments and
 * rewrites each one through RewriteForSqlite again, and SplitSqlScript cuts the same tokens at
 * semicolons.
 */
#include "demohost/SqlRewrite.h"

#include <cstddef>

namespace pelmora::demohost {
namespace {

// Punct is the fallback: any character that starts no other kind becomes a one-character token, so
// 1.5 comes out as Word, Punct, Word.
enum class Kind { Space, Comment, String, QuotedName, Word, Punct };

struct Token {
    Kind kind;
    // A view into the string given to Tokenize, valid only while that string lives.
    std::wstring_view text;
};

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v';
}

bool IsWordChar(wchar_t c) {
    // Every character from 0x80 up joins a word, so a name in non-ASCII letters stays one Word
    // token.
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'@' ||
           c == L'#' || c == L'$' || c >= 0x80;
}

// Quotes, comments and words are single tokens, so that nothing inside a literal or a comment
// is ever taken for a keyword or a parenthesis. An unterminated literal or comment runs to the
// end; SQLite reports it.
std::vector<Token> Tokenize(std::wstring_view sql) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    // Returns the index just past the closing character, searching from the one after the opening
    // character at i. A doubled closing character is skipped, so 'it''s' stays one token. Without
    // a closing character the token runs to n.
    auto quoted = [&](wchar_t close) {
        size_t j = i + 1;
        while (j < n) {
            if (sql[j] == close) {
                if (j + 1 < n && sql[j + 1] == close) {  // doubled: stands for one
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    while (i < n) {
        const wchar_t c = sql[i];
        size_t end = i + 1;
        Kind kind = Kind::Punct;
        if (IsSpace(c)) {
            while (end < n && IsSpace(sql[end]))
                ++end;
            kind = Kind::Space;
        } else if (c == L'-' && i + 1 < n && sql[i + 1] == L'-') {
            // A line comment stops before its newline, which then becomes a Space token of its
            // own.
            end = sql.find(L'\n', i);
            end = end == std::wstring_view::npos ? n : end;
            kind = Kind::Comment;
        } else if (c == L'/' && i + 1 < n && sql[i + 1] == L'*') {
            end = sql.find(L"*/", i + 2);
            end = end == std::wstring_view::npos ? n : end + 2;
            kind = Kind::Comment;
        } else if (c == L'\'') {
            end = quoted(L'\'');
            kind = Kind::String;
        } else if (c == L'"' || c == L'`') {
            end = quoted(c);
            kind = Kind::QuotedName;
        } else if (c == L'[') {
            end = quoted(L']');
            kind = Kind::QuotedName;
        } else if (IsWordChar(c)) {
            while (end < n && IsWordChar(sql[end]))
                ++end;
            kind = Kind::Word;
        }
        tokens.push_back({kind, sql.substr(i, end - i)});
        i = end;
    }
    return tokens;
}

// Only ASCII letters of the token are uppercased, and word must already be in capitals, so dbo
// matches DBO.
bool IsWord(const Token& t, std::wstring_view word) {
    if (t.kind != Kind::Word || t.text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        wchar_t a = t.text[i];
        if (a >= L'a' && a <= L'z')
            a = static_cast<wchar_t>(a - L'a' + L'A');
        if (a != word[i])  // `word` is given in capitals
            return false;
    }
    return true;
}

bool IsPunct(const Token& t, wchar_t c) {
    return t.kind == Kind::Punct && t.text.size() == 1 && t.text[0] == c;
}

bool IsNumber(const Token& t) {
    if (t.kind != Kind::Word)
        return false;
    for (wchar_t c : t.text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

std::wstring Trim(std::wstring_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    return std::wstring(s.substr(b, e - b));
}

// out_ collects separate pieces rather than one string, so that Close can extend a piece already
// written.
class Rewriter {
public:
    explicit Rewriter(std::wstring_view sql) : tokens_(Tokenize(sql)) {}

    // The bottom scope is the statement's top level. Scopes left open by unmatched opening
    // parentheses are also closed at the end, innermost first, so each still gets its LIMIT.
    std::wstring Run() {
        scopes_.emplace_back();
        size_t i = 0;
        while (i < tokens_.size())
            i = Step(i);
        while (!scopes_.empty()) {
            Close(scopes_.back());
            scopes_.pop_back();
        }
        std::wstring result;
        for (const std::wstring& piece : out_)
            result += piece;
        return result;
    }

private:
    // One SELECT's level of parentheses: the LIMIT that its TOP turned into goes after the last
    // token written at this level.
    struct Scope {
        // The count taken from TOP; empty when this level has none.
        std::wstring limit;
        // Index in out_ of the last piece that is neither space nor comment. It equals kNone until
        // such a piece is written.
        size_t lastSignificant = std::wstring::npos;
        // Set once UNION, EXCEPT or INTERSECT has appeared at this level.
        bool compound = false;
    };

    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t NextSignificant(size_t i) const {
        while (i < tokens_.size() && (tokens_[i].kind == Kind::Space || tokens_[i].kind == Kind::Comment))
            ++i;
        return i;
    }
    // Bounds-checked test of token i, so callers can look past the end without checks of their
    // own.
    bool At(size_t i, auto predicate) const { return i < tokens_.size() && predicate(tokens_[i]); }

    // Spaces and comments pass significant = false, so a LIMIT lands after code. After a trailing
    // line comment it would be swallowed by the comment.
    void Emit(std::wstring text, bool significant = true) {
        out_.push_back(std::move(text));
        if (significant)
            scopes_.back().lastSignificant = out_.size() - 1;
    }

    // Example: for SELECT TOP 5 a FROM t, the piece t becomes t LIMIT 5.
    void Close(const Scope& scope) {
        if (!scope.limit.empty() && scope.lastSignificant != kNone)
            out_[scope.lastSignificant] += L" LIMIT " + scope.limit;
    }

    size_t Step(size_t i) {
        const Token& t = tokens_[i];
        if (t.kind == Kind::Space || t.kind == Kind::Comment) {
            Emit(std::wstring(t.text), false);
            return i + 1;
        }
        // The parenthesis belongs to the outer level, and the new scope starts after it.
        if (IsPunct(t, L'(')) {
            Emit(std::wstring(t.text));
            scopes_.emplace_back();
            return i + 1;
        }
        // Closing the inner scope before emitting the parenthesis keeps its LIMIT inside: (SELECT
        // TOP 1 x FROM t) becomes (SELECT x FROM t LIMIT 1).
        if (IsPunct(t, L')')) {
            if (scopes_.size() > 1) {  // an unmatched one is left for SQLite to report
                Close(scopes_.back());
                scopes_.pop_back();
            }
            Emit(std::wstring(t.text));
            return i + 1;
        }
        // A semicolon ends the statement. Its pending LIMIT is written, and the level starts
        // afresh so that limit and compound state do not carry into the next statement.
        if (IsPunct(t, L';')) {
            Close(scopes_.back());
            scopes_.back() = Scope{};
            Emit(std::wstring(t.text));
            return i + 1;
        }
        if (IsWord(t, L"SELECT"))
            return Select(i);
        // A LIMIT for a TOP written before the set operator would land after the whole compound
        // statement, so that case is refused. Setting compound lets Select refuse a later TOP.
        if (IsWord(t, L"UNION") || IsWord(t, L"EXCEPT") || IsWord(t, L"INTERSECT")) {
            if (!scopes_.back().limit.empty())
                throw SqlRewriteError(
                    L"TOP v p\u0159\u00edkazu s UNION, EXCEPT nebo INTERSECT nelze p\u0159ev\u00e9st.");
            scopes_.back().compound = true;
            Emit(std::wstring(t.text));
            return i + 1;
        }
        // Returning i + 2 drops both dbo and the point. VUDF_GETDOKLAD is replaced only when an
        // opening parenthesis follows, with spaces or comments allowed in between.
        if (IsWord(t, L"DBO") && At(i + 1, [](const Token& d) { return IsPunct(d, L'.'); }) &&
            At(i + 2, [](const Token& n) { return n.kind == Kind::Word || n.kind == Kind::QuotedName; })) {
            if (IsWord(tokens_[i + 2], L"VUDF_GETDOKLAD") &&
                At(NextSignificant(i + 3), [](const Token& p) { return IsPunct(p, L'('); }))
                return GetDoklad(NextSignificant(i + 3));
            return i + 2;  // the name itself follows as the next token
        }
        if (t.kind == Kind::String) {
            Emit(AsciiLiteral(t.text));
            return i + 1;
        }
        Emit(std::wstring(t.text));
        return i + 1;
    }

    // 'Dřevo' becomes CAST(X'44C59965766F' AS TEXT), its UTF-8 bytes: the
    // statement's text reaches the SQLite driver through unixODBC's narrow functions, which keep
    // only the low byte of each character.
    static std::wstring AsciiLiteral(std::wstring_view literal) {
        bool plain = true;
        for (wchar_t c : literal)
            plain = plain && c < 0x80;
        // A literal shorter than two characters or without a final quote is unterminated.
        const bool closed = literal.size() >= 2 && literal.back() == L'\'';
        if (plain || !closed)
            return std::wstring(literal);  // an unterminated one is left for SQLite to report
        const std::wstring_view inner = literal.substr(1, literal.size() - 2);
        std::wstring hex;
        auto byte = [&hex](unsigned long b) {
            static const wchar_t digits[] = L"0123456789ABCDEF";
            hex += digits[(b >> 4) & 0xF];
            hex += digits[b & 0xF];
        };
        for (size_t i = 0; i < inner.size(); ++i) {
            unsigned long c = static_cast<unsigned long>(inner[i]);
            // The first quote of a doubled pair is encoded and ++i skips the second, so the pair
            // yields one quote byte.
            if (c == L'\'')
                ++i;  // a doubled quote stands for one
            // A high surrogate followed by a low one forms one code point: 0xD83D then 0xDE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. A lone
            // surrogate becomes U+FFFD.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < inner.size() && inner[i + 1] >= 0xDC00 && inner[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned long>(inner[++i]) - 0xDC00);
            else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
                c = 0xFFFD;
            // Example: 0x159 is below 0x800, so it takes two bytes: 0xC0 | (0x159 >> 6) = 0xC5 and
            // 0x80 | (0x159 & 0x3F) = 0x99.
            if (c < 0x80) {
                byte(c);
            } else if (c < 0x800) {
                byte(0xC0 | (c >> 6));
                byte(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                byte(0xE0 | (c >> 12));
                byte(0x80 | ((c >> 6) & 0x3F));
                byte(0x80 | (c & 0x3F));
            } else {
                byte(0xF0 | (c >> 18));
                byte(0x80 | ((c >> 12) & 0x3F));
                byte(0x80 | ((c >> 6) & 0x3F));
                byte(0x80 | (c & 0x3F));
            }
        }
        // SQLite reads X'...' as a blob, and the CAST makes its bytes text again.
        return L"CAST(X'" + hex + L"' AS TEXT)";
    }

    // Returns the index where Step resumes. Without TOP, that is right after SELECT or after
    // DISTINCT/ALL. Example: in SELECT TOP (5) a FROM t, the space after SELECT is kept, TOP, the
    // parentheses and 5 are dropped, and the space after ) is skipped, giving SELECT a FROM t.
    size_t Select(size_t i) {
        Emit(std::wstring(tokens_[i].text));
        size_t next = i + 1;
        size_t k = NextSignificant(next);
        if (At(k, [](const Token& t) { return IsWord(t, L"DISTINCT") || IsWord(t, L"ALL"); })) {
            for (; next <= k; ++next)
                Emit(std::wstring(tokens_[next].text),
                     tokens_[next].kind != Kind::Space && tokens_[next].kind != Kind::Comment);
            k = NextSignificant(next);
        }
        if (!At(k, [](const Token& t) { return IsWord(t, L"TOP"); }))
            return next;
        if (scopes_.back().compound)
            throw SqlRewriteError(L"TOP v p\u0159\u00edkazu s UNION, EXCEPT nebo INTERSECT nelze p\u0159ev\u00e9st.");
        // Only spaces and comments can stand here, so they are written as not significant.
        for (; next < k; ++next)  // what stands between SELECT (or DISTINCT) and TOP
            Emit(std::wstring(tokens_[next].text), false);

        size_t count = NextSignificant(k + 1);
        size_t last = count;
        // For TOP (n), last ends at the closing parenthesis; for TOP n, count and last are the
        // same token. An expression such as (n + 1) leaves last at kNone and is refused.
        if (At(count, [](const Token& t) { return IsPunct(t, L'('); })) {
            count = NextSignificant(count + 1);
            last = NextSignificant(count + 1);
            if (!At(last, [](const Token& t) { return IsPunct(t, L')'); }))
                last = kNone;
        }
        if (last == kNone || !At(count, IsNumber))
            throw SqlRewriteError(
                L"TOP bez po\u010dtu \u0159\u00e1dk\u016f zadan\u00e9ho \u010d\u00edslem nelze p\u0159ev\u00e9st.");
        const size_t after = NextSignificant(last + 1);
        if (At(after, [](const Token& t) { return IsWord(t, L"PERCENT"); }) ||
            (At(after, [](const Token& t) { return IsWord(t, L"WITH"); }) &&
             At(NextSignificant(after + 1), [](const Token& t) { return IsWord(t, L"TIES"); })))
            throw SqlRewriteError(L"TOP ... PERCENT ani TOP ... WITH TIES nelze p\u0159ev\u00e9st.");
        // The count is kept as written and applied when this level closes.
        scopes_.back().limit = std::wstring(tokens_[count].text);
        next = last + 1;
        if (At(next, [](const Token& t) { return t.kind == Kind::Space; }))
            ++next;  // "SELECT TOP 1 X" becomes "SELECT X"
        return next;
    }

    // open indexes the opening parenthesis, whose pair is not copied. depth keeps commas of nested
    // calls inside their argument. Each argument's token texts are rejoined, rewritten through
    // RewriteForSqlite so that TOP, dbo. prefixes and literals inside are adapted too, and then
    // trimmed.
    size_t GetDoklad(size_t open) {
        std::vector<std::wstring> args(1);
        int depth = 0;
        size_t i = open;
        for (; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            if (IsPunct(t, L'(')) {
                if (depth++ == 0)
                    continue;
            } else if (IsPunct(t, L')')) {
                if (--depth == 0)
                    break;
            } else if (depth == 1 && IsPunct(t, L',')) {
                args.emplace_back();
                continue;
            }
            args.back() += t.text;
        }
        // Running out of tokens means the call's parenthesis never closed.
        if (i == tokens_.size())
            throw SqlRewriteError(L"Vol\u00e1n\u00ed dbo.VUDF_GetDoklad nen\u00ed uzav\u0159eno z\u00e1vorkou.");
        bool empty = false;
        for (std::wstring& arg : args) {
            arg = Trim(RewriteForSqlite(arg));
            empty = empty || arg.empty();
        }
        if (args.size() != 3 || empty)
            throw SqlRewriteError(
                L"dbo.VUDF_GetDoklad o\u010dek\u00e1v\u00e1 t\u0159i argumenty: zkratku, \u010d\u00edslo a "
                L"postfix dokladu.");
        // In SQLite, || with a NULL operand yields NULL, so COALESCE turns each NULL part into an
        // empty text first. The outer parentheses keep the result one operand.
        Emit(L"(COALESCE(" + args[0] + L", '') || COALESCE(" + args[1] + L", '') || COALESCE(" + args[2] + L", ''))");
        return i + 1;
    }

    std::vector<Token> tokens_;
    std::vector<std::wstring> out_;
    std::vector<Scope> scopes_;
};

}  // namespace

// Each call builds a fresh Rewriter, so the nested calls from GetDoklad share no state with the
// outer one.
std::wstring RewriteForSqlite(std::wstring_view sql) {
    return Rewriter(sql).Run();
}

std::vector<std::wstring> SplitSqlScript(std::wstring_view script) {
    std::vector<std::wstring> statements;
    std::wstring current;
    bool significant = false;
    // Text holding only spaces and comments is dropped rather than kept as an empty statement.
    auto finish = [&] {
        if (significant)
            statements.push_back(Trim(current));
        current.clear();
        significant = false;
    };
    for (const Token& t : Tokenize(script)) {
        if (IsPunct(t, L';')) {
            finish();
            continue;
        }
        if (t.kind == Kind::Comment) {
            current += L' ';
            continue;
        }
        current += t.text;
        significant = significant || t.kind != Kind::Space;
    }
    // Keeps a last statement that has no closing semicolon.
    finish();
    return statements;
}

}  // namespace pelmora::demohost
