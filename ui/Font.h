#pragma once
// Fonts named by face and point size, created for a given DPI.
#include <windows.h>

#include <string>
#include <utility>

namespace pelmora::ui {

struct FontSpec {
    std::wstring face;
    int pointSize = 8;
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

class Font {
public:
    Font() = default;
    Font(const FontSpec& font, UINT dpi);
    ~Font() { Reset(); }
    Font(Font&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Font& operator=(Font&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    HFONT Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void Reset();

    // Pixel height of a point size at a DPI, as a negative LOGFONT height (character height).
    static int HeightFor(int pointSize, UINT dpi) { return -MulDiv(pointSize, static_cast<int>(dpi), 72); }

private:
    HFONT handle_ = nullptr;
};

}  // namespace pelmora::ui
