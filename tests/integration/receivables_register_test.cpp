// "Odeslané soubory": the register of the open company's export files beside the program, its
// rows and columns, sorting, the overview of a file shown and printed again, the withdrawal of a
// file with its marks, opening the folder, and the errors.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LocaleText.h"
#include "receivables/ExportFile.h"
#include "receivables/UserLocale.h"
#include "receivables/uFrmOdeslaneSoubory.h"
#include "report/GridPrinter.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PdfReport.h"
#include "ui/Handle.h"

using namespace pelmora::test;
using pelmora::ui::Application;

namespace {

class RegisterTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        boxes = std::make_unique<MessageBoxRecorder>(IDYES);
    }
    void TearDown() override {
        form.reset();
        boxes.reset();
        ExportTest::TearDown();
    }
    // The three receivables, rows 0 and 2 ticked and exported into the day's first file.
    TFrmSeznamPohledavek& ExportTwo() {
        TFrmSeznamPohledavek& f = OpenThree();
        f.WaitForSentMarks();
        f.cxgrdSeznamPohledavek.ToggleTick(0);
        f.cxgrdSeznamPohledavek.ToggleTick(2);
        f.cxbtnExportovatClick();
        boxes->Clear();
        return f;
    }
    TfrmOdeslaneSoubory& OpenRegister(TFrmSeznamPohledavek& f) {
        form = std::make_unique<TfrmOdeslaneSoubory>(f);
        return *form;
    }
    std::vector<std::wstring> Column(int column) const {
        std::vector<std::wstring> texts;
        for (int r = 0; r < form->RowCount(); ++r)
            texts.push_back(form->CellText(r, column));
        return texts;
    }
    // What the list view itself shows in a cell.
    std::wstring ListText(int row, int column) const {
        wchar_t text[256] = {};
        ListView_GetItemText(form->lvSoubory.Hwnd(), row, column, text, 256);
        return text;
    }
    void ClickRegisterHeader(int column) {
        HWND header = ListView_GetHeader(form->lvSoubory.Hwnd());
        RECT rc{};
        Header_GetItemRect(header, column, &rc);
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
    }
    int RowNamed(const std::wstring& name) const {
        for (int r = 0; r < form->RowCount(); ++r) {
            if (form->CellText(r, TfrmOdeslaneSoubory::kColSoubor) == name)
                return r;
        }
        return -1;
    }
    // The user's thousands separator, as the amounts are written with it.
    static std::wstring Thousands() { return pelmora::UserAmountFormat().thousandsSeparator; }
    static std::wstring Summary(const TFrmSeznamPohledavek& f) { return f.LB_Vyber.Text(); }

    std::unique_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<TfrmOdeslaneSoubory> form;
    const std::wstring dot = L" \u00B7 ";
};

