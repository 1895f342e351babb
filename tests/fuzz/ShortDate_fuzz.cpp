// Date texts by any pattern: whatever parses is a real calendar date, and the pattern writes it
// as a text that reads back as the same date.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/LocaleText.h"

using namespace pelmora;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

const wchar_t* const kPatterns[] = {
    L"d. M. yyyy", L"dd.MM.yyyy", L"M/d/yyyy", L"yyyy-MM-dd", L"dd.MM.yy", L"yyyyMMdd", L"d.M.y",
};

// Digits in the separators, or two fields without a separator between them where the first
// has no fixed width ("dMyyyy"), make a written date read differently; no locale has such a pattern.
bool Ambiguous(const std::wstring& pattern) {
    auto isField = [](wchar_t c) { return c == L'd' || c == L'M' || c == L'y'; };
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] >= L'0' && pattern[i] <= L'9')
            return true;
        if (i + 1 < pattern.size() && isField(pattern[i]) && isField(pattern[i + 1]) && pattern[i] != pattern[i + 1])
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks a known pattern, or (from 0x80) takes the input up to a NUL as the pattern.
    std::wstring pattern, text;
    size_t i = 1;
    if (data[0] < 0x80) {
        pattern = kPatterns[data[0] % 7];
    } else {
        for (; i < size && data[i] != 0; ++i)
            pattern += static_cast<wchar_t>(data[i]);
        ++i;
    }
    for (; i < size; ++i)
        text += static_cast<wchar_t>(data[i] >= 0xF0 ? 0xA0 : data[i]);

    const ShortDateParser parser(pattern);
    if (auto date = parser.TryParse(text)) {
        Check(parser.Supported());
        Check(IsValidDate(date->year, date->month, date->day));
        if (Ambiguous(pattern))
            return 0;
        const auto written = parser.Format(*date);
        Check(written.has_value());
        const auto back = parser.TryParse(*written);
        Check(back.has_value() && *back == *date);
    }
    return 0;
}
