/*
 * Runs and inspects the Pelmora program from the test process. Each Pelmora object owns a folder
 * holding a copy of the executable and its settings file, and starts, watches and ends one child
 * process there. Reads of its windows go through Send, which bounds every message with a timeout.
 * Texts held in common control structures go through RemoteMemory blocks allocated inside the
 * child, because those structures are not marshalled. The free functions find children, read and
 * set texts, post clicks, commands and keys, and save screenshots; StartWithRememberedCompany
 * combines them into a login that needs no user input.
 */
#include "tests/e2e/support/Driver.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RemoveTree.h"

namespace pelmora::test {

namespace {

// Every message to the program: a hung program must not hang the test.
constexpr UINT kSendTimeoutMs = 5000;

// Returns false when the call fails or times out, and leaves *result untouched then.
// SMTO_ABORTIFHUNG gives up at once on a program the system already sees as hung, and SMTO_BLOCK
// keeps this thread from handling other messages while it waits.
bool Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result = nullptr) {
    DWORD_PTR out = 0;
    if (!SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &out))
        return false;
    if (result)
        *result = static_cast<LRESULT>(out);
    return true;
}

// A Linux path given by the build (the Wine prefix sees the root as drive Z:), or a Windows path.
std::wstring WindowsPath(const char* path) {
    std::wstring out;
    // Widens byte by byte, so only ASCII paths come through unchanged.
    for (const char* p = path; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    if (!out.empty() && out[0] == L'/') {
        std::replace(out.begin(), out.end(), L'/', L'\\');
        out = L"Z:" + out;
    }
    return out;
}

// Names longer than 255 characters are cut, and a failed call gives an empty string because the
// buffer starts zeroed.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

// Memory in the program's address space, for messages whose structures are not marshalled.
class RemoteMemory {
public:
    // A null address_ means the allocation failed, and operator bool reports that. The process
    // handle is only borrowed: this class frees its block but never closes the handle.
    RemoteMemory(HANDLE process, size_t size) : process_(process), size_(size) {
        address_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteMemory() {
        if (address_)
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    // Not copyable, so each block is released exactly once.
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    explicit operator bool() const { return address_ != nullptr; }
    void* Address(size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    // Offsets are checked against the allocated size before any transfer, and a partial transfer
    // counts as a failure.
    bool Write(const void* data, size_t size, size_t offset = 0) const {
        SIZE_T done = 0;
        return offset + size <= size_ && WriteProcessMemory(process_, Address(offset), data, size, &done) &&
               done == size;
    }
    bool Read(void* data, size_t size, size_t offset = 0) const {
        SIZE_T done = 0;
        return offset + size <= size_ && ReadProcessMemory(process_, Address(offset), data, size, &done) &&
               done == size;
    }

private:
    HANDLE process_;
    size_t size_;
    void* address_ = nullptr;
};

// The text that a control writes for one item (a tab, a column, a list view cell) into a buffer in
// the program's memory: the item goes over with its text field naming the buffer behind it, msg is
// sent with the item's index and address, and the buffer comes back. nullopt when a step fails, or
// when the control answers 0 and the answer counts.
template <class Item>
std::optional<std::wstring> RemoteItemText(HANDLE process,
                                           HWND control,
                                           UINT msg,
                                           int index,
                                           Item item,
                                           bool answerCounts = false) {
    // The remote block is the item followed by 512 wide characters, so sizeof(Item) plus 1024
    // bytes.
    constexpr size_t kChars = 512;
    RemoteMemory memory(process, sizeof(Item) + kChars * sizeof(wchar_t));
    if (!memory)
        return std::nullopt;
    // item was taken by value, so this pointer into the child's memory only changes the local copy
    // that is about to be written over.
    item.pszText = static_cast<wchar_t*>(memory.Address(sizeof(Item)));
    item.cchTextMax = kChars;
    // The zeroed buffer is written first, so a control that writes no text leaves an empty string
    // and not leftover bytes.
    std::wstring text(kChars, L'\0');
    LRESULT answer = 0;
    if (!memory.Write(&item, sizeof(item)) || !memory.Write(text.data(), kChars * sizeof(wchar_t), sizeof(item)) ||
        !Send(control, msg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(memory.Address()), &answer) ||
        (answerCounts && !answer) || !memory.Read(text.data(), kChars * sizeof(wchar_t), sizeof(item)))
        return std::nullopt;
    // When the control writes no terminator, the length stops at the 512 characters of the buffer.
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
}

// Carries the search into FindChildProc and its result back out. A className set means a search by
// class and index, otherwise the search is by control identifier.
struct FindChild {
    int id = 0;
    const wchar_t* className = nullptr;
    int index = 0;
    HWND found = nullptr;
};

BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM lp) {
    auto* find = reinterpret_cast<FindChild*>(lp);
    if (find->className) {
        // index counts down only on windows of the right class, because the && skips the decrement
        // otherwise. With index 1, the first match fails the 1 == 0 test and leaves 0, and the
        // second match is the one taken.
        if (ClassOf(hwnd) == find->className && find->index-- == 0) {
            find->found = hwnd;
            // Returning FALSE stops EnumChildWindows at the first hit.
            return FALSE;
        }
    } else if (GetDlgCtrlID(hwnd) == find->id) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::wstring BuiltPelmoraExe() {
    return WindowsPath(PELMORA_E2E_EXE);
}

std::wstring BuiltStandInHost() {
    return WindowsPath(PELMORA_E2E_HOST);
}

namespace {
// Calls DllRegisterServer or DllUnregisterServer of the built stand-in host; an error text, or empty.
std::wstring CallStandInHost(const char* entry) {
    const std::wstring dll = BuiltStandInHost();
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module)
        return L"cannot load " + dll + L" (" + std::to_wstring(GetLastError()) + L")";
    using Register = HRESULT(STDAPICALLTYPE*)();
    // The double cast goes through void* to turn the FARPROC into the entry's own signature.
    auto call = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
    std::wstring error;
    if (!call) {
        error = dll + L" has no " + std::wstring(entry, entry + strlen(entry));
    } else if (HRESULT hr = call(); FAILED(hr)) {
        wchar_t text[80];
        // %hs prints the narrow entry name into the wide text, and the HRESULT is shown as eight
        // hex digits.
        swprintf(text, 80, L"%hs failed: 0x%08lX", entry, static_cast<unsigned long>(hr));
        error = text;
    }
    // The module is unloaded whatever the outcome, so a registration that succeeded leaves no
    // loaded copy behind.
    FreeLibrary(module);
    return error;
}
}  // namespace

std::wstring RegisterStandInHost() {
    // The prefix is left as the other tests expect it, without the host's classes, when this test
    // program ends.
    static const bool unregisterAtExit = [] {
        // The static initializer runs once, so several calls add only one unregistration at exit,
        // while each call registers again.
        atexit([] { CallStandInHost("DllUnregisterServer"); });
        return true;
    }();
    (void)unregisterAtExit;
    return CallStandInHost("DllRegisterServer");
}

// The condition is checked before the clock, so it runs at least once even with a timeout of 0. It
// is then polled every 50 ms, so a wait can overrun the timeout by up to one poll and one
// condition call.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(50);
    }
}

Pelmora::Pelmora(const std::wstring& exe) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The serial number keeps apart two objects made in the same process within the same tick of
    // GetTickCount64.
    static int serial = 0;
    folder_ = std::wstring(temp) + L"pelmora_e2e_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++serial);
    CreateDirectoryW(folder_.c_str(), nullptr);
    // The copy overwrites any existing file. The results of the folder and copy calls are not
    // checked here, so Start later reports a missing program.
    CopyFileW(exe.c_str(), ExePath().c_str(), FALSE);
}

