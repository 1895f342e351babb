/*
 * Decides each result column's type and converts its texts into typed SqlValues. A table column is
 * typed by substring tests on its declared type. A computed column is typed from its values,
 * trying ParseInteger, then ParseMoney. ConvertValue then parses one row with the parser for the
 * chosen type and throws Error when the text does not fit; no parser accepts surrounding spaces.
 */
#include "demohost/SqlValues.h"

#include <limits>

#include "core/Error.h"

namespace pelmora::demohost {
namespace {

std::wstring Upper(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& c : out) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return out;
}

bool Contains(const std::wstring& s, std::wstring_view part) {
    return s.find(part) != std::wstring::npos;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Reads exactly `width` digits at `pos`.
bool ReadDigits(std::wstring_view s, size_t& pos, size_t width, int& value) {
    if (pos + width > s.size())
        return false;
    value = 0;
    for (size_t i = 0; i < width; ++i) {
        if (!IsDigit(s[pos + i]))
            return false;
        value = value * 10 + (s[pos + i] - L'0');
    }
    pos += width;
    return true;
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, which ParseSqlDate checks before calling.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

}  // namespace

// The tests run in this order and the first match wins: DATETIME is a date through TIME, BIGINT an
// integer, VARCHAR text, DECIMAL(19,4) currency. Any declared type that merely contains INT counts
// as an integer.
ColumnType TypeFromDeclaration(std::wstring_view declared) {
    const std::wstring t = Upper(declared);
    if (Contains(t, L"DATE") || Contains(t, L"TIME"))
        return ColumnType::Date;
    if (Contains(t, L"INT"))
        return ColumnType::Integer;
    if (Contains(t, L"CHAR") || Contains(t, L"TEXT") || Contains(t, L"CLOB"))
        return ColumnType::Text;
    for (const wchar_t* money : {L"MONEY", L"REAL", L"FLOA", L"DOUB", L"DEC", L"NUM"}) {
        if (Contains(t, money))
            return ColumnType::Money;
    }
    return ColumnType::Text;
}

// NULL rows are skipped, and rows beyond a shorter nulls vector count as not NULL. Example: values
// 3 and 4.5 give Money, 3 and x give Text. A column with no rows, or only NULL rows, comes out
// Integer.
ColumnType TypeOfColumn(const FetchedColumn& column) {
    if (!column.computed)
        return TypeFromDeclaration(column.declaredType);
    if (column.firstValueIsText)
        return ColumnType::Text;
    bool allIntegers = true;
    for (size_t i = 0; i < column.texts.size(); ++i) {
        if (i < column.nulls.size() && column.nulls[i])
            continue;
        if (ParseInteger(column.texts[i]))
            continue;
        if (!ParseMoney(column.texts[i]))
            return ColumnType::Text;
        allIntegers = false;
    }
    return allIntegers ? ColumnType::Integer : ColumnType::Money;
}

std::optional<int64_t> ParseInteger(std::wstring_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    uint64_t value = 0;
    // The largest magnitude allowed is 2^63 for a negative number, so -9223372036854775808 parses,
    // and 2^63 - 1 otherwise.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        const unsigned digit = text[i] - L'0';
        // value * 10 + digit exceeds limit exactly when value > (limit - digit) / 10, so this
        // check runs before the multiplication can overflow.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative)
        return value == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

std::optional<int64_t> ParseMoney(std::wstring_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+'))
        i = 1;
    std::wstring digits;  // the significant digits; the value is digits * 10^exponent
    long exponent = 0;
    bool anyDigit = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        anyDigit = true;
        // Leading zeros are dropped so that the length of digits bounds the magnitude.
        if (!digits.empty() || text[i] != L'0')
            digits += text[i];
    }
    if (i < text.size() && text[i] == L'.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            anyDigit = true;
            // Each fractional digit lowers the exponent, zeros included: 0.05 gives digits 5 and
            // exponent -2.
            --exponent;
            if (!digits.empty() || text[i] != L'0')
                digits += text[i];
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == L'-';
        if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
            ++i;
        if (i == text.size())
            return std::nullopt;
        long e = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            e = e < 100000 ? e * 10 + (text[i] - L'0') : e;
        exponent += negativeExponent ? -e : e;
    }
    if (i != text.size())
        return std::nullopt;

    // Example: -12.5 has digits 125 and exponent -1, so shift is 3 and the result is -125000.
    const long shift = exponent + 4;  // to units of 1/10000
    bool roundUp = false;
    if (shift >= 0) {
        // More than 19 digits cannot fit. A zero value has no digits and may take any shift, so
        // 0e99999 gives 0.
        if (digits.size() + static_cast<size_t>(shift) > 19 && !digits.empty())
            return std::nullopt;
        if (!digits.empty())
            digits.append(static_cast<size_t>(shift), L'0');
    } else {
        const size_t drop = static_cast<size_t>(-shift);
        if (drop > digits.size()) {
            digits.clear();  // below half a unit
        } else {
            // The first dropped digit decides the rounding. 0.00005 gives digits 5 with shift -1
            // and rounds up to 1, while 0.000049 gives 0.
            roundUp = digits[digits.size() - drop] >= L'5';
            digits.resize(digits.size() - drop);
        }
    }
    // Nineteen decimal digits fit in uint64 without overflow; the int64 bound is checked after
    // rounding.
    if (digits.size() > 19)
        return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : digits)
        value = value * 10 + static_cast<unsigned>(c - L'0');
    if (roundUp)
        ++value;
    if (value > uint64_t(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    // The range is symmetric: at most int64's maximum in either sign.
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

std::optional<SqlDate> ParseSqlDate(std::wstring_view text) {
    SqlDate d;
    size_t pos = 0;
    // The chain stops at the first failure, and each separator is read only after pos is checked
    // against the size.
    if (!ReadDigits(text, pos, 4, d.year) || pos >= text.size() || text[pos++] != L'-' ||
        !ReadDigits(text, pos, 2, d.month) || pos >= text.size() || text[pos++] != L'-' ||
        !ReadDigits(text, pos, 2, d.day))
        return std::nullopt;
    // The month is checked before DaysInMonth indexes its table, and four digits cap the year at
    // 9999.
    if (d.year < 100 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month))
        return std::nullopt;
    if (pos == text.size())
        return d;
    if (text[pos] != L' ' && text[pos] != L'T')
        return std::nullopt;
    ++pos;
    if (!ReadDigits(text, pos, 2, d.hour) || pos >= text.size() || text[pos++] != L':' ||
        !ReadDigits(text, pos, 2, d.minute))
        return std::nullopt;
    // Seconds are optional and stay 0. A fraction needs at least one digit, and its digits are
    // read past but not kept.
    if (pos < text.size() && text[pos] == L':') {
        ++pos;
        if (!ReadDigits(text, pos, 2, d.second))
            return std::nullopt;
        if (pos < text.size() && text[pos] == L'.') {
            const size_t start = ++pos;
            while (pos < text.size() && IsDigit(text[pos]))
                ++pos;
            if (pos == start)
                return std::nullopt;
        }
    }
    // Hours and minutes are range-checked only here. Anything left over, such as a zone suffix, is
    // refused.
    if (pos != text.size() || d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

// texts.at throws std::out_of_range for a row beyond the column. A Text result views column.texts,
// so it stays valid only while that column lives unchanged.
SqlValue ConvertValue(const FetchedColumn& column, ColumnType type, size_t row) {
    SqlValue v;
    if (row < column.nulls.size() && column.nulls[row])
        return v;
    const std::wstring& text = column.texts.at(row);
    // Builds the Error without throwing it, so each case throws at its own point; the message
    // quotes the text and the column name.
    auto fail = [&](const wchar_t* what) {
        return Error(L"Hodnota \u201e" + text + L"\u201c ve sloupci " + column.name + L" nen\u00ed " + what + L".");
    };
    switch (type) {
        case ColumnType::Text:
            v.kind = SqlValue::Kind::Text;
            v.text = text;
            break;
        case ColumnType::Integer:
            if (auto n = ParseInteger(text)) {
                v.kind = SqlValue::Kind::Integer;
                v.number = *n;
            } else {
                throw fail(L"cel\u00e9 \u010d\u00edslo");
            }
            break;
        case ColumnType::Money:
            if (auto n = ParseMoney(text)) {
                v.kind = SqlValue::Kind::Money;
                v.number = *n;
            } else {
                throw fail(L"\u010d\u00e1stka");
            }
            break;
        case ColumnType::Date:
            if (auto d = ParseSqlDate(text)) {
                v.kind = SqlValue::Kind::Date;
                v.date = *d;
            } else {
                throw fail(L"datum");
            }
            break;
    }
    return v;
}

}  // namespace pelmora::demohost
