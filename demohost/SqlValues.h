#pragma once
// How the stand-in host types the values that it reads from its database: SQLite keeps few
// types, the program expects what a SQL Server host hands over (dates, currency, integers,
// texts). Portable: no <windows.h>.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::demohost {

enum class ColumnType { Text, Integer, Money, Date };

struct SqlDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const SqlDate&) const = default;
};

// One result column as read from the database: every value as text, in row order.
struct FetchedColumn {
    std::wstring name;
    std::wstring declaredType;      // as the table declares it; empty for a computed column
    bool computed = false;          // no table column behind it (an expression)
    bool firstValueIsText = false;  // the database said that the first row's value is a text
    std::vector<std::wstring> texts;
    std::vector<unsigned char> nulls;  // 1 where the value is NULL
};

// A table column's type from its declared type: DATE/TIME dates; INT integers; CHAR, TEXT,
// CLOB texts; MONEY, REAL, FLOAT, DOUBLE, DECIMAL, NUMERIC currency; anything else text.
ColumnType TypeFromDeclaration(std::wstring_view declared);

// A computed column's type from its values: text when the database said that its first value
// is a text; otherwise integer when every value is a whole number written without a point,
// currency when every value is a number, text else.
ColumnType TypeOfColumn(const FetchedColumn& column);

std::optional<int64_t> ParseInteger(std::wstring_view text);
// A decimal number ("-12.5", "1500.0", "1.0e+20") in units of 1/10000, rounded half away from
// zero; nullopt for anything else or outside the currency range.
std::optional<int64_t> ParseMoney(std::wstring_view text);
// "YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fff]]" or "THH:MM[:SS[.fff]]"; the date
// must exist (years 100 to 9999).
std::optional<SqlDate> ParseSqlDate(std::wstring_view text);

// One value converted to its column's type.
struct SqlValue {
    enum class Kind { Null, Integer, Money, Date, Text } kind = Kind::Null;
    int64_t number = 0;  // Integer; Money in units of 1/10000
    SqlDate date;
    std::wstring_view text;
};

// Throws Error naming the value and the column when the text is not of the column's type.
SqlValue ConvertValue(const FetchedColumn& column, ColumnType type, size_t row);

}  // namespace pelmora::demohost