// ownFolder_ false keeps the destructor away from an installed folder.
Pelmora::Pelmora(Installed installed) : folder_(std::move(installed.folder)), ownFolder_(false) {}

Pelmora::~Pelmora() {
    Terminate();
    wchar_t keep[8];
    // GetEnvironmentVariableW returns 0 only when the variable is unset or empty. A value longer
    // than the buffer returns the needed size, so the folder is still kept.
    if (ownFolder_ && GetEnvironmentVariableW(L"PELMORA_E2E_KEEP", keep, 8) == 0)
        RemoveTree(folder_);
}

void Pelmora::WriteSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value) const {
    WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), SettingsPath().c_str());
}

std::wstring Pelmora::ReadSetting(const std::wstring& section,
                                  const std::wstring& key,
                                  const std::wstring& defaultValue) const {
    // GetPrivateProfileStringW returns the number of characters copied, without the terminator. A
    // value longer than 4095 characters is cut, and a missing key gives defaultValue.
    std::wstring buffer(4096, L'\0');
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()), SettingsPath().c_str());
    buffer.resize(n);
    return buffer;
}

std::vector<std::wstring> Pelmora::FilesInFolder() const {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Directories, including . and .., are left out.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back(data.cFileName);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // Sorted, because FindFirstFileW gives no fixed order and tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

std::wstring Pelmora::Start(bool waitUntilIdle) {
    if (Running())
        return L"already running";
    // After an earlier run has ended, its handle is closed here, so a second Start uses the same
    // folder and files with a new process.
    if (process_) {
        CloseHandle(process_);
        process_ = nullptr;
    }
    if (GetFileAttributesW(ExePath().c_str()) == INVALID_FILE_ATTRIBUTES)
        return L"no program at " + ExePath();
    // CreateProcessW may write into the command line, so it needs this mutable string and not a
    // literal.
    std::wstring commandLine = L"\"" + ExePath() + L"\"";
    // The program inherits the clock from here.
    SetEnvironmentVariableW(L"PELMORA_CLOCK", kClock);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // The folder is given as the current directory, so relative paths in the program resolve
    // inside this object's folder.
    if (!CreateProcessW(ExePath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                        &si, &pi))
        return L"CreateProcess failed (" + std::to_wstring(GetLastError()) + L")";
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    // Until its first window can take messages.
    if (waitUntilIdle)
        WaitForInputIdle(process_, kTimeoutMs);
    return {};
}

// A wait with a zero timeout answers without blocking: WAIT_TIMEOUT means the process has not yet
// signalled its end.
bool Pelmora::Running() const {
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// nullopt before any Start, after Terminate, on timeout and on a failed wait. The handle stays
// open, so the code can be read again later.
std::optional<DWORD> Pelmora::WaitForExit(DWORD timeoutMs) {
    if (!process_)
        return std::nullopt;
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void Pelmora::Terminate() {
    if (!process_)
        return;
    if (Running()) {
        // Exit code 1. The wait of up to 10 s lets the process really end before its handle is
        // closed and the destructor removes the folder.
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
    process_ = nullptr;
}

namespace {
// The filter and result list passed through EnumWindows's LPARAM to CollectWindow.
struct WindowSearch {
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND> found;
};

// Returns TRUE always, so every top-level window is visited.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && (!search->visibleOnly || IsWindowVisible(hwnd)))
        search->found.push_back(hwnd);
    return TRUE;
}
}  // namespace

// pid_ stays at 0 until the first Start, so no windows are reported before then. After a process
// ends its old pid_ remains until the next Start.
std::vector<HWND> Pelmora::Windows(bool visibleOnly) const {
    if (!pid_)
        return {};
    WindowSearch search{pid_, visibleOnly, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A null className matches any class. The first window in EnumWindows order that matches both
// title and class wins.
HWND Pelmora::FindWindow(const std::wstring& title, const wchar_t* className, bool visibleOnly) const {
    for (HWND hwnd : Windows(visibleOnly)) {
        if ((!className || ClassOf(hwnd) == className) && GetText(hwnd) == title)
            return hwnd;
    }
    return nullptr;
}

HWND Pelmora::WaitForWindow(const std::wstring& title,
                            const wchar_t* className,
                            DWORD timeoutMs,
                            bool visibleOnly) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = FindWindow(title, className, visibleOnly);
            // Also ends the wait as soon as the program exits, so a crash gives nullptr at once
            // and not after the whole timeout.
            return found != nullptr || !Running();
        },
        timeoutMs);
    return found;
}

std::vector<MessageBoxInfo> Pelmora::MessageBoxes() const {
    std::vector<MessageBoxInfo> boxes;
    for (HWND hwnd : Windows(true)) {
        if (ClassOf(hwnd) != L"#32770")
            continue;
        MessageBoxInfo box;
        box.hwnd = hwnd;
        box.caption = GetText(hwnd);
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const std::wstring cls = ClassOf(child);
            // A message box may hold several Static children. The icon is told apart by its
            // SS_ICON style, and the longest text is taken as the message.
            if (_wcsicmp(cls.c_str(), L"Static") == 0) {
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    LRESULT icon = 0;
                    Send(child, STM_GETICON, 0, 0, &icon);
                    box.hasIcon = box.hasIcon || (icon != 0 && IsWindowVisible(child));
                } else if (std::wstring text = GetText(child); text.size() > box.text.size()) {
                    box.text = text;
                }
            } else if (_wcsicmp(cls.c_str(), L"Button") == 0) {
                // Button captions are kept in child window order.
                box.buttons.push_back(GetText(child));
            }
        }
        boxes.push_back(std::move(box));
    }
    return boxes;
}

