/*
 * Checks locale-aware text handling. This covers reading numbers with a given decimal separator,
 * writing doubles in a shortest form of up to 15 significant digits, summing decimal texts exactly
 * with DecimalSum, and reading and writing short dates by a pattern with ShortDateParser. The Try
 * forms return an empty optional on bad input. ParseLocaleNumber and ParseShortDate instead throw
 * ConversionError quoting the text. Round-trip tests tie the pieces together: DecimalSum must
 * write back what FormatGeneralNumber wrote, and Format must reproduce what TryParse read.
 */
#include "core/LocaleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Error.h"

using pelmora::CalendarDate;
using pelmora::ConversionError;
using pelmora::DecimalSum;
using pelmora::FormatGeneralNumber;
using pelmora::LocaleFormat;
using pelmora::ParseLocaleNumber;
using pelmora::ShortDateParser;
using pelmora::TryParseLocaleNumber;

namespace {

// Comma separator and the short-date pattern, used where a whole LocaleFormat is needed.
const LocaleFormat kCzech{L',', L"d. M. yyyy"};

// Turns wide text into printable form for failure messages.
std::string Utf8(const std::wstring& s) {
    return ::testing::PrintToString(s);
}

}  // namespace

// The accepted form is an optional sign, then digits with at most one separator, where the digits
// on one side may be missing. An optional E exponent with its own optional sign may follow, and
// its mantissa uses the locale's separator, as in "1,5E-07".
TEST(ParseLocaleNumber, AcceptsSignDigitsFractionAndExponent) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        double value;
    };
    const Case cases[] = {
        {L"1500", L',', 1500},
        {L"1500,5", L',', 1500.5},
        {L"-250", L',', -250},
        {L"+3", L',', 3},
        {L"0", L',', 0},
        {L",5", L',', 0.5},  // the digits before the separator may be missing
        {L",00", L',', 0},   // what an empty amount becomes in the overview
        {L"5,", L',', 5},    // and those after it
        {L"-,25", L',', -0.25},
        {L"1E+20", L',', 1e20},  // the platform's form for big numbers
        {L"1,5E-07", L',', 1.5e-7},
        {L"2e3", L',', 2000},
        {L"007", L',', 7},
        {L"1234567890123,45", L',', 1234567890123.45},
        {L"1500.5", L'.', 1500.5},  // another locale's separator
    };
    for (const Case& c : cases) {
        auto value = TryParseLocaleNumber(c.text, c.separator);
        ASSERT_TRUE(value.has_value()) << Utf8(c.text);
        EXPECT_EQ(*value, c.value) << Utf8(c.text);
    }
}

// Rejected: any leading or trailing blank, thousands groups, a second separator, a doubled or lone
// sign, a lone separator, an exponent without digits, hex, words, values beyond a double and
// non-ASCII digits.
TEST(ParseLocaleNumber, RejectsEverythingElse) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
    };
    const Case cases[] = {
        {L"", L','},      {L"abc", L','},    {L"1.5", L','},         // the other locale's separator
        {L"1,5", L'.'},   {L"1 500", L','},  {L"1\u00A0500", L','},  // thousands separators
        {L"1,5,0", L','}, {L"--1", L','},    {L"+-1", L','},        {L"+", L','},  {L"-", L','},  {L",", L','},
        {L"1E", L','},    {L"1E+", L','},    {L"E5", L','},         {L" 1", L','}, {L"1 ", L','}, {L"0x10", L','},
        {L"INF", L','},   {L"NaN", L','},    {L"1E+400", L','},  // beyond a double
        {L"12abc", L','}, {L"\uFF11", L','},                     // a full-width digit is no digit here
    };
    for (const Case& c : cases)
        EXPECT_FALSE(TryParseLocaleNumber(c.text, c.separator).has_value()) << Utf8(c.text);
}

// The separator comes from the LocaleFormat, and the message quotes the whole input.
TEST(ParseLocaleNumber, ErrorNamesTheText) {
    try {
        ParseLocaleNumber(L"12 K\u010D", kCzech);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Message(), L"'12 K\u010D' is not a valid number");
    }
    EXPECT_EQ(ParseLocaleNumber(L"12,5", kCzech), 12.5);
}