// The company's export files, newest first, with their day, receivables, totals and customers;
// files of another company, header-less files and other names are not listed. The columns sort
// by their values, a second click the other way round.
TEST_F(RegisterTest, ListsTheCompanysFilesNewestFirstAndSorts) {
    const std::string own = kHeaderLine;
    const std::string otherHeader = "000 99887766 Jina firma" + std::string(41, ' ') + "\r\n";
    WriteBytes(ExeFolder() + L"\\0104DF.DAT", own + RecordLine("00000000000000000001"));
    WriteBytes(ExeFolder() + L"\\0104DF01.DAT", own + RecordLine("00000000000000000002") +
                                                    RecordLine("00000000000000000003") +
                                                    RecordLine("00000000000000000004"));
    WriteBytes(ExeFolder() + L"\\1231DF.DAT", own);  // an export of nothing
    WriteBytes(ExeFolder() + L"\\0103DF.DAT", otherHeader + RecordLine("00000000000000000005"));
    WriteBytes(ExeFolder() + L"\\0102DF.DAT", RecordLine("00000000000000000006"));  // no header
    WriteBytes(ExeFolder() + L"\\0101XX.DAT", own + RecordLine("00000000000000000007"));
    SetLastWrite(L"0104DF.DAT", 2027, 1, 4);
    SetLastWrite(L"0104DF01.DAT", 2027, 1, 4);
    SetLastWrite(L"1231DF.DAT", 2027, 1, 1);  // written again after New Year: last year's
    TFrmSeznamPohledavek& f = OpenThree();
    TfrmOdeslaneSoubory& r = OpenRegister(f);

    wchar_t caption[64] = {};
    GetWindowTextW(r.Hwnd(), caption, 64);
    EXPECT_STREQ(caption, L"Odeslan\u00E9 soubory");
    HWND header = ListView_GetHeader(r.lvSoubory.Hwnd());
    ASSERT_EQ(Header_GetItemCount(header), 5);
    const wchar_t* const captions[] = {L"Soubor", L"Datum", L"Pohled\u00E1vek", L"Celkem", L"Odb\u011Bratel\u016F"};
    for (int c = 0; c < 5; ++c) {
        wchar_t text[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        Header_GetItem(header, c, &item);
        EXPECT_STREQ(text, captions[c]);
    }

    ASSERT_EQ(r.RowCount(), 3);
    EXPECT_EQ(ListView_GetItemCount(r.lvSoubory.Hwnd()), 3);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"0104DF01.DAT", L"0104DF.DAT", L"1231DF.DAT"}));
    EXPECT_EQ(ListText(0, 1), ShortDate(2027, 1, 4));
    EXPECT_EQ(ListText(2, 1), ShortDate(2026, 12, 31));
    EXPECT_EQ(Column(2), (std::vector<std::wstring>{L"3", L"1", L"0"}));
    EXPECT_EQ(ListText(0, 3), L"3" + Thousands() + L"703,50 CZK");
    EXPECT_EQ(ListText(1, 3), L"1" + Thousands() + L"234,50 CZK");
    EXPECT_EQ(ListText(2, 3), L"");
    EXPECT_EQ(Column(4), (std::vector<std::wstring>{L"1", L"1", L"0"}));
    EXPECT_EQ(r.SelectedRow(), 0);
    EXPECT_TRUE(IsWindowEnabled(r.btnZobrazit.Hwnd()));

    ClickRegisterHeader(TfrmOdeslaneSoubory::kColPohledavek);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"1231DF.DAT", L"0104DF.DAT", L"0104DF01.DAT"}));
    EXPECT_EQ(r.SelectedRow(), 2);  // the selected file stays selected
    ClickRegisterHeader(TfrmOdeslaneSoubory::kColPohledavek);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"0104DF01.DAT", L"0104DF.DAT", L"1231DF.DAT"}));
    ClickRegisterHeader(TfrmOdeslaneSoubory::kColDatum);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"1231DF.DAT", L"0104DF.DAT", L"0104DF01.DAT"}));
    ClickRegisterHeader(TfrmOdeslaneSoubory::kColSoubor);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"1231DF.DAT", L"0104DF.DAT", L"0104DF01.DAT"}));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, 0, &item);
    EXPECT_TRUE(item.fmt & HDF_SORTUP);
}

// "Soubor" sorts by the day and then the number of the day (DF100 after DF11), "Celkem" by the
// currency and then the amount; an export name in small letters is listed as well.
TEST_F(RegisterTest, FilesSortByDayAndNumberAndTotalsByCurrencyThenAmount) {
    const std::string own = kHeaderLine;
    const std::string czk = RecordLine("00000000000000000001");
    std::string eur = RecordLine("00000000000000000002");
    eur.replace(eur.find(" CZK "), 5, " EUR ");
    WriteBytes(ExeFolder() + L"\\0104DF10.DAT", own + czk);
    WriteBytes(ExeFolder() + L"\\0104DF100.DAT", own + czk + RecordLine("00000000000000000003"));
    WriteBytes(ExeFolder() + L"\\0104DF11.DAT", own + eur);
    WriteBytes(ExeFolder() + L"\\0103df.dat", own + RecordLine("00000000000000000004"));
    for (const wchar_t* name : {L"0104DF10.DAT", L"0104DF100.DAT", L"0104DF11.DAT", L"0103df.dat"})
        SetLastWrite(name, 2027, 1, 4);
    TFrmSeznamPohledavek& f = OpenThree();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 4);
    EXPECT_EQ(Column(0),
              (std::vector<std::wstring>{L"0104DF100.DAT", L"0104DF11.DAT", L"0104DF10.DAT", L"0103df.dat"}));
    ClickRegisterHeader(TfrmOdeslaneSoubory::kColSoubor);
    EXPECT_EQ(Column(0),
              (std::vector<std::wstring>{L"0103df.dat", L"0104DF10.DAT", L"0104DF11.DAT", L"0104DF100.DAT"}));
    ClickRegisterHeader(TfrmOdeslaneSoubory::kColCelkem);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"0104DF10.DAT", L"0103df.dat", L"0104DF100.DAT", L"0104DF11.DAT"}))
        << Narrow(r.CellText(0, TfrmOdeslaneSoubory::kColCelkem));
}

