// The real Pelmora.exe with the stand-in host: the remembered login opens the demo company
// "GAMA 3", the user ticks two receivables with the keyboard and exports them; the data file must
// hold exactly the bytes written out here by hand from the demo data (demohost/data/gama.sql).
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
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

using test::ReadBytes;

using Lines = std::vector<std::wstring>;

std::wstring TodaysKey() {
    return test::kClockDayKey;
}

// Company "GAMA 3": own IČO 04511247, name "Gama, v.o.s.", no bank connection of its own. Its
// receivables in the host's order: 2024/017 (Truhlářství Kříž, Kutná Hora), 2024/018,
// 2024/019 (Hotel "Na Výsluní", Špindlerův Mlýn, no constant symbol), 2024/020.
const std::string kSpaces95(95, ' ');
const std::string kExpected =
    // 000 IČO      name (50)
    "000 04511247 Gama, v.o.s." + std::string(38, ' ') + "\r\n" +
    // 201 VS (20)            KS (10)    const      0 issued   VAT      due      total
    "201 00000000000002024017 0000000308 0000000000 0 20241007 20241007 20241021 +000000001887600 "
    // cur own IČO  own account      code cust IČO account          code to pay             0 place
    "CZK 04511247 0000000000000000 0000 12345679 0000001122334455 5500 +000000001887600 0 Kut -" +
    kSpaces95 + "\r\n" +
    "201 00000000000002024019 0000000000 0000000000 0 20241030 20241030 20241113 +000000000157300 "
    "CZK 04511247 0000000000000000 0000 29876543 0000002233445566 0800 +000000000157300 0 \x8Api -" +
    kSpaces95 + "\r\n";

class ExportEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(test::RegisterStandInHost(), L""); }

    static void Screenshot(HWND hwnd, const wchar_t* name) {
        wchar_t folder[MAX_PATH];
        if (GetEnvironmentVariableW(L"PELMORA_E2E_SCREENSHOTS", folder, MAX_PATH))
            test::SaveScreenshot(hwnd, std::wstring(folder) + L"\\" + name + L".bmp");
    }

    // The export overview that follows the confirmation: waited for, saved when a screenshot is
    // named, closed, and waited for until it is gone. False when none came or it stayed.
    static bool CloseTheOverview(test::Pelmora& app, const wchar_t* screenshot = nullptr) {
        HWND overview = app.WaitForWindow(L"Verkol software Pelmora");
        if (!overview)
            return false;
        if (screenshot)
            Screenshot(overview, screenshot);
        PostMessageW(overview, WM_CLOSE, 0, 0);
        return test::WaitUntil([&] { return !IsWindowVisible(overview); }, 10000);
    }
};

TEST_F(ExportEndToEnd, TickByKeyboardExportAndCheckTheBytes) {
    test::Pelmora app;
    // The remembered login and company: the program logs in and opens "GAMA 3" by itself.
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    HWND list = gama.list;

    // The first row and the third, by keyboard: Home, Space, Down, Down, Space.
    test::TickByKeyboard(list, {0, 2});
    ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(list, 0) && test::TickShown(list, 2); }, 10000));
    EXPECT_FALSE(test::TickShown(list, 1));
    EXPECT_FALSE(test::TickShown(list, 3));
    Screenshot(main, L"export-ticked");

    HWND button = test::ButtonWithText(main, L"Exportovat");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(test::Click(button));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no confirmation";
    const std::wstring file = app.Folder() + L"\\" + TodaysKey() + L"DF.DAT";
    EXPECT_EQ(box->caption, L"Verkol software Pelmora");
    EXPECT_EQ(box->text, L"Data byla ulo\u017Eena do souboru " + file);
    EXPECT_TRUE(box->hasIcon);  // the information icon (which one, Wine does not tell outside)
    EXPECT_EQ(box->buttons.size(), 1u);
    EXPECT_EQ(GetAncestor(GetWindow(box->hwnd, GW_OWNER), GA_ROOT), main);
    Screenshot(box->hwnd, L"export-confirmation");

    // The file is complete when the box is up.
    EXPECT_EQ(ReadBytes(file), kExpected);
    EXPECT_EQ(app.ReadSetting(L"pelmora", L"count"), L"0");
    EXPECT_EQ(app.ReadSetting(L"pelmora", L"date"), TodaysKey());
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));

    // Then the overview of the same rows; closing it returns to the list.
    ASSERT_TRUE(CloseTheOverview(app, L"export-overview")) << "no export overview, or it stayed";

    // Nothing but the data file and the settings beside the program: no temporary file stays.
    Lines files = app.FilesInFolder();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::wstring& f) { return f.size() > 4 && f.substr(f.size() - 4) == L".tmp"; }),
              0);

    // The ticks stay: a second export goes into the day's next file with the same records.
    ASSERT_TRUE(test::Click(button));
    const auto second = app.WaitForMessageBox();
    ASSERT_TRUE(second.has_value());
    const std::wstring next = app.Folder() + L"\\" + TodaysKey() + L"DF01.DAT";
    EXPECT_EQ(second->text, L"Data byla ulo\u017Eena do souboru " + next);
    EXPECT_EQ(ReadBytes(next), kExpected);
    ASSERT_TRUE(app.AnswerMessageBox(*second, IDOK));
    ASSERT_TRUE(CloseTheOverview(app)) << "no export overview, or it stayed";

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

