// The marks of rows already sent beside one very large export file, under Wine on the windows
// build: a file of N receivable records of the open company (1,000,000 by default: 267 MB) and a
// garbage file of 300 MB named like an export, in a temporary folder. Measured:
//   - reading them for the marks as the list's worker does (listed, read, matched against a small
//     list): the time, what the marks say, and the process's peak private bytes;
//   - how soon the worker ends when it is told to stop at some moments of its reading, as closing
//     the company or loading the list again tells it;
//   - the register's rows of the same folder: the time and the peak private bytes after it.
// Usage (scripts/wine sets the prefix and the Czech locale):
//   scripts/wine build/<tag>windows/bench/sent_large_winbench.exe [records]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/WinBench.h"
#include "core/ExportFormat.h"
#include "core/SentExports.h"
#include "core/SentMarksLoader.h"
#include "core/SentRegister.h"
#include "receivables/ExportFile.h"

using pelmora::bench::Now;

namespace {

const pelmora::LocaleFormat kLocale{L',', L"d. M. yyyy"};

std::string ToAnsi(std::wstring_view text) {
    std::string bytes;
    for (wchar_t c : text)
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

double PrivateMegabytes() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    return static_cast<double>(memory.PagefileUsage) / (1 << 20);
}

// The most private bytes (PagefileUsage, which Wine gives as them) that the process had, looked at
// every 5 ms: Wine's own peak figure (PeakPagefileUsage) does not keep the peak.
class PeakSampler {
public:
    PeakSampler()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), PrivateMegabytes());
                  Sleep(5);
              }
          }) {}
    ~PeakSampler() {
        stop_ = true;
        thread_.join();
    }
    // The peak since the last Reset.
    double Peak() const { return std::max(peak_.load(), PrivateMegabytes()); }
    void Reset() { peak_ = PrivateMegabytes(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread thread_;
};

// Writes bytes to path in pieces made by next(piece), until it gives an empty piece.
template <class Next>
void WriteFile(const std::wstring& path, Next next) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot write %ls\n", path.c_str());
        std::exit(1);
    }
    std::string piece;
    while (next(piece) && !piece.empty()) {
        DWORD written = 0;
        ::WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
    }
    CloseHandle(file);
}

