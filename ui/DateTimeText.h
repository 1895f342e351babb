#pragma once
// Dates and times as the platform writes them by default for the user: the short date format, a
// blank, the long time format (the user's locale).
#include <windows.h>

#include <string>

namespace pelmora::ui {

std::wstring DefaultDateTimeText(const SYSTEMTIME& time);
std::wstring NowText();

}  // namespace pelmora::ui
