// The receivables frame in-process under Wine, created by the main window's list command against
// a recording fake business object reached through real COM activation by the host's ProgID:
// the loading steps and their order, the values and their texts, the host's questions and
// notifications, failures, the layout, and the grid driven by window messages.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "PelmoraVersion.h"
#include "app/uFrmPriklad.h"
#include "host/ComUtil.h"
#include "core/ExportFormat.h"
#include "core/ReceivablesSql.h"
#include "core/SentExports.h"
#include "core/UserLocale.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "report/pmStringGrid.h"
#include "tests/integration/support/BusinessClass.h"
#include "tests/integration/support/FakeHost.h"
#include "ui/Application.h"
#include "ui/Clock.h"
#include "ui/MessageBox.h"
#include "tests/integration/support/MessageBoxRecorder.h"

using pelmora::test::BusinessClass;
using pelmora::test::Make;
using pelmora::test::SqlResult;
using pelmora::test::Value;
using Microsoft::WRL::ComPtr;
using pelmora::ui::Application;
using pelmora::test::MessageBoxRecorder;

#include "tests/support/FileBytes.h"

namespace {

using pelmora::test::ReadBytes;
using pelmora::test::WriteBytes;

class Environment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        INITCOMMONCONTROLSEX icc{sizeof(icc),
                                 ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        Application::Instance().SetTitle(L"Pelmora");
    }
    void TearDown() override { CoUninitialize(); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new Environment);

// One receivable as the receivables query delivers it: its 14 columns in the query's order.
std::vector<Value> Receivable(const std::wstring& doklad,
                              const std::wstring& vs,
                              Value issued = Value::Date(2008, 3, 5),
                              Value vatDate = Value::Date(2008, 3, 6),
                              Value dueDate = Value::Date(2008, 3, 19),
                              Value total = Value::Currency(12345000),
                              Value remaining = Value::Currency(2500000)) {
    return {Value::Text(doklad),
            Value::Text(vs),
            Value::Text(L"0308"),
            issued,
            vatDate,
            dueDate,
            total,
            remaining,
            Value::Text(L"CZK"),
            Value::Text(L"Odb\u011Bratel a.s."),
            Value::Text(L"12345678"),
            Value::Text(L"123-4567890"),
            Value::Text(L"0800"),
            Value::Text(L"Brno")};
}

std::vector<Value> OwnCompany() {
    return {Value::Text(L"11223344"), Value::Text(L"Dodavatel s.r.o."), Value::Text(L"19-2000145399"),
            Value::Text(L"0100")};
}

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

std::wstring SettingsFile() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'.')) + L".ini";
}

// Files in the program's folder whose names match the pattern.
std::vector<std::wstring> FilesLike(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((ExeFolder() + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveExportFiles() {
    for (const wchar_t* pattern : {L"*.DAT", L"*.tmp"})
        for (const std::wstring& name : FilesLike(pattern))
            DeleteFileW((ExeFolder() + L"\\" + name).c_str());
    DeleteFileW(SettingsFile().c_str());
}

// The day the tests' clock shows (a January day: its file name starts with a zero) and that
// day's first export file, named independently of the program's own code.
const wchar_t kTestClock[] = L"2027-01-05 10:30:00";
std::wstring TodaysFirstFile() {
    return L"0105DF.DAT";
}

std::wstring IniValue(const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"pelmora", key, L"<none>", value, 64, SettingsFile().c_str());
    return value;
}

class FrameTest : public testing::Test {
public:
    void SetUp() override {
        pelmora::ui::SetClock(*pelmora::ui::ParseClockText(kTestClock));
        RemoveExportFiles();
        log = std::make_shared<pelmora::test::CallLog>();
        business = Make<pelmora::test::FakeBusiness>(log);
        session = Make<pelmora::test::FakeSession>(log);
        business->active = false;
        businessClass = std::make_unique<BusinessClass>(static_cast<IVeskBusiness*>(business.Get()));
        main = std::make_unique<TfrmPriklad>();
        main->Session() = session;
    }
    void TearDown() override {
        main.reset();
        businessClass.reset();
        RemoveExportFiles();
        pelmora::ui::ResetClock();
    }

    // The list command of the main window, as the menu and the company opening run it.
    TFrmSeznamPohledavek& Open() {
        main->dxbbPelmoraClick();
        auto* frame = main->ListFrame();
        if (!frame)
            throw std::runtime_error("no frame");
        return *frame;
    }
    TFrmSeznamPohledavek* Frame() const {
        return main->ListFrame();
    }

    // A fresh fake business object behind the ProgID (the old registration goes first).
    void NewBusiness() {
        businessClass.reset();
        business = Make<pelmora::test::FakeBusiness>(log);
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
            Application::Instance().ProcessMessage(msg);
    }

    std::shared_ptr<pelmora::test::CallLog> log;
    ComPtr<pelmora::test::FakeBusiness> business;
    ComPtr<pelmora::test::FakeSession> session;
    std::unique_ptr<BusinessClass> businessClass;
    std::unique_ptr<TfrmPriklad> main;
};

TEST_F(FrameTest, LoadsInTheDocumentedOrder) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"111")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& frame = Open();

    EXPECT_EQ(BusinessCalls(),
              (std::vector<std::wstring>{L"Business.AttachSession", L"Business.SetEvents", L"Business.SetPrompt",
                                         L"Business.put_Active", L"Business.get_Active", L"Business.ExecuteSql",
                                         L"Business.ExecuteSql"}));
    EXPECT_EQ(business->sql, (std::vector<std::wstring>{pelmora::kReceivablesQuery, pelmora::kCompanyQuery}));
    EXPECT_EQ(log->Calls()[3].args, std::vector<std::wstring>{L"true"});  // put_Active(true)
    EXPECT_EQ(business->session.Get(), static_cast<IVeskSession*>(session.Get()));
    EXPECT_EQ(business->events.Get(), frame.BusinessSink()->Events());
    EXPECT_EQ(business->prompt.Get(), frame.BusinessSink()->Prompt());
    EXPECT_EQ(frame.Business(), static_cast<IVeskBusiness*>(business.Get()));
    EXPECT_EQ(businessClass->Registration().CreateCount(), 1u);
    EXPECT_EQ(frame.cxgrdSeznamPohledavek.RowCount(), 1);
    EXPECT_FALSE(frame.cxgrdSeznamPohledavek.GroupByBoxVisible());
    // On its tab, named, filling it.
    ASSERT_EQ(main->PG_FormTop.PageCount(), 1);
    EXPECT_EQ(main->PG_FormTop.Page(0).Caption(), L"Pelmora - seznam pohledavek");
    EXPECT_EQ(frame.Name(), L"frmSeznamPohledavek");
}

