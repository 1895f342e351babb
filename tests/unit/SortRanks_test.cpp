#include "core/SortRanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace pelmora;

namespace {

// A collation that ignores ASCII case: the key is the lower-cased text, a byte per code unit.
bool FoldedKey(std::wstring_view text, std::string& key) {
    for (wchar_t c : text)
        key.push_back(static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c));
    return true;
}

std::vector<uint32_t> Ranks(const std::vector<std::wstring>& texts, const SortKeyFunction& key = FoldedKey) {
    return TextRanks(
        texts.size(), [&](size_t r) { return std::wstring_view(texts[r]); }, key);
}

std::vector<uint32_t> Sorted(const std::vector<std::wstring>& texts,
                             bool ascending,
                             const SortKeyFunction& key = FoldedKey) {
    return OrderByRank(Ranks(texts, key), ascending);
}

}  // namespace

// Ranks count distinct keys from 0; texts of equal keys share one, whatever their case; the empty
// text comes first; both directions keep equal texts in record order.
TEST(SortRanks, RanksAndOrdersBothWays) {
    const struct {
        std::vector<std::wstring> texts;
        std::vector<uint32_t> ranks;
        std::vector<uint32_t> ascending;
        std::vector<uint32_t> descending;
    } cases[] = {
        {{L"b", L"A", L"a", L"", L"c", L"B", L""}, {2, 1, 1, 0, 3, 2, 0}, {3, 6, 1, 2, 0, 5, 4}, {4, 0, 5, 1, 2, 3, 6}},
        {{L"x"}, {0}, {0}, {0}},
        {{L"same", L"SAME", L"Same"}, {0, 0, 0}, {0, 1, 2}, {0, 1, 2}},
        {{L"", L"", L""}, {0, 0, 0}, {0, 1, 2}, {0, 1, 2}},
        {{L"c", L"b", L"a"}, {2, 1, 0}, {2, 1, 0}, {0, 1, 2}},
        // A key that is the start of another comes first.
        {{L"abcd", L"abc", L"ab"}, {2, 1, 0}, {2, 1, 0}, {0, 1, 2}},
        // Keys alike in their first eight bytes are told apart by the rest.
        {{L"abcdefghZ", L"abcdefghA", L"ABCDEFGHa"}, {1, 0, 0}, {1, 2, 0}, {0, 1, 2}},
        // A zero byte in a key is a byte like any other: "ab\0" is longer than "ab".
        {{std::wstring(L"ab\0", 3), L"ab", std::wstring(L"ab\0\0", 4)}, {1, 0, 2}, {1, 0, 2}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ranks));
        EXPECT_EQ(Ranks(c.texts), c.ranks);
        EXPECT_EQ(Sorted(c.texts, true), c.ascending);
        EXPECT_EQ(Sorted(c.texts, false), c.descending);
    }
}

TEST(SortRanks, NoRecordsNoRanks) {
    EXPECT_TRUE(Ranks({}).empty());
    EXPECT_TRUE(OrderByRank({}, true).empty());
    EXPECT_TRUE(OrderByRank({}, false).empty());
}

// The collation is asked once per distinct text, never for the empty one.
TEST(SortRanks, KeyFunctionSeesEachDistinctTextOnce) {
    std::map<std::wstring, int> asked;
    const SortKeyFunction counting = [&](std::wstring_view text, std::string& key) {
        ++asked[std::wstring(text)];
        return FoldedKey(text, key);
    };
    Ranks({L"b", L"a", L"", L"b", L"B", L"a", L""}, counting);
    EXPECT_EQ(asked, (std::map<std::wstring, int>{{L"B", 1}, {L"a", 1}, {L"b", 1}}));
}

// Texts the collation has no key for go after every text it has one for, in code unit order
// (case counts there); whatever the collation appended before it gave up does not count.
TEST(SortRanks, TextsWithoutKeyComeLastInCodeUnitOrder) {
    const SortKeyFunction partial = [](std::wstring_view text, std::string& key) {
        if (text.find(L'#') == std::wstring_view::npos)
            return FoldedKey(text, key);
        // Kept, this would put "#b" before every other text.
        if (text == L"#b")
            key += '\x01';
        return false;
    };
    const std::vector<std::wstring> texts = {L"#b", L"z", L"#B", L"\u0161#", L"#a", L"a", L"", L"#b"};
    // Keyed: "" < "a" < "z"; then "#B" < "#a" < "#b" < "š#" (U+0161) by code unit.
    EXPECT_EQ(Ranks(texts, partial), (std::vector<uint32_t>{5, 2, 3, 6, 4, 1, 0, 5}));
    EXPECT_EQ(Sorted(texts, true, partial), (std::vector<uint32_t>{6, 5, 1, 2, 4, 0, 7, 3}));
    EXPECT_EQ(Sorted(texts, false, partial), (std::vector<uint32_t>{3, 0, 7, 4, 2, 1, 5, 6}));
}

// Many records over few texts, as a column of currencies or dates: the order is that of a stable
// sort by key.
TEST(SortRanks, OrderIsAStableSortByKey) {
    std::mt19937 random(20270105);
    const std::vector<std::wstring> words = {L"CZK",         L"eur",        L"EUR",    L"usd", L"",  L"1. 3. 2008",
                                             L"10. 3. 2008", L"2. 3. 2008", L"1500,5", L"150", L"-3"};
    std::vector<std::wstring> texts(5000);
    for (std::wstring& t : texts)
        t = words[random() % words.size()];
    auto folded = [](const std::wstring& t) {
        std::string key;
        FoldedKey(t, key);
        return key;
    };
    std::vector<uint32_t> expected(texts.size());
    for (uint32_t r = 0; r < expected.size(); ++r)
        expected[r] = r;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return folded(texts[a]) < folded(texts[b]); });
    EXPECT_EQ(Sorted(texts, true), expected);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return folded(texts[a]) > folded(texts[b]); });
    EXPECT_EQ(Sorted(texts, false), expected);
}
