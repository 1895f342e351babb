// Receivables that earlier export files of the open company hold: greyed rows with the files named
// in their tooltip, found beside the loading, and the summary line beside "Exportovat".
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LocaleText.h"
#include "receivables/ExportFile.h"
#include "receivables/UserLocale.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "tests/support/FileBytes.h"
#include "ui/Clock.h"

using namespace pelmora::test;
using pelmora::ui::Application;

namespace {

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
        TFrmSeznamPohledavek::SetSentFilesSource({});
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
    const std::wstring tip = L"Ji\u017E odesl\u00E1no: 0105DF.DAT (" + ShortDate(2027, 1, 5) + L")";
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

// What an export wrote counts as sent at once, without loading the list again: the rows are greyed,
// their tips name the file and the summary counts them; a second export adds its file.
TEST_F(SentTest, AnExportMarksItsRowsAtOnce) {
    TFrmSeznamPohledavek& f = OpenThree();
    f.WaitForSentMarks();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(2);
    f.cxbtnExportovatClick();
    ASSERT_EQ(boxes->Calls().size(), 1u);
    ASSERT_EQ(Frame(), &f);  // the same list

    const std::wstring first = L"0105DF.DAT (" + ShortDate(2027, 1, 5) + L")";
    const std::vector<bool> sent = {true, false, true};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(f.Sent().IsSent(r), sent[r]) << r;
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowDimmed(r), sent[r]) << r;
        EXPECT_EQ(DrawRow(f, r).second, sent[r] ? GetSysColor(COLOR_GRAYTEXT) : CLR_DEFAULT) << r;
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(r), sent[r] ? L"Ji\u017E odesl\u00E1no: " + first : L"") << r;
    }
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 2 z 3" + dot + L"500,00 CZK" + dot + L"z toho 2 ji\u017E odeslan\u00E9");

    // The ticks stay; a second export of one more row names both files where both hold a row.
    f.cxgrdSeznamPohledavek.ToggleTick(1);
    f.cxbtnExportovatClick();
    const std::wstring second = L"0105DF01.DAT (" + ShortDate(2027, 1, 5) + L")";
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(0), L"Ji\u017E odesl\u00E1no: " + first + L", " + second);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(1), L"Ji\u017E odesl\u00E1no: " + second);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 3 z 3" + dot + L"750,00 CZK" + dot + L"z toho 3 ji\u017E odeslan\u00E9");

    // A file named just before midnight and marked just after it keeps its name's day.
    pelmora::ui::SetClock(*pelmora::ui::ParseClockText(L"2027-01-06 00:00:01"));
    f.MarkWritten(ExeFolder() + L"\\0105DF02.DAT");
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(1),
              L"Ji\u017E odesl\u00E1no: " + second + L", 0105DF02.DAT (" + ShortDate(2027, 1, 5) + L")");
}

// An export or a withdrawal while the earlier files are still being read does not wait for the
// reading: the exported rows are marked at once, and the files are read again from the start, the
// new one among them and the withdrawn one not.
TEST_F(SentTest, AnExportWhileTheFilesAreReadDoesNotWaitForThem) {
    WriteBytes(ExeFolder() + L"\\0104DF.DAT", kHeaderLine + RecordLine("00000000000000000111"));
    WriteBytes(ExeFolder() + L"\\0103DF.DAT", kHeaderLine + RecordLine("00000000000000000222"));
    // The folder, listed only once the test opens the gate (or the reading is told to stop).
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<int> lists{0};
    };
    struct Gated : pelmora::ExportFolder {
        explicit Gated(std::shared_ptr<Gate> gate) : ExportFolder(ExeFolder()), gate(std::move(gate)) {}
        std::vector<pelmora::ListedExportFile> List(const std::atomic<bool>& cancel) override {
            ++gate->lists;
            while (!gate->open && !cancel)
                Sleep(1);
            return ExportFolder::List(cancel);
        }
        std::shared_ptr<Gate> gate;
    };
    auto gate = std::make_shared<Gate>();
    TFrmSeznamPohledavek::SetSentFilesSource([gate] { return std::make_shared<Gated>(gate); });
    TFrmSeznamPohledavek& f = OpenThree();
    while (gate->lists == 0)
        Sleep(1);
    f.cxgrdSeznamPohledavek.ToggleTick(2);
    f.cxbtnExportovatClick();
    ASSERT_EQ(boxes->Calls().size(), 1u);  // the confirmation, nothing else
    EXPECT_TRUE(f.Sent().IsSent(2));
    EXPECT_FALSE(f.Sent().IsSent(0));  // its file is still being read
    // Withdrawn meanwhile: moved away, then forgotten.
    ASSERT_TRUE(DeleteFileW((ExeFolder() + L"\\0103DF.DAT").c_str()));
    f.ForgetSentFile(L"0103DF.DAT");
    gate->open = true;
    f.WaitForSentMarks();
    EXPECT_GE(gate->lists, 2);
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_FALSE(f.Sent().IsSent(1));
    EXPECT_TRUE(f.Sent().IsSent(2));
    EXPECT_EQ(f.Sent().FileCount(), 2u);
}

