// Narrowing the receivables grid: the text under "Hledat:" found in any shown column (case and
// diacritics ignored), the boxes "Jen neodeslané", "Jen s chybou" and "Jen s upozorněním", ticks
// on shown rows only, the hidden ticked rows in the summary and in the export, and the keys.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "tests/support/FileBytes.h"

using namespace pelmora::test;
using pelmora::ui::Application;

namespace {

class FindTest : public ExportTest {
protected:
    // Six receivables (record: Doklad, VS, "Název př."), 250,00 CZK each.
    TFrmSeznamPohledavek& OpenSix() {
        const struct {
            const wchar_t* doklad;
            const wchar_t* vs;
            const wchar_t* name;
        } rows[] = {
            {L"FV-1", L"111", L"Ostravsk\u00E9 sklo a.s."},            // Ostravské sklo
            {L"FV-2", L"222", L"\u010Cesk\u00E1 spo\u0159itelna"},     // Česká spořitelna
            {L"DOB-3", L"333", L"Kov\u00E1rna \u017D\u010F\u00E1r"},   // Kovárna Žďár
            {L"FV-4", L"444", L"CESKY les"},                           //
            {L"FV-5", L"555", L"Lesy Ostrava"},                        //
            {L"FV-6", L"666", L"Pek\u00E1rna \u0158\u00ED\u010Dany"},  // Pekárna Říčany
        };
        SqlResult result;
        for (const auto& r : rows) {
            std::vector<pelmora::test::Value> row = Receivable(r.doklad, r.vs);
            row[9] = Value::Text(r.name);
            result.rows.push_back(row);
        }
        business->results = {result, SqlResult{{OwnCompany()}}};
        TFrmSeznamPohledavek& f = Open();
        ShowAndLayOut();
        f.WaitForSentMarks();
        list = f.cxgrdSeznamPohledavek.ListHwnd();
        return f;
    }
    // Typed into the field key by key: each character changes the rows at once.
    void Type(TFrmSeznamPohledavek& f, const std::wstring& text) {
        SetWindowTextW(f.edtHledat.Hwnd(), L"");
        for (wchar_t c : text)
            SendMessageW(f.edtHledat.Hwnd(), WM_CHAR, c, 0);
    }
    // "Doklad" of every row shown, top to bottom.
    std::vector<std::wstring> ShownDoklady() const {
        std::vector<std::wstring> doklady;
        for (int r = 0; r < ListView_GetItemCount(list); ++r)
            doklady.push_back(Shown(r, 1));
        return doklady;
    }
    static std::wstring Summary(const TFrmSeznamPohledavek& f) { return f.LB_Vyber.Text(); }
    // A key as the message loop gets it from the keyboard: posted to the window with the focus
    // (or to window) and taken through the program's message handling.
    static void PressKey(HWND window, UINT key, bool control = false) {
        BYTE state[256];
        GetKeyboardState(state);
        const BYTE before = state[VK_CONTROL];
        state[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(state);
        PostMessageW(window, WM_KEYDOWN, key, 1);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Application::Instance().ProcessMessage(msg);
        state[VK_CONTROL] = before;
        SetKeyboardState(state);
    }
    static void Click(pelmora::ui::CheckBox& box) { SendMessageW(box.Hwnd(), BM_CLICK, 0, 0); }

    std::unique_ptr<MessageBoxRecorder> boxes = std::make_unique<MessageBoxRecorder>();
    const std::wstring dot = L" \u00B7 ";
};

using Rows = std::vector<std::wstring>;

TEST_F(FindTest, TheStripStandsUnderTheButtonBar) {
    TFrmSeznamPohledavek& f = OpenSix();
    EXPECT_EQ(f.LB_Hledat.Text(), L"Hledat:");
    EXPECT_EQ(f.chkJenNeodeslane.Text(), L"Jen neodeslan\u00E9");
    EXPECT_EQ(f.chkJenSChybou.Text(), L"Jen s chybou");
    EXPECT_EQ(f.chkJenSUpozornenim.Text(), L"Jen s upozorn\u011Bn\u00EDm");
    EXPECT_EQ(f.pnlHledat.Color(), RGB(166, 202, 240));
    const RECT bar = f.pnlTlacitkoExport.BoundsInParent();
    const RECT strip = f.pnlHledat.BoundsInParent();
    const RECT grid = f.cxgrdSeznamPohledavek.BoundsInParent();
    EXPECT_EQ(bar.bottom, 40);
    EXPECT_EQ(strip.top, bar.bottom);
    EXPECT_EQ(grid.top, strip.bottom);
    EXPECT_GT(strip.bottom, strip.top);
    // Every control of the strip lies within it, one beside the other.
    const pelmora::ui::Window* controls[] = {&f.LB_Hledat, &f.edtHledat, &f.chkJenNeodeslane, &f.chkJenSChybou,
                                             &f.chkJenSUpozornenim};
    int right = 0;
    for (const pelmora::ui::Window* c : controls) {
        const RECT rc = c->BoundsInParent();
        EXPECT_GE(rc.left, right) << testing::PrintToString(c->Name());
        EXPECT_GE(rc.top, 0);
        EXPECT_LE(rc.bottom, strip.bottom - strip.top);
        right = rc.right;
    }
}

// Any shown column, case and diacritics ignored; never the hidden column (every record's place is
// "Brno"); the rows keep the sort order, and the records theirs.
TEST_F(FindTest, TypingKeepsTheRowsThatHoldTheText) {
    TFrmSeznamPohledavek& f = OpenSix();
    const struct {
        const wchar_t* text;
        Rows rows;
    } cases[] = {
        {L"ostrav", {L"FV-1", L"FV-5"}},
        {L"CESKA", {L"FV-2"}},
        {L"\u010Desk", {L"FV-2", L"FV-4"}},  // "česk"
        {L"zdar", {L"DOB-3"}},
        {L"\u0158\u00CD\u010CANY", {L"FV-6"}},  // "ŘÍČANY"
        {L"dob", {L"DOB-3"}},                   // "Doklad"
        {L"555", {L"FV-5"}},                    // "VS"
        {L"fv-", {L"FV-1", L"FV-2", L"FV-4", L"FV-5", L"FV-6"}},
        {L"brno", {}},
        {L"sklo a.s.x", {}},
        {L"", {L"FV-1", L"FV-2", L"DOB-3", L"FV-4", L"FV-5", L"FV-6"}},
    };
    for (const auto& c : cases) {
        Type(f, c.text);
        EXPECT_EQ(ShownDoklady(), c.rows) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowCount(), static_cast<int>(c.rows.size()));
    }

