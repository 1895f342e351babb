#pragma once
// The receivables frame's records: the texts of columns 1 to 14 of every record, in the order
// the host returned them, and the ticks of column 0. A column's texts stand one after another in
// one buffer of its own and each cell is its end offset in it, so a large list costs little more
// than its texts, reading a cell copies nothing, and going down a column (sorting, finding,
// checking) reads its texts in order instead of jumping over the other columns'.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ReceivableRecords.h"

namespace pelmora {

class ReceivableStore final : public ReceivableRecords {
public:
    static constexpr int kTextColumns = kReceivableColumnCount - 1;  // 1 to 14

    // Room for the records, and an estimate of their text, before they are added.
    void Reserve(size_t records, size_t characters = 0);
    // Room for this many records in all, each column's text estimated from the records so far
    // (with a little to spare): a large list's texts are then never copied to grow.
    void ReserveLike(size_t records);
    // The room reserved for a column (1 to 14) beyond what it holds, in bytes.
    size_t SpareBytes(int column) const;
    // Writes the room reserved for a column beyond what it holds, leaving its contents as they
    // are: fresh memory costs most when it is first written, and two threads writing the room of
    // different columns at once pay that in half the time. Allocates nothing; columns of their own
    // may be written by threads of their own while nothing else touches the store. Room written
    // before (the store filled again without growing) is not written again.
    void WriteSpare(int column);
    // Starts the next record (unticked); its cells follow with AppendCell, columns 1 to 14 in order.
    void BeginRecord();
    void AppendCell(std::wstring_view text) {
        AppendToCell(text);
        EndCell();
    }
    // Appends to the cell being written (a text that comes in pieces); EndCell closes it.
    void AppendToCell(std::wstring_view text) {
        if (cell_ >= kTextColumns)
            RefuseCell();
        columns_[cell_].text.append(text);
    }
    void EndCell() {
        if (cell_ >= kTextColumns)
            RefuseCell();
        Column& column = columns_[cell_];
        // Offsets of 32 bits: four billion characters are far beyond any list of receivables.
        if (column.text.size() > UINT32_MAX)
            RefuseLength();
        column.ends.push_back(static_cast<uint32_t>(column.text.size()));
        ++cell_;
    }
    // After the last record: gives back the room that growing left unused, when that is more than
    // an eighth of a column's text (room never written costs no memory, and giving it back copies
    // all).
    void Compact();
    void Clear();

    size_t RecordCount() const override { return ticks_.size(); }
    bool IsTicked(size_t record) const override { return ticks_[record] != 0; }
    void SetTicked(size_t record, bool ticked) { ticks_.at(record) = ticked ? 1 : 0; }
    // Columns 1 to 14; column 0 and anything outside gives an empty text. Inline: a caller that
    // holds the store itself (the export) reads a cell without a call.
    std::wstring_view Text(size_t record, int column) const override {
        if (column < 1 || column > kTextColumns)
            return {};
        const Column& cells = columns_[static_cast<size_t>(column - 1)];
        if (record >= cells.ends.size())
            return {};
        const size_t begin = record ? cells.ends[record - 1] : 0;
        return std::wstring_view(cells.text.data() + begin, cells.ends[record] - begin);
    }

    // What the texts take (two bytes a character), and what the store holds for them in all.
    size_t TextBytes() const { return TextCharacters() * sizeof(wchar_t); }
    size_t TextCharacters() const;
    size_t HeapBytes() const;

private:
    struct Column {
        std::wstring text;
        std::vector<uint32_t> ends;  // record r's cell ends at ends[r]
        // The room that WriteSpare last wrote, by where it starts and how large it is: a store
        // filled again in the same room has it written already.
        std::pair<const void*, size_t> textWritten{nullptr, 0};
        std::pair<const void*, size_t> endsWritten{nullptr, 0};
    };
    [[noreturn]] static void RefuseCell();
    [[noreturn]] static void RefuseLength();

    std::array<Column, kTextColumns> columns_;
    std::vector<uint8_t> ticks_;
    size_t cell_ = 0;  // the column (from 0) of the cell being written
};

}  // namespace pelmora