// An export that fails marks nothing.
TEST_F(SentTest, AFailedExportMarksNothing) {
    business->results = {
        SqlResult{{Receivable(L"A", L"1"), Receivable(L"B", L"2", pelmora::test::Value::Text(L"32. 13. 2008"))}},
        SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    f.WaitForSentMarks();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(1);
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes->Calls().size(), 1u);  // the conversion error
    EXPECT_EQ(f.Sent().SentCount(), 0u);
    EXPECT_FALSE(f.cxgrdSeznamPohledavek.RowDimmed(0));
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 2 z 2" + dot + L"500,00 CZK" + dot + L"1 s chybou");  // the date
}

TEST_F(SentTest, TheTipNamesEveryFileWithItsDay) {
    const std::string record = RecordLine("00000000000000000222");
    WriteBytes(ExeFolder() + L"\\0105DF01.DAT", kHeaderLine + record);
    WriteBytes(ExeFolder() + L"\\1231DF.DAT", kHeaderLine + record);
    SetLastWrite(L"0105DF01.DAT", 2027, 1, 5);
    SetLastWrite(L"1231DF.DAT", 2027, 1, 2);  // written again after New Year: still last year's file
    TFrmSeznamPohledavek& f = Reload();
    EXPECT_EQ(f.Sent().FileCount(), 2u);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(1), L"Ji\u017E odesl\u00E1no: 1231DF.DAT (" + ShortDate(2026, 12, 31) +
                                                         L"), 0105DF01.DAT (" + ShortDate(2027, 1, 5) + L")");
    EXPECT_EQ(f.Sent().SentCount(), 1u);
}

