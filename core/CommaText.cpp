#include "core/CommaText.h"

namespace pelmora {
namespace {

// Blanks and control characters end an unquoted item and are skipped between items.
bool IsBlankOrControl(wchar_t c) {
    return c <= L' ';
}

}  // namespace

std::vector<std::wstring> SplitCommaText(std::wstring_view text) {
    // The host's text is a C string to it: whatever follows an embedded NUL is not part of it.
    if (size_t nul = text.find(L'\0'); nul != std::wstring_view::npos)
        text = text.substr(0, nul);

    std::vector<std::wstring> items;
    const size_t n = text.size();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(text[i]))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        std::wstring item;
        if (text[i] == L'"') {
            // A quoted item runs to the matching quote (or the end); "" inside stands for ".
            for (++i; i < n; ++i) {
                if (text[i] == L'"') {
                    if (i + 1 < n && text[i + 1] == L'"') {
                        item += L'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
        } else {
            while (i < n && text[i] != L',' && !IsBlankOrControl(text[i]))
                item += text[i++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (i < n && text[i] == L',') {
            if (i + 1 == n)
                items.emplace_back();  // a comma at the very end adds an empty last item
            ++i;
            skipBlanks();
        }
    }
    return items;
}

}  // namespace pelmora