TEST_F(FrameTest, CellsComeFromTheirQueryColumnsAsTheLocaleWritesThem) {
    // Every column distinct; the VAT date (k = 4) and the due date (k = 5) trade places.
    business->results = {
        SqlResult{{{Value::Text(L"FV-2008/0001"), Value::Integer(12345), Value::Text(L"0308"), Value::Date(2008, 3, 5),
                    Value::Date(2008, 3, 6, 10, 30), Value::Date(2008, 3, 19), Value::Currency(15005000),
                    Value::Number(250.25), Value::Text(L"EUR"),
                    Value::Text(L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148"), Value::Text(L"12345678"),
                    Value::Text(L"123-4567890"), Value::Text(L"0800"), Value::Text(L"Plze\u0148")}}},
        SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& frame = Open();
    const pelmora::ReceivableRecords& r = frame.Records();
    ASSERT_EQ(r.RecordCount(), 1u);
    const pelmora::LocaleFormat locale = pelmora::UserLocaleFormat();
    const std::wstring comma(1, locale.decimalSeparator);

    EXPECT_FALSE(r.IsTicked(0));
    EXPECT_EQ(r.Text(0, 1), L"FV-2008/0001");
    EXPECT_EQ(r.Text(0, 2), L"12345");
    EXPECT_EQ(r.Text(0, 3), L"0308");
    // Dates in the user's short date format: the export reads them back to the same day.
    EXPECT_EQ(pelmora::FormatExportDate(r.Text(0, 4), locale), "20080305");
    EXPECT_EQ(pelmora::FormatExportDate(r.Text(0, 5), locale), "20080319");  // due date
    EXPECT_EQ(pelmora::FormatExportDate(r.Text(0, 6), locale), "20080306");  // VAT date, with a time of day
    EXPECT_NE(r.Text(0, 6).find(L"10:30"), std::wstring_view::npos);
    EXPECT_EQ(r.Text(0, 7), L"1500" + comma + L"5");
    EXPECT_EQ(r.Text(0, 8), L"250" + comma + L"25");
    EXPECT_EQ(r.Text(0, 9), L"EUR");
    EXPECT_EQ(r.Text(0, 10), L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148");
    EXPECT_EQ(r.Text(0, 11), L"12345678");
    EXPECT_EQ(r.Text(0, 12), L"123-4567890");
    EXPECT_EQ(r.Text(0, 13), L"0800");
    EXPECT_EQ(r.Text(0, 14), L"Plze\u0148");

    // The grid shows the same texts, column 14 nowhere.
    HWND list = frame.cxgrdSeznamPohledavek.ListHwnd();
    wchar_t text[64];
    ListView_GetItemText(list, 0, 5, text, 64);
    EXPECT_EQ(std::wstring(text), std::wstring(r.Text(0, 5)));
    ListView_GetItemText(list, 0, 10, text, 64);
    EXPECT_EQ(std::wstring(text), L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148");

    EXPECT_EQ(frame.Client().ICO, L"11223344");
    EXPECT_EQ(frame.Client().Nazev, L"Dodavatel s.r.o.");
    EXPECT_EQ(frame.Client().BankovniUcet, L"19-2000145399");
    EXPECT_EQ(frame.Client().BankovniKod, L"0100");
    EXPECT_EQ(frame.cxedtIC.Text(), L"11223344");
    EXPECT_EQ(frame.cxedtNazev.Text(), L"Dodavatel s.r.o.");
    EXPECT_EQ(frame.cxedtBankovniUcet.Text(), L"19-2000145399");
    EXPECT_EQ(frame.cxedtBankovniKod.Text(), L"0100");
}

TEST_F(FrameTest, NullsGiveEmptyTexts) {
    std::vector<Value> row(14, Value::Null());
    row[0] = Value::Text(L"FV-1");
    business->results = {SqlResult{{row, Receivable(L"FV-2", L"2")}},
                         SqlResult{{{Value::Text(L"11223344"), Value::Null(), Value::Null(), Value::Empty()}}}};
    TFrmSeznamPohledavek& frame = Open();
    const pelmora::ReceivableRecords& r = frame.Records();
    ASSERT_EQ(r.RecordCount(), 2u);
    EXPECT_EQ(r.Text(0, 1), L"FV-1");
    for (int c = 2; c <= 14; ++c)
        EXPECT_EQ(r.Text(0, c), L"") << "column " << c;
    EXPECT_EQ(r.Text(1, 1), L"FV-2");  // the next record is not shifted
    EXPECT_EQ(r.Text(1, 14), L"Brno");
    EXPECT_EQ(frame.Client().ICO, L"11223344");
    EXPECT_EQ(frame.Client().Nazev, L"");
    EXPECT_EQ(frame.Client().BankovniUcet, L"");
    EXPECT_EQ(frame.Client().BankovniKod, L"");
}

TEST_F(FrameTest, CountsOfZeroOrLessGiveAnEmptyList) {
    for (LONG count : {0L, -1L, -100L}) {
        SCOPED_TRACE(count);
        NewBusiness();
        // Rows that the count does not promise are not read.
        SqlResult rows{{Receivable(L"FV-1", L"1")}};
        rows.exactCount = count;
        business->results = {rows, SqlResult{{OwnCompany()}}};
        MessageBoxRecorder boxes;
        TFrmSeznamPohledavek& frame = Open();
        EXPECT_EQ(frame.Records().RecordCount(), 0u);
        EXPECT_EQ(frame.cxgrdSeznamPohledavek.RowCount(), 0);
        EXPECT_EQ(ListView_GetItemCount(frame.cxgrdSeznamPohledavek.ListHwnd()), 0);
        EXPECT_FALSE(frame.cxgrdSeznamPohledavek.GroupByBoxVisible());
        EXPECT_EQ(frame.Client().Nazev, L"Dodavatel s.r.o.");
        EXPECT_TRUE(boxes.Calls().empty());
    }
}

TEST_F(FrameTest, ACompanyQueryWithoutARowLeavesTheDetailsEmpty) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{}};
    TFrmSeznamPohledavek& frame = Open();
    EXPECT_EQ(frame.Records().RecordCount(), 1u);
    EXPECT_EQ(frame.Client().ICO, L"");
    EXPECT_EQ(frame.Client().Nazev, L"");
    EXPECT_EQ(frame.cxedtNazev.Text(), L"");
    EXPECT_EQ(frame.cxedtBankovniKod.Text(), L"");
}

TEST_F(FrameTest, InactiveBusinessObjectLoadsNothingAndSaysNothing) {
    business->refuseActive = true;
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    MessageBoxRecorder boxes;
    TFrmSeznamPohledavek& frame = Open();
    EXPECT_EQ(BusinessCalls(),
              (std::vector<std::wstring>{L"Business.AttachSession", L"Business.SetEvents", L"Business.SetPrompt",
                                         L"Business.put_Active", L"Business.get_Active"}));
    EXPECT_EQ(frame.cxgrdSeznamPohledavek.RowCount(), 0);
    EXPECT_TRUE(frame.cxgrdSeznamPohledavek.GroupByBoxVisible());
    EXPECT_EQ(frame.Client().Nazev, L"");
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(main->PG_FormTop.PageCount(), 1);
}

TEST_F(FrameTest, WithoutASessionNoBusinessObjectIsCreated) {
    main->Session().Reset();
    MessageBoxRecorder boxes;
    TFrmSeznamPohledavek& frame = Open();
    EXPECT_EQ(businessClass->Registration().CreateCount(), 0u);
    EXPECT_EQ(frame.Business(), nullptr);
    ASSERT_NE(frame.BusinessSink(), nullptr);  // the sink exists all the same
    EXPECT_TRUE(frame.cxgrdSeznamPohledavek.GroupByBoxVisible());
    EXPECT_EQ(frame.cxgrdSeznamPohledavek.RowCount(), 0);
    EXPECT_TRUE(boxes.Calls().empty());
}

// A failure in any loading step ends the construction: the error display shows the error's own
// text and no tab stays.
TEST_F(FrameTest, LoadingFailuresShowTheirErrorAndLeaveNoTab) {
    struct Case {
        const char* name;
        std::function<void(FrameTest&)> arrange;
        std::wstring expected;  // in the error text; empty: any text
    };
    const Case cases[] = {
        {"a promised row is missing",
         [](FrameTest& t) {
             t.business->results = {SqlResult{{Receivable(L"FV-1", L"1")}, 2}};
         },
         L""},
        // Checked against the rows before any memory is reserved: the index error, not a
        // failed reservation ("std::bad_alloc").
        {"a count far beyond the rows",
         [](FrameTest& t) {
             t.business->results = {SqlResult{{Receivable(L"FV-1", L"1"), Receivable(L"FV-2", L"2")}, 0x7FFFFFFF}};
         },
         pelmora::SystemMessage(DISP_E_BADINDEX)},
        {"a row is not an array",
         [](FrameTest& t) {
             t.business->results = {SqlResult{{Receivable(L"FV-1", L"1"), Receivable(L"FV-2", L"2")}}};
             t.business->scalarRows = {1};
         },
         L""},
        {"a row lacks columns",
         [](FrameTest& t) {
             t.business->results = {SqlResult{{{Value::Text(L"FV-1"), Value::Text(L"1")}}}};
         },
         L""},
        {"the query fails",
         [](FrameTest& t) {
             t.business->Fail(L"ExecuteSql", E_FAIL, L"Neplatn\u00FD n\u00E1zev objektu 'ZavazekPohledavka'.");
         },
         L"Neplatn\u00FD n\u00E1zev objektu 'ZavazekPohledavka'."},
        {"AttachSession fails",
         [](FrameTest& t) { t.business->Fail(L"AttachSession", E_ACCESSDENIED, L"Session expired"); },
         L"Session expired"},
        {"the object can't be created",
         [](FrameTest& t) { t.businessClass->Registration().Factory().failCreate = E_OUTOFMEMORY; }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->Clear();
        NewBusiness();
        c.arrange(*this);
        MessageBoxRecorder boxes;
        EXPECT_FALSE(Application::Instance().Guard([&] { main->dxbbPelmoraClick(); }));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, L"Pelmora");
        EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_FALSE(boxes.Calls()[0].text.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(boxes.Calls()[0].text, c.expected);
        }
        EXPECT_EQ(main->PG_FormTop.PageCount(), 0);
        EXPECT_EQ(Frame(), nullptr);
    }
}

TEST_F(FrameTest, HostQuestionIsARealBoxOwnedByTheMainWindow) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    HRESULT hr = E_FAIL;
    LONG answer = -5;
    business->During(L"ExecuteSql", [&] {
        if (business->sql.size() != 1)
            return;
        pelmora::Bstr caption(L"Vesk");
        pelmora::Bstr text(L"Firma je v likvidaci. Chcete p\u0159esto na\u010D\u00EDst jej\u00ED pohled\u00E1vky?");
        hr = business->prompt->MessageBoxRequest(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, caption.get(), text.get(),
                                                 &answer);
    });
    MessageBoxRecorder boxes(IDNO);
    Open();
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].owner, main->Hwnd());
    EXPECT_EQ(boxes.Calls()[0].caption, L"Vesk");
    EXPECT_EQ(boxes.Calls()[0].text,
              L"Firma je v likvidaci. Chcete p\u0159esto na\u010D\u00EDst jej\u00ED pohled\u00E1vky?");
    EXPECT_EQ(boxes.Calls()[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
}

// While the sinks are being handed over their handlers are still empty: acknowledged only.
TEST_F(FrameTest, CallsDuringTheHandingOverAreOnlyAcknowledged) {
    HRESULT eventResult = E_FAIL, promptResult = E_FAIL;
    LONG answer = 77;
    business->During(L"SetEvents", [&] {
        pelmora::Bstr text(L"early"), empty(L"");
        eventResult = business->events->BusinessMessage(2, 2, text.get(), empty.get(), empty.get(), 0, empty.get(), 0);
    });
    business->During(L"SetPrompt", [&] {
        pelmora::Bstr caption(L"Vesk"), text(L"early");
        promptResult = business->prompt->MessageBoxRequest(MB_OK, caption.get(), text.get(), &answer);
    });
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    MessageBoxRecorder boxes;
    const int linesBefore = main->LB_Log.Count();
    Open();
    EXPECT_EQ(eventResult, S_OK);
    EXPECT_EQ(promptResult, S_OK);
    EXPECT_EQ(answer, 77);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(main->LB_Log.Count(), linesBefore);
}

TEST_F(FrameTest, BusinessNotificationsGoToTheEventLog) {
    std::vector<HRESULT> results;
    business->During(L"ExecuteSql", [&] {
        pelmora::Bstr text(L"Dotaz vr\u00E1til \u0159\u00E1dk\u016F: 1"), property(L"CELKEM"),
            table(L"ZavazekPohledavka"), name(L"ZavazekPohledavka");
        results.push_back(
            business->events->BusinessMessage(3, 3, text.get(), property.get(), table.get(), 0, name.get(), 0));
        // No line for a type that is not a hint, warning or error.
        results.push_back(
            business->events->BusinessMessage(7, 3, text.get(), property.get(), table.get(), 0, name.get(), 0));
    });
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    main->AddLogLine(L"older line");
    Open();
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK, S_OK, S_OK}));
    const std::vector<std::wstring> lines = main->LB_Log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L" - Warning Dotaz vr\u00E1til \u0159\u00E1dk\u016F: 1 Doklad - Table: ZavazekPohledavka");
    EXPECT_EQ(lines[2], L"older line");
}

