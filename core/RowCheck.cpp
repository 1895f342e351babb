/*
 * Checks each receivable record against the export's field rules and keeps only one error bit and
 * one warning bit per record. RowChecks::Run makes a pass over the list with sentences switched
 * off, then a second pass that flags every record sharing its VS and customer with another record,
 * then counts the flagged records. Issues runs the same RecordChecker again for a single record,
 * this time with a reasons vector, so the Czech sentences are built only for the row whose tooltip
 * is shown. RowCheckWorker runs Run on a Worker, and Take moves the result out, marking it failed
 * when the work threw.
 */
#include "core/RowCheck.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "core/Error.h"
#include "core/ScopeExit.h"

namespace pelmora {
namespace {

// Bits of the per-record flag byte: errors and warnings are kept apart, so one record can carry
// both.
constexpr uint8_t kErrorFlag = 1;
constexpr uint8_t kWarningFlag = 2;

// The name of a column in a sentence: its caption; the hidden place has none on screen.
std::wstring FieldName(int column) {
    if (column == kColMistoPrijemce)
        return L"M\u00EDsto p\u0159\u00EDjemce";
    return std::wstring(kReceivableColumnCaptions[column]);
}

std::wstring Quote(std::wstring_view text) {
    return L"\u201E" + std::wstring(text) + L"\u201C";
}

bool AllDigits(std::wstring_view text) {
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

bool IsAscii(std::wstring_view text) {
    for (const wchar_t c : text) {
        if (static_cast<unsigned long>(c) >= 0x80)
            return false;
    }
    return true;
}

// "1 znak", "3 znaky", "25 znaků"; of digits "1 číslici", "3 číslice", "25 číslic".
std::wstring CountOf(size_t n, bool digits) {
    const wchar_t* word;
    if (n == 1)
        word = digits ? L"\u010D\u00EDslici" : L"znak";
    else if (n >= 2 && n <= 4)
        word = digits ? L"\u010D\u00EDslice" : L"znaky";
    else
        word = digits ? L"\u010D\u00EDslic" : L"znak\u016F";
    return std::to_wstring(n) + L" " + word;
}

// "se zapíše posledních 20" / "se zapíšou poslední 3" (first: "prvních", "první").
std::wstring KeptPart(size_t n, bool last) {
    if (n >= 2 && n <= 4)
        return std::wstring(L"se zap\u00ED\u0161ou ") + (last ? L"posledn\u00ED " : L"prvn\u00ED ") +
               std::to_wstring(n);
    return std::wstring(L"se zap\u00ED\u0161e ") + (last ? L"posledn\u00EDch " : L"prvn\u00EDch ") + std::to_wstring(n);
}

// The text as the file would hold it when the code page lacks some of its characters: "?" for each.
std::wstring AsWritten(std::wstring_view text, const AnsiFits& fits) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (static_cast<unsigned long>(c) < 0x80)
            continue;
        // Without a fits function, every character above U+007F is written as "?".
        if (!fits || !fits(std::wstring_view(&c, 1)))
            c = L'?';
    }
    return out;
}

// The customer a record belongs to: its IČO, or its name where it has none.
std::wstring_view Customer(const ReceivableRecords& records, size_t record) {
    const std::wstring_view ico = records.Text(record, kColICOPr);
    return ico.empty() ? records.Text(record, kColNazevPr) : ico;
}

// A hash of a record's VS and customer (FNV-1a over both, apart), for finding the same pair twice.
uint64_t VsCustomerHash(std::wstring_view vs, std::wstring_view customer) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto add = [&h](std::wstring_view text) {
        for (const wchar_t c : text) {
            h ^= static_cast<uint64_t>(c);
            h *= 0x100000001B3ull;
        }
        h ^= 0xFFFF;  // no character: the two texts can't run into each other
        h *= 0x100000001B3ull;
    };
    add(vs);
    add(customer);
    return h;
}

// Checks one record field by field with the export's own rules. With reasons null only the kinds
// found are returned (bit 0 error, bit 1 warning), and no sentence is made.
class RecordChecker {
public:
    // One checker is built per run or tooltip and reused across records, so the date parser is
    // made from the locale only once.
    explicit RecordChecker(const RowCheckRules& rules) : rules_(rules), dates_(rules.locale) {}

