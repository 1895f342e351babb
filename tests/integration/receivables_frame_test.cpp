// The receivables frame in-process under Wine, created by the main window's list command against
// a recording fake business object reached through real COM activation by the host's ProgID:
// the loading steps and their order, the values and their texts, the host's questions and
// notifications, failures, the layout and the grid's columns.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "PelmoraVersion.h"
#include "core/ExportFormat.h"
#include "core/ReceivablesSql.h"
#include "host/ComUtil.h"
#include "receivables/UserLocale.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

using namespace pelmora::test;
using Microsoft::WRL::ComPtr;
using pelmora::ui::Application;

namespace {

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

// A long list is read in one pass whatever the length of its texts: rows after the first few
// thousand may be far longer than those (the text's room grows), and every cell keeps its text.
TEST_F(FrameTest, ALongListKeepsEveryTextWhenLaterRowsAreLonger) {
    SqlResult rows;
    auto nameOf = [](int i) {
        return i < 4000 ? std::wstring(L"A")
                        : std::wstring(static_cast<size_t>(60 + i % 90), L'\u017D') + std::to_wstring(i);
    };
    for (int i = 0; i < 9000; ++i) {
        std::vector<Value> row = Receivable(L"FV-" + std::to_wstring(i), std::to_wstring(1000000 + i));
        row[9] = Value::Text(nameOf(i));
        rows.rows.push_back(row);
    }
    business->results = {rows, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& frame = Open();
    const pelmora::ReceivableRecords& r = frame.Records();
    ASSERT_EQ(r.RecordCount(), 9000u);
    int wrong = 0;
    for (int i = 0; i < 9000; ++i) {
        const size_t record = static_cast<size_t>(i);
        if (r.Text(record, 1) != L"FV-" + std::to_wstring(i) || r.Text(record, 2) != std::to_wstring(1000000 + i) ||
            r.Text(record, 10) != nameOf(i) || r.Text(record, 14) != L"Brno")
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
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
    main->Show();  // the window in use, which owns the box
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
    // Its content is read, never focused or changed; at this height nothing scrolls.
    EXPECT_FALSE(IsWindowEnabled(f.Panel1Content.Hwnd()));
    EXPECT_FALSE(GetWindowLongPtrW(f.Panel1.Hwnd(), GWL_STYLE) & WS_VSCROLL);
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
        EXPECT_EQ(rc.right - rc.left, f.Panel1.ClientRect().right);  // across the panel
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

// The side panel's content, in a frame too low for it, at the design's DPI and at 150 %: the panel
// widens by a scroll bar, so that its content keeps its width, and the bar's range is the content
// down to the foot of the address block, which scrolling brings into view; the wheel and the keys
// scroll it once a click has given the panel the focus, while the content still takes no input.
// At a full height the bar goes again. The headings span the panel at every DPI.
class SidePanelTest : public FrameTest, public testing::WithParamInterface<UINT> {
protected:
    void Resize(int width, int height) {
        SetWindowPos(main->Hwnd(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Application::Instance().ProcessMessage(msg);
    }
    // The address block's rectangle in the panel's client area, as far as the panel shows it.
    static RECT InPanel(const TFrmSeznamPohledavek& f, const pelmora::ui::Window& w) {
        RECT rc{};
        GetWindowRect(w.Hwnd(), &rc);
        MapWindowPoints(nullptr, f.Panel1.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    static SCROLLINFO Bar(const TFrmSeznamPohledavek& f) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        EXPECT_TRUE(GetScrollInfo(f.Panel1.Hwnd(), SB_VERT, &si));
        return si;
    }
};

TEST_P(SidePanelTest, ContentScrollsWhenTheFrameIsTooLow) {
    const UINT dpi = GetParam();
    business->results = {SqlResult{{Receivable(L"FV-1", L"1")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    ShowAndLayOut();
    if (dpi != 96) {
        RECT suggested{0, 0, 1280, 1000};
        SendMessageW(main->Hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump();
    }
    ASSERT_EQ(f.Dpi(), dpi);
    auto px = [&](int units96) { return MulDiv(units96, static_cast<int>(dpi), 96); };
    // Low enough that the address block's foot is below the panel's.
    Resize(1280, px(500));
    HWND panel = f.Panel1.Hwnd();
    const RECT client = f.Panel1.ClientRect();
    ASSERT_LT(client.bottom, InPanel(f, f.redtAdresa).bottom);

    ASSERT_TRUE(GetWindowLongPtrW(panel, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(client.right, px(200));
    EXPECT_EQ(f.Panel1.BoundsInParent().right, f.ClientRect().right);
    EXPECT_EQ(f.pnlQuantumGrid.BoundsInParent().right, f.Panel1.BoundsInParent().left);
    for (const pelmora::ui::Panel* heading : {&f.Panel7, &f.Panel3, &f.Panel8}) {
        const RECT rc = heading->BoundsInParent();
        EXPECT_EQ(rc.left, px(2));
        EXPECT_EQ(rc.right - rc.left, client.right);
    }
    const SCROLLINFO bar = Bar(f);
    EXPECT_EQ(bar.nMin, 0);
    EXPECT_EQ(bar.nMax + 1, InPanel(f, f.redtAdresa).bottom);  // the content ends with the address
    EXPECT_EQ(static_cast<int>(bar.nPage), client.bottom);
    EXPECT_EQ(bar.nPos, 0);

    // The bar's end shows the address block whole, down to its foot.
    SendMessageW(panel, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Bar(f).nPos, bar.nMax + 1 - client.bottom);
    EXPECT_EQ(InPanel(f, f.redtAdresa).bottom, client.bottom);
    SendMessageW(panel, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(InPanel(f, f.redtAdresa).bottom, client.bottom) << "not beyond the end";
    SendMessageW(panel, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(InPanel(f, f.Panel7).top, 0);

    // A click gives the panel the focus; the wheel and the keys scroll it.
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(GetFocus(), panel);
    SendMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    const int afterWheel = Bar(f).nPos;
    EXPECT_GT(afterWheel, 0);
    EXPECT_EQ(InPanel(f, f.Panel7).top, -afterWheel);
    SendMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(Bar(f).nPos, 0);
    struct Key {
        UINT key;
        int pos;
    };
    const int page = static_cast<int>(client.bottom);
    const int last = bar.nMax + 1 - page;
    for (const Key& k : {Key{VK_END, last}, Key{VK_HOME, 0}, Key{VK_NEXT, std::min(last, page)}, Key{VK_PRIOR, 0}}) {
        SendMessageW(panel, WM_KEYDOWN, k.key, 0);
        EXPECT_EQ(Bar(f).nPos, k.pos) << k.key;
    }
    SendMessageW(panel, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_GT(Bar(f).nPos, 0);
    EXPECT_FALSE(IsWindowEnabled(f.Panel1Content.Hwnd()));

    // Room enough again: no bar, the content at its top, the panel as wide as the design. (At 150 %
    // a window of the test screen's height is still too low: the case that made the panel scroll.)
    if (dpi != 96)
        return;
    Resize(1280, 1000);
    EXPECT_FALSE(GetWindowLongPtrW(panel, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(InPanel(f, f.Panel7).top, 0);
    EXPECT_EQ(f.Panel1.BoundsInParent().right - f.Panel1.BoundsInParent().left, px(200));
    EXPECT_EQ(f.pnlQuantumGrid.BoundsInParent().right, f.Panel1.BoundsInParent().left);
    EXPECT_GE(f.Panel1.ClientRect().bottom, InPanel(f, f.redtAdresa).bottom);
}

INSTANTIATE_TEST_SUITE_P(Dpi, SidePanelTest, testing::Values(96u, 144u), [](const auto& info) {
    return "At" + std::to_string(info.param);
});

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

}  // namespace
