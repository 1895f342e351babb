// The real Pelmora.exe with the stand-in host, from two exports to the register of sent files:
// the demo company "GAMA 3" opens by itself, one receivable is exported, then two others into the
// day's next file. "Odeslané soubory" lists both files of the company, newest first, and not a file
// of another company beside them; "Zobrazit" shows a file's overview, "Zrušit odeslání…" moves the
// file into "Zrušené", and the list and the main window's summary forget it at once.
// An export file that can't be read is named in the summary and listed as such; a file that went
// from the folder meanwhile is withdrawn all the same, and the user is told.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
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

using Rows = std::vector<std::vector<std::wstring>>;

const std::wstring kRegisterTitle = L"Odeslan\u00E9 soubory";
const std::wstring kOverviewTitle = L"Verkol software Pelmora";
const std::wstring kSentPart = L" \u00B7 z toho 2 ji\u017E odeslan\u00E9";

void Screenshot(HWND hwnd, const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    if (GetEnvironmentVariableW(L"PELMORA_E2E_SCREENSHOTS", folder, MAX_PATH))
        test::SaveScreenshot(hwnd, std::wstring(folder) + L"\\" + name + L".bmp");
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's last write on the tests' day at noon (local time): the register takes the year of a
// file's day from its last write, which must not be the day the test runs.
bool WrittenOnTheTestsDay(const std::wstring& path) {
    SYSTEMTIME local{};
    local.wYear = 2027;
    local.wMonth = 1;
    local.wDay = 5;
    local.wHour = 12;
    SYSTEMTIME utc{};
    FILETIME time{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
        return false;
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = SetFileTime(file, nullptr, nullptr, &time) != FALSE;
    CloseHandle(file);
    return ok;
}

// The numbers in a text, in their order ("5. 1. 2027" gives 5, 1, 2027).
std::vector<long> Numbers(const std::wstring& text) {
    std::vector<long> numbers;
    for (size_t i = 0; i < text.size();) {
        if (!iswdigit(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && iswdigit(text[end]))
            ++end;
        numbers.push_back(std::stol(text.substr(i, end - i)));
        i = end;
    }
    return numbers;
}

// A file held open by this process with no sharing, as another program may hold it: nobody else
// can open it until it is let go.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldFile() { LetGo(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void LetGo() {
        if (Held())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

BOOL CALLBACK FindSummary(HWND hwnd, LPARAM lp) {
    const std::wstring text = test::GetText(hwnd);
    if (std::wstring_view(text).substr(0, 8) == std::wstring_view(L"Vybr\u00E1no ")) {
        *reinterpret_cast<HWND*>(lp) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Waits until the line beside "Exportovat" satisfies check; the last text seen is kept in last.
bool WaitForSummary(HWND main, const std::function<bool(const std::wstring&)>& check, std::wstring& last) {
    return test::WaitUntil(
        [&] {
            HWND label = nullptr;
            EnumChildWindows(main, FindSummary, reinterpret_cast<LPARAM>(&label));
            last = label ? test::GetText(label) : L"<no summary>";
            return check(last);
        },
        10000);
}

class RegisterEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(test::RegisterStandInHost(), L""); }

    // "Exportovat", its confirmation answered and the overview after it closed; the file written.
    static std::wstring Export(test::Pelmora& app, HWND main) {
        if (!test::Click(test::ButtonWithText(main, L"Exportovat")))
            return L"<no Exportovat>";
        const auto box = app.WaitForMessageBox();
        if (!box)
            return L"<no confirmation>";
        const std::wstring prefix = L"Data byla ulo\u017Eena do souboru ";
        const std::wstring file = box->text.rfind(prefix, 0) == 0 ? box->text.substr(prefix.size()) : box->text;
        if (!app.AnswerMessageBox(*box, IDOK))
            return L"<the confirmation stayed>";
        HWND overview = app.WaitForWindow(kOverviewTitle);
        if (!overview)
            return L"<no overview>";
        PostMessageW(overview, WM_CLOSE, 0, 0);
        if (!test::WaitUntil([&] { return !IsWindow(overview); }, 10000))
            return L"<the overview stayed>";
        return file;
    }

    // "Pelmora" → "Odeslané soubory": the register's list of files, or nullptr when it doesn't come.
    static HWND OpenRegister(test::Pelmora& app, HWND main) {
        if (!test::PostCommand(main, IDM_SENT_FILES))
            return nullptr;
        HWND reg = app.WaitForWindow(kRegisterTitle);
        return reg ? test::ChildOfClass(reg, L"SysListView32") : nullptr;
    }

    // The day's two exports of the Gama list: 2024/018 (6 534,00 CZK) alone into the first file,
    // then 2024/017 (18 876,00 CZK) and 2024/019 (1 573,00 CZK) into the second (Space on the
    // second row again unticks it). The summary then counts the two rows just written as sent;
    // summary is what it says.
    static void ExportTwoFiles(test::Pelmora& app,
                               HWND main,
                               HWND list,
                               const std::wstring& first,
                               const std::wstring& second,
                               std::wstring& summary) {
        test::TickByKeyboard(list, {1});
        ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(list, 1); }, 10000));
        ASSERT_EQ(Export(app, main), first);
        test::TickByKeyboard(list, {0, 1, 2});
        ASSERT_TRUE(test::WaitUntil(
            [&] { return test::TickShown(list, 0) && !test::TickShown(list, 1) && test::TickShown(list, 2); }, 10000));
        ASSERT_EQ(Export(app, main), second);
        ASSERT_TRUE(WaitForSummary(
            main,
            [](const std::wstring& s) {
                return s.rfind(L"Vybr\u00E1no 2 z 4 \u00B7 ", 0) == 0 && s.find(kSentPart) != std::wstring::npos;
            },
            summary))
            << testing::PrintToString(summary);
    }

    // Esc closes the register; whether it went and the main window works again.
    static bool CloseRegister(HWND files, HWND main) {
        HWND reg = GetAncestor(files, GA_ROOT);
        test::PostKey(files, VK_ESCAPE);
        return test::WaitUntil([&] { return !IsWindow(reg) && IsWindowEnabled(main); }, 10000);
    }
};