std::optional<MessageBoxInfo> Pelmora::WaitForMessageBox(DWORD timeoutMs) const {
    std::optional<MessageBoxInfo> found;
    WaitUntil(
        [&] {
            // Only the first box found counts, and only once its text has arrived.
            auto boxes = MessageBoxes();
            // Its text comes a moment after the window.
            if (!boxes.empty() && !boxes[0].text.empty())
                found = boxes[0];
            return found.has_value() || !Running();
        },
        timeoutMs);
    return found;
}

bool Pelmora::AnswerMessageBox(const MessageBoxInfo& box, int button, DWORD timeoutMs) const {
    // GetDlgItem finds nothing when the box has no such button, for example IDYES on an OK-only
    // box, and then nothing is posted.
    HWND child = GetDlgItem(box.hwnd, button);
    if (!child)
        return false;
    // Posted rather than sent, so the box's own modal loop handles the click. The source is given
    // as the button itself, as a real click reports it.
    PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(child));
    return WaitUntil([&] { return !IsWindow(box.hwnd); }, timeoutMs);
}

// Any failed part gives an empty vector, not a partial list. If SB_GETTEXTLENGTHW fails, length
// stays 0 and a one-character buffer is read.
std::vector<std::wstring> Pelmora::StatusTexts(HWND statusBar) const {
    std::vector<std::wstring> texts;
    LRESULT parts = 0;
    if (!statusBar || !Send(statusBar, SB_GETPARTS, 0, 0, &parts))
        return texts;
    for (int i = 0; i < static_cast<int>(parts); ++i) {
        LRESULT length = 0;
        Send(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0, &length);
        // SB_GETTEXTLENGTH puts the length in the low word and the drawing type in the high word.
        // A length of 5 gives 6 characters with room for the terminator.
        const size_t chars = LOWORD(length) + 1;
        // Allocated inside the program, because SB_GETTEXTW writes its text through a pointer that
        // is not marshalled.
        RemoteMemory memory(process_, chars * sizeof(wchar_t));
        std::wstring text(chars, L'\0');
        if (!memory ||
            !Send(statusBar, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(memory.Address())) ||
            !memory.Read(text.data(), chars * sizeof(wchar_t)))
            return {};
        text.resize(wcsnlen(text.c_str(), chars));
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::wstring> Pelmora::TabCaptions(HWND tabControl) const {
    std::vector<std::wstring> captions;
    LRESULT count = 0;
    if (!tabControl || !Send(tabControl, TCM_GETITEMCOUNT, 0, 0, &count))
        return captions;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        const std::optional<std::wstring> text = RemoteItemText(process_, tabControl, TCM_GETITEMW, i, item);
        // One failed tab empties the whole result, so a caller never sees a list with gaps.
        if (!text)
            return {};
        captions.push_back(*text);
    }
    return captions;
}

std::vector<std::wstring> Pelmora::ListViewColumns(HWND listView) const {
    std::vector<std::wstring> captions;
    LRESULT header = 0, count = 0;
    if (!listView || !Send(listView, LVM_GETHEADER, 0, 0, &header) || !header ||
        !Send(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &count))
        return captions;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        // answerCounts is set because LVM_GETCOLUMNW answers FALSE when it fails. The header's
        // item count is used as the number of columns.
        const std::optional<std::wstring> text = RemoteItemText(process_, listView, LVM_GETCOLUMNW, i, column, true);
        if (!text)
            return {};
        captions.push_back(*text);
    }
    return captions;
}

