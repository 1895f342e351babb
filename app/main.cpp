// The program block: the application object, COM for this thread, the three forms in their order,
// and the message loop.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <objidl.h>
#include <ole2.h>
#include <wrl/client.h>

#include <memory>

#include "app/uFrmPriklad.h"
#include "app/uFrmPripojeni.h"
#include "core/Error.h"
#include "report/pmStringGrid.h"
#include "ui/Application.h"
#include "ui/Clock.h"

namespace {

// COM (and OLE, which rich text needs) for the user-interface thread as a single-threaded
// apartment. Uninitialised only if it was initialised here; S_FALSE counts as success.
class OleGuard {
public:
    OleGuard() : hr_(OleInitialize(nullptr)) {}
    ~OleGuard() {
        if (SUCCEEDED(hr_))
            OleUninitialize();
    }
    OleGuard(const OleGuard&) = delete;
    OleGuard& operator=(const OleGuard&) = delete;
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// Crashes inside our sinks must not be swallowed by COM. Best effort: a failure changes nothing.
void DontLetComHandleExceptions() {
    Microsoft::WRL::ComPtr<IGlobalOptions> options;
    if (SUCCEEDED(CoCreateInstance(CLSID_GlobalOptions, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&options))))
        options->Set(COMGLB_EXCEPTION_HANDLING, COMGLB_EXCEPTION_DONOT_HANDLE_ANY);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using pelmora::ui::Application;
    Application& app = Application::Instance();
    pelmora::ui::SetClockFromEnvironment();

    OleGuard ole;
    if (FAILED(ole.Result())) {
        app.ShowBox(L"Unable to initialise COM (" + std::to_wstring(ole.Result()) + L")", L"Pelmora",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES |
                                              ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    // Rich text controls (the receivables frame) need their class before the first one is made.
    HMODULE richEdit = LoadLibraryW(L"Msftedit.dll");
    DontLetComHandleExceptions();

    app.SetTitle(L"Pelmora");

    int exitCode = 1;
    {
        std::unique_ptr<TfrmPriklad> frmPriklad;
        std::unique_ptr<TfrmPripojeni> frmPripojeni;
        std::unique_ptr<TfrmStringGrid> frmStringGrid;
        // The main window first; it becomes the main form. Creating the login dialog may log in at
        // once; an error there is shown and the program starts without a session.
        const bool started = app.Guard([&] {
            frmPriklad = std::make_unique<TfrmPriklad>();
            app.SetMainForm(frmPriklad.get());
            frmPriklad->ShowMaximized();
            // Painted at once: making the login dialog, and a remembered login with it, keeps the
            // thread from its messages, and the user would see a window of bare backgrounds.
            frmPriklad->PaintNow();
        });
        if (started) {
            app.Guard([&] {
                frmPripojeni = std::make_unique<TfrmPripojeni>(*frmPriklad);
                frmPriklad->SetLoginDialog(frmPripojeni.get());
            });
            app.Guard([&] {
                frmStringGrid = std::make_unique<TfrmStringGrid>();
                TfrmStringGrid::SetStartupInstance(frmStringGrid.get());
            });
            exitCode = app.Run();
        }
        // In reverse order of creation; the main window last, and with it the session.
        frmStringGrid.reset();
        if (frmPriklad)
            frmPriklad->SetLoginDialog(nullptr);
        frmPripojeni.reset();
        app.SetMainForm(nullptr);
        frmPriklad.reset();
    }
    if (richEdit)
        FreeLibrary(richEdit);
    return exitCode;
}
