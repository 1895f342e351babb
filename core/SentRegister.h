#pragma once
// The register of sent export files. The program keeps no register of its own: the export files
// beside it are the register. Each file of the open company gives one row: its name and day, how
// many receivable records it holds, their totals ("Celkem") per currency and how many distinct
// customers they go to. Everything comes from the records' keys, which hold the total, the
// currency and the customer's IČO as the record has them (kExportKeyFields).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ExportFormat.h"
#include "core/ReceivableRecords.h"
#include "core/SelectionSummary.h"
#include "core/SentExports.h"

namespace pelmora {

struct RegisterRow {
    SentFile file;
    size_t records = 0;  // complete receivable records
    // The sum of the records' totals per currency code, in ten-thousandths (as the selection
    // summary counts), by code; a total without a code comes last.
    std::vector<std::pair<std::wstring, int64_t>> totals;
    // Records whose total can't be read (not "+"/"-" and digits with at most one decimal
    // separator, or a sum beyond int64): counted in records, added to no total.
    size_t unreadable = 0;
    // Distinct customer IČO fields; a customer without IČO (written 00000000) is none.
    size_t customers = 0;
    // The file could not be read: nothing of it is known but its name and day.
    bool fileUnreadable = false;
};

// A total field of a record as the export writes it (16 bytes: "+" above zero, else "-", then the
// hundredths right-justified with "0", e.g. "+0000000001012,5"), in ten-thousandths rounded half
// away from zero; false for a field that is not such an amount.
bool ReadExportAmount(std::string_view field, int64_t& tenThousandths);

// Whether a's file is newer than b's: a later day, a higher number within the day, then a name
// that sorts later.
bool NewerFile(const RegisterRow& a, const RegisterRow& b);

// The rows of the company whose header carries icoField, newest first: by day, then by the
// file's number within the day, then by name, each descending. Too-large files and files of
// other companies or without a header are left out. A file that could not be read is listed
// whoever's it is (it can't be told until it is read), so that it can be withdrawn or its folder
// opened.
std::vector<RegisterRow> BuildRegisterRows(const std::vector<FoundExportFile>& found, std::string_view icoField);
// The same rows read from source file by file, each file's records counted and added up as they
// come, so that no file's keys are kept. A file that memory runs out in is listed as unreadable.
std::vector<RegisterRow> ReadRegisterRows(ExportFileSource& source, std::string_view icoField);

// The "Celkem" column of a row, e.g. "1 510,13 EUR · 99,90 CZK", and " · nečitelné částky: N" at
// the end when some totals can't be read.
std::wstring RegisterTotalText(const RegisterRow& row, const AmountFormat& format);

// Converts bytes of the ANSI code page back to text (the Windows side: MultiByteToWideChar with
// CP_ACP). Only called for bytes with one above 0x7F.
using AnsiDecoder = std::function<std::wstring(std::string_view)>;

// The export overview's rows for the receivable records of an export file, from their keys in the
// file's order (ReadExportFileKeys), each row ticked. A record that stands in the list (the same
// key, built by the export's rules) shows that row of the list, as the overview after the export
// showed it; records of one key take the list's rows of that key in their order. Any other record
// shows what it holds: VS and the customer's account without the zeros in front, KS with at least
// four digits, the dates, the total to its last nonzero decimal (at least two), the currency, the
// customer's IČO and bank code; an all-zero field is empty. Throws Error naming the file for a
// record whose date or total can't be read.
ReceivableTable ExportFileOverviewRows(const std::wstring& fileName,
                                       const std::vector<std::string>& keys,
                                       const ReceivableRecords& list,
                                       const LocaleFormat& locale,
                                       const AnsiConverter& toAnsi,
                                       const AnsiDecoder& fromAnsi);

}  // namespace pelmora
