/*
 * Reserves, pre-writes, trims and measures the per-column text buffers and offset vectors that the
 * header's inline AppendCell, EndCell and Text fill and read. Room comes from Reserve or
 * ReserveLike, and WriteSpare writes a column's room beforehand. Records then come one by one
 * through BeginRecord and their cells. Compact gives back unused room after the last record, and
 * Clear empties the store for a refill.
 */
#include "core/ReceivableStore.h"

#include "core/Error.h"

namespace pelmora {

void ReceivableStore::Reserve(size_t records, size_t characters) {
    ticks_.reserve(records);
    for (Column& column : columns_) {
        column.ends.reserve(records);
        // The estimate is spread evenly: 1,400,000 characters reserve 100,000 in each of the 14
        // columns. With no estimate, only offsets and ticks get room.
        if (characters)
            column.text.reserve(characters / kTextColumns);
    }
}

void ReceivableStore::ReserveLike(size_t records) {
    const size_t sample = ticks_.size();
    ticks_.reserve(records);
    for (Column& column : columns_) {
        column.ends.reserve(records);
        // This needs records so far to average from, and more records wanted than held. For
        // example, 2000 characters over 100 records, asked for 10000, reserve 20 × 1.0625 × 10000
        // + 64 = 212564.
        if (sample && records > sample) {
            const double perRecord = static_cast<double>(column.text.size()) / static_cast<double>(sample);
            column.text.reserve(static_cast<size_t>(perRecord * 1.0625 * static_cast<double>(records)) + 64);
        }
    }
}

size_t ReceivableStore::SpareBytes(int column) const {
    // Columns 1 to 14 map to columns_[0] to columns_[13]; at() throws std::out_of_range for any
    // other.
    const Column& cells = columns_.at(static_cast<size_t>(column - 1));
    return (cells.text.capacity() - cells.text.size()) * sizeof(wchar_t) +
           (cells.ends.capacity() - cells.ends.size()) * sizeof(uint32_t);
}

namespace {

// Writes a string's or a vector's room beyond its contents, unless written records that it was
// written already; growing within the capacity never moves a string or a vector.
template <class Buffer>
void WriteRoom(Buffer& buffer, std::pair<const void*, size_t>& written) {
    // The buffer's start and capacity identify its room. A reallocation changes them, so a buffer
    // that has grown is written again.
    const std::pair<const void*, size_t> room(buffer.data(), buffer.capacity());
    if (written == room)
        return;
    const size_t size = buffer.size();
    // Growing to the capacity value-initialises the spare elements, which touches all of the room.
    // Shrinking back keeps the contents and the capacity.
    buffer.resize(buffer.capacity());
    buffer.resize(size);
    written = room;
}

}  // namespace

void ReceivableStore::WriteSpare(int column) {
    Column& cells = columns_.at(static_cast<size_t>(column - 1));
    WriteRoom(cells.text, cells.textWritten);
    WriteRoom(cells.ends, cells.endsWritten);
}

void ReceivableStore::BeginRecord() {
    // The tick is pushed first, so RecordCount includes this record before its cells exist. Text
    // gives an empty text for a column until EndCell adds its offset.
    ticks_.push_back(0);
    cell_ = 0;
}

void ReceivableStore::RefuseCell() {
    throw Error(L"A receivable has more than " + std::to_wstring(kTextColumns) + L" texts");
}

void ReceivableStore::RefuseLength() {
    throw Error(L"The receivables list is too large");
}

void ReceivableStore::Compact() {
    for (Column& column : columns_) {
        // Text is trimmed only when its spare room exceeds an eighth of what it holds. With
        // 800,000 characters, 150,000 spare is trimmed and 90,000 spare is kept.
        if (column.text.capacity() - column.text.size() > column.text.size() / 8)
            column.text.shrink_to_fit();
        column.ends.shrink_to_fit();
    }
    ticks_.shrink_to_fit();
}

void ReceivableStore::Clear() {
    for (Column& column : columns_) {
        column.text.clear();
        column.ends.clear();
    }
    ticks_.clear();
    cell_ = 0;
}

size_t ReceivableStore::TextCharacters() const {
    size_t characters = 0;
    for (const Column& column : columns_)
        characters += column.text.size();
    return characters;
}

size_t ReceivableStore::HeapBytes() const {
    // Ticks take one byte each. Capacities, not sizes, are counted, so reserved room is included.
    size_t bytes = ticks_.capacity();
    for (const Column& column : columns_)
        bytes += column.text.capacity() * sizeof(wchar_t) + column.ends.capacity() * sizeof(uint32_t);
    return bytes;
}

}  // namespace pelmora
