// The real Pelmora.exe with the stand-in host: a user logs in as demo, opens a company, meets a
// refusal, logs out and ends the program; and a remembered login and company come back by
// themselves at the next start.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/e2e/support/Driver.h"

namespace test = pelmora::test;

namespace {

using Lines = std::vector<std::wstring>;

using test::kListCaption;
using test::kLoginTitle;
const std::wstring& kUser = test::kDemoUserName;
// The host's list: ALFA, BETA, "GAMA 3", DELTA, ARCHIV, EPSILON.
constexpr UINT kAlfa = IDM_COMPANY_FIRST + 0;
constexpr UINT kGama = IDM_COMPANY_FIRST + 2;
constexpr UINT kArchiv = IDM_COMPANY_FIRST + 4;

bool Contains(const Lines& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class LoginEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring error = test::RegisterStandInHost();
        ASSERT_EQ(error, L"") << "the stand-in host could not be registered";
    }

    // Screenshots for a person to look at, when PELMORA_E2E_SCREENSHOTS names a folder.
    static void Screenshot(HWND hwnd, const wchar_t* name) {
        wchar_t folder[MAX_PATH];
        if (GetEnvironmentVariableW(L"PELMORA_E2E_SCREENSHOTS", folder, MAX_PATH))
            test::SaveScreenshot(hwnd, std::wstring(folder) + L"\\" + name + L".bmp");
    }

    // Waits until the status bar has `parts` parts and returns them (empty on time-out).
    static Lines WaitForStatus(const test::Pelmora& app,
                               HWND main,
                               size_t parts,
                               const std::function<bool(const Lines&)>& also = nullptr) {
        HWND status = test::Child(main, IDC_SB_OIA);
        Lines texts;
        const bool ok = test::WaitUntil([&] {
            texts = app.StatusTexts(status);
            return texts.size() == parts && (!also || also(texts));
        });
        return ok ? texts : Lines{};
    }

    // Logs in through the dialog that the program shows at its first start.
    static void LogIn(test::Pelmora& app, HWND main, bool remember) {
        HWND dialog = app.WaitForWindow(kLoginTitle);
        ASSERT_NE(dialog, nullptr) << "no login dialog";
        EXPECT_EQ(test::GetText(test::Child(dialog, IDC_ED_SERVER)), test::ComputerName());
        EXPECT_EQ(test::GetText(test::Child(dialog, IDC_ED_LOGIN)), L"");
        HWND check = test::Child(dialog, IDC_CB_REMEMBER_LAST_LOGIN);
        EXPECT_FALSE(test::IsChecked(check));
        ASSERT_TRUE(test::SetText(test::Child(dialog, IDC_ED_LOGIN), L"demo"));
        ASSERT_TRUE(test::SetText(test::Child(dialog, IDC_ED_PASSWORD), L"demo"));
        if (remember) {
            ASSERT_TRUE(test::Click(check));
            ASSERT_TRUE(test::WaitUntil([&] { return test::IsChecked(check); }, 5000));
        }
        Screenshot(dialog, L"login");
        ASSERT_TRUE(test::Click(test::Child(dialog, IDOK)));
        const Lines status = WaitForStatus(app, main, 4, [](const Lines& t) { return t[1] == kUser; });
        ASSERT_EQ(status.size(), 4u) << "not logged in";
        // Server (as typed), user, clock, hint.
        EXPECT_EQ(status[0], test::ComputerName());
        EXPECT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(dialog); }, 10000));
    }
};

