#include "core/ReceivableStore.h"

#include "core/Error.h"

namespace pelmora {

void ReceivableStore::Reserve(size_t records, size_t characters) {
    ticks_.reserve(records);
    for (Column& column : columns_) {
        column.ends.reserve(records);
        if (characters)
            column.text.reserve(characters / kTextColumns);
    }
}

void ReceivableStore::ReserveLike(size_t records) {
    const size_t sample = ticks_.size();
    ticks_.reserve(records);
    for (Column& column : columns_) {
        column.ends.reserve(records);
        if (sample && records > sample) {
            const double perRecord = static_cast<double>(column.text.size()) / static_cast<double>(sample);
            column.text.reserve(static_cast<size_t>(perRecord * 1.0625 * static_cast<double>(records)) + 64);
        }
    }
}

size_t ReceivableStore::SpareBytes(int column) const {
    const Column& cells = columns_.at(static_cast<size_t>(column - 1));
    return (cells.text.capacity() - cells.text.size()) * sizeof(wchar_t) +
           (cells.ends.capacity() - cells.ends.size()) * sizeof(uint32_t);
}

void ReceivableStore::WriteSpare(int column) {
    Column& cells = columns_.at(static_cast<size_t>(column - 1));
    // Growing within the capacity never moves a string or a vector.
    const std::pair<const void*, size_t> text(cells.text.data(), cells.text.capacity());
    if (cells.textWritten != text) {
        const size_t characters = cells.text.size();
        cells.text.resize(cells.text.capacity());
        cells.text.resize(characters);
        cells.textWritten = text;
    }
    const std::pair<const void*, size_t> ends(cells.ends.data(), cells.ends.capacity());
    if (cells.endsWritten != ends) {
        const size_t records = cells.ends.size();
        cells.ends.resize(cells.ends.capacity());
        cells.ends.resize(records);
        cells.endsWritten = ends;
    }
}

void ReceivableStore::BeginRecord() {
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
    size_t bytes = ticks_.capacity();
    for (const Column& column : columns_)
        bytes += column.text.capacity() * sizeof(wchar_t) + column.ends.capacity() * sizeof(uint32_t);
    return bytes;
}

}  // namespace pelmora