    Type(f, L"les");
    ClickHeader(1);
    ClickHeader(1);  // "Doklad" descending
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-5", L"FV-4"}));
    Type(f, L"ostrav");
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-5", L"FV-1"}));
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RecordAt(0), 4u);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowOf(0), 1);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowOf(1), -1);
    EXPECT_FALSE(f.cxgrdSeznamPohledavek.RecordShown(1));
    Type(f, L"");
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-6", L"FV-5", L"FV-4", L"FV-2", L"FV-1", L"DOB-3"}));
    EXPECT_EQ(f.Records().Text(0, 1), L"FV-1");
}

// Ctrl+A and Space tick the rows shown and no other; a click ticks the row under it.
TEST_F(FindTest, KeysAndClicksTickOnlyTheRowsShown) {
    TFrmSeznamPohledavek& f = OpenSix();
    const pelmora::ReceivableRecords& r = f.Records();
    Type(f, L"\u010Desk");
    ASSERT_EQ(ShownDoklady(), (Rows{L"FV-2", L"FV-4"}));
    Select(0);
    Key('A', true);
    EXPECT_EQ(ListView_GetSelectedCount(list), 2u);
    Key(VK_SPACE);
    const std::vector<bool> ticked = {false, true, false, true, false, false};
    for (size_t i = 0; i < ticked.size(); ++i)
        EXPECT_EQ(r.IsTicked(i), ticked[i]) << i;
    EXPECT_TRUE(TickShown(0));
    EXPECT_TRUE(TickShown(1));

    Type(f, L"ostrav");  // FV-1, FV-5: the selection went with the change
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
    Select(1);
    Key(VK_SPACE);
    EXPECT_TRUE(r.IsTicked(4));
    ClickTick(0);
    EXPECT_TRUE(r.IsTicked(0));
    for (size_t i : {2u, 5u})
        EXPECT_FALSE(r.IsTicked(i)) << i;
    EXPECT_TRUE(r.IsTicked(1));
    EXPECT_TRUE(r.IsTicked(3));
}

// A change of the rows takes the selection away; the focused record keeps the focus while it is
// shown, and without a focused row Space ticks nothing.
TEST_F(FindTest, TheFocusStaysWithItsRecordWhileShown) {
    TFrmSeznamPohledavek& f = OpenSix();
    Select(3);  // FV-4
    Type(f, L"les");
    ASSERT_EQ(ShownDoklady(), (Rows{L"FV-4", L"FV-5"}));
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
    Type(f, L"lesy");
    ASSERT_EQ(ShownDoklady(), Rows{L"FV-5"});
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), -1);
    Key(VK_SPACE);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FALSE(f.Records().IsTicked(i)) << i;
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 0 z 6");
}

