/*
 * These tests check how ticked records become a Czech summary line. SelectionSummary::Count walks
 * a ReceivableTable using a decimal separator and a set of RecordFlags callbacks. It fills
 * SelectionCounts with the number of records, ticks, sent, maybe sent and flagged records, and
 * keeps totals per currency in ten-thousandths. SelectionSummaryText joins those counts into
 * segments split by a middle dot, choosing Czech word forms by count. It formats each total with
 * FormatSummaryAmount under an AmountFormat. The summary keeps what it has read between calls on
 * one table, so it is Reset before a different table is counted.
 */
#include "core/SelectionSummary.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

using namespace pelmora;

namespace {

// Decimal comma and a no-break space between digit groups, the format every expected text below is
// written in.
const AmountFormat kCzech{L',', L"\u00A0"};

ReceivableTable::Row Row(std::wstring amount, std::wstring currency) {
    ReceivableTable::Row row;
    row[kColCelkemKUhrade] = std::move(amount);
    row[kColMena] = std::move(currency);
    return row;
}

// Sets only the sent and maybe-sent callbacks; the error, warning and hidden callbacks are left as
// RecordFlags has them.
RecordFlags SentFlags(std::function<bool(size_t)> sent, std::function<bool(size_t)> maybeSent = {}) {
    RecordFlags flags;
    flags.sent = std::move(sent);
    flags.maybeSent = std::move(maybeSent);
    return flags;
}

}  // namespace

// Amounts come in ten-thousandths and are rounded to two decimals, half away from zero. For
// example, 1012550 is 101.2550, whose dropped 50 is exactly half, so it becomes 101,26. A result
// that rounds to zero loses its minus sign: -40 becomes 0,00. INT64_MIN is -922337203685477.5808,
// which rounds to ...477,58 without overflowing.
TEST(SelectionSummary, AmountsWithTwoDecimalsAndGroupedDigits) {
    const struct {
        int64_t tenThousandths;
        AmountFormat format;
        const wchar_t* text;
    } cases[] = {
        {0, kCzech, L"0,00"},
        {1234567800, kCzech, L"123\u00A0456,78"},
        {123456780000, kCzech, L"12\u00A0345\u00A0678,00"},
        {10000000, kCzech, L"1\u00A0000,00"},
        {9990000, kCzech, L"999,00"},
        {1012500, kCzech, L"101,25"},  // 101,2500
        {1012550, kCzech, L"101,26"},  // half away from zero
        {1012549, kCzech, L"101,25"},
        {-1012550, kCzech, L"-101,26"},
        {-40, kCzech, L"0,00"},  // rounds to zero: no sign
        {-12345670000, kCzech, L"-1\u00A0234\u00A0567,00"},
        {12345670000, AmountFormat{L'.', L","}, L"1,234,567.00"},
        {12345670000, AmountFormat{L',', L""}, L"1234567,00"},
        {INT64_MIN, kCzech, L"-922\u00A0337\u00A0203\u00A0685\u00A0477,58"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSummaryAmount(c.tenThousandths, c.format), c.text) << c.tenThousandths;
}

// Worked numbers: CZK 12000 + 345 = 12345, kept as 123450000. Record 3 is sent but not ticked, so
// only records 0 and 5 count as sent, giving 2. The empty amount and "12.5" (not a number with a
// comma separator) are the 2 unreadable ones. The AUD 0,004 is kept as 40.
TEST(SelectionSummary, CountsTicksAndTotalsPerCurrency) {
    ReceivableTable table;
    table.Add(Row(L"12000", L"CZK"), true);
    table.Add(Row(L"345", L"CZK"), true);
    table.Add(Row(L"100", L"EUR"), true);
    table.Add(Row(L"999", L"EUR"), false);   // not ticked: adds nothing
    table.Add(Row(L"50,5", L""), true);      // no currency: a total of its own, last
    table.Add(Row(L"", L"CZK"), true);       // no amount: counted, added nowhere
    table.Add(Row(L"12.5", L"USD"), true);   // not a number here: the same
    table.Add(Row(L"0,004", L"AUD"), true);  // readable: a currency with a total that rounds to 0,00
    const std::set<size_t> sentRecords = {0, 3, 5};
    auto isSent = [&](size_t r) { return sentRecords.count(r) > 0; };

    SelectionSummary summary;
    SelectionCounts counts = summary.Count(table, L',', SentFlags(isSent));
    EXPECT_EQ(counts.records, 8u);
    EXPECT_EQ(counts.ticked, 7u);
    EXPECT_EQ(counts.sent, 2u);
    EXPECT_EQ(counts.unreadable, 2u);
    // Totals come sorted by currency code, with the total that has no currency last.
    const std::vector<std::pair<std::wstring, int64_t>> totals = {
        {L"AUD", 40}, {L"CZK", 123450000}, {L"EUR", 1000000}, {L"", 505000}};
    EXPECT_EQ(counts.totals, totals);
    // Each segment appears only when it has something to say. The sent count takes its Czech form
    // from the number, here 2.
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 7 z 8 \u00B7 0,00 AUD \u00B7 12\u00A0345,00 CZK \u00B7 100,00 EUR \u00B7 50,50"
              L" \u00B7 z toho 2 ji\u017E odeslan\u00E9 \u00B7 2 s ne\u010Ditelnou \u010D\u00E1stkou");

    // A changed tick counts at once; what was read stays read.
    table.SetTicked(0, false);
    table.SetTicked(1, false);
    table.SetTicked(4, false);
    table.SetTicked(5, false);
    table.SetTicked(6, false);
    table.SetTicked(7, false);
    // Only record 2 (EUR 100) stays ticked. The not-ticked record 3 still adds nothing, and with
    // no sent or unreadable record ticked, those segments drop out.
    counts = summary.Count(table, L',', SentFlags(isSent));
    EXPECT_EQ(SelectionSummaryText(counts, kCzech), L"Vybr\u00E1no 1 z 8 \u00B7 100,00 EUR");
    // Ticking record 3 adds its 999 EUR at once, making 1099. Being sent, it brings the singular
    // form for one sent record.
    table.SetTicked(3, true);
    counts = summary.Count(table, L',', SentFlags(isSent));
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 2 z 8 \u00B7 1\u00A0099,00 EUR \u00B7 z toho 1 ji\u017E odeslan\u00E1");

    // A new list is read anew.
    ReceivableTable other;
    other.Add(Row(L"1", L"CZK"), true);
    // Reset before counting another table, so nothing read from the first list carries over.
    summary.Reset();
    EXPECT_EQ(SelectionSummaryText(summary.Count(other, L',', {}), kCzech), L"Vybr\u00E1no 1 z 1 \u00B7 1,00 CZK");
}

