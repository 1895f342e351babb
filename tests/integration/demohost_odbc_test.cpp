// The stand-in host's database layer under Wine, without COM: the program's two statements,
// rewritten, run on a small SQLite fixture through the real ODBC driver, and the values come
// back typed as the host hands them over.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/ReceivablesSql.h"
#include "demohost/EmbeddedSql.h"
#include "demohost/HostCom.h"
#include "demohost/Odbc.h"
#include "demohost/SqlRewrite.h"
#include "host/ComUtil.h"

using namespace pelmora::demohost;
using pelmora::HostError;
using pelmora::Variant;
using pelmora::VariantArray;

namespace {

// The bank connections are inserted out of UID order, and their PRIMARNI values make ascending
// and descending order pick different rows, so that a LIMIT in the wrong place or a wrong
// order shows.
const wchar_t kFixture[] =
    LR"sql(
INSERT INTO FirmaSet (UID, ICO, NAZEV) VALUES (9001, '12345678', 'Fixture s.r.o.');
INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (31, 9001, 0, 'own-secondary', '0100'),
    (33, 9001, 1, 'own-primary-high-uid', '0300'),
    (32, 9001, 1, 'own-primary-low-uid', '0800'),
    (21, 101, 1, 'customer-primary', '0100'),
    (23, 101, 0, 'customer-other-high-uid', '0300'),
    (22, 101, 0, 'customer-other-low-uid', '0800');
INSERT INTO Doklad (UID, ZKRATKA) VALUES (1, 'FV');
INSERT INTO AdresarFirem (UID, NAZEV, ICO, MISTO) VALUES
    (101, 'Odběratel "Č", s.r.o.', '11111111', 'Brno'),
    (102, 'Bez účtu', NULL, NULL);
INSERT INTO ZavazekPohledavka (UID, PZ, DOKLAD_UID, DOKLAD_CISLO, DOKLAD_POSTFIX, VAR_SYMBOL, KON_SYMBOL,
    DATUM_VYSTAVENI, DPH_DATUM, DATUM_SPLATNOSTI, CELKEM, MENA_CASTKA, MENA_UID, FIRMA_UID) VALUES
    (1, 'P', 1, '0001', NULL, '20240001', NULL, '2024-03-05', NULL, '2024-03-19', 1000, 0, 1, 101),
    (2, 'P', NULL, '0002', 'B', '20240002', '0308', '2024-03-06', '2024-03-06', '2024-03-20', 121, 5, 2, 102),
    (3, 'Z', 1, '0003', NULL, '20240003', '0308', '2024-03-07', '2024-03-07', '2024-03-21', 500, 0, 1, 101);
INSERT INTO ZavazekPohledavkaVazba (UID, ZP_UID, UHRAZENO, UHRAZENO_CIZI) VALUES
    (11, 1, 0, 0), (12, 2, 0, 1.5), (13, 3, 0, 0);
)sql";

class DemoHostOdbc : public testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
        path_ = std::wstring(folder) + L"pelmora-odbc-" + std::to_wstring(GetCurrentProcessId()) + L".db";
        DeleteFileW(path_.c_str());
        db_ = std::make_unique<OdbcConnection>(SqliteConnectionString(OdbcDatabasePath(path_)));
        for (const wchar_t* script : {kSchemaSql, kFixture}) {
            for (const std::wstring& statement : SplitSqlScript(script))
                db_->Execute(RewriteForSqlite(statement));
        }
    }
    void TearDown() override {
        db_.reset();
        DeleteFileW(path_.c_str());
    }

    // Runs a statement and hands back the host's variant array.
    Variant Rows(const std::wstring& sql, size_t* count = nullptr) {
        QueryResult result = db_->Query(RewriteForSqlite(sql));
        if (count)
            *count = result.rows;
        Variant rows;
        RowsToVariant(result, rows.out());
        return rows;
    }

    std::wstring path_;
    std::unique_ptr<OdbcConnection> db_;
};

void ExpectText(const VARIANT& v, const std::wstring& text) {
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(v.bstrVal, SysStringLen(v.bstrVal)), text);
}

void ExpectMoney(const VARIANT& v, LONGLONG tenThousandths) {
    ASSERT_EQ(v.vt, VT_CY);
    EXPECT_EQ(v.cyVal.int64, tenThousandths);
}

void ExpectDate(const VARIANT& v, WORD year, WORD month, WORD day) {
    ASSERT_EQ(v.vt, VT_DATE);
    SYSTEMTIME st = {};
    ASSERT_TRUE(VariantTimeToSystemTime(v.date, &st));
    EXPECT_EQ(st.wYear, year);
    EXPECT_EQ(st.wMonth, month);
    EXPECT_EQ(st.wDay, day);
}

}  // namespace

