#include "core/ReceivableStore.h"

#include <limits>

#include "core/Error.h"

namespace pelmora {

void ReceivableStore::Reserve(size_t records, size_t characters) {
    ticks_.reserve(records);
    ends_.reserve(records * kTextColumns);
    if (characters)
        text_.reserve(characters);
}

void ReceivableStore::BeginRecord() {
    ticks_.push_back(0);
}

void ReceivableStore::AppendCell(std::wstring_view text) {
    text_.append(text);
    EndCell();
}

void ReceivableStore::EndCell() {
    // Offsets of 32 bits: four billion characters are far beyond any list of receivables.
    if (text_.size() > std::numeric_limits<uint32_t>::max())
        throw Error(L"The receivables list is too large");
    ends_.push_back(static_cast<uint32_t>(text_.size()));
}

void ReceivableStore::Compact() {
    if (text_.capacity() - text_.size() > text_.size() / 8)
        text_.shrink_to_fit();
    ends_.shrink_to_fit();
    ticks_.shrink_to_fit();
}

void ReceivableStore::Clear() {
    text_.clear();
    ends_.clear();
    ticks_.clear();
}

std::wstring_view ReceivableStore::Text(size_t record, int column) const {
    if (column < 1 || column > kTextColumns)
        return {};
    const size_t cell = record * kTextColumns + static_cast<size_t>(column - 1);
    if (cell >= ends_.size())
        return {};
    const size_t begin = cell ? ends_[cell - 1] : 0;
    return std::wstring_view(text_.data() + begin, ends_[cell] - begin);
}

size_t ReceivableStore::HeapBytes() const {
    return text_.capacity() * sizeof(wchar_t) + ends_.capacity() * sizeof(uint32_t) + ticks_.capacity();
}

}  // namespace pelmora
