// The real Pelmora.exe against a stand-in host that misbehaves: a user who presses "&Ok" again
// while the host asks a question, a session that the host ends by itself, a server that dies, and
// a slow automatic login at start.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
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
const std::wstring kLoggedIn = L"U\u017eivatel Jana Nov\u00e1kov\u00e1 je p\u0159ihl\u00e1\u0161en.";
const std::wstring kLoggedOut = L"U\u017eivatel Jana Nov\u00e1kov\u00e1 je odhl\u00e1\u0161en.";
constexpr UINT kAlfa = IDM_COMPANY_FIRST + 0;
constexpr int kAlfaRows = 29;

long CountOf(const Lines& lines, const std::wstring& line) {
    return static_cast<long>(std::count(lines.begin(), lines.end(), line));
}

// The demo configuration beside the stand-in host with more keys in its [session] section, named
// through PELMORA_DEMOHOST_CONFIG (which the program inherits) while it lives. It stays beside the
// demo's databases, so that their relative names hold.
class HostConfig {
public:
    explicit HostConfig(const std::string& sessionKeys) {
        const std::wstring dll = test::BuiltStandInHost();
        const std::wstring folder = dll.substr(0, dll.find_last_of(L'\\'));
        std::ifstream in((folder + L"\\VeskDemoHost.ini").c_str(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t session = text.find("[session]");
        if (session == std::string::npos || text.find('\n', session) == std::string::npos) {
            ADD_FAILURE() << "no [session] section in the demo configuration";
            return;
        }
        text.insert(text.find('\n', session) + 1, sessionKeys + "\n");
        path_ = folder + L"\\e2e-hostfailure-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
        std::ofstream out(path_.c_str(), std::ios::binary);
        out << text;
        out.close();
        SetEnvironmentVariableW(L"PELMORA_DEMOHOST_CONFIG", path_.c_str());
    }
    ~HostConfig() {
        SetEnvironmentVariableW(L"PELMORA_DEMOHOST_CONFIG", nullptr);
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    HostConfig(const HostConfig&) = delete;
    HostConfig& operator=(const HostConfig&) = delete;

private:
    std::wstring path_;
};

struct FormSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisibleForm(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<FormSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (pid == search->pid && IsWindowVisible(hwnd) && std::wstring(cls) == L"PelmoraForm") {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level form of the process, found without sending it any message.
HWND VisibleFormOf(DWORD processId) {
    FormSearch search{processId, nullptr};
    EnumWindows(FindVisibleForm, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Pixels of a screen rectangle darker than mid-grey: text drawn there.
int DarkPixels(const RECT& rc) {
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0)
        return 0;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int dark = 0;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        const auto* pixel = static_cast<const BYTE*>(bits);
        for (int i = 0; i < width * height; ++i, pixel += 4)
            dark += pixel[0] + pixel[1] + pixel[2] < 3 * 96 ? 1 : 0;
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return dark;
}

class HostFailureEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring error = test::RegisterStandInHost();
        ASSERT_EQ(error, L"") << "the stand-in host could not be registered";
    }

    // Waits until the status bar shows `parts` parts (with the user's name when there are more
    // than two) and returns them; empty on time-out.
    static Lines WaitForStatus(const test::Pelmora& app, HWND main, size_t parts) {
        HWND status = test::Child(main, IDC_SB_OIA);
        Lines texts;
        const bool ok = test::WaitUntil([&] {
            texts = app.StatusTexts(status);
            return texts.size() == parts && (parts <= 2 || texts[1] == kUser);
        });
        return ok ? texts : Lines{};
    }

    static Lines Tabs(const test::Pelmora& app, HWND main) {
        return app.TabCaptions(test::Child(main, IDC_PG_FORMTOP));
    }

    static Lines Log(HWND main) { return test::ListBoxLines(test::Child(main, IDC_LB_LOG)); }

    static bool ListOfAlfaShown(HWND main) {
        HWND list = test::ChildOfClass(main, L"SysListView32");
        return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == kAlfaRows;
    }

    // Starts the program and types the demo user's name and password into the login dialog that
    // comes up. Both windows, or nullptrs with the failure recorded.
    struct LoginTyped {
        HWND main = nullptr;
        HWND dialog = nullptr;
    };
    static LoginTyped StartAndTypeDemoLogin(test::Pelmora& app) {
        const std::wstring error = app.Start();
        if (!error.empty()) {
            ADD_FAILURE() << "Pelmora did not start: " << testing::PrintToString(error);
            return {};
        }
        HWND main = app.WaitForWindow(L"Pelmora");
        HWND dialog = main ? app.WaitForWindow(kLoginTitle) : nullptr;
        if (!dialog) {
            ADD_FAILURE() << (main ? "no login dialog" : "no main window");
            return {};
        }
        if (!test::SetText(test::Child(dialog, IDC_ED_LOGIN), L"demo") ||
            !test::SetText(test::Child(dialog, IDC_ED_PASSWORD), L"demo")) {
            ADD_FAILURE() << "the login fields took no text";
            return {};
        }
        return {main, dialog};
    }

    // "&Ok" in the login dialog with the fields as they are.
    static HWND PressOk(test::Pelmora& app) {
        HWND dialog = app.WaitForWindow(kLoginTitle);
        EXPECT_NE(dialog, nullptr) << "no login dialog";
        if (dialog) {
            EXPECT_TRUE(test::Click(test::Child(dialog, IDOK)));
        }
        return dialog;
    }

    // The one box that comes next; answered with `button`. Its text, or "<none>".
    static std::wstring AnswerTheOneBox(const test::Pelmora& app, int button = IDOK) {
        const auto box = app.WaitForMessageBox();
        if (!box)
            return L"<none>";
        EXPECT_EQ(app.MessageBoxes().size(), 1u);
        EXPECT_TRUE(app.AnswerMessageBox(*box, button));
        return box->text;
    }

    // No box comes within a second.
    static void ExpectNoBox(const test::Pelmora& app) {
        const auto box = app.WaitForMessageBox(1000);
        EXPECT_FALSE(box) << "a box: " << testing::PrintToString(box ? box->text : L"");
    }
};

// The host asks its question while the remembered company loads during a login from the dialog;
// meanwhile the user presses "&Ok" again and chooses menu commands. Those are dropped: one login,
// one list tab, the right user in the status bar.
TEST_F(HostFailureEndToEnd, ASecondOkWhileTheHostAsks) {
    test::Pelmora app;
    app.WriteSetting(L"Login", L"LastCompanyRemember", L"1");
    app.WriteSetting(L"Login", L"LastCompanyName", L"DELTA");  // asks before it loads
    const LoginTyped login = StartAndTypeDemoLogin(app);
    ASSERT_NE(login.dialog, nullptr);
    HWND main = login.main;
    HWND dialog = login.dialog;
    HWND ok = test::Child(dialog, IDOK);
    ASSERT_TRUE(test::Click(ok));

    const auto question = app.WaitForMessageBox();
    ASSERT_TRUE(question) << "the host asked nothing";
    EXPECT_EQ(question->text, L"Firma je v likvidaci. Chcete p\u0159esto na\u010d\u00edst jej\u00ed pohled\u00e1vky?");
    // The box is modal to all of the program's windows, the login dialog included.
    EXPECT_FALSE(IsWindowEnabled(dialog));
    EXPECT_FALSE(IsWindowEnabled(main));
    // What a quick user does meanwhile; the messages reach the windows as the box pumps them.
    EXPECT_TRUE(test::Click(ok));
    EXPECT_TRUE(PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok)));
    EXPECT_TRUE(test::PostCommand(main, IDM_RECEIVABLES));
    EXPECT_TRUE(test::PostCommand(main, IDM_DISCONNECT));
    EXPECT_TRUE(test::PostCommand(main, IDM_CLOSE));
    Sleep(1500);
    ASSERT_EQ(app.MessageBoxes().size(), 1u) << "a second box came up while the host asked";
    ASSERT_TRUE(app.AnswerMessageBox(*question, IDYES));

    const Lines status = WaitForStatus(app, main, 5);
    ASSERT_EQ(status.size(), 5u) << "not logged in with the company open";
    EXPECT_EQ(status[1], kUser);
    EXPECT_EQ(status[2], L"Delta Trans a.s. v likvidaci");
    ExpectNoBox(app);
    EXPECT_TRUE(app.Running());
    EXPECT_EQ(Tabs(app, main), Lines{kListCaption});
    const Lines log = Log(main);
    EXPECT_EQ(CountOf(log, kLoggedIn), 1) << testing::PrintToString(log);
    EXPECT_EQ(CountOf(log, kLoggedOut), 0) << testing::PrintToString(log);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindowEnabled(main));
}

// The host shows a question of its own (no window of the program owns it, so they all stay
// enabled) during Login and during OpenCompany; what the user clicks meanwhile is dropped.
TEST_F(HostFailureEndToEnd, CommandsWhileTheHostShowsItsOwnQuestion) {
    HostConfig config(
        "login-question = Platnost hesla brzy vypr\xC5\xA1\xC3\xAD. Pokra\xC4\x8dovat?\n"
        "open-question = Firma m\xC3\xA1 neuzav\xC5\x99"
        "en\xC3\xA9 obdob\xC3\xAD. Otev\xC5\x99\xC3\xADt?\n"
        "question-caption = Vesk");
    test::Pelmora app;
    const LoginTyped login = StartAndTypeDemoLogin(app);
    ASSERT_NE(login.dialog, nullptr);
    HWND main = login.main;
    HWND dialog = login.dialog;
    HWND ok = test::Child(dialog, IDOK);
    ASSERT_TRUE(test::Click(ok));

    // During Login.
    auto question = app.WaitForMessageBox();
    ASSERT_TRUE(question) << "the host asked nothing at the login";
    EXPECT_EQ(question->text, L"Platnost hesla brzy vypr\u0161\u00ed. Pokra\u010dovat?");
    EXPECT_TRUE(test::Click(ok));
    EXPECT_TRUE(test::PostCommand(main, IDM_CONNECT));
    EXPECT_TRUE(test::PostCommand(main, IDM_DISCONNECT));
    Sleep(1500);
    ASSERT_EQ(app.MessageBoxes().size(), 1u) << "a second login started while the host asked";
    ASSERT_TRUE(app.AnswerMessageBox(*question, IDYES));
    ASSERT_EQ(WaitForStatus(app, main, 4).size(), 4u) << "not logged in";
    ExpectNoBox(app);

    // During OpenCompany.
    ASSERT_TRUE(test::PostCommand(main, kAlfa));
    question = app.WaitForMessageBox();
    ASSERT_TRUE(question) << "the host asked nothing at the opening";
    EXPECT_EQ(question->text, L"Firma m\u00e1 neuzav\u0159en\u00e9 obdob\u00ed. Otev\u0159\u00edt?");
    EXPECT_TRUE(test::PostCommand(main, kAlfa + 1));
    EXPECT_TRUE(test::PostCommand(main, IDM_RECEIVABLES));
    EXPECT_TRUE(test::PostCommand(main, IDM_DISCONNECT));
    Sleep(1500);
    ASSERT_EQ(app.MessageBoxes().size(), 1u) << "another opening started while the host asked";
    ASSERT_TRUE(app.AnswerMessageBox(*question, IDYES));
    const Lines status = WaitForStatus(app, main, 5);
    ASSERT_EQ(status.size(), 5u) << "the company did not open";
    EXPECT_EQ(status[2], L"Stavebniny Alfa s.r.o.");
    EXPECT_TRUE(test::WaitUntil([&] { return ListOfAlfaShown(main); }));
    ExpectNoBox(app);
    EXPECT_EQ(Tabs(app, main), Lines{kListCaption});
    const Lines log = Log(main);
    EXPECT_EQ(CountOf(log, kLoggedIn), 1) << testing::PrintToString(log);
    EXPECT_EQ(CountOf(log, L"Firma Stavebniny Alfa je otev\u0159ena."), 1) << testing::PrintToString(log);
}

// The host ends the session by itself after the remembered company has loaded. The logout brings
// the window back to "not logged in", and the next login works.
TEST_F(HostFailureEndToEnd, LogoutAfterTheHostEndedTheSessionThenANewLogin) {
    HostConfig config("end-after-open = yes");
    test::Pelmora app;
    const test::OpenedCompany opened = test::StartWithRememberedCompany(app, L"ALFA", kAlfaRows);
    ASSERT_NE(opened.list, nullptr);
    HWND main = opened.main;
    ASSERT_TRUE(test::WaitUntil([&] { return CountOf(Log(main), kLoggedOut) == 1; })) << "the session did not end";

    ASSERT_TRUE(test::PostCommand(main, IDM_DISCONNECT));
    const Lines status = WaitForStatus(app, main, 2);
    EXPECT_EQ(status.size(), 2u) << "the status bar still shows the login";
    EXPECT_TRUE(test::WaitUntil([&] { return Tabs(app, main).empty(); }));
    ExpectNoBox(app);

    ASSERT_TRUE(test::PostCommand(main, IDM_CONNECT));
    ASSERT_NE(PressOk(app), nullptr);
    const Lines again = WaitForStatus(app, main, 5);
    ASSERT_EQ(again.size(), 5u) << "the new login did not come through";
    EXPECT_EQ(again[2], L"Stavebniny Alfa s.r.o.");
    EXPECT_TRUE(test::WaitUntil([&] { return ListOfAlfaShown(main); }));
    ExpectNoBox(app);
    EXPECT_EQ(Tabs(app, main), Lines{kListCaption});
}

// An out-of-process host that died (RPC_E_DISCONNECTED) right after the login: each command shows
// the error once, the logout cleans the window, and a login to the restarted host works.
TEST_F(HostFailureEndToEnd, ADeadServer) {
    // The login from the dialog makes 7 calls to the session's objects; the 8th finds it dead.
    HostConfig config("dead-from-call = 8");
    test::Pelmora app;
    const LoginTyped login = StartAndTypeDemoLogin(app);
    ASSERT_NE(login.dialog, nullptr);
    HWND main = login.main;
    ASSERT_NE(PressOk(app), nullptr);
    ASSERT_EQ(WaitForStatus(app, main, 4).size(), 4u) << "not logged in";

    // The host's error, as the system words its code.
    wchar_t buffer[512] = {};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(RPC_E_DISCONNECTED), 0, buffer, 512, nullptr);
    std::wstring expected(buffer, n);
    while (!expected.empty() && (expected.back() == L'\n' || expected.back() == L'\r' || expected.back() == L' '))
        expected.pop_back();

