// Any text the host sends as a company list must split without a crash, and every quoted
// item written back the way the host quotes it must come out whole.
#include "core/CommaText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    auto items = pelmora::SplitCommaText(text);

    // Round trip: quote every item, join with commas, split again.
    std::wstring joined;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k)
            joined += L',';
        joined += L'"';
        for (wchar_t c : items[k]) {
            if (c == L'"')
                joined += L'"';
            joined += c;
        }
        joined += L'"';
    }
    if (pelmora::SplitCommaText(joined) != items)
        std::abort();
    return 0;
}
