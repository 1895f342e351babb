#include "ui/Font.h"

#include "core/Error.h"

namespace pelmora::ui {

Font::Font(const FontSpec& font, UINT dpi) {
    LOGFONTW lf{};
    lf.lfHeight = HeightFor(font.pointSize, dpi ? dpi : 96);
    lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    // DEFAULT_CHARSET: the face's own Central European glyphs serve the Czech letters.
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, font.face.c_str(), LF_FACESIZE);
    handle_.Reset(CreateFontIndirectW(&lf));
    if (!handle_)
        throw pelmora::Error(L"Unable to create the font " + font.face);
}

}  // namespace pelmora::ui
