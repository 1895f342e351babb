// Every box and modal window of the program against every other window of it: while one is up,
// the others take no input (the login dialog included) and afterwards they do again; a box is
// owned by the window in use and stands above the always-on-top login dialog. The program runs
// against the recording fake host, logged in with company A open and its one receivable ticked,
// with the main window and the login dialog shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "host/ComUtil.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "report/GridPrinter.h"
#include "report/pmStringGrid.h"
#include "tests/integration/support/AppHarness.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "tests/support/TestClock.h"
#include "ui/Application.h"
#include "ui/Clock.h"
#include "ui/IniFile.h"
#include "ui/MessageBox.h"

namespace {

using pelmora::test::Make;
using pelmora::test::SqlResult;
using pelmora::ui::Application;

// A box or modal window as it was while it was up.
struct Seen {
    std::string what;  // "box", "overview" or "print dialog"
    HWND owner = nullptr;
    bool topmost = false;
    bool mainEnabled = true;
    bool dialogEnabled = true;
    bool overviewEnabled = true;
};

BOOL CALLBACK FindModalOverview(HWND hwnd, LPARAM lp) {
    auto* form = dynamic_cast<TfrmStringGrid*>(pelmora::ui::Window::FromHwnd(hwnd));
    if (form && form->Modal() && IsWindowVisible(hwnd)) {
        *reinterpret_cast<TfrmStringGrid**>(lp) = form;
        return FALSE;
    }
    return TRUE;
}

// The overview that is up modally; nullptr if none.
TfrmStringGrid* ModalOverview() {
    TfrmStringGrid* found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindModalOverview, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::function<void()> gOnTick;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (gOnTick)
        gOnTick();
}

class ModalTest : public pelmora::test::AppTest {
public:
    using AppTest::business;
    using AppTest::user;
    using AppTest::w;

protected:
    void SetUp() override {
        pelmora::ui::SetClock(*pelmora::ui::ParseClockText(pelmora::test::kClock));
        pelmora::test::RemoveExportFiles();
    }
    void TearDown() override {
        pelmora::test::RemoveExportFiles();
        pelmora::ui::ResetClock();
    }

    // A fresh window logged in with company A open and its receivable ticked; the main window
    // and the login dialog shown, the window in use active.
    void Arrange(bool dialogInUse) {
        dlg.reset();
        session = Make<pelmora::test::FakeSession>(log);
        session->loginUser = user;
        RegisterSession(session);
        user->openCompany.Reset();
        user->closeSucceeds = true;
        business->sql.clear();
        business->results = {SqlResult{{pelmora::test::Receivable(L"FV-1", L"111")}},
                             SqlResult{{pelmora::test::OwnCompany()}}};
        w = std::make_unique<TfrmPriklad>();
        w->SetSettings(std::make_unique<pelmora::ui::IniFile>(IniPath()));
        WriteIni(L"LastCompanyRemember", L"1");
        WriteIni(L"LastCompanyName", L"A");
        LogIn();
        ASSERT_NE(w->ListFrame(), nullptr);
        w->ListFrame()->cxgrdSeznamPohledavek.ToggleTick(0);
        w->Show();
        w->dxBB_ConnectClick();  // the login dialog again, beside the list
        ASSERT_TRUE(dlg->Visible());
        main = w->Hwnd();
        dialog = dlg->Hwnd();
        inUse = dialogInUse ? dialog : main;
        SetActiveWindow(inUse);
        ASSERT_EQ(GetActiveWindow(), inUse);
    }

    Seen Look(const std::string& what, HWND owner, bool topmost, HWND overview = nullptr) const {
        Seen seen{what, owner, topmost};
        seen.mainEnabled = IsWindowEnabled(main) != FALSE;
        seen.dialogEnabled = IsWindowEnabled(dialog) != FALSE;
        seen.overviewEnabled = overview && IsWindowEnabled(overview);
        return seen;
    }