    // flags_ and reasons_ are reset on each call, which lets Run call this once per record on the
    // same checker.
    uint8_t Check(const ReceivableRecords& records, size_t record, std::vector<RowIssue>* reasons) {
        flags_ = 0;
        reasons_ = reasons;
        for (const ExportRecordField& field : kExportRecordFields)
            CheckField(field, records.Text(record, field.column));
        CheckVs(records.Text(record, kColVS));
        CheckIco(records.Text(record, kColICOPr));
        return flags_;
    }

private:
    // The flag bit is set even when no sentence is wanted, which is how Run learns the kinds found
    // without building any text.
    void Add(RowIssueKind kind, int column, std::wstring text) {
        flags_ |= kind == RowIssueKind::Error ? kErrorFlag : kWarningFlag;
        if (reasons_)
            reasons_->push_back(RowIssue{kind, column, std::move(text)});
    }
    bool Wanted() const { return reasons_ != nullptr; }

    void CheckField(const ExportRecordField& field, std::wstring_view text) {
        try {
            // Writes the field as the export would into value_, which the rule checks below read;
            // on a conversion error the other checks of this field are skipped.
            ExportFieldValue(field, text, dates_, rules_.locale, rules_.toAnsi, value_);
        } catch (const ConversionError&) {
            const bool date = field.rule == ExportFieldRule::Date;
            Add(RowIssueKind::Error, field.column,
                Wanted() ? FieldName(field.column) + L" " + Quote(text) +
                               (date ? L" nen\u00ED datum" : L" nen\u00ED \u010D\u00EDslo") +
                               L", export se na tomto \u0159\u00E1dku zastav\u00ED."
                         : std::wstring());
            return;
        }
        switch (field.rule) {
            case ExportFieldRule::ZerosLeft:
            case ExportFieldRule::SpacesRight:
                CheckText(field, text);
                break;
            case ExportFieldRule::Date:
                // Only the due-date column is compared with today, and an empty value (no date) is
                // not checked.
                if (field.column == kColSplatnost && !value_.empty()) {
                    // value_: "yyyymmdd" as the writer puts it.
                    auto number = [this](size_t from, size_t length) {
                        int n = 0;
                        // Reads value_ as a run of decimal digits: number(0, 4) is the year,
                        // number(4, 2) the month, number(6, 2) the day.
                        for (size_t i = from; i < from + length; ++i)
                            n = n * 10 + (value_[i] - '0');
                        return n;
                    };
                    const CalendarDate due{number(0, 4), number(4, 2), number(6, 2)};
                    if (due < rules_.today)
                        Add(RowIssueKind::Warning, field.column,
                            Wanted() ? L"Splatnost " + std::wstring(text) +
                                           L" u\u017E uplynula: faktor pohled\u00E1vku po splatnosti obvykle "
                                           L"nep\u0159ijme."
                                     : std::wstring());
                }
                break;
            case ExportFieldRule::Amount:
                CheckAmount(field, text);
                break;
        }
    }

    void CheckText(const ExportRecordField& field, std::wstring_view text) {
        // IsAscii comes first, so fits is only called for texts with a character above U+007F, as
        // AnsiFits expects.
        if (!IsAscii(text) && (!rules_.fits || !rules_.fits(text))) {
            Add(RowIssueKind::Error, field.column,
                Wanted() ? FieldName(field.column) + L" " + Quote(text) +
                               L" obsahuje znak, kter\u00FD k\u00F3dov\u00E1 str\u00E1nka souboru nem\u00E1, do "
                               L"souboru se zap\u00ED\u0161e " +
                               Quote(AsWritten(text, rules_.fits)) + L"."
                         : std::wstring());
        }
        // The place is the customer's town, of which the record holds by design its first three
        // letters: cutting it is the file's way, not a fault of the row.
        if (value_.size() <= field.width || field.column == kColMistoPrijemce)
            return;
        // With no reasons wanted, the cut only needs to raise the error bit.
        if (!Wanted()) {
            flags_ |= kErrorFlag;
            return;
        }
        // A code page of one byte per character: the kept bytes are the kept characters.
        const bool last = field.rule == ExportFieldRule::ZerosLeft;
        // For example, with width 10, a 12-digit text in a ZerosLeft field keeps text.substr(2),
        // its last ten; a SpacesRight field keeps the first ten. std::min covers a text that is
        // shorter than the width.
        const std::wstring_view kept =
            last ? text.substr(text.size() - std::min(text.size(), field.width)) : text.substr(0, field.width);
        // That example reads "má 12 číslic, do souboru se zapíše posledních 10: „…“", because 12
        // falls in CountOf's plural-of-five form and 10 in KeptPart's.
        Add(RowIssueKind::Error, field.column,
            FieldName(field.column) + L" m\u00E1 " + CountOf(text.size(), AllDigits(text)) + L", do souboru " +
                KeptPart(field.width, last) + L": " + Quote(AsWritten(kept, rules_.fits)) + L".");
    }

