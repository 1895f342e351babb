#include "core/RowFind.h"

#include <algorithm>
#include <iterator>

namespace pelmora {

namespace {

// U+00C0 to U+017F folded: a letter's base letter in lower case. Letters without one (æ, ß, þ,
// ĳ, ŋ, œ) stay themselves, in lower case; × and ÷ stay.
constexpr wchar_t kLatin[] =
    // U+00C0: ÀÁÂÃÄÅÆÇ ÈÉÊË ÌÍÎÏ ÐÑÒÓÔÕÖ× ØÙÚÛÜÝÞß
    L"aaaaaa\u00E6c"
    L"eeee"
    L"iiii"
    L"dnooooo\u00D7"
    L"ouuuuy\u00FE\u00DF"
    // U+00E0: àáâãäåæç èéêë ìíîï ðñòóôõö÷ øùúûüýþÿ
    L"aaaaaa\u00E6c"
    L"eeee"
    L"iiii"
    L"dnooooo\u00F7"
    L"ouuuuy\u00FEy"
    // U+0100: ĀāĂăĄą ĆćĈĉĊċČč ĎďĐđ ĒēĔĕĖėĘęĚě ĜĝĞğĠġĢģ ĤĥĦħ ĨĩĪīĬĭĮįİı Ĳĳ Ĵĵ Ķķĸ
    L"aaaaaa"
    L"cccccccc"
    L"dddd"
    L"eeeeeeeeee"
    L"gggggggg"
    L"hhhh"
    L"iiiiiiiiii"
    L"\u0133\u0133"
    L"jj"
    L"kkk"
    // U+0139: ĹĺĻļĽľĿŀŁł ŃńŅņŇňŉ Ŋŋ ŌōŎŏŐő Œœ ŔŕŖŗŘř ŚśŜŝŞşŠš ŢţŤťŦŧ
    L"llllllllll"
    L"nnnnnnn"
    L"\u014B\u014B"
    L"oooooo"
    L"\u0153\u0153"
    L"rrrrrr"
    L"ssssssss"
    L"tttttt"
    // U+0168: ŨũŪūŬŭŮůŰűŲų Ŵŵ ŶŷŸ ŹźŻżŽž ſ
    L"uuuuuuuuuuuu"
    L"ww"
    L"yyy"
    L"zzzzzz"
    L"s";
static_assert(std::size(kLatin) - 1 == 0x180 - 0xC0, "one folded letter for each of U+00C0 to U+017F");

// Never in a folded text (FoldChar turns U+0000 into a space), never in a typed one.
constexpr char kSeparator = '\0';

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Appends a text folded, in UTF-8: a byte search in it then finds exactly the folded texts, and
// the mostly ASCII texts of a list take half the memory of UTF-16. A surrogate pair is one code
// point; a lone surrogate becomes U+FFFD.
void AppendFolded(std::string& out, std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<uint32_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (unit < 0xDC00 && i + 1 < text.size()) {
                const auto low = static_cast<uint32_t>(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            AppendUtf8(out, 0xFFFD);
        } else if (unit > 0x10FFFF) {
            AppendUtf8(out, 0xFFFD);
        } else if (unit <= 0xFFFF) {
            AppendUtf8(out, static_cast<uint32_t>(FoldChar(static_cast<wchar_t>(unit))));
        } else {
            AppendUtf8(out, unit);
        }
    }
}

}  // namespace

wchar_t FoldChar(wchar_t c) {
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c - L'A' + L'a');
    if (c < 0x80)
        return c == 0 ? L' ' : c;
    if (c >= 0xC0 && c < 0x180)
        return kLatin[c - 0xC0];
    if (c == 0x00A0 || c == 0x202F)  // no-break spaces: the thousands separator of amounts
        return L' ';
    return c;
}

std::wstring FoldText(std::wstring_view text) {
    std::wstring folded(text.size(), L'\0');
    std::transform(text.begin(), text.end(), folded.begin(), FoldChar);
    return folded;
}

void RowFinder::Clear() {
    folded_.clear();
    folded_.shrink_to_fit();
    starts_.clear();
}

void RowFinder::Prepare(const ReceivableRecords& records) {
    Clear();
    const size_t count = records.RecordCount();
    starts_.reserve(count + 1);
    // A first guess of the size, to spare most of the buffer's regrowth.
    folded_.reserve(count * 16 * (kLastColumn - kFirstColumn + 1));
    for (size_t record = 0; record < count; ++record) {
        starts_.push_back(folded_.size());
        for (int column = kFirstColumn; column <= kLastColumn; ++column) {
            AppendFolded(folded_, records.Text(record, column));
            folded_.push_back(kSeparator);
        }
    }
    starts_.push_back(folded_.size());
}

// The separators keep every match inside one column of one record, so the whole buffer is
// searched at once; after a match the search goes on at the next record.
std::vector<uint8_t> RowFinder::Find(std::wstring_view text) const {
    const size_t count = RecordCount();
    if (text.empty())
        return std::vector<uint8_t>(count, 1);
    std::vector<uint8_t> found(count, 0);
    std::string needle;
    AppendFolded(needle, text);
    const std::string_view all(folded_);
    size_t record = 0;
    for (size_t at = all.find(needle); at != std::string_view::npos; at = all.find(needle, at)) {
        record = static_cast<size_t>(
                     std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(record), starts_.end(), at) -
                     starts_.begin()) -
                 1;
        found[record] = 1;
        at = starts_[record + 1];
    }
    return found;
}

}  // namespace pelmora
