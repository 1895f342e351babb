/*
 * Writes a SYSTEMTIME as the user's short date, a blank and the time in the user's default locale;
 * Format runs each platform call twice, first asking for the buffer size, then filling it, and
 * throws when the size query fails.
 */
#include "ui/DateTimeText.h"

#include "core/Error.h"
#include "ui/Clock.h"

namespace pelmora::ui {

namespace {
template <class F>
std::wstring Format(F&& format) {
    int n = format(nullptr, 0);
    if (n <= 0)
        throw pelmora::Error(L"Unable to format the date and time (" + std::to_wstring(GetLastError()) + L")");
    std::wstring text(static_cast<size_t>(n), L'\0');
    n = format(text.data(), n);
    // The count includes the closing null: a 9 for "12:34:56" leaves eight characters once the
    // null is cut.
    text.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return text;
}
}  // namespace

std::wstring DefaultDateTimeText(const SYSTEMTIME& time) {
    const std::wstring date = Format([&](wchar_t* buf, int size) {
        return GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, buf, size, nullptr);
    });
    const std::wstring clock = Format([&](wchar_t* buf, int size) {
        return GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, buf, size);
    });
    return date + L" " + clock;
}

std::wstring NowText() {
    return DefaultDateTimeText(LocalNow());
}

}  // namespace pelmora::ui
