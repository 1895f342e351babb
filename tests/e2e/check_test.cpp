// The real Pelmora.exe with the stand-in host's company ZETA, whose receivables show every kind of
// row that the check before sending finds (demohost/data/zeta.sql): nine errors, six warnings and
// six clean rows. The user ticks them all, finds rows by a typed text and by the boxes beside it,
// and exports: every ticked row goes into the file, the hidden ones too.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/resource.h"
#include "tests/e2e/support/Driver.h"
#include "tests/support/FileBytes.h"

namespace test = pelmora::test;

namespace {

constexpr int kRows = 21;

struct TextSearch {
    std::wstring prefix;
    HWND found = nullptr;
};

BOOL CALLBACK VisitForText(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<TextSearch*>(lp);
    if (test::GetText(hwnd).rfind(s->prefix, 0) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A child window (at any depth) whose text starts with prefix.
HWND ChildWithText(HWND parent, const std::wstring& prefix) {
    TextSearch search{prefix};
    EnumChildWindows(parent, VisitForText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int ShownRows(HWND list) {
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    return static_cast<int>(count);
}

class CheckEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(test::RegisterStandInHost(), L""); }

    // Waits until the summary line satisfies check; the last text seen is kept for the message.
    bool WaitForSummary(const std::function<bool(const std::wstring&)>& check) {
        return test::WaitUntil(
            [&] {
                HWND label = ChildWithText(main, L"Vybr\u00E1no ");
                summary = label ? test::GetText(label) : L"<no summary>";
                return check(summary);
            },
            10000);
    }
    static std::function<bool(const std::wstring&)> EndsWith(std::wstring start, std::wstring end) {
        return [start, end](const std::wstring& s) {
            return s.rfind(start, 0) == 0 && s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
        };
    }

    HWND main = nullptr;
    std::wstring summary;
};

TEST_F(CheckEndToEnd, TheCheckedRowsAreFoundAndTheHiddenTickedOnesExported) {
    test::Pelmora app;
    const test::OpenedCompany zeta = test::StartWithRememberedCompany(app, L"ZETA", kRows);
    ASSERT_NE(zeta.list, nullptr);
    main = zeta.main;
    HWND list = zeta.list;

    // Every row ticked: the summary counts the rows of each kind.
    std::vector<int> all;
    for (int r = 0; r < kRows; ++r)
        all.push_back(r);
    test::TickByKeyboard(list, all);
    const std::wstring dot = L" \u00B7 ";
    const std::wstring kinds = dot + L"9 s chybou" + dot + L"6 s upozorn\u011Bn\u00EDm";
    EXPECT_TRUE(WaitForSummary(EndsWith(L"Vybr\u00E1no 21 z 21" + dot, kinds))) << testing::PrintToString(summary);

    // "Hledat:" keeps the rows of "Ostravské sklo a.s.", typed without diacritics; the ticks of
    // the rows it hides stay and are counted.
    HWND label = ChildWithText(main, L"Hledat:");
    ASSERT_NE(label, nullptr);
    HWND find = GetWindow(label, GW_HWNDNEXT);
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(test::SetText(find, L"OSTRAV"));
    EXPECT_TRUE(test::WaitUntil([&] { return ShownRows(list) == 5; }, 10000)) << ShownRows(list);
    EXPECT_TRUE(WaitForSummary(EndsWith(L"Vybr\u00E1no 21 z 21" + dot, kinds + dot + L"16 skryt\u00FDch")))
        << testing::PrintToString(summary);

    // Esc in the field empties it: every row again.
    test::PostKey(find, VK_ESCAPE);
    EXPECT_TRUE(test::WaitUntil([&] { return ShownRows(list) == kRows; }, 10000)) << ShownRows(list);
    EXPECT_EQ(test::GetText(find), L"");

    // "Jen s chybou" keeps the nine rows with an error, "Jen s upozorněním" then none of them.
    HWND errors = test::ButtonWithText(main, L"Jen s chybou");
    HWND warnings = test::ButtonWithText(main, L"Jen s upozorn\u011Bn\u00EDm");
    ASSERT_NE(errors, nullptr);
    ASSERT_NE(warnings, nullptr);
    ASSERT_TRUE(test::Click(errors));
    EXPECT_TRUE(test::WaitUntil([&] { return ShownRows(list) == 9; }, 10000)) << ShownRows(list);
    EXPECT_TRUE(WaitForSummary(EndsWith(L"Vybr\u00E1no 21 z 21" + dot, kinds + dot + L"12 skryt\u00FDch")))
        << testing::PrintToString(summary);
    ASSERT_TRUE(test::Click(warnings));
    EXPECT_TRUE(test::WaitUntil([&] { return ShownRows(list) == 0; }, 10000)) << ShownRows(list);
    ASSERT_TRUE(test::Click(errors));
    EXPECT_TRUE(test::WaitUntil([&] { return ShownRows(list) == 6; }, 10000)) << ShownRows(list);

    // "Exportovat" asks nothing about the rows: the file holds all 21 ticked records, hidden or not.
    ASSERT_TRUE(test::Click(test::ButtonWithText(main, L"Exportovat")));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no confirmation";
    const std::wstring file = app.Folder() + L"\\" + test::kClockDayKey + L"DF.DAT";
    EXPECT_EQ(box->text, L"Data byla ulo\u017Eena do souboru " + file);
    const std::string bytes = test::ReadBytes(file);
    EXPECT_EQ(bytes.size(), 65u + kRows * 280u);
    // The 25-digit VS keeps its last 20 digits, as the tooltip said it would.
    EXPECT_NE(bytes.find("201 67890123456789012345 "), std::string::npos);
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));
    HWND overview = app.WaitForWindow(L"Verkol software Pelmora");
    ASSERT_NE(overview, nullptr);
    PostMessageW(overview, WM_CLOSE, 0, 0);
    EXPECT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(overview); }, 10000));

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

}  // namespace
