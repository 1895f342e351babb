#include "core/SortRanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

std::string Folded(const std::wstring& text) {
    std::string key;
    FoldedKey(text, key);
    return key;
}

// The records in a stable order by their folded keys: what the ranks must give.
std::vector<uint32_t> StableOrderByFoldedKey(const std::vector<std::wstring>& texts, bool ascending) {
    std::vector<uint32_t> order(texts.size());
    for (uint32_t r = 0; r < order.size(); ++r)
        order[r] = r;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return ascending ? Folded(texts[a]) < Folded(texts[b]) : Folded(texts[a]) > Folded(texts[b]);
    });
    return order;
}

// Per record, how many distinct folded keys come before its own: what the ranks must be.
std::vector<uint32_t> RanksByFoldedKey(const std::vector<std::wstring>& texts) {
    std::map<std::string, uint32_t> rankOfKey;
    for (const std::wstring& t : texts)
        rankOfKey.emplace(Folded(t), 0);
    uint32_t rank = 0;
    for (auto& [key, r] : rankOfKey)
        r = rank++;
    std::vector<uint32_t> ranks;
    for (const std::wstring& t : texts)
        ranks.push_back(rankOfKey.at(Folded(t)));
    return ranks;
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

// Ranks from elsewhere than the texts (ticks), with gaps or repeats, and as many of them as there
// are records without being one each; the order is filled in memory that held another.
TEST(SortRanks, OrderOfAnyRanks) {
    const struct {
        std::vector<uint32_t> ranks;
        std::vector<uint32_t> ascending;
        std::vector<uint32_t> descending;
    } cases[] = {
        {{1, 1}, {0, 1}, {0, 1}},                    // as many as records, one repeated
        {{2, 0, 2}, {1, 0, 2}, {0, 2, 1}},           // the same
        {{0, 2, 2}, {0, 1, 2}, {1, 2, 0}},           // the same, the repeat last
        {{1, 0, 1, 0}, {1, 3, 0, 2}, {0, 2, 1, 3}},  // ticks
        {{5, 0, 9}, {1, 0, 2}, {2, 0, 1}},           // gaps
        {{2, 0, 1}, {1, 2, 0}, {0, 2, 1}},           // one each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ranks));
        EXPECT_EQ(OrderByRank(c.ranks, true), c.ascending);
        EXPECT_EQ(OrderByRank(c.ranks, false), c.descending);
        std::vector<uint32_t> order(7, 99);
        OrderByRank(c.ranks, false, order);
        EXPECT_EQ(order, c.descending);
        order.assign(1, 99);
        OrderByRank(c.ranks, true, order);
        EXPECT_EQ(order, c.ascending);
    }
}

TEST(SortRanks, NoRecordsNoRanks) {
    EXPECT_TRUE(Ranks({}).empty());
    EXPECT_TRUE(OrderByRank({}, true).empty());
    EXPECT_TRUE(OrderByRank({}, false).empty());
}

// The collation is asked once per distinct text, never for the empty one; a second time only for
// texts whose keys agree in their first 20 bytes, to tell those apart.
TEST(SortRanks, KeyFunctionSeesEachDistinctTextOnceUnlessKeysStartAlike) {
    std::map<std::wstring, int> asked;
    const SortKeyFunction counting = [&](std::wstring_view text, std::string& key) {
        ++asked[std::wstring(text)];
        return FoldedKey(text, key);
    };
    // The last two differ in their 20th byte, the two before them in their 21st.
    Ranks({L"b", L"a", L"", L"b", L"B", L"a", L"", L"0123456789abcdefghij1", L"0123456789ABCDEFGHIJ2",
           L"0123456789abcdefghiX", L"0123456789abcdefghiY"},
          counting);
    EXPECT_EQ(asked, (std::map<std::wstring, int>{{L"0123456789ABCDEFGHIJ2", 2},
                                                  {L"0123456789abcdefghiX", 1},
                                                  {L"0123456789abcdefghiY", 1},
                                                  {L"0123456789abcdefghij1", 2},
                                                  {L"B", 2},
                                                  {L"a", 1},
                                                  {L"b", 2}}));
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
    EXPECT_EQ(Sorted(texts, true), StableOrderByFoldedKey(texts, true));
    EXPECT_EQ(Sorted(texts, false), StableOrderByFoldedKey(texts, false));
}

// Many distinct texts, many of them alike in far more than the first bytes of their keys, some
// equal but for case: ranks and order are those of a stable sort by the whole key.
TEST(SortRanks, ManyDistinctTextsAlikeInTheirStart) {
    std::mt19937 random(20261213);
    const std::vector<std::wstring> starts = {
        L"", L"obchodni spolecnost ", L"OBCHODNI SPOLECNOST ", L"1", L"12345678", L"abcdefgh"};
    std::vector<std::wstring> texts(20000);
    for (std::wstring& t : texts) {
        t = starts[random() % starts.size()];
        for (int digits = static_cast<int>(random() % 6); digits > 0; --digits)
            t += static_cast<wchar_t>(L'0' + random() % 10);
    }
    const std::vector<uint32_t> expectedRanks = RanksByFoldedKey(texts);
    ASSERT_LT(*std::max_element(expectedRanks.begin(), expectedRanks.end()) + 1, texts.size());  // some share a key
    EXPECT_EQ(Ranks(texts), expectedRanks);
    EXPECT_EQ(Sorted(texts, true), StableOrderByFoldedKey(texts, true));
}

// Thousands of texts, each a few times over: the table of distinct texts grows step by step as
// they come (a column of dates or customers), and every record still gets its text's rank.
TEST(SortRanks, RepeatedTextsBeyondTheFirstTable) {
    std::vector<std::wstring> texts;
    for (int r = 0; r < 40000; ++r)
        texts.push_back(L"c" + std::to_wstring((r / 4) % 7000 * 7919 % 7000));
    std::vector<uint32_t> expected(texts.size());
    for (uint32_t r = 0; r < expected.size(); ++r)
        expected[r] = r;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
    EXPECT_EQ(Sorted(texts, true), expected);
    const std::vector<uint32_t> ranks = Ranks(texts);
    EXPECT_EQ(*std::max_element(ranks.begin(), ranks.end()), 6999u);
}

// Columns of more records than the sample that tells how many of their texts are distinct: those
// nearly all distinct are ranked record by record, the others through their distinct texts. Either
// way equal texts (and texts equal but for case) share a rank, and the order is a stable sort by key.
TEST(SortRanks, ColumnsNearlyAllDistinctOrNot) {
    struct Case {
        const char* what;
        std::function<std::wstring(size_t r)> text;
    };
    const Case cases[] = {
        {"all distinct", [](size_t r) { return L"25" + std::to_wstring(10000000 + r * 7919 % 20000); }},
        {"a few equal and empty texts among distinct ones",
         [](size_t r) {
             if (r % 2999 == 0)
                 return std::wstring();
             if (r % 1999 == 1)
                 return std::wstring(L"FV-ALIKE");
             return (r % 3 ? L"fv" : L"FV") + std::to_wstring(r % 19900);  // from r = 19,900 on, repeated
         }},
        {"distinct at first, repeated later", [](size_t r) { return L"x" + std::to_wstring(r < 5000 ? r : r % 50); }},
        {"two values", [](size_t r) { return std::wstring(r % 9 ? L"0308" : L""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> texts(20000);
        for (size_t r = 0; r < texts.size(); ++r)
            texts[r] = c.text(r);
        EXPECT_EQ(Ranks(texts), RanksByFoldedKey(texts));
        EXPECT_EQ(Sorted(texts, true), StableOrderByFoldedKey(texts, true));
        EXPECT_EQ(Sorted(texts, false), StableOrderByFoldedKey(texts, false));
    }
}

namespace {

// A collation shaped as the platform's: the primary weights of the characters, then the other
// levels after 01 bytes, ending in 00. Case is ignored. "ch" is one letter after "h"; "á" is "a"
// with an accent, which goes to the second level; "-" has no primary weight and is noted in the
// last level by its place; U+0001 is passed over; "€" weighs three bytes and "ø" is "o" and "e";
// "?" has no key.
bool PlatformLikeKey(std::wstring_view text, std::string& key) {
    std::string primary, accents, special;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
        if (c == L'c' && (next == L'h' || next == L'H')) {
            primary += "\x0e\x2e";
            accents += '\x02';
            ++i;
        } else if (c == L'?') {
            return false;
        } else if (c == L'\x01') {
        } else if (c == L'-') {
            special += "\xff\xff";
            special += static_cast<char>(0x80 + i);
        } else if (c == L'\u20AC') {
            primary += "\x0a\x10\x20";
            accents += '\x02';
        } else if (c == L'\u00F8') {
            primary += "\x0e\x50\x0e\x20";
            accents += "\x02\x02";
        } else if (c == L'\u00E1' || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L' ') {
            const wchar_t base = c == L'\u00E1' ? L'a' : c;
            const int weight = base == L' ' ? 2 : base <= L'9' ? 3 + 2 * (base - L'0') : 2 + 3 * (base - L'a');
            primary += c == L' ' ? '\x07' : base <= L'9' ? '\x0d' : '\x0e';
            primary += static_cast<char>(weight);
            accents += c == L'\u00E1' ? '\x0e' : '\x02';
        } else {
            return false;
        }
    }
    while (!accents.empty() && accents.back() == '\x02')
        accents.pop_back();
    key += primary + '\x01' + accents + '\x01' + '\x01' + '\x01' + special + '\x00';
    return true;
}

}  // namespace

// Built from single characters or given by the collation, every key is byte for byte the
// collation's, whatever the text: contractions, accents, characters passed over or without a key.
TEST(ComposedSortKey, SameKeysAsTheCollation) {
    const std::wstring alphabet = L"abchCH019 \u00E1-\x01\u20AC\u00F8?Z";
    std::mt19937 random(1213);
    std::vector<std::wstring> texts = {L"", L"a", L"ch", L"cH", L"hc", L"cch", L"\u00E1", L"a-b", L"\x01", L"\x01\x01"};
    for (int i = 0; i < 20000; ++i) {
        std::wstring t(random() % 9, L' ');
        for (wchar_t& c : t)
            c = alphabet[random() % alphabet.size()];
        texts.push_back(t);
    }
    const SortKeyFunction composed = ComposedSortKey(PlatformLikeKey);
    for (const std::wstring& t : texts) {
        std::string expected = "before", actual = "before";
        const bool has = PlatformLikeKey(t, expected);
        EXPECT_EQ(composed(t, actual), has) << testing::PrintToString(t);
        if (has) {
            EXPECT_EQ(actual, expected) << testing::PrintToString(t);
        }
    }
}

// Once its characters and their pairs are known, a plain text costs no call of the collation; a
// text with a contraction goes to the collation every time.
TEST(ComposedSortKey, PlainTextsNeedNoCollation) {
    int calls = 0;
    const SortKeyFunction composed = ComposedSortKey([&](std::wstring_view text, std::string& key) {
        ++calls;
        return PlatformLikeKey(text, key);
    });
    const std::vector<std::wstring> texts = {L"2024 abba", L"ba 4220ab", L"bab", L"a", L"0"};
    std::string key;
    for (const std::wstring& text : texts)
        composed(text, key);
    const int learnt = calls;
    for (const std::wstring& text : texts) {
        key.clear();
        ASSERT_TRUE(composed(text, key));
        std::string expected;
        PlatformLikeKey(text, expected);
        EXPECT_EQ(key, expected);
    }
    EXPECT_EQ(calls, learnt);

    composed(L"chata", key);
    const int afterFirst = calls;
    key.clear();
    ASSERT_TRUE(composed(L"chata", key));
    EXPECT_EQ(calls, afterFirst + 1);
    std::string expected;
    PlatformLikeKey(L"chata", expected);
    EXPECT_EQ(key, expected);
}