// A box that can't be shown answers 0 with success, as the system reports it; an error inside
// the handler reaches the host as E_UNEXPECTED. Neither is shown anywhere else.
TEST_F(FrameTest, AnUnshownBoxAnswersZeroAndAHandlerErrorIsUnexpected) {
    struct Case {
        const char* name;
        std::function<int(const pelmora::ui::MessageBoxCall&)> box;
        HRESULT result;
        LONG answer;
    };
    const Case cases[] = {
        {"the box can't be shown", [](const pelmora::ui::MessageBoxCall&) { return 0; }, S_OK, 0},
        {"the box throws", [](const pelmora::ui::MessageBoxCall&) -> int { throw pelmora::Error(L"no desktop"); },
         E_UNEXPECTED, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.reset();
        main = std::make_unique<TfrmPriklad>();
        main->Session() = session;
        NewBusiness();
        business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
        HRESULT hr = E_FAIL;
        LONG answer = -7;
        business->During(L"ExecuteSql", [&] {
            if (business->sql.size() != 1)
                return;
            pelmora::Bstr caption(L"Vesk"), text(L"?");
            hr = business->prompt->MessageBoxRequest(MB_YESNO, caption.get(), text.get(), &answer);
        });
        int boxes = 0;
        auto previous = pelmora::ui::SetMessageBoxHook([&](const pelmora::ui::MessageBoxCall& call) {
            ++boxes;
            return c.box(call);
        });
        TFrmSeznamPohledavek& frame = Open();
        pelmora::ui::SetMessageBoxHook(previous);
        EXPECT_EQ(hr, c.result);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(boxes, 1);  // the request's own box; no error display after it
        EXPECT_EQ(frame.Records().RecordCount(), 1u);
    }
}

TEST_F(FrameTest, WaitCursorWhileLoading) {
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    std::vector<HCURSOR> during;
    business->During(L"ExecuteSql", [&] { during.push_back(GetCursor()); });
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    Open();
    EXPECT_EQ(during, (std::vector<HCURSOR>{wait, wait}));
    EXPECT_NE(GetCursor(), wait);
}

// The host may keep the sink after the frame is gone: its calls are then only acknowledged.
TEST_F(FrameTest, TheSinkOutlivesTheFrameHarmlessly) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    Open();
    ComPtr<IVeskBusinessEvents> events = business->events;
    ComPtr<IVeskBusinessPrompt> prompt = business->prompt;
    main->dxbbPelmoraClick();  // a fresh frame; the first one is destroyed
    main->DestroyToolPages();
    EXPECT_EQ(Frame(), nullptr);
    MessageBoxRecorder boxes;
    const int lines = main->LB_Log.Count();
    pelmora::Bstr text(L"late"), empty(L"");
    LONG answer = 5;
    EXPECT_EQ(events->BusinessMessage(2, 2, text.get(), empty.get(), empty.get(), 0, empty.get(), 0), S_OK);
    EXPECT_EQ(prompt->MessageBoxRequest(MB_OK, text.get(), text.get(), &answer), S_OK);
    EXPECT_EQ(answer, 5);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(main->LB_Log.Count(), lines);
}

