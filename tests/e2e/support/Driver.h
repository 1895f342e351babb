#pragma once
// Drives the real Pelmora.exe from another process, as a user would, through window messages:
//
//   namespace test = pelmora::test;
//   test::Pelmora app;                       // a fresh folder with its own copy of Pelmora.exe
//   app.WriteSetting(L"Login", L"RememberLastLogin", L"1");   // optional, before Start
//   app.Start();
//   HWND dialog = app.WaitForWindow(L"Připojení");
//   test::SetText(test::Child(dialog, IDC_ED_LOGIN), L"demo");
//   test::Click(test::Child(dialog, IDOK));
//   HWND main = app.WaitForWindow(L"Pelmora");
//   test::WaitUntil([&] { return app.StatusTexts(test::Child(main, IDC_SB_OIA)).size() == 4; });
//   test::PostCommand(main, IDM_COMPANY_FIRST);       // the first company button
//   ...                                              // the process ends with the object
//
// Every wait is bounded (kTimeoutMs unless given) and answers "not found" instead of hanging;
// every message to the program is sent with a timeout or posted. The program runs on the same
// Wine desktop as the test; each Pelmora object has its own folder, so its own Pelmora.ini and
// export files.
//
// What crosses processes under Wine: WM_GETTEXT/WM_SETTEXT are marshalled; structures of the
// common controls (status bar texts, tab items, list view texts) are read through memory allocated in the
// program (VirtualAllocEx/ReadProcessMemory); menus of another process can't be read, so menu
// items are reached by their fixed command identifiers (app/resource.h): IDM_COMPANY_FIRST + k
// is the button of the k-th company of the host's list.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ComputerName.h"
#include "tests/support/TestClock.h"

namespace pelmora::test {

inline constexpr DWORD kTimeoutMs = 30000;

// The program and the stand-in host as this build made them (Windows paths).
std::wstring BuiltPelmoraExe();
std::wstring BuiltStandInHost();
// Registers the stand-in host in the prefix (as regsvr32 does) until this test program ends; an
// error text, or empty.
std::wstring RegisterStandInHost();

// Polls the condition every 50 ms until it holds or the time is up; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kTimeoutMs);

// A message box of the program.
struct MessageBoxInfo {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;
    // Whether it shows an icon. Which one can't be told from outside under Wine: the system's icon
    // handles differ from process to process.
    bool hasIcon = false;
    std::vector<std::wstring> buttons;
};

class Pelmora {
public:
    // A new folder under the temporary folder with a copy of `exe`.
    explicit Pelmora(const std::wstring& exe = BuiltPelmoraExe());
    // The program where it is installed: `folder` holds Pelmora.exe already; nothing is copied, and
    // the folder and its files stay when the object goes.
    struct Installed {
        std::wstring folder;
    };
    explicit Pelmora(Installed installed);
    // Ends the program if it still runs and removes the folder it made (kept when PELMORA_E2E_KEEP
    // is set).
    ~Pelmora();
    Pelmora(const Pelmora&) = delete;
    Pelmora& operator=(const Pelmora&) = delete;

    const std::wstring& Folder() const { return folder_; }
    std::wstring ExePath() const { return folder_ + L"\\Pelmora.exe"; }
    std::wstring SettingsPath() const { return folder_ + L"\\Pelmora.ini"; }
    // The settings file through the same private-profile functions as the program.
    void WriteSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value) const;
    std::wstring ReadSetting(const std::wstring& section,
                             const std::wstring& key,
                             const std::wstring& defaultValue = L"<none>") const;
    std::vector<std::wstring> FilesInFolder() const;

    // Starts the program in its folder (also again after it has ended: same folder, same files)
    // and, unless told otherwise, waits until its message loop first waits for input (after an
    // automatic login at start). An error text, or empty.
    std::wstring Start(bool waitUntilIdle = true);
    bool Running() const;
    DWORD ProcessId() const { return pid_; }
    HANDLE Process() const { return process_; }
    // The exit code, or nothing when it still runs after the time.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = kTimeoutMs);
    void Terminate();

    // Top-level windows of the program.
    std::vector<HWND> Windows(bool visibleOnly = true) const;
    HWND FindWindow(const std::wstring& title,
                    const wchar_t* className = L"PelmoraForm",
                    bool visibleOnly = true) const;
    HWND WaitForWindow(const std::wstring& title,
                       const wchar_t* className = L"PelmoraForm",
                       DWORD timeoutMs = kTimeoutMs,
                       bool visibleOnly = true) const;

    // Message boxes (dialogs of the class #32770) that the program shows.
    std::vector<MessageBoxInfo> MessageBoxes() const;
    std::optional<MessageBoxInfo> WaitForMessageBox(DWORD timeoutMs = kTimeoutMs) const;
    // Presses a button of the box (IDOK, IDYES, ...) and waits until the box is gone.
    bool AnswerMessageBox(const MessageBoxInfo& box, int button = IDOK, DWORD timeoutMs = kTimeoutMs) const;

    // Texts that live in the program's memory: each part of a status bar, each tab's caption.
    std::vector<std::wstring> StatusTexts(HWND statusBar) const;
    std::vector<std::wstring> TabCaptions(HWND tabControl) const;
    // A list view's column captions, and the texts of its rows (one text per column, shown order).
    std::vector<std::wstring> ListViewColumns(HWND listView) const;
    std::vector<std::vector<std::wstring>> ListViewRows(HWND listView) const;

private:
    std::wstring folder_;
    bool ownFolder_ = true;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// A child (at any depth) with this control identifier; nullptr if none.
HWND Child(HWND parent, int id);
// The index-th child (at any depth, in window order) of a class; nullptr if none.
HWND ChildOfClass(HWND parent, const wchar_t* className, int index = 0);

std::wstring GetText(HWND hwnd);
bool SetText(HWND hwnd, const std::wstring& text);
// A click as the button itself reports it (BM_CLICK, posted: the program may show a box).
bool Click(HWND button);
// A menu command (WM_COMMAND from a menu), posted.
bool PostCommand(HWND window, UINT id);
bool IsChecked(HWND checkBox);
// The lines of a list box (LB_GETTEXT).
std::vector<std::wstring> ListBoxLines(HWND listBox);

// Captures a window as it is on the screen into a 24-bit BMP file; false when it can't.
bool SaveScreenshot(HWND hwnd, const std::wstring& path);

// The first button (at any depth) with this caption; nullptr if none.
HWND ButtonWithText(HWND parent, const std::wstring& text);
// A key pressed and released, posted as the program's message loop receives it from the keyboard.
void PostKey(HWND hwnd, UINT key);
// Whether row's tick box in the receivables list is shown ticked.
bool TickShown(HWND list, int row);
// Ticks rows of the receivables list by keyboard as a user does: Home, then Down to each row (in
// ascending order) and Space on it.
void TickByKeyboard(HWND list, const std::vector<int>& rows);

// Texts the program shows that several tests look for.
inline const std::wstring kLoginTitle = L"P\u0159ipojen\u00ed";
inline const std::wstring kDemoUserName = L"Jana Nov\u00e1kov\u00e1";
inline const std::wstring kListCaption = L"Pelmora - seznam pohledavek";
// Starts the program with the demo user's login and the company remembered, so that it logs in
// and opens the company by itself, and waits for the company's list of rowCount receivables.
// Returns the main window and the list, or nullptrs (with a failure recorded) when they don't come.
struct OpenedCompany {
    HWND main = nullptr;
    HWND list = nullptr;
};
OpenedCompany StartWithRememberedCompany(Pelmora& app, const std::wstring& company, int rowCount);

}  // namespace pelmora::test
