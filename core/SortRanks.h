#pragma once
// Sorting records by a text of theirs: a rank per record from sort keys (equal keys share a rank),
// and a stable order of the records by rank. The platform's collation comes in as a sort key
// function, so the rules here hold whatever the locale.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Appends the sort key of a non-empty text to key: keys compared bytewise order the texts as the
// collation does. false: the collation has no key for this text (what it appended is dropped).
using SortKeyFunction = std::function<bool(std::wstring_view text, std::string& key)>;

// A record's text; the view stays valid while the ranks are computed.
using RecordText = std::function<std::wstring_view(size_t record)>;

// Per record, the rank of its text among the distinct texts in key order (0 for the first; texts
// of equal keys share a rank). The key function sees each distinct text once. An empty text comes
// before every other; texts without a key come after those whose keys start below the byte 0xFF
// (as the platform's keys do), among themselves in code unit order.
std::vector<uint32_t> TextRanks(size_t count, const RecordText& textOf, const SortKeyFunction& sortKey);

// The records in order of their ranks, ascending or descending; records of equal rank keep record
// order either way.
std::vector<uint32_t> OrderByRank(const std::vector<uint32_t>& ranks, bool ascending);

}  // namespace pelmora