// The line beside "Exportovat" in the program's window (a label whose text starts "Vybráno").
BOOL CALLBACK FindSummary(HWND hwnd, LPARAM lp) {
    const std::wstring text = test::GetText(hwnd);
    if (std::wstring_view(text).substr(0, 8) == std::wstring_view(L"Vybr\u00E1no ")) {
        *reinterpret_cast<HWND*>(lp) = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND SummaryLabel(HWND main) {
    HWND found = nullptr;
    EnumChildWindows(main, FindSummary, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool WaitForSummary(HWND main, const std::function<bool(const std::wstring&)>& check, std::wstring& last) {
    return test::WaitUntil(
        [&] {
            HWND label = SummaryLabel(main);
            last = label ? test::GetText(label) : L"<no summary>";
            return check(last);
        },
        10000);
}

// A summary of `ticked` of the four rows, two of them counted as sent.
std::function<bool(const std::wstring&)> TwoOfThemSent(const std::wstring& ticked) {
    return [ticked](const std::wstring& s) {
        return s.rfind(L"Vybr\u00E1no " + ticked + L" z 4 \u00B7 ", 0) == 0 &&
               s.find(L" CZK \u00B7 z toho 2 ji\u017E odeslan\u00E9") != std::wstring::npos;
    };
}

// A file of the day's first name is there already (the settings file has no counter): the export
// leaves its bytes as they are, writes the next free name and says so, and the rows it wrote count
// as sent at once, without loading the list again.
TEST_F(ExportEndToEnd, AnEarlierFileStaysAndTheExportedRowsCountAtOnce) {
    test::Pelmora app;
    const std::wstring earlier = app.Folder() + L"\\" + TodaysKey() + L"DF.DAT";
    const std::string earlierBytes = "an earlier export, kept\r\n";
    test::WriteBytes(earlier, earlierBytes);
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    test::TickByKeyboard(gama.list, {0, 2});
    std::wstring summary;
    EXPECT_TRUE(WaitForSummary(
        main, [](const std::wstring& s) { return s.rfind(L"Vybr\u00E1no 2 z 4 \u00B7 ", 0) == 0; }, summary))
        << testing::PrintToString(summary);

    ASSERT_TRUE(test::Click(test::ButtonWithText(main, L"Exportovat")));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no confirmation";
    const std::wstring written = app.Folder() + L"\\" + TodaysKey() + L"DF01.DAT";
    EXPECT_EQ(box->text, L"Data byla ulo\u017Eena do souboru " + written);
    EXPECT_EQ(ReadBytes(written), kExpected);
    EXPECT_EQ(ReadBytes(earlier), earlierBytes);
    EXPECT_EQ(app.ReadSetting(L"pelmora", L"count"), L"1");
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));
    ASSERT_TRUE(CloseTheOverview(app)) << "no export overview, or it stayed";

    // The same list, its two exported rows counted as sent.
    EXPECT_EQ(test::ChildOfClass(main, L"SysListView32"), gama.list);
    EXPECT_TRUE(WaitForSummary(main, TwoOfThemSent(L"2"), summary)) << testing::PrintToString(summary);

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

// Where the left mouse button is pressed and released, as the user's hand does it: through the
// system's input, so that a window which takes no input gets nothing. Screen coordinates.
bool MouseClickAt(POINT at) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[2]{};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = MulDiv(at.x, 65535, width - 1);
        i.mi.dy = MulDiv(at.y, 65535, height - 1);
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
    return SendInput(2, input, sizeof(INPUT)) == 2;
}

POINT Middle(HWND hwnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// The login dialog stays open beside the list. While the export's confirmation is up, a click on
// the dialog's "&Ok" does nothing (the dialog takes no input, no login runs under the export);
// after the box is answered the overview comes, and the dialog is usable again.
TEST_F(ExportEndToEnd, AClickOnTheLoginDialogWhileTheConfirmationIsUpDoesNothing) {
    test::Pelmora app;
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    ASSERT_TRUE(test::PostCommand(main, IDM_CONNECT));
    HWND dialog = app.WaitForWindow(test::kLoginTitle);
    ASSERT_NE(dialog, nullptr);
    HWND ok = test::Child(dialog, IDOK);
    ASSERT_NE(ok, nullptr);
    test::TickByKeyboard(gama.list, {0});
    ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(gama.list, 0); }, 10000));

    ASSERT_TRUE(test::Click(test::ButtonWithText(main, L"Exportovat")));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no confirmation";
    EXPECT_EQ(box->caption, L"Verkol software Pelmora");
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the login dialog takes input under the confirmation";
    EXPECT_FALSE(IsWindowEnabled(main));
    EXPECT_TRUE(GetWindowLongPtrW(box->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) << "the login dialog may hide it";

    // The dialog where the box does not cover its "&Ok"; then the click on "&Ok" and, after it in
    // the same input, the click on the box's OK.
    RECT boxRect{};
    GetWindowRect(box->hwnd, &boxRect);
    RECT dialogRect{};
    GetWindowRect(dialog, &dialogRect);
    const int dialogHeight = dialogRect.bottom - dialogRect.top;
    const int top =
        boxRect.bottom + dialogHeight <= GetSystemMetrics(SM_CYSCREEN) ? boxRect.bottom : boxRect.top - dialogHeight;
    ASSERT_GE(top, 0) << "no room for the dialog beside the box";
    SetWindowPos(dialog, nullptr, dialogRect.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const POINT okAt = Middle(ok);
    ASSERT_FALSE(PtInRect(&boxRect, okAt));
    HWND boxOk = test::Child(box->hwnd, IDOK);
    ASSERT_NE(boxOk, nullptr);
    ASSERT_TRUE(MouseClickAt(okAt));
    ASSERT_TRUE(MouseClickAt(Middle(boxOk)));
    ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(box->hwnd); }, 10000)) << "the box stayed";

    // The overview of the export follows, and no other box: no login ran.
    HWND overview = app.WaitForWindow(L"Verkol software Pelmora");
    ASSERT_NE(overview, nullptr) << "no export overview";
    EXPECT_TRUE(app.MessageBoxes().empty());
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the overview is modal to it too";
    ASSERT_TRUE(CloseTheOverview(app)) << "the overview stayed";

    EXPECT_TRUE(IsWindowVisible(dialog)) << "a login ran (a successful one hides the dialog)";
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(app.MessageBoxes().empty());
    EXPECT_EQ(test::ChildOfClass(main, L"SysListView32"), gama.list) << "the list went";
    EXPECT_TRUE(test::TickShown(gama.list, 0));

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

