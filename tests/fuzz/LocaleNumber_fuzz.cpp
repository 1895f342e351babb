// Number texts: whatever parses is a finite number whose general text reads back as the same
// number (to 15 digits) and writes the same text again; any double's text reads back too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/LocaleText.h"

using namespace pelmora;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void RoundTrip(double value, wchar_t separator) {
    const std::wstring text = FormatGeneralNumber(value, separator);
    Check(!text.empty() && text.size() <= 22);
    // The 15 digits of the largest doubles round up beyond the largest double: no number then.
    if (std::fabs(value) > 1.79769313486231e308)
        return;
    const auto back = TryParseLocaleNumber(text, separator);
    Check(back.has_value());
    // Half a unit in the 15th digit, and a few units of the double on top.
    Check(std::fabs(*back - value) <= 6e-15 * std::fabs(value));
    Check(FormatGeneralNumber(*back, separator) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const wchar_t separator = (data[0] & 1) ? L',' : L'.';
    std::wstring text;
    for (size_t i = 1; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    if (auto value = TryParseLocaleNumber(text, separator)) {
        Check(std::isfinite(*value));
        RoundTrip(*value, separator);
    }
    if (size >= 9) {
        double raw;
        std::memcpy(&raw, data + 1, sizeof raw);
        if (std::isfinite(raw))
            RoundTrip(raw, separator);
    }
    return 0;
}