TEST_F(RegisterEndToEnd, TheRegisterListsShowsAndWithdrawsTheCompanysFiles) {
    test::Pelmora app;
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    HWND list = gama.list;
    const std::wstring folder = app.Folder();
    const std::wstring first = folder + L"\\" + test::kClockDayKey + L"DF.DAT";
    const std::wstring second = folder + L"\\" + test::kClockDayKey + L"DF01.DAT";

    std::wstring before;
    ASSERT_NO_FATAL_FAILURE(ExportTwoFiles(app, main, list, first, second, before));

    // A file of another company (another IČO in the header) beside them is no row of the register.
    std::string other = test::ReadBytes(first);
    ASSERT_EQ(other.substr(0, 13), "000 04511247 ");
    other.replace(4, 8, "87654321");
    const std::wstring otherFile = folder + L"\\0104DF.DAT";
    test::WriteBytes(otherFile, other);
    for (const std::wstring& file : {first, second, otherFile})
        ASSERT_TRUE(WrittenOnTheTestsDay(file)) << testing::PrintToString(file);

    // "Pelmora" → "Odeslané soubory": a window above the main window, which waits for it.
    ASSERT_TRUE(test::PostCommand(main, IDM_SENT_FILES));
    HWND reg = app.WaitForWindow(kRegisterTitle);
    ASSERT_NE(reg, nullptr) << "no register window";
    EXPECT_EQ(GetWindow(reg, GW_OWNER), main);
    EXPECT_TRUE(test::WaitUntil([&] { return !IsWindowEnabled(main); }, 10000));
    HWND files = test::ChildOfClass(reg, L"SysListView32");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(app.ListViewColumns(files),
              (std::vector<std::wstring>{L"Soubor", L"Datum", L"Pohled\u00E1vek", L"Celkem", L"Odb\u011Bratel\u016F"}));

    // Newest first: the day's second file above its first; the other company's file is not there.
    Rows rows;
    ASSERT_TRUE(test::WaitUntil([&] { return (rows = app.ListViewRows(files)).size() == 2; }, 10000))
        << rows.size() << " rows";
    ASSERT_EQ(rows[0].size(), 5u);
    ASSERT_EQ(rows[1].size(), 5u);
    EXPECT_EQ(rows[0][0], std::wstring(test::kClockDayKey) + L"DF01.DAT");
    EXPECT_EQ(rows[1][0], std::wstring(test::kClockDayKey) + L"DF.DAT");
    // The day in the locale's short date (its order and separators are the locale's).
    for (const auto& row : rows) {
        std::vector<long> day = Numbers(row[1]);
        std::sort(day.begin(), day.end());
        EXPECT_EQ(day, (std::vector<long>{1, 5, 2027})) << testing::PrintToString(row[1]);
    }
    EXPECT_EQ(rows[0][2], L"2");
    EXPECT_EQ(rows[1][2], L"1");
    // Totals in the locale's separators: 20 449,00 and 6 534,00.
    auto total = [](const std::wstring& text, const std::wstring& start, const std::wstring& end) {
        return text.rfind(start, 0) == 0 && text.size() > end.size() && text.substr(text.size() - end.size()) == end &&
               text.size() <= start.size() + end.size() + 1;
    };
    EXPECT_TRUE(total(rows[0][3], L"20", L"449,00 CZK")) << testing::PrintToString(rows[0][3]);
    EXPECT_TRUE(total(rows[1][3], L"6", L"534,00 CZK")) << testing::PrintToString(rows[1][3]);
    EXPECT_EQ(rows[0][4], L"2");
    EXPECT_EQ(rows[1][4], L"1");
    Screenshot(reg, L"register");

    // The newest file is selected: "Zobrazit" shows its overview above the register; "Zavřít" in
    // the overview returns to the register.
    HWND zobrazit = test::ButtonWithText(reg, L"&Zobrazit");
    HWND zrusit = test::ButtonWithText(reg, L"Z&ru\u0161it odesl\u00E1n\u00ED\u2026");
    ASSERT_NE(zobrazit, nullptr);
    ASSERT_NE(zrusit, nullptr);
    EXPECT_EQ(GetDlgCtrlID(zobrazit), IDOK);
    ASSERT_TRUE(test::Click(zobrazit));
    HWND overview = app.WaitForWindow(kOverviewTitle);
    ASSERT_NE(overview, nullptr) << "no overview of the file";
    EXPECT_EQ(GetWindow(overview, GW_OWNER), reg);
    EXPECT_TRUE(test::WaitUntil([&] { return !IsWindowEnabled(reg); }, 10000));
    Screenshot(overview, L"register-overview");
    HWND zavrit = test::ButtonWithText(overview, L"Zav\u0159\u00EDt");
    ASSERT_NE(zavrit, nullptr);
    ASSERT_TRUE(test::Click(zavrit));
    ASSERT_TRUE(test::WaitUntil([&] { return !IsWindow(overview); }, 10000)) << "the overview stayed";
    EXPECT_TRUE(test::WaitUntil([&] { return IsWindowEnabled(reg) != FALSE; }, 10000));
    EXPECT_TRUE(IsWindowVisible(reg));

    // "Zrušit odeslání…" asks about the file by its name; "Ano" moves it into "Zrušené".
    ASSERT_TRUE(test::Click(zrusit));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no question";
    EXPECT_NE(box->text.find(std::wstring(test::kClockDayKey) + L"DF01.DAT"), std::wstring::npos)
        << testing::PrintToString(box->text);
    EXPECT_EQ(box->buttons.size(), 2u);
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDYES));

    const std::wstring withdrawn = folder + L"\\Zru\u0161en\u00E9\\" + test::kClockDayKey + L"DF01.DAT";
    EXPECT_TRUE(test::WaitUntil([&] { return Exists(withdrawn) && !Exists(second); }, 10000))
        << "not moved into Zrušené";
    EXPECT_TRUE(Exists(first));
    EXPECT_TRUE(Exists(otherFile));
    // One row less: the day's first file stays.
    ASSERT_TRUE(test::WaitUntil([&] { return (rows = app.ListViewRows(files)).size() == 1; }, 10000))
        << rows.size() << " rows";
    EXPECT_EQ(rows[0][0], std::wstring(test::kClockDayKey) + L"DF.DAT");
    // The main window's line no longer counts the two ticked rows as sent, while the register is
    // still up; nothing else in it changes.
    std::wstring expected = before;
    expected.erase(expected.find(kSentPart), kSentPart.size());
    std::wstring after;
    EXPECT_TRUE(WaitForSummary(
        main, [&](const std::wstring& s) { return s == expected; }, after))
        << testing::PrintToString(before) << " became " << testing::PrintToString(after);

    // Esc closes the register; the main window works again.
    test::PostKey(files, VK_ESCAPE);
    EXPECT_TRUE(test::WaitUntil([&] { return !IsWindow(reg); }, 10000)) << "Esc left the register open";
    EXPECT_TRUE(test::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }, 10000));
    EXPECT_TRUE(app.MessageBoxes().empty());

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