std::vector<std::vector<std::wstring>> Pelmora::ListViewRows(HWND listView) const {
    std::vector<std::vector<std::wstring>> rows;
    LRESULT header = 0, columns = 0, count = 0;
    if (!listView || !Send(listView, LVM_GETHEADER, 0, 0, &header) || !header ||
        !Send(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &columns) ||
        !Send(listView, LVM_GETITEMCOUNT, 0, 0, &count))
        return rows;
    for (int r = 0; r < static_cast<int>(count); ++r) {
        std::vector<std::wstring> row;
        for (int c = 0; c < static_cast<int>(columns); ++c) {
            // LVM_GETITEMTEXTW fills the buffer that the item names (an owner-data list view
            // asks its parent for the text into it).
            LVITEMW item{};
            // The row goes as wParam and the column as iSubItem. The answer is the text length,
            // and 0 is a legitimate empty cell, so it is not checked.
            item.iSubItem = c;
            const std::optional<std::wstring> text = RemoteItemText(process_, listView, LVM_GETITEMTEXTW, r, item);
            if (!text)
                return {};
            row.push_back(*text);
        }
        // Rows come out in the list view's index order, each with one text per header column.
        rows.push_back(row);
    }
    return rows;
}

// EnumChildWindows visits descendants at any depth, so an identifier repeated in nested windows
// returns the first one met.
HWND Child(HWND parent, int id) {
    FindChild find;
    find.id = id;
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

HWND ChildOfClass(HWND parent, const wchar_t* className, int index) {
    FindChild find;
    find.className = className;
    find.index = index;
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Both messages are marshalled, so a local buffer can receive the text. A failed call on either
// message gives an empty string.
std::wstring GetText(HWND hwnd) {
    LRESULT length = 0;
    if (!hwnd || !Send(hwnd, WM_GETTEXTLENGTH, 0, 0, &length))
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = 0;
    if (!Send(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), &copied))
        return {};
    // WM_GETTEXT answers the number of characters copied, which cuts off the extra terminator
    // slot. It is clamped at 0 so the size cannot wrap.
    text.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

// WM_SETTEXT answers TRUE on success. A timeout or a FALSE answer both give false.
bool SetText(HWND hwnd, const std::wstring& text) {
    LRESULT ok = 0;
    return hwnd && Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &ok) && ok;
}

// Only tells whether the post succeeded. The click takes effect later on the program's thread.
bool Click(HWND button) {
    return button && PostMessageW(button, BM_CLICK, 0, 0);
}

// A high word of 0 and lParam 0 are what WM_COMMAND carries from a menu, as opposed to an
// accelerator or a control.
bool PostCommand(HWND window, UINT id) {
    return window && PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool IsChecked(HWND checkBox) {
    LRESULT state = 0;
    return checkBox && Send(checkBox, BM_GETCHECK, 0, 0, &state) && state == BST_CHECKED;
}

// Any failure, including LB_ERR, which is negative, gives an empty vector and not a partial one.
std::vector<std::wstring> ListBoxLines(HWND listBox) {
    std::vector<std::wstring> lines;
    LRESULT count = 0;
    if (!listBox || !Send(listBox, LB_GETCOUNT, 0, 0, &count))
        return lines;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        LRESULT length = 0;
        if (!Send(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, &length) || length < 0)
            return {};
        // Marshalled like WM_GETTEXT: the text comes back into this buffer.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        LRESULT copied = 0;
        if (!Send(listBox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()), &copied) ||
            copied < 0)
            return {};
        text.resize(static_cast<size_t>(copied));
        lines.push_back(text);
    }
    return lines;
}

