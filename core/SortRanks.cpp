#include "core/SortRanks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "core/Error.h"

namespace pelmora {

namespace {

// The texts of the records, each distinct text once: many columns repeat a few values (currency,
// dates, customers). Fresh memory is dear (a page's first touch costs more than sorting its
// contents on some machines), so a distinct text is known by its first record.
struct DistinctTexts {
    std::vector<uint32_t> firstRecord;  // per distinct text
    std::vector<uint32_t> idOf;         // per record, its text's index in firstRecord
    // A column of texts nearly all distinct (numbers, document numbers) isn't looked through:
    // every record stands for its own text, and the few equal texts share a rank through their
    // equal keys anyway. firstRecord and idOf stay empty.
    bool everyRecord = false;

    uint32_t RecordOf(uint32_t id) const { return everyRecord ? id : firstRecord[id]; }
};

uint32_t Hash32(std::wstring_view text) {
    const uint64_t hash = std::hash<std::wstring_view>()(text);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// An open-addressing table of the texts' hashes and indices: a million distinct texts cost no
// allocation of their own, and a text is compared only with those of its hash. The table starts
// small, so that a column of a few values stays in the cache; a column whose first records are
// mostly distinct gets its full size at once instead of growing through every size.
class TextTable {
public:
    explicit TextTable(size_t count) : largest_(std::max<uint64_t>(16, count + count / 2)) {
        Resize(std::min<uint64_t>(largest_, 4096));
    }

    // Asks for the slot of a text (hash) to be brought into the cache ahead of its Find: a table
    // of many texts is far larger than the cache, and its slots are met in no order.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[(uint64_t{hash} * slots_.size()) >> 32]); }

    // The index of the text (hash) of record r, which is added with the next index when new.
    template <class SameText>
    uint32_t Find(uint32_t hash, uint32_t nextId, const SameText& sameText) {
        uint64_t slot = (uint64_t{hash} * slots_.size()) >> 32;
        for (;;) {
            const uint64_t entry = slots_[slot];
            if (entry == 0) {
                slots_[slot] = (uint64_t{hash} << 32) | (uint64_t{nextId} + 1);
                ++used_;
                return nextId;
            }
            const auto id = static_cast<uint32_t>((entry & 0xFFFFFFFFu) - 1);
            if ((entry >> 32) == hash && sameText(id))
                return id;
            if (++slot == slots_.size())
                slot = 0;
        }
    }

    // Before the next text: room for it, by the share of distinct texts among the records so far.
    void MakeRoom(size_t recordsSeen) {
        if (used_ * 2 < slots_.size() || slots_.size() == largest_)
            return;
        const bool mostlyDistinct = used_ * 2 > recordsSeen;
        Resize(mostlyDistinct ? largest_ : std::min<uint64_t>(largest_, slots_.size() * 4));
    }

private:
    void Resize(uint64_t capacity) {
        std::vector<uint64_t> old(capacity, 0);
        old.swap(slots_);
        for (const uint64_t entry : old) {
            if (entry == 0)
                continue;
            uint64_t slot = ((entry >> 32) * capacity) >> 32;
            while (slots_[slot] != 0)
                if (++slot == capacity)
                    slot = 0;
            slots_[slot] = entry;
        }
    }

    const uint64_t largest_;
    std::vector<uint64_t> slots_;  // hash << 32 | (index + 1); 0: empty
    size_t used_ = 0;
};

// The index of record r's text (hash) among the distinct texts met so far (known by their first
// record), the next index when it is new, which is added.
uint32_t FindOrAdd(TextTable& table,
                   std::vector<uint32_t>& firstRecord,
                   uint32_t r,
                   std::wstring_view text,
                   uint32_t hash,
                   const RecordText& textOf) {
    const auto nextId = static_cast<uint32_t>(firstRecord.size());
    const uint32_t id = table.Find(hash, nextId, [&](uint32_t known) { return textOf(firstRecord[known]) == text; });
    if (id == nextId)
        firstRecord.push_back(r);
    return id;
}

uint32_t FindOrAdd(TextTable& table, std::vector<uint32_t>& firstRecord, uint32_t r, const RecordText& textOf) {
    const std::wstring_view text = textOf(r);
    return FindOrAdd(table, firstRecord, r, text, Hash32(text), textOf);
}

// Whether a column is worth looking through for equal texts is told from records spread evenly
// over it: a column whose sample has fewer distinct texts than this (a customer's number, an
// amount that repeats) is, one of numbers or document numbers isn't.
constexpr size_t kDistinctSample = 4096;
constexpr size_t kNearlyAllDistinct = kDistinctSample - kDistinctSample / 128;

bool NearlyAllDistinct(size_t count, const RecordText& textOf) {
    if (count <= kDistinctSample)
        return false;
    std::vector<uint32_t> firstRecord;
    firstRecord.reserve(kDistinctSample);
    TextTable table(kDistinctSample);
    for (size_t i = 0; i < kDistinctSample; ++i)
        FindOrAdd(table, firstRecord, static_cast<uint32_t>(static_cast<uint64_t>(i) * count / kDistinctSample),
                  textOf);
    return firstRecord.size() >= kNearlyAllDistinct;
}

DistinctTexts CollectDistinct(size_t count, const RecordText& textOf) {
    DistinctTexts distinct;
    if (NearlyAllDistinct(count, textOf)) {
        distinct.everyRecord = true;
        return distinct;
    }
    distinct.idOf.resize(count);
    distinct.firstRecord.reserve(count);  // reserved, touched only as it fills
    TextTable table(count);
    // Each record's text and hash are taken a few records ahead of its lookup, and its slot asked
    // for then, so that the lookups don't wait for memory one after another.
    constexpr size_t kAhead = 16;
    struct Ahead {
        std::wstring_view text;
        uint32_t hash;
    } ahead[kAhead];
    auto takeAhead = [&](size_t r) {
        Ahead& next = ahead[r % kAhead];
        next.text = textOf(r);
        next.hash = Hash32(next.text);
        table.Prefetch(next.hash);
    };
    for (size_t r = 0; r < std::min(count, kAhead); ++r)
        takeAhead(r);
    for (size_t r = 0; r < count; ++r) {
        table.MakeRoom(r);
        const Ahead taken = ahead[r % kAhead];
        if (r + kAhead < count)
            takeAhead(r + kAhead);
        distinct.idOf[r] =
            FindOrAdd(table, distinct.firstRecord, static_cast<uint32_t>(r), taken.text, taken.hash, textOf);
    }
    return distinct;
}

// How a character stands with the collation, learnt the first time it is met.
enum class CharShape : uint8_t { Unknown, Composable, Apart };

class KeyComposer {
public:
    explicit KeyComposer(SortKeyFunction collation)
        : collation_(std::move(collation)), shapes_(kCharCount, CharShape::Unknown), primaries_(kCharCount) {}

    bool operator()(std::wstring_view text, std::string& key) {
        if (text.empty())
            return collation_(text, key);
        size_t size = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (Shape(c) != CharShape::Composable || (i > 0 && !PairComposes(text[i - 1], c)))
                return collation_(text, key);
            size += primaries_[Code(c)].size;
        }
        size += tail_.size();  // known once a character is
        // Each character's weights are copied whole into room that the next ones overwrite.
        const size_t start = key.size();
        key.resize(start + size + kLongestPrimary);
        char* out = key.data() + start;
        for (const wchar_t c : text) {
            const CharPrimary& primary = primaries_[Code(c)];
            std::memcpy(out, primary.bytes, kLongestPrimary);
            out += primary.size;
        }
        std::memcpy(out, tail_.data(), tail_.size());
        key.resize(start + size);
        return true;
    }

private:
    static constexpr size_t kCharCount = 0x10000;  // the code units of UTF-16; larger ones stay apart
    // Pairs of characters below this code are kept in a table; others in a map.
    static constexpr uint32_t kTablePairs = 0x180;  // Latin-1 and Latin Extended-A
    enum class PairShape : uint8_t { Unknown, Composes, Contracts };

    static uint32_t Code(wchar_t c) { return static_cast<uint32_t>(c); }

    static constexpr size_t kLongestPrimary = 8;  // longer weights of a character: not composed
    struct CharPrimary {
        char bytes[kLongestPrimary];
        uint8_t size;
    };

    std::string_view Primary(wchar_t c) const {
        const CharPrimary& primary = primaries_[Code(c)];
        return std::string_view(primary.bytes, primary.size);
    }

    bool KeyOf(std::wstring_view text, std::string& key) {
        key.clear();
        return collation_(text, key);
    }

    CharShape Shape(wchar_t c) {
        const uint32_t code = Code(c);
        if (code >= kCharCount)
            return CharShape::Apart;
        CharShape& shape = shapes_[code];
        if (shape == CharShape::Unknown)
            shape = Learn(c);
        return shape;
    }

    // Composable: the key of the character alone is its primary weights and a tail, the key of it
    // twice those weights twice and the same tail, and that tail is the one every composable
    // character has.
    CharShape Learn(wchar_t c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return CharShape::Apart;  // half of a pair of code units
        const wchar_t twice[2] = {c, c};
        std::string once, doubled;
        if (!KeyOf(std::wstring_view(&c, 1), once) || !KeyOf(std::wstring_view(twice, 2), doubled))
            return CharShape::Apart;
        if (doubled.size() <= once.size() || doubled.size() - once.size() > once.size() ||
            doubled.size() - once.size() > kLongestPrimary)
            return CharShape::Apart;
        const size_t primarySize = doubled.size() - once.size();
        const std::string_view primary = std::string_view(once).substr(0, primarySize);
        const std::string_view tail = std::string_view(once).substr(primarySize);
        if (doubled.compare(0, primarySize, primary) != 0 || std::string_view(doubled).substr(primarySize) != once)
            return CharShape::Apart;  // not the primary weights twice before the same tail
        if (!tailKnown_) {
            tail_ = tail;
            tailKnown_ = true;
        } else if (tail != tail_) {
            return CharShape::Apart;
        }
        CharPrimary& stored = primaries_[Code(c)];
        std::memcpy(stored.bytes, primary.data(), primarySize);
        stored.size = static_cast<uint8_t>(primarySize);
        return CharShape::Composable;
    }

    bool PairComposes(wchar_t first, wchar_t second) {
        const uint32_t a = Code(first), b = Code(second);
        PairShape* shape = nullptr;
        if (a < kTablePairs && b < kTablePairs) {
            if (pairTable_.empty())
                pairTable_.resize(kTablePairs * kTablePairs, PairShape::Unknown);
            shape = &pairTable_[a * kTablePairs + b];
        } else {
            shape = &pairMap_[(a << 16) | b];
        }
        if (*shape == PairShape::Unknown) {
            const wchar_t pair[2] = {first, second};
            std::string key;
            const bool composes = KeyOf(std::wstring_view(pair, 2), key) &&
                                  key == std::string(Primary(first)) + std::string(Primary(second)) + tail_;
            *shape = composes ? PairShape::Composes : PairShape::Contracts;
        }
        return *shape == PairShape::Composes;
    }

    SortKeyFunction collation_;
    std::vector<CharShape> shapes_;
    std::vector<CharPrimary> primaries_;  // of the composable characters
    std::string tail_;
    bool tailKnown_ = false;
    std::vector<PairShape> pairTable_;
    std::unordered_map<uint32_t, PairShape> pairMap_;
};

// The key of a text as the ranks compare it: the collation's, or where the collation can't say,
// one after every text it can, in code unit order.
void AppendKey(std::wstring_view text, const SortKeyFunction& sortKey, std::string& key) {
    const size_t start = key.size();
    if (text.empty() || sortKey(text, key))
        return;
    key.resize(start);
    key.push_back('\xFF');
    for (wchar_t c : text) {
        const auto unit = static_cast<uint32_t>(c);
        for (int shift = 8 * (static_cast<int>(sizeof(wchar_t)) - 1); shift >= 0; shift -= 8)
            key.push_back(static_cast<char>((unit >> shift) & 0xFF));
    }
}

// A distinct text by the first 20 bytes of its key, as three numbers: they decide most comparisons
// without touching any key (a number or a document's number of ten characters fits whole). The
// keys themselves are not kept: only texts that agree in those bytes have theirs made again, to
// be told apart. 24 bytes a text: a million of them is fresh memory enough.
constexpr size_t kPrefixBytes = 20;

struct KeyPrefix {
    uint64_t high;
    uint64_t middle;
    uint32_t low;
    uint32_t id;
};

uint64_t BigEndian(const unsigned char* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

KeyPrefix PrefixOf(std::string_view key, uint32_t id) {
    unsigned char bytes[kPrefixBytes] = {};
    std::memcpy(bytes, key.data(), std::min(key.size(), kPrefixBytes));
    return KeyPrefix{BigEndian(bytes, 8), BigEndian(bytes + 8, 8), static_cast<uint32_t>(BigEndian(bytes + 16, 4)), id};
}

bool SamePrefix(const KeyPrefix& a, const KeyPrefix& b) {
    return a.high == b.high && a.middle == b.middle && a.low == b.low;
}

bool PrefixBefore(const KeyPrefix& a, const KeyPrefix& b) {
    if (a.high != b.high)
        return a.high < b.high;
    if (a.middle != b.middle)
        return a.middle < b.middle;
    return a.low < b.low;
}

// Per distinct text (per record when every record stands for its own), its rank in key order.
std::vector<uint32_t> RankKeys(const DistinctTexts& distinct,
                               size_t records,
                               const RecordText& textOf,
                               const SortKeyFunction& sortKey) {
    const size_t count = distinct.everyRecord ? records : distinct.firstRecord.size();
    std::vector<KeyPrefix> byKey(count);
    std::string key;
    for (uint32_t id = 0; id < count; ++id) {
        key.clear();
        AppendKey(textOf(distinct.RecordOf(id)), sortKey, key);
        byKey[id] = PrefixOf(key, id);
    }
    std::sort(byKey.begin(), byKey.end(), PrefixBefore);

    std::vector<uint32_t> rankOf(count);
    uint32_t rank = 0;
    std::string keys;
    std::vector<std::pair<size_t, size_t>> spans;  // per text of a group: its key in keys
    std::vector<uint32_t> group;
    for (size_t begin = 0; begin < count;) {
        size_t end = begin + 1;
        while (end < count && SamePrefix(byKey[end], byKey[begin]))
            ++end;
        if (end - begin == 1) {
            rankOf[byKey[begin].id] = rank++;
            begin = end;
            continue;
        }
        // Texts alike in their first bytes: their whole keys decide.
        keys.clear();
        spans.clear();
        group.clear();
        for (size_t i = begin; i < end; ++i) {
            const size_t start = keys.size();
            AppendKey(textOf(distinct.RecordOf(byKey[i].id)), sortKey, keys);
            spans.emplace_back(start, keys.size() - start);
            group.push_back(static_cast<uint32_t>(i - begin));
        }
        auto keyOf = [&](uint32_t member) {
            return std::string_view(keys).substr(spans[member].first, spans[member].second);
        };
        std::sort(group.begin(), group.end(), [&](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
        for (size_t i = 0; i < group.size(); ++i) {
            if (i > 0 && keyOf(group[i]) != keyOf(group[i - 1]))
                ++rank;
            rankOf[byKey[begin + group[i]].id] = rank;
        }
        ++rank;
        begin = end;
    }
    return rankOf;
}

}  // namespace

SortKeyFunction ComposedSortKey(SortKeyFunction collation) {
    auto composer = std::make_shared<KeyComposer>(std::move(collation));
    return [composer](std::wstring_view text, std::string& key) { return (*composer)(text, key); };
}

std::vector<uint32_t> TextRanks(size_t count, const RecordText& textOf, const SortKeyFunction& sortKey) {
    if (static_cast<uint64_t>(count) >= UINT32_MAX)
        throw Error(L"Too many records to sort: " + std::to_wstring(count));
    DistinctTexts distinct = CollectDistinct(count, textOf);
    std::vector<uint32_t> rankOf = RankKeys(distinct, count, textOf, sortKey);
    if (distinct.everyRecord)
        return rankOf;
    // The records' text indices become their ranks in place.
    std::vector<uint32_t> ranks = std::move(distinct.idOf);
    for (uint32_t& rank : ranks)
        rank = rankOf[rank];
    return ranks;
}

// The order is changed only once all the memory for it is had, so that it keeps what it held
// when that fails.
void OrderByRank(const std::vector<uint32_t>& ranks, bool ascending, std::vector<uint32_t>& order) {
    if (ranks.empty()) {
        order.clear();
        return;
    }
    const uint32_t top = *std::max_element(ranks.begin(), ranks.end());
    auto sortKey = [&](size_t r) { return ascending ? ranks[r] : top - ranks[r]; };
    // As many ranks as records, each once (a column of distinct texts): a record's rank is its
    // place.
    if (static_cast<size_t>(top) + 1 == ranks.size()) {
        std::vector<bool> placed(ranks.size());
        size_t r = 0;
        for (; r < ranks.size() && !placed[ranks[r]]; ++r)
            placed[ranks[r]] = true;
        if (r == ranks.size()) {
            order.resize(ranks.size());
            for (r = 0; r < ranks.size(); ++r)
                order[sortKey(r)] = static_cast<uint32_t>(r);
            return;
        }
    }
    // A counting sort by rank: stable, so equal ranks stay in record order either way.
    std::vector<uint32_t> next(static_cast<size_t>(top) + 2, 0);
    for (size_t r = 0; r < ranks.size(); ++r)
        ++next[sortKey(r) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    order.resize(ranks.size());
    for (size_t r = 0; r < ranks.size(); ++r)
        order[next[sortKey(r)]++] = static_cast<uint32_t>(r);
}

std::vector<uint32_t> OrderByRank(const std::vector<uint32_t>& ranks, bool ascending) {
    std::vector<uint32_t> order;
    OrderByRank(ranks, ascending, order);
    return order;
}

}  // namespace pelmora
