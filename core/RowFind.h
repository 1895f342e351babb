#pragma once
// Finding rows of the receivables list by a typed text: a record matches when one of its shown
// columns (1 to 13) contains the text, ignoring case and diacritics ("ostrav" finds "Ostravské
// sklo", "CESKA" finds "Česká").
//
// The folded texts of a list are prepared once, when it loads, in one contiguous buffer: every
// column between separators that no folded text holds, so that a text never matches across two
// columns or two records. A keystroke then costs one substring search over that buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReceivableRecords.h"

namespace pelmora {

// A character as matching sees it: lower case, without its diacritics (the Czech letters, the
// rest of Latin-1 and Latin Extended-A); a no-break space is a space. Others stay as they are.
wchar_t FoldChar(wchar_t c);
// Every character folded.
std::wstring FoldText(std::wstring_view text);

class RowFinder {
public:
    // The first and last column that the search looks into: the columns the grid shows.
    static constexpr int kFirstColumn = kColDoklad;
    static constexpr int kLastColumn = kColKodPr;

    // Folds the shown columns of every record; what an earlier list gave goes.
    void Prepare(const ReceivableRecords& records);
    void Clear();
    size_t RecordCount() const { return starts_.empty() ? 0 : starts_.size() - 1; }

    // Per record (1: it matches), whether one of its shown columns contains text, which is folded
    // here; an empty text matches every record.
    std::vector<uint8_t> Find(std::wstring_view text) const;

private:
    std::string folded_;          // UTF-8: each record's columns, each closed by the separator
    std::vector<size_t> starts_;  // offset of each record in folded_, and the end
};

}  // namespace pelmora
