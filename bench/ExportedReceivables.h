#pragma once
// The receivables of one export file of a company with years of exports, shared by the register's
// benchmarks: the native one (register_bench.cpp) and the one under Wine (register_winbench.cpp).
// File f of records each holds the receivables f * records to (f + 1) * records - 1, with mixed
// currencies (one in six without a code), credit notes, totals with and without hundredths (a few
// with a third decimal) and customers with and without IČO. Portable: no windows.h.
#include <cstddef>
#include <string>
#include <utility>

#include "core/ExportFormat.h"
#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"

namespace pelmora::bench {

// The locale the texts below are written in.
inline const LocaleFormat kExportedLocale{L',', L"d. M. yyyy"};
// The company whose files the register lists.
inline const TClient kExportingCompany{L"11223344", L"Dodavatel s.r.o.", L"19-2000145399", L"0100"};

inline ReceivableTable ExportedReceivables(size_t file, size_t records) {
    static const wchar_t* const kCurrencies[] = {L"CZK", L"CZK", L"CZK", L"EUR", L"USD", L""};
    ReceivableTable table;
    for (size_t i = 0; i < records; ++i) {
        const size_t n = file * records + i;
        ReceivableTable::Row row;
        row[kColDoklad] = L"FV-" + std::to_wstring(n);
        row[kColVS] = std::to_wstring(2008000000 + n);
        row[kColKS] = L"0308";
        row[kColVystaveno] = std::to_wstring(1 + n % 28) + L". " + std::to_wstring(1 + n % 12) + L". 2026";
        row[kColSplatnost] = L"28. 12. 2026";
        row[kColDatumDPH] = row[kColVystaveno];
        row[kColCelkem] = (n % 17 ? L"" : L"-") + std::to_wstring(n * 7 % 100000) +
                          (n % 3 ? L"," + std::to_wstring(n % 100) : L"") + (n % 50 ? L"" : L"5");
        row[kColCelkemKUhrade] = row[kColCelkem];
        row[kColMena] = kCurrencies[n % 6];
        row[kColICOPr] = n % 9 ? std::to_wstring(10000000 + n * 13 % 300) : L"";
        row[kColUcetPr] = L"123-4567890";
        row[kColKodPr] = L"0800";
        row[kColMistoPrijemce] = L"Brno";
        table.Add(std::move(row), true);
    }
    return table;
}

}  // namespace pelmora::bench
