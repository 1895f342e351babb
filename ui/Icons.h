#pragma once
// The program's small pictures, drawn by us: a person, a computer, a house and a clock (16 x 16
// design pixels, scaled for the DPI), and the application icon from the program's resources.
#include <windows.h>

#include "ui/Gdi.h"

namespace pelmora::ui {

enum class Glyph { None, Person, Computer, House, Clock };

// A glyph as an icon of size x size pixels (with alpha); an empty handle for Glyph::None.
IconHandle CreateGlyphIcon(Glyph glyph, int size);

// The application icon (resource 1 of the executable) at a size; empty when the module has none.
IconHandle LoadAppIcon(int size);

}  // namespace pelmora::ui