// Two invoices alike in every field of the key but one file holds only one of them: neither is
// known to be sent. They are not greyed, their tip says they may have been, and the summary counts
// them apart. An invoice that differs only in KS is not taken for them.
TEST_F(SentTest, InvoicesAlikeThatAFileHoldsFewerOfMayHaveBeenSent) {
    WriteBytes(ExeFolder() + L"\\0104DF.DAT", kHeaderLine + RecordLine(std::string(20, '0')));
    SetLastWrite(L"0104DF.DAT", 2027, 1, 4);
    std::vector<Value> otherKs = Receivable(L"K", L"");
    otherKs[2] = Value::Text(L"0309");
    business->results = {SqlResult{{Receivable(L"A", L""), otherKs, Receivable(L"B", L"")}}, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    ShowAndLayOut();
    list = f.cxgrdSeznamPohledavek.ListHwnd();
    f.WaitForSentMarks();

    const std::wstring maybe = L"Mo\u017En\u00E1 odesl\u00E1no: 0104DF.DAT (" + ShortDate(2027, 1, 4) + L")";
    // Their empty VS is an error of the check, named first.
    const std::wstring noVs = L"Chyba: VS chyb\u00ED: do souboru se zap\u00ED\u0161e sam\u00E9 nuly.";
    const std::wstring tips[] = {noVs + L"\r\n" + maybe, noVs, noVs + L"\r\n" + maybe};
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(f.Sent().IsSent(r)) << r;
        EXPECT_FALSE(f.cxgrdSeznamPohledavek.RowDimmed(r)) << r;
        EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(r), tips[r]) << r;
    }
    for (int r = 0; r < 3; ++r)
        f.cxgrdSeznamPohledavek.ToggleTick(r);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 3 z 3" + dot + L"750,00 CZK" + dot +
                              L"z toho 2 mo\u017En\u00E1 odeslan\u00E9" + dot + L"3 s chybou");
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
// passed over without a word, and the list loads as ever. A file with an export's name that can't
// be read is named.
TEST_F(SentTest, WhatIsNotAnExportOfTheCompanyIsPassedOver) {
    const std::string record = RecordLine("00000000000000000111");
    std::string otherCompany = kHeaderLine;
    otherCompany.replace(4, 8, "99999999");
    WriteBytes(ExeFolder() + L"\\0101DF.DAT", otherCompany + record);                  // another company's
    WriteBytes(ExeFolder() + L"\\export.DAT", kHeaderLine + record);                   // a foreign name
    WriteBytes(ExeFolder() + L"\\0101DF1.DAT", kHeaderLine + record);                  // not a name it writes
    WriteBytes(ExeFolder() + L"\\0101DF01.DAT", record + kHeaderLine + record);        // no header first
    WriteBytes(ExeFolder() + L"\\0101DF02.DAT", kHeaderLine + record.substr(0, 200));  // cut short
    WriteBytes(ExeFolder() + L"\\0101DF03.DAT", std::string(5000, '\xFF'));            // not text at all
    WriteBytes(ExeFolder() + L"\\0101DF04.DAT", "");                                   // empty
    CreateDirectoryW((ExeFolder() + L"\\0101DF05.DAT").c_str(), nullptr);              // a folder
    WriteBytes(ExeFolder() + L"\\0101DF06.DAT", kHeaderLine + record);                 // locked below
    HANDLE locked = CreateFileW((ExeFolder() + L"\\0101DF06.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);

    TFrmSeznamPohledavek& f = Reload();
    CloseHandle(locked);
    RemoveDirectoryW((ExeFolder() + L"\\0101DF05.DAT").c_str());
    EXPECT_TRUE(boxes->Calls().empty());
    ASSERT_EQ(f.Records().RecordCount(), 3u);
    EXPECT_EQ(f.Sent().FileCount(), 0u);
    EXPECT_EQ(f.Sent().SentCount(), 0u);
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    // The locked one alone is named: it could be this company's, and is not taken as unsent.
    EXPECT_EQ(Summary(f),
              L"Vybr\u00E1no 1 z 3" + dot + L"250,00 CZK" + dot + L"nelze p\u0159e\u010D\u00EDst 0101DF06.DAT");

    // Once readable, the same file counts.
    TFrmSeznamPohledavek& again = Reload();
    EXPECT_EQ(again.Sent().FileCount(), 1u);
    EXPECT_TRUE(again.Sent().IsSent(0));
}

// A file of an export's name that is larger than any export is not read but named in the summary;
// the other files still mark their rows.
TEST_F(SentTest, AFileLargerThanAnyExportIsNamed) {
    WriteBytes(ExeFolder() + L"\\0104DF.DAT", kHeaderLine + RecordLine("00000000000000000111"));
    const std::wstring huge = ExeFolder() + L"\\0103DF01.DAT";
    {
        HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, kHeaderLine.data(), static_cast<DWORD>(kHeaderLine.size()), &written, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(pelmora::kLargestExportFile) + 1;  // sparse: no disk taken
        const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        CloseHandle(file);
        ASSERT_TRUE(sized);
    }
    TFrmSeznamPohledavek& f = Reload();
    DeleteFileW(huge.c_str());
    EXPECT_TRUE(boxes->Calls().empty());
    EXPECT_TRUE(f.Sent().IsSent(0));
    EXPECT_FALSE(f.Sent().Unknown());
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    EXPECT_EQ(Summary(f), L"Vybr\u00E1no 1 z 3" + dot + L"250,00 CZK" + dot + L"z toho 1 ji\u017E odeslan\u00E1" + dot +
                              L"p\u0159esko\u010Den p\u0159\u00EDli\u0161 velk\u00FD soubor 0103DF01.DAT");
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
                              L"1 s ne\u010Ditelnou \u010D\u00E1stkou" + dot + L"1 s chybou");
}

}  // namespace
