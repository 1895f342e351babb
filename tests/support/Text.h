/*
 * Converts between UTF-16 and UTF-8 with the platform's calls in two passes: the first asks for
 * the length, the second writes into a string of exactly that size.
 */
#pragma once
// UTF-8 for test messages and for the Linux tools' output, and back.
#include <windows.h>

#include <string>
#include <string_view>

namespace pelmora::test {

inline std::string Narrow(std::wstring_view text) {
    // An empty text returns early, because a length of zero makes the conversion call fail.
    if (text.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring Widen(std::string_view text) {
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace pelmora::test