// Values are rounded to 15 significant digits and trailing zeros are dropped, so 10.125 × 100,
// which is 1012.4999999999999 in binary, prints as 1012,5. A value that needs 16 digits, like
// 1e15, switches to exponent form, and so does anything below 0,0001: 0.00001 becomes "1E-05".
TEST(FormatGeneralNumber, ShortestTextWithFifteenDigits) {
    struct Case {
        double value;
        wchar_t separator;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L',', L"0"},
        {-0.0, L',', L"0"},  // never "-0"
        {1750.5, L',', L"1750,5"},
        {123450, L',', L"123450"},
        {10.125 * 100, L',', L"1012,5"},  // 1012,4999999999999 in binary
        {0.29 * 100, L',', L"29"},        // 28,999999999999996
        {0.1 + 0.2, L',', L"0,3"},
        {1.0 / 3, L',', L"0,333333333333333"},
        {-250, L',', L"-250"},
        {999999999999999, L',', L"999999999999999"},
        {1e15, L',', L"1E+15"},  // 16 digits: exponent form
        {1e20, L',', L"1E+20"},
        {-1.5e20, L',', L"-1,5E+20"},
        {0.0001, L',', L"0,0001"},
        {0.00001, L',', L"1E-05"},
        {1750.5, L'.', L"1750.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGeneralNumber(c.value, c.separator), c.text) << c.value;
}

// Texts are added as exact decimals, so 0,1 + 0,2 is exactly 0,3. Rounding to 15 significant
// digits happens only in Text. For example, 999999999999999,5 has 16 digits, rounds up to
// 1000000000000000 and is written "1E+15". Likewise 1E+20 + 1 is held exactly but written as
// 1E+20.
TEST(DecimalSum, AddsExactlyAndWritesTheShortestForm) {
    struct Case {
        std::vector<const wchar_t*> texts;
        const wchar_t* sum;
    };
    const Case cases[] = {
        {{}, L"0"},
        {{L"0,1", L"0,2"}, L"0,3"},
        {{L"1500", L"250,5"}, L"1750,5"},
        {{L"-250", L"100"}, L"-150"},
        {{L"0,1", L"-0,1"}, L"0"},               // never "-0"
        {{L"-0,1", L"0,1", L"-5"}, L"-5"},       // the sign turns twice
        {{L",5", L"5,", L"+1"}, L"6,5"},         // digits missing on one side
        {{L"999999999", L"1"}, L"1000000000"},   // a carry into the next limb
        {{L"1000000000", L"-1"}, L"999999999"},  // a borrow from it
        {{L"1000000000,000000001", L"-1000000000"}, L"1E-09"},
        {{L"1,5E+3", L"0,0001"}, L"1500,0001"},
        {{L"1,5E-07"}, L"1,5E-07"},
        {{L"0,0001"}, L"0,0001"},
        {{L"0,00001"}, L"1E-05"},
        {{L"123456789012345"}, L"123456789012345"},
        {{L"1234567890123456"}, L"1,23456789012346E+15"},  // 16 digits: rounded, exponent form
        {{L"999999999999999,5"}, L"1E+15"},                // rounding carries into a new digit
        {{L"12345678901234,56", L"0,01"}, L"12345678901234,6"},
        {{L"1E+20", L"1"}, L"1E+20"},
        {{L"-1,5E+20"}, L"-1,5E+20"},
        {{L"0,000"}, L"0"},
    };
    for (const Case& c : cases) {
        DecimalSum sum;
        for (const wchar_t* text : c.texts)
            EXPECT_TRUE(sum.Add(text, L',')) << Utf8(text);
        EXPECT_EQ(sum.Text(L','), c.sum) << (c.texts.empty() ? "" : Utf8(c.texts[0]));
    }

    // With '.' as the separator, a hundred 0.1s still sum to exactly 10.
    DecimalSum hundred;
    for (int i = 0; i < 100; ++i)
        hundred.Add(L"0.1", L'.');
    EXPECT_EQ(hundred.Text(L'.'), L"10");
}

// Add returns false for any text it cannot read and leaves the sum untouched, so just 2,5 remains.
TEST(DecimalSum, LeavesOutWhatIsNoNumber) {
    DecimalSum sum;
    EXPECT_TRUE(sum.Add(L"2,5", L','));
    for (const wchar_t* text : {L"", L"abc", L"1.5", L"1E+400", L"1 500", L"INF"})
        EXPECT_FALSE(sum.Add(text, L',')) << Utf8(text);
    EXPECT_EQ(sum.Text(L','), L"2,5");
}

TEST(DecimalSum, OneNumberIsWrittenAsTheGeneralForm) {
    // Whatever FormatGeneralNumber writes, the sum of that text alone writes the same.
    uint64_t state = 88172645463325252ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 2000; ++i) {
        // A mantissa below 1 with up to 15 digits, scaled by 10 to a power from −25 to 24 and
        // given a random sign, reaches both the plain and the exponent forms.
        const double mantissa = static_cast<double>(next() % 1000000000000000ULL) / 1e15;
        const int exponent = static_cast<int>(next() % 50) - 25;
        const double value = (next() % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
        const std::wstring text = FormatGeneralNumber(value, L',');
        DecimalSum sum;
        ASSERT_TRUE(sum.Add(text, L',')) << Utf8(text);
        EXPECT_EQ(sum.Text(L','), text);
    }
}

// In a pattern, d, M and y stand for day, month and year, and other characters or quoted text must
// match literally. Blanks in the pattern may be missing or doubled in the text, while
// single-letter d or M also accepts two digits. A trailing time is read and ignored. yyyy needs
// four digits, or three for the first centuries. With yy, 00 to 49 fall in the 2000s and 50 to 99
// in the 1900s.
TEST(ShortDateParser, ReadsDatesByThePattern) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        CalendarDate date;
    };
    const Case cases[] = {
        // Czech under Wine: blanks after the dots, which may also be missing or doubled.
        {L"d. M. yyyy", L"5. 3. 2008", {2008, 3, 5}},
        {L"d. M. yyyy", L"5.3.2008", {2008, 3, 5}},
        {L"d. M. yyyy", L"05.  03. 2008", {2008, 3, 5}},
        {L"d. M. yyyy", L"29. 2. 2008", {2008, 2, 29}},
        {L"d. M. yyyy", L"29. 2. 2000", {2000, 2, 29}},
        {L"d. M. yyyy", L"31. 12. 9999", {9999, 12, 31}},
        {L"d. M. yyyy", L"1. 1. 0001", {1, 1, 1}},
        {L"d. M. yyyy", L"1. 1. 100", {100, 1, 1}},  // how Wine writes the earliest variant date
        // Date-times read as their date.
        {L"d. M. yyyy", L"5. 3. 2008 10:30:00", {2008, 3, 5}},
        {L"d. M. yyyy", L"5. 3. 2008 0:05", {2008, 3, 5}},
        {L"d. M. yyyy", L"5. 3. 2008 23:59:59 odp.", {2008, 3, 5}},
        // Czech on Windows.
        {L"dd.MM.yyyy", L"05.03.2008", {2008, 3, 5}},
        {L"dd.MM.yyyy", L"5.3.2008", {2008, 3, 5}},
        {L"dd.MM.yyyy", L"05.03.2008 10:30:00", {2008, 3, 5}},
        // Other orders and separators.
        {L"M/d/yyyy", L"3/5/2008", {2008, 3, 5}},
        {L"M/d/yyyy", L"12/31/2008 11:30:00 PM", {2008, 12, 31}},
        {L"yyyy-MM-dd", L"2008-03-05", {2008, 3, 5}},
        {L"yyyyMMdd", L"20080305", {2008, 3, 5}},
        {L"yyyy'\u5E74'M'\u6708'd'\u65E5'", L"2008\u5E743\u67085\u65E5", {2008, 3, 5}},
        {L"d'. 'M'. 'yyyy", L"5. 3. 2008", {2008, 3, 5}},
        // Two-digit years fall in the hundred years ending 2049.
        {L"dd.MM.yy", L"05.03.08", {2008, 3, 5}},
        {L"dd.MM.yy", L"05.03.49", {2049, 3, 5}},
        {L"dd.MM.yy", L"05.03.50", {1950, 3, 5}},
        {L"d.M.y", L"5.3.8", {2008, 3, 5}},
    };
    for (const Case& c : cases) {
        const ShortDateParser parser(c.pattern);
        auto date = parser.TryParse(c.text);
        ASSERT_TRUE(date.has_value()) << Utf8(c.pattern) << " " << Utf8(c.text);
        EXPECT_EQ(*date, c.date) << Utf8(c.pattern) << " " << Utf8(c.text);
    }
}

