#pragma once
// The check of every row of the list before it is sent: what the export would make of the row's
// fields, by the export's own field rules (kExportRecordFields), and what factoring companies
// usually refuse.
//   - An error ("chyba"): the file would carry cut, changed or unreadable data, or the export
//     would stop at this row.
//   - A warning ("upozornění"): the row exports as it stands, but a factor is likely to refuse it.
// The check runs once when the list loads; the reasons' sentences are made only for the row whose
// tooltip is shown.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExportFormat.h"
#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"
#include "core/Worker.h"

namespace pelmora {

// Whether every character of a text stands in the ANSI code page as itself (the Windows side:
// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS and the used-default flag). Only called for texts
// with a character above U+007F.
using AnsiFits = std::function<bool(std::wstring_view)>;

// What the check compares with: the export's locale and code page, and the program's today.
struct RowCheckRules {
    LocaleFormat locale;
    AnsiConverter toAnsi;  // as the export converts
    AnsiFits fits;         // none: every character above U+007F counts as outside the code page
    CalendarDate today;    // a due date before it is past
};

enum class RowIssueKind : uint8_t { Error, Warning };

// One reason, for the tooltip: its kind, the column it is about (-1: the row as a whole) and a
// short Czech sentence naming the field and what the file would hold.
struct RowIssue {
    RowIssueKind kind;
    int column;
    std::wstring text;
};

class RowChecks {
public:
    // Checks every record of the list; what was found of an earlier list goes. A cancel that turns
    // true stops it early, with nothing found.
    void Run(const ReceivableRecords& records, const RowCheckRules& rules, const std::atomic<bool>* cancel = nullptr);
    void Clear();
    // The check could not run to its end (it ran out of memory, a text could not be converted):
    // nothing is marked, and the list says that the check did not run.
    void SetFailed();
    bool Failed() const { return failed_; }

    bool HasError(size_t record) const;
    bool HasWarning(size_t record) const;
    size_t ErrorCount() const;    // records with at least one error
    size_t WarningCount() const;  // records with at least one warning

    // Every reason of a record, errors first, in the record's field order; none before the check
    // has run. records and rules are the ones the check ran with.
    std::vector<RowIssue> Issues(const ReceivableRecords& records, size_t record, const RowCheckRules& rules) const;
    // The tooltip's lines for a record: "Chyba: …" and "Upozornění: …", one per reason, joined by
    // line breaks; empty for a record without a reason.
    std::wstring TipText(const ReceivableRecords& records, size_t record, const RowCheckRules& rules) const;

private:
    std::vector<uint8_t> flags_;  // per record: bit 0 error, bit 1 warning
    size_t errors_ = 0;
    size_t warnings_ = 0;
    bool failed_ = false;
};

// Runs the check of a list away from the user-interface thread, so that loading the list does not
// wait for it.
class RowCheckWorker {
public:
    RowCheckWorker() = default;
    ~RowCheckWorker();
    RowCheckWorker(const RowCheckWorker&) = delete;
    RowCheckWorker& operator=(const RowCheckWorker&) = delete;

    // records must stay unchanged (apart from ticks) while the worker runs. onDone runs on the
    // worker when the check is done, also when it failed.
    void Start(const ReceivableRecords& records, RowCheckRules rules, std::function<void()> onDone);
    // Tells the worker to stop and waits for it; nothing is taken afterwards.
    void Stop();
    bool Started() const { return worker_.Started(); }
    // Waits for the worker and gives what the check found; a check that threw gives a failed one.
    RowChecks Take();

private:
    RowChecks result_;
    Worker worker_;  // last: it goes first, with its work, while result_ still exists
};

}  // namespace pelmora
