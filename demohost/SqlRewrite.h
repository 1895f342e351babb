#pragma once
// The stand-in host's one adaptation of the program's T-SQL to SQLite, and the splitting of
// SQL scripts into statements. Portable: no <windows.h>.
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"

namespace pelmora::demohost {

// A statement that uses a T-SQL form that the rewriting cannot express in SQLite.
class SqlRewriteError : public Error {
public:
    using Error::Error;
};

// Adapts the T-SQL forms that SQLite lacks and leaves everything else as it stands:
//  - "SELECT [DISTINCT|ALL] TOP n" / "TOP (n)" loses its TOP, and that SELECT gets " LIMIT n"
//    after its last token (before the parenthesis that closes a subquery);
//  - dbo.VUDF_GetDoklad(abbreviation, number, postfix) becomes the three parts written one
//    after the other, a NULL part as an empty text ("FV" "240017" "" gives "FV240017");
//  - any other "dbo." prefix is dropped;
//  - a string literal with characters beyond ASCII is written as its UTF-8 bytes
//    ('Dřevo' gives CAST(X'44C59965766F' AS TEXT)), because under Wine the statement's text
//    reaches the SQLite driver through unixODBC's narrow functions, which keep only each
//    character's low byte (values read back as wide text are not affected).
// Throws SqlRewriteError for TOP with PERCENT or WITH TIES, a TOP count that is not a number,
// TOP in a compound SELECT (UNION, EXCEPT, INTERSECT), and VUDF_GetDoklad without three arguments.
std::wstring RewriteForSqlite(std::wstring_view sql);

// Splits a script at the semicolons that end its statements (not those inside quotes or
// comments), without the comments: the SQLite ODBC driver takes one statement at a time and
// stumbles over a quote inside a comment. Statements that hold nothing else are left out.
std::vector<std::wstring> SplitSqlScript(std::wstring_view script);

}  // namespace pelmora::demohost