// The capture copies screen pixels inside the window's rectangle, so whatever covers the window is
// captured too.
bool SaveScreenshot(HWND hwnd, const std::wstring& path) {
    RECT rc{};
    if (!hwnd || !GetWindowRect(hwnd, &rc) || rc.right <= rc.left || rc.bottom <= rc.top)
        return false;
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // CAPTUREBLT also copies layered windows over the area.
        ok = BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY | CAPTUREBLT) != FALSE;
        // Flushes pending GDI drawing before bits is read directly.
        GdiFlush();
        SelectObject(memory, old);
        // BMP rows are padded to 4 bytes. A width of 10 gives 30 bytes, plus 3 is 33, masked to
        // 32.
        const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        const DWORD imageSize = stride * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        // A 24-bit image has no colour table, so the pixels follow the two headers directly.
        file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
        file.bfSize = file.bfOffBits + imageSize;
        info.bmiHeader.biSizeImage = imageSize;
        HANDLE out =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed BitBlt writes nothing, though CREATE_ALWAYS has already created or emptied the
        // file.
        if (ok && out != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ok = WriteFile(out, &file, sizeof(file), &written, nullptr) &&
                 WriteFile(out, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr) &&
                 WriteFile(out, bits, imageSize, &written, nullptr);
        } else {
            ok = false;
        }
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Each step searches again from the start for the i-th button. The loop ends with nullptr once i
// passes the last button.
HWND ButtonWithText(HWND parent, const std::wstring& text) {
    for (int i = 0;; ++i) {
        HWND button = ChildOfClass(parent, L"Button", i);
        if (!button || GetText(button) == text)
            return button;
    }
}

