/*
 * Builds the program's small pictures as icons at run time. Each glyph is a 16 x 16 grid of
 * letters: Picture picks the grid, Colour turns each letter into an AARRGGBB pixel for that glyph,
 * and CreateGlyphIcon scales the grid into a 32-bit top-down DIB section and pairs it with an
 * all-zero mask in an icon. LoadAppIcon loads icon resource 1 of the executable at the requested
 * size instead.
 */
#include "ui/Icons.h"

#include <cstdint>
#include <vector>

namespace pelmora::ui {

namespace {

// 16 x 16 pictures, one character a pixel; '.' is transparent.
constexpr const char* kPerson[16] = {
    "................", "......kkkk......", ".....kssssk.....", "....kssssssk....",
    "....kssssssk....", "....kssssssk....", ".....kssssk.....", "......kkkk......",
    "....kkbbbbkk....", "...kbbbbbbbbk...", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
    "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kkkkkkkkkkkk..", "................",
};
constexpr const char* kComputer[16] = {
    "................", ".kkkkkkkkkkkkkk.", ".kggggggggggggk.", ".kgccccccccccgk.",
    ".kgcwwcccccccgk.", ".kgcwccccccccgk.", ".kgccccccccccgk.", ".kgccccccccccgk.",
    ".kgccccccccccgk.", ".kggggggggggggk.", ".kkkkkkkkkkkkkk.", "......kggk......",
    "......kggk......", "...kkkkkkkkkk...", "...kggggggggk...", "...kkkkkkkkkk...",
};
constexpr const char* kHouse[16] = {
    "................", ".......kk.......", "......krrk......", ".....krrrrk.....",
    "....krrrrrrk....", "...krrrrrrrrk...", "..krrrrrrrrrrk..", ".kkkkkkkkkkkkkk.",
    "..kwwwwwwwwwwk..", "..kwbbwwwwddwk..", "..kwbbwwwwddwk..", "..kwwwwwwwddwk..",
    "..kwwwwwwwddwk..", "..kwwwwwwwddwk..", "..kkkkkkkkkkkk..", "................",
};
constexpr const char* kClock[16] = {
    "................", ".....kkkkkk.....", "...kkwwwwwwkk...", "..kwwwwkwwwwwk..",
    "..kwwwwkwwwwwk..", ".kwwwwwkwwwwwwk.", ".kwwwwwkwwwwwwk.", ".kwwwwwkkkkwwwk.",
    ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
    "...kkwwwwwwkk...", ".....kkkkkk.....", "................", "................",
};

// 0xAARRGGBB
uint32_t Colour(Glyph glyph, char c) {
    // The same letter can mean different colours in different glyphs: 'k', 'b' and 'w' each return
    // one value for one glyph and another value for the rest.
    switch (c) {
        case 'k':
            return glyph == Glyph::Clock ? 0xFF1F3A93u : 0xFF303048u;
        case 's':
            return 0xFFF2C29Bu;  // skin
        case 'b':
            return glyph == Glyph::House ? 0xFF6FB3F0u : 0xFF2F6FB8u;  // window pane / shirt
        case 'g':
            return 0xFFC0C0C8u;
        case 'c':
            return 0xFF3A8EE6u;  // screen
        case 'w':
            return glyph == Glyph::Computer ? 0xFFD8ECFFu : 0xFFFFFFFFu;
        case 'r':
            return 0xFFC0392Bu;  // roof
        case 'd':
            return 0xFF8B5A2Bu;  // door
        default:
            // '.' and any letter not listed give 0, which in the AARRGGBB layout has alpha 0, so
            // those pixels come out fully transparent.
            return 0;
    }
}

// Glyph::None, or any value outside the four pictures, gives nullptr, which CreateGlyphIcon turns
// into an empty handle.
const char* const* Picture(Glyph glyph) {
    switch (glyph) {
        case Glyph::Person:
            return kPerson;
        case Glyph::Computer:
            return kComputer;
        case Glyph::House:
            return kHouse;
        case Glyph::Clock:
            return kClock;
        default:
            return nullptr;
    }
}

}  // namespace

IconHandle CreateGlyphIcon(Glyph glyph, int size) {
    const char* const* picture = Picture(glyph);
    if (!picture || size <= 0)
        return {};
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof(bi);
    bi.bV5Width = size;
    // With a negative height, row 0 in memory is the top row, so picture[0] lands at the top
    // without flipping.
    bi.bV5Height = -size;  // top-down
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    // These bit-field masks match the 0xAARRGGBB layout, so each uint32_t written below is one
    // pixel with its alpha in the top byte.
    bi.bV5Compression = BI_BITFIELDS;
    bi.bV5RedMask = 0x00FF0000;
    bi.bV5GreenMask = 0x0000FF00;
    bi.bV5BlueMask = 0x000000FF;
    bi.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    BitmapHandle colour;
    {
        WindowDc screen(nullptr);
        colour.Reset(
            CreateDIBSection(screen.Get(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0));
    }
    if (!colour)
        return {};
    // Nearest neighbour from the 16 x 16 design: crisp at 100 % and whole multiples.
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < size; ++y) {
        // Integer scaling: at size 24, y = 0 and 1 both read row 0 and y = 2 reads row 1 (32 /
        // 24), so some design rows are doubled; at 32 every row is doubled exactly.
        const char* row = picture[y * 16 / size];
        for (int x = 0; x < size; ++x)
            px[y * size + x] = Colour(glyph, row[x * 16 / size]);
    }
    // The mask is unused with an alpha channel but must be there.
    std::vector<uint8_t> maskBits(static_cast<size_t>((size + 15) / 16 * 2 * size), 0);
    // Monochrome bitmap rows are padded to 16-bit words: at size 20 each row takes (20 + 15) / 16
    // * 2 = 4 bytes, 80 bytes in all.
    const BitmapHandle mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = colour.Get();
    ii.hbmMask = mask.Get();
    // The icon has copies of both bitmaps.
    return IconHandle(CreateIconIndirect(&ii));
}

// GetModuleHandleW(nullptr) is the executable itself, so the resource always comes from the .exe.
IconHandle LoadAppIcon(int size) {
    return IconHandle(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

}  // namespace pelmora::ui