    void CheckAmount(const ExportRecordField& field, std::wstring_view text) {
        // value_: the sign, then the hundredths as the platform writes them.
        const std::string_view digits = std::string_view(value_).substr(1);
        bool whole = true;
        for (const char c : digits)
            whole = whole && c >= '0' && c <= '9';
        // One place of the width holds the sign, so at most width − 1 digits fit; a non-digit such
        // as an exponent letter or separator also makes the amount unwritable.
        if (!whole || digits.size() > field.width - 1) {
            if (!Wanted()) {
                flags_ |= kErrorFlag;
            } else {
                // Rebuilds what the file keeps. With width 5 and value_ "+123456", written starts
                // as "00000", takes '+' at [0], and n = 4 puts "3456" into places 1 to 4, giving
                // "+3456".
                std::string written(field.width, '0');
                written[0] = value_[0];
                const size_t n = std::min(digits.size(), field.width - 1);
                written.replace(field.width - n, n, digits.substr(digits.size() - n));
                std::wstring shown;  // ASCII but for a separator outside it
                for (const char c : written)
                    shown +=
                        static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : rules_.locale.decimalSeparator;
                // An exponent, or plain digits that are too many, mean the size is out of range;
                // any other non-digit is put down to extra decimal places.
                std::wstring reason =
                    digits.find_first_of("Ee") != std::string_view::npos || (whole && digits.size() > field.width - 1)
                        ? L" je p\u0159\u00EDli\u0161 velk\u00E1 nebo mal\u00E1 \u010D\u00E1stka"
                        : L" m\u00E1 v\u00EDc ne\u017E dv\u011B desetinn\u00E1 m\u00EDsta";
                Add(RowIssueKind::Error, field.column,
                    FieldName(field.column) + L" " + Quote(text) + reason + L", do souboru se zap\u00ED\u0161e " +
                        Quote(shown) + L".");
            }
        }
        // Only the total column is warned about; a minus sign with nothing but zero digits is
        // reported as a zero amount.
        if (value_[0] == '-' && field.column == kColCelkem) {
            const bool zero = digits.find_first_not_of("0") == std::string_view::npos;
            Add(RowIssueKind::Warning, field.column,
                Wanted() ? FieldName(field.column) + L" " + Quote(text) +
                               (zero ? L" je nulov\u00E9" : L" je z\u00E1porn\u00E9 (dobropis)") +
                               L": faktor takovou pohled\u00E1vku obvykle nep\u0159ijme."
                         : std::wstring());
        }
    }

    // An empty VS is an error here and is also kept out of the duplicate search in Run and Issues.
    void CheckVs(std::wstring_view vs) {
        if (vs.empty()) {
            Add(RowIssueKind::Error, kColVS,
                Wanted() ? L"VS chyb\u00ED: do souboru se zap\u00ED\u0161e sam\u00E9 nuly." : std::wstring());
        } else if (!AllDigits(vs)) {
            Add(RowIssueKind::Error, kColVS,
                Wanted() ? L"VS " + Quote(vs) + L" obsahuje jin\u00E9 znaky ne\u017E \u010D\u00EDslice."
                         : std::wstring());
        }
    }