// Posted straight to the window without going through the keyboard input state. The key-down
// lParam has a repeat count of 1. The key-up value sets the previous-state and transition bits
// that a release carries.
void PostKey(HWND hwnd, UINT key) {
    PostMessageW(hwnd, WM_KEYDOWN, key, 1);
    PostMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
}

bool TickShown(HWND list, int row) {
    const LRESULT state = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
    // The state image index sits in bits 12 to 15 of the item state, and index 2, the second state
    // image, counts as ticked.
    return (state >> 12) == 2;
}

// at tracks the row the keyboard focus has reached after Home. Rows must ascend: a lower or
// repeated row gets Space where the focus already is. Every key is posted, so the caller must wait
// for the program to handle them.
void TickByKeyboard(HWND list, const std::vector<int>& rows) {
    PostKey(list, VK_HOME);
    int at = 0;
    for (int row : rows) {
        for (; at < row; ++at)
            PostKey(list, VK_DOWN);
        PostKey(list, VK_SPACE);
    }
}

// The settings are written before Start so that the program reads them at launch. On failure the
// struct comes back with whatever was found so far.
OpenedCompany StartWithRememberedCompany(Pelmora& app, const std::wstring& company, int rowCount) {
    app.WriteSetting(L"Login", L"RememberLastLogin", L"1");
    app.WriteSetting(L"Login", L"Server", ComputerName());
    app.WriteSetting(L"Login", L"LoginName", L"demo");
    app.WriteSetting(L"Login", L"Password", L"demo");
    app.WriteSetting(L"Login", L"LastCompanyRemember", L"1");
    app.WriteSetting(L"Login", L"LastCompanyName", company);
    OpenedCompany opened;
    const std::wstring error = app.Start();
    if (!error.empty()) {
        ADD_FAILURE() << "Pelmora did not start: " << testing::PrintToString(error);
        return opened;
    }
    opened.main = app.WaitForWindow(L"Pelmora");
    if (!opened.main) {
        ADD_FAILURE() << "no main window";
        return opened;
    }
    HWND list = nullptr;
    // Waits for the first list view to exist and to hold exactly rowCount items, up to kTimeoutMs.
    // A list that settles at another count is reported as not having come.
    if (!WaitUntil([&] {
            list = ChildOfClass(opened.main, L"SysListView32");
            return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == rowCount;
        })) {
        ADD_FAILURE() << "the list of " << testing::PrintToString(company) << " did not come";
        return opened;
    }
    opened.list = list;
    return opened;
}

}  // namespace pelmora::test