// Each amount may come near the top of the sum's range; the one that would carry a currency's
// total past it is counted as unreadable and added to nothing, in either sign, while the other
// currencies and the amounts after it still add.
TEST(SelectionSummary, AnAmountThatWouldOverflowItsCurrencysSumIsNotAdded) {
    // Each amount is 5e18 ten-thousandths, and a second one would take the CZK sum past INT64_MAX
    // (about 9.22e18). So record 1 is left out and counted unreadable, and the later -1 still
    // gives 5e18 - 10000 = 4999999999999990000. EUR fails the same way below INT64_MIN.
    ReceivableTable table;
    table.Add(Row(L"500000000000000", L"CZK"), true);
    table.Add(Row(L"500000000000000", L"CZK"), true);  // the sum would pass 2^63 ten-thousandths
    table.Add(Row(L"-500000000000000", L"EUR"), true);
    table.Add(Row(L"-500000000000000", L"EUR"), true);  // and below -2^63
    table.Add(Row(L"-1", L"CZK"), true);                // still adds after the one left out
    table.Add(Row(L"7", L"USD"), true);
    SelectionSummary summary;
    const SelectionCounts counts = summary.Count(table, L',', {});
    EXPECT_EQ(counts.ticked, 6u);
    EXPECT_EQ(counts.unreadable, 2u);
    const std::vector<std::pair<std::wstring, int64_t>> totals = {
        {L"CZK", 4999999999999990000}, {L"EUR", -5000000000000000000}, {L"USD", 70000}};
    EXPECT_EQ(counts.totals, totals);
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 6 z 6 \u00B7 499\u00A0999\u00A0999\u00A0999\u00A0999,00 CZK \u00B7 "
              L"-500\u00A0000\u00A0000\u00A0000\u00A0000,00 EUR \u00B7 7,00 USD \u00B7 2 s ne\u010Ditelnou "
              L"\u010D\u00E1stkou");
}

