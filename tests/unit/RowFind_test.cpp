#include "core/RowFind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelmora;

namespace {

// The records whose number Find marks, in record order.
std::vector<size_t> Found(const RowFinder& finder, std::wstring_view text) {
    const std::vector<uint8_t> found = finder.Find(text);
    EXPECT_EQ(found.size(), finder.RecordCount());
    std::vector<size_t> records;
    for (size_t r = 0; r < found.size(); ++r)
        if (found[r])
            records.push_back(r);
    return records;
}

ReceivableTable::Row Customer(std::wstring doklad, std::wstring name, std::wstring amount = L"1\u00A0250,00") {
    ReceivableTable::Row row;
    row[kColDoklad] = std::move(doklad);
    row[kColVS] = L"20080001";
    row[kColMena] = L"CZK";
    row[kColCelkemKUhrade] = std::move(amount);
    row[kColNazevPr] = std::move(name);
    return row;
}

}  // namespace

// Lower case and no diacritics, for every Czech letter in both cases and for the other Latin
// letters of Latin-1 and Latin Extended-A; what has no base letter stays.
TEST(RowFind, FoldsCaseAndDiacritics) {
    const struct {
        const wchar_t* text;
        const wchar_t* folded;
    } cases[] = {
        {L"\u00C1\u010C\u010E\u00C9\u011A\u00CD\u0147\u00D3\u0158\u0160\u0164\u00DA\u016E\u00DD\u017D",
         L"acdeeinorstuuyz"},  // ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ
        {L"\u00E1\u010D\u010F\u00E9\u011B\u00ED\u0148\u00F3\u0159\u0161\u0165\u00FA\u016F\u00FD\u017E",
         L"acdeeinorstuuyz"},  // áčďéěíňóřšťúůýž
        {L"ABCXYZ abcxyz 0123-/.,", L"abcxyz abcxyz 0123-/.,"},
        {L"\u00C0\u00C2\u00C4\u00C5\u00C7\u00C8\u00CA\u00CB\u00CE\u00CF\u00D1\u00D4\u00D6\u00D8\u00D9\u00DB\u00DC",
         L"aaaaceeeiinooouuu"},  // ÀÂÄÅÇÈÊËÎÏÑÔÖØÙÛÜ
        {L"\u00E0\u00E2\u00E4\u00E7\u00EB\u00EF\u00F1\u00F6\u00F8\u00FC\u00FF\u0178", L"aaaceinoouyy"},
        {L"\u0104\u0106\u0118\u0141\u0143\u015A\u0179\u017B \u0105\u0107\u0119\u0142\u0144\u015B\u017A\u017C",
         L"acelnszz acelnszz"},  // Polish
        {L"\u0150\u0170\u0151\u0171 \u011E\u015E\u0130\u0131 \u0100\u0112\u012A\u014C\u016A \u017F",
         L"ouou gsii aeiou s"},
        // Letters without a base letter: lower case of their own; signs and other scripts stay.
        {L"\u00C6\u00E6 \u0152\u0153 \u00DE \u00DF \u00D7\u00F7 \u20AC \u0416\u03A9",
         L"\u00E6\u00E6 \u0153\u0153 \u00FE \u00DF \u00D7\u00F7 \u20AC \u0416\u03A9"},
        // The no-break spaces of amounts are spaces.
        {L"1\u00A0250,00 2\u202F000", L"1 250,00 2 000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldText(c.text), c.folded) << testing::PrintToString(std::wstring(c.text));
}

TEST(RowFind, FindsIgnoringCaseAndDiacritics) {
    ReceivableTable table;
    table.Add(Customer(L"FV-2008/1", L"Ostravsk\u00E9 sklo a.s."));                 // 0
    table.Add(Customer(L"FV-2008/2", L"\u010Cesk\u00E1 spo\u0159itelna"));          // 1
    table.Add(Customer(L"FV-2008/3", L"CESKY KRUMLOV s.r.o.", L"12\u00A0345,50"));  // 2
    table.Add(Customer(L"DOB-17", L"\u017Delezn\u00E1 Ruda"));                      // 3
    RowFinder finder;
    finder.Prepare(table);
    ASSERT_EQ(finder.RecordCount(), 4u);
    const struct {
        const wchar_t* text;
        std::vector<size_t> records;
    } cases[] = {
        {L"ostrav", {0}},       {L"OSTRAVSK\u00C9", {0}},
        {L"CESKA", {1}},        {L"\u010Desk", {1, 2}},  // "česk": both "Česká" and "CESKY"
        {L"spori", {1}},        {L"zelezna", {3}},
        {L"\u017Eel", {3}},     {L"fv-2008/", {0, 1, 2}},  // another column: Doklad
        {L"dob", {3}},          {L"12 345", {2}},          // a typed space finds the no-break space of an amount
        {L"czk", {0, 1, 2, 3}}, {L"kr\u016Fmlov", {2}},    // the typed text is folded too
        {L"sklo a.s.", {0}},    {L"sklo  a.s.", {}},
        {L"praha", {}},         {L"ostravske sklo a.s. x", {}},  // longer than the column
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(finder, c.text), c.records) << testing::PrintToString(std::wstring(c.text));
}

// Each shown column is searched; the hidden one (the customer's place) is not.
TEST(RowFind, SearchesEveryShownColumnAndNotTheHiddenOne) {
    for (int column = 1; column < kReceivableColumnCount; ++column) {
        ReceivableTable table;
        ReceivableTable::Row plain;
        for (int c = 1; c < kReceivableColumnCount; ++c)
            plain[c] = L"x";
        table.Add(plain);
        ReceivableTable::Row marked = plain;
        marked[column] = L"Hled\u00E1no";
        table.Add(marked);
        table.Add(plain);
        RowFinder finder;
        finder.Prepare(table);
        const std::vector<size_t> expected =
            column == kColMistoPrijemce ? std::vector<size_t>{} : std::vector<size_t>{1};
        EXPECT_EQ(Found(finder, L"hledano"), expected) << "column " << column;
    }
}

// A text is found inside one column: never across two columns of a record, nor from the last
// column of one record into the first of the next.
TEST(RowFind, NeverMatchesAcrossColumnsOrRecords) {
    ReceivableTable table;
    ReceivableTable::Row first;
    first[kColDoklad] = L"AB";
    first[kColVS] = L"CD";
    first[kColKodPr] = L"0800";
    table.Add(first);
    ReceivableTable::Row second;
    second[kColDoklad] = L"EF";
    table.Add(second);
    RowFinder finder;
    finder.Prepare(table);
    const struct {
        const wchar_t* text;
        std::vector<size_t> records;
    } cases[] = {
        {L"ab", {0}},   {L"cd", {0}}, {L"bc", {}},     {L"b c", {}}, {L"abcd", {}},
        {L"0800", {0}}, {L"00e", {}}, {L"0800ef", {}}, {L"ef", {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(finder, c.text), c.records) << testing::PrintToString(std::wstring(c.text));
    // A text that holds a NUL (it can't be typed) can't reach across the separators either.
    EXPECT_EQ(Found(finder, std::wstring_view(L"ab\0cd", 5)), std::vector<size_t>{});
}

TEST(RowFind, EmptyTextKeepsEveryRecord) {
    ReceivableTable table;
    table.Add(Customer(L"1", L""));
    table.Add(ReceivableTable::Row{});  // every column empty
    table.Add(Customer(L"3", L"c"));
    RowFinder finder;
    finder.Prepare(table);
    EXPECT_EQ(Found(finder, L""), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(Found(finder, L"3"), (std::vector<size_t>{2}));

    // A new list replaces the former one; no list finds nothing.
    ReceivableTable one;
    one.Add(Customer(L"9", L"c"));
    finder.Prepare(one);
    EXPECT_EQ(Found(finder, L"c"), (std::vector<size_t>{0}));
    finder.Prepare(ReceivableTable{});
    EXPECT_EQ(finder.RecordCount(), 0u);
    EXPECT_TRUE(finder.Find(L"").empty());
    EXPECT_TRUE(finder.Find(L"c").empty());
}

// Characters beyond the basic plane (a surrogate pair in UTF-16) match as themselves.
TEST(RowFind, FindsCharactersBeyondTheBasicPlane) {
    ReceivableTable table;
    table.Add(Customer(L"1", L"Caf\u00E9 \U0001F600 s.r.o."));
    table.Add(Customer(L"2", L"Cafe \U0001F601"));
    RowFinder finder;
    finder.Prepare(table);
    EXPECT_EQ(Found(finder, L"cafe \U0001F600"), (std::vector<size_t>{0}));
    EXPECT_EQ(Found(finder, L"\U0001F601"), (std::vector<size_t>{1}));
}
