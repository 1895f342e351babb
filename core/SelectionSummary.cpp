/*
 * Turns the ticked records of a list into the summary line. SelectionSummary::Count walks the
 * ticks, asks the caller's flag functions about each one, and adds each readable amount to a total
 * for its currency. SelectionSummaryText then writes those counts out, formatting each total with
 * FormatSummaryAmount. Prepare parses the amounts and currency codes once per list and keeps them
 * per record in amounts_ and currencies_, so Reset must be called when the list changes.
 */
#include "core/SelectionSummary.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/LocaleText.h"

namespace pelmora {
namespace {

// "již odeslaná" for one, "odeslané" for two to four, "odeslaných" for more.
const wchar_t* SentWord(size_t n) {
    // Only called with a count above zero, so the last form covers five and more.
    if (n == 1)
        return L"odeslan\u00E1";
    if (n >= 2 && n <= 4)
        return L"odeslan\u00E9";
    return L"odeslan\u00FDch";
}

// "1 skrytá", "2 skryté", "5 skrytých".
const wchar_t* HiddenWord(size_t n) {
    if (n == 1)
        return L"skryt\u00E1";
    if (n >= 2 && n <= 4)
        return L"skryt\u00E9";
    return L"skryt\u00FDch";
}

}  // namespace

std::wstring FormatSummaryAmount(int64_t tenThousandths, const AmountFormat& format) {
    const bool negative = tenThousandths < 0;
    // In unsigned arithmetic, so that the smallest value has a magnitude too.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
    // Rounding happens on the magnitude, which makes it half away from zero once the sign is put
    // back. For example, -1234567850 gives 12345679 hundredths and prints "-123 456,79".
    const uint64_t hundredths = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    const std::wstring digits = std::to_wstring(hundredths / 100);
    std::wstring text;
    // A negative amount that rounds to zero, such as -49, prints "0,00" with no minus sign.
    if (negative && hundredths != 0)
        text += L'-';
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that starts a group of three, counted from the right.
        // For "1234567" it goes before indices 1 and 4, giving "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += format.thousandsSeparator;
        text += digits[i];
    }
    const unsigned cents = static_cast<unsigned>(hundredths % 100);
    text += format.decimalSeparator;
    text += static_cast<wchar_t>(L'0' + cents / 10);
    text += static_cast<wchar_t>(L'0' + cents % 10);
    return text;
}

std::wstring SelectionSummaryText(const SelectionCounts& counts, const AmountFormat& format) {
    std::wstring text = L"Vybr\u00E1no " + std::to_wstring(counts.ticked) + L" z " + std::to_wstring(counts.records);
    const std::wstring dot = L" \u00B7 ";
    for (const auto& [code, total] : counts.totals) {
        text += dot + FormatSummaryAmount(total, format);
        if (!code.empty())
            text += L" " + code;
    }
    // One "z toho" covers both counts, and the comma below joins them only when both are nonzero.
    if (counts.sent || counts.maybeSent)
        text += dot + L"z toho ";
    if (counts.sent)
        text += std::to_wstring(counts.sent) + L" ji\u017E " + SentWord(counts.sent);
    if (counts.sent && counts.maybeSent)
        text += L", ";
    if (counts.maybeSent)
        text += std::to_wstring(counts.maybeSent) + L" mo\u017En\u00E1 " + SentWord(counts.maybeSent);
    if (counts.sentUnknown) {
        text += dot + L"odeslan\u00E9 nelze zjistit";
        if (!counts.sentUnknownReason.empty())
            text += L" (" + counts.sentUnknownReason + L")";
    }
    if (!counts.tooLargeFiles.empty()) {
        const bool one = counts.tooLargeFiles.size() == 1;
        text += dot + (one ? L"p\u0159esko\u010Den p\u0159\u00EDli\u0161 velk\u00FD soubor "
                           : L"p\u0159esko\u010Deny p\u0159\u00EDli\u0161 velk\u00E9 soubory ");
        for (size_t i = 0; i < counts.tooLargeFiles.size(); ++i)
            text += (i ? L", " : L"") + counts.tooLargeFiles[i];
    }
    if (!counts.unreadableFiles.empty()) {
        // "nelze přečíst 0101DF.DAT", "nelze přečíst 2 soubory: …", "nelze přečíst 5 souborů: …"
        const size_t n = counts.unreadableFiles.size();
        text += dot + L"nelze p\u0159e\u010D\u00EDst ";
        // A single file is named without a count; two to four files take one plural form, and five
        // or more take the other.
        if (n > 1)
            text += std::to_wstring(n) + (n < 5 ? L" soubory: " : L" soubor\u016F: ");
        for (size_t i = 0; i < n; ++i)
            text += (i ? L", " : L"") + counts.unreadableFiles[i];
    }
    if (counts.unreadable)
        text += dot + std::to_wstring(counts.unreadable) + L" s ne\u010Ditelnou \u010D\u00E1stkou";
    if (counts.checkFailed)
        text += dot + L"kontrola \u0159\u00E1dk\u016F neprob\u011Bhla";
    if (counts.withError)
        text += dot + std::to_wstring(counts.withError) + L" s chybou";
    if (counts.withWarning)
        text += dot + std::to_wstring(counts.withWarning) + L" s upozorn\u011Bn\u00EDm";
    if (counts.hidden)
        text += dot + std::to_wstring(counts.hidden) + L" " + HiddenWord(counts.hidden);
    return text;
}