TEST_F(FrameTest, RunningTheCommandAgainLoadsAFreshUntickedList) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}},
                         SqlResult{{Receivable(L"FV-1", L"1"), Receivable(L"FV-2", L"2")}}, SqlResult{{OwnCompany()}}};
    Open().cxgrdSeznamPohledavek.ToggleTick(0);
    TFrmSeznamPohledavek& second = Open();
    EXPECT_EQ(main->PG_FormTop.PageCount(), 1);
    EXPECT_EQ(business->sql.size(), 4u);
    ASSERT_EQ(second.Records().RecordCount(), 2u);
    EXPECT_FALSE(second.Records().IsTicked(0));
    EXPECT_FALSE(second.Records().IsTicked(1));
}

TEST_F(FrameTest, LayoutColoursAndTexts) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    ShowAndLayOut();
    // At the test's 96 dpi the design's pixels are pixels.
    ASSERT_EQ(f.Dpi(), 96u);
    auto bounds = [](const pelmora::ui::Window& w) { return w.BoundsInParent(); };
    const RECT frame = f.ClientRect();
    const RECT side = bounds(f.Panel1);
    EXPECT_EQ(side.right - side.left, 200);
    EXPECT_EQ(side.right, frame.right);
    EXPECT_EQ(side.bottom - side.top, frame.bottom);
    EXPECT_EQ(f.Panel1.Color(), RGB(255, 255, 255));
    EXPECT_FALSE(IsWindowEnabled(f.Panel1.Hwnd()));  // read, never focused or changed
    EXPECT_EQ(bounds(f.pnlQuantumGrid).right, side.left);
    EXPECT_EQ(f.pnlQuantumGrid.Color(), RGB(166, 202, 240));
    EXPECT_EQ(bounds(f.pnlTlacitkoExport).bottom, 40);
    EXPECT_EQ(f.cxbtnExportovat.Text(), L"Exportovat");
    const RECT button = bounds(f.cxbtnExportovat);
    EXPECT_EQ(button.left, 14);
    EXPECT_EQ(button.top, 8);
    EXPECT_EQ(button.right - button.left, 75);
    EXPECT_EQ(button.bottom - button.top, 25);

    struct Heading {
        const pelmora::ui::Panel* panel;
        int top;
    };
    for (const Heading& h : {Heading{&f.Panel7, 0}, Heading{&f.Panel3, 203}, Heading{&f.Panel8, 377}}) {
        const RECT rc = bounds(*h.panel);
        EXPECT_EQ(rc.left, 2);
        EXPECT_EQ(rc.top, h.top);
        EXPECT_EQ(rc.right - rc.left, 180);
        EXPECT_EQ(rc.bottom - rc.top, 24);
        EXPECT_EQ(h.panel->Color(), RGB(51, 48, 119));
    }
    struct Field {
        const pelmora::ui::Label* label;
        const wchar_t* caption;
        const pelmora::ui::ReadOnlyEdit* edit;
        int labelTop;
    };
    for (const Field& field :
         {Field{&f.Label5, L"N\u00E1zev", &f.cxedtNazev, 34}, Field{&f.Label6, L"I\u010C", &f.cxedtIC, 74},
          Field{&f.Label7, L"Bankovn\u00ED \u00FA\u010Det", &f.cxedtBankovniUcet, 114},
          Field{&f.Label8, L"Bankovn\u00ED k\u00F3d", &f.cxedtBankovniKod, 154}}) {
        EXPECT_EQ(field.label->Text(), field.caption);
        EXPECT_EQ(field.label->TextColor(), RGB(51, 48, 119));
        EXPECT_EQ(bounds(*field.label).left, 6);
        EXPECT_EQ(bounds(*field.label).top, field.labelTop);
        const RECT edit = bounds(*field.edit);
        EXPECT_EQ(edit.left, 6);
        EXPECT_EQ(edit.top, field.labelTop + 14);
        EXPECT_EQ(edit.right - edit.left, 190);
        EXPECT_TRUE(GetWindowLongPtrW(field.edit->Hwnd(), GWL_STYLE) & ES_READONLY);
    }
    const RECT instructions = bounds(f.redtPokyny);
    EXPECT_EQ(instructions.left, 3);
    EXPECT_EQ(instructions.top, 229);
    EXPECT_EQ(instructions.right - instructions.left, 182);
    EXPECT_EQ(instructions.bottom - instructions.top, 148);
    const RECT logo = bounds(f.Image2);
    EXPECT_EQ(logo.top, 411);
    EXPECT_EQ(logo.right - logo.left, 190);
    EXPECT_EQ(logo.bottom - logo.top, 50);
    EXPECT_EQ(bounds(f.redtAdresa).top, 469);
    EXPECT_EQ(f.redtAdresa.Format().face, L"Arial Unicode MS");
    EXPECT_EQ(f.redtAdresa.Format().charset, EASTEUROPE_CHARSET);
    EXPECT_GE(f.redtAdresa.Lines().size(), 3u);
    // The block ends with the version, from the VERSION file.
    EXPECT_EQ(f.redtAdresa.Lines().back(), L"Verze " PELMORA_VERSION_WIDE);
    EXPECT_TRUE(std::regex_match(std::wstring(PELMORA_VERSION_WIDE), std::wregex(L"[0-9]+\\.[0-9]+\\.[0-9]+")))
        << PELMORA_VERSION_TEXT;

    // The eleven lines, exactly, blanks at their ends included.
    const std::vector<std::wstring> expected = {
        L"1. Za\u0161krtn\u011Bte pohled\u00E1vky, kter\u00E9 ",
        L"chcete zaslat k odkoupen\u00ED.",
        L"",
        L"2. Stiskn\u011Bte tla\u010D\u00EDtko Exportovat.",
        L"",
        L"3. Program vytvo\u0159\u00ED datov\u00FD soubor s ",
        L"vybran\u00FDmi z\u00E1znamy.",
        L"",
        L"4. Program otev\u0159e formul\u00E1\u0159 s ",
        L"vybran\u00FDmi pohled\u00E1vkami pro jejich ",
        L"vyti\u0161t\u011Bn\u00ED.",
    };
    EXPECT_EQ(f.redtPokyny.Lines(), expected);
    EXPECT_EQ(f.redtPokyny.Format().face, L"Tahoma");
    EXPECT_EQ(f.redtPokyny.Format().color, RGB(51, 48, 119));
    EXPECT_TRUE(GetWindowLongPtrW(f.redtPokyny.Hwnd(), GWL_STYLE) & ES_READONLY);
}

