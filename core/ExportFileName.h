#pragma once
// The export file's name: month and day, "DF", the day's running number, ".DAT". The number of
// the day's last file and its date live in the settings file, section "pelmora".
#include <functional>
#include <string>
#include <string_view>

#include "core/SettingsStore.h"

namespace pelmora {

// "mmdd" of a date (two-digit month, two-digit day; no year).
std::wstring ExportDateKey(int month, int day);

// The name of the day's file with that number: "mmdd", "DF", nothing for 0, "0" and the digit for
// 1 to 9, the plain digits from 10 on, ".DAT".
std::wstring ExportFileName(std::wstring_view today, long long number);

// The next file name for the day whose key is today ("mmdd"), e.g. 0115DF.DAT, 0115DF01.DAT, …
// 0115DF10.DAT. A name that taken reports (a file of that name is there already: the settings file
// was lost, the same month and day came again a year later, the clock was set back) is passed
// over for the next number, so that no earlier export is ever replaced. Stores the number used as
// "count" and then "date" before it returns. The caller joins the program's directory. A failed
// settings write throws and the name is not used.
std::wstring NextExportFileName(SettingsStore& settings,
                                std::wstring_view today,
                                const std::function<bool(const std::wstring& name)>& taken = {});

}  // namespace pelmora
