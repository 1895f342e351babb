#pragma once
// The receivables frame in-process under Wine, created by the main window's list command against
// a recording fake business object reached through real COM activation by the host's ProgID. The
// fixtures of its tests, each building on the one before:
//   FrameTest   the main window with a session, the fake business object served under the ProgID,
//               the tests' clock; export files and the settings file beside the test program are
//               removed before and after every test;
//   GridTest    the list shown and driven by window messages (keys, clicks, header clicks);
//   ExportTest  the export, with every overview that it brings up closed at once and counted.
// Linking this support also sets up COM and the common controls once for the test program.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/uFrmPriklad.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "report/pmStringGrid.h"
#include "tests/integration/support/BusinessClass.h"
#include "tests/integration/support/FakeHost.h"
#include "ui/Application.h"

namespace pelmora::test {

// One receivable as the receivables query delivers it: its 14 columns in the query's order.
std::vector<Value> Receivable(const std::wstring& doklad,
                              const std::wstring& vs,
                              Value issued = Value::Date(2008, 3, 5),
                              Value vatDate = Value::Date(2008, 3, 6),
                              Value dueDate = Value::Date(2027, 3, 19),  // after the tests' clock: not yet due
                              Value total = Value::Currency(12345000),
                              Value remaining = Value::Currency(2500000));
// The open company's row of the company query.
std::vector<Value> OwnCompany();

// The test program's folder, where the program writes its export files, and its settings file.
std::wstring ExeFolder();
std::wstring SettingsFile();
// Files in the program's folder whose names match the pattern, sorted.
std::vector<std::wstring> FilesLike(const std::wstring& pattern);
// Removes the export files, their temporary files and the settings file.
void RemoveExportFiles();
// The first export file of the day that the tests' clock shows, named independently of the
// program's own code.
std::wstring TodaysFirstFile();
// Sets the last write of a file in the program's folder to noon of that local day: the day an
// export file counts as written.
void SetLastWrite(const std::wstring& name, WORD year, WORD month, WORD day);
// A day as the program writes it for the user: in the user's short date pattern.
std::wstring ShortDate(int year, int month, int day);
// A value of the settings file's export counter section.
std::wstring IniValue(const wchar_t* key);

class FrameTest : public testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // The list command of the main window, as the menu and the company opening run it.
    TFrmSeznamPohledavek& Open() {
        main->dxbbPelmoraClick();
        auto* frame = main->ListFrame();
        if (!frame)
            throw std::runtime_error("no frame");
        return *frame;
    }
    TFrmSeznamPohledavek* Frame() const { return main->ListFrame(); }

    // A fresh fake business object behind the ProgID (the old registration goes first).
    void NewBusiness() {
        businessClass.reset();
        business = Make<FakeBusiness>(log);
        businessClass = std::make_unique<BusinessClass>(static_cast<IVeskBusiness*>(business.Get()));
    }

    std::vector<std::wstring> BusinessCalls() const {
        std::vector<std::wstring> calls;
        for (const std::wstring& m : log->Methods())
            if (m.rfind(L"Business.", 0) == 0)
                calls.push_back(m);
        return calls;
    }

