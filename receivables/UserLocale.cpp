/*
 * Reads the user's default locale with GetLocaleInfoEx and GetCalendarInfoEx into the two format
 * structs. UserLocaleFormat throws Error when a locale value can't be read, while UserAmountFormat
 * keeps the struct's own defaults for any value it can't read.
 */
#include "receivables/UserLocale.h"

#include <windows.h>

#include "core/Error.h"

namespace pelmora {
namespace {

// n counts the terminating null, so n - 1 drops it: a decimal comma gives n = 2 and a
// one-character text. A value longer than 127 characters makes the call fail and throws.
std::wstring LocaleText(LCTYPE type) {
    wchar_t buffer[128] = {};
    int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, static_cast<int>(std::size(buffer)));
    if (n <= 0)
        throw Error(L"The user's locale has no value " + std::to_wstring(type));
    return std::wstring(buffer, n - 1);
}

}  // namespace

LocaleFormat UserLocaleFormat() {
    LocaleFormat locale;
    std::wstring decimal = LocaleText(LOCALE_SDECIMAL);
    locale.decimalSeparator = decimal.empty() ? L'.' : decimal[0];
    locale.shortDatePattern = LocaleText(LOCALE_SSHORTDATE);
    // yearMax replaces the struct's default only when the call succeeds and gives at least 99.
    DWORD yearMax = 0;
    if (GetCalendarInfoEx(LOCALE_NAME_USER_DEFAULT, CAL_GREGORIAN, nullptr, CAL_ITWODIGITYEARMAX | CAL_RETURN_NUMBER,
                          nullptr, 0, &yearMax) > 0 &&
        yearMax >= 99) {
        locale.twoDigitYearMax = static_cast<int>(yearMax);
    }
    return locale;
}

}  // namespace pelmora

namespace pelmora {

AmountFormat UserAmountFormat() {
    AmountFormat format;
    wchar_t buffer[16] = {};
    // The counts include the null, so "> 1" takes only a non-empty decimal separator, while "> 0"
    // also takes an empty thousands separator (count 1) as an empty text.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, static_cast<int>(std::size(buffer))) > 1)
        format.decimalSeparator = buffer[0];
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, buffer, static_cast<int>(std::size(buffer))) > 0)
        format.thousandsSeparator = buffer;
    return format;
}

}  // namespace pelmora