    void CheckIco(std::wstring_view ico) {
        if (ico.empty()) {
            Add(RowIssueKind::Warning, kColICOPr,
                Wanted() ? L"Chyb\u00ED I\u010CO odb\u011Bratele: do souboru se zap\u00ED\u0161e 00000000."
                         : std::wstring());
        } else if (!AllDigits(ico)) {
            Add(RowIssueKind::Error, kColICOPr,
                Wanted() ? L"I\u010CO " + Quote(ico) + L" obsahuje jin\u00E9 znaky ne\u017E \u010D\u00EDslice."
                         : std::wstring());
        }
    }

    const RowCheckRules& rules_;
    ShortDateParser dates_;
    std::string value_;
    uint8_t flags_ = 0;
    std::vector<RowIssue>* reasons_ = nullptr;
};

}  // namespace

void RowChecks::Run(const ReceivableRecords& records, const RowCheckRules& rules, const std::atomic<bool>* cancel) {
    Clear();
    const size_t count = records.RecordCount();
    flags_.assign(count, 0);
    RecordChecker checker(rules);
    for (size_t r = 0; r < count; ++r) {
        // The cancel flag is read only every 4096 records, so the loop stays cheap; a cancelled
        // run leaves flags_ empty, and every HasError and HasWarning then answers false.
        if (cancel && r % 4096 == 0 && cancel->load(std::memory_order_relaxed)) {
            Clear();
            return;
        }
        flags_[r] = checker.Check(records, r, nullptr);
    }

    // The same VS for the same customer more than once: every such record gets the warning. The
    // records are ordered by their pair's hash; only records of equal hashes are compared.
    std::vector<std::pair<uint64_t, uint32_t>> pairs;
    pairs.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        const std::wstring_view vs = records.Text(r, kColVS);
        if (!vs.empty())
            pairs.emplace_back(VsCustomerHash(vs, Customer(records, r)), static_cast<uint32_t>(r));
    }
    // Sorting by hash, then by record index, brings the records of each VS and customer pair next
    // to each other unless another pair shares the hash.
    std::sort(pairs.begin(), pairs.end());
    for (size_t i = 0; i < pairs.size();) {
        size_t end = i + 1;
        while (end < pairs.size() && pairs[end].first == pairs[i].first)
            ++end;
        // In a group of two, the one adjacent comparison below already checks the whole group, so
        // no sort is needed.
        if (end - i > 2) {  // equal hashes of different pairs are rare, but come apart here
            std::sort(pairs.begin() + i, pairs.begin() + end, [&records](const auto& a, const auto& b) {
                const int vs = records.Text(a.second, kColVS).compare(records.Text(b.second, kColVS));
                return vs != 0 ? vs < 0 : Customer(records, a.second) < Customer(records, b.second);
            });
        }
        // Comparing neighbours is enough after the sort: in a run of three equal pairs, the
        // comparisons a–b and b–c mark all three.
        for (size_t a = i; a + 1 < end; ++a) {
            const size_t ra = pairs[a].second, rb = pairs[a + 1].second;
            if (records.Text(ra, kColVS) == records.Text(rb, kColVS) &&
                Customer(records, ra) == Customer(records, rb)) {
                flags_[ra] |= kWarningFlag;
                flags_[rb] |= kWarningFlag;
            }
        }
        i = end;
    }
    // These count records, not reasons: a record with two errors adds one to errors_.
    for (const uint8_t f : flags_) {
        errors_ += (f & kErrorFlag) ? 1 : 0;
        warnings_ += (f & kWarningFlag) ? 1 : 0;
    }
}

void RowChecks::Clear() {
    flags_.clear();
    errors_ = 0;
    warnings_ = 0;
    // Clearing also drops an earlier failure, so a new Run starts unfailed.
    failed_ = false;
}

void RowChecks::SetFailed() {
    Clear();
    // The capacity is released too, since a failure may come from running out of memory.
    flags_.shrink_to_fit();
    failed_ = true;
}

bool RowChecks::HasError(size_t record) const {
    return record < flags_.size() && (flags_[record] & kErrorFlag) != 0;
}

