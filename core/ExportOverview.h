#pragma once
// The export overview's grid: the ticked receivables in record order, numbered, with their total.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"
#include "core/StringGridContent.h"

namespace pelmora {

inline constexpr int kOverviewColumnCount = 13;
inline constexpr int kOverviewAmountColumn = 7;
inline constexpr int kOverviewCurrencyColumn = 8;
inline constexpr int kOverviewNameLength = 16;

// Completes an amount text to two decimals: "1500" gives "1500,00", "1500,5" "1500,50", "1500,"
// "1500,00", an empty text ",00"; a text with two or more decimals stays. Only the last
// separator counts; the list writes amounts without thousands separators.
std::wstring CompleteAmountDecimals(std::wstring_view text, wchar_t decimalSeparator);
// "dd.mm.yyyy" of a date text in the user's short date format; an empty text stays empty.
// Throws ConversionError naming a text that is not a date.
std::wstring FormatOverviewDate(std::wstring_view text, const ShortDateParser& dates);
std::wstring FormatOverviewDate(std::wstring_view text, const LocaleFormat& locale);

// 13 columns and n + 2 rows for n ticked records: row 0 the captions, rows 1 to n the records
// (running number, document, symbols, dates, amount, currency, name cut to 16 characters, the
// recipient's IČ, account and bank code), row n + 1 the totals row: "Celkem", the sum and the
// currency when every row has the same currency, else empty. Texts sit in one buffer, so that
// 100,000 rows cost a few megabytes and no allocation per cell.
class ExportOverview final : public StringGridContent {
public:
    int ColCount() const override { return kOverviewColumnCount; }
    int RowCount() const override { return rows_; }
    int ColWidth(int col) const override { return widths_[col]; }
    // col < ColCount(), row < RowCount().
    std::wstring_view Cell(int col, int row) const override {
        const size_t i = static_cast<size_t>(row) * kOverviewColumnCount + col;
        return std::wstring_view(text_).substr(ends_[i], ends_[i + 1] - ends_[i]);
    }

    // The heap the content holds.
    size_t HeapBytes() const { return text_.capacity() * sizeof(wchar_t) + ends_.capacity() * sizeof(uint32_t); }

private:
    friend ExportOverview BuildExportOverview(const ReceivableRecords&, const LocaleFormat&);
    void AddCell(std::wstring_view text);

    int rows_ = 0;
    int widths_[kOverviewColumnCount] = {};
    std::wstring text_;
    std::vector<uint32_t> ends_{0};  // cell i is text_[ends_[i], ends_[i + 1])
};

// Throws ConversionError for a date of a ticked record that is not a date, or an amount the
// total can't read; nothing is shown then.
ExportOverview BuildExportOverview(const ReceivableRecords& records, const LocaleFormat& locale);

// Where a cell's text starts (StringGridDrawCell): centred in row 0 and column 0, 4 px from the
// left elsewhere, and in the amount column ending 3 px before the right edge. Tops are 4 px down.
inline constexpr int kCellTextTop = 4;
int CellTextLeft(int col, int row, int cellLeft, int cellRight, int textWidth);

// The rows a grid scrolled to topRow shows in clientHeight pixels, partly visible ones included:
// [first, end).
struct RowRange {
    int first = 0;
    int end = 0;
};
RowRange VisibleRows(int topRow, int clientHeight, int rowPitch, int rowCount);

}  // namespace pelmora
