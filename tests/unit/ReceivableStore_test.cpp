// The receivables frame's record store: texts of many records in a buffer per column, read back
// cell by cell without copies.
#include <gtest/gtest.h>

#include <string>

#include "core/Error.h"
#include "core/ReceivableStore.h"

using pelmora::ReceivableStore;

namespace {

// Record r's column c holds "r:c", except that every third cell is empty (a NULL from the host).
std::wstring CellText(size_t r, int c) {
    return (r + static_cast<size_t>(c)) % 3 == 0 ? std::wstring() : std::to_wstring(r) + L":" + std::to_wstring(c);
}

// How many cells of the store differ from text(record, column).
template <class Text>
int WrongCells(const ReceivableStore& store, Text text) {
    int wrong = 0;
    for (size_t r = 0; r < store.RecordCount(); ++r)
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
            wrong += store.Text(r, c) == text(r, c) ? 0 : 1;
    return wrong;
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

// Room reserved from the first records holds what follows, and a column whose later texts are far
// longer than its first grows without losing any.
TEST(ReceivableStore, RoomReservedFromTheFirstRecordsHoldsWhatFollows) {
    ReceivableStore store;
    auto text = [](size_t r, int c) {
        return r < 100 || c != 10 ? CellText(r, c) : std::wstring(200 + r % 7, L'\u017D') + std::to_wstring(r);
    };
    for (size_t r = 0; r < 3000; ++r) {
        if (r == 100)
            store.ReserveLike(3000);
        store.BeginRecord();
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
            store.AppendCell(text(r, c));
    }
    store.Compact();
    ASSERT_EQ(store.RecordCount(), 3000u);
    EXPECT_EQ(WrongCells(store, text), 0);
}

// Writing the room reserved for the rest of a list moves nothing and changes no text: the records
// before and after it read back as they went in, in the room that was reserved.
TEST(ReceivableStore, WritingTheSpareRoomKeepsTextsAndRoom) {
    ReceivableStore store;
    auto text = [](size_t r, int c) { return std::to_wstring(100000 + r) + L":" + std::to_wstring(c); };
    auto add = [&](size_t r) {
        store.BeginRecord();
        for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
            store.AppendCell(text(r, c));
    };
    for (size_t r = 0; r < 100; ++r)
        add(r);
    store.ReserveLike(3000);
    const size_t heap = store.HeapBytes();
    const wchar_t* before[ReceivableStore::kTextColumns + 1] = {};
    for (int c = 1; c <= ReceivableStore::kTextColumns; ++c) {
        EXPECT_GT(store.SpareBytes(c), 2900u * 8 * sizeof(wchar_t)) << c;
        before[c] = store.Text(0, c).data();
        const size_t spare = store.SpareBytes(c);
        store.WriteSpare(c);
        EXPECT_EQ(store.SpareBytes(c), spare) << c;
    }
    EXPECT_EQ(store.HeapBytes(), heap);
    for (size_t r = 100; r < 3000; ++r)
        add(r);
    // Every later record went into the room: no column moved.
    for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
        EXPECT_EQ(store.Text(0, c).data(), before[c]) << c;
    EXPECT_EQ(store.HeapBytes(), heap);
    ASSERT_EQ(store.RecordCount(), 3000u);
    EXPECT_EQ(WrongCells(store, text), 0);
}

// A record has fourteen texts; a fifteenth is refused, not read as the next record's first.
TEST(ReceivableStore, AFifteenthTextIsRefused) {
    ReceivableStore store;
    store.BeginRecord();
    for (int c = 1; c <= ReceivableStore::kTextColumns; ++c)
        store.AppendCell(L"x");
    EXPECT_THROW(store.AppendCell(L"y"), pelmora::Error);
    EXPECT_THROW(store.AppendToCell(L"y"), pelmora::Error);
    EXPECT_EQ(store.Text(0, ReceivableStore::kTextColumns), L"x");
}

}  // namespace
