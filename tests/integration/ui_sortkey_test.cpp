// The grid's sort key under the platform's collation in the Czech locale: "ch" is a letter of its
// own after "h", and so are the letters with a háček after their plain ones; case is ignored, and
// through the ranks equal texts keep record order.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/SortRanks.h"
#include "ui/DataGrid.h"

using pelmora::SortKeyFunction;
using pelmora::ui::LocaleSortKey;

namespace {

std::string KeyOf(const SortKeyFunction& sortKey, std::wstring_view text) {
    std::string key;
    EXPECT_TRUE(sortKey(text, key)) << testing::PrintToString(std::wstring(text));
    return key;
}

TEST(CzechSortKey, LettersInCzechOrder) {
    const SortKeyFunction czech = LocaleSortKey(L"cs-CZ");
    const struct {
        std::wstring before;
        std::wstring after;
    } cases[] = {
        {L"h", L"ch"},       {L"ch", L"i"},       {L"hz", L"cha"},  // "ch" is not "c" followed by "h"
        {L"chz", L"ia"},     {L"c", L"\u010D"},                     // č
        {L"\u010D", L"d"},   {L"cz", L"\u010Da"},                   // "č" is not a "c" with an accent
        {L"\u010Dz", L"da"}, {L"rz", L"\u0159a"},                   // ř
        {L"sz", L"\u0161a"},                                        // š
        {L"zz", L"\u017Ea"},                                        // ž
        {L"hrad", L"Chata"}, {L"Chata", L"ivan"}, {L"cena", L"\u010Das"},
    };
    for (const auto& c : cases)
        EXPECT_LT(KeyOf(czech, c.before), KeyOf(czech, c.after))
            << testing::PrintToString(c.before) << " < " << testing::PrintToString(c.after);
}

TEST(CzechSortKey, CaseIgnored) {
    const SortKeyFunction czech = LocaleSortKey(L"cs-CZ");
    EXPECT_EQ(KeyOf(czech, L"Hrad"), KeyOf(czech, L"hrad"));
    EXPECT_EQ(KeyOf(czech, L"CHATA"), KeyOf(czech, L"chata"));
    EXPECT_EQ(KeyOf(czech, L"\u010Cas"), KeyOf(czech, L"\u010Das"));
    EXPECT_NE(KeyOf(czech, L"cas"), KeyOf(czech, L"\u010Das"));
}

// Texts whose keys pass the first buffer the key function tries; they still differ at their end.
TEST(CzechSortKey, LongTexts) {
    const SortKeyFunction czech = LocaleSortKey(L"cs-CZ");
    const std::wstring start(300, L'a');
    const std::string h = KeyOf(czech, start + L"h");
    EXPECT_GT(h.size(), 512u);
    EXPECT_LT(h, KeyOf(czech, start + L"ch"));
    EXPECT_EQ(h, KeyOf(czech, start + L"H"));
}

// The grid sorts in the user's locale, which is Czech wherever the tests run.
TEST(CzechSortKey, UserLocaleIsCzech) {
    EXPECT_EQ(pelmora::ui::UserLocaleName(), L"cs-CZ");
    EXPECT_EQ(KeyOf(LocaleSortKey(L""), L"chata"), KeyOf(LocaleSortKey(L"cs-CZ"), L"chata"));
}

TEST(CzechSortKey, EqualTextsKeepRecordOrder) {
    const std::vector<std::wstring> texts = {L"i", L"ch", L"h", L"\u010D", L"Ch", L"d", L"c", L"CH", L"\u010C", L"H"};
    const std::vector<uint32_t> ranks = pelmora::TextRanks(
        texts.size(), [&](size_t r) { return std::wstring_view(texts[r]); }, LocaleSortKey(L"cs-CZ"));
    // c, č Č, d, h H, ch Ch CH, i
    EXPECT_EQ(ranks, (std::vector<uint32_t>{5, 4, 3, 1, 4, 2, 0, 4, 1, 3}));
    EXPECT_EQ(pelmora::OrderByRank(ranks, true), (std::vector<uint32_t>{6, 3, 8, 5, 2, 9, 1, 4, 7, 0}));
    EXPECT_EQ(pelmora::OrderByRank(ranks, false), (std::vector<uint32_t>{0, 1, 4, 7, 2, 9, 5, 3, 8, 6}));
}

// The keys the grid builds from single characters are the platform's own, byte for byte, in the
// user's locale and in locales with other contractions: numbers, amounts, dates, names, and texts
// drawn at random from letters, accents, punctuation and characters the collation treats apart.
TEST(ComposedSortKey, SameKeysAsThePlatform) {
    const std::vector<std::wstring> table = {L"2008000123",    L"0000000001",
                                             L"1\u00A0234,50", L"-1\u00A0500,00",
                                             L"12.3.2026",     L"1. 3. 2008",
                                             L"CZK",           L"Chata s.r.o.",
                                             L"CHATA",         L"\u010Cesk\u00E1 spo\u0159itelna, a.s.",
                                             L"O'Neil & syn",  L"Dvo\u0159\u00E1k-Nov\u00E1k",
                                             L"Stra\u00DFe",   L"\u00C6sop",
                                             L"e\u0301",       L"\U0001F600x",
                                             L"a\u00ADb",      L"dzsungel",
                                             L"Aalborg",       L"dz"};
    const std::wstring alphabet =
        L"0123456789 \u00A0,.-'/&abcdhyzACHZ\u00E1\u010D\u0159\u0161\u017E\u010C\u016F\u00FD\u00E9\u00DF\u00E6\u0301\t";
    std::mt19937 random(1213);
    for (const wchar_t* locale : {L"cs-CZ", L"en-US", L"hu-HU", L"da-DK", L"sk-SK", L"de-DE"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(locale)));
        const SortKeyFunction platform = LocaleSortKey(locale);
        const SortKeyFunction composed = pelmora::ComposedSortKey(LocaleSortKey(locale));
        std::vector<std::wstring> texts = table;
        for (int i = 0; i < 4000; ++i) {
            std::wstring t(1 + random() % 10, L' ');
            for (wchar_t& c : t)
                c = alphabet[random() % alphabet.size()];
            texts.push_back(t);
        }
        for (const std::wstring& t : texts) {
            std::string expected, actual;
            const bool has = platform(t, expected);
            ASSERT_EQ(composed(t, actual), has) << testing::PrintToString(t);
            ASSERT_EQ(actual, expected) << testing::PrintToString(t);
        }
    }
}

// Numbers, the longest column of distinct texts, are built without the platform: after learning
// the ten digits (each alone and twice) and their pairs, a thousand numbers ask nothing more.
TEST(ComposedSortKey, NumbersNeedNoPlatformCall) {
    int calls = 0;
    const SortKeyFunction platform = LocaleSortKey(L"cs-CZ");
    const SortKeyFunction composed = pelmora::ComposedSortKey([&](std::wstring_view text, std::string& key) {
        ++calls;
        return platform(text, key);
    });
    std::mt19937 random(2008);
    for (int i = 0; i < 1000; ++i) {
        const std::wstring number = std::to_wstring(random());
        std::string key;
        ASSERT_TRUE(composed(number, key));
    }
    EXPECT_LE(calls, 10 * 2 + 10 * 10);
}

}  // namespace
