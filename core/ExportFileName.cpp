#include "core/ExportFileName.h"

#include <algorithm>

namespace pelmora {
namespace {

bool AsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

int TwoDigitValue(std::wstring_view text) {
    return (text[0] - L'0') * 10 + (text[1] - L'0');
}

// Whether text is upper, as ASCII letters in any case (other characters as they are).
bool SameAsciiLetters(std::wstring_view text, std::wstring_view upper) {
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i] >= L'a' && text[i] <= L'z' ? static_cast<wchar_t>(text[i] - L'a' + L'A') : text[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

// The month and day of a date as one comparable number.
int MonthDay(int month, int day) {
    return month * 100 + day;
}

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

std::optional<ExportFileNameParts> ParseExportFileName(std::wstring_view name) {
    // mmdd DF [number] .DAT, the letters in any case: the file system takes 0115df.dat for the
    // name 0115DF.DAT, so the export never writes beside it.
    if (name.size() < 10 || !SameAsciiLetters(name.substr(4, 2), L"DF") ||
        !SameAsciiLetters(name.substr(name.size() - 4), L".DAT"))
        return std::nullopt;
    for (size_t i = 0; i < 4; ++i) {
        if (!AsciiDigit(name[i]))
            return std::nullopt;
    }
    ExportFileNameParts parts;
    parts.month = TwoDigitValue(name.substr(0, 2));
    parts.day = TwoDigitValue(name.substr(2, 2));
    if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > 31)
        return std::nullopt;
    const std::wstring_view number = name.substr(6, name.size() - 10);
    if (number.size() > 18)
        return std::nullopt;
    for (wchar_t c : number) {
        if (!AsciiDigit(c))
            return std::nullopt;
        parts.number = parts.number * 10 + (c - L'0');
    }
    // The day's first file has no number; 1 to 9 have a "0" in front; from 10 on, none.
    if (number.size() == 1 || (number.size() == 2 && number[0] == L'0' && parts.number == 0) ||
        (number.size() > 2 && number[0] == L'0') || (number.size() == 2 && number[0] != L'0' && parts.number < 10))
        return std::nullopt;
    return parts;
}

CalendarDate ExportFileDay(const ExportFileNameParts& name, const CalendarDate& lastWrite) {
    int year = lastWrite.year;
    if (MonthDay(name.month, name.day) > MonthDay(lastWrite.month, lastWrite.day))
        --year;
    if (!IsValidDate(year, name.month, name.day))
        return lastWrite;
    return CalendarDate{year, name.month, name.day};
}

}  // namespace pelmora