bool RowChecks::HasWarning(size_t record) const {
    return record < flags_.size() && (flags_[record] & kWarningFlag) != 0;
}

size_t RowChecks::ErrorCount() const {
    return errors_;
}

size_t RowChecks::WarningCount() const {
    return warnings_;
}

std::vector<RowIssue> RowChecks::Issues(const ReceivableRecords& records,
                                        size_t record,
                                        const RowCheckRules& rules) const {
    std::vector<RowIssue> issues;
    // A record with no flag bit gets no sentences, and the checker is not run again; this also
    // covers a cancelled or failed check.
    if (record >= records.RecordCount() || record >= flags_.size() || flags_[record] == 0)
        return issues;
    RecordChecker(rules).Check(records, record, &issues);

    const std::wstring_view vs = records.Text(record, kColVS);
    if (!vs.empty()) {
        const std::wstring_view customer = Customer(records, record);
        for (size_t r = 0; r < records.RecordCount(); ++r) {
            // Only the first other record with the same VS and customer is named, and the break
            // stops the scan, so a record gets one such warning however many copies exist.
            if (r == record || records.Text(r, kColVS) != vs || Customer(records, r) != customer)
                continue;
            const std::wstring_view doklad = records.Text(r, kColDoklad);
            issues.push_back(
                RowIssue{RowIssueKind::Warning, kColVS,
                         L"VS " + std::wstring(vs) + L" m\u00E1 tento odb\u011Bratel i na jin\u00E9m \u0159\u00E1dku" +
                             (doklad.empty() ? std::wstring() : L" (doklad " + std::wstring(doklad) + L")") +
                             L": faktor p\u0159ijme jen jeden."});
            break;
        }
    }
    // Errors first, each kind in the order of the fields in the record.
    const auto position = [](int column) {
        for (const ExportRecordField& field : kExportRecordFields) {
            if (field.column == column)
                return field.position;
        }
        return kReceivableRecordLength;
    };
    // The stable sort keeps the order in which the checker added reasons that have the same kind
    // and column.
    std::stable_sort(issues.begin(), issues.end(), [&](const RowIssue& a, const RowIssue& b) {
        if (a.kind != b.kind)
            return a.kind == RowIssueKind::Error;
        return position(a.column) < position(b.column);
    });
    return issues;
}

std::wstring RowChecks::TipText(const ReceivableRecords& records, size_t record, const RowCheckRules& rules) const {
    std::wstring text;
    for (const RowIssue& issue : Issues(records, record, rules)) {
        if (!text.empty())
            text += L"\r\n";
        text += issue.kind == RowIssueKind::Error ? L"Chyba: " : L"Upozorn\u011Bn\u00ED: ";
        text += issue.text;
    }
    return text;
}

RowCheckWorker::~RowCheckWorker() {
    // Stopping here ends the work before result_ and worker_ are destroyed, since the lambda uses
    // this.
    Stop();
}

void RowCheckWorker::Start(const ReceivableRecords& records, RowCheckRules rules, std::function<void()> onDone) {
    // An earlier run is stopped first, because it would write into the same result_.
    Stop();
    result_.Clear();
    worker_.Start(
        [this, &records, rules = std::move(rules), onDone = std::move(onDone)](const std::atomic<bool>& cancel) {
            // Told also when the check throws: the list then takes the failure.
            const auto done = MakeScopeExit([&] {
                // A run that was told to stop does not call onDone; an exception thrown by onDone
                // is swallowed, so it cannot escape on the worker.
                if (!cancel && onDone) {
                    try {
                        onDone();
                    } catch (...) {
                    }
                }
            });
            result_.Run(records, rules, &cancel);
        });
}

void RowCheckWorker::Stop() {
    worker_.Stop();
}

RowChecks RowCheckWorker::Take() {
    // A non-null result from Wait is taken to mean that the check threw, so the taken result is
    // marked failed instead of showing partial flags.
    const bool failed = worker_.Wait() != nullptr;
    RowChecks taken = std::move(result_);
    // Puts the moved-from result_ back into a known empty state before any later Start.
    result_.Clear();
    if (failed)
        taken.SetFailed();
    return taken;
}

}  // namespace pelmora
