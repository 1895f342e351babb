#pragma once
// The register of sent export files. The program keeps no register of its own: the export files
// beside it are the register. Each file of the open company gives one row: its name and day, how
// many receivable records it holds, their totals ("Celkem") per currency and how many distinct
// customers they go to. Everything comes from the records' keys, which hold the total, the
// currency and the customer's IČO as the record has them (kExportKeyFields).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
};

// A total field of a record as the export writes it (16 bytes: "+" above zero, else "-", then the
// hundredths right-justified with "0", e.g. "+0000000001012,5"), in ten-thousandths rounded half
// away from zero; false for a field that is not such an amount.
bool ReadExportAmount(std::string_view field, int64_t& tenThousandths);

// The rows of the company whose header carries icoField, newest first: by day, then by the
// file's number within the day, then by name, each descending. Too-large files and files of
// other companies or without a header are left out.
std::vector<RegisterRow> BuildRegisterRows(const std::vector<FoundExportFile>& found, std::string_view icoField);

// The "Celkem" column of a row, e.g. "1 510,13 EUR · 99,90 CZK", and " · nečitelné částky: N" at
// the end when some totals can't be read.
std::wstring RegisterTotalText(const RegisterRow& row, const AmountFormat& format);

}  // namespace pelmora
