// Finding rows of a large company by a typed text: the folded texts prepared once per list, then
// one search per keystroke over 100,000 records of 13 shown columns (it should stay well under
// 0.1 s), beside the raw cost of looking at the same bytes once (memchr for a byte that isn't there).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/RowFind.h"

using namespace pelmora;

namespace {

constexpr size_t kRows = 100000;

const ReceivableTable& Company() {
    static const ReceivableTable table = [] {
        ReceivableTable t;
        for (size_t i = 0; i < kRows; ++i) {
            auto date = [i](size_t shift) {
                return std::to_wstring(1 + (i + shift) % 28) + L".\u00A0" + std::to_wstring(1 + (i + shift) % 12) +
                       L".\u00A0" + std::to_wstring(2000 + i % 25);
            };
            ReceivableTable::Row row;
            row[kColDoklad] = L"FV-" + std::to_wstring(i);
            row[kColVS] = std::to_wstring(2008000000 + i);
            row[kColKS] = L"0308";
            row[kColVystaveno] = date(0);
            row[kColSplatnost] = date(14);
            row[kColDatumDPH] = i % 10 ? date(1) : L"";
            row[kColCelkem] = std::to_wstring(i * 7 % 100000) + L"," + std::to_wstring(10 + i % 90);
            row[kColCelkemKUhrade] = std::to_wstring(i * 3 % 50000) + L",50";
            row[kColMena] = L"CZK";
            row[kColNazevPr] = L"Odb\u011Bratel \u010D\u00EDslo " + std::to_wstring(i % 977) + L" s.r.o.";
            row[kColICOPr] = std::to_wstring(10000000 + i * 13 % 89999999);
            row[kColUcetPr] = L"123-" + std::to_wstring(4567890 + i);
            row[kColKodPr] = L"0800";
            row[kColMistoPrijemce] = i % 2 ? L"Brno" : L"Plze\u0148";
            t.Add(std::move(row));
        }
        return t;
    }();
    return table;
}

const RowFinder& Prepared() {
    static const RowFinder finder = [] {
        RowFinder f;
        f.Prepare(Company());
        return f;
    }();
    return finder;
}

void BM_RowFinderPrepare(benchmark::State& state) {
    const ReceivableTable& table = Company();
    for (auto _ : state) {
        RowFinder finder;
        finder.Prepare(table);
        benchmark::DoNotOptimize(finder.RecordCount());
    }
    state.counters["records"] = static_cast<double>(kRows);
}
BENCHMARK(BM_RowFinderPrepare)->Unit(benchmark::kMillisecond);

// One keystroke's search, for texts that match every record, many, one or none, and a single
// character that starts many places of the buffer without being a match there.
void BM_RowFinderFind(benchmark::State& state, const wchar_t* text) {
    const RowFinder& finder = Prepared();
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> keep = finder.Find(text);
        found = 0;
        for (uint8_t k : keep)
            found += k;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_RowFinderFind, every, L"ODBERATEL")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowFinderFind, many, L"\u010Dislo 97")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowFinderFind, one, L"fv-99999")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowFinderFind, none, L"praha")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowFinderFind, digit, L"7")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowFinderFind, digits, L"2008099")->Unit(benchmark::kMillisecond);

// The raw cost: one look at each byte of the prepared texts' size.
void BM_ScanSameBytes(benchmark::State& state) {
    size_t bytes = 0;
    for (size_t r = 0; r < kRows; ++r)
        for (int c = RowFinder::kFirstColumn; c <= RowFinder::kLastColumn; ++c)
            bytes += Company().Text(r, c).size() + 1;
    const std::string buffer(bytes, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(buffer.data(), 'z', buffer.size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_ScanSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