TEST_F(FrameTest, GridColumns) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    HWND header = f.cxgrdSeznamPohledavek.HeaderHwnd();
    // Fourteen columns: the hidden fifteenth is not there to be shown or offered.
    ASSERT_EQ(Header_GetItemCount(header), 14);
    struct Column {
        const wchar_t* caption;
        int width;  // 0: the grid's default
    };
    const Column columns[] = {{L"X", 20},
                              {L"Doklad", 83},
                              {L"VS", 0},
                              {L"KS", 0},
                              {L"Vystaveno", 0},
                              {L"Splatnost", 0},
                              {L"Datum DPH", 0},
                              {L"Celkem", 0},
                              {L"Celkem k \u00FAhrad\u011B", 0},
                              {L"M\u011Bna", 48},
                              {L"N\u00E1zev p\u0159.", 89},
                              {L"I\u010CO p\u0159.", 0},
                              {L"\u00DA\u010Det p\u0159.", 0},
                              {L"K\u00F3d p\u0159.", 0}};
    for (int i = 0; i < 14; ++i) {
        wchar_t text[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = text;
        item.cchTextMax = 64;
        ASSERT_TRUE(Header_GetItem(header, i, &item));
        EXPECT_EQ(std::wstring(text), columns[i].caption);
        EXPECT_EQ(item.cxy, columns[i].width ? columns[i].width : pelmora::ui::DataGrid::kDefaultColumnWidth96) << i;
    }
    EXPECT_EQ(f.cxgrdSeznamPohledavek.ListColumnOf(14), -1);
    // Column 14's text is in the record but never painted.
    wchar_t text[64] = L"unchanged";
    ListView_GetItemText(f.cxgrdSeznamPohledavek.ListHwnd(), 0, 14, text, 64);
    EXPECT_NE(std::wstring(text), L"Brno");
}

// A header is grabbed for dragging only in "Splatnost" and "Datum DPH"; the tick column stays first.
TEST_F(FrameTest, OnlySplatnostAndDatumDphMove) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    HWND header = f.cxgrdSeznamPohledavek.HeaderHwnd();
    EXPECT_TRUE(GetWindowLongPtrW(header, GWL_STYLE) & HDS_DRAGDROP);
    for (int column = 0; column < 14; ++column) {
        NMHEADERW nm{};
        nm.hdr.hwndFrom = header;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
        nm.hdr.code = HDN_BEGINDRAG;
        nm.iItem = column;
        const LRESULT refused =
            SendMessageW(f.cxgrdSeznamPohledavek.Hwnd(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        EXPECT_EQ(refused == 0, column == 5 || column == 6) << "column " << column;
    }
    HDITEMW item{};
    item.mask = HDI_ORDER;
    NMHEADERW end{};
    end.hdr.hwndFrom = header;
    end.hdr.code = HDN_ENDDRAG;
    end.iItem = 5;
    end.pitem = &item;
    for (int order : {0, 2, 13}) {
        item.iOrder = order;
        const LRESULT refused =
            SendMessageW(f.cxgrdSeznamPohledavek.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(refused != 0, order == 0) << "to position " << order;
    }
}

// The real header, driven by mouse messages: a fixed column stays, a movable one moves.
TEST_F(FrameTest, DraggingHeadersWithTheMouse) {
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    ShowAndLayOut();
    HWND header = f.cxgrdSeznamPohledavek.HeaderHwnd();
    auto drag = [&](int from, int to) {
        RECT a, b;
        Header_GetItemRect(header, from, &a);
        Header_GetItemRect(header, to, &b);
        const int y = (a.top + a.bottom) / 2;
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((a.left + a.right) / 2, y));
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((a.left + a.right) / 2 + 10, y));
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.left + 3, y));
        SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(b.left + 3, y));
    };
    auto order = [&] {
        std::vector<int> o(14);
        Header_GetOrderArray(header, 14, o.data());
        return o;
    };
    std::vector<int> original(14);
    for (int i = 0; i < 14; ++i)
        original[i] = i;
    drag(4, 2);  // "Vystaveno" is fixed
    EXPECT_EQ(order(), original);
    drag(5, 2);  // "Splatnost" moves before "VS"
    const std::vector<int> moved = order();
    EXPECT_NE(moved, original);
    EXPECT_EQ(moved[0], 0);
    EXPECT_EQ(std::find(moved.begin(), moved.end(), 5) - moved.begin(), 2);
}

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
            Application::Instance().ProcessMessage(msg);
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

TEST_F(GridTest, SpaceAndClickTurnTicksOver) {
    TFrmSeznamPohledavek& f = OpenWith({L"a", L"b", L"c"});
    const pelmora::ReceivableRecords& r = f.Records();
    Select(1);
    Key(VK_SPACE);
    EXPECT_TRUE(r.IsTicked(1));
    EXPECT_TRUE(TickShown(1));
    EXPECT_FALSE(r.IsTicked(0));
    EXPECT_FALSE(r.IsTicked(2));
    Key(VK_SPACE);
    EXPECT_FALSE(r.IsTicked(1));
    EXPECT_FALSE(TickShown(1));

    ClickTick(2);
    EXPECT_TRUE(r.IsTicked(2));
    EXPECT_TRUE(TickShown(2));
    ClickTick(2);
    EXPECT_FALSE(r.IsTicked(2));
    // A click elsewhere in the row selects it and leaves its tick alone.
    RECT rc{};
    ListView_GetSubItemRect(list, 0, 3, LVIR_BOUNDS, &rc);
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 5, rc.top + 3));
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 5, rc.top + 3));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        Application::Instance().ProcessMessage(msg);
    EXPECT_FALSE(r.IsTicked(0));
}

