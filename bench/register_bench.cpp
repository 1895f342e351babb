// The register of sent export files for a company with years of exports: 1,300 files of 100
// records each, turned into the register's rows (and their "Celkem" texts), once from the read
// keys and once from the files' bytes in memory. Reading the files from disk is not measured here.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ExportedReceivables.h"
#include "core/SentRegister.h"
#include "tests/support/Cp1250.h"

using namespace pelmora;

namespace {

constexpr size_t kFiles = 1300;
constexpr size_t kRecordsPerFile = 100;
const TClient& kOwn = bench::kExportingCompany;
const AnsiConverter kCp1250 = [](std::wstring_view text) { return pelmora::test::ToCp1250(text); };

struct Company {
    std::vector<std::string> bytes;  // per file
    std::vector<FoundExportFile> found;
};

const Company& Files() {
    static const Company company = [] {
        Company c;
        for (size_t f = 0; f < kFiles; ++f) {
            c.bytes.push_back(BuildExportContent(kOwn, bench::ExportedReceivables(f, kRecordsPerFile),
                                                 bench::kExportedLocale, kCp1250));
            const int month = 1 + static_cast<int>(f % 12);
            const int day = 1 + static_cast<int>(f / 12 % 28);
            const long long number = static_cast<long long>(f / (12 * 28));
            FoundExportFile found;
            found.file = SentFile{L"file" + std::to_wstring(f), CalendarDate{2026, month, day}, number};
            found.content = *ReadExportFileKeys(c.bytes.back());
            c.found.push_back(std::move(found));
        }
        return c;
    }();
    return company;
}

const AmountFormat kAmounts{L',', L"\u00A0"};

size_t TextsOf(const std::vector<RegisterRow>& rows) {
    size_t length = 0;
    for (const RegisterRow& row : rows)
        length += RegisterTotalText(row, kAmounts).size();
    return length;
}

void BM_RegisterRowsFromKeys(benchmark::State& state) {
    const Company& company = Files();
    const std::string ico = ExportHeaderIcoField(kOwn, kCp1250);
    for (auto _ : state) {
        const std::vector<RegisterRow> rows = BuildRegisterRows(company.found, ico);
        benchmark::DoNotOptimize(TextsOf(rows));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFiles * kRecordsPerFile));
}
BENCHMARK(BM_RegisterRowsFromKeys)->Unit(benchmark::kMillisecond);

// What the worker does after the files are in memory: their keys read, then the rows.
void BM_RegisterRowsFromBytes(benchmark::State& state) {
    const Company& company = Files();
    const std::string ico = ExportHeaderIcoField(kOwn, kCp1250);
    for (auto _ : state) {
        std::vector<FoundExportFile> found(kFiles);
        for (size_t f = 0; f < kFiles; ++f) {
            found[f].file = company.found[f].file;
            found[f].content = *ReadExportFileKeys(company.bytes[f]);
        }
        const std::vector<RegisterRow> rows = BuildRegisterRows(found, ico);
        benchmark::DoNotOptimize(TextsOf(rows));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFiles * kRecordsPerFile));
}
BENCHMARK(BM_RegisterRowsFromBytes)->Unit(benchmark::kMillisecond);

}  // namespace
