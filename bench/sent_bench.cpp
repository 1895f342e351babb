// The marks of rows that earlier exports hold, on a large list: 200,000 receivables, of which 100
// export files of 200 records each hold the first 20,000 (most listed rows are in no file, as
// when a large company's list is opened after a few exports). The files' keys are taken in, then
// every row of the list is matched against them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ExportFormat.h"
#include "core/ReceivableStore.h"
#include "core/SentExports.h"
#include "tests/support/Cp1250.h"

using namespace pelmora;

namespace {

constexpr size_t kListed = 200000;
constexpr size_t kFiles = 100, kPerFile = 200;
const LocaleFormat kCzech{L',', L"d. M. yyyy"};
const TClient kOwn{L"26845123", L"Velkoobchod Han\u00E1 a.s.", L"2101234567", L"2010"};
const AnsiConverter kCp1250 = [](std::wstring_view text) { return pelmora::test::ToCp1250(text); };

// Rows like the stand-in host's generated company: distinct VS, a few hundred dates, amounts with
// and without hundredths, every seventh in euros, a few without KS or VAT date. Held as the
// program holds a loaded list, column by column.
const ReceivableStore& List() {
    static const ReceivableStore table = [] {
        ReceivableStore t;
        for (size_t i = 1; i <= kListed; ++i) {
            auto date = [](size_t day) {
                return std::to_wstring(1 + day % 28) + L". " + std::to_wstring(1 + day / 28 % 12) + L". " +
                       std::to_wstring(2024 + day / 336 % 2);
            };
            ReceivableTable::Row row;
            row[kColDoklad] = L"FV" + std::to_wstring(i);
            row[kColVS] = L"25" + std::to_wstring(10000000 + i).substr(1);
            row[kColKS] = i % 9 ? L"0308" : L"";
            row[kColVystaveno] = date(i % 700);
            row[kColDatumDPH] = i % 50 ? date(i % 700) : L"";
            row[kColSplatnost] = date(i % 700 + 14 + (i % 3) * 16);
            row[kColCelkem] =
                std::to_wstring((i * 7919) % 250000 + 100) + (i % 100 ? L"," + std::to_wstring(i % 100) : L"");
            row[kColCelkemKUhrade] = row[kColCelkem];
            row[kColMena] = i % 7 ? L"CZK" : L"EUR";
            row[kColNazevPr] = L"Stavby Hran\u00E1 " + std::to_wstring(i % 2000);
            row[kColICOPr] = i % 17 ? std::to_wstring(20000000 + (i * 7919) % 79999999) : L"";
            row[kColUcetPr] = std::to_wstring(1000000000 + (i % 2000) * 104729);
            row[kColKodPr] = L"0800";
            row[kColMistoPrijemce] = i % 8 ? L"Brno" : L"Plze\u0148";
            t.BeginRecord();
            for (int column = 1; column < kReceivableColumnCount; ++column)
                t.AppendCell(row[column]);
        }
        t.Compact();
        return t;
    }();
    return table;
}

// The files as the reader gives them, for the own company.
const std::vector<FoundExportFile>& Files() {
    static const std::vector<FoundExportFile> files = [] {
        const ReceivableStore& list = List();
        const std::string header = FormatHeaderRecord(kOwn, kCp1250) + "\r\n";
        std::vector<FoundExportFile> found;
        for (size_t f = 0; f < kFiles; ++f) {
            std::string bytes = header;
            for (size_t k = 0; k < kPerFile; ++k)
                bytes += FormatReceivableRecord(list, f * kPerFile + k, kOwn, kCzech, kCp1250) + "\r\n";
            FoundExportFile file;
            file.file = SentFile{L"1201DF" + std::to_wstring(10 + f) + L".DAT", {2026, 12, 1}, long(10 + f)};
            file.content = *ReadExportFileKeys(bytes);
            found.push_back(std::move(file));
        }
        return found;
    }();
    return files;
}

// The keys of the files taken in, by the open company's header field, and indexed for matching:
// what the program does while the list is still coming.
void BM_SentAddFiles(benchmark::State& state) {
    const std::vector<FoundExportFile>& files = Files();
    const std::string ico = ExportHeaderIcoField(kOwn, kCp1250);
    for (auto _ : state) {
        SentExports sent;
        sent.AddFiles(files, ico);
        sent.PrepareMatching();
        benchmark::DoNotOptimize(sent.KeyCount());
    }
    state.counters["keys"] = static_cast<double>(kFiles * kPerFile);
}
BENCHMARK(BM_SentAddFiles)->Unit(benchmark::kMillisecond);

// Every listed row matched against the files' keys, indexed ahead.
void BM_SentMarkRecords(benchmark::State& state) {
    const ReceivableStore& list = List();
    SentExports sent;
    sent.AddFiles(Files(), ExportHeaderIcoField(kOwn, kCp1250));
    sent.PrepareMatching();
    for (auto _ : state) {
        sent.MarkRecords(list, kCzech, kCp1250);
        benchmark::DoNotOptimize(sent.SentCount());
    }
    state.counters["rows"] = static_cast<double>(kListed);
    state.counters["marked"] = static_cast<double>(sent.SentCount());
}
BENCHMARK(BM_SentMarkRecords)->Unit(benchmark::kMillisecond);

// The plain way for comparison: the key of every listed row, built one after another.
void BM_ExportKeyEveryRow(benchmark::State& state) {
    const ReceivableStore& list = List();
    ExportKeyWriter writer(kCzech, kCp1250);
    std::string key;
    for (auto _ : state) {
        size_t built = 0;
        for (size_t r = 0; r < list.RecordCount(); ++r)
            built += writer.Key(list, r, key) ? 1 : 0;
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_ExportKeyEveryRow)->Unit(benchmark::kMillisecond);

// An export of every listed row: the file just written marks all of them, beside the marks the
// earlier files gave.
void BM_SentAddWrittenEveryRow(benchmark::State& state) {
    const ReceivableStore& list = List();
    std::vector<size_t> every(list.RecordCount());
    for (size_t r = 0; r < every.size(); ++r)
        every[r] = r;
    for (auto _ : state) {
        state.PauseTiming();
        SentExports sent;
        sent.AddFiles(Files(), ExportHeaderIcoField(kOwn, kCp1250));
        sent.MarkRecords(list, kCzech, kCp1250);
        state.ResumeTiming();
        sent.AddWritten(SentFile{L"1213DF.DAT", {2026, 12, 13}, 0}, every);
        benchmark::DoNotOptimize(sent.SentCount());
        state.PauseTiming();
        // The marks go with the loop's turn, out of the time.
        { SentExports gone = std::move(sent); }
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(every.size());
}
BENCHMARK(BM_SentAddWrittenEveryRow)->Unit(benchmark::kMillisecond);

}  // namespace
