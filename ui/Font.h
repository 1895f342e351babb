#pragma once
// Fonts named by face and point size, created for a given DPI.
#include <windows.h>

#include <string>

#include "ui/Gdi.h"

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

    HFONT Get() const { return handle_.Get(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }
    void Reset() { handle_.Reset(); }

    // Pixel height of a point size at a DPI, as a negative LOGFONT height (character height).
    static int HeightFor(int pointSize, UINT dpi) { return -MulDiv(pointSize, static_cast<int>(dpi), 72); }

private:
    FontHandle handle_;
};

}  // namespace pelmora::ui