// Starts the list's worker on the folder.
void StartReading(pelmora::SentMarksLoader& loader, const std::wstring& folder) {
    loader.Start(std::make_shared<pelmora::ExportFolder>(folder));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const size_t records = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 1000000;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"pelmora_sent_large_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);

    // The list: a few receivables of the company, the first of them in the large file.
    pelmora::ReceivableTable list;
    for (int i = 0; i < 1000; ++i) {
        pelmora::ReceivableTable::Row row;
        row[pelmora::kColDoklad] = L"FV-" + std::to_wstring(i);
        row[pelmora::kColVS] = std::to_wstring(900000000 + i);
        row[pelmora::kColKS] = L"308";
        row[pelmora::kColVystaveno] = L"5. 3. 2008";
        row[pelmora::kColSplatnost] = L"4. 4. 2008";
        row[pelmora::kColDatumDPH] = L"5. 3. 2008";
        row[pelmora::kColCelkem] = L"1234,5";
        row[pelmora::kColCelkemKUhrade] = L"1234,5";
        row[pelmora::kColMena] = L"CZK";
        row[pelmora::kColNazevPr] = L"Odb\u011Bratel";
        row[pelmora::kColICOPr] = L"87654321";
        row[pelmora::kColUcetPr] = L"123-4567890";
        row[pelmora::kColKodPr] = L"0800";
        row[pelmora::kColMistoPrijemce] = L"Plze\u0148";
        list.Add(row, true);
    }
    const pelmora::TClient client{L"11223344", L"Dodavatel s.r.o.", L"19-2000145399", L"100"};
    const std::string ico = pelmora::ExportHeaderIcoField(client, ToAnsi);

    // The large file: the list's first record, then records that differ in their VS.
    const std::string first = pelmora::FormatReceivableRecord(list, 0, client, kLocale, ToAnsi);
    size_t written = 0;
    bool header = true;
    WriteFile(folder + L"\\0101DF.DAT", [&](std::string& piece) {
        piece.clear();
        if (header) {
            piece = pelmora::FormatHeaderRecord(client, ToAnsi) + "\r\n";
            header = false;
        }
        for (; written < records && piece.size() < (8 << 20); ++written) {
            std::string line = first;
            if (written) {
                char vs[21];
                std::snprintf(vs, sizeof vs, "%020zu", written);
                line.replace(4, 20, vs);
            }
            piece += line + "\r\n";
        }
        return true;
    });
    // The garbage file: 300 MB of bytes that are no export, with a line end now and then.
    size_t garbage = 0;
    uint32_t seed = 12345;
    WriteFile(folder + L"\\0102DF.DAT", [&](std::string& piece) {
        piece.clear();
        for (; garbage < (size_t{300} << 20) && piece.size() < (8 << 20); ++garbage) {
            seed = seed * 1103515245 + 12345;
            piece += static_cast<char>(seed >> 24);
        }
        return true;
    });
    std::printf("%zu records in one export file (%.0f MB) and a garbage file of 300 MB (%d-bit program)\n", records,
                static_cast<double>(records * (pelmora::kReceivableRecordLength + 2)) / (1 << 20),
                static_cast<int>(8 * sizeof(void*)));
    PeakSampler sampler;
    std::printf("before reading: %.0f MB private\n", PrivateMegabytes());

    // 1. The marks, read as the list's worker reads them.
    {
        pelmora::SentMarksLoader loader;
        const double start = Now();
        StartReading(loader, folder);
        loader.Match(list, ico, kLocale, ToAnsi, {});
        const pelmora::SentExports sent = loader.Take();
        const double end = Now();
        std::printf(
            "1. the marks: %.0f ms; %s%ls%s; %zu keys of %zu files, %zu of the list's %zu rows marked; "
            "unreadable %zu, too large %zu\n",
            (end - start) * 1e3, sent.Unknown() ? "unknown (" : "known", sent.UnknownReason().c_str(),
            sent.Unknown() ? ")" : "", sent.KeyCount(), sent.FileCount(), sent.SentCount(), list.RecordCount(),
            sent.Unreadable().size(), sent.TooLarge().size());
        std::printf("   peak private bytes while reading: %.0f MB; the keys held at most %.0f MB\n", sampler.Peak(),
                    static_cast<double>(pelmora::kSentKeyBytesBound) / (1 << 20));
    }

    // 2. Told to stop while it reads: how long until it has ended.
    std::printf("2. stopping the worker after it has read for:\n");
    double longest = 0;
    for (int delay : {20, 100, 300, 600, 1000, 2000, 4000}) {
        pelmora::SentMarksLoader loader;
        StartReading(loader, folder);
        loader.Match(list, ico, kLocale, ToAnsi, {});
        Sleep(static_cast<DWORD>(delay));
        const bool done = loader.Done();
        const double start = Now();
        loader.Stop();
        const double stopped = Now() - start;
        longest = std::max(longest, stopped);
        std::printf("   %5d ms: ended %.1f ms after it was told%s\n", delay, stopped * 1e3,
                    done ? " (its marks were already there)" : "");
    }
    std::printf("   longest: %.1f ms\n", longest * 1e3);

    // 3. The register of the same folder.
    {
        sampler.Reset();
        pelmora::ExportFolder source(folder);
        const double start = Now();
        const std::vector<pelmora::RegisterRow> rows = pelmora::ReadRegisterRows(source, ico);
        const double end = Now();
        std::printf("3. the register: %.0f ms, %zu rows", (end - start) * 1e3, rows.size());
        for (const pelmora::RegisterRow& row : rows)
            std::printf("; %ls: %zu records, %zu customers%s", row.file.name.c_str(), row.records, row.customers,
                        row.fileUnreadable ? ", unreadable" : "");
        std::printf("\n   peak private bytes while reading: %.0f MB\n", sampler.Peak());
    }

    DeleteFileW((folder + L"\\0101DF.DAT").c_str());
    DeleteFileW((folder + L"\\0102DF.DAT").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