    // Gives the main window room, so that every column of the list lies within it (the window
    // stays hidden: showing a window under Wine without a window manager costs seconds).
    void ShowAndLayOut() {
        SetWindowPos(main->Hwnd(), nullptr, 0, 0, 1280, 1000, SWP_NOZORDER | SWP_NOACTIVATE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ui::Application::Instance().ProcessMessage(msg);
    }

    std::shared_ptr<CallLog> log;
    ComPtr<FakeBusiness> business;
    ComPtr<FakeSession> session;
    std::unique_ptr<BusinessClass> businessClass;
    std::unique_ptr<TfrmPriklad> main;
};

class GridTest : public FrameTest {
protected:
    TFrmSeznamPohledavek& OpenWith(const std::vector<std::wstring>& names) {
        SqlResult rows;
        for (size_t i = 0; i < names.size(); ++i) {
            std::vector<Value> row = Receivable(L"FV-" + std::to_wstring(i), std::to_wstring(100 + i));
            row[9] = Value::Text(names[i]);  // "Název př."
            rows.rows.push_back(row);
        }
        business->results = {rows, SqlResult{{OwnCompany()}}};
        TFrmSeznamPohledavek& f = Open();
        ShowAndLayOut();
        list = f.cxgrdSeznamPohledavek.ListHwnd();
        return f;
    }
    std::wstring Shown(int row, int listColumn) const {
        wchar_t text[128] = {};
        ListView_GetItemText(list, row, listColumn, text, 128);
        return text;
    }
    std::vector<std::wstring> ShownNames() const {
        std::vector<std::wstring> names;
        for (int r = 0; r < ListView_GetItemCount(list); ++r)
            names.push_back(Shown(r, 10));
        return names;
    }
    bool TickShown(int row) const { return (ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) >> 12) == 2; }
    void Select(int row) {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    }
    void Key(UINT key, bool control = false) {
        BYTE state[256];
        GetKeyboardState(state);
        const BYTE before = state[VK_CONTROL];
        state[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageW(list, WM_KEYDOWN, key, 0);
        state[VK_CONTROL] = before;
        SetKeyboardState(state);
    }
    // A click of the left button where the row's tick box is.
    void ClickTick(int row) {
        RECT rc{};
        ListView_GetItemRect(list, row, &rc, LVIR_BOUNDS);
        const int y = (rc.top + rc.bottom) / 2;
        int x = rc.left;
        for (; x < rc.left + 40; ++x) {
            LVHITTESTINFO hit{};
            hit.pt = {x, y};
            if (ListView_SubItemHitTest(list, &hit) == row && (hit.flags & LVHT_ONITEMSTATEICON))
                break;
        }
        ASSERT_LT(x, rc.left + 40) << "no tick box in row " << row;
        PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x + 1, y));
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 1, y));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ui::Application::Instance().ProcessMessage(msg);
    }
    void ClickHeader(int listColumn) {
        HWND header = ListView_GetHeader(list);
        RECT rc{};
        Header_GetItemRect(header, listColumn, &rc);
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
    }

    HWND list = nullptr;
};

// The header and one record, written by hand from the fixture's values, position by position.
inline const std::string kHeaderLine = "000 11223344 Dodavatel s.r.o." + std::string(34, ' ') + "\r\n";
std::string RecordLine(const std::string& vs20);

// Closes every export overview that comes up (they are modal) and counts them.
class OverviewCloser {
public:
    OverviewCloser() {
        instance_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &OverviewCloser::Tick);
    }
    ~OverviewCloser() {
        KillTimer(nullptr, timer_);
        instance_ = nullptr;
    }
    int Shown() const { return shown_; }
    int LastRowCount() const { return lastRows_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), &OverviewCloser::Visit, 0);
    }
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM) {
        auto* form = dynamic_cast<TfrmStringGrid*>(ui::Window::FromHwnd(hwnd));
        if (form && instance_ && form->Modal() && IsWindowVisible(hwnd) && !GetPropW(hwnd, L"closing")) {
            SetPropW(hwnd, L"closing", reinterpret_cast<HANDLE>(1));
            ++instance_->shown_;
            instance_->lastRows_ = form->StringGrid.RowCount();
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return TRUE;
    }
    static inline OverviewCloser* instance_ = nullptr;
    UINT_PTR timer_ = 0;
    int shown_ = 0;
    int lastRows_ = -1;
};

class ExportTest : public GridTest {
protected:
    OverviewCloser overviews;

    TFrmSeznamPohledavek& OpenThree() {
        SqlResult rows;
        rows.rows = {Receivable(L"C", L"111"), Receivable(L"A", L"222"), Receivable(L"B", L"333")};
        business->results = {rows, SqlResult{{OwnCompany()}}};
        TFrmSeznamPohledavek& f = Open();
        ShowAndLayOut();
        list = f.cxgrdSeznamPohledavek.ListHwnd();
        return f;
    }
    static std::wstring Target() { return ExeFolder() + L"\\" + TodaysFirstFile(); }
    // The list command again, with the same three receivables (the fake answers the statements
    // in the order of its results), and its marks waited for.
    TFrmSeznamPohledavek& Reload() {
        SqlResult rows;
        rows.rows = {Receivable(L"C", L"111"), Receivable(L"A", L"222"), Receivable(L"B", L"333")};
        business->results.push_back(rows);
        business->results.push_back(SqlResult{{OwnCompany()}});
        TFrmSeznamPohledavek& f = Open();
        ShowAndLayOut();
        f.WaitForSentMarks();
        list = f.cxgrdSeznamPohledavek.ListHwnd();
        return f;
    }
};

}  // namespace pelmora::test
