/*
 * Converts between locale-formatted texts and values: numbers with the user's decimal separator,
 * exact decimal sums of such numbers, and dates in a short date pattern. Number texts are
 * rewritten into C syntax by ToCSyntax and then read with from_chars. DecimalSum reuses that
 * rewrite to split a text into digits and a power of ten, adds them exactly in base-10^9 limbs,
 * and prints the result in the shape FormatGeneralNumber uses. ShortDateParser turns a pattern
 * into a token list once in its constructor; TryParse and Format then walk the same tokens, so one
 * parser serves many texts.
 */
#include "core/LocaleText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Error.h"

namespace pelmora {
namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The platform writes the blanks of a date separator as spaces, or no-break spaces in some locales.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\u00A0' || c == L'\u202F';
}

// A number text rewritten into from_chars syntax (C decimal point, no leading "+"), checked on the way.
// Returns false for anything that is not sign, digits, separator, digits, exponent.
template <typename Out>
bool ToCSyntax(std::wstring_view text, wchar_t decimalSeparator, Out& out) {
    // With ',', the text -1,5E3 becomes -1.5e3. A lone sign or separator has no digits and is
    // refused. A zero separator turns fractions off.
    const size_t n = text.size();
    size_t i = 0;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) {
        if (text[i] == L'-')
            out.push_back('-');
        ++i;
    }
    size_t intDigits = 0;
    while (i < n && IsDigit(text[i])) {
        out.push_back(static_cast<char>(text[i++]));
        ++intDigits;
    }
    size_t fracDigits = 0;
    if (i < n && decimalSeparator != L'\0' && text[i] == decimalSeparator) {
        ++i;
        // ",5" is read as 0,5 and "5," as 5, as the platform's own conversion does.
        if (i < n && IsDigit(text[i])) {
            if (intDigits == 0)
                out.push_back('0');
            out.push_back('.');
            while (i < n && IsDigit(text[i])) {
                out.push_back(static_cast<char>(text[i++]));
                ++fracDigits;
            }
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (i < n && (text[i] == L'E' || text[i] == L'e')) {
        out.push_back('e');
        ++i;
        if (i < n && (text[i] == L'+' || text[i] == L'-'))
            out.push_back(static_cast<char>(text[i++]));
        size_t expDigits = 0;
        while (i < n && IsDigit(text[i])) {
            out.push_back(static_cast<char>(text[i++]));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a thousands separator or a trailing blank, makes the whole text
    // invalid.
    return i == n;
}

// Fixed-capacity buffer for the common short texts; longer ones go to the heap.
class SmallChars {
public:
    // The first 64 characters go to local_. The 65th first copies them to heap_, and from then on
    // data() returns heap_.
    void push_back(char c) {
        if (size_ < sizeof(local_))
            local_[size_] = c;
        else {
            if (size_ == sizeof(local_))
                heap_.assign(local_, size_);
            heap_.push_back(c);
        }
        ++size_;
    }
    const char* data() const { return size_ <= sizeof(local_) ? local_ : heap_.data(); }
    size_t size() const { return size_; }

private:
    char local_[64];
    size_t size_ = 0;
    std::string heap_;
};

std::wstring Quoted(std::wstring_view text) {
    std::wstring s;
    s.reserve(text.size() + 2);
    s += L'\'';
    s += text;
    s += L'\'';
    return s;
}

// Unsigned integers in base 10^9, least significant limb first, without zero limbs on top.
using Limbs = std::vector<uint32_t>;
constexpr uint32_t kLimbBase = 1000000000;

// An empty Limbs is zero. Having no zero limb on top is what lets Compare judge by length first.
void Trim(Limbs& a) {
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// Whole groups of nine become zero limbs at the bottom, and the remainder becomes a factor of at
// most 10^8, so each product fits in 64 bits. For example, exponent 11 inserts one zero limb and
// multiplies by 100. A zero value or a non-positive exponent leaves a unchanged.
void MultiplyByPowerOfTen(Limbs& a, int exponent) {
    if (a.empty() || exponent <= 0)
        return;
    a.insert(a.begin(), static_cast<size_t>(exponent / 9), 0);
    uint32_t factor = 1;
    for (int i = 0; i < exponent % 9; ++i)
        factor *= 10;
    uint64_t carry = 0;
    for (uint32_t& limb : a) {
        const uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
        limb = static_cast<uint32_t>(product % kLimbBase);
        carry = product / kLimbBase;
    }
    if (carry)
        a.push_back(static_cast<uint32_t>(carry));
}

int Compare(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// Each limb sum stays below 2 × 10^9 and fits in 32 bits. Once past b's limbs with no carry, the
// remaining limbs cannot change, so the loop stops early.
void AddTo(Limbs& a, const Limbs& b) {
    if (a.size() < b.size())
        a.resize(b.size(), 0);
    uint32_t carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t sum = a[i] + carry + (i < b.size() ? b[i] : 0);
        carry = sum >= kLimbBase ? 1 : 0;
        a[i] = sum - carry * kLimbBase;
        if (i >= b.size() && !carry)
            break;
    }
    if (carry)
        a.push_back(carry);
}

// a -= b for a >= b.
void SubtractFrom(Limbs& a, const Limbs& b) {
    // Borrowing adds 10^9 to a limb, which still fits in 32 bits. Trim then drops the top limbs
    // that became zero, so subtracting equal values leaves a empty.
    uint32_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint32_t sub = (i < b.size() ? b[i] : 0) + borrow;
        borrow = a[i] < sub ? 1 : 0;
        a[i] = a[i] + borrow * kLimbBase - sub;
        if (i >= b.size() && !borrow)
            break;
    }
    Trim(a);
}

// Every limb but the top one is padded to nine digits: the limbs {5, 12} give 12000000005.
std::string DecimalDigits(const Limbs& a) {
    if (a.empty())
        return "0";
    std::string digits = std::to_string(a.back());
    for (size_t i = a.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(a[i]);
        digits.append(9 - limb.size(), '0');
        digits += limb;
    }
    return digits;
}

}  // namespace

// The rewrite is needed because from_chars knows only the C decimal point. ToCSyntax decides the
// syntax, from_chars the value, and an infinite result is refused like an unreadable text.
std::optional<double> TryParseLocaleNumber(std::wstring_view text, wchar_t decimalSeparator) {
    SmallChars chars;
    if (!ToCSyntax(text, decimalSeparator, chars))
        return std::nullopt;
    double value = 0;
    const char* end = chars.data() + chars.size();
    auto [ptr, ec] = std::from_chars(chars.data(), end, value, std::chars_format::general);
    // Out of range (1E+400, or 1E-400 below the smallest double) is not a number the program can use.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double ParseLocaleNumber(std::wstring_view text, const LocaleFormat& locale) {
    if (auto value = TryParseLocaleNumber(text, locale.decimalSeparator))
        return *value;
    throw ConversionError(Quoted(text) + L" is not a valid number");
}

// buffer must hold 32 characters. to_chars in general format with precision 15 chooses fixed or
// scientific notation as %g does; for example, 1e+20 is then written 1E+20.
size_t FormatGeneralNumber(double value, char decimalSeparator, char* buffer) {
    // Like the platform's "%.15G": 15 significant digits are what a double holds exactly, so that
    // 10,125 × 100 (1012,4999999999999 in binary) is written 1012,5.
    if (value == 0) {  // also -0, which the platform never writes
        buffer[0] = '0';
        return 1;
    }
    if (std::isnan(value)) {
        std::memcpy(buffer, "NAN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        std::memcpy(buffer, value < 0 ? "-INF" : "INF", value < 0 ? 4 : 3);
        return value < 0 ? 4 : 3;
    }
    auto result = std::to_chars(buffer, buffer + 32, value, std::chars_format::general, 15);
    size_t length = static_cast<size_t>(result.ptr - buffer);
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == '.')
            buffer[i] = decimalSeparator;
        else if (buffer[i] == 'e')
            buffer[i] = 'E';
    }
    return length;
}

std::wstring FormatGeneralNumber(double value, wchar_t decimalSeparator) {
    char buffer[32];
    // Formats with '.' and swaps the separator only while widening, so a separator outside the
    // char range is still written correctly.
    size_t length = FormatGeneralNumber(value, '.', buffer);
    std::wstring text(length, L'\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = buffer[i] == '.' ? decimalSeparator : static_cast<wchar_t>(buffer[i]);
    return text;
}

bool DecimalSum::Add(std::wstring_view text, wchar_t decimalSeparator) {
    // The same texts as TryParseLocaleNumber, which also refuses those beyond a double.
    if (!TryParseLocaleNumber(text, decimalSeparator))
        return false;
    SmallChars chars;
    // This rewrite cannot fail, because the text already passed TryParseLocaleNumber, which runs
    // the same rewrite.
    ToCSyntax(text, decimalSeparator, chars);
    const char* p = chars.data();
    const char* const end = p + chars.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // The text is digits × 10^exponent; leading zeros are dropped.
    std::string digits;
    long long exponent = 0;
    bool fraction = false;
    // The text 012.50 gives the digits 1250 with exponent -2, and 0.05 gives 5 with exponent -2.
    // Leading zeros are dropped, but every fraction digit lowers the exponent whether it was kept
    // or not.
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (!(digits.empty() && *p == '0'))
            digits += *p;
        if (fraction)
            --exponent;
    }
    if (p < end) {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        long long written = 0;
        for (; p < end; ++p)
            written = std::min(written * 10 + (*p - '0'), 1000000000LL);
        exponent += negativeExponent ? -written : written;
    }
    // A zero value leaves the sum, its sign and its scale unchanged.
    if (digits.empty())
        return true;  // zero

    Limbs value;
    for (size_t stop = digits.size(); stop > 0;) {
        const size_t start = stop >= 9 ? stop - 9 : 0;
        value.push_back(static_cast<uint32_t>(std::stoul(digits.substr(start, stop - start))));
        stop = start;
    }
    Trim(value);
    // A finite double lies within 10^±400 of a text's digits, so the exponent is small here.
    if (-exponent > scale_) {
        MultiplyByPowerOfTen(magnitude_, static_cast<int>(-exponent - scale_));
        scale_ = static_cast<int>(-exponent);
    } else {
        MultiplyByPowerOfTen(value, static_cast<int>(exponent + scale_));
    }
    // An empty magnitude_ is zero, so it takes the new value's sign. With unlike signs, the
    // smaller magnitude is subtracted from the larger, and the result keeps the larger one's sign.
    if (magnitude_.empty()) {
        magnitude_ = std::move(value);
        negative_ = negative;
    } else if (negative == negative_) {
        AddTo(magnitude_, value);
    } else if (Compare(magnitude_, value) >= 0) {
        SubtractFrom(magnitude_, value);
    } else {
        SubtractFrom(value, magnitude_);
        magnitude_ = std::move(value);
        negative_ = negative;
    }
    return true;
}

std::wstring DecimalSum::Text(wchar_t decimalSeparator) const {
    if (magnitude_.empty())
        return L"0";
    std::string digits = DecimalDigits(magnitude_);
    // The decimal exponent of the first digit.
    long long exponent = static_cast<long long>(digits.size()) - 1 - scale_;
    constexpr size_t kSignificant = 15;
    // Rounds half up to 15 significant digits. When every kept digit is 9, the carry turns them
    // into 1 followed by zeros and raises the exponent by one.
    if (digits.size() > kSignificant) {
        const bool up = digits[kSignificant] >= '5';
        digits.resize(kSignificant);
        if (up) {
            size_t i = kSignificant;
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    // Trailing zeros are dropped, so 1200 keeps only the digits 12, and the branches below pad it
    // back from the exponent.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::wstring text;
    if (negative_)
        text += L'-';
    auto append = [&text](std::string_view part) { text.append(part.begin(), part.end()); };
    // Switches notation at the same points as %G with 15 digits, and always writes at least two
    // exponent digits: 1,5 × 10^-5 is written 1,5E-05.
    if (exponent < -4 || exponent >= static_cast<long long>(kSignificant)) {
        text += static_cast<wchar_t>(digits[0]);
        if (digits.size() > 1) {
            text += decimalSeparator;
            append(std::string_view(digits).substr(1));
        }
        text += exponent < 0 ? L"E-" : L"E+";
        const std::string written = std::to_string(exponent < 0 ? -exponent : exponent);
        if (written.size() < 2)
            text += L'0';
        append(written);
    } else if (exponent < 0) {
        // Small values get leading zeros: the digits 5 with exponent -2 give 0,05.
        text += L'0';
        text += decimalSeparator;
        text.append(static_cast<size_t>(-exponent - 1), L'0');
        append(digits);
    } else {
        const size_t integerDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            append(digits);
            text.append(integerDigits - digits.size(), L'0');
        } else {
            append(std::string_view(digits).substr(0, integerDigits));
            text += decimalSeparator;
            append(std::string_view(digits).substr(integerDigits));
        }
    }
    return text;
}

bool IsValidDate(int year, int month, int day) {
    static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // Gregorian rule: a year divisible by 100 is a leap year only when it is also divisible by
    // 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Date pictures as the platform defines them: d, dd day; M, MM month; y, yy, yyyy year; text in
// single quotes ('' for a quote) and any other character stand for themselves. ddd/dddd (day
// names), MMM/MMMM (month names), g/gg (era) and more than five y are not numeric dates this
// reads, and make the pattern unsupported.
ShortDateParser::ShortDateParser(std::wstring_view pattern, int twoDigitYearMax) : twoDigitYearMax_(twoDigitYearMax) {
    int days = 0, months = 0, years = 0;
    bool unknown = false;
    // Neighbouring literal characters share one token and a run of blanks becomes one Blank token,
    // so d. M. yyyy gives Day, Literal '.', Blank, Month, Literal '.', Blank, Year.
    auto addLiteral = [this](wchar_t c) {
        if (IsBlank(c)) {
            if (tokens_.empty() || tokens_.back().kind != Kind::Blank)
                tokens_.push_back({Kind::Blank, 0, {}});
            return;
        }
        if (tokens_.empty() || tokens_.back().kind != Kind::Literal)
            tokens_.push_back({Kind::Literal, 0, {}});
        tokens_.back().text += c;
    };
    for (size_t i = 0; i < pattern.size();) {
        const wchar_t c = pattern[i];
        if (c == L'\'') {
            ++i;
            for (; i < pattern.size(); ++i) {
                if (pattern[i] == L'\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == L'\'') {
                        addLiteral(L'\'');
                        ++i;
                        continue;
                    }
                    break;
                }
                addLiteral(pattern[i]);
            }
            // Skips the closing quote. An unterminated quote takes the rest of the pattern as
            // literal text.
            ++i;
            continue;
        }
        if (c == L'd' || c == L'M' || c == L'y' || c == L'g') {
            int count = 0;
            // Counts the whole run of one letter, so dd is one two-digit day token, while ddd is
            // unknown rather than a day followed by a literal.
            while (i < pattern.size() && pattern[i] == c) {
                ++count;
                ++i;
            }
            if (c == L'd' && count <= 2) {
                tokens_.push_back({Kind::Day, count, {}});
                ++days;
            } else if (c == L'M' && count <= 2) {
                tokens_.push_back({Kind::Month, count, {}});
                ++months;
            } else if (c == L'y' && count <= 5) {
                tokens_.push_back({Kind::Year, count, {}});
                ++years;
            } else {
                unknown = true;
            }
            continue;
        }
        addLiteral(c);
        ++i;
    }
    // Exactly one day, one month and one year field are required. Otherwise TryParse and Format
    // return nothing for every input.
    supported_ = !unknown && days == 1 && months == 1 && years == 1;
}

std::optional<CalendarDate> ShortDateParser::TryParse(std::wstring_view text) const {
    if (!supported_)
        return std::nullopt;
    const size_t n = text.size();
    size_t pos = 0;
    // Reads between minDigits and maxDigits digits; false when fewer are there.
    auto readNumber = [&](size_t minDigits, size_t maxDigits, int& value) {
        size_t digits = 0;
        value = 0;
        while (digits < maxDigits && pos < n && IsDigit(text[pos])) {
            value = value * 10 + (text[pos++] - L'0');
            ++digits;
        }
        return digits >= minDigits;
    };
    auto skipBlanks = [&] {
        size_t start = pos;
        while (pos < n && IsBlank(text[pos]))
            ++pos;
        return pos - start;
    };

    CalendarDate date;
    for (const Token& token : tokens_) {
        switch (token.kind) {
            case Kind::Literal:
                if (text.substr(pos, token.text.size()) != token.text)
                    return std::nullopt;
                pos += token.text.size();
                break;
            case Kind::Blank:
                // A Blank token accepts any number of blanks, including none, so a text may omit
                // or repeat the pattern's blanks.
                skipBlanks();
                break;
            case Kind::Day:
                // Day and month read one or two digits whatever their token count, so both d and
                // dd accept 5 and 05.
                if (!readNumber(1, 2, date.day))
                    return std::nullopt;
                break;
            case Kind::Month:
                if (!readNumber(1, 2, date.month))
                    return std::nullopt;
                break;
            case Kind::Year:
                if (token.count <= 2) {
                    // "y" has no leading zero, "yy" always two digits; both are years of the
                    // hundred that ends with twoDigitYearMax.
                    int yy = 0;
                    if (!readNumber(token.count == 1 ? 1 : 2, 2, yy))
                        return std::nullopt;
                    // With twoDigitYearMax 2049, the text 49 gives 2049, while 50 gives 2050,
                    // which exceeds the maximum and becomes 1950.
                    date.year = twoDigitYearMax_ / 100 * 100 + yy;
                    if (date.year > twoDigitYearMax_)
                        date.year -= 100;
                } else {
                    // Four digits, or three: the platform writes the year 100 as "100". Fewer
                    // would be taken for a two-digit year by a reader, so they are refused.
                    const size_t digits = token.count < 4 ? 4 : static_cast<size_t>(token.count);
                    // yyy and yyyy accept three or four digits; yyyyy accepts four or five.
                    if (!readNumber(digits - 1, digits, date.year))
                        return std::nullopt;
                }
                break;
        }
    }
    // Field ranges are checked only here, so day 31 in a 30-day month fails even after the whole
    // pattern matched.
    if (!IsValidDate(date.year, date.month, date.day))
        return std::nullopt;
    if (pos == n)
        return date;

    // A date-time reads as its date: blanks, then hours, minutes and optional seconds separated
    // by ":" (or "." in some locales), then an optional AM/PM designator such as "PM" or "odp.".
    if (skipBlanks() == 0)
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    // The time is checked but then discarded; at least one blank must separate it from the date.
    if (!readNumber(1, 2, hour) || pos >= n || (text[pos] != L':' && text[pos] != L'.'))
        return std::nullopt;
    const wchar_t timeSeparator = text[pos++];
    if (!readNumber(2, 2, minute))
        return std::nullopt;
    // Seconds are read only when the separator is followed by a digit. A trailing separator is
    // left in place and fails the checks below.
    if (pos + 1 < n && text[pos] == timeSeparator && IsDigit(text[pos + 1])) {
        ++pos;
        if (!readNumber(2, 2, second))
            return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    if (pos == n)
        return date;
    if (skipBlanks() == 0 || pos == n)
        return std::nullopt;
    // The designator follows a blank and may hold ASCII letters, dots and any non-blank character
    // from 0x80 on; its wording is not checked.
    for (; pos < n; ++pos) {
        const wchar_t c = text[pos];
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= 0x80 && !IsBlank(c));
        if (!letter && c != L'.')
            return std::nullopt;
    }
    return date;
}

CalendarDate ShortDateParser::Parse(std::wstring_view text) const {
    if (auto date = TryParse(text))
        return *date;
    throw ConversionError(Quoted(text) + L" is not a valid date");
}

std::optional<std::wstring> ShortDateParser::Format(const CalendarDate& date) const {
    if (!supported_ || !IsValidDate(date.year, date.month, date.day))
        return std::nullopt;
    std::wstring out;
    // Pads to the token's count, so d writes 5 and dd writes 05. A Blank token is always written
    // as one plain space.
    auto number = [&out](int value, int width) {
        std::wstring digits = std::to_wstring(value);
        if (static_cast<int>(digits.size()) < width)
            out.append(width - digits.size(), L'0');
        out += digits;
    };
    for (const Token& token : tokens_) {
        switch (token.kind) {
            case Kind::Literal:
                out += token.text;
                break;
            case Kind::Blank:
                out += L' ';
                break;
            case Kind::Day:
                number(date.day, token.count);
                break;
            case Kind::Month:
                number(date.month, token.count);
                break;
            case Kind::Year:
                // Two-digit year tokens keep only year % 100; three-digit ones are widened to four
                // digits.
                if (token.count <= 2)
                    number(date.year % 100, token.count);
                else
                    number(date.year, token.count < 4 ? 4 : token.count);
                break;
        }
    }
    return out;
}

CalendarDate ParseShortDate(std::wstring_view text, const LocaleFormat& locale) {
    // Builds a parser on every call; reading many texts costs less with one ShortDateParser kept,
    // as BuildExportOverview does.
    return ShortDateParser(locale).Parse(text);
}

}  // namespace pelmora
