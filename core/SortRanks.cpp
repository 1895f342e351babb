#include "core/SortRanks.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/Error.h"

namespace pelmora {

namespace {

// The texts of the records, each distinct text once: many columns repeat a few values (currency,
// dates, customers).
struct DistinctTexts {
    std::vector<std::wstring_view> texts;
    std::vector<uint32_t> idOf;  // per record, its text's index in texts
};

DistinctTexts CollectDistinct(size_t count, const RecordText& textOf) {
    DistinctTexts distinct;
    std::unordered_map<std::wstring_view, uint32_t> ids;
    ids.reserve(count);
    distinct.idOf.resize(count);
    for (size_t r = 0; r < count; ++r) {
        const std::wstring_view text = textOf(r);
        auto [it, inserted] = ids.try_emplace(text, static_cast<uint32_t>(distinct.texts.size()));
        if (inserted)
            distinct.texts.push_back(text);
        distinct.idOf[r] = it->second;
    }
    return distinct;
}

// The sort keys of the distinct texts, one after another in one string.
class KeyTable {
public:
    KeyTable(const std::vector<std::wstring_view>& texts, const SortKeyFunction& sortKey) : ends_(texts.size()) {
        for (size_t i = 0; i < texts.size(); ++i) {
            const size_t start = keys_.size();
            if (!texts[i].empty() && !sortKey(texts[i], keys_)) {
                keys_.resize(start);
                AppendCodeUnitKey(texts[i]);
            }
            ends_[i] = keys_.size();
        }
    }

    std::string_view Key(uint32_t id) const {
        const size_t begin = id ? ends_[id - 1] : 0;
        return std::string_view(keys_.data() + begin, ends_[id] - begin);
    }

    // The first eight bytes of a key as a number: it decides most comparisons without touching
    // the keys themselves.
    uint64_t Prefix(uint32_t id) const {
        const std::string_view k = Key(id);
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i)
            prefix = (prefix << 8) | (i < k.size() ? static_cast<unsigned char>(k[i]) : 0u);
        return prefix;
    }

private:
    // Where the collation can't say: after every text it can, in code unit order.
    void AppendCodeUnitKey(std::wstring_view text) {
        keys_.push_back('\xFF');
        for (wchar_t c : text) {
            const auto unit = static_cast<uint32_t>(c);
            for (int shift = 8 * (static_cast<int>(sizeof(wchar_t)) - 1); shift >= 0; shift -= 8)
                keys_.push_back(static_cast<char>((unit >> shift) & 0xFF));
        }
    }

    std::string keys_;
    std::vector<size_t> ends_;
};

// Per distinct text, its rank in key order.
std::vector<uint32_t> RankKeys(const KeyTable& table, size_t count) {
    std::vector<uint64_t> prefixes(count);
    for (uint32_t id = 0; id < count; ++id)
        prefixes[id] = table.Prefix(id);
    std::vector<uint32_t> byKey(count);
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) {
        if (prefixes[a] != prefixes[b])
            return prefixes[a] < prefixes[b];
        return table.Key(a) < table.Key(b);
    });
    std::vector<uint32_t> rankOf(count);
    uint32_t rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && table.Key(byKey[i]) != table.Key(byKey[i - 1]))
            ++rank;
        rankOf[byKey[i]] = rank;
    }
    return rankOf;
}

}  // namespace

std::vector<uint32_t> TextRanks(size_t count, const RecordText& textOf, const SortKeyFunction& sortKey) {
    if (static_cast<uint64_t>(count) > UINT32_MAX)
        throw Error(L"Too many records to sort: " + std::to_wstring(count));
    const DistinctTexts distinct = CollectDistinct(count, textOf);
    const std::vector<uint32_t> rankOf = RankKeys(KeyTable(distinct.texts, sortKey), distinct.texts.size());
    std::vector<uint32_t> ranks(count);
    for (size_t r = 0; r < count; ++r)
        ranks[r] = rankOf[distinct.idOf[r]];
    return ranks;
}

std::vector<uint32_t> OrderByRank(const std::vector<uint32_t>& ranks, bool ascending) {
    if (ranks.empty())
        return {};
    // A counting sort by rank: stable, so equal ranks stay in record order either way.
    const uint32_t top = *std::max_element(ranks.begin(), ranks.end());
    auto sortKey = [&](size_t r) { return ascending ? ranks[r] : top - ranks[r]; };
    std::vector<size_t> next(static_cast<size_t>(top) + 2, 0);
    for (size_t r = 0; r < ranks.size(); ++r)
        ++next[sortKey(r) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<uint32_t> order(ranks.size());
    for (size_t r = 0; r < ranks.size(); ++r)
        order[next[sortKey(r)]++] = static_cast<uint32_t>(r);
    return order;
}

}  // namespace pelmora
