#include "core/RowCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ExportFormat.h"
#include "tests/support/Cp1250.h"

using namespace pelmora;

namespace {

RowCheckRules CzechRules() {
    RowCheckRules rules;
    rules.locale = LocaleFormat{L',', L"d. M. yyyy"};
    rules.toAnsi = [](std::wstring_view text) { return test::ToCp1250(text); };
    rules.fits = [](std::wstring_view text) { return test::FitsCp1250(text); };
    rules.today = CalendarDate{2008, 4, 1};
    return rules;
}

// A record that exports as it stands and that no factor refuses (due after the rules' today).
ReceivableTable::Row CleanRow() {
    ReceivableTable::Row row;
    row[kColDoklad] = L"FV-2008/17";
    row[kColVS] = L"12345";
    row[kColKS] = L"308";
    row[kColVystaveno] = L"5. 3. 2008";
    row[kColSplatnost] = L"4. 4. 2008";
    row[kColDatumDPH] = L"6. 3. 2008";
    row[kColCelkem] = L"1234,5";
    row[kColCelkemKUhrade] = L"250,75";
    row[kColMena] = L"CZK";
    row[kColNazevPr] = L"Odb\u011Bratel a.s.";
    row[kColICOPr] = L"87654321";
    row[kColUcetPr] = L"123-4567890";
    row[kColKodPr] = L"0800";
    row[kColMistoPrijemce] = L"PLZ";
    return row;
}

enum class Expect { Clean, Error, Warning };

struct FieldCase {
    int column;
    std::wstring text;
    Expect expect;
    std::wstring reason;  // a part of the tooltip's line; empty: not looked at
    size_t reasons = 1;   // how many reasons the record has
};

// For the failure messages (the Basic Multilingual Plane is enough).
std::string Utf8(std::wstring_view text) {
    std::string out;
    for (const wchar_t ch : text) {
        const unsigned long c = static_cast<unsigned long>(ch) & 0xFFFF;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Describe(const FieldCase& c) {
    return "column " + std::to_string(c.column) + " '" + Utf8(c.text) + "'";
}

// Each field at its width and one past it, characters in and outside the code page, and every
// kind of date and amount the writer can't take or would change.
const std::vector<FieldCase> kFieldCases = {
    {kColVS, std::wstring(20, L'9'), Expect::Clean, L""},
    {kColVS, L"1234567890123456789012345", Expect::Error,
     L"Chyba: VS m\u00E1 25 \u010D\u00EDslic, do souboru se zap\u00ED\u0161e posledn\u00EDch 20: "
     L"\u201E67890123456789012345\u201C."},
    {kColVS, L"", Expect::Error, L"Chyba: VS chyb\u00ED"},
    {kColVS, L"2024/15", Expect::Error,
     L"Chyba: VS \u201E2024/15\u201C obsahuje jin\u00E9 znaky ne\u017E \u010D\u00EDslice."},
    {kColKS, std::wstring(10, L'1'), Expect::Clean, L""},
    {kColKS, std::wstring(11, L'1'), Expect::Error,
     L"KS m\u00E1 11 \u010D\u00EDslic, do souboru se zap\u00ED\u0161e posledn\u00EDch 10"},
    {kColMena, L"EUR", Expect::Clean, L""},
    {kColMena, L"EURO", Expect::Error,
     L"M\u011Bna m\u00E1 4 znaky, do souboru se zap\u00ED\u0161ou prvn\u00ED 3: \u201EEUR\u201C."},
    {kColMena, L"K\u010D", Expect::Clean, L""},
    {kColMena, L"\u0416", Expect::Error, L"do souboru se zap\u00ED\u0161e \u201E?\u201C."},
    {kColICOPr, L"12345678", Expect::Clean, L""},
    {kColICOPr, L"123456789", Expect::Error,
     L"I\u010CO p\u0159. m\u00E1 9 \u010D\u00EDslic, do souboru se zap\u00ED\u0161e posledn\u00EDch 8: "
     L"\u201E23456789\u201C."},
    {kColICOPr, L"CZ27082440", Expect::Error,
     L"I\u010CO \u201ECZ27082440\u201C obsahuje jin\u00E9 znaky ne\u017E \u010D\u00EDslice.", 2},
    {kColICOPr, L"", Expect::Warning, L"Upozorn\u011Bn\u00ED: Chyb\u00ED I\u010CO odb\u011Bratele"},
    {kColUcetPr, std::wstring(16, L'7'), Expect::Clean, L""},
    {kColUcetPr, std::wstring(17, L'7'), Expect::Error, L"\u00DA\u010Det p\u0159. m\u00E1 17 \u010D\u00EDslic"},
    {kColUcetPr, L"CZ6508000000192000145399", Expect::Error,
     L"\u00DA\u010Det p\u0159. m\u00E1 24 znak\u016F, do souboru se zap\u00ED\u0161e posledn\u00EDch 16: "
     L"\u201E0000192000145399\u201C."},
    {kColUcetPr, L"19-\u0416\u0416", Expect::Error, L"nem\u00E1, do souboru se zap\u00ED\u0161e \u201E19-??\u201C."},
    {kColKodPr, L"0800", Expect::Clean, L""},
    {kColKodPr, L"08000", Expect::Error,
     L"K\u00F3d p\u0159. m\u00E1 5 \u010D\u00EDslic, do souboru se zap\u00ED\u0161ou posledn\u00ED 4: "
     L"\u201E8000\u201C."},
    {kColMistoPrijemce, L"Pl\u017E", Expect::Clean, L""},
    {kColMistoPrijemce, L"Plze\u0148", Expect::Clean, L""},  // the town's first three letters, by design
    {kColMistoPrijemce, L"\u0416ilina", Expect::Error,
     L"M\u00EDsto p\u0159\u00EDjemce \u201E\u0416ilina\u201C obsahuje znak"},
    {kColVystaveno, L"", Expect::Clean, L""},
    {kColVystaveno, L"31. 2. 2008", Expect::Error,
     L"Chyba: Vystaveno \u201E31. 2. 2008\u201C nen\u00ED datum, export se na tomto \u0159\u00E1dku zastav\u00ED."},
    {kColDatumDPH, L"2008-03-06", Expect::Error, L"Datum DPH \u201E2008-03-06\u201C nen\u00ED datum"},
    {kColSplatnost, L"1. 4. 2008", Expect::Clean, L""},
    {kColSplatnost, L"31. 3. 2008", Expect::Warning, L"Upozorn\u011Bn\u00ED: Splatnost 31. 3. 2008 u\u017E uplynula"},
    {kColSplatnost, L"30. 2. 2008", Expect::Error, L"Splatnost \u201E30. 2. 2008\u201C nen\u00ED datum"},
    {kColCelkem, L"1234,56", Expect::Clean, L""},
    {kColCelkem, L"9999999999999,99", Expect::Clean, L""},
    {kColCelkem, L"1234,567", Expect::Error,
     L"Chyba: Celkem \u201E1234,567\u201C m\u00E1 v\u00EDc ne\u017E dv\u011B desetinn\u00E1 m\u00EDsta, do souboru se "
     L"zap\u00ED\u0161e "
     L"\u201E+0000000123456,7\u201C."},
    {kColCelkem, L"10000000000000", Expect::Error,
     L"je p\u0159\u00EDli\u0161 velk\u00E1 nebo mal\u00E1 \u010D\u00E1stka"},
    {kColCelkem, L"12 345,00", Expect::Error,
     L"Celkem \u201E12 345,00\u201C nen\u00ED \u010D\u00EDslo, export se na tomto \u0159\u00E1dku zastav\u00ED."},
    {kColCelkem, L"", Expect::Error, L"nen\u00ED \u010D\u00EDslo"},
    {kColCelkem, L"0", Expect::Warning, L"Upozorn\u011Bn\u00ED: Celkem \u201E0\u201C je nulov\u00E9"},
    {kColCelkem, L"-1234,5", Expect::Warning, L"Celkem \u201E-1234,5\u201C je z\u00E1porn\u00E9 (dobropis)"},
    {kColCelkemKUhrade, L"1,005", Expect::Error,
     L"Celkem k \u00FAhrad\u011B \u201E1,005\u201C m\u00E1 v\u00EDc ne\u017E dv\u011B desetinn\u00E1 m\u00EDsta"},
    {kColCelkemKUhrade, L"1.5", Expect::Error, L"nen\u00ED \u010D\u00EDslo"},
};

// The clean record with the case's text in its column.
ReceivableTable OneRecord(const FieldCase& c) {
    ReceivableTable records;
    ReceivableTable::Row row = CleanRow();
    row[c.column] = c.text;
    records.Add(row);
    return records;
}

TEST(RowCheck, FindsWhatTheExportWouldCutChangeOrStopAtAndWhatFactorsRefuse) {
    const RowCheckRules rules = CzechRules();
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(Describe(c));
        const ReceivableTable records = OneRecord(c);
        RowChecks checks;
        checks.Run(records, rules);
        EXPECT_EQ(checks.HasError(0), c.expect == Expect::Error);
        EXPECT_EQ(checks.HasWarning(0), c.expect == Expect::Warning);
        const std::wstring tip = checks.TipText(records, 0, rules);
        if (c.expect == Expect::Clean) {
            EXPECT_EQ(tip, L"");
        } else {
            EXPECT_NE(tip.find(c.reason), std::wstring::npos) << Utf8(tip);
            EXPECT_EQ(static_cast<size_t>(std::count(tip.begin(), tip.end(), L'\n')), c.reasons - 1) << Utf8(tip);
            const std::vector<RowIssue> issues = checks.Issues(records, 0, rules);
            ASSERT_EQ(issues.size(), c.reasons);
            for (const RowIssue& issue : issues)
                EXPECT_EQ(issue.column, c.column);
        }
    }
}

// Whatever the check lets through, the writer takes as it stands: every clean case above writes
// its text whole, and every error of a text field is a field the writer would cut or change.
TEST(RowCheck, AgreesWithTheWriterOnTextFields) {
    const RowCheckRules rules = CzechRules();
    const TClient own{L"11223344", L"Dodavatel s.r.o.", L"19-2000145399", L"100"};
    for (const FieldCase& c : kFieldCases) {
        const ExportRecordField* field = nullptr;
        for (const ExportRecordField& f : kExportRecordFields) {
            if (f.column == c.column)
                field = &f;
        }
        if (field == nullptr ||
            (field->rule != ExportFieldRule::ZerosLeft && field->rule != ExportFieldRule::SpacesRight) ||
            c.text.empty() || c.column == kColMistoPrijemce)  // the place: its first letters, by design
            continue;
        SCOPED_TRACE(Describe(c));
        const ReceivableTable records = OneRecord(c);
        RowChecks checks;
        checks.Run(records, rules);

        const std::string line = FormatReceivableRecord(records, 0, own, rules.locale, rules.toAnsi);
        std::string written = line.substr(field->position - 1, field->width);
        if (field->rule == ExportFieldRule::ZerosLeft)
            written.erase(0, written.size() - std::min(written.size(), c.text.size()));
        else
            written.resize(std::min(written.size(), c.text.size()));
        const bool whole =
            written.size() == c.text.size() && test::FitsCp1250(c.text) && written == test::ToCp1250(c.text);
        const bool ownRule = c.column == kColVS || c.column == kColICOPr;  // digits only, beside the width
        if (!ownRule) {
            EXPECT_EQ(checks.HasError(0), !whole);
        } else if (!whole) {
            EXPECT_TRUE(checks.HasError(0));
        }
    }
}

TEST(RowCheck, TheSameVsOfTheSameCustomerTwiceWarnsOnBothRows) {
    const RowCheckRules rules = CzechRules();
    ReceivableTable records;
    ReceivableTable::Row row = CleanRow();
    records.Add(row);  // 0
    row[kColDoklad] = L"FV-2008/18";
    records.Add(row);  // 1: the same VS and IČO as 0
    row[kColICOPr] = L"11111111";
    records.Add(row);  // 2: the same VS, another customer
    row[kColVS] = L"999";
    row[kColICOPr] = L"";
    row[kColNazevPr] = L"Bez I\u010CO s.r.o.";
    records.Add(row);  // 3: no IČO; known by the name
    row[kColDoklad] = L"FV-2008/19";
    records.Add(row);  // 4: the same VS and name as 3
    row[kColNazevPr] = L"Jin\u00FD s.r.o.";
    records.Add(row);  // 5: the same VS, no IČO, another name

    RowChecks checks;
    checks.Run(records, rules);
    const bool twice[] = {true, true, false, true, true, false};
    for (size_t r = 0; r < std::size(twice); ++r) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(checks.HasError(r));
        EXPECT_EQ(checks.TipText(records, r, rules).find(L"na jin\u00E9m \u0159\u00E1dku") != std::wstring::npos,
                  twice[r]);
    }
    EXPECT_TRUE(checks.HasWarning(1));
    EXPECT_FALSE(checks.HasWarning(2));  // rows 3 to 5 lack an IČO: a warning of their own
    EXPECT_EQ(checks.TipText(records, 0, rules),
              L"Upozorn\u011Bn\u00ED: VS 12345 m\u00E1 tento odb\u011Bratel i na jin\u00E9m \u0159\u00E1dku (doklad "
              L"FV-2008/18): faktor p\u0159ijme jen jeden.");
    EXPECT_NE(checks.TipText(records, 3, rules).find(L"(doklad FV-2008/19)"), std::wstring::npos);
    EXPECT_EQ(checks.ErrorCount(), 0u);
    EXPECT_EQ(checks.WarningCount(), 5u);
}

TEST(RowCheck, ListsEveryReasonErrorsFirstInFieldOrder) {
    const RowCheckRules rules = CzechRules();
    ReceivableTable records;
    ReceivableTable::Row row = CleanRow();
    row[kColICOPr] = L"";                // warning, position 129
    row[kColCelkem] = L"-5";             // warning, position 77
    row[kColKodPr] = L"12345";           // error, position 155
    row[kColVS] = L"A1";                 // error, position 5
    row[kColSplatnost] = L"1. 1. 2008";  // warning, position 68
    records.Add(row);
    records.Add(CleanRow());

    RowChecks checks;
    checks.Run(records, rules);
    const std::vector<RowIssue> issues = checks.Issues(records, 0, rules);
    std::vector<std::pair<RowIssueKind, int>> got;
    for (const RowIssue& issue : issues)
        got.emplace_back(issue.kind, issue.column);
    const std::vector<std::pair<RowIssueKind, int>> want = {
        {RowIssueKind::Error, kColVS},       {RowIssueKind::Error, kColKodPr},   {RowIssueKind::Warning, kColSplatnost},
        {RowIssueKind::Warning, kColCelkem}, {RowIssueKind::Warning, kColICOPr},
    };
    EXPECT_EQ(got, want);
    const std::wstring tip = checks.TipText(records, 0, rules);
    EXPECT_EQ(tip.rfind(L"Chyba: ", 0), 0u);
    EXPECT_EQ(std::count(tip.begin(), tip.end(), L'\n'), 4);
    EXPECT_EQ(checks.ErrorCount(), 1u);
    EXPECT_EQ(checks.WarningCount(), 1u);
    EXPECT_FALSE(checks.HasError(1));
    EXPECT_FALSE(checks.HasWarning(1));
    EXPECT_TRUE(checks.Issues(records, 1, rules).empty());

    // Without a way to ask the code page, every character above U+007F counts as outside it.
    RowCheckRules blind = rules;
    blind.fits = {};
    ReceivableTable czech;
    ReceivableTable::Row place = CleanRow();
    place[kColMistoPrijemce] = L"Pl\u017E";
    czech.Add(place);
    checks.Run(czech, blind);
    EXPECT_TRUE(checks.HasError(0));
    EXPECT_EQ(checks.ErrorCount(), 1u);
    checks.Clear();
    EXPECT_FALSE(checks.HasError(0));
    EXPECT_EQ(checks.ErrorCount(), 0u);
}

// The worker finds what the check finds on the calling thread; a stopped worker gives nothing.
TEST(RowCheck, TheWorkerFindsTheSameAwayFromTheCaller) {
    const RowCheckRules rules = CzechRules();
    ReceivableTable records;
    for (size_t i = 0; i < 20000; ++i) {
        ReceivableTable::Row row = CleanRow();
        row[kColVS] = i % 7 == 0 ? L"777777777" : std::to_wstring(i);  // every seventh: the same VS
        if (i % 5 == 0)
            row[kColKodPr] = L"12345";
        records.Add(row);
    }
    RowChecks here;
    EXPECT_TRUE(here.Issues(records, 0, rules).empty());  // before the check has run: nothing
    here.Run(records, rules);

    RowCheckWorker worker;
    EXPECT_FALSE(worker.Started());
    bool done = false;
    worker.Start(records, rules, [&done] { done = true; });
    EXPECT_TRUE(worker.Started());
    const RowChecks there = worker.Take();
    EXPECT_TRUE(done);
    EXPECT_EQ(there.ErrorCount(), here.ErrorCount());
    EXPECT_EQ(there.WarningCount(), here.WarningCount());
    EXPECT_EQ(here.ErrorCount(), 4000u);
    EXPECT_EQ(here.WarningCount(), (20000u + 6) / 7);
    for (size_t r = 0; r < records.RecordCount(); ++r) {
        ASSERT_EQ(there.HasError(r), here.HasError(r)) << r;
        ASSERT_EQ(there.HasWarning(r), here.HasWarning(r)) << r;
    }

    worker.Start(records, rules, {});
    worker.Stop();
    const RowChecks stopped = worker.Take();
    EXPECT_TRUE(stopped.ErrorCount() == 0 || stopped.ErrorCount() == here.ErrorCount());
}

// A check that throws, out of memory or of any other kind, ends its worker's thread without ending
// the program: the one who takes the result gets a failed check that marks nothing, and is told
// that the worker is done as after any check.
TEST(RowCheck, AWorkerWhoseCheckThrowsGivesAFailedCheck) {
    ReceivableTable records;
    for (int i = 0; i < 3; ++i) {
        ReceivableTable::Row row = CleanRow();
        row[kColMistoPrijemce] = L"Pl\u017E";  // a text above U+007F: asked of the code page
        row[kColVS] = L"";                     // an error of its own, had the check run
        records.Add(row);
    }
    const struct {
        const char* what;
        void (*fail)();
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }},
        {"another error", [] { throw std::runtime_error("no byte for the text"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RowCheckRules rules = CzechRules();
        auto fail = c.fail;
        rules.toAnsi = [fail](std::wstring_view) -> std::string {
            fail();
            return {};
        };
        rules.fits = [fail](std::wstring_view) -> bool {
            fail();
            return true;
        };
        RowCheckWorker worker;
        std::atomic<bool> done{false};
        worker.Start(records, rules, [&done] { done = true; });
        const RowChecks checks = worker.Take();
        EXPECT_TRUE(done);
        EXPECT_TRUE(checks.Failed());
        EXPECT_EQ(checks.ErrorCount(), 0u);
        EXPECT_FALSE(checks.HasError(0));

        // The next list's check runs as usual.
        worker.Start(records, CzechRules(), {});
        const RowChecks again = worker.Take();
        EXPECT_FALSE(again.Failed());
        EXPECT_EQ(again.ErrorCount(), 3u);
    }
}

}  // namespace