    ASSERT_TRUE(test::PostCommand(main, kAlfa));
    const std::wstring first = AnswerTheOneBox(app);
    if (!expected.empty()) {
        EXPECT_EQ(first, expected);
    }
    EXPECT_NE(first, L"<none>");
    ExpectNoBox(app);
    EXPECT_EQ(WaitForStatus(app, main, 4).size(), 4u);

    ASSERT_TRUE(test::PostCommand(main, IDM_DISCONNECT));
    EXPECT_EQ(AnswerTheOneBox(app), first);
    EXPECT_EQ(WaitForStatus(app, main, 2).size(), 2u) << "the logout left the login in the window";
    ExpectNoBox(app);

    ASSERT_TRUE(test::PostCommand(main, IDM_CONNECT));
    ASSERT_NE(PressOk(app), nullptr);
    ASSERT_EQ(WaitForStatus(app, main, 4).size(), 4u) << "the new login did not come through";
    ExpectNoBox(app);
    ASSERT_TRUE(test::PostCommand(main, kAlfa));
    EXPECT_TRUE(test::WaitUntil([&] { return ListOfAlfaShown(main); }));
    ExpectNoBox(app);
    EXPECT_EQ(Tabs(app, main), Lines{kListCaption});
}

// Whether the program's thread takes a message within 200 ms.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result) != 0;
}

