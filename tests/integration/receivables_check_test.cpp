// Every receivable checked when the list loads: what the export would cut, change or stop at
// (errors) and what factors refuse (warnings), by the program's clock and the machine's code page;
// the reasons in the row's tooltip and the ticked ones counted in the summary. The export asks
// nothing and writes every ticked row as before.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LocaleText.h"
#include "receivables/UserLocale.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "tests/support/FileBytes.h"

using namespace pelmora::test;

namespace {

class CheckTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        boxes = std::make_unique<MessageBoxRecorder>();
    }
    void TearDown() override {
        boxes.reset();
        ExportTest::TearDown();
    }

    // The tests' clock stands at 5 January 2027.
    TFrmSeznamPohledavek& OpenChecked() {
        SqlResult rows;
        std::vector<Value> longVs = Receivable(L"FV-2", L"1234567890123456789012345");
        std::vector<Value> foreign = Receivable(L"FV-6", L"666");
        foreign[11] = Value::Text(L"19-\u0416\u0416");  // "Účet př.": Cyrillic, not in code page 1250
        std::vector<Value> credit = Receivable(L"FV-5", L"2024/5", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6),
                                               Value::Date(2026, 12, 1), Value::Currency(-12345000));
        rows.rows = {
            Receivable(L"FV-1", L"111"),
            longVs,
            Receivable(L"FV-3", L"333", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6), Value::Date(2027, 1, 4)),
            Receivable(L"FV-4", L"444", Value::Date(2008, 3, 5), Value::Date(2008, 3, 6), Value::Date(2027, 1, 5)),
            credit,
            foreign,
        };
        business->results = {rows, SqlResult{{OwnCompany()}}};
        TFrmSeznamPohledavek& f = Open();
        ShowAndLayOut();
        f.WaitForSentMarks();
        list = f.cxgrdSeznamPohledavek.ListHwnd();
        return f;
    }
    static std::wstring Date(int year, int month, int day) {
        return *pelmora::ShortDateParser(pelmora::UserLocaleFormat()).Format({year, month, day});
    }

    std::unique_ptr<MessageBoxRecorder> boxes;
    const std::wstring dot = L" \u00B7 ";
};

TEST_F(CheckTest, RowsCarryTheirReasonsAndTheSummaryCountsTheTickedOnes) {
    TFrmSeznamPohledavek& f = OpenChecked();
    const bool errors[] = {false, true, false, false, true, true};
    const bool warnings[] = {false, false, true, false, true, false};
    for (size_t r = 0; r < std::size(errors); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(f.Checks().HasError(r), errors[r]);
        EXPECT_EQ(f.Checks().HasWarning(r), warnings[r]);
    }
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(0), L"");
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(1),
              L"Chyba: VS m\u00E1 25 \u010D\u00EDslic, do souboru se zap\u00ED\u0161e posledn\u00EDch 20: "
              L"\u201E67890123456789012345\u201C.");
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(2),
              L"Upozorn\u011Bn\u00ED: Splatnost " + Date(2027, 1, 4) +
                  L" u\u017E uplynula: faktor pohled\u00E1vku po splatnosti obvykle nep\u0159ijme.");
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(3), L"");  // due today: not yet past
    const std::wstring credit = f.cxgrdSeznamPohledavek.RowTipText(4);
    EXPECT_EQ(credit.rfind(L"Chyba: VS \u201E2024/5\u201C obsahuje jin\u00E9 znaky ne\u017E \u010D\u00EDslice.\r\n", 0),
              0u);
    EXPECT_NE(credit.find(L"\r\nUpozorn\u011Bn\u00ED: Splatnost " + Date(2026, 12, 1)), std::wstring::npos);
    EXPECT_NE(credit.find(L"je z\u00E1porn\u00E9 (dobropis)"), std::wstring::npos);
    // The machine's code page takes the Cyrillic letters as "?".
    EXPECT_NE(f.cxgrdSeznamPohledavek.RowTipText(5).find(L"do souboru se zap\u00ED\u0161e \u201E19-??\u201C."),
              std::wstring::npos);

    // Reasons follow their records when the rows are sorted: by "VS", "2024/5" comes third.
    f.cxgrdSeznamPohledavek.Sort(2, true);
    ASSERT_EQ(f.cxgrdSeznamPohledavek.RecordAt(2), 4u);
    EXPECT_EQ(f.cxgrdSeznamPohledavek.RowTipText(2), credit);
    f.cxgrdSeznamPohledavek.Sort(-1, true);

    EXPECT_EQ(f.LB_Vyber.Text(), L"Vybr\u00E1no 0 z 6");
    ClickTick(1);
    EXPECT_EQ(f.LB_Vyber.Text(), L"Vybr\u00E1no 1 z 6" + dot + L"250,00 CZK" + dot + L"1 s chybou");
    ClickTick(2);
    ClickTick(4);
    EXPECT_EQ(f.LB_Vyber.Text(),
              L"Vybr\u00E1no 3 z 6" + dot + L"750,00 CZK" + dot + L"2 s chybou" + dot + L"2 s upozorn\u011Bn\u00EDm");
    ClickTick(0);
    EXPECT_EQ(f.LB_Vyber.Text(), L"Vybr\u00E1no 4 z 6" + dot + L"1" + pelmora::UserAmountFormat().thousandsSeparator +
                                     L"000,00 CZK" + dot + L"2 s chybou" + dot + L"2 s upozorn\u011Bn\u00EDm");
}

// "Exportovat" asks nothing about the reasons: every ticked row goes into the file, cut where the
// check said, and the tooltip then also names the file.
TEST_F(CheckTest, TheExportTakesEveryTickedRowAsBefore) {
    TFrmSeznamPohledavek& f = OpenChecked();
    ClickTick(0);
    ClickTick(1);
    f.cxbtnExportovatClick();
    ASSERT_EQ(boxes->Calls().size(), 1u);  // the confirmation only
    EXPECT_EQ(overviews.Shown(), 1);
    EXPECT_EQ(ReadBytes(ExeFolder() + L"\\" + TodaysFirstFile()),
              kHeaderLine + RecordLine("00000000000000000111") + RecordLine("67890123456789012345"));
    const std::wstring tip = f.cxgrdSeznamPohledavek.RowTipText(1);
    EXPECT_EQ(tip.rfind(L"Chyba: VS m\u00E1 25 \u010D\u00EDslic", 0), 0u);
    EXPECT_NE(tip.find(L".\r\nJi\u017E odesl\u00E1no: " + TodaysFirstFile() + L" ("), std::wstring::npos);
}

}  // namespace
