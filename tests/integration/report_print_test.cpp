// Printing the export overview for real under Wine: to the CUPS queue "PDF" (Wine's default
// printer; scripts/test starts it), then reading back the PDF that cups-pdf writes: its words with
// their positions (pdftotext -bbox) and its rules (pdftoppm at 254 dpi, a pixel per 0.1 mm).
// Also the progress window of longer jobs, cancelling, a printer refusing a step, a page too
// short for one row, and a cancelled print dialog.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PrintLayout.h"
#include "core/ReceivableRecords.h"
#include "report/GridPrinter.h"
#include "report/pmStringGrid.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/support/PdfChecks.h"
#include "tests/support/PdfReport.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"

using namespace pelmora;
using namespace pelmora::test;
using namespace pelmora::ui;

namespace {

const LocaleFormat kCzech{L',', L"d. M. yyyy"};
constexpr DWORD kPdfTimeoutMs = 30000;

ReceivableTable::Row Record(int n, const std::wstring& amount, const std::wstring& name) {
    ReceivableTable::Row row;
    row[kColDoklad] = L"FV-" + std::to_wstring(1000 + n);
    row[kColVS] = std::to_wstring(20080000 + n);
    row[kColKS] = L"0308";
    row[kColVystaveno] = L"5. 3. 2008";
    row[kColSplatnost] = L"19. 3. 2008";
    row[kColDatumDPH] = L"5. 3. 2008";
    row[kColCelkem] = amount;
    row[kColCelkemKUhrade] = amount;
    row[kColMena] = L"CZK";
    row[kColNazevPr] = name;
    row[kColICOPr] = L"25596641";
    row[kColUcetPr] = L"19-2000145399";
    row[kColKodPr] = L"0800";
    return row;
}

// n ticked records; the first two are CZK 1500 and 250,5 for Czech recipients.
ReceivableTable Table(int n) {
    ReceivableTable table;
    for (int i = 1; i <= n; ++i) {
        if (i == 1)
            table.Add(Record(i, L"1500", L"\u010C\u00ED\u017Eek \u0158ezn\u00EDk"), true);
        else if (i == 2)
            table.Add(Record(i, L"250,5", L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148"), true);
        else
            table.Add(Record(i, std::to_wstring(i), L"Odb\u011Bratel " + std::to_wstring(i)), true);
    }
    return table;
}

class OwnerForm : public Form {
public:
    OwnerForm() {
        FormArgs args;
        args.caption = L"Pelmora";
        Create(args);
        frame.Create(*this, Align::Client);
        Realign();
    }
    ~OwnerForm() override { Destroy(); }
    Panel frame;
};

// A unique job title, so that the test finds its own PDF; cups-pdf writes blanks as '_'.
struct Title {
    std::wstring text;
    std::wstring filePrefix;
};
Title UniqueTitle(const std::wstring& what) {
    const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L" " + what;
    std::wstring prefix = L"Pelmora test " + id;
    for (wchar_t& c : prefix)
        c = c == L' ' ? L'_' : c;
    return {L"Pelmora test " + id, prefix};
}

struct StepLog {
    std::vector<std::pair<PrintStep, int>> steps;
};

// Watches for the progress window while a job prints (a thread timer fires between pages).
struct ProgressWatch {
    std::vector<std::wstring> texts;
    bool ownerDisabled = false;
    bool cancel = false;
    HWND owner = nullptr;
};
ProgressWatch* gWatch = nullptr;

struct ChildSearch {
    std::wstring prefix;
    HWND found = nullptr;
};

BOOL CALLBACK MatchChild(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<ChildSearch*>(lp);
    wchar_t text[128] = {};
    GetWindowTextW(hwnd, text, 128);
    if (std::wstring(text).rfind(search->prefix, 0) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindChildWithText(HWND parent, const std::wstring& prefix) {
    ChildSearch search{prefix, nullptr};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK WatchWindow(HWND hwnd, LPARAM) {
    if (!IsWindowVisible(hwnd))
        return TRUE;
    HWND label = FindChildWithText(hwnd, L"Tisk strany");
    if (!label)
        return TRUE;
    wchar_t text[128] = {};
    GetWindowTextW(label, text, 128);
    if (gWatch->texts.empty() || gWatch->texts.back() != text)
        gWatch->texts.push_back(text);
    gWatch->ownerDisabled = !IsWindowEnabled(gWatch->owner);
    if (gWatch->cancel) {
        if (HWND storno = FindChildWithText(hwnd, L"Storno"))
            SendMessageW(storno, BM_CLICK, 0, 0);
    }
    return FALSE;
}

void CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    if (gWatch)
        EnumThreadWindows(GetCurrentThreadId(), WatchWindow, 0);
}

BOOL CALLBACK FindProgress(HWND hwnd, LPARAM lp) {
    if (FindChildWithText(hwnd, L"Tisk strany"))
        *reinterpret_cast<bool*>(lp) = true;
    return TRUE;
}

bool HasProgressWindow() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FindProgress, reinterpret_cast<LPARAM>(&found));
    return found;
}

class PrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        Application::Instance().SetTitle(L"Pelmora");
    }
    void SetUp() override {
        PRINTDLGW pd{};
        pd.lStructSize = sizeof(pd);
        ASSERT_TRUE(UseDefaultPrinter(pd)) << "no default printer: these tests need the CUPS queue \"PDF\" "
                                              "(scripts/test starts it; see scripts/lib/services.sh start_cups)";
        GlobalFree(pd.hDevMode);
        GlobalFree(pd.hDevNames);
        ASSERT_TRUE(WaitForEmptyPrintQueue(kPdfTimeoutMs)) << "jobs of earlier tests are still in the queue";
        SetPrintDialogRunner(UseDefaultPrinter);
        SetPrintStepHook([this](PrintStep step, int page, int result) {
            log.steps.push_back({step, page});
            return result;
        });
        owner = std::make_unique<OwnerForm>();
    }
    void TearDown() override {
        SetPrintDialogRunner({});
        SetPrintStepHook({});
        owner.reset();
    }

    std::unique_ptr<TfrmStringGrid> Overview(int records) {
        table = Table(records);
        return CreateExportOverview(owner->frame, table, kCzech);
    }

    StepLog log;
    std::unique_ptr<OwnerForm> owner;
    ReceivableTable table;
};

// Columns of the printed overview: x where each starts (printed width twice the screen width).
constexpr int kColumnX[14] = {10, 90, 250, 410, 490, 650, 810, 970, 1190, 1270, 1570, 1750, 1970, 2090};

TEST_F(PrintTest, OverviewOnOnePage) {
    auto form = Overview(2);
    const PdfMark start = MarkPdfs();
    form->tbtnPrintClick();

    const std::optional<std::wstring> pdf = WaitForPdf(L"Export_z_programu_Pelmora", start, kPdfTimeoutMs);
    ASSERT_TRUE(pdf) << "no PDF from the print queue";
    const PdfText text = ReadPdfText(*pdf);
    Placement at = PlacementOf(false);
    ASSERT_EQ(text.PageCount(), 1);
    ASSERT_TRUE(FindTextDrop(text, at));
    // Wine's PDF queue: A4 at 300 dpi, 2479 x 3508 dots, so 2090 x 2970 in whole millimetres.
    const double width = 2090, height = 2970;
    EXPECT_NEAR(text.pageSizes[0].first, 2100, 3);
    EXPECT_NEAR(text.pageSizes[0].second, 2970, 3);

    struct Expect {
        const wchar_t* text;
        double x;
        double y;
        Anchor anchor;
    };
    const Expect expected[] = {
        {L"I\u010C p\u0159\u00EDjemce :", 20, 110, Anchor::Left},
        {L"\u00DA\u010Det p\u0159\u00EDjemce :", 420, 110, Anchor::Left},
        {L"K\u00F3d p\u0159\u00EDjemce :", 860, 110, Anchor::Left},
        {L"N\u00E1zev p\u0159\u00EDjemce :", 1220, 110, Anchor::Left},
        {L"Cesta k souboru :", 20, 161, Anchor::Left},
        {L"Strana: 1 z 1", width / 2, height - 150, Anchor::Centre},
        // Captions at 217; columns 0 and 7 end 2 mm before their right edge.
        {L"Doklad", kColumnX[1], 217, Anchor::Left},
        {L"Vystaveno", kColumnX[4], 217, Anchor::Left},
        {L"Celkem", kColumnX[8] - 20, 217, Anchor::Right},
        {L"M\u011Bna", kColumnX[8], 217, Anchor::Left},
        {L"K\u00F3d", kColumnX[12], 217, Anchor::Left},
        // The first data row under the separator at 263, the second a row pitch lower.
        {L"1", kColumnX[1] - 20, 263, Anchor::Right},
        {L"FV-1001", kColumnX[1], 263, Anchor::Left},
        {L"20080001", kColumnX[2], 263, Anchor::Left},
        {L"05.03.2008", kColumnX[4], 263, Anchor::Left},
        {L"1500,00", kColumnX[8] - 20, 263, Anchor::Right},
        {L"\u010C\u00ED\u017Eek \u0158ezn\u00EDk", kColumnX[9], 263, Anchor::Left},
        // (The account is wider than its column and runs into the bank code.)
        {L"19-2000145399", kColumnX[11], 263, Anchor::Left},
        {L"2", kColumnX[1] - 20, 299, Anchor::Right},
        {L"250,50", kColumnX[8] - 20, 299, Anchor::Right},
        {L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148", kColumnX[9], 299, Anchor::Left},
        // The totals row after the slot of the double rule.
        {L"Celkem", kColumnX[1], 371, Anchor::Left},
        {L"1750,50", kColumnX[8] - 20, 371, Anchor::Right},
        {L"CZK", kColumnX[8], 371, Anchor::Left},
    };
    for (const Expect& e : expected)
        EXPECT_TRUE(HasText(text, at, 1, e.text, e.x, e.y, e.anchor));
    EXPECT_TRUE(HasText(text, at, 1, L"Export z programu Pelmora", width / 2, 20, Anchor::Centre, 42));

    const std::vector<GrayPage> pages = RenderPdf(*pdf, 1);
    ASSERT_EQ(pages.size(), 1u);
    // Header rule, separator under the captions, the double rule, footer rule.
    EXPECT_TRUE(RulesAt(pages[0], at, {212, 258, 355, 360, 2760}, 20, 2070));
}

TEST_F(PrintTest, LongerJobShowsProgressAndNumbersItsPages) {
    auto form = Overview(75);  // 77 grid rows, 70 a page
    const Title title = UniqueTitle(L"two pages");
    // A moment in the dialog, so that the watch's timer is due when the first page starts.
    SetPrintDialogRunner([](PRINTDLGW& pd) {
        Sleep(50);
        return UseDefaultPrinter(pd);
    });
    ProgressWatch watch;
    watch.owner = form->Hwnd();
    gWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, WatchTick);
    const PdfMark start = MarkPdfs();
    form->PrintStringGrid(form->StringGrid, title.text, PrintOrientation::Portrait);
    KillTimer(nullptr, timer);
    gWatch = nullptr;

    EXPECT_NE(std::find(watch.texts.begin(), watch.texts.end(), L"Tisk strany 1 z 2"), watch.texts.end());
    EXPECT_NE(std::find(watch.texts.begin(), watch.texts.end(), L"Tisk strany 2 z 2"), watch.texts.end());
    EXPECT_TRUE(watch.ownerDisabled) << "the overview waits while it prints";
    EXPECT_TRUE(IsWindowEnabled(form->Hwnd()));
    EXPECT_FALSE(HasProgressWindow());

    const std::optional<std::wstring> pdf = WaitForPdf(title.filePrefix, start, kPdfTimeoutMs);
    ASSERT_TRUE(pdf) << "no PDF from the print queue";
    const PdfText text = ReadPdfText(*pdf);
    Placement at = PlacementOf(false);
    ASSERT_EQ(text.PageCount(), 2);
    ASSERT_TRUE(FindTextDrop(text, at));
    EXPECT_TRUE(HasText(text, at, 1, L"Strana: 1 z 2", 1045, 2820, Anchor::Centre));
    EXPECT_TRUE(HasText(text, at, 2, L"Strana: 2 z 2", 1045, 2820, Anchor::Centre));
    EXPECT_TRUE(HasText(text, at, 2, title.text, 1045, 20, Anchor::Centre, 42));
    EXPECT_TRUE(HasText(text, at, 2, L"Cesta k souboru :", 20, 161, Anchor::Left));
    // Page 1 ends with grid row 69; page 2 starts under the header rule with row 70, no captions.
    EXPECT_TRUE(HasText(text, at, 1, L"69", kColumnX[1] - 20, 217 + 10 + 69 * 36, Anchor::Right));
    EXPECT_TRUE(HasText(text, at, 2, L"70", kColumnX[1] - 20, 217, Anchor::Right));
    EXPECT_TRUE(HasText(text, at, 2, L"75", kColumnX[1] - 20, 217 + 5 * 36, Anchor::Right));
    EXPECT_TRUE(HasText(text, at, 2, L"Celkem", kColumnX[1], 469, Anchor::Left));
    EXPECT_FALSE(HasWord(text, 2, L"Doklad"));

    const std::vector<GrayPage> pages = RenderPdf(*pdf, 2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(RulesAt(pages[0], at, {212, 258, 2760}, 20, 2070));
    EXPECT_TRUE(RulesAt(pages[1], at, {212, 453, 458, 2760}, 20, 2070));
}

TEST_F(PrintTest, StornoAbortsTheJob) {
    auto form = Overview(150);  // 3 pages
    const Title title = UniqueTitle(L"cancelled");
    ProgressWatch watch;
    watch.owner = form->Hwnd();
    watch.cancel = true;
    gWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, WatchTick);
    const PdfMark start = MarkPdfs();
    form->PrintStringGrid(form->StringGrid, title.text, PrintOrientation::Portrait);
    KillTimer(nullptr, timer);
    gWatch = nullptr;

    ASSERT_FALSE(watch.texts.empty()) << "the progress window never showed";
    EXPECT_FALSE(HasProgressWindow());
    EXPECT_TRUE(IsWindowEnabled(form->Hwnd()));
    // The job ended before its last page, and without EndDoc.
    ASSERT_FALSE(log.steps.empty());
    EXPECT_EQ(log.steps.front().first, PrintStep::StartDoc);
    EXPECT_EQ(
        std::count_if(log.steps.begin(), log.steps.end(), [](const auto& s) { return s.first == PrintStep::EndDoc; }),
        0);
    EXPECT_FALSE(WaitForPdf(title.filePrefix, start, 4000)) << "an aborted job reached the queue";
}

TEST_F(PrintTest, RefusedStepAbortsTheJobShowsTheErrorAndTheNextJobPrints) {
    auto form = Overview(2);
    bool refuse = true;
    SetPrintStepHook([&](PrintStep step, int page, int result) {
        log.steps.push_back({step, page});
        return refuse && step == PrintStep::EndPage ? 0 : result;
    });
    MessageBoxRecorder boxes;
    PdfMark start = MarkPdfs();
    // As the user's click: the error goes to the application's error display.
    SendMessageW(form->toolBar.Hwnd(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->tbtnPrint->Hwnd()));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Pelmora");
    EXPECT_TRUE(boxes.Calls()[0].flags & MB_ICONERROR);
    EXPECT_NE(boxes.Calls()[0].text.find(L"dokon\u010Den\u00ED strany 1"), std::wstring::npos)
        << Narrow(boxes.Calls()[0].text);
    EXPECT_NE(boxes.Calls()[0].text.find(L"zru\u0161ena"), std::wstring::npos);
    EXPECT_FALSE(WaitForPdf(L"Export_z_programu_Pelmora", start, 3000)) << "an aborted job reached the queue";

    refuse = false;
    start = MarkPdfs();
    form->tbtnPrintClick();
    EXPECT_TRUE(WaitForPdf(L"Export_z_programu_Pelmora", start, kPdfTimeoutMs)) << "the next job did not print";
}

TEST_F(PrintTest, PageTooShortIsRefusedBeforeTheJob) {
    auto form = Overview(2);
    SetPrintDialogRunner([](PRINTDLGW& pd) {
        if (!UseDefaultPrinter(pd))
            return false;
        // Paper 40 mm long: not one row of the report fits under its header and above its footer.
        auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
        mode->dmPaperSize = 0;
        mode->dmPaperWidth = 2100;
        mode->dmPaperLength = 400;
        mode->dmFields = (mode->dmFields & ~static_cast<DWORD>(DM_PAPERSIZE)) | DM_PAPERWIDTH | DM_PAPERLENGTH;
        GlobalUnlock(pd.hDevMode);
        return true;
    });
    try {
        form->PrintStringGrid(form->StringGrid, L"Kr\u00E1tk\u00FD pap\u00EDr", PrintOrientation::Portrait);
        FAIL() << "printed on a page too short for one row";
    } catch (const PageTooShortError& e) {
        EXPECT_NE(e.Message().find(L"45,8 mm"), std::wstring::npos) << Narrow(e.Message());
    }
    EXPECT_TRUE(log.steps.empty()) << "a job was started";
}

TEST_F(PrintTest, CancelledDialogPrintsNothing) {
    auto form = Overview(2);
    int shown = 0;
    SetPrintDialogRunner([&](PRINTDLGW& pd) {
        ++shown;
        EXPECT_EQ(pd.hwndOwner, form->Hwnd());
        return false;
    });
    form->tbtnPrintClick();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(log.steps.empty());
}

TEST_F(PrintTest, DialogsBelongToTheStartupInstanceAndRememberThePrinter) {
    TfrmStringGrid startup;
    TfrmStringGrid::SetStartupInstance(&startup);
    std::vector<bool> givenPrinter;
    SetPrintDialogRunner([&](PRINTDLGW& pd) {
        givenPrinter.push_back(pd.hDevNames != nullptr);
        return UseDefaultPrinter(pd);
    });
    auto first = Overview(2);
    // The dialog is answered but the job refused at once: only the dialog matters here.
    SetPrintStepHook([](PrintStep, int, int) { return 0; });
    EXPECT_THROW(first->tbtnPrintClick(), PrintError);
    ASSERT_NE(first->PrintDialog, nullptr);
    EXPECT_EQ(first->PrintDialog->DeviceName(), L"PDF");
    first.reset();  // the dialog outlives the overview: it is the start-up instance's

    auto second = Overview(2);
    EXPECT_THROW(second->tbtnPrintClick(), PrintError);
    ASSERT_NE(second->PrintDialog, nullptr);
    EXPECT_EQ(second->PrintDialog->DeviceName(), L"PDF");
    EXPECT_EQ(givenPrinter, (std::vector<bool>{false, true})) << "the second dialog starts from the first's printer";
    TfrmStringGrid::SetStartupInstance(nullptr);
}

TEST_F(PrintTest, LandscapeTurnsThePage) {
    auto form = Overview(2);
    const Title title = UniqueTitle(L"landscape");
    const PdfMark start = MarkPdfs();
    form->PrintStringGrid(form->StringGrid, title.text, PrintOrientation::Landscape);
    const std::optional<std::wstring> pdf = WaitForPdf(title.filePrefix, start, kPdfTimeoutMs);
    ASSERT_TRUE(pdf);
    const PdfText text = ReadPdfText(*pdf);
    Placement at = PlacementOf(true);
    ASSERT_EQ(text.PageCount(), 1);
    ASSERT_TRUE(FindTextDrop(text, at));
    // 2970 x 2090: the page number 15 mm above the short side's end, the title over the long side's
    // middle (the PDF's sheet is turned, so its words stand as on a landscape page).
    EXPECT_TRUE(HasText(text, at, 1, L"Strana: 1 z 1", 1485, 2090 - 150, Anchor::Centre));
    EXPECT_TRUE(HasText(text, at, 1, title.text, 1485, 20, Anchor::Centre, 42));
}

}  // namespace
