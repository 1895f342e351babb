#include "demohost/SqlRewrite.h"

#include <gtest/gtest.h>

#include "core/ReceivablesSql.h"

using pelmora::demohost::RewriteForSqlite;
using pelmora::demohost::SplitSqlScript;
using pelmora::demohost::SqlRewriteError;

namespace {

std::wstring ReplaceAll(std::wstring text, std::wstring_view from, std::wstring_view to) {
    size_t count = 0;
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
        ++count;
    }
    EXPECT_GT(count, 0u) << "not found: " << testing::PrintToString(std::wstring(from));
    return text;
}

}  // namespace

TEST(RewriteForSqlite, Statements) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        // Nothing to adapt: the text stands, blanks and comments included.
        {L"SELECT  a ,b FROM t WHERE x != 0", L"SELECT  a ,b FROM t WHERE x != 0"},
        {L"", L""},
        // TOP becomes LIMIT after the statement's last token; a trailing blank stays last.
        {L"SELECT TOP 1 a FROM t ORDER BY b DESC, c ", L"SELECT a FROM t ORDER BY b DESC, c LIMIT 1 "},
        {L"select top 25 * from t", L"select * from t LIMIT 25"},
        {L"SELECT TOP (3) a FROM t", L"SELECT a FROM t LIMIT 3"},
        {L"SELECT DISTINCT TOP 2 a FROM t", L"SELECT DISTINCT a FROM t LIMIT 2"},
        {L"SELECT TOP 1 a FROM t;", L"SELECT a FROM t LIMIT 1;"},
        {L"SELECT TOP 1 a FROM t -- the first\n", L"SELECT a FROM t LIMIT 1 -- the first\n"},
        // In a subquery the LIMIT closes the subquery, not the statement.
        {L"SELECT a, ( SELECT TOP 1 u FROM s WHERE s.k = t.k ORDER BY p, id ) AS x FROM t",
         L"SELECT a, ( SELECT u FROM s WHERE s.k = t.k ORDER BY p, id LIMIT 1 ) AS x FROM t"},
        // Parentheses inside a TOP statement don't end it.
        {L"SELECT TOP 1 f(a) FROM t WHERE (x = 1)", L"SELECT f(a) FROM t WHERE (x = 1) LIMIT 1"},
        {L"SELECT TOP 2 a, (SELECT TOP 1 b FROM s) FROM t", L"SELECT a, (SELECT b FROM s LIMIT 1) FROM t LIMIT 2"},
        // Words, literals and comments that only look like TOP or dbo. are left alone.
        {L"SELECT 'TOP 1', \"dbo\".x, [top] FROM t /* dbo.VUDF_GetDoklad(a) */",
         L"SELECT 'TOP 1', \"dbo\".x, [top] FROM t /* dbo.VUDF_GetDoklad(a) */"},
        {L"SELECT topic, laptop FROM t", L"SELECT topic, laptop FROM t"},
        {L"SELECT 'it''s TOP 5' FROM t", L"SELECT 'it''s TOP 5' FROM t"},
        // The document number: the three parts one after another, NULL parts empty.
        {L"SELECT dbo.VUDF_GetDoklad(D.ZKRATKA, Z.CISLO, Z.POSTFIX) AS N FROM Z",
         L"SELECT (COALESCE(D.ZKRATKA, '') || COALESCE(Z.CISLO, '') || COALESCE(Z.POSTFIX, '')) AS N FROM Z"},
        {L"SELECT DBO.vudf_getdoklad( a , f(b, c) , 'x,y' ) FROM Z",
         L"SELECT (COALESCE(a, '') || COALESCE(f(b, c), '') || COALESCE('x,y', '')) FROM Z"},
        // Literals beyond ASCII are spelled as their UTF-8 bytes; the rest of the text stays.
        {L"SELECT 'D\u0159evo', 'a''\u017e', 'abc' FROM t WHERE x = '\u010c'",
         L"SELECT CAST(X'44C59965766F' AS TEXT), CAST(X'6127C5BE' AS TEXT), 'abc' FROM t WHERE x = "
         L"CAST(X'C48C' AS TEXT)"},
        {L"SELECT '\U0001F600'", L"SELECT CAST(X'F09F9880' AS TEXT)"},
        // Other dbo. prefixes are dropped.
        {L"SELECT * FROM dbo.Mena AS M JOIN dbo.[Doklad] D ON 1", L"SELECT * FROM Mena AS M JOIN [Doklad] D ON 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteForSqlite(c.in), c.out) << "in: " << testing::PrintToString(std::wstring(c.in));
}

TEST(RewriteForSqlite, RefusesWhatSqliteCannotExpress) {
    const wchar_t* cases[] = {
        L"SELECT TOP 10 PERCENT a FROM t",
        L"SELECT TOP 1 WITH TIES a FROM t ORDER BY a",
        L"SELECT TOP @n a FROM t",
        L"SELECT TOP (1 a FROM t",
        L"SELECT TOP 1 a FROM t UNION SELECT b FROM s",
        L"SELECT a FROM t UNION ALL SELECT TOP 1 b FROM s",
        L"SELECT dbo.VUDF_GetDoklad(a, b) FROM t",
        L"SELECT dbo.VUDF_GetDoklad(a, b, c, d) FROM t",
        L"SELECT dbo.VUDF_GetDoklad(a, , c) FROM t",
        L"SELECT dbo.VUDF_GetDoklad(a, b, c FROM t",
    };
    for (const wchar_t* sql : cases)
        EXPECT_THROW(RewriteForSqlite(sql), SqlRewriteError) << testing::PrintToString(std::wstring(sql));
}

// The program's own statements, rewritten: each change is made where it belongs and nowhere else.
TEST(RewriteForSqlite, TheProgramsStatements) {
    std::wstring company = ReplaceAll(pelmora::kCompanyQuery, L"SELECT TOP 1 ", L"SELECT ");
    company = ReplaceAll(company, L"BS.UID ", L"BS.UID LIMIT 1 ");
    EXPECT_EQ(RewriteForSqlite(pelmora::kCompanyQuery), company);

    std::wstring receivables = ReplaceAll(
        pelmora::kReceivablesQuery, L"dbo.VUDF_GetDoklad(DOKLAD.ZKRATKA, ZAP.DOKLAD_CISLO, ZAP.DOKLAD_POSTFIX)",
        L"(COALESCE(DOKLAD.ZKRATKA, '') || COALESCE(ZAP.DOKLAD_CISLO, '') || COALESCE(ZAP.DOKLAD_POSTFIX, ''))");
    receivables = ReplaceAll(receivables, L"( SELECT TOP 1 ", L"( SELECT ");
    receivables = ReplaceAll(receivables, L"ORDER BY PRIMARNI, UID )", L"ORDER BY PRIMARNI, UID LIMIT 1 )");
    EXPECT_EQ(RewriteForSqlite(pelmora::kReceivablesQuery), receivables);
}

TEST(SplitSqlScript, StatementsEndAtSemicolonsOutsideQuotesAndComments) {
    const std::wstring script =
        L"-- the schema\n"
        L"CREATE TABLE A (X TEXT DEFAULT ';');\n"
        L"/* ; */ INSERT INTO A VALUES ('a;b');\n"
        L"  ;\n"
        L"-- only a comment ;\n"
        L"SELECT 1";
    const std::vector<std::wstring> expected = {
        L"CREATE TABLE A (X TEXT DEFAULT ';')",
        L"INSERT INTO A VALUES ('a;b')",
        L"SELECT 1",
    };
    EXPECT_EQ(SplitSqlScript(script), expected);
}
