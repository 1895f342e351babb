#pragma once
// The program's small pictures, drawn by us: a person, a computer, a house and a clock (16 x 16
// design pixels, scaled for the DPI), and the application icon from the program's resources.
#include <windows.h>

#include <utility>

namespace pelmora::ui {

enum class Glyph { None, Person, Computer, House, Clock };

class IconHandle {
public:
    IconHandle() = default;
    explicit IconHandle(HICON icon) : icon_(icon) {}
    ~IconHandle() { Reset(); }
    IconHandle(IconHandle&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
    IconHandle& operator=(IconHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            icon_ = std::exchange(other.icon_, nullptr);
        }
        return *this;
    }
    IconHandle(const IconHandle&) = delete;
    IconHandle& operator=(const IconHandle&) = delete;

    HICON Get() const { return icon_; }
    explicit operator bool() const { return icon_ != nullptr; }
    void Reset() {
        if (icon_)
            DestroyIcon(icon_);
        icon_ = nullptr;
    }

private:
    HICON icon_ = nullptr;
};

// A glyph as an icon of size x size pixels (with alpha); an empty handle for Glyph::None.
IconHandle CreateGlyphIcon(Glyph glyph, int size);

// The application icon (resource 1 of the executable) at a size; empty when the module has none.
IconHandle LoadAppIcon(int size);

}  // namespace pelmora::ui