// The ticks stay on rows that a filter hides; the summary counts them: "skrytá", "skryté",
// "skrytých".
TEST_F(FindTest, HiddenTicksStayAndTheSummaryCountsThem) {
    TFrmSeznamPohledavek& f = OpenSix();
    Select(0);
    Key('A', true);
    Key(VK_SPACE);
    const std::wstring all = Summary(f);
    ASSERT_EQ(all.rfind(L"Vybr\u00E1no 6 z 6" + dot, 0), 0u) << testing::PrintToString(all);
    EXPECT_EQ(all.find(L"skryt"), std::wstring::npos);
    const struct {
        const wchar_t* text;
        const wchar_t* hidden;
    } cases[] = {
        {L"fv-", L"1 skryt\u00E1"},       {L"o", L"2 skryt\u00E9"},  // not FV-4 "CESKY les", FV-6 "Pekárna Říčany"
        {L"\u010Desk", L"4 skryt\u00E9"}, {L"dob", L"5 skryt\u00FDch"}, {L"nic takov\u00E9ho", L"6 skryt\u00FDch"},
    };
    for (const auto& c : cases) {
        Type(f, c.text);
        EXPECT_EQ(Summary(f), all + dot + c.hidden) << testing::PrintToString(std::wstring(c.text));
    }
    // Unticking a shown row counts it out of both.
    Type(f, L"fv-");
    Select(0);
    Key(VK_SPACE);
    const std::wstring five = Summary(f);
    EXPECT_EQ(five.rfind(L"Vybr\u00E1no 5 z 6", 0), 0u) << testing::PrintToString(five);
    const std::wstring oneHidden = dot + L"1 skryt\u00E1";
    EXPECT_EQ(five.substr(five.size() - oneHidden.size()), oneHidden);
    Type(f, L"");
    EXPECT_EQ(Summary(f).find(L"skryt"), std::wstring::npos);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(f.Records().IsTicked(i), i != 0) << i;
}

// The export takes every ticked record in record order, shown or not, whatever the sort.
TEST_F(FindTest, TheExportWritesHiddenTickedRowsInRecordOrder) {
    TFrmSeznamPohledavek& f = OpenSix();
    for (size_t record : {4u, 0u, 2u})
        f.cxgrdSeznamPohledavek.ToggleTick(f.cxgrdSeznamPohledavek.RowOf(record));
    ClickHeader(1);
    ClickHeader(1);
    Type(f, L"lesy");
    ASSERT_EQ(ShownDoklady(), Rows{L"FV-5"});
    f.cxbtnExportovatClick();
    EXPECT_EQ(pelmora::test::ReadBytes(Target()), kHeaderLine + RecordLine("00000000000000000111") +
                                                      RecordLine("00000000000000000333") +
                                                      RecordLine("00000000000000000555"));
    EXPECT_EQ(overviews.Shown(), 1);
}

// "Jen neodeslané": rows that no earlier export holds, surely or maybe. The marks come after the
// list: with the box ticked before, the rows narrow when they arrive; an export narrows them too.
TEST_F(FindTest, OnlyUnsentRows) {
    // An earlier file with one record whose VS is empty (zeros): the two rows alike that it may
    // hold (same KS) are maybe sent; the row with another KS is not.
    pelmora::test::WriteBytes(ExeFolder() + L"\\0104DF.DAT", kHeaderLine + RecordLine(std::string(20, '0')));
    std::vector<Value> otherKs = Receivable(L"K", L"");
    otherKs[2] = Value::Text(L"0309");
    business->results = {
        SqlResult{{Receivable(L"FV-A", L""), otherKs, Receivable(L"B", L""), Receivable(L"FV-C", L"3")}},
        SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    ShowAndLayOut();
    list = f.cxgrdSeznamPohledavek.ListHwnd();
    Click(f.chkJenNeodeslane);
    EXPECT_TRUE(f.chkJenNeodeslane.Checked());
    f.WaitForSentMarks();  // as when they come by themselves
    ASSERT_TRUE(f.Sent().IsMaybeSent(0));
    EXPECT_EQ(ShownDoklady(), (Rows{L"K", L"FV-C"}));

    // The export of "FV-C" makes it sent: it leaves the list at once.
    f.cxgrdSeznamPohledavek.ToggleTick(1);
    f.cxbtnExportovatClick();
    EXPECT_EQ(ShownDoklady(), Rows{L"K"});
    EXPECT_TRUE(f.Records().IsTicked(3));
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 4" + dot + L"250,00 CZK" + dot + L"z toho 1 ji\u017E odeslan\u00E1" + dot +
                              L"1 skryt\u00E1");
    // With a text as well: both narrow.
    Type(f, L"fv-");
    EXPECT_EQ(ShownDoklady(), Rows{});
    Click(f.chkJenNeodeslane);
    EXPECT_FALSE(f.chkJenNeodeslane.Checked());
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-A", L"FV-C"}));
}

