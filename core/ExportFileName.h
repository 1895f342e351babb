#pragma once
// The export file's name: month and day, "DF", the day's running number, ".DAT"; made for a new
// export and recognised again in the files beside the program. The number of the day's last file
// and its date live in the settings file, section "pelmora".
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/LocaleText.h"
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

// An export file's name as the export writes it: "mmdd", "DF", the day's number (none for the
// day's first file, "0" and a digit up to 9, the plain digits from 10 on), ".DAT".
struct ExportFileNameParts {
    int month = 0;
    int day = 0;
    long long number = 0;  // 0 for the day's first file, which has no number
};
std::optional<ExportFileNameParts> ParseExportFileName(std::wstring_view name);

// The day of an export: the month and day of its name, in the year of the file's last write, or
// the year before when that month and day come later in the year than the write (a file of
// 31 December written again on 2 January). A name's 29 February outside a leap year gives the
// day of the last write.
CalendarDate ExportFileDay(const ExportFileNameParts& name, const CalendarDate& lastWrite);

}  // namespace pelmora
