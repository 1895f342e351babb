// The grid's sort key under the platform's collation in the Czech locale: "ch" is a letter of its
// own after "h", and so are the letters with a háček after their plain ones; case is ignored, and
// through the ranks equal texts keep record order.
#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace
