#pragma once
// Turning the host's answers to the program's two statements into the receivables frame's
// records and the company's own details. Every value becomes text by the platform's
// variant-to-text conversion in the user's locale; a NULL becomes an empty text.
#include <oaidl.h>
#include <windows.h>

#include "core/ReceivableRecords.h"
#include "core/ReceivableStore.h"

namespace pelmora {

// The element of a receivables query row that fills a grid column (1 to 14): the query's k-th
// column stands at element 2k, and the VAT date (k = 4) and the due date (k = 5) trade places,
// so that the grid shows "Splatnost" (5) before "Datum DPH" (6).
int ReceivablesQueryElement(int gridColumn);

// Fills the store with count rows (none for a count of 0 or less), every record unticked.
// A row that the count promises and the array lacks, or that is not itself an array, or that
// lacks a column, is an error (HostError); the store is then left empty.
void LoadReceivableRows(ReceivableStore& store, const VARIANT& rows, LONG count);

// The company query's first row as TClient (elements 0, 2, 4 and 6); empty texts without a row.
TClient ClientFromCompanyRows(const VARIANT& rows, LONG count);

}  // namespace pelmora