TEST_F(GridTest, CtrlASelectsAllAndSpaceTicksThem) {
    TFrmSeznamPohledavek& f = OpenWith({L"a", L"b", L"c", L"d"});
    const pelmora::ReceivableRecords& r = f.Records();
    Select(0);
    Key('A', true);
    EXPECT_EQ(ListView_GetSelectedCount(list), 4u);
    Key(VK_SPACE);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(r.IsTicked(i)) << i;
    EXPECT_EQ(ListView_GetSelectedCount(list), 4u);  // Space keeps the selection
    Key(VK_SPACE);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(r.IsTicked(i)) << i;
    // A partial selection takes the focused row's opposite: all of it ticked.
    f.cxgrdSeznamPohledavek.ToggleTick(2);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    Key(VK_SPACE);
    EXPECT_FALSE(r.IsTicked(0));
    EXPECT_TRUE(r.IsTicked(1));
    EXPECT_TRUE(r.IsTicked(2));
    EXPECT_FALSE(r.IsTicked(3));
}

// Sorting orders by text in the user's locale (Czech: "ch" after "h", "č" after "c", case
// ignored), both ways, and never touches the records.
TEST_F(GridTest, HeaderClickSortsByTextAndLeavesRecordOrder) {
    const std::vector<std::wstring> names = {L"hrad", L"Chata", L"ivan", L"\u010Das", L"cena", L"Hrad"};
    TFrmSeznamPohledavek& f = OpenWith(names);
    f.cxgrdSeznamPohledavek.ToggleTick(1);  // "Chata", record 1
    ClickHeader(10);
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"cena", L"\u010Das", L"hrad", L"Hrad", L"Chata", L"ivan"}));
    EXPECT_EQ(f.cxgrdSeznamPohledavek.SortColumn(), 10);
    EXPECT_TRUE(f.cxgrdSeznamPohledavek.SortAscending());
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(f.cxgrdSeznamPohledavek.HeaderHwnd(), 10, &item);
    EXPECT_TRUE(item.fmt & HDF_SORTUP);
    // The tick went with its record.
    EXPECT_TRUE(TickShown(4));
    EXPECT_EQ(Shown(4, 1), L"FV-1");

    ClickHeader(10);
    // Descending; equal texts ("hrad", "Hrad") keep record order.
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"ivan", L"Chata", L"hrad", L"Hrad", L"\u010Das", L"cena"}));
    Header_GetItem(f.cxgrdSeznamPohledavek.HeaderHwnd(), 10, &item);
    EXPECT_TRUE(item.fmt & HDF_SORTDOWN);

    // The records themselves: host order, unchanged.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(f.Records().Text(i, 10), names[i]);
    EXPECT_TRUE(f.Records().IsTicked(1));
    // Space on a sorted row ticks that row's record.
    Select(0);  // "ivan", record 2
    Key(VK_SPACE);
    EXPECT_TRUE(f.Records().IsTicked(2));
}

TEST_F(GridTest, TypingFindsNothing) {
    OpenWith({L"a", L"b", L"c"});
    Select(0);
    SendMessageW(list, WM_CHAR, L'c', 0);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 0);
}

// ---- The export ----

// The header and one record, written by hand from the fixture's values, position by position.
const std::string kHeaderLine = "000 11223344 Dodavatel s.r.o." + std::string(34, ' ') + "\r\n";
std::string RecordLine(const std::string& vs20) {
    return "201 " + vs20 +
           " 0000000308 0000000000 0 20080305 20080306 20080319 +000000000123450 CZK 11223344 "
           "00019-2000145399 0100 12345678 00000123-4567890 0800 +000000000025000 0 Brn -" +
           std::string(95, ' ') + "\r\n";
}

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
        auto* form = dynamic_cast<TfrmStringGrid*>(pelmora::ui::Window::FromHwnd(hwnd));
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
};

TEST_F(ExportTest, WritesTheTickedRecordsInRecordOrderAfterSorting) {
    TFrmSeznamPohledavek& f = OpenThree();
    ASSERT_EQ(f.Records().RecordCount(), 3u);
    EXPECT_EQ(f.Records().Text(0, 1), L"C");
    EXPECT_EQ(f.Records().Text(0, 2), L"111");
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(2);
    ClickHeader(1);  // "Doklad": A (record 1), B (2), C (0)
    ClickHeader(1);  // descending: C (0), B (2), A (1)
    EXPECT_EQ(Shown(0, 1), L"C");
    EXPECT_EQ(Shown(1, 1), L"B");

    MessageBoxRecorder boxes;
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"Data byla ulo\u017Eena do souboru " + Target());
    EXPECT_EQ(boxes.Calls()[0].caption, L"Verkol software Pelmora");
    EXPECT_EQ(boxes.Calls()[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(boxes.Calls()[0].owner, f.Hwnd());
    // Then the overview of the same records, modally; the click returns when it is closed.
    EXPECT_EQ(overviews.Shown(), 1);
    EXPECT_EQ(ReadBytes(Target()),
              kHeaderLine + RecordLine("00000000000000000111") + RecordLine("00000000000000000333"));
    EXPECT_EQ(IniValue(L"count"), L"0");
    EXPECT_EQ(IniValue(L"date"), TodaysFirstFile().substr(0, 4));
    EXPECT_TRUE(FilesLike(L"*.tmp").empty());
    // The ticks stay: a second export writes the same rows into the day's next file.
    f.cxbtnExportovatClick();
    const std::wstring second = ExeFolder() + L"\\" + TodaysFirstFile().substr(0, 6) + L"01.DAT";
    EXPECT_EQ(ReadBytes(second), ReadBytes(Target()));
    EXPECT_EQ(IniValue(L"count"), L"1");
    EXPECT_EQ(overviews.Shown(), 2);
}

TEST_F(ExportTest, NothingTickedGivesTheHeaderAloneAndTheMessage) {
    TFrmSeznamPohledavek& f = OpenThree();
    MessageBoxRecorder boxes;
    f.cxbtnExportovatClick();
    EXPECT_EQ(ReadBytes(Target()), kHeaderLine);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"Data byla ulo\u017Eena do souboru " + Target());
    EXPECT_EQ(overviews.Shown(), 1);
}