// What the screen shows of the main window, read without a message to the program: the sky-blue
// strip under the menu bar, the event log's white, and the dark pixels where the log's tab has its
// caption.
struct WindowLook {
    COLORREF strip = CLR_INVALID;
    COLORREF log = CLR_INVALID;
    int captionPixels = 0;
};

WindowLook LookAt(HWND main, HWND tabs) {
    WindowLook look;
    HDC screen = GetDC(nullptr);
    POINT strip{20, 12};
    ClientToScreen(main, &strip);
    look.strip = GetPixel(screen, strip.x, strip.y);
    RECT logRect{};
    GetWindowRect(test::Child(main, IDC_LB_LOG), &logRect);
    look.log = GetPixel(screen, logRect.right - 30, logRect.bottom - 8);
    ReleaseDC(nullptr, screen);
    RECT tabStrip{};
    GetWindowRect(tabs, &tabStrip);
    tabStrip.bottom = tabStrip.top + 22;
    tabStrip.right = tabStrip.left + 140;
    look.captionPixels = DarkPixels(tabStrip);
    return look;
}

// A slow host at start: the automatic login waits in the remembered company's query, and the user
// sees the main window painted meanwhile, not a blank one.
TEST_F(HostFailureEndToEnd, TheWindowIsPaintedDuringASlowAutomaticLogin) {
    HostConfig config("sql-pause = 3000");  // in each of the two queries
    test::Pelmora app;
    app.WriteSetting(L"Login", L"RememberLastLogin", L"1");
    app.WriteSetting(L"Login", L"Server", test::ComputerName());
    app.WriteSetting(L"Login", L"LoginName", L"demo");
    app.WriteSetting(L"Login", L"Password", L"demo");
    app.WriteSetting(L"Login", L"LastCompanyRemember", L"1");
    app.WriteSetting(L"Login", L"LastCompanyName", L"ALFA");
    ASSERT_EQ(app.Start(false), L"");
    // Found without a message to the program (its title would be asked for): the one visible
    // form of the process while the login dialog stays hidden.
    HWND main = nullptr;
    ASSERT_TRUE(test::WaitUntil([&] {
        main = VisibleFormOf(app.ProcessId());
        return main != nullptr;
    }));
    // The program stops answering: the host is in its pause.
    ASSERT_TRUE(test::WaitUntil([&] { return !Answers(main); }));
    // The caption "Události VESKu" on the event log's tab: drawn only when the tab control paints,
    // where a window that only had its backgrounds erased shows none.
    HWND tabs = nullptr;
    for (int i = 0; HWND t = test::ChildOfClass(main, L"SysTabControl32", i); ++i) {
        if (GetDlgCtrlID(t) != IDC_PG_FORMTOP)
            tabs = t;
    }
    ASSERT_NE(tabs, nullptr);
    // Looked at until the window shows what a painted one shows, for as long as the program does
    // not answer: how soon after it appears a machine paints it does not matter, only that it is
    // painted while the host keeps the program from its messages. Each look is taken before the
    // program is asked again, so a look that counts was taken in the pause.
    WindowLook look;
    bool painted = false, inPause = true;
    const ULONGLONG deadline = GetTickCount64() + test::kTimeoutMs;
    while (!painted && inPause && GetTickCount64() < deadline) {
        look = LookAt(main, tabs);
        painted = look.strip == RGB(166, 202, 240) && look.log == GetSysColor(COLOR_WINDOW) && look.captionPixels > 20;
        inPause = !Answers(main);
        if (!painted && inPause)
            Sleep(50);
    }
    EXPECT_TRUE(inPause) << "the pause was over before the window was seen painted";
    EXPECT_EQ(look.strip, RGB(166, 202, 240));
    EXPECT_EQ(look.log, GetSysColor(COLOR_WINDOW));
    EXPECT_GT(look.captionPixels, 20) << "the event log's tab shows no caption";

    // The login completes afterwards.
    EXPECT_EQ(WaitForStatus(app, main, 5).size(), 5u);
    EXPECT_EQ(Tabs(app, main), Lines{kListCaption});
}

}  // namespace