// "Jen s chybou" and "Jen s upozorněním": the rows that the check finds faulty or risky (the tests'
// clock stands at 5 January 2027); both ticked, the rows with both; with a text, those of them
// that hold it.
TEST_F(FindTest, OnlyRowsWithAnErrorOrAWarning) {
    std::vector<Value> pastDue =
        Receivable(L"FV-3", L"333", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6), Value::Date(2027, 1, 4));
    std::vector<Value> credit = Receivable(L"FV-5", L"2024/5", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6),
                                           Value::Date(2026, 12, 1), Value::Currency(-12345000));
    business->results = {SqlResult{{Receivable(L"FV-1", L"111"), Receivable(L"FV-2", L"1234567890123456789012345"),
                                    pastDue, credit, Receivable(L"FV-6", L"666")}},
                         SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    list = f.cxgrdSeznamPohledavek.ListHwnd();
    // The check's marks come a moment after the list (a message, not handled yet): the box ticked
    // before them narrows the rows when they come.
    ASSERT_EQ(f.Checks().ErrorCount(), 0u);
    Click(f.chkJenSChybou);
    EXPECT_EQ(ShownDoklady(), Rows{});
    f.WaitForChecks();
    ShowAndLayOut();
    ASSERT_TRUE(f.Checks().HasError(1));
    ASSERT_TRUE(f.Checks().HasWarning(2));
    ASSERT_TRUE(f.Checks().HasError(3) && f.Checks().HasWarning(3));
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-2", L"FV-5"}));
    Click(f.chkJenSUpozornenim);
    EXPECT_EQ(ShownDoklady(), Rows{L"FV-5"});
    Click(f.chkJenSChybou);
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-3", L"FV-5"}));
    Type(f, L"fv-3");
    EXPECT_EQ(ShownDoklady(), Rows{L"FV-3"});
    Click(f.chkJenSUpozornenim);
    EXPECT_EQ(ShownDoklady(), Rows{L"FV-3"});
    Type(f, L"");
    EXPECT_EQ(ShownDoklady(), (Rows{L"FV-1", L"FV-2", L"FV-3", L"FV-5", L"FV-6"}));
    EXPECT_FALSE(f.cxgrdSeznamPohledavek.Filtered());
}

// Ctrl+F from anywhere in the frame goes to the field; Esc there empties it and every row comes
// back. Tab leads from "Exportovat" through the strip into the grid.
TEST_F(FindTest, CtrlFFocusesTheFieldAndEscEmptiesIt) {
    TFrmSeznamPohledavek& f = OpenSix();
    main->Show();
    for (HWND from : {list, f.chkJenSChybou.Hwnd(), f.cxbtnExportovat.Hwnd()}) {
        SetFocus(from);
        ASSERT_EQ(GetFocus(), from);
        PressKey(from, 'F', true);
        EXPECT_EQ(GetFocus(), f.edtHledat.Hwnd());
    }
    // Ctrl+F selects what the field holds, so that typing replaces it.
    Type(f, L"ostrav");
    SetFocus(list);
    PressKey(list, 'F', true);
    DWORD start = 1, end = 0;
    SendMessageW(f.edtHledat.Hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    // F without Ctrl is only a letter (in the grid, which finds nothing by typing).
    PressKey(list, 'F');
    EXPECT_EQ(GetFocus(), f.edtHledat.Hwnd());
    EXPECT_EQ(f.edtHledat.Text(), L"ostrav");

    ASSERT_EQ(ShownDoklady(), (Rows{L"FV-1", L"FV-5"}));
    PressKey(f.edtHledat.Hwnd(), VK_ESCAPE);
    EXPECT_EQ(f.edtHledat.Text(), L"");
    EXPECT_EQ(ListView_GetItemCount(list), 6);
    EXPECT_EQ(GetFocus(), f.edtHledat.Hwnd());

    HWND form = main->Hwnd();
    const HWND order[] = {f.cxbtnExportovat.Hwnd(), f.edtHledat.Hwnd(),          f.chkJenNeodeslane.Hwnd(),
                          f.chkJenSChybou.Hwnd(),   f.chkJenSUpozornenim.Hwnd(), list};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(GetNextDlgTabItem(form, order[i], FALSE), order[i + 1]) << i;
}

}  // namespace
