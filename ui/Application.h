#pragma once
// The application object: the program's title, the current hint, the main form, the message loop,
// and the application-wide error display that every window message and command runs under.
#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pelmora::ui {

class Form;

class Application {
public:
    static Application& Instance();

    const std::wstring& Title() const { return title_; }
    void SetTitle(std::wstring title) { title_ = std::move(title); }

    // The hint of the menu item or control under the mouse; listeners (a status bar's hint panel)
    // hear every change.
    const std::wstring& Hint() const { return hint_; }
    void SetHint(const std::wstring& hint);
    int AddHintListener(std::function<void(const std::wstring&)> listener);
    void RemoveHintListener(int id);

    // The main form: closing it ends the message loop.
    Form* MainForm() const { return mainForm_; }
    void SetMainForm(Form* form) { mainForm_ = form; }

    // Windows whose keyboard handling is a dialog's (Tab, Enter, Esc, mnemonics): the message loop
    // runs IsDialogMessageW for each of them.
    void AddDialogWindow(HWND hwnd);
    void RemoveDialogWindow(HWND hwnd);

    // The error display: a message box with the program title and the error's text.
    void ShowException(std::exception_ptr error) noexcept;
    static std::wstring ExceptionText(std::exception_ptr error);

    // Runs f; an exception goes to the error display. Returns whether f completed.
    template <class F>
    bool Guard(F&& f) noexcept {
        try {
            f();
            return true;
        } catch (...) {
            ShowException(std::current_exception());
            return false;
        }
    }

    // While the host works on a call of ours or waits for the answer to its question, COM lets
    // messages through; no command of the program may start then (it would run inside the one
    // that waits). Commands that arrive meanwhile are dropped, not queued.
    class BusyScope {
    public:
        BusyScope() noexcept { ++Instance().busy_; }
        ~BusyScope() { --Instance().busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
    };
    bool Busy() const noexcept { return busy_ > 0; }

    // The window that the user works in: the active window when it is one of this thread's,
    // otherwise the main form (nullptr when neither is shown). Boxes are owned by it.
    HWND WorkingWindow() const;

    // The one way the program is modal: every box, the export overview, the print dialog and the
    // print progress run under one. While it lives (until Release), every enabled top-level
    // window of this thread but `keep` takes no input, the login dialog and an overview included,
    // also one that is hidden now and shown meanwhile; they are enabled again when it goes. The
    // modal window itself is created or shown after it starts (it is not disabled then), and the
    // modal window's owner may be kept, for a box or dialog that disables and enables its owner
    // itself, so that the activation returns there.
    class ModalToAll {
    public:
        explicit ModalToAll(HWND keep = nullptr);
        ~ModalToAll() { Release(); }
        ModalToAll(const ModalToAll&) = delete;
        ModalToAll& operator=(const ModalToAll&) = delete;
        // Enables the windows again now, before the modal window goes, so that the activation
        // returns to them.
        void Release();

    private:
        static BOOL CALLBACK DisableOne(HWND hwnd, LPARAM lp);
        HWND keep_;
        std::vector<HWND> disabled_;
    };

    // Shows a message box as the program shows each of its boxes: owned by the window in use
    // (WorkingWindow), above the program's always-on-top windows while one is shown, and modal to
    // all of the program's windows. The text, caption and flags go to the box as they are; returns
    // the pressed button's code (0 when the box could not be shown).
    int ShowBox(const std::wstring& text, const std::wstring& caption, UINT flags);
    // Whether a visible top-level window of this thread stays on top of the others.
    static bool TopmostWindowShown();

    // One message through accelerators, dialog keys, translation and dispatch.
    void ProcessMessage(MSG& msg);
    // Handles every waiting message; false once WM_QUIT has been taken (it is posted again).
    bool ProcessMessages();
    // The message loop, until WM_QUIT; returns its exit code.
    int Run();
    // Ends the message loop.
    void Terminate();

private:
    Application() = default;

    std::wstring title_;
    std::wstring hint_;
    Form* mainForm_ = nullptr;
    std::vector<HWND> dialogWindows_;
    std::map<int, std::function<void(const std::wstring&)>> hintListeners_;
    int nextListener_ = 1;
    int busy_ = 0;
};

}  // namespace pelmora::ui
