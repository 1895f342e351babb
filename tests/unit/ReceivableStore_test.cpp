// The receivables frame's record store: texts of many records in one buffer, read back cell by
// cell without copies.
#include <gtest/gtest.h>

#include <string>

#include "core/ReceivableStore.h"

using pelmora::ReceivableStore;

namespace {

// Record r's column c holds "r:c", except that every third cell is empty (a NULL from the host).
std::wstring CellText(size_t r, int c) {
    return (r + static_cast<size_t>(c)) % 3 == 0 ? std::wstring() : std::to_wstring(r) + L":" + std::to_wstring(c);
}

TEST(ReceivableStore, CellsReadBackAsTheyWentIn) {
    ReceivableStore store;
    store.Reserve(3);
    for (size_t r = 0; r < 50; ++r) {
        store.BeginRecord();
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c) {
            if (c == 10) {  // a text in pieces
                store.AppendToCell(L"\u010Ce");
                store.AppendToCell(L"sk\u00E9");
                store.EndCell();
            } else {
                store.AppendCell(CellText(r, c));
            }
        }
    }
    store.Compact();
    ASSERT_EQ(store.RecordCount(), 50u);
    for (size_t r = 0; r < 50; ++r) {
        EXPECT_FALSE(store.IsTicked(r));
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
            EXPECT_EQ(store.Text(r, c), c == 10 ? L"\u010Cesk\u00E9" : CellText(r, c)) << r << " " << c;
        // Column 0 is the tick, nothing beyond 14 exists.
        EXPECT_EQ(store.Text(r, 0), L"");
        EXPECT_EQ(store.Text(r, 15), L"");
    }
    EXPECT_EQ(store.Text(50, 1), L"");  // past the last record
}

TEST(ReceivableStore, TicksBelongToTheirRecord) {
    ReceivableStore store;
    for (int r = 0; r < 4; ++r) {
        store.BeginRecord();
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
            store.AppendCell(L"x");
    }
    store.SetTicked(2, true);
    EXPECT_FALSE(store.IsTicked(0));
    EXPECT_FALSE(store.IsTicked(1));
    EXPECT_TRUE(store.IsTicked(2));
    EXPECT_FALSE(store.IsTicked(3));
    store.SetTicked(2, false);
    EXPECT_FALSE(store.IsTicked(2));
    EXPECT_THROW(store.SetTicked(4, true), std::out_of_range);
    store.Clear();
    EXPECT_EQ(store.RecordCount(), 0u);
}

// A large list costs its texts and a few bytes a cell: nothing per cell on the heap.
TEST(ReceivableStore, HoldsLittleMoreThanItsTexts) {
    ReceivableStore store;
    const std::wstring text(12, L'a');  // a typical cell: dates, amounts, symbols
    for (int r = 0; r < 10000; ++r) {
        store.BeginRecord();
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
            store.AppendCell(text);
    }
    store.Compact();
    EXPECT_EQ(store.TextBytes(), 10000u * 14 * 12 * sizeof(wchar_t));
    // 4 bytes of offset a cell and one of tick a record on 24 bytes of text a cell.
    EXPECT_LE(store.HeapBytes(), store.TextBytes() * 5 / 4);
}

}  // namespace
