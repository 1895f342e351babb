/*
 * Checks the helpers that turn database texts into typed values. ParseMoney reads exact decimal
 * text into integer ten-thousandths; ParseInteger covers the full int64 range; ParseSqlDate is
 * strict about its format. Column types come from the declared type or, for computed columns, from
 * the values fetched. ConvertValue raises an error that names both the value and the column when a
 * text does not fit.
 */
#include "demohost/SqlValues.h"

#include <gtest/gtest.h>

#include "core/Error.h"

using namespace pelmora::demohost;

// One unit is a ten-thousandth, so "10.25" gives 102500. Digits beyond the fourth decimal place
// round half away from zero, so 0.00005 gives 1 and 0.00004999 gives 0.
TEST(SqlValues, ParseMoneyInTenThousandths) {
    struct Case {
        const wchar_t* text;
        std::optional<int64_t> units;
    };
    // The largest accepted amount, 922337203685477.5807, is exactly INT64_MAX units; one unit
    // more, or an exponent that overflows, gives nullopt. Blanks, commas and "inf" are refused.
    const Case cases[] = {
        {L"0", 0},
        {L"1500", 15000000},
        {L"1500.0", 15000000},
        {L"10.25", 102500},
        {L"-12.5", -125000},
        {L"+3", 30000},
        {L"999.999", 9999990},  // exact from the text, no binary rounding
        {L"0.0005", 5},
        {L"0.00005", 1},  // half a unit rounds away from zero
        {L"-0.00005", -1},
        {L"0.00004999", 0},
        {L"1.0e+3", 10000000},
        {L"2.5E-3", 25},
        {L".5", 5000},
        {L"922337203685477.5807", INT64_MAX},
        {L"922337203685477.5808", std::nullopt},  // beyond the currency range
        {L"1.0e+20", std::nullopt},
        {L"", std::nullopt},
        {L"-", std::nullopt},
        {L"1,5", std::nullopt},
        {L"12a", std::nullopt},
        {L"1e", std::nullopt},
        {L" 1", std::nullopt},
        {L"inf", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMoney(c.text), c.units) << testing::PrintToString(std::wstring(c.text));
}

// Leading zeros are accepted ("0308" gives 308). A decimal point, an empty text or one past
// INT64_MAX gives nullopt.
TEST(SqlValues, ParseInteger) {
    EXPECT_EQ(ParseInteger(L"42"), 42);
    EXPECT_EQ(ParseInteger(L"-7"), -7);
    EXPECT_EQ(ParseInteger(L"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInteger(L"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(ParseInteger(L"9223372036854775808"), std::nullopt);
    EXPECT_EQ(ParseInteger(L"1.0"), std::nullopt);
    EXPECT_EQ(ParseInteger(L""), std::nullopt);
    EXPECT_EQ(ParseInteger(L"0308"), 308);
}

// Only yyyy-mm-dd with two-digit fields is accepted, optionally followed by hh:mm or hh:mm:ss.
// Fractions of a second are dropped, not rounded: .997 leaves 59 seconds. 1900-02-29 is refused by
// the century rule of leap years.
TEST(SqlValues, ParseSqlDate) {
    struct Case {
        const wchar_t* text;
        // The fields are year, month, day, hour, minute and second, with the time zero for a bare
        // date.
        std::optional<SqlDate> date;
    };
    const Case cases[] = {
        {L"2024-03-05", SqlDate{2024, 3, 5, 0, 0, 0}},
        {L"2024-02-29", SqlDate{2024, 2, 29, 0, 0, 0}},
        {L"2024-03-05 10:30:00", SqlDate{2024, 3, 5, 10, 30, 0}},
        {L"2024-03-05T23:59:59.997", SqlDate{2024, 3, 5, 23, 59, 59}},
        {L"2024-03-05 10:30", SqlDate{2024, 3, 5, 10, 30, 0}},
        {L"2023-02-29", std::nullopt},
        {L"1900-02-29", std::nullopt},
        {L"2024-13-01", std::nullopt},
        {L"2024-04-31", std::nullopt},
        {L"2024-3-5", std::nullopt},
        {L"2024-03-05 24:00:00", std::nullopt},
        {L"2024-03-05 10:30:00.", std::nullopt},
        {L"2024-03-05x", std::nullopt},
        {L"5. 3. 2024", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSqlDate(c.text), c.date) << testing::PrintToString(std::wstring(c.text));
}

// Declared names match in any case. An empty declaration and BLOB fall back to Text; every exact
// numeric or floating type maps to Money.
TEST(SqlValues, TypeFromDeclaration) {
    struct Case {
        const wchar_t* declared;
        ColumnType type;
    };
    const Case cases[] = {
        {L"DATE", ColumnType::Date},          {L"datetime", ColumnType::Date},  {L"SMALLDATETIME", ColumnType::Date},
        {L"INTEGER", ColumnType::Integer},    {L"bigint", ColumnType::Integer}, {L"VARCHAR(20)", ColumnType::Text},
        {L"NVARCHAR(100)", ColumnType::Text}, {L"TEXT", ColumnType::Text},      {L"CHAR(1)", ColumnType::Text},
        {L"REAL", ColumnType::Money},         {L"MONEY", ColumnType::Money},    {L"DECIMAL(19,4)", ColumnType::Money},
        {L"NUMERIC", ColumnType::Money},      {L"FLOAT", ColumnType::Money},    {L"", ColumnType::Text},
        {L"BLOB", ColumnType::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeFromDeclaration(c.declared), c.type) << testing::PrintToString(std::wstring(c.declared));
}

TEST(SqlValues, ComputedColumnsAreTypedByTheirValues) {
    auto computed = [](std::vector<std::wstring> texts, std::vector<unsigned char> nulls = {},
                       bool firstIsText = false) {
        FetchedColumn c;
        c.name = L"X";
        c.computed = true;
        c.firstValueIsText = firstIsText;
        c.texts = std::move(texts);
        // With no null flags given, every row counts as non-null; the flags must match the texts
        // in length.
        c.nulls = nulls.empty() ? std::vector<unsigned char>(c.texts.size(), 0) : std::move(nulls);
        return c;
    };
    // Amounts from the database's floating point: "1500.0" marks a real number even when whole.
    EXPECT_EQ(TypeOfColumn(computed({L"1500.0", L"10.25"})), ColumnType::Money);
    // The null row's empty text is not held against the column, so it is typed by "1500.0" alone.
    EXPECT_EQ(TypeOfColumn(computed({L"", L"1500.0"}, {1, 0})), ColumnType::Money);
    EXPECT_EQ(TypeOfColumn(computed({L"1", L"2"})), ColumnType::Integer);
    // A single fractional value is enough to make the whole column Money instead of Integer.
    EXPECT_EQ(TypeOfColumn(computed({L"1", L"2.5"})), ColumnType::Money);
    EXPECT_EQ(TypeOfColumn(computed({L"FV240001", L"12"})), ColumnType::Text);
    // A text that happens to look like a number stays a text when the database says so.
    EXPECT_EQ(TypeOfColumn(computed({L"20240001"}, {}, true)), ColumnType::Text);

    // A declared column takes its type from the declaration, even when its values would read as
    // integers.
    FetchedColumn declared = computed({L"12"});
    declared.computed = false;
    declared.declaredType = L"VARCHAR(20)";
    EXPECT_EQ(TypeOfColumn(declared), ColumnType::Text);
}

TEST(SqlValues, ConvertValueNamesTheValueAndTheColumnWhenItDoesNotFit) {
    FetchedColumn c;
    c.name = L"DPH_DATUM";
    c.texts = {L"2024-03-05", L"", L"31.2.2024"};
    c.nulls = {0, 1, 0};
    EXPECT_EQ(ConvertValue(c, ColumnType::Date, 0).kind, SqlValue::Kind::Date);
    // A null row converts to Null whatever type is asked for.
    EXPECT_EQ(ConvertValue(c, ColumnType::Date, 1).kind, SqlValue::Kind::Null);
    try {
        ConvertValue(c, ColumnType::Date, 2);
        // ADD_FAILURE is reached only if ConvertValue returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const pelmora::Error& e) {
        EXPECT_NE(e.Message().find(L"31.2.2024"), std::wstring::npos);
        EXPECT_NE(e.Message().find(L"DPH_DATUM"), std::wstring::npos);
    }
}
