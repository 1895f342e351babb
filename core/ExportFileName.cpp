#include "core/ExportFileName.h"

#include <algorithm>

namespace pelmora {
namespace {

const wchar_t kSection[] = L"pelmora";

std::wstring TwoDigits(int value) {
    std::wstring text = std::to_wstring(value);
    return text.size() < 2 ? L"0" + text : text;
}

}  // namespace

std::wstring ExportDateKey(int month, int day) {
    return TwoDigits(month) + TwoDigits(day);
}

std::wstring ExportFileName(std::wstring_view today, long long number) {
    std::wstring suffix;
    if (number > 0) {
        suffix = std::to_wstring(number);
        if (number < 10)
            suffix = L"0" + suffix;
    }
    return std::wstring(today) + L"DF" + suffix + L".DAT";
}

std::wstring NextExportFileName(SettingsStore& settings,
                                std::wstring_view today,
                                const std::function<bool(const std::wstring& name)>& taken) {
    // The year takes no part: a stored "0115" continues the numbering on 15 January of any year.
    // In 64 bits, so that a count at the top of the int range can't overflow.
    // A negative count is read as none, as a text that is no integer is: every number below 1
    // names the day's first file, and counting up through them would ask for that one name over
    // and over.
    long long number = 0;
    if (settings.Exists() && settings.ReadString(kSection, L"date", L"0000") == today)
        number = static_cast<long long>(std::max(settings.ReadInteger(kSection, L"count", 0), 0)) + 1;
    std::wstring name = ExportFileName(today, number);
    // Each number from here on names another file, and a folder holds finitely many: the search
    // asks at most once more than there are files.
    while (taken && taken(name))
        name = ExportFileName(today, ++number);
    settings.WriteString(kSection, L"count", std::to_wstring(number));
    settings.WriteString(kSection, L"date", std::wstring(today));
    return name;
}

}  // namespace pelmora
