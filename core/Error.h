#pragma once
// The program's error type: what the application-wide error display shows is Message().
// Portable (no <windows.h>), so that the core's conversion errors are the same type.
#include <exception>
#include <string>
#include <utility>

namespace pelmora {

class Error : public std::exception {
public:
    explicit Error(std::wstring message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}
    const std::wstring& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    static std::string ToUtf8(const std::wstring& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            char32_t c = static_cast<char32_t>(s[i]);
            if constexpr (sizeof(wchar_t) == 2) {
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
                    char32_t lo = static_cast<char32_t>(s[i + 1]);
                    if (lo >= 0xDC00 && lo < 0xE000) {
                        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                        ++i;
                    }
                }
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    std::wstring message_;
    std::string utf8_;
};

// A text that should have been a number or a date; the message names the text.
class ConversionError : public Error {
public:
    using Error::Error;
};

}  // namespace pelmora