// Two rows exported, the list loaded again: both are counted as already sent when ticked.
TEST_F(ExportEndToEnd, ExportedRowsAreCountedWhenTheListLoadsAgain) {
    test::Pelmora app;
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    std::wstring summary;
    EXPECT_TRUE(WaitForSummary(
        main, [](const std::wstring& s) { return s == L"Vybr\u00E1no 0 z 4"; }, summary))
        << testing::PrintToString(summary);

    test::TickByKeyboard(gama.list, {0, 2});
    // 18 876,00 + 1 573,00 CZK, in the locale's separators; both were due before the program's day.
    auto twoTicked = [](const std::wstring& s) {
        const std::wstring end = L"449,00 CZK \u00B7 2 s upozorn\u011Bn\u00EDm";
        return s.rfind(L"Vybr\u00E1no 2 z 4 \u00B7 20", 0) == 0 && s.size() > end.size() &&
               s.substr(s.size() - end.size()) == end;
    };
    EXPECT_TRUE(WaitForSummary(main, twoTicked, summary)) << testing::PrintToString(summary);

    ASSERT_TRUE(test::Click(test::ButtonWithText(main, L"Exportovat")));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no confirmation";
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));
    ASSERT_TRUE(CloseTheOverview(app)) << "no export overview, or it stayed";

    // "Seznam pohledávek" again: a fresh list, nothing ticked, and no question about anything.
    ASSERT_TRUE(test::PostCommand(main, IDM_RECEIVABLES));
    HWND list = nullptr;
    ASSERT_TRUE(test::WaitUntil([&] {
        list = test::ChildOfClass(main, L"SysListView32");
        return list && list != gama.list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 4;
    }));
    EXPECT_TRUE(WaitForSummary(
        main, [](const std::wstring& s) { return s == L"Vybr\u00E1no 0 z 4"; }, summary))
        << testing::PrintToString(summary);
    test::TickByKeyboard(list, {0, 1, 2, 3});
    EXPECT_TRUE(WaitForSummary(main, TwoOfThemSent(L"4"), summary)) << testing::PrintToString(summary);
    EXPECT_TRUE(app.MessageBoxes().empty());
    Screenshot(main, L"export-sent-marks");

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

}  // namespace