// An earlier export that another program holds open without sharing can't be read: it is not
// taken as unsent without a word. The summary names it, and the register lists it, so that it
// can still be withdrawn once it is free, or its folder opened.
TEST_F(RegisterTest, AFileThatCantBeReadIsNamedAndListed) {
    ExportTwo();
    pelmora::ui::FileHandle held(
        CreateFileW(Target().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    TFrmSeznamPohledavek& f = Reload();
    EXPECT_FALSE(f.Sent().IsSent(0));
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 0 z 3" + dot + L"nelze p\u0159e\u010D\u00EDst " + TodaysFirstFile());

    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.CellText(0, TfrmOdeslaneSoubory::kColSoubor), TodaysFirstFile());
    EXPECT_EQ(r.CellText(0, TfrmOdeslaneSoubory::kColPohledavek), L"nelze p\u0159e\u010D\u00EDst");
    EXPECT_EQ(r.CellText(0, TfrmOdeslaneSoubory::kColCelkem), L"");
    EXPECT_FALSE(r.CellText(0, TfrmOdeslaneSoubory::kColDatum).empty());

    // Free again, it is withdrawn as any other, and no longer named.
    held.Reset();
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 0 z 3");
}

// "Zobrazit" (and Enter) shows the export overview of the file: the same cells as the overview
// right after its export, also once the ticks have changed.
TEST_F(RegisterTest, AFileShownAgainGivesTheOverviewOfItsExport) {
    TFrmSeznamPohledavek& f = ExportTwo();
    const std::unique_ptr<TfrmStringGrid> afterExport =
        CreateExportOverview(f, f.Records(), pelmora::UserLocaleFormat());
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(1);

    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.CellText(0, TfrmOdeslaneSoubory::kColSoubor), TodaysFirstFile());
    const std::unique_ptr<TfrmStringGrid> shown = f.CreateFileOverview(r, TodaysFirstFile());
    const pelmora::StringGridContent* expected = afterExport->StringGrid.Content();
    const pelmora::StringGridContent* actual = shown->StringGrid.Content();
    ASSERT_NE(actual, nullptr);
    ASSERT_EQ(actual->RowCount(), 4);
    ASSERT_EQ(actual->RowCount(), expected->RowCount());
    for (int row = 0; row < expected->RowCount(); ++row) {
        for (int col = 0; col < expected->ColCount(); ++col)
            EXPECT_EQ(actual->Cell(col, row), expected->Cell(col, row)) << row << ", " << col;
    }
    EXPECT_EQ(actual->Cell(1, 1), L"C");
    EXPECT_EQ(actual->Cell(1, 2), L"B");

    // The button shows it modally over the register; the closer closes it.
    const int before = overviews.Shown();
    SendMessageW(r.btnZobrazit.Hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(overviews.Shown(), before + 1);
    EXPECT_EQ(overviews.LastRowCount(), 4);
    EXPECT_TRUE(boxes->Calls().empty());
}

// "Tisk" prints the file's overview as "Tisk" in the overview does: to the default printer.
TEST_F(RegisterTest, PrintsAFileAgain) {
    ASSERT_TRUE(WaitForEmptyPrintQueue(60000));
    TFrmSeznamPohledavek& f = ExportTwo();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    const pelmora::PrintDialogRunner previous = pelmora::SetPrintDialogRunner(pelmora::UseDefaultPrinter);
    const PdfMark start = MarkPdfs();
    SendMessageW(r.btnTisk.Hwnd(), BM_CLICK, 0, 0);
    pelmora::SetPrintDialogRunner(previous);
    EXPECT_TRUE(boxes->Calls().empty()) << (boxes->Calls().empty() ? "" : Narrow(boxes->Calls()[0].text));
    const std::optional<std::wstring> pdf = WaitForPdf(L"Export_z_programu_Pelmora", start, 60000);
    ASSERT_TRUE(pdf) << "no PDF from the print queue";
    const PdfText text = ReadPdfText(*pdf);
    EXPECT_EQ(text.PageCount(), 1);
    std::wstring words;
    for (const PdfWord& w : text.words)
        words += w.text + L" ";
    EXPECT_NE(words.find(L"2469,00"), std::wstring::npos) << Narrow(words);
    EXPECT_NE(words.find(L"Celkem"), std::wstring::npos);
    EXPECT_EQ(words.find(L"222"), std::wstring::npos) << "an unexported receivable was printed";
}

// "Zrušit odeslání…" asks once, naming the file; "Ne" changes nothing. "Ano" moves the file into
// "Zrušené", its rows lose their marks and the summary says so at once; a list loaded again does
// not read the folder. A second file of the name withdrawn later keeps the first one.
TEST_F(RegisterTest, AWithdrawnFileMovesAsideAndItsMarksGo) {
    TFrmSeznamPohledavek& f = ExportTwo();
    f.cxgrdSeznamPohledavek.ToggleTick(2);  // row 0 stays ticked
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 3" + dot + L"250,00 CZK" + dot + L"z toho 1 ji\u017E odeslan\u00E1");
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 1);

    boxes->SetAnswer(IDNO);
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 1u);
    const pelmora::ui::MessageBoxCall& question = boxes->Calls()[0];
    EXPECT_EQ(question.caption, L"Verkol software Pelmora");
    EXPECT_NE(question.text.find(TodaysFirstFile()), std::wstring::npos);
    EXPECT_EQ(question.flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(question.flags & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
    EXPECT_TRUE(pelmora::PathTaken(Target()));
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_EQ(r.RowCount(), 1);

    boxes->SetAnswer(IDYES);
    const std::string bytes = ReadBytes(Target());
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 2u) << Narrow(boxes->Calls().back().text);
    const std::wstring withdrawn = ExeFolder() + L"\\Zru\u0161en\u00E9\\" + TodaysFirstFile();
    EXPECT_FALSE(pelmora::PathTaken(Target()));
    EXPECT_EQ(ReadBytes(withdrawn), bytes);
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_FALSE(IsWindowEnabled(r.btnZrusit.Hwnd()));
    for (size_t rec = 0; rec < 3; ++rec) {
        EXPECT_FALSE(f.Sent().IsSent(rec)) << rec;
        EXPECT_FALSE(f.cxgrdSeznamPohledavek.RowDimmed(static_cast<int>(rec))) << rec;
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(static_cast<int>(rec)), L"") << rec;
    }
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 3" + dot + L"250,00 CZK");
    form.reset();

    // The list loaded again: nothing of the folder "Zrušené" marks it.
    SqlResult rows;
    rows.rows = {Receivable(L"C", L"111"), Receivable(L"A", L"222"), Receivable(L"B", L"333")};
    business->results.push_back(rows);
    business->results.push_back(SqlResult{{OwnCompany()}});
    TFrmSeznamPohledavek& again = Open();
    again.WaitForSentMarks();
    EXPECT_EQ(again.Sent().SentCount(), 0u);
    EXPECT_EQ(again.Sent().FileCount(), 0u);

    // The same name exported and withdrawn once more: the first withdrawn file stays as it was.
    WriteBytes(Target(), kHeaderLine + RecordLine("00000000000000000111"));
    TfrmOdeslaneSoubory& second = OpenRegister(again);
    ASSERT_EQ(second.RowCount(), 1);
    SendMessageW(second.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(ReadBytes(withdrawn), bytes);
    EXPECT_EQ(ReadBytes(ExeFolder() + L"\\Zru\u0161en\u00E9\\0105DF (2).DAT"),
              kHeaderLine + RecordLine("00000000000000000111"));
}

