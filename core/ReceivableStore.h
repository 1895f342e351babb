#pragma once
// The receivables frame's records: the texts of columns 1 to 14 of every record, in the order
// the host returned them, and the ticks of column 0. All texts stand one after another in one
// buffer and each cell is its end offset in it, so a large list costs little more than its
// texts, and reading a cell copies nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReceivableRecords.h"

namespace pelmora {

class ReceivableStore final : public ReceivableRecords {
public:
    static constexpr int kTextColumns = kReceivableColumnCount - 1;  // 1 to 14

    // Room for the records, and an estimate of their text, before they are added.
    void Reserve(size_t records, size_t characters = 0);
    // Starts the next record (unticked); its cells follow with AppendCell, columns 1 to 14 in order.
    void BeginRecord();
    void AppendCell(std::wstring_view text);
    // Appends to the cell being written (a text that comes in pieces); EndCell closes it.
    void AppendToCell(std::wstring_view text) { text_.append(text); }
    void EndCell();
    // After the last record: gives back the room that growing left unused, when that is more than
    // an eighth of the text's (room never written costs no memory, and giving it back copies all).
    void Compact();
    void Clear();

    size_t RecordCount() const override { return ticks_.size(); }
    bool IsTicked(size_t record) const override { return ticks_[record] != 0; }
    void SetTicked(size_t record, bool ticked) { ticks_.at(record) = ticked ? 1 : 0; }
    // Columns 1 to 14; column 0 and anything outside gives an empty text.
    std::wstring_view Text(size_t record, int column) const override;

    // What the texts take (two bytes a character), and what the store holds for them in all.
    size_t TextBytes() const { return text_.size() * sizeof(wchar_t); }
    size_t TextCharacters() const { return text_.size(); }
    size_t HeapBytes() const;

private:
    std::wstring text_;
    std::vector<uint32_t> ends_;  // record r's column c ends at ends_[r * 14 + c - 1]
    std::vector<uint8_t> ticks_;
};

}  // namespace pelmora