TEST_F(LoginEndToEnd, LoginOpenCompanyRefusalLogout) {
    test::Pelmora app;
    ASSERT_EQ(app.Start(), L"");
    HWND main = app.WaitForWindow(L"Pelmora");
    ASSERT_NE(main, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogIn(app, main, false));

    // The profile check and the host's login message, newest on top.
    const Lines log = test::ListBoxLines(test::Child(main, IDC_LB_LOG));
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(Lines(log.end() - 4, log.end()),
              (Lines{L"Typ p\u0159ipojen\u00ed: SQL", L"Heslo u\u017eivatele: demo", L"Jm\u00e9no u\u017eivatele: demo",
                     L"N\u00e1zev serveru: VESK-DEMO"}));
    EXPECT_TRUE(Contains(log, L"U\u017eivatel " + kUser + L" je p\u0159ihl\u00e1\u0161en.")) << log.size();

    // The first company button: its name in the status bar, its list on the tool page.
    ASSERT_TRUE(test::PostCommand(main, kAlfa));
    Lines status = WaitForStatus(app, main, 5);
    ASSERT_EQ(status.size(), 5u) << "no company opened";
    EXPECT_EQ(status[2], L"Stavebniny Alfa s.r.o.");
    HWND tabs = test::Child(main, IDC_PG_FORMTOP);
    EXPECT_TRUE(test::WaitUntil([&] { return app.TabCaptions(tabs) == Lines{kListCaption}; }, 10000));
    Screenshot(main, L"company");

    // A company that the host refuses to open: the program's own box; ALFA was closed first.
    ASSERT_TRUE(test::PostCommand(main, kArchiv));
    auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no refusal";
    EXPECT_EQ(box->caption, L"Verkol software");
    EXPECT_EQ(box->text, L"Firmu nelze otev\u0159\u00edt!");
    EXPECT_TRUE(box->hasIcon);
    EXPECT_EQ(box->buttons.size(), 1u);
    // Owned by the window in use, the main window whose command it answers.
    EXPECT_EQ(GetWindow(box->hwnd, GW_OWNER), main);
    Screenshot(box->hwnd, L"refusal");
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));
    status = WaitForStatus(app, main, 4);
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[1], kUser);
    EXPECT_TRUE(app.TabCaptions(tabs).empty());

    // Logout: only the clock and the hint stay.
    ASSERT_TRUE(test::PostCommand(main, IDM_DISCONNECT));
    EXPECT_EQ(WaitForStatus(app, main, 2).size(), 2u);
    EXPECT_TRUE(Contains(test::ListBoxLines(test::Child(main, IDC_LB_LOG)),
                         L"U\u017eivatel " + kUser + L" je odhl\u00e1\u0161en."));

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_EQ(app.ReadSetting(L"Login", L"RememberLastLogin"), L"0");
    EXPECT_EQ(app.ReadSetting(L"Login", L"LoginName"), L"");
    EXPECT_EQ(app.ReadSetting(L"Login", L"LastCompanyName"), L"ALFA");
    EXPECT_EQ(app.ReadSetting(L"Login", L"LastCompanyRemember"), L"<none>");
}

TEST_F(LoginEndToEnd, RememberedLoginAndCompanyComeBack) {
    test::Pelmora app;
    ASSERT_EQ(app.Start(), L"");
    HWND main = app.WaitForWindow(L"Pelmora");
    ASSERT_NE(main, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogIn(app, main, true));
    ASSERT_TRUE(test::PostCommand(main, IDM_LAST_COMPANY));
    // An identifier with a blank.
    ASSERT_TRUE(test::PostCommand(main, kGama));
    Lines status = WaitForStatus(app, main, 5);
    ASSERT_EQ(status.size(), 5u) << "no company opened";
    EXPECT_EQ(status[2], L"Gama, v.o.s.");
    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    ASSERT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_EQ(app.ReadSetting(L"Login", L"RememberLastLogin"), L"1");
    EXPECT_EQ(app.ReadSetting(L"Login", L"Server"), test::ComputerName());
    EXPECT_EQ(app.ReadSetting(L"Login", L"LoginName"), L"demo");
    EXPECT_EQ(app.ReadSetting(L"Login", L"Password"), L"demo");
    EXPECT_EQ(app.ReadSetting(L"Login", L"LastCompanyRemember"), L"1");
    EXPECT_EQ(app.ReadSetting(L"Login", L"LastCompanyName"), L"GAMA 3");

    // The next start logs in and opens the company by itself; the dialog is not shown.
    ASSERT_EQ(app.Start(), L"");
    main = app.WaitForWindow(L"Pelmora");
    ASSERT_NE(main, nullptr);
    status = WaitForStatus(app, main, 5);
    ASSERT_EQ(status.size(), 5u) << "the remembered login and company did not come back";
    EXPECT_EQ(status[0], test::ComputerName());
    EXPECT_EQ(status[1], kUser);
    EXPECT_EQ(status[2], L"Gama, v.o.s.");
    EXPECT_TRUE(test::WaitUntil(
        [&] { return app.TabCaptions(test::Child(main, IDC_PG_FORMTOP)) == Lines{kListCaption}; }, 10000));
    EXPECT_EQ(app.FindWindow(kLoginTitle), nullptr);
    EXPECT_NE(app.FindWindow(kLoginTitle, L"PelmoraForm", false), nullptr);
    EXPECT_TRUE(app.MessageBoxes().empty());
    Screenshot(main, L"remembered");
    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

}  // namespace
