#pragma once
// Checks of a printed report read back from the PDF queue (PdfReport.h): texts at their places in
// the 0.1 mm mapping of the printer, and the rules of a page.
#include <windows.h>

#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/PdfReport.h"

namespace pelmora::test {

enum class Anchor { Left, Right, Centre };

// Where the printer puts a logical position of the 0.1 mm mapping, in real tenths of a millimetre
// from the sheet's corner. The mapping counts the printable area in whole millimetres (2479 dots
// at 300 dpi make 209 mm, not 209.9), so it stretches by a few parts in a thousand.
// pdftotext puts a word's top where the PDF's font says its ascent ends, not at the top of the
// character cell that the layout places, so texts are found a fixed drop lower (proportional to
// their height), the same for every text of the face: FindTextDrop learns it from a label.
struct Placement {
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    double textDrop = 0;  // for texts 3.6 mm high
    double X(double x) const { return offsetX + x * scaleX; }
    double Y(double y) const { return offsetY + y * scaleY; }
    double Top(double y, int height) const { return Y(y) + textDrop * height / 36; }
};

// The placement on the default printer, as the program's printing sets it up.
inline Placement PlacementOf(bool landscape) {
    Placement placement;
    PRINTDLGW pd{};
    pd.lStructSize = sizeof(pd);
    pd.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgW(&pd))
        return placement;
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
    mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmFields |= DM_ORIENTATION;
    HDC dc = CreateDCW(reinterpret_cast<const wchar_t*>(names) + names->wDriverOffset,
                       reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset, nullptr, mode);
    GlobalUnlock(pd.hDevMode);
    GlobalUnlock(pd.hDevNames);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    if (!dc)
        return placement;
    SetMapMode(dc, MM_LOMETRIC);
    POINT p{10000, -10000};
    LPtoDP(dc, &p, 1);
    const double dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    placement.scaleX = p.x * 254.0 / dpiX / 10000;
    placement.scaleY = p.y * 254.0 / dpiY / 10000;
    placement.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX) * 254.0 / dpiX;
    placement.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY) * 254.0 / dpiY;
    DeleteDC(dc);
    return placement;
}

// The drop of the words "Cesta k souboru :" (at 161) below their cell top, checked against the
// first label line (at 110): the two lines must be 51 apart, and the drop a small part of the cell.
inline ::testing::AssertionResult FindTextDrop(const PdfText& pdf, Placement& at) {
    const PdfWord* cesta = nullptr;
    const PdfWord* ic = nullptr;
    for (const PdfWord& w : pdf.words) {
        // The topmost: the captions have an "IČ" too.
        if (w.page == 1 && w.text == L"Cesta" && (!cesta || w.yMin < cesta->yMin))
            cesta = &w;
        if (w.page == 1 && w.text == L"I\u010C" && (!ic || w.yMin < ic->yMin))
            ic = &w;
    }
    if (!cesta || !ic)
        return ::testing::AssertionFailure() << "no label line on page 1";
    at.textDrop = cesta->yMin - at.Y(161);
    if (at.textDrop < 0 || at.textDrop > 10)
        return ::testing::AssertionFailure() << "the labels' words stand " << at.textDrop << " below their cells";
    if (std::abs(ic->yMin - at.Top(110, 36)) > 1)
        return ::testing::AssertionFailure() << "the label lines are " << (cesta->yMin - ic->yMin) << " apart";
    return ::testing::AssertionSuccess();
}

// Whether text stands on page at (x, y) of the mapping: a left text starting at x, a right text
// ending at x, a centred one around x. The words of the line are joined with blanks, so that a
// text that pdftotext has merged with its neighbour still counts.
inline ::testing::AssertionResult HasText(const PdfText& pdf,
                                          const Placement& at,
                                          int page,
                                          const std::wstring& text,
                                          double x,
                                          double y,
                                          Anchor anchor,
                                          int height = 36) {
    const double realX = at.X(x), realY = at.Top(y, height);
    std::vector<PdfWord> line;
    for (const PdfWord& w : pdf.words) {
        if (w.page == page && std::abs(w.yMin - realY) <= 4)
            line.push_back(w);
    }
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
    // Left ends are exact to the device's dot; right ends and centres depend on the printed
    // font's advance widths, which differ a little from the measure of the layout.
    const double tolerance = anchor == Anchor::Left ? 4 : 10;
    for (size_t i = 0; i < line.size(); ++i) {
        std::wstring joined;
        for (size_t j = i; j < line.size(); ++j) {
            joined += (j > i ? L" " : L"") + line[j].text;
            bool found = false;
            if (anchor == Anchor::Left)
                found = joined.rfind(text, 0) == 0 && std::abs(line[i].xMin - realX) <= tolerance;
            else if (anchor == Anchor::Right)
                found = joined.size() >= text.size() &&
                        joined.compare(joined.size() - text.size(), text.size(), text) == 0 &&
                        std::abs(line[j].xMax - realX) <= tolerance;
            else
                found = joined == text && std::abs((line[i].xMin + line[j].xMax) / 2 - realX) <= tolerance;
            if (found)
                return ::testing::AssertionSuccess();
        }
    }
    std::string seen;
    for (const PdfWord& w : line)
        seen += " [" + Narrow(w.text) + " " + std::to_string(static_cast<int>(w.xMin)) + "-" +
                std::to_string(static_cast<int>(w.xMax)) + " y" + std::to_string(static_cast<int>(w.yMin)) + "]";
    return ::testing::AssertionFailure() << "\"" << Narrow(text) << "\" not at x " << realX << " y " << realY
                                         << " on page " << page << "; the line holds:" << seen;
}

inline bool HasWord(const PdfText& pdf, int page, const std::wstring& word) {
    return std::any_of(pdf.words.begin(), pdf.words.end(),
                       [&](const PdfWord& w) { return w.page == page && w.text == word; });
}

// The page's rules are exactly those at the expected y, each from left to right (of the mapping).
inline ::testing::AssertionResult RulesAt(const GrayPage& page,
                                          const Placement& at,
                                          std::vector<int> expectedY,
                                          int left,
                                          int right) {
    std::vector<int> expected;
    for (int y : expectedY)
        expected.push_back(static_cast<int>(at.Y(y) + 0.5));
    left = static_cast<int>(at.X(left) + 0.5);
    right = static_cast<int>(at.X(right) + 0.5);
    const std::vector<int> rules = HorizontalRules(page, 1500);
    std::string text;
    for (int r : rules)
        text += " " + std::to_string(r);
    if (rules.size() != expected.size())
        return ::testing::AssertionFailure() << "rules at" << text;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (std::abs(rules[i] - expected[i]) > 2)
            return ::testing::AssertionFailure() << "rules at" << text << "; expected " << expected[i];
        const auto [first, last] = DarkExtent(page, rules[i]);
        if (std::abs(first - left) > 3 || std::abs(last - right) > 3)
            return ::testing::AssertionFailure() << "rule at " << rules[i] << " runs from " << first << " to " << last;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pelmora::test