TEST_F(ExportTest, AnEmptyListWithoutDetailsGivesAZeroHeader) {
    main->Session().Reset();
    TFrmSeznamPohledavek& f = Open();
    MessageBoxRecorder boxes;
    f.cxbtnExportovatClick();
    EXPECT_EQ(ReadBytes(Target()), "000 00000000" + std::string(51, ' ') + "\r\n");
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(ExportTest, CzechLettersInTheAnsiCodePage) {
    SqlResult rows;
    std::vector<Value> row = Receivable(L"A", L"1");
    row[13] = Value::Text(L"\u010Cesk\u00E9 Bud\u011Bjovice");  // the customer's place: "Čes"
    rows.rows = {row};
    business->results = {
        rows, SqlResult{{{Value::Text(L"11223344"), Value::Text(L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148 s.r.o."),
                          Value::Null(), Value::Null()}}}};
    TFrmSeznamPohledavek& f = Open();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    MessageBoxRecorder boxes;
    f.cxbtnExportovatClick();
    const std::string bytes = ReadBytes(Target());
    // Windows-1250: Ž 8E, ť 9D, č E8, ý FD, ů F9, ň F2; Č C8, é E9.
    EXPECT_EQ(bytes.substr(0, 63), "000 11223344 \x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 s.r.o." + std::string(30, ' '));
    EXPECT_EQ(bytes.substr(65 + 178, 3),
              "\xC8"
              "es");
    EXPECT_EQ(bytes.size(), 65u + 280u);
}

// A ticked row that can't be converted: the error is shown and names the text, no file is
// made and an older file of that name stays as it was; the counter has advanced.
TEST_F(ExportTest, ABadDateStopsTheExportBeforeAnyFileIsTouched) {
    SqlResult rows;
    rows.rows = {Receivable(L"A", L"1"), Receivable(L"B", L"2", Value::Text(L"32. 13. 2008"))};
    business->results = {rows, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(1);
    WriteBytes(Target(), "an older export\r\n");
    const std::wstring next = ExeFolder() + L"\\" + TodaysFirstFile().substr(0, 6) + L"01.DAT";

    MessageBoxRecorder boxes;
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Pelmora");
    EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(boxes.Calls()[0].text.find(L"32. 13. 2008"), std::wstring::npos) << boxes.Calls()[0].text;
    EXPECT_EQ(ReadBytes(Target()), "an older export\r\n");
    EXPECT_EQ(FilesLike(L"*.DAT"), std::vector<std::wstring>{TodaysFirstFile()});
    EXPECT_TRUE(FilesLike(L"*.tmp").empty());
    EXPECT_EQ(IniValue(L"count"), L"0");
    EXPECT_EQ(overviews.Shown(), 0);

    // Unticking the bad row lets the next export through, under the day's next number.
    f.cxgrdSeznamPohledavek.ToggleTick(f.cxgrdSeznamPohledavek.RowOf(1));
    boxes.Clear();
    f.cxbtnExportovatClick();
    EXPECT_EQ(ReadBytes(next), kHeaderLine + RecordLine("00000000000000000001"));
    EXPECT_EQ(IniValue(L"count"), L"1");
}

// A target that can't be replaced (here a folder of that name): the error names the file, and
// nothing is left behind.
TEST_F(ExportTest, AFileThatCantBeReplacedIsAnError) {
    TFrmSeznamPohledavek& f = OpenThree();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    ASSERT_TRUE(CreateDirectoryW(Target().c_str(), nullptr));
    MessageBoxRecorder boxes;
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    const DWORD attributes = GetFileAttributesW(Target().c_str());
    RemoveDirectoryW(Target().c_str());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(boxes.Calls()[0].text.find(Target()), std::wstring::npos) << boxes.Calls()[0].text;
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(FilesLike(L"*.tmp").empty());
    EXPECT_EQ(IniValue(L"count"), L"0");  // the number is used up all the same
    EXPECT_EQ(overviews.Shown(), 0);
}

TEST_F(ExportTest, TheConfirmationWaitsWithoutTheWaitCursor) {
    TFrmSeznamPohledavek& f = OpenThree();
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    std::vector<HCURSOR> atBox;
    auto previous = pelmora::ui::SetMessageBoxHook([&](const pelmora::ui::MessageBoxCall&) {
        atBox.push_back(GetCursor());
        return IDOK;
    });
    f.WriteExportFile();
    pelmora::ui::SetMessageBoxHook(previous);
    ASSERT_EQ(atBox.size(), 1u);
    EXPECT_NE(atBox[0], wait);
    EXPECT_EQ(ReadBytes(Target()), kHeaderLine);
}

// Receivables that earlier export files hold, and the line beside "Exportovat".
class SentTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        boxes = std::make_unique<MessageBoxRecorder>();
    }
    void TearDown() override {
        boxes.reset();
        ExportTest::TearDown();
    }
    // The list command again, with the same three receivables (the fake answers the statements
    // in the order of its results).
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
    static void SetLastWrite(const std::wstring& name, WORD year, WORD month, WORD day) {
        HANDLE file = CreateFileW((ExeFolder() + L"\\" + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no file";
        SYSTEMTIME local{year, month, 0, day, 12, 0, 0, 0};
        FILETIME localTime{}, utc{};
        SystemTimeToFileTime(&local, &localTime);
        LocalFileTimeToFileTime(&localTime, &utc);
        SetFileTime(file, nullptr, nullptr, &utc);
        CloseHandle(file);
    }
    static std::wstring Date(int year, int month, int day) {
        return *pelmora::ShortDateParser(pelmora::UserLocaleFormat()).Format({year, month, day});
    }
    std::wstring Summary(const TFrmSeznamPohledavek& f) const { return f.LB_Vyber.Text(); }
    // What the list view hears before it paints a row: greyed text or the default.
    std::pair<LRESULT, COLORREF> DrawRow(TFrmSeznamPohledavek& f, int row) const {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = list;
        draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.clrText = CLR_DEFAULT;
        const LRESULT result = SendMessageW(f.cxgrdSeznamPohledavek.Hwnd(), WM_NOTIFY, draw.nmcd.hdr.idFrom,
                                            reinterpret_cast<LPARAM>(&draw));
        return {result, draw.clrText};
    }

    std::unique_ptr<MessageBoxRecorder> boxes;
    const std::wstring dot = L" \u00B7 ";
};

TEST_F(SentTest, ExportedRowsAreMarkedAndCountedWhenTheListLoadsAgain) {
    TFrmSeznamPohledavek& first = OpenThree();
    first.WaitForSentMarks();
    EXPECT_EQ(Summary(first), L"Vybr\u00E1no 0 z 3");
    EXPECT_EQ(first.Sent().SentCount(), 0u);
    first.cxgrdSeznamPohledavek.ToggleTick(0);
    first.cxgrdSeznamPohledavek.ToggleTick(2);
    EXPECT_EQ(Summary(first), L"Vybr\u00E1no 2 z 3" + dot + L"500,00 CZK");
    first.cxbtnExportovatClick();
    ASSERT_EQ(boxes->Calls().size(), 1u);  // the confirmation, nothing else
    SetLastWrite(TodaysFirstFile(), 2027, 1, 5);

    TFrmSeznamPohledavek& f = Reload();
    EXPECT_EQ(boxes->Calls().size(), 1u);
    const std::vector<bool> sent = {true, false, true};
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(f.Sent().IsSent(r), sent[r]) << r;
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowDimmed(static_cast<int>(r)), sent[r]) << r;
        const auto [result, colour] = DrawRow(f, static_cast<int>(r));
        EXPECT_EQ(result, sent[r] ? CDRF_NEWFONT : CDRF_DODEFAULT) << r;
        EXPECT_EQ(colour, sent[r] ? GetSysColor(COLOR_GRAYTEXT) : CLR_DEFAULT) << r;
    }
    const std::wstring tip = L"Ji\u017E odesl\u00E1no: 0105DF.DAT (" + Date(2027, 1, 5) + L")";
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(0), tip);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(1), L"");
    // Marks follow the records when the rows are sorted: "Doklad" A (record 1), B (2), C (0).
    ClickHeader(1);
    EXPECT_FALSE(f.cxgrdSeznamPohledavek.RowDimmed(0));
    EXPECT_TRUE(f.cxgrdSeznamPohledavek.RowDimmed(1));
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(2), tip);

    // The summary follows a click, Space and Ctrl+A, and counts the ticked rows already sent.
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 0 z 3");
    ClickTick(1);  // record 2
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 3" + dot + L"250,00 CZK" + dot + L"z toho 1 ji\u017E odeslan\u00E1");
    Select(0);  // record 1
    Key(VK_SPACE);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 2 z 3" + dot + L"500,00 CZK" + dot + L"z toho 1 ji\u017E odeslan\u00E1");
    Key('A', true);
    Key(VK_SPACE);  // the focused row is ticked: all untick
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 0 z 3");
    Key(VK_SPACE);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 3 z 3" + dot + L"750,00 CZK" + dot + L"z toho 2 ji\u017E odeslan\u00E9");

    // Nothing stops a sent row: it is exported again, into the day's next file.
    f.cxbtnExportovatClick();
    EXPECT_EQ(boxes->Calls().size(), 2u);
    EXPECT_EQ(ReadBytes(ExeFolder() + L"\\0105DF01.DAT"), kHeaderLine + RecordLine("00000000000000000111") +
                                                              RecordLine("00000000000000000222") +
                                                              RecordLine("00000000000000000333"));
}

