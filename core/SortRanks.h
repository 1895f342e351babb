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

// The collation's keys, built from the keys it gives single characters wherever it shows that it
// builds them that way: most texts of a list (numbers, amounts, dates, plain words) then cost no
// call of the collation at all, and their keys are byte for byte the collation's own.
//
// A platform key is the characters' primary weights one after another, then a tail of the other
// levels; for a text whose characters carry nothing but a primary weight (no accent, no case that
// counts, not a character the collation passes over or treats apart), the tail is the same for
// every text and the key is the concatenation. The wrapper learns each character the first time
// it meets it: it is composable when its key and the key of it twice both show that shape with
// the tail every composable character has. Each pair of composable characters met side by side is
// checked the same way the first time, which finds the collation's contractions ("ch" in Czech)
// and keeps their texts with the collation. Anything else goes to the collation as it is.
SortKeyFunction ComposedSortKey(SortKeyFunction collation);

// Per record, the rank of its text among the distinct texts in key order (0 for the first; texts
// of equal keys share a rank). The key function sees each distinct text once, and a second time
// when another's key starts with the same 20 bytes; in a column of more than 4,096 records whose
// texts are nearly all distinct (99 in 100 of records spread over it), it sees each record's text
// instead. An empty text comes before every other; texts without a key come after those whose
// keys start below the byte 0xFF (as the platform's keys do), among themselves in code unit order.
std::vector<uint32_t> TextRanks(size_t count, const RecordText& textOf, const SortKeyFunction& sortKey);

// The records in order of their ranks, ascending or descending; records of equal rank keep record
// order either way. The second form fills order, in the memory it already has where it can; when
// it throws, order is as it was.
std::vector<uint32_t> OrderByRank(const std::vector<uint32_t>& ranks, bool ascending);
void OrderByRank(const std::vector<uint32_t>& ranks, bool ascending, std::vector<uint32_t>& order);

}  // namespace pelmora