// Another program holds the company's export file open with no sharing while the list loads: the
// file can't be read, and it is not taken for one that holds nothing. The line beside "Exportovat"
// names it, and the register lists it with "nelze přečíst" where its counts would be. Once the
// file is let go, the register (which reads the folder anew) shows what it holds.
TEST_F(RegisterEndToEnd, AFileThatCannotBeReadIsNamedAndListedAsSuch) {
    test::Pelmora app;
    const std::wstring name = std::wstring(test::kClockDayKey) + L"DF.DAT";
    const std::wstring path = app.Folder() + L"\\" + name;
    {
        // 2024/018 (6 534,00 CZK) into the day's first file, in a first run.
        const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
        ASSERT_NE(gama.list, nullptr);
        test::TickByKeyboard(gama.list, {1});
        ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(gama.list, 1); }, 10000));
        ASSERT_EQ(Export(app, gama.main), path);
        ASSERT_TRUE(test::PostCommand(gama.main, IDM_CLOSE));
        ASSERT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
    }

    HeldFile held(path);
    ASSERT_TRUE(held.Held()) << GetLastError();
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    const std::wstring expected = L"Vybr\u00E1no 0 z 4 \u00B7 nelze p\u0159e\u010D\u00EDst " + name;
    std::wstring summary;
    EXPECT_TRUE(WaitForSummary(
        main, [&](const std::wstring& s) { return s == expected; }, summary))
        << testing::PrintToString(summary);

    HWND files = OpenRegister(app, main);
    ASSERT_NE(files, nullptr) << "no register";
    Rows rows;
    ASSERT_TRUE(test::WaitUntil([&] { return (rows = app.ListViewRows(files)).size() == 1; }, 10000))
        << rows.size() << " rows";
    ASSERT_EQ(rows[0].size(), 5u);
    EXPECT_EQ(rows[0][0], name);
    EXPECT_EQ(rows[0][2], L"nelze p\u0159e\u010D\u00EDst");
    EXPECT_EQ(rows[0][3], L"");
    EXPECT_EQ(rows[0][4], L"");
    ASSERT_TRUE(CloseRegister(files, main)) << "the register stayed";

    held.LetGo();
    files = OpenRegister(app, main);
    ASSERT_NE(files, nullptr) << "no register the second time";
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            rows = app.ListViewRows(files);
            return rows.size() == 1 && rows[0].size() == 5 && rows[0][2] == L"1";
        },
        10000))
        << testing::PrintToString(rows);
    EXPECT_EQ(rows[0][0], name);
    const std::wstring end = L"534,00 CZK";
    EXPECT_TRUE(rows[0][3].size() > end.size() && rows[0][3].substr(rows[0][3].size() - end.size()) == end)
        << testing::PrintToString(rows[0][3]);
    EXPECT_EQ(rows[0][4], L"1");
    ASSERT_TRUE(CloseRegister(files, main)) << "the register stayed";
    EXPECT_TRUE(app.MessageBoxes().empty());

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