// Rejected: calendar dates that do not exist (1900 is no leap year), year 0, wrong digit counts,
// leading or trailing blanks, blanks the pattern lacks, times such as 24:00:00, and a lone hour.
// Patterns with month names, weekdays or no year read nothing, and Supported reports false for
// them.
TEST(ShortDateParser, RejectsWhatIsNoDateOfThePattern) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"d. M. yyyy", L""},
        {L"d. M. yyyy", L"abc"},
        {L"d. M. yyyy", L"29. 2. 2007"},  // not a leap year
        {L"d. M. yyyy", L"29. 2. 1900"},
        {L"d. M. yyyy", L"31. 4. 2008"},
        {L"d. M. yyyy", L"0. 3. 2008"},
        {L"d. M. yyyy", L"5. 13. 2008"},
        {L"d. M. yyyy", L"5. 0. 2008"},
        {L"d. M. yyyy", L"1. 1. 0000"},
        {L"d. M. yyyy", L"5. 3. 08"},  // four-digit year (three for the first centuries)
        {L"d. M. yyyy", L"5. 3. 8"},
        {L"d. M. yyyy", L"5. 3. 20080"},
        {L"d. M. yyyy", L"105. 3. 2008"},
        {L"d. M. yyyy", L"5/3/2008"},
        {L"d. M. yyyy", L" 5. 3. 2008"},
        {L"d. M. yyyy", L"5. 3. 2008 "},
        {L"d. M. yyyy", L"5. 3. 2008x"},
        {L"d. M. yyyy", L"5. 3. 2008 24:00:00"},
        {L"d. M. yyyy", L"5. 3. 2008 10:60"},
        {L"d. M. yyyy", L"5. 3. 2008 10"},
        {L"d. M. yyyy", L"5. 3. 2008 10:30:00 7"},
        {L"d. M. yyyy", L"5. 3."},
        {L"d. M. yyyy", L"1500,5"},
        {L"dd.MM.yyyy", L"05. 03. 2008"},  // blanks the pattern doesn't have
        {L"M/d/yyyy", L"13/5/2008"},
        {L"dd.MM.yy", L"05.03.2008"},
        // Patterns with names or an era are not read at all.
        {L"dd-MMM-yy", L"05-Mar-08"},
        {L"dddd d. MMMM yyyy", L"st\u0159eda 5. b\u0159ezna 2008"},
        {L"d.M.", L"5.3."},  // no year
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ShortDateParser(c.pattern).TryParse(c.text).has_value()) << Utf8(c.pattern) << " " << Utf8(c.text);
    EXPECT_TRUE(ShortDateParser(L"dd.MM.yyyy").Supported());
    EXPECT_FALSE(ShortDateParser(L"dd-MMM-yy").Supported());
}

