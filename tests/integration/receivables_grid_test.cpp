// The receivables grid driven by window messages: ticks by Space and by a click on the tick box,
// Ctrl+A, sorting by a header click, and no incremental search.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/integration/support/ReceivablesFrame.h"

using namespace pelmora::test;
using pelmora::ui::Application;

namespace {

TEST_F(GridTest, SpaceAndClickTurnTicksOver) {
    TFrmSeznamPohledavek& f = OpenWith({L"a", L"b", L"c"});
    const pelmora::ReceivableRecords& r = f.Records();
    Select(1);
    Key(VK_SPACE);
    EXPECT_TRUE(r.IsTicked(1));
    EXPECT_TRUE(TickShown(1));
    EXPECT_FALSE(r.IsTicked(0));
    EXPECT_FALSE(r.IsTicked(2));
    Key(VK_SPACE);
    EXPECT_FALSE(r.IsTicked(1));
    EXPECT_FALSE(TickShown(1));

    ClickTick(2);
    EXPECT_TRUE(r.IsTicked(2));
    EXPECT_TRUE(TickShown(2));
    ClickTick(2);
    EXPECT_FALSE(r.IsTicked(2));
    // A click elsewhere in the row selects it and leaves its tick alone.
    RECT rc{};
    ListView_GetSubItemRect(list, 0, 3, LVIR_BOUNDS, &rc);
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 5, rc.top + 3));
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 5, rc.top + 3));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        Application::Instance().ProcessMessage(msg);
    EXPECT_FALSE(r.IsTicked(0));
}

TEST_F(GridTest, CtrlASelectsAllAndSpaceTicksThem) {
    TFrmSeznamPohledavek& f = OpenWith({L"a", L"b", L"c", L"d"});
    const pelmora::ReceivableRecords& r = f.Records();
    Select(0);
    Key('A', true);
    EXPECT_EQ(ListView_GetSelectedCount(list), 4u);
    // A row is still hit anywhere along it, as a full-row selection has it.
    RECT rc{};
    ListView_GetSubItemRect(list, 1, 3, LVIR_BOUNDS, &rc);
    LVHITTESTINFO hit{};
    hit.pt = POINT{rc.left + 5, rc.top + 3};
    EXPECT_EQ(ListView_HitTest(list, &hit), 1);
    Key(VK_SPACE);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(r.IsTicked(i)) << i;
    EXPECT_EQ(ListView_GetSelectedCount(list), 4u);  // Space keeps the selection
    Key(VK_SPACE);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(r.IsTicked(i)) << i;
    // A partial selection takes the focused row's opposite: all of it ticked.
    f.cxgrdSeznamPohledavek.ToggleTick(2);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    Key(VK_SPACE);
    EXPECT_FALSE(r.IsTicked(0));
    EXPECT_TRUE(r.IsTicked(1));
    EXPECT_TRUE(r.IsTicked(2));
    EXPECT_FALSE(r.IsTicked(3));
}

// Sorting orders by text in the user's locale (Czech: "ch" after "h", "č" after "c", case
// ignored), both ways, and never touches the records.
TEST_F(GridTest, HeaderClickSortsByTextAndLeavesRecordOrder) {
    const std::vector<std::wstring> names = {L"hrad", L"Chata", L"ivan", L"\u010Das", L"cena", L"Hrad"};
    TFrmSeznamPohledavek& f = OpenWith(names);
    f.cxgrdSeznamPohledavek.ToggleTick(1);  // "Chata", record 1
    ClickHeader(10);
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"cena", L"\u010Das", L"hrad", L"Hrad", L"Chata", L"ivan"}));
    EXPECT_EQ(f.cxgrdSeznamPohledavek.SortColumn(), 10);
    EXPECT_TRUE(f.cxgrdSeznamPohledavek.SortAscending());
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(f.cxgrdSeznamPohledavek.HeaderHwnd(), 10, &item);
    EXPECT_TRUE(item.fmt & HDF_SORTUP);
    // The tick went with its record.
    EXPECT_TRUE(TickShown(4));
    EXPECT_EQ(Shown(4, 1), L"FV-1");

    ClickHeader(10);
    // Descending; equal texts ("hrad", "Hrad") keep record order.
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"ivan", L"Chata", L"hrad", L"Hrad", L"\u010Das", L"cena"}));
    Header_GetItem(f.cxgrdSeznamPohledavek.HeaderHwnd(), 10, &item);
    EXPECT_TRUE(item.fmt & HDF_SORTDOWN);

    // The records themselves: host order, unchanged.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(f.Records().Text(i, 10), names[i]);
    EXPECT_TRUE(f.Records().IsTicked(1));
    // Space on a sorted row ticks that row's record.
    Select(0);  // "ivan", record 2
    Key(VK_SPACE);
    EXPECT_TRUE(f.Records().IsTicked(2));
}

// Each row's mark is what the check found in its record (an error before a warning), and it goes
// with the record when the rows are sorted.
TEST_F(GridTest, RowsAreMarkedByTheirRecordsCheck) {
    using pelmora::ui::RowMark;
    SqlResult rows;
    rows.rows = {
        Receivable(L"FV-0", L"100"),                        // clean
        Receivable(L"FV-1", L"1234567890123456789012345"),  // a VS longer than its field
        Receivable(L"FV-2", L"102", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6),
                   Value::Date(2027, 1, 4)),  // due the day before the tests' clock
        Receivable(L"FV-3", L"2024/3", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6), Value::Date(2027, 1, 4)),
    };
    business->results = {rows, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    ShowAndLayOut();
    f.WaitForChecks();  // the check runs beside the painting
    list = f.cxgrdSeznamPohledavek.ListHwnd();
    const RowMark marks[] = {RowMark::None, RowMark::Error, RowMark::Warning, RowMark::Error};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowMarkAt(row), marks[row]) << row;
    ClickHeader(1);
    ClickHeader(1);  // by "Doklad", descending: FV-3 first
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowMarkAt(row), marks[3 - row]) << row;
}

TEST_F(GridTest, TypingFindsNothing) {
    OpenWith({L"a", L"b", L"c"});
    Select(0);
    SendMessageW(list, WM_CHAR, L'c', 0);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 0);
}

}  // namespace
