#pragma once
// Number and date texts in the user's locale. Cells of the receivables list are the platform's
// own variant-to-text conversions; the export and the overview read them back strictly with the
// same locale's values, which the Windows side reads with GetLocaleInfoEx and passes in here.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

struct LocaleFormat {
    wchar_t decimalSeparator = L'\0';  // LOCALE_SDECIMAL
    std::wstring shortDatePattern;     // LOCALE_SSHORTDATE, e.g. "d. M. yyyy" or "dd.MM.yyyy"
    int twoDigitYearMax = 2049;        // CAL_ITWODIGITYEARMAX: "yy" reads as a year up to this one
};

// Strict number text: optional sign, digits, optional decimal separator with digits (digits may be
// missing on one side), optional exponent ("1E+20"). No blanks, no thousands separators.
std::optional<double> TryParseLocaleNumber(std::wstring_view text, wchar_t decimalSeparator);
// The same by the locale's separator; anything else throws ConversionError naming the text.
double ParseLocaleNumber(std::wstring_view text, const LocaleFormat& locale);

// The platform's shortest general text of a number: up to 15 significant digits, trailing zeros
// dropped, the exponent form ("1E+20", "1E-05") only below 1E-4 or from 1E+15 on, no "-0".
std::wstring FormatGeneralNumber(double value, wchar_t decimalSeparator);
// The same into a char buffer of at least 32 bytes, the separator narrowed to one byte; returns the length.
size_t FormatGeneralNumber(double value, char decimalSeparator, char* buffer);

// Adds number texts exactly, in decimal: a hundred times "0,1" is 10, not 9,99999999999998.
class DecimalSum {
public:
    // Adds a text that TryParseLocaleNumber reads; any other text is not added and gives false.
    bool Add(std::wstring_view text, wchar_t decimalSeparator);
    // The sum in FormatGeneralNumber's form, rounded to 15 significant digits (half away from
    // zero) only where it has more.
    std::wstring Text(wchar_t decimalSeparator) const;

private:
    std::vector<uint32_t> magnitude_;  // base 10^9, least significant limb first, none of zero on top
    bool negative_ = false;
    int scale_ = 0;  // the sum is magnitude_ / 10^scale_
};

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
    // In calendar order.
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

bool IsValidDate(int year, int month, int day);

// Reads date texts written by a short date pattern: the day, month and year fields in the pattern's
// order, its separators between them (blanks in a separator may be missing or repeated in the
// text), optionally followed by a time of day ("5. 3. 2008 10:30:00"), which is ignored. Only
// numeric fields are understood: a pattern with month or day names or an era reads nothing.
class ShortDateParser {
public:
    explicit ShortDateParser(std::wstring_view pattern, int twoDigitYearMax = 2049);
    explicit ShortDateParser(const LocaleFormat& locale)
        : ShortDateParser(locale.shortDatePattern, locale.twoDigitYearMax) {}

    std::optional<CalendarDate> TryParse(std::wstring_view text) const;
    // Throws ConversionError naming the text.
    CalendarDate Parse(std::wstring_view text) const;

    // Writes a date by the pattern (years in full fields with four digits at least); nullopt for a
    // pattern this class can't read.
    std::optional<std::wstring> Format(const CalendarDate& date) const;

    // Whether the pattern has exactly one day, month and year field and nothing unknown.
    bool Supported() const { return supported_; }

private:
    enum class Kind { Literal, Blank, Day, Month, Year };
    struct Token {
        Kind kind;
        int count;          // letters of a field, e.g. 2 for "MM"
        std::wstring text;  // of a literal
    };
    std::vector<Token> tokens_;
    int twoDigitYearMax_;
    bool supported_ = false;
};

// One-off reading by the locale's short date pattern; throws ConversionError naming the text.
CalendarDate ParseShortDate(std::wstring_view text, const LocaleFormat& locale);

}  // namespace pelmora
