#pragma once
// What the overview window shows and prints of a string grid: its size, column widths in screen
// pixels and cell texts, addressed (column, row) as the platform's string grid does.
#include <string_view>

namespace pelmora {

// The width a string grid's column has until one is set.
inline constexpr int kDefaultColWidth = 64;

class StringGridContent {
public:
    virtual ~StringGridContent() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual int ColWidth(int col) const = 0;
    // Valid while the content lives and is unchanged.
    virtual std::wstring_view Cell(int col, int row) const = 0;
};

}  // namespace pelmora