// A date missing from the calendar makes ParseShortDate throw with the text quoted.
TEST(ShortDateParser, ErrorNamesTheText) {
    try {
        pelmora::ParseShortDate(L"31. 2. 2008", kCzech);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Message(), L"'31. 2. 2008' is not a valid date");
    }
}

// Format writes a date with the pattern's digit counts and literals, so the text read comes back
// exactly. For example, "01.01.50" is read as 1950 and written as "50" again. A pattern that is
// not supported gives nullopt.
TEST(ShortDateParser, WritesWhatItReads) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"d. M. yyyy", L"5. 3. 2008"},
        {L"dd.MM.yyyy", L"05.03.2008"},
        {L"M/d/yyyy", L"12/31/1999"},
        {L"dd.MM.yy", L"01.01.50"},
        {L"yyyy'\u5E74'M'\u6708'd'\u65E5'", L"2008\u5E743\u67085\u65E5"},
    };
    for (const Case& c : cases) {
        const ShortDateParser parser(c.pattern);
        auto date = parser.TryParse(c.text);
        ASSERT_TRUE(date.has_value()) << Utf8(c.text);
        EXPECT_EQ(parser.Format(*date), std::optional<std::wstring>(c.text));
    }
    EXPECT_EQ(ShortDateParser(L"dd-MMM-yy").Format({2008, 3, 5}), std::nullopt);
}
