#include "ui/Font.h"

#include "ui/Error.h"

namespace pelmora::ui {

Font::Font(const FontSpec& spec, UINT dpi) {
    LOGFONTW lf{};
    lf.lfHeight = HeightFor(spec.pointSize, dpi ? dpi : 96);
    lf.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    // DEFAULT_CHARSET: the face's own Central European glyphs serve the Czech letters.
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, spec.face.c_str(), LF_FACESIZE);
    handle_ = CreateFontIndirectW(&lf);
    if (!handle_)
        throw pelmora::Error(L"Unable to create the font " + spec.face);
}

void Font::Reset() {
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
}

}  // namespace pelmora::ui