TEST_F(SentTest, TheTipNamesEveryFileWithItsDay) {
    const std::string record = RecordLine("00000000000000000222");
    WriteBytes(ExeFolder() + L"\\0105DF01.DAT", kHeaderLine + record);
    WriteBytes(ExeFolder() + L"\\1231DF.DAT", kHeaderLine + record);
    SetLastWrite(L"0105DF01.DAT", 2027, 1, 5);
    SetLastWrite(L"1231DF.DAT", 2027, 1, 2);  // written again after New Year: still last year's file
    TFrmSeznamPohledavek& f = Reload();
    EXPECT_EQ(f.Sent().FileCount(), 2u);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(1), L"Ji\u017E odesl\u00E1no: 1231DF.DAT (" + Date(2026, 12, 31) +
                                                         L"), 0105DF01.DAT (" + Date(2027, 1, 5) + L")");
    EXPECT_EQ(f.Sent().SentCount(), 1u);
}

// The marks are found beside the loading and come by themselves, with the summary brought up to date.
TEST_F(SentTest, MarksComeByThemselvesAfterTheList) {
    WriteBytes(ExeFolder() + L"\\0104DF.DAT", kHeaderLine + RecordLine("00000000000000000111"));
    business->results = {SqlResult{{Receivable(L"C", L"111"), Receivable(L"A", L"222")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    MSG msg;
    for (int i = 0; i < 1000 && !f.Sent().IsSent(0); ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Application::Instance().ProcessMessage(msg);
        Sleep(10);
    }
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_FALSE(f.Sent().IsSent(1));
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 2" + dot + L"250,00 CZK" + dot + L"z toho 1 ji\u017E odeslan\u00E1");
}

// Only the open company's export files with the names the export writes count; anything else is
// passed over without a word, and the list loads as ever.
TEST_F(SentTest, WhatIsNotAnExportOfTheCompanyIsPassedOver) {
    const std::string record = RecordLine("00000000000000000111");
    std::string otherCompany = kHeaderLine;
    otherCompany.replace(4, 8, "99999999");
    WriteBytes(ExeFolder() + L"\\0101DF.DAT", otherCompany + record);              // another company's
    WriteBytes(ExeFolder() + L"\\export.DAT", kHeaderLine + record);               // a foreign name
    WriteBytes(ExeFolder() + L"\\0101DF1.DAT", kHeaderLine + record);              // not a name it writes
    WriteBytes(ExeFolder() + L"\\0101DF01.DAT", record + kHeaderLine + record);    // no header first
    WriteBytes(ExeFolder() + L"\\0101DF02.DAT", kHeaderLine + record.substr(0, 200));  // cut short
    WriteBytes(ExeFolder() + L"\\0101DF03.DAT", std::string(5000, '\xFF'));         // not text at all
    WriteBytes(ExeFolder() + L"\\0101DF04.DAT", "");                                // empty
    CreateDirectoryW((ExeFolder() + L"\\0101DF05.DAT").c_str(), nullptr);          // a folder
    WriteBytes(ExeFolder() + L"\\0101DF06.DAT", kHeaderLine + record);              // locked below
    HANDLE locked = CreateFileW((ExeFolder() + L"\\0101DF06.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);

    TFrmSeznamPohledavek& f = Reload();
    CloseHandle(locked);
    RemoveDirectoryW((ExeFolder() + L"\\0101DF05.DAT").c_str());
    EXPECT_TRUE(boxes->Calls().empty());
    ASSERT_EQ(f.Records().RecordCount(), 3u);
    EXPECT_EQ(f.Sent().FileCount(), 0u);
    EXPECT_EQ(f.Sent().SentCount(), 0u);
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 3" + dot + L"250,00 CZK");

    // Once readable, the same file counts.
    TFrmSeznamPohledavek& again = Reload();
    EXPECT_EQ(again.Sent().FileCount(), 1u);
    EXPECT_TRUE(again.Sent().IsSent(0));
}

TEST_F(SentTest, SummaryAmountsInTheUsersFormatPerCurrency) {
    SqlResult rows;
    std::vector<Value> euro = Receivable(L"E", L"1");
    euro[7] = Value::Currency(12345678900);  // 1 234 567,89
    euro[8] = Value::Text(L"EUR");
    std::vector<Value> none = Receivable(L"N", L"2");
    none[8] = Value::Null();
    std::vector<Value> noAmount = Receivable(L"X", L"3");
    noAmount[7] = Value::Null();
    rows.rows = {euro, none, noAmount, Receivable(L"K", L"4")};
    business->results = {rows, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    f.WaitForSentMarks();
    for (int r = 0; r < 4; ++r)
        f.cxgrdSeznamPohledavek.ToggleTick(r);
    const pelmora::AmountFormat format = pelmora::UserAmountFormat();
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 4 z 4" + dot + L"250" + std::wstring(1, format.decimalSeparator) + L"00 CZK" +
                              dot + L"1" + format.thousandsSeparator + L"234" + format.thousandsSeparator + L"567" +
                              std::wstring(1, format.decimalSeparator) + L"89 EUR" + dot + L"250" +
                              std::wstring(1, format.decimalSeparator) + L"00" + dot +
                              L"1 s ne\u010Ditelnou \u010D\u00E1stkou");
}

}  // namespace
