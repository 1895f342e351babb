/*
 * Keeps one local time that every caller reads: the system clock, or a fixed moment once SetClock
 * has been called. The fixed moment comes in-process or from PELMORA_CLOCK, whose text
 * ParseClockText checks before SetClockFromEnvironment applies it.
 */
#include "ui/Clock.h"

#include <cwchar>
#include <string>

namespace pelmora::ui {

namespace {
// A function-local static, so every function in this file shares the one fixed time; it is empty
// while the system clock is in use.
std::optional<SYSTEMTIME>& FixedTime() {
    static std::optional<SYSTEMTIME> fixed;
    return fixed;
}
}  // namespace

SYSTEMTIME LocalNow() {
    if (const auto& fixed = FixedTime())
        return *fixed;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

void SetClock(const SYSTEMTIME& localTime) {
    FixedTime() = localTime;
}

void ResetClock() {
    FixedTime().reset();
}

std::optional<SYSTEMTIME> ParseClockText(std::wstring_view text) {
    const std::wstring s(text);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    wchar_t extra = 0;
    // The trailing %lc catches anything after the seconds; such text fills seven fields and is
    // refused, as is text with fewer than six numbers.
    if (swscanf(s.c_str(), L"%4u-%2u-%2u %2u:%2u:%2u%lc", &year, &month, &day, &hour, &minute, &second, &extra) != 6)
        return std::nullopt;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    // The round trip through FILETIME refuses 31 February, hour 24 and the like, and fills in
    // the day of the week.
    FILETIME ft{};
    // FILETIME cannot hold a year before 1601, so those years are refused before the conversion.
    if (year < 1601 || !SystemTimeToFileTime(&t, &ft) || !FileTimeToSystemTime(&ft, &t))
        return std::nullopt;
    if (t.wYear != year || t.wMonth != month || t.wDay != day || t.wHour != hour || t.wMinute != minute ||
        t.wSecond != second)
        return std::nullopt;
    return t;
}

void SetClockFromEnvironment() {
    wchar_t buf[64] = {};
    const DWORD n = GetEnvironmentVariableW(L"PELMORA_CLOCK", buf, 64);
    // A zero result means the variable is unset or empty; a result of 64 or more is the buffer
    // size the value would need, so a value too long for the buffer is ignored.
    if (n == 0 || n >= 64)
        return;
    if (const auto t = ParseClockText(buf))
        SetClock(*t);
}

}  // namespace pelmora::ui
