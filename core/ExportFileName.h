#pragma once
// The export file's name: month and day, "DF", the day's running number, ".DAT". The number of
// the day's last file and its date live in the settings file, section "pelmora".
#include <string>
#include <string_view>

#include "core/SettingsStore.h"

namespace pelmora {

// "mmdd" of a date (two-digit month, two-digit day; no year).
std::wstring ExportDateKey(int month, int day);

// The next file name for the day whose key is today ("mmdd"), e.g. 0115DF.DAT, 0115DF01.DAT, …
// 0115DF10.DAT; stores "count" and then "date" before it returns. The caller joins the program's
// directory. A failed settings write throws and the name is not used.
std::wstring NextExportFileName(SettingsStore& settings, std::wstring_view today);

}  // namespace pelmora