// A file that another file also holds rows of: those rows stay marked by the other one.
TEST_F(RegisterTest, RowsThatAnotherFileHoldsStayMarked) {
    TFrmSeznamPohledavek& f = ExportTwo();  // rows 0 and 2 into 0105DF.DAT
    f.cxgrdSeznamPohledavek.ToggleTick(2);  // row 0 alone stays ticked
    f.cxbtnExportovatClick();               // into 0105DF01.DAT
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 2);
    r.SelectRow(RowNamed(TodaysFirstFile()));
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_FALSE(f.Sent().IsSent(2));
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(0),
              L"Ji\u017E odesl\u00E1no: 0105DF01.DAT (" + ShortDate(2027, 1, 5) + L")");
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.CellText(0, 0), L"0105DF01.DAT");
    EXPECT_EQ(r.SelectedRow(), 0);
}

// A file gone since the register opened, or one that can't be moved: the error display names it
// and nothing changes.
TEST_F(RegisterTest, ErrorsChangeNothing) {
    TFrmSeznamPohledavek& f = ExportTwo();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 1);

    // "Zrušené" can't be a folder: a file of that name stands in its place.
    const std::wstring blocker = ExeFolder() + L"\\Zru\u0161en\u00E9";
    WriteBytes(blocker, "not a folder");
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 2u);  // the question, then the error
    EXPECT_NE(boxes->Calls()[1].text.find(TodaysFirstFile()), std::wstring::npos) << Narrow(boxes->Calls()[1].text);
    EXPECT_EQ(boxes->Calls()[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(pelmora::PathTaken(Target()));
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_EQ(r.RowCount(), 1);
    DeleteFileW(blocker.c_str());

    // The file gone: neither shown nor printed.
    const std::string bytes = ReadBytes(Target());
    ASSERT_TRUE(DeleteFileW(Target().c_str()));
    boxes->Clear();
    const int shownBefore = overviews.Shown();
    for (pelmora::ui::PushButton* button : {&r.btnZobrazit, &r.btnTisk})
        SendMessageW(button->Hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(overviews.Shown(), shownBefore);
    ASSERT_EQ(boxes->Calls().size(), 2u);
    for (size_t i : {0u, 1u}) {
        EXPECT_NE(boxes->Calls()[i].text.find(TodaysFirstFile()), std::wstring::npos) << i;
        EXPECT_NE(boxes->Calls()[i].text.find(L"nen\u00ED"), std::wstring::npos) << Narrow(boxes->Calls()[i].text);
    }
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_EQ(r.RowCount(), 1);

    // A file that is no longer an export of the company.
    WriteBytes(Target(), "000 99887766 Jina firma" + std::string(41, ' ') + "\r\n" + bytes.substr(65));
    boxes->Clear();
    SendMessageW(r.btnZobrazit.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 1u);
    EXPECT_NE(boxes->Calls()[0].text.find(TodaysFirstFile()), std::wstring::npos);
    EXPECT_EQ(overviews.Shown(), shownBefore);
}

// A file that is gone when it is withdrawn (moved by hand, or by another copy of the program)
// counts as withdrawn: its row leaves the register, its receivables lose their marks, and the
// user is told.
TEST_F(RegisterTest, AFileGoneWhenWithdrawnCountsAsWithdrawn) {
    TFrmSeznamPohledavek& f = ExportTwo();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 1);
    ASSERT_TRUE(f.Sent().IsSent(0));
    ASSERT_TRUE(DeleteFileW(Target().c_str()));
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 2u);  // the question, then what happened
    EXPECT_EQ(boxes->Calls()[1].text, L"Soubor " + TodaysFirstFile() +
                                          L" u\u017E ve slo\u017Ece nen\u00ED; jeho pohled\u00E1vky u\u017E nejsou "
                                          L"ozna\u010Den\u00E9 jako odeslan\u00E9.");
    EXPECT_EQ(boxes->Calls()[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_FALSE(f.Sent().IsSent(0));
    EXPECT_FALSE(f.Sent().IsSent(2));
    EXPECT_FALSE(pelmora::PathTaken(ExeFolder() + L"\\" + pelmora::kWithdrawnFolder + L"\\" + TodaysFirstFile()));
}

// The list closed while the question is up: "Ano" finds it gone, says so and moves nothing.
TEST_F(RegisterTest, TheListGoingWhileTheQuestionIsUpStopsTheWithdrawal) {
    TFrmSeznamPohledavek& f = ExportTwo();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    ASSERT_EQ(r.RowCount(), 1);
    std::vector<std::wstring> texts;
    pelmora::ui::MessageBoxHook recorder = pelmora::ui::SetMessageBoxHook([&](const pelmora::ui::MessageBoxCall& call) {
        texts.push_back(call.text);
        if (texts.size() == 1)
            main->DestroyToolPages();  // the list goes under the question
        return IDYES;
    });
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    pelmora::ui::SetMessageBoxHook(std::move(recorder));
    ASSERT_EQ(main->ListFrame(), nullptr);
    ASSERT_EQ(texts.size(), 2u);  // the question, then the error
    EXPECT_NE(texts[1].find(L"Seznam pohled\u00E1vek"), std::wstring::npos) << Narrow(texts[1]);
    EXPECT_TRUE(pelmora::PathTaken(Target()));
    EXPECT_EQ(r.RowCount(), 1);
}

// The list closed under the register (only a program driving Pelmora from outside can, since the
// register is modal): the register closes and no longer reaches for the list.
TEST_F(RegisterTest, TheListGoingClosesTheRegister) {
    TFrmSeznamPohledavek& f = ExportTwo();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    main->DestroyToolPages();
    ASSERT_EQ(main->ListFrame(), nullptr);
    SendMessageW(r.btnZrusit.Hwnd(), BM_CLICK, 0, 0);
    SendMessageW(r.btnZobrazit.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 2u);  // no question: two errors
    for (const pelmora::ui::MessageBoxCall& box : boxes->Calls())
        EXPECT_NE(box.text.find(L"Seznam pohled\u00E1vek"), std::wstring::npos) << Narrow(box.text);
    EXPECT_TRUE(pelmora::PathTaken(Target()));
    // The close that the list's going asked for ends the register at once.
    r.ShowModal();
    EXPECT_FALSE(r.Modal());
}

// From the keyboard: Delete asks to withdraw the selected file, Enter shows its overview and Esc
// closes the register.
TEST_F(RegisterTest, TheKeyboardWithdrawsShowsAndCloses) {
    TFrmSeznamPohledavek& f = ExportTwo();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    boxes->SetAnswer(IDNO);
    const int before = overviews.Shown();
    HWND list = r.lvSoubory.Hwnd();
    PostMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
    r.ShowModal();
    EXPECT_FALSE(r.Modal());
    EXPECT_EQ(overviews.Shown(), before + 1);
    ASSERT_EQ(boxes->Calls().size(), 1u);
    EXPECT_NE(boxes->Calls()[0].text.find(TodaysFirstFile()), std::wstring::npos);
    EXPECT_TRUE(pelmora::PathTaken(Target()));
    EXPECT_TRUE(f.Sent().IsSent(0));
}

// "Otevřít složku" opens the program's folder; Esc closes the register.
TEST_F(RegisterTest, OpensTheFolderAndClosesWithEsc) {
    TFrmSeznamPohledavek& f = OpenThree();
    TfrmOdeslaneSoubory& r = OpenRegister(f);
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_FALSE(IsWindowEnabled(r.btnZobrazit.Hwnd()));
    EXPECT_FALSE(IsWindowEnabled(r.btnTisk.Hwnd()));
    EXPECT_TRUE(IsWindowEnabled(r.btnOtevrit.Hwnd()));
    std::vector<std::wstring> opened;
    const TfrmOdeslaneSoubory::FolderOpener previous =
        TfrmOdeslaneSoubory::SetFolderOpener([&](const std::wstring& folder) { opened.push_back(folder); });
    SendMessageW(r.btnOtevrit.Hwnd(), BM_CLICK, 0, 0);
    TfrmOdeslaneSoubory::SetFolderOpener(previous);
    EXPECT_EQ(opened, (std::vector<std::wstring>{ExeFolder()}));

    // Modal until Esc: the dialog keys turn it into the close command.
    PostMessageW(r.Hwnd(), WM_COMMAND, IDCANCEL, 0);
    r.ShowModal();
    EXPECT_FALSE(IsWindowVisible(r.Hwnd()));
    EXPECT_FALSE(r.Modal());
    EXPECT_TRUE(boxes->Calls().empty());
}

}  // namespace