// The newest file goes from the folder while the register is up. "Zrušit odeslání…" and "Ano"
// tell the user that it is no longer there; its row leaves the register and the rows it held no
// longer count as sent, while the row of the other file still does.
TEST_F(RegisterEndToEnd, WithdrawingAFileThatIsGoneSaysSoAndForgetsItsRows) {
    test::Pelmora app;
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    HWND list = gama.list;
    const std::wstring folder = app.Folder();
    const std::wstring firstName = std::wstring(test::kClockDayKey) + L"DF.DAT";
    const std::wstring secondName = std::wstring(test::kClockDayKey) + L"DF01.DAT";
    const std::wstring first = folder + L"\\" + firstName;
    const std::wstring second = folder + L"\\" + secondName;

    std::wstring before;
    ASSERT_NO_FATAL_FAILURE(ExportTwoFiles(app, main, list, first, second, before));
    // Both of one day: the register shows the second file first, selected.
    for (const std::wstring& file : {first, second})
        ASSERT_TRUE(WrittenOnTheTestsDay(file)) << testing::PrintToString(file);

    HWND files = OpenRegister(app, main);
    ASSERT_NE(files, nullptr) << "no register";
    HWND reg = GetAncestor(files, GA_ROOT);
    Rows rows;
    ASSERT_TRUE(test::WaitUntil([&] { return (rows = app.ListViewRows(files)).size() == 2; }, 10000))
        << rows.size() << " rows";
    ASSERT_EQ(rows[0][0], secondName);

    ASSERT_TRUE(DeleteFileW(second.c_str())) << GetLastError();
    HWND zrusit = test::ButtonWithText(reg, L"Z&ru\u0161it odesl\u00E1n\u00ED\u2026");
    ASSERT_NE(zrusit, nullptr);
    ASSERT_TRUE(test::Click(zrusit));
    const auto question = app.WaitForMessageBox();
    ASSERT_TRUE(question.has_value()) << "no question";
    ASSERT_NE(question->text.find(secondName), std::wstring::npos) << testing::PrintToString(question->text);
    ASSERT_TRUE(app.AnswerMessageBox(*question, IDYES));

    const auto info = app.WaitForMessageBox();
    ASSERT_TRUE(info.has_value()) << "nothing said about the missing file";
    EXPECT_EQ(info->text, L"Soubor " + secondName +
                              L" u\u017E ve slo\u017Ece nen\u00ED; jeho pohled\u00E1vky u\u017E nejsou "
                              L"ozna\u010Den\u00E9 jako odeslan\u00E9.");
    EXPECT_EQ(info->buttons.size(), 1u);
    ASSERT_TRUE(app.AnswerMessageBox(*info, IDOK));

    // Its row is gone, the first file's stays; nothing was made in "Zrušené".
    ASSERT_TRUE(test::WaitUntil([&] { return (rows = app.ListViewRows(files)).size() == 1; }, 10000))
        << rows.size() << " rows";
    EXPECT_EQ(rows[0][0], firstName);
    EXPECT_FALSE(Exists(folder + L"\\Zru\u0161en\u00E9\\" + secondName));
    EXPECT_TRUE(Exists(first));
    // The two ticked rows no longer count as sent; nothing else in the line changes.
    std::wstring expected = before;
    expected.erase(expected.find(kSentPart), kSentPart.size());
    std::wstring after;
    EXPECT_TRUE(WaitForSummary(
        main, [&](const std::wstring& s) { return s == expected; }, after))
        << testing::PrintToString(before) << " became " << testing::PrintToString(after);
    ASSERT_TRUE(CloseRegister(files, main)) << "the register stayed";

    // The row of the first file, ticked too, is still counted as sent: one of the three.
    test::TickByKeyboard(list, {1});
    ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(list, 1); }, 10000));
    EXPECT_TRUE(WaitForSummary(
        main,
        [](const std::wstring& s) {
            return s.rfind(L"Vybr\u00E1no 3 z 4 \u00B7 ", 0) == 0 &&
                   s.find(L" \u00B7 z toho 1 ji\u017E odeslan\u00E1") != std::wstring::npos &&
                   s.find(L"mo\u017En") == std::wstring::npos;
        },
        after))
        << testing::PrintToString(after);
    EXPECT_TRUE(app.MessageBoxes().empty());

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

}  // namespace
