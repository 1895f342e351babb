#pragma once
// The line beside "Exportovat": how many records are ticked out of all, the total of "Celkem k
// úhradě" of the ticked ones per currency, how many of them earlier exports already hold (or may
// hold), and how many have an amount that can't be read, e.g.
//   "Vybráno 3 z 29 · 12 345,00 CZK · 100,00 EUR · z toho 1 již odeslaná, 2 možná odeslané",
// and how many of them the check finds faulty or risky and a filter hides:
//   "… · 2 s chybou · 1 s upozorněním · 2 skryté", or that the check did not run:
//   "… · kontrola řádků neproběhla".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ReceivableRecords.h"

namespace pelmora {

// The user's separators for amounts (LOCALE_SDECIMAL, LOCALE_STHOUSAND; groups of three digits).
struct AmountFormat {
    wchar_t decimalSeparator = L',';
    std::wstring thousandsSeparator;
};

struct SelectionCounts {
    size_t records = 0;
    size_t ticked = 0;
    size_t sent = 0;                          // ticked records that an earlier export holds
    size_t maybeSent = 0;                     // ticked records that share their key with more records than a file holds
    size_t unreadable = 0;                    // ticked records whose amount is not a number: counted, not added
    size_t withError = 0;                     // ticked records with an error of the check
    size_t withWarning = 0;                   // ticked records with a warning of the check
    size_t hidden = 0;                        // ticked records that a filter keeps off the screen
    bool sentUnknown = false;                 // the earlier export files could not be read
    std::wstring sentUnknownReason;           // why, in a few words; empty when not told
    bool checkFailed = false;                 // the check of the rows could not run
    std::vector<std::wstring> tooLargeFiles;  // files passed over as larger than any export
    std::vector<std::wstring> unreadableFiles;  // files with an export's name that could not be read
    // Totals in ten-thousandths per currency code, by code; a total without a code comes last.
    std::vector<std::pair<std::wstring, int64_t>> totals;
};

// An amount in ten-thousandths as text with two decimals, rounded half away from zero, its
// integer digits grouped by three: 1234567800 gives "123 456,78" with a space as separator.
std::wstring FormatSummaryAmount(int64_t tenThousandths, const AmountFormat& format);

// The line's text.
std::wstring SelectionSummaryText(const SelectionCounts& counts, const AmountFormat& format);

// What the summary asks of a ticked record beyond its amount; an empty function answers no.
struct RecordFlags {
    std::function<bool(size_t)> sent;
    std::function<bool(size_t)> maybeSent;  // asked only of a record that is not sent
    std::function<bool(size_t)> error;
    std::function<bool(size_t)> warning;
    std::function<bool(size_t)> hidden;
};

// Counts the ticks of a list. The amounts and currencies are read once per list, at the first
// count that finds a ticked record, so that a click costs one pass over the ticks.
class SelectionSummary {
public:
    // A new list: what was read of the former one goes.
    void Reset();
    SelectionCounts Count(const ReceivableRecords& records, wchar_t decimalSeparator, const RecordFlags& flags);

private:
    void Prepare(const ReceivableRecords& records, wchar_t decimalSeparator);

    static constexpr uint32_t kUnreadable = UINT32_MAX;
    bool prepared_ = false;
    std::vector<int64_t> amounts_;      // per record, in ten-thousandths
    std::vector<uint32_t> currencies_;  // per record: index in codes_, or kUnreadable
    std::vector<std::wstring> codes_;
};

}  // namespace pelmora