TEST_F(DemoHostOdbc, TheReceivablesQuery) {
    size_t count = 0;
    Variant rows = Rows(pelmora::kReceivablesQuery, &count);
    ASSERT_EQ(count, 2u);  // the payable is left out; a LIMIT on the whole query would leave one
    VariantArray all(rows.get());
    ASSERT_EQ(all.Count(), 2);

    VariantArray first(all.At(0));
    ASSERT_EQ(first.Count(), 28);
    ExpectText(first.At(0), L"FV0001");
    ExpectText(first.At(1), L"TROJDOKLAD");
    ExpectText(first.At(2), L"20240001");  // a text column stays text although it holds digits
    EXPECT_EQ(first.At(4).vt, VT_NULL);
    ExpectDate(first.At(6), 2024, 3, 5);
    EXPECT_EQ(first.At(8).vt, VT_NULL);  // no VAT date
    ExpectDate(first.At(10), 2024, 3, 19);
    ExpectMoney(first.At(12), 10000000);  // a whole amount is still currency
    ExpectMoney(first.At(14), 10000000);
    ExpectText(first.At(16), L"CZK");
    ExpectText(first.At(18), L"Odb\u011bratel \"\u010c\", s.r.o.");
    ExpectText(first.At(22), L"customer-other-low-uid");  // ascending PRIMARNI, then UID
    ExpectText(first.At(24), L"0800");
    ExpectText(first.At(26), L"Brno");
    ExpectText(first.At(27), L"MISTO_PRIJEMCE");

    VariantArray second(all.At(1));
    ExpectText(second.At(0), L"0002B");  // no series: the number and the postfix
    ExpectMoney(second.At(12), 50000);   // the foreign amount
    ExpectMoney(second.At(14), 35000);   // 5 - 1.5
    ExpectText(second.At(16), L"EUR");
    EXPECT_EQ(second.At(20).vt, VT_NULL);
    EXPECT_EQ(second.At(22).vt, VT_NULL);  // no bank connection
    EXPECT_EQ(second.At(24).vt, VT_NULL);
    EXPECT_EQ(second.At(26).vt, VT_NULL);
}

TEST_F(DemoHostOdbc, TheCompanyQuery) {
    size_t count = 0;
    Variant rows = Rows(pelmora::kCompanyQuery, &count);
    ASSERT_EQ(count, 1u);
    VariantArray row(VariantArray(rows.get()).At(0));
    ASSERT_EQ(row.Count(), 8);
    ExpectText(row.At(0), L"12345678");
    ExpectText(row.At(2), L"Fixture s.r.o.");
    ExpectText(row.At(4), L"own-primary-low-uid");  // descending PRIMARNI, then ascending UID
    ExpectText(row.At(6), L"0800");
    ExpectText(row.At(7), L"BANKOVNI_KOD");
}

// The driver describes a computed column by its first row only; the host types it by all.
TEST_F(DemoHostOdbc, ComputedColumnsAreTypedByAllTheirValues) {
    Variant rows = Rows(
        L"SELECT CASE WHEN UID = 1 THEN NULL ELSE CELKEM END AS X, UID * 2 AS N, "
        L"DOKLAD_CISLO || '' AS T FROM ZavazekPohledavka ORDER BY UID");
    VariantArray all(rows.get());
    ASSERT_EQ(all.Count(), 3);
    EXPECT_EQ(VariantArray(all.At(0)).At(0).vt, VT_NULL);
    ExpectMoney(VariantArray(all.At(1)).At(0), 1210000);
    const VARIANT& n = VariantArray(all.At(2)).At(2);
    ASSERT_EQ(n.vt, VT_I4);
    EXPECT_EQ(n.lVal, 6);
    ExpectText(VariantArray(all.At(2)).At(4), L"0003");
}

// Values are read in buffers of a few hundred characters; a longer one, in the first row or
// after others, arrives whole, and so do the rows after it.
TEST_F(DemoHostOdbc, LongCzechTextsArriveWhole) {
    std::wstring text;
    for (int i = 0; i < 700; ++i)
        text += L"\u0159\u017elu\u0165ou\u010dk\u00fd";
    Variant first = Rows(L"SELECT '" + text + L"' AS T, 1 AS N");
    ExpectText(VariantArray(VariantArray(first.get()).At(0)).At(0), text);

    Variant rows =
        Rows(L"SELECT 'kr\u00e1tk\u00fd' AS T, NULL AS N UNION ALL SELECT '" + text + L"', 2 UNION ALL SELECT NULL, 3");
    VariantArray all(rows.get());
    ASSERT_EQ(all.Count(), 3);
    ExpectText(VariantArray(all.At(0)).At(0), L"kr\u00e1tk\u00fd");
    EXPECT_EQ(VariantArray(all.At(0)).At(2).vt, VT_NULL);
    ExpectText(VariantArray(all.At(1)).At(0), text);
    EXPECT_EQ(VariantArray(all.At(1)).At(2).lVal, 2);
    EXPECT_EQ(VariantArray(all.At(2)).At(0).vt, VT_NULL);
    EXPECT_EQ(VariantArray(all.At(2)).At(2).lVal, 3);
}

TEST_F(DemoHostOdbc, AFailingStatementGivesTheDriversMessage) {
    try {
        db_->Query(L"SELECT * FROM Nic");
        ADD_FAILURE() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Result(), kErrorSql);
        EXPECT_NE(e.Message().find(L"no such table: Nic"), std::wstring::npos) << e.what();
    }
}

// A date column holding something that is not a date is an error naming it, not a wrong value.
TEST_F(DemoHostOdbc, AValueThatDoesNotFitItsColumnIsAnError) {
    db_->Execute(L"CREATE TABLE T (D DATE)");
    db_->Execute(L"INSERT INTO T VALUES ('5. 3. 2024')");
    QueryResult result = db_->Query(L"SELECT D FROM T");
    Variant rows;
    try {
        RowsToVariant(result, rows.out());
        ADD_FAILURE() << "no error";
    } catch (const pelmora::Error& e) {
        EXPECT_NE(e.Message().find(L"5. 3. 2024"), std::wstring::npos) << e.what();
    }
    EXPECT_EQ(rows.get().vt, VT_EMPTY);
}
