#pragma once
// The Czech letters of code page 1250, standing in for the platform's conversion in tests and
// benchmarks; any other character above U+007F becomes "?", as WideCharToMultiByte writes it.
#include <string>
#include <string_view>

namespace pelmora::test {

struct Cp1250Pair {
    wchar_t wide;
    unsigned char byte;
};
inline constexpr Cp1250Pair kCp1250Letters[] = {
    {L'\u00C1', 0xC1}, {L'\u00E1', 0xE1}, {L'\u010C', 0xC8}, {L'\u010D', 0xE8}, {L'\u010E', 0xCF}, {L'\u010F', 0xEF},
    {L'\u00C9', 0xC9}, {L'\u00E9', 0xE9}, {L'\u011A', 0xCC}, {L'\u011B', 0xEC}, {L'\u00CD', 0xCD}, {L'\u00ED', 0xED},
    {L'\u0147', 0xD2}, {L'\u0148', 0xF2}, {L'\u00D3', 0xD3}, {L'\u00F3', 0xF3}, {L'\u0158', 0xD8}, {L'\u0159', 0xF8},
    {L'\u0160', 0x8A}, {L'\u0161', 0x9A}, {L'\u0164', 0x8D}, {L'\u0165', 0x9D}, {L'\u00DA', 0xDA}, {L'\u00FA', 0xFA},
    {L'\u016E', 0xD9}, {L'\u016F', 0xF9}, {L'\u00DD', 0xDD}, {L'\u00FD', 0xFD}, {L'\u017D', 0x8E}, {L'\u017E', 0x9E},
    {L'\u00A0', 0xA0},
};

inline std::string ToCp1250(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (static_cast<unsigned long>(c) < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char byte = '?';
        for (const Cp1250Pair& p : kCp1250Letters) {
            if (p.wide == c)
                byte = static_cast<char>(p.byte);
        }
        out += byte;
    }
    return out;
}

// Back from code page 1250: the table's bytes give their letters, any other byte above 0x7F "?".
inline std::wstring FromCp1250(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        wchar_t wide = byte < 0x80 ? static_cast<wchar_t>(byte) : L'?';
        for (const Cp1250Pair& p : kCp1250Letters) {
            if (byte >= 0x80 && p.byte == byte)
                wide = p.wide;
        }
        out += wide;
    }
    return out;
}

// Whether every character of a text is one of the table's (or ASCII): the stand-in for the
// platform's check with WC_NO_BEST_FIT_CHARS.
inline bool FitsCp1250(std::wstring_view text) {
    const std::string bytes = ToCp1250(text);
    for (size_t i = 0; i < text.size(); ++i) {
        if (bytes[i] == '?' && text[i] != L'?')
            return false;
    }
    return true;
}

}  // namespace pelmora::test