    HWND main = nullptr;
    HWND dialog = nullptr;
    HWND inUse = nullptr;
};

struct Case {
    const char* name;
    std::function<void(ModalTest&)> run;
    std::vector<std::string> expected;  // what comes up, in order
};

TEST_F(ModalTest, EveryBoxAndModalWindowDisablesEveryOtherWindow) {
    const Case cases[] = {
        {"the error display",
         [](ModalTest&) { Application::Instance().ShowException(std::make_exception_ptr(pelmora::Error(L"chyba"))); },
         {"box"}},
        {"the host's question",
         [](ModalTest& t) {
             pelmora::Bstr caption(L"Vesk"), text(L"Na\u010d\u00edst?");
             LONG answer = 0;
             EXPECT_EQ(t.business->prompt->MessageBoxRequest(MB_OK, caption.get(), text.get(), &answer), S_OK);
             EXPECT_EQ(answer, IDOK);
         },
         {"box"}},
        {"a refusal (the company not closed)",
         [](ModalTest& t) {
             t.user->closeSucceeds = false;
             t.w->dxBB_CloseCompanyClick();
         },
         {"box"}},
        {"the export's confirmation, the overview and its print dialog",
         [](ModalTest& t) { t.w->ListFrame()->cxbtnExportovatClick(); },
         {"box", "overview", "print dialog"}},
    };
    for (const Case& c : cases) {
        for (bool dialogInUse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (dialogInUse ? ", the login dialog in use" : ", the main window in use"));
            Arrange(dialogInUse);
            if (HasFatalFailure())
                return;

            std::vector<Seen> seen;
            HWND overview = nullptr;
            auto previousHook = pelmora::ui::SetMessageBoxHook([&](const pelmora::ui::MessageBoxCall& call) {
                seen.push_back(Look("box", call.owner, (call.flags & MB_TOPMOST) != 0));
                return IDOK;
            });
            auto previousRunner = pelmora::SetPrintDialogRunner([&](PRINTDLGW& pd) {
                seen.push_back(Look("print dialog", pd.hwndOwner,
                                    (GetWindowLongPtrW(pd.hwndOwner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, overview));
                return false;  // cancelled
            });
            // The overview is looked at once, asked to print (the print dialog), and closed.
            gOnTick = [&] {
                TfrmStringGrid* form = ModalOverview();
                if (!form || form->Hwnd() == overview)
                    return;
                overview = form->Hwnd();
                seen.push_back(Look("overview", GetWindow(overview, GW_OWNER),
                                    (GetWindowLongPtrW(overview, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0));
                form->tbtnPrintClick();
                PostMessageW(overview, WM_CLOSE, 0, 0);
            };
            const UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick);
            c.run(*this);
            KillTimer(nullptr, timer);
            gOnTick = nullptr;
            pelmora::SetPrintDialogRunner(std::move(previousRunner));
            pelmora::ui::SetMessageBoxHook(std::move(previousHook));

            std::vector<std::string> what;
            for (const Seen& s : seen)
                what.push_back(s.what);
            ASSERT_EQ(what, c.expected);
            for (const Seen& s : seen) {
                SCOPED_TRACE(s.what);
                EXPECT_TRUE(s.topmost) << "above the always-on-top login dialog";
                if (s.what == "box") {
                    // The box disables its owner itself; the owner is the window in use.
                    EXPECT_EQ(s.owner, inUse);
                    EXPECT_FALSE(s.overviewEnabled);
                    EXPECT_EQ(s.mainEnabled, inUse == main);
                    EXPECT_EQ(s.dialogEnabled, inUse == dialog);
                } else if (s.what == "overview") {
                    EXPECT_EQ(s.owner, main);
                    EXPECT_FALSE(s.mainEnabled);
                    EXPECT_FALSE(s.dialogEnabled);
                } else {
                    // The print dialog belongs to the overview, which it disables itself.
                    EXPECT_EQ(s.owner, overview);
                    EXPECT_TRUE(s.overviewEnabled);
                    EXPECT_FALSE(s.mainEnabled);
                    EXPECT_FALSE(s.dialogEnabled);
                }
            }
            // Afterwards every window takes input again.
            EXPECT_TRUE(IsWindowEnabled(main));
            EXPECT_TRUE(IsWindowEnabled(dialog));
        }
    }
}

}  // namespace