void SelectionSummary::Reset() {
    prepared_ = false;
    amounts_.clear();
    currencies_.clear();
    codes_.clear();
}

void SelectionSummary::Prepare(const ReceivableRecords& records, wchar_t decimalSeparator) {
    // A record whose amount doesn't parse keeps amount 0 and currency kUnreadable, so Count counts
    // it but adds nothing.
    const size_t count = records.RecordCount();
    amounts_.assign(count, 0);
    currencies_.assign(count, kUnreadable);
    codes_.clear();
    // The keys are views into the records' texts and are only used during this call; codes_ holds
    // its own copies.
    std::unordered_map<std::wstring_view, uint32_t> ids;
    for (size_t r = 0; r < count; ++r) {
        const std::optional<double> value = TryParseLocaleNumber(records.Text(r, kColCelkemKUhrade), decimalSeparator);
        // Beyond about 9E14 ten-thousandths would no longer fit: such a text is not read either.
        if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9e14)
            continue;
        amounts_[r] = std::llround(*value * 10000);
        const std::wstring_view code = records.Text(r, kColMena);
        // Each new code is offered the next index, codes_.size(), and only a new code keeps it and
        // is appended. This keeps the ids dense indices into codes_. An empty code counts as a
        // currency of its own.
        auto [it, added] = ids.try_emplace(code, static_cast<uint32_t>(codes_.size()));
        if (added)
            codes_.emplace_back(code);
        currencies_[r] = it->second;
    }
    prepared_ = true;
}

SelectionCounts SelectionSummary::Count(const ReceivableRecords& records,
                                        wchar_t decimalSeparator,
                                        const RecordFlags& flags) {
    SelectionCounts counts;
    counts.records = records.RecordCount();
    std::vector<int64_t> totals;
    std::vector<bool> used;
    for (size_t r = 0; r < counts.records; ++r) {
        if (!records.IsTicked(r))
            continue;
        // Parsing waits for the first ticked record, so a list with no ticks is never read. A
        // changed record count forces a new parse, but a new list of the same size is noticed only
        // after Reset.
        if (!prepared_ || amounts_.size() != counts.records)
            Prepare(records, decimalSeparator);
        // Sized after Prepare, because only then is the number of codes known.
        if (totals.empty()) {
            totals.assign(codes_.size(), 0);
            used.assign(codes_.size(), false);
        }
        ++counts.ticked;
        // A record found sent is not asked whether it may be sent, so each record adds to at most
        // one of the two counts.
        if (flags.sent && flags.sent(r))
            ++counts.sent;
        else if (flags.maybeSent && flags.maybeSent(r))
            ++counts.maybeSent;
        if (flags.error && flags.error(r))
            ++counts.withError;
        if (flags.warning && flags.warning(r))
            ++counts.withWarning;
        if (flags.hidden && flags.hidden(r))
            ++counts.hidden;
        const uint32_t currency = currencies_[r];
        if (currency == kUnreadable) {
            ++counts.unreadable;
            continue;
        }
        // A sum beyond the range would wrap round: the amount that would take it there is
        // counted as one that can't be read, and added to nothing.
        int64_t sum = 0;
        if (__builtin_add_overflow(totals[currency], amounts_[r], &sum)) {
            ++counts.unreadable;
            continue;
        }
        totals[currency] = sum;
        used[currency] = true;
    }
    // Only currencies that received an amount are listed. A total can still be 0 when the amounts
    // cancel out.
    for (size_t i = 0; i < totals.size(); ++i) {
        if (used[i])
            counts.totals.emplace_back(codes_[i], totals[i]);
    }
    // Codes sort ascending, with the empty code last: "", "EUR", "CZK" become "CZK", "EUR", "".
    std::sort(counts.totals.begin(), counts.totals.end(), [](const auto& a, const auto& b) {
        if (a.first.empty() != b.first.empty())
            return b.first.empty();
        return a.first < b.first;
    });
    return counts;
}

}  // namespace pelmora