TEST(SelectionSummary, NothingTickedAndTheWordsForSentCounts) {
    ReceivableTable empty;
    SelectionSummary summary;
    // An empty table yields just the selected-of-all segment, with no totals.
    EXPECT_EQ(SelectionSummaryText(summary.Count(empty, L',', {}), kCzech), L"Vybr\u00E1no 0 z 0");

    const struct {
        size_t sent;
        const wchar_t* tail;
    } words[] = {
        {1, L"z toho 1 ji\u017E odeslan\u00E1"},     {2, L"z toho 2 ji\u017E odeslan\u00E9"},
        {4, L"z toho 4 ji\u017E odeslan\u00E9"},     {5, L"z toho 5 ji\u017E odeslan\u00FDch"},
        {22, L"z toho 22 ji\u017E odeslan\u00FDch"},
    };
    // Word forms go by the whole count: 1 takes one form, 2 to 4 another, 5 and above a third.
    // That includes 22, which does not take the 2 to 4 form.
    for (const auto& w : words) {
        SelectionCounts counts;
        counts.records = 30;
        counts.ticked = 25;
        counts.sent = w.sent;
        EXPECT_EQ(SelectionSummaryText(counts, kCzech), std::wstring(L"Vybr\u00E1no 25 z 30 \u00B7 ") + w.tail);
    }

    // Records that may have been sent are counted apart.
    const struct {
        size_t sent, maybe;
        const wchar_t* tail;
    } maybe[] = {
        {0, 1, L" \u00B7 z toho 1 mo\u017En\u00E1 odeslan\u00E1"},
        {0, 3, L" \u00B7 z toho 3 mo\u017En\u00E1 odeslan\u00E9"},
        {2, 5, L" \u00B7 z toho 2 ji\u017E odeslan\u00E9, 5 mo\u017En\u00E1 odeslan\u00FDch"},
    };
    // Maybe-sent records get a phrase of their own. When both counts are present they share one "z
    // toho" segment, joined by a comma, and each takes its own word form (5 takes the plural
    // form).
    for (const auto& m : maybe) {
        SelectionCounts counts;
        counts.records = 30;
        counts.ticked = 25;
        counts.sent = m.sent;
        counts.maybeSent = m.maybe;
        EXPECT_EQ(SelectionSummaryText(counts, kCzech), std::wstring(L"Vybr\u00E1no 25 z 30") + m.tail);
    }
}

// When the sent marks are unknown, their segment replaces the sent count. A failed check adds a
// further segment, and a reason appears in parentheses. Files skipped as too large are named, in
// the singular for one and the plural for two.
TEST(SelectionSummary, SaysWhenTheEarlierFilesCouldNotBeRead) {
    SelectionCounts counts;
    counts.records = 3;
    counts.ticked = 1;
    counts.sentUnknown = true;
    EXPECT_EQ(SelectionSummaryText(counts, kCzech), L"Vybr\u00E1no 1 z 3 \u00B7 odeslan\u00E9 nelze zjistit");
    counts.checkFailed = true;
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 1 z 3 \u00B7 odeslan\u00E9 nelze zjistit \u00B7 kontrola \u0159\u00E1dk\u016F "
              L"neprob\u011Bhla");
    counts.checkFailed = false;
    counts.sentUnknownReason = L"p\u0159\u00EDli\u0161 mnoho odeslan\u00FDch z\u00E1znam\u016F";
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 1 z 3 \u00B7 odeslan\u00E9 nelze zjistit "
              L"(p\u0159\u00EDli\u0161 mnoho odeslan\u00FDch z\u00E1znam\u016F)");
    counts.sentUnknown = false;
    counts.sent = 1;
    counts.tooLargeFiles = {L"0103DF.DAT"};
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 1 z 3 \u00B7 z toho 1 ji\u017E odeslan\u00E1 \u00B7 p\u0159esko\u010Den "
              L"p\u0159\u00EDli\u0161 velk\u00FD soubor 0103DF.DAT");
    counts.tooLargeFiles = {L"0103DF.DAT", L"0104DF01.DAT"};
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 1 z 3 \u00B7 z toho 1 ji\u017E odeslan\u00E1 \u00B7 p\u0159esko\u010Deny "
              L"p\u0159\u00EDli\u0161 velk\u00E9 soubory 0103DF.DAT, 0104DF01.DAT");
}

// Earlier export files that could not be read are named: one by its name, several counted.
TEST(SelectionSummary, NamesTheFilesThatCouldNotBeRead) {
    const struct {
        std::vector<std::wstring> files;
        const wchar_t* tail;
    } cases[] = {
        {{L"0101DF.DAT"}, L" \u00B7 nelze p\u0159e\u010D\u00EDst 0101DF.DAT"},
        {{L"0101DF.DAT", L"0102DF.DAT"}, L" \u00B7 nelze p\u0159e\u010D\u00EDst 2 soubory: 0101DF.DAT, 0102DF.DAT"},
        {{L"1", L"2", L"3", L"4", L"5"}, L" \u00B7 nelze p\u0159e\u010D\u00EDst 5 soubor\u016F: 1, 2, 3, 4, 5"},
    };
    // One unreadable file is named alone. Several get their count with its word form (2 soubory, 5
    // souborů) and then a comma-separated list.
    for (const auto& c : cases) {
        SelectionCounts counts;
        counts.records = 9;
        counts.ticked = 1;
        counts.totals = {{L"CZK", 1200000}};
        counts.unreadableFiles = c.files;
        EXPECT_EQ(SelectionSummaryText(counts, kCzech), std::wstring(L"Vybr\u00E1no 1 z 9 \u00B7 120,00 CZK") + c.tail);
    }
}

// Record 4 may have been sent but is not ticked, so only records 1 and 2 make maybeSent 2.
TEST(SelectionSummary, CountsRecordsThatMayHaveBeenSentApart) {
    ReceivableTable table;
    for (int i = 0; i < 5; ++i)
        table.Add(Row(L"1", L"CZK"), i != 4);
    const std::set<size_t> sent = {0}, maybe = {1, 2, 4};  // record 4 is not ticked
    SelectionSummary summary;
    const SelectionCounts counts = summary.Count(
        table, L',',
        SentFlags([&](size_t r) { return sent.count(r) > 0; }, [&](size_t r) { return maybe.count(r) > 0; }));
    EXPECT_EQ(counts.ticked, 4u);
    EXPECT_EQ(counts.sent, 1u);
    EXPECT_EQ(counts.maybeSent, 2u);
}

// Errors, warnings and hidden rows are counted among the ticked records only, each on its own (a
// record may have both an error and a warning), and said at the end of the line.
TEST(SelectionSummary, CountsTickedRecordsWithErrorsWarningsAndHidden) {
    // Only ticked records count: errors {0,1}, warnings {1,2} and hidden {3,4}, each giving 2.
    // Record 1 counts both as an error and as a warning.
    ReceivableTable table;
    for (int i = 0; i < 6; ++i)
        table.Add(Row(L"1", L"CZK"), i != 5);
    const std::set<size_t> errors = {0, 1, 5}, warnings = {1, 2, 5}, hidden = {3, 4, 5};  // record 5 is not ticked
    auto in = [](const std::set<size_t>& set) { return [&set](size_t r) { return set.count(r) > 0; }; };
    RecordFlags flags;
    flags.error = in(errors);
    flags.warning = in(warnings);
    flags.hidden = in(hidden);
    SelectionSummary summary;
    const SelectionCounts counts = summary.Count(table, L',', flags);
    EXPECT_EQ(counts.ticked, 5u);
    EXPECT_EQ(counts.withError, 2u);
    EXPECT_EQ(counts.withWarning, 2u);
    EXPECT_EQ(counts.hidden, 2u);
    EXPECT_EQ(SelectionSummaryText(counts, kCzech),
              L"Vybr\u00E1no 5 z 6 \u00B7 5,00 CZK \u00B7 2 s chybou \u00B7 2 s "
              L"upozorn\u011Bn\u00EDm \u00B7 2 skryt\u00E9");

    struct Case {
        size_t hidden;
        const wchar_t* words;
    };
    // Hidden counts follow the same three word forms, with 21 taking the form for five and above.
    for (const Case& c : {Case{1, L"1 skryt\u00E1"}, Case{4, L"4 skryt\u00E9"}, Case{5, L"5 skryt\u00FDch"},
                          Case{21, L"21 skryt\u00FDch"}}) {
        SelectionCounts some;
        some.records = 30;
        some.ticked = 25;
        some.hidden = c.hidden;
        EXPECT_EQ(SelectionSummaryText(some, kCzech), std::wstring(L"Vybr\u00E1no 25 z 30 \u00B7 ") + c.words);
    }
    // Nothing faulty, nothing hidden: the line says nothing of them.
    EXPECT_EQ(SelectionSummaryText(summary.Count(table, L',', RecordFlags{}), kCzech),
              L"Vybr\u00E1no 5 z 6 \u00B7 5,00 CZK");
}
