// A large company: 100,000 ticked receivables exported, shown in the overview and laid out for
// printing, each beside the raw cost of the same work (writing the same bytes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/ExportFormat.h"
#include "core/ExportOverview.h"
#include "core/PrintLayout.h"
#include "core/RowCheck.h"
#include "tests/support/Cp1250.h"

using namespace pelmora;

namespace {

// The count of records in the shared table and of the records each benchmark reports.
constexpr size_t kRows = 100000;
const LocaleFormat kCzech{L',', L"d. M. yyyy"};
const TClient kOwn{L"11223344", L"Dodavatel s.r.o.", L"19-2000145399", L"0100"};

// Built once, on the first call, and shared by every benchmark below, so building 100,000 rows
// never falls inside a timed loop.
const ReceivableTable& Company() {
    static const ReceivableTable table = [] {
        ReceivableTable t;
        for (size_t i = 0; i < kRows; ++i) {
            // The day is 1 + (i + shift) % 28 and the month 1 + (i + shift) % 12, while the year,
            // 2000 + i % 25, ignores the shift; for example, i = 30 with shift 14 gives "17. 9.
            // 2005".
            auto date = [i](size_t shift) {
                return std::to_wstring(1 + (i + shift) % 28) + L". " + std::to_wstring(1 + (i + shift) % 12) + L". " +
                       std::to_wstring(2000 + i % 25);
            };
            ReceivableTable::Row row;
            row[kColDoklad] = L"FV-" + std::to_wstring(i);
            row[kColVS] = std::to_wstring(2008000000 + i);
            row[kColKS] = L"0308";
            row[kColVystaveno] = date(0);
            row[kColSplatnost] = date(14);
            // Every tenth row, where i % 10 == 0, is left without this date.
            row[kColDatumDPH] = i % 10 ? date(1) : L"";
            // Hundredths are added only when i is not a multiple of 3, and they are not
            // zero-padded: i = 4 gives "28,4", and i = 3 gives "21".
            row[kColCelkem] = std::to_wstring(i * 7 % 100000) + (i % 3 ? L"," + std::to_wstring(i % 100) : L"");
            row[kColCelkemKUhrade] = std::to_wstring(i * 3 % 50000) + L",5";
            row[kColMena] = L"CZK";
            row[kColNazevPr] = L"Odb\u011Bratel \u010D\u00EDslo " + std::to_wstring(i % 977);
            row[kColICOPr] = std::to_wstring(10000000 + i * 13 % 89999999);
            row[kColUcetPr] = L"123-" + std::to_wstring(4567890 + i);
            row[kColKodPr] = L"0800";
            row[kColMistoPrijemce] = i % 2 ? L"Brno" : L"Plze\u0148";
            t.Add(std::move(row), true);
        }
        return t;
    }();
    return table;
}

const AnsiConverter kCp1250 = [](std::wstring_view text) { return pelmora::test::ToCp1250(text); };

void BM_BuildExportContent(benchmark::State& state) {
    const ReceivableTable& table = Company();
    size_t bytes = 0;
    // Only the last iteration's size is kept, so the byte rate assumes every build gives the same
    // number of bytes, which holds for this unchanging table.
    for (auto _ : state) {
        std::string content = BuildExportContent(kOwn, table, kCzech, kCp1250);
        bytes = content.size();
        // Passing the buffer to DoNotOptimize keeps the compiler from dropping the build as
        // unused.
        benchmark::DoNotOptimize(content.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["records"] = static_cast<double>(kRows);
}
BENCHMARK(BM_BuildExportContent)->Unit(benchmark::kMillisecond);

// The same records as the export writes them: in pieces of 2 MB, one buffer reused.
void BM_ExportContentPieces(benchmark::State& state) {
    const ReceivableTable& table = Company();
    size_t bytes = 0;
    std::string piece;
    for (auto _ : state) {
        ExportContentPieces pieces(kOwn, table, kCzech, kCp1250);
        // Reset each iteration, so the byte rate counts a single pass over the records.
        bytes = 0;
        // Next refills the one reused buffer with at most 2 << 20 = 2,097,152 bytes and returns
        // false once the records are exhausted.
        while (pieces.Next(piece, size_t{2} << 20))
            bytes += piece.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["records"] = static_cast<double>(kRows);
}
BENCHMARK(BM_ExportContentPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw cost the export is measured against: the same bytes written to a file and closed,
// with and without flushing them to the disk.
void BM_WriteSameBytes(benchmark::State& state) {
    // Built once, before the loop, so only opening, writing, flushing and closing are timed.
    const std::string content = BuildExportContent(kOwn, Company(), kCzech, kCp1250);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "pelmora_bench_export.tmp";
    // Arg(0) times the plain write and Arg(1) adds fsync, as the ArgNames below label it.
    const bool flush = state.range(0) != 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        // The stdio buffer has to reach the descriptor before fsync, which works only on the
        // descriptor.
        std::fflush(file);
        if (flush)
            fsync(fileno(file));
        std::fclose(file);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(content.size() * state.iterations()));
}
BENCHMARK(BM_WriteSameBytes)->Arg(0)->Arg(1)->ArgNames({"fsync"})->Unit(benchmark::kMillisecond);

// The check of every row as the list loads, with the export's own field rules.
void BM_RowCheck(benchmark::State& state) {
    const ReceivableTable& table = Company();
    // A fixed date rather than the clock's, so the reported counts don't change from one day to
    // the next.
    RowCheckRules rules{kCzech, kCp1250, [](std::wstring_view text) { return pelmora::test::FitsCp1250(text); },
                        CalendarDate{2010, 6, 1}};
    // Reused across iterations, so the counters after the loop show the last run's errors and
    // warnings.
    RowChecks checks;
    for (auto _ : state) {
        checks.Run(table, rules);
        benchmark::DoNotOptimize(checks.ErrorCount());
    }
    state.counters["errors"] = static_cast<double>(checks.ErrorCount());
    state.counters["warnings"] = static_cast<double>(checks.WarningCount());
}
BENCHMARK(BM_RowCheck)->Unit(benchmark::kMillisecond);

void BM_BuildExportOverview(benchmark::State& state) {
    const ReceivableTable& table = Company();
    size_t heap = 0;
    for (auto _ : state) {
        ExportOverview grid = BuildExportOverview(table, kCzech);
        heap = grid.HeapBytes();
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.counters["heap_MB"] = static_cast<double>(heap) / (1024 * 1024);
}
BENCHMARK(BM_BuildExportOverview)->Unit(benchmark::kMillisecond);

// Every page of the overview's print layout, one page at a time as printing does.
void BM_PrintLayoutAllPages(benchmark::State& state) {
    // Built once, outside the loop, so only the layout and its pages are timed.
    const ExportOverview grid = BuildExportOverview(Company(), kCzech);
    // A width of half the height per character: for example, 10 characters at height 40 measure
    // 200.
    const TextMeasure measure = [](std::wstring_view text, int height) {
        return static_cast<int>(text.size()) * height / 2;
    };
    size_t ops = 0;
    int pages = 0;
    for (auto _ : state) {
        const GridPrintLayout layout(grid, PageSize{2100, 2970}, L"Export z programu Pelmora", measure);
        // One page object is refilled by every LayoutPage call rather than a new one being made
        // per page.
        PrintedPage page;
        ops = 0;
        pages = layout.PageCount();
        // Pages are numbered from 1 through PageCount, inclusive.
        for (int p = 1; p <= pages; ++p) {
            layout.LayoutPage(p, page);
            ops += page.Ops().size();
        }
        benchmark::DoNotOptimize(ops);
    }
    // Both counters come from the last iteration, which lays out the same unchanging overview.
    state.counters["pages"] = pages;
    state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(BM_PrintLayoutAllPages)->Unit(benchmark::kMillisecond);

}  // namespace
