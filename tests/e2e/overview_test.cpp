// The real Pelmora.exe with the stand-in host, from the export to the printed report: the demo
// company "GAMA 3" opens by itself, two receivables are ticked and exported, the export overview
// comes up over the main window (which waits for it), "Tisk" opens the print dialog, its OK prints
// to the CUPS queue "PDF" (scripts/test starts it), and the PDF holds the ticked rows with their
// total; "Zavřít" ends the overview and the main window works again.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/e2e/support/Driver.h"
#include "tests/support/PdfChecks.h"
#include "tests/support/PdfReport.h"

namespace test = pelmora::test;
using namespace pelmora::test;

namespace {

void Screenshot(HWND hwnd, const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    if (GetEnvironmentVariableW(L"PELMORA_E2E_SCREENSHOTS", folder, MAX_PATH))
        test::SaveScreenshot(hwnd, std::wstring(folder) + L"\\" + name + L".bmp");
}

// The program's print dialog: a dialog of the system's class owned by the overview.
HWND PrintDialogOf(const test::Pelmora& app, HWND overview) {
    for (HWND hwnd : app.Windows()) {
        wchar_t cls[64] = {};
        GetClassNameW(hwnd, cls, 64);
        if (std::wstring(cls) == L"#32770" && GetWindow(hwnd, GW_OWNER) == overview)
            return hwnd;
    }
    return nullptr;
}

// Columns of the printed overview: x where each starts.
constexpr int kColumnX[14] = {10, 90, 250, 410, 490, 650, 810, 970, 1190, 1270, 1570, 1750, 1970, 2090};

class OverviewEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(test::RegisterStandInHost(), L""); }
};

TEST_F(OverviewEndToEnd, ExportShowsTheOverviewAndTiskPrintsIt) {
    test::Pelmora app;
    const test::OpenedCompany gama = test::StartWithRememberedCompany(app, L"GAMA 3", 4);
    ASSERT_NE(gama.list, nullptr);
    HWND main = gama.main;
    HWND list = gama.list;

    // 2024/017 (CZK 18876) and 2024/019 (CZK 1573).
    test::TickByKeyboard(list, {0, 2});
    ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(list, 0) && test::TickShown(list, 2); }, 10000));
    HWND exportButton = test::ButtonWithText(main, L"Exportovat");
    ASSERT_NE(exportButton, nullptr);
    ASSERT_TRUE(test::Click(exportButton));
    const auto box = app.WaitForMessageBox();
    ASSERT_TRUE(box.has_value()) << "no confirmation of the export";
    ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));

    // The overview: 1076 px wide, above the main window, which is disabled until it closes.
    HWND overview = app.WaitForWindow(L"Verkol software Pelmora");
    ASSERT_NE(overview, nullptr) << "no export overview";
    RECT rc{};
    GetWindowRect(overview, &rc);
    EXPECT_EQ(rc.right - rc.left, 1076);
    EXPECT_EQ(GetWindow(overview, GW_OWNER), main);
    EXPECT_TRUE(GetWindowLongPtrW(overview, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowEnabled(main));
    HWND tisk = test::ButtonWithText(overview, L"Tisk");
    HWND zavrit = test::ButtonWithText(overview, L"Zav\u0159\u00EDt");
    ASSERT_NE(tisk, nullptr);
    ASSERT_NE(zavrit, nullptr);
    Screenshot(overview, L"overview");

    // "Tisk": the print dialog, answered with OK for the default printer.
    const PdfMark start = MarkPdfs();
    ASSERT_TRUE(test::Click(tisk));
    HWND dialog = nullptr;
    ASSERT_TRUE(test::WaitUntil([&] { return (dialog = PrintDialogOf(app, overview)) != nullptr; }, 10000))
        << "no print dialog";
    Screenshot(dialog, L"overview-print-dialog");
    ASSERT_TRUE(test::Click(test::Child(dialog, IDOK)));

    const std::optional<std::wstring> pdf = WaitForPdf(L"Export_z_programu_Pelmora", start, 60000);
    ASSERT_TRUE(pdf) << "no PDF from the print queue";
    const PdfText text = ReadPdfText(*pdf);
    ASSERT_EQ(text.PageCount(), 1);
    Placement at = PlacementOf(false);
    ASSERT_TRUE(FindTextDrop(text, at));
    struct Expect {
        const wchar_t* text;
        double x;
        double y;
        Anchor anchor;
    };
    const Expect expected[] = {
        {L"Strana: 1 z 1", 1045, 2820, Anchor::Centre},
        {L"Doklad", kColumnX[1], 217, Anchor::Left},
        {L"1", kColumnX[1] - 20, 263, Anchor::Right},
        // The document number (its series and number) runs into the variable symbol.
        {L"FAV2024/017", kColumnX[1], 263, Anchor::Left},
        {L"0308", kColumnX[3], 263, Anchor::Left},
        {L"07.10.2024", kColumnX[4], 263, Anchor::Left},
        {L"18876,00", kColumnX[8] - 20, 263, Anchor::Right},
        {L"Truhl\u00E1\u0159stv\u00ED K\u0159\u00ED\u017E", kColumnX[9], 263, Anchor::Left},
        {L"2", kColumnX[1] - 20, 299, Anchor::Right},
        {L"FAV2024/019", kColumnX[1], 299, Anchor::Left},
        {L"30.10.2024", kColumnX[4], 299, Anchor::Left},
        {L"1573,00", kColumnX[8] - 20, 299, Anchor::Right},
        {L"Hotel \"Na V\u00FDslun", kColumnX[9], 299, Anchor::Left},  // the name's first 16 letters
        {L"Celkem", kColumnX[1], 371, Anchor::Left},
        {L"20449,00", kColumnX[8] - 20, 371, Anchor::Right},
        {L"CZK", kColumnX[8], 371, Anchor::Left},
    };
    for (const Expect& e : expected)
        EXPECT_TRUE(HasText(text, at, 1, e.text, e.x, e.y, e.anchor));
    EXPECT_TRUE(HasText(text, at, 1, L"Export z programu Pelmora", 1045, 20, Anchor::Centre, 42));
    for (const PdfWord& w : text.words)
        EXPECT_EQ(w.text.find(L"2024/018"), std::wstring::npos) << "an unticked receivable was printed";

    // "Zavřít": the overview goes, the main window works again.
    ASSERT_TRUE(test::WaitUntil([&] { return IsWindowEnabled(overview) != FALSE; }, 10000));
    ASSERT_TRUE(test::Click(zavrit));
    EXPECT_TRUE(test::WaitUntil([&] { return !IsWindow(overview); }, 10000)) << "the closed overview was kept";
    EXPECT_TRUE(test::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }, 10000));

    ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
    EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

}  // namespace
