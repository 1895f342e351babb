/*
 * Builds the export overview grid from the ticked records and provides the helpers its window uses
 * to place cell text and find visible rows. BuildExportOverview first counts the ticked records
 * and sizes the text buffer and the offset table. It then appends the caption row and one row per
 * ticked record, with dates rewritten as dd.mm.yyyy, amounts completed to two decimals and names
 * shortened. The totals row comes last and is computed by reading back the record rows already
 * stored. Every cell goes through AddCell, which appends to one shared buffer, so cells must be
 * added strictly row by row, left to right.
 */
#include "core/ExportOverview.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/Error.h"

namespace pelmora {
namespace {

const wchar_t* const kCaptions[kOverviewColumnCount] = {
    L"",       L"Doklad",    L"VS",         L"KS",      L"Vystaveno",      L"Splatnost", L"Datum DPH",
    L"Celkem", L"M\u011Bna", L"N\u00E1zev", L"I\u010C", L"\u00DA\u010Det", L"K\u00F3d",
};
const int kWidths[kOverviewColumnCount] = {40, 80, 80, 40, 80, 80, 80, 110, 40, 150, 90, 110, 60};

// The list column each overview column shows (column 0 is the running number).
const int kSourceColumn[kOverviewColumnCount] = {
    -1,         kColDoklad, kColVS,      kColKS,    kColVystaveno, kColSplatnost, kColDatumDPH,
    kColCelkem, kColMena,   kColNazevPr, kColICOPr, kColUcetPr,    kColKodPr,
};

// Writes exactly ten characters by digit arithmetic, zero-padded: day 5, month 3 and year 987 give
// 05.03.0987. A parsed year passed IsValidDate and so has at most four digits. A text that is not
// a date throws from Parse before anything is appended.
void AppendDate(std::wstring& out, std::wstring_view text, const ShortDateParser& dates) {
    if (text.empty())
        return;
    const CalendarDate date = dates.Parse(text);
    wchar_t buffer[10] = {
        wchar_t(L'0' + date.day / 10),    wchar_t(L'0' + date.day % 10),        L'.',
        wchar_t(L'0' + date.month / 10),  wchar_t(L'0' + date.month % 10),      L'.',
        wchar_t(L'0' + date.year / 1000), wchar_t(L'0' + date.year / 100 % 10), wchar_t(L'0' + date.year / 10 % 10),
        wchar_t(L'0' + date.year % 10),
    };
    out.append(buffer, 10);
}

// Pads according to where the last separator sits: if there is none, it adds the separator and two
// zeros; if it is last, it adds two zeros; if it is second to last, it adds one zero. With ',',
// the text 12,345 has the separator four places from the end and is left unchanged.
void AppendCompleteAmount(std::wstring& out, std::wstring_view text, wchar_t separator) {
    out += text;
    const size_t p = text.rfind(separator);
    if (p == std::wstring_view::npos)
        (out += separator) += L"00";
    else if (p + 1 == text.size())
        out += L"00";
    else if (p + 2 == text.size())
        out += L'0';
}

// At most the first `length` characters, without splitting a UTF-16 surrogate pair.
std::wstring_view Leading(std::wstring_view text, size_t length) {
    if (text.size() <= length)
        return text;
    // Steps back one unit when the cut would fall right after a high surrogate (0xD800 to 0xDBFF).
    // With length 16 and a pair at positions 15 and 16, only 15 units are kept.
    if (sizeof(wchar_t) == 2 && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00)
        --length;
    return text.substr(0, length);
}

}  // namespace

std::wstring CompleteAmountDecimals(std::wstring_view text, wchar_t decimalSeparator) {
    std::wstring out;
    AppendCompleteAmount(out, text, decimalSeparator);
    return out;
}

std::wstring FormatOverviewDate(std::wstring_view text, const ShortDateParser& dates) {
    std::wstring out;
    AppendDate(out, text, dates);
    return out;
}

std::wstring FormatOverviewDate(std::wstring_view text, const LocaleFormat& locale) {
    // Builds a parser for this one call; BuildExportOverview instead builds one and reuses it for
    // every date.
    return FormatOverviewDate(text, ShortDateParser(locale));
}

// Stores the end offset of each cell, so cell i spans ends_[i] to ends_[i + 1] and Cell reaches
// any cell by index without a string per cell. Offsets are 32-bit, hence the size check.
void ExportOverview::AddCell(std::wstring_view text) {
    text_ += text;
    if (text_.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("export overview too large");
    ends_.push_back(static_cast<uint32_t>(text_.size()));
}

ExportOverview BuildExportOverview(const ReceivableRecords& records, const LocaleFormat& locale) {
    const size_t count = records.RecordCount();
    size_t ticked = 0;
    for (size_t r = 0; r < count; ++r)
        ticked += records.IsTicked(r) ? 1 : 0;
    // rows_ is ticked + 2 as an int, so the count must leave room for the caption and totals rows.
    if (ticked > static_cast<size_t>(std::numeric_limits<int>::max() - 2))
        throw std::length_error("export overview too large");

    ExportOverview grid;
    grid.rows_ = static_cast<int>(ticked) + 2;
    // With no ticked record no column width is ever set: they keep the grid's default.
    for (int c = 0; c < kOverviewColumnCount; ++c)
        grid.widths_[c] = ticked > 0 ? kWidths[c] : kDefaultColWidth;
    // The buffer's exact size up front (an upper bound for the totals row), so that it is never
    // copied while it grows and holds no slack.
    size_t length = 128;
    for (size_t r = 0; r < count; ++r) {
        if (!records.IsTicked(r))
            continue;
        length += 10;  // running number
        for (int c = 1; c < kOverviewColumnCount; ++c) {
            const size_t n = records.Text(r, kSourceColumn[c]).size();
            // Mirrors the formatting below. A non-empty date always becomes ten characters,
            // AppendCompleteAmount adds at most three, and column 9 is cut to kOverviewNameLength.
            if (c >= 4 && c <= 6)
                length += n ? 10 : 0;
            else if (c == kOverviewAmountColumn)
                length += n + 3;
            else
                length += c == 9 ? std::min<size_t>(n, kOverviewNameLength) : n;
        }
    }
    // One offset per cell of the caption, record and totals rows, plus the initial 0 in ends_.
    grid.ends_.reserve(static_cast<size_t>(grid.rows_) * kOverviewColumnCount + 1);
    grid.text_.reserve(length);

    for (const wchar_t* caption : kCaptions)
        grid.AddCell(caption);

    const ShortDateParser dates(locale);
    std::wstring cell;
    size_t k = 0;
    for (size_t r = 0; r < count; ++r) {
        if (!records.IsTicked(r))
            continue;
        // Running numbers count only ticked records, starting at 1.
        grid.AddCell(std::to_wstring(++k));
        for (int c = 1; c < kOverviewColumnCount; ++c) {
            const std::wstring_view text = records.Text(r, kSourceColumn[c]);
            cell.clear();
            switch (c) {
                case 4:
                case 5:
                case 6:
                    AppendDate(cell, text, dates);
                    break;
                case kOverviewAmountColumn:
                    AppendCompleteAmount(cell, text, locale.decimalSeparator);
                    break;
                case 9:
                    cell = Leading(text, kOverviewNameLength);
                    break;
                default:
                    cell = text;
                    break;
            }
            grid.AddCell(cell);
        }
    }

    // The totals row: the amounts summed exactly in decimal while every row has row 1's currency;
    // a row in another currency leaves the whole row empty. With no record row 1 is this row, so
    // the total is 0,00 in an empty currency.
    const int last = grid.rows_ - 1;
    // Copied into a string because a view into text_ could dangle if a later AddCell reallocates
    // the buffer.
    const std::wstring currency(last > 1 ? grid.Cell(kOverviewCurrencyColumn, 1) : std::wstring_view());
    DecimalSum sum;
    bool sameCurrency = true;
    // Reads rows back from the grid, so every amount already carries two decimals. The row whose
    // currency differs is still added before the loop stops, which is harmless since a mismatch
    // discards the sum.
    for (int r = 1; r < last && sameCurrency; ++r) {
        const std::wstring_view amount = grid.Cell(kOverviewAmountColumn, r);
        // Add refuses exactly the texts that ParseLocaleNumber refuses, so this call always throws
        // here.
        if (!sum.Add(amount, locale.decimalSeparator))
            ParseLocaleNumber(amount, locale);  // throws the conversion error that names the text
        sameCurrency = grid.Cell(kOverviewCurrencyColumn, r) == currency;
    }
    for (int c = 0; c < kOverviewColumnCount; ++c) {
        if (!sameCurrency)
            grid.AddCell({});
        else if (c == 1)
            grid.AddCell(L"Celkem");
        else if (c == kOverviewAmountColumn)
            grid.AddCell(CompleteAmountDecimals(sum.Text(locale.decimalSeparator), locale.decimalSeparator));
        else if (c == kOverviewCurrencyColumn)
            grid.AddCell(currency);
        else
            grid.AddCell({});
    }
    return grid;
}

// A caption cell from 0 to 80 with text 30 wide starts at 25; an amount cell ending at 190 with
// text 50 wide starts at 137.
int CellTextLeft(int col, int row, int cellLeft, int cellRight, int textWidth) {
    if (row == 0 || col == 0)
        return cellLeft + (cellRight - cellLeft - textWidth) / 2;
    if (col == kOverviewAmountColumn)
        return cellRight - 3 - textWidth;
    return cellLeft + 4;
}

RowRange VisibleRows(int topRow, int clientHeight, int rowPitch, int rowCount) {
    RowRange range;
    // Returns an empty range for a non-positive pitch or height, or when scrolled past the last
    // row; a negative topRow counts as 0.
    if (rowPitch <= 0 || clientHeight <= 0 || topRow >= rowCount)
        return range;
    range.first = topRow < 0 ? 0 : topRow;
    // Rounds up so a partly shown bottom row counts, in long long so the sum cannot overflow int.
    // Height 100 and pitch 18 give 6 rows, so topRow 3 of 7 rows yields [3, 7).
    const long long shown = (static_cast<long long>(clientHeight) + rowPitch - 1) / rowPitch;
    range.end = static_cast<int>(std::min<long long>(rowCount, range.first + shown));
    return range;
}

}  // namespace pelmora
