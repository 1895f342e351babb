// Opening the register of sent export files, under Wine on the windows build: a folder with five
// years of daily exports of a company (1,300 files of 100 records by default), a few of another
// company and a few files that are not exports, as the program's folder has them. Measured, each
// step from nothing on every repeat (the files themselves are in the system's file cache, as they
// were just written):
//   1. listing the files with their headers (ExportFolder::List), as the marks' worker does,
//      beside reading the same files' bytes alone;
//   2. the company's rows (ReadRegisterRows: the files listed by name, each read once);
//   3. the rows' texts as the register shows them: name, day in the short date pattern, records,
//      "Celkem" (RegisterTotalText in the user's amount format), customers;
//   4. steps 2 and 3, which is what the user waits for when the register opens.
// The folder is made in the temporary directory and removed at the end.
// Usage (scripts/wine sets the prefix and the Czech locale):
//   scripts/wine build/<tag>windows/bench/register_winbench.exe [files] [records] [repeats]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/ExportedReceivables.h"
#include "bench/WinBench.h"
#include "core/Error.h"
#include "core/ExportFileName.h"
#include "core/SentRegister.h"
#include "core/SettingsStore.h"
#include "receivables/ExportFile.h"
#include "receivables/UserLocale.h"
#include "tests/support/RemoveTree.h"

using namespace pelmora;

namespace {

using pelmora::bench::Now;

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MB(SIZE_T bytes) {
    return static_cast<double>(bytes) / (1024 * 1024);
}

// The process's private bytes now and at their peak (Wine reports them as the page file usage).
PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc;
}

std::string Utf8(std::wstring_view text) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

[[noreturn]] void Fail(const std::wstring& what) {
    throw Error(what + L" (error " + std::to_wstring(GetLastError()) + L")");
}

// A new folder in the temporary directory, removed with everything in it when this goes.
class TempFolder {
public:
    TempFolder() {
        wchar_t temp[MAX_PATH];
        if (!GetTempPathW(MAX_PATH, temp))
            Fail(L"No temporary directory");
        for (int attempt = 0;; ++attempt) {
            path_ = std::wstring(temp) + L"pelmora-register-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
            if (CreateDirectoryW(path_.c_str(), nullptr))
                return;
            if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
                Fail(L"Unable to make " + path_);
        }
    }
    ~TempFolder() { pelmora::test::RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// Writes a new file and gives it the last write time of a moment in local time, as the export
// would have left it on that day.
void WriteFileOn(const std::wstring& path, std::string_view bytes, const FILETIME& local) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail(L"Unable to create " + path);
    DWORD written = 0;
    FILETIME utc{};
    // ReadExportFiles turns the time back with FileTimeToLocalFileTime, which this undoes.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && LocalFileTimeToFileTime(&local, &utc) &&
                    SetFileTime(file, nullptr, nullptr, &utc);
    CloseHandle(file);
    if (!ok)
        Fail(L"Unable to write " + path);
}

constexpr ULONGLONG kDay = 24ULL * 60 * 60 * 10'000'000;  // in FILETIME's 100 ns

FILETIME AddDays(const FILETIME& time, ULONGLONG days, ULONGLONG minutes = 0) {
    ULARGE_INTEGER value{};
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    value.QuadPart += days * kDay + minutes * 60 * 10'000'000;
    return FILETIME{value.LowPart, value.HighPart};
}

CalendarDate DateOf(const FILETIME& time) {
    SYSTEMTIME st{};
    FileTimeToSystemTime(&time, &st);
    return CalendarDate{st.wYear, st.wMonth, st.wDay};
}

// What the folder should give: the company's files by name with their days, and how many of
// another company's.
struct Folder {
    std::map<std::wstring, CalendarDate> ours;
    size_t theirs = 0;
    size_t others = 0;  // files and folders that are not exports
    uint64_t bytes = 0;
};

// The exports of five years, 2022 to 2026, spread evenly over their days (several a day when there
// are more files than days), about 10 a.m.; the other company exports beside every twelfth one.
// The names are the program's own: one counter for the folder, a taken name passed over, so that
// a month and day that comes again a year later gets the next number (0105DF.DAT, 0105DF01.DAT, …).
Folder WriteFolder(const std::wstring& directory, size_t files, size_t records) {
    const TClient other{L"55667788", L"Sestersk\u00E1 firma a.s.", L"2001002003", L"0300"};
    const SYSTEMTIME first{2022, 1, 0, 1, 10, 0, 0, 0};
    FILETIME start{};
    SystemTimeToFileTime(&first, &start);
    const size_t days = 5 * 365 + 1;  // 2024 is a leap year

    Folder folder;
    MemorySettings settings;
    std::set<std::wstring> taken;
    auto write = [&](const TClient& client, size_t index, const FILETIME& when) {
        const CalendarDate day = DateOf(when);
        const std::wstring name = NextExportFileName(settings, ExportDateKey(day.month, day.day),
                                                     [&](const std::wstring& n) { return taken.count(n) > 0; });
        taken.insert(name);
        const std::string bytes = BuildExportContent(client, bench::ExportedReceivables(index, records),
                                                     bench::kExportedLocale, ToAnsiCodePage);
        WriteFileOn(directory + L"\\" + name, bytes, when);
        folder.bytes += bytes.size();
        return std::pair{name, day};
    };
    // What else lies beside the program, there before the exports (which pass over the taken name):
    // its settings, notes, a copy, a name that only looks like an export's, an empty file with an
    // export's name, a folder.
    const FILETIME late = AddDays(start, days - 1, 8 * 60);
    const std::pair<const wchar_t*, std::string> extras[] = {
        {L"Pelmora.ini", "[pelmora]\r\ncount=0\r\ndate=1231\r\n"},
        {L"poznamky.txt", "Exporty pro banku\r\n"},
        {L"0105DF.DAT.bak", "copy\r\n"},
        {L"0105DFx.DAT", "not an export\r\n"},
        {L"1231DF99.DAT", ""},
    };
    for (const auto& [name, bytes] : extras) {
        WriteFileOn(directory + L"\\" + name, bytes, late);
        taken.insert(name);
        ++folder.others;
    }
    if (!CreateDirectoryW((directory + L"\\archiv").c_str(), nullptr))
        Fail(L"Unable to make the folder archiv");
    ++folder.others;
    for (size_t f = 0; f < files; ++f) {
        const FILETIME when = AddDays(start, f * days / files, f % 60);
        folder.ours.insert(write(bench::kExportingCompany, f, when));
        if (f % 12 == 5) {
            write(other, files + f, AddDays(when, 0, 5));
            ++folder.theirs;
        }
    }

    return folder;
}

using RowTexts = std::array<std::wstring, 5>;  // name, day, records, "Celkem", customers

// The bytes of the files that ReadExportFiles lists, read with the same calls, and nothing else:
// the floor for step 1.
uint64_t ReadBytesAlone(const std::wstring& directory) {
    uint64_t total = 0;
    std::string bytes;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((directory + L"\\????DF*.DAT").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        HANDLE file = CreateFileW((directory + L"\\" + found.cFileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        LARGE_INTEGER size{};
        DWORD read = 0;
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            bytes.resize(static_cast<size_t>(size.QuadPart));
            ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        }
        CloseHandle(file);
        total += read;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return total;
}

int Run(size_t files, size_t records, int repeats) {
    const TempFolder temp;
    const double setupStart = Now();
    const Folder folder = WriteFolder(temp.Path(), files, records);
    std::printf("register of sent export files: %zu files of %zu records of the company, %zu of another company,\n",
                folder.ours.size(), records, folder.theirs);
    std::printf("  %zu other files and folders, %.1f MB in %s (written in %.1f s, not timed)\n", folder.others,
                folder.bytes / (1024.0 * 1024.0), Utf8(temp.Path()).c_str(), Now() - setupStart);
    std::printf("  median of %d, each repeat from nothing; the files are in the system's file cache\n", repeats);

    const std::string ico = ExportHeaderIcoField(bench::kExportingCompany, ToAnsiCodePage);
    const SIZE_T privateBefore = Memory().PagefileUsage;
    std::vector<double> reads, builds, texts, totals, alone;
    size_t foundCount = 0;
    std::vector<RowTexts> shown;
    bool checked = false;
    for (int r = 0; r < repeats; ++r) {
        double t = Now();
        const uint64_t aloneBytes = ReadBytesAlone(temp.Path());
        alone.push_back(Now() - t);
        if (aloneBytes < folder.bytes)
            throw Error(L"The files' bytes read alone fall short");

        const double t0 = Now();
        ExportFolder source(temp.Path());
        const std::atomic<bool> never{false};
        const std::vector<ListedExportFile> found = source.List(never);
        const double t1 = Now();
        const std::vector<RegisterRow> rows = ReadRegisterRows(source, ico);
        const double t2 = Now();
        const ShortDateParser dates(UserLocaleFormat());
        const AmountFormat amounts = UserAmountFormat();
        std::vector<RowTexts> rowTexts;
        rowTexts.reserve(rows.size());
        for (const RegisterRow& row : rows)
            rowTexts.push_back(RowTexts{row.file.name, DateText(row.file.day, dates), std::to_wstring(row.records),
                                        RegisterTotalText(row, amounts), std::to_wstring(row.customers)});
        const double t3 = Now();
        reads.push_back(t1 - t0);
        builds.push_back(t2 - t1);
        texts.push_back(t3 - t2);
        totals.push_back(t3 - t1);

        // Outside the time: the rows are the company's files with the days they were written on.
        if (!checked) {
            foundCount = found.size();
            if (found.size() != folder.ours.size() + folder.theirs || rows.size() != folder.ours.size())
                throw Error(L"Found " + std::to_wstring(found.size()) + L" files and " + std::to_wstring(rows.size()) +
                            L" rows");
            for (const RegisterRow& row : rows) {
                const auto it = folder.ours.find(row.file.name);
                if (it == folder.ours.end() || !(it->second == row.file.day) || row.records != records)
                    throw Error(L"Row " + row.file.name + L" is not the file as written");
            }
            checked = true;
        }
        shown = std::move(rowTexts);
    }
    const PROCESS_MEMORY_COUNTERS memory = Memory();

    const double total = Median(totals);
    std::printf("  1. listing the files (ExportFolder::List)      %8.1f ms  (%zu files; their bytes alone %.1f ms)\n",
                Median(reads) * 1e3, foundCount, Median(alone) * 1e3);
    std::printf("  2. the company's rows (ReadRegisterRows)       %8.1f ms  (%zu rows, %zu records)\n",
                Median(builds) * 1e3, shown.size(), shown.size() * records);
    std::printf("  3. the rows' texts                             %8.1f ms\n", Median(texts) * 1e3);
    // The goal is for five years of daily exports of 100 records: 1,300 files.
    const bool goalSize = files == 1300 && records == 100;
    std::printf("  4. opening the register, all of it             %8.1f ms  (goal: < 500 ms%s)\n", total * 1e3,
                goalSize ? (total < 0.5 ? ", met" : ", NOT MET") : " for 1300 files of 100 records");
    std::printf("  4. over the repeats: fastest %.1f ms, slowest %.1f ms\n",
                *std::min_element(totals.begin(), totals.end()) * 1e3,
                *std::max_element(totals.begin(), totals.end()) * 1e3);
    std::printf("  private bytes: %.1f MB before reading, %.1f MB at the peak of the process\n", MB(privateBefore),
                MB(memory.PeakPagefileUsage));
    // The newest and the oldest row, as the register shows them.
    for (const RowTexts* row : {&shown.front(), &shown.back()})
        std::printf("  row: %s | %s | %s | %s | %s\n", Utf8((*row)[0]).c_str(), Utf8((*row)[1]).c_str(),
                    Utf8((*row)[2]).c_str(), Utf8((*row)[3]).c_str(), Utf8((*row)[4]).c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const long files = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 1300;
    const long records = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 100;
    const long repeats = argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 3;
    if (files < 1 || records < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: register_winbench.exe [files] [records] [repeats]\n");
        return 2;
    }
    try {
        return Run(static_cast<size_t>(files), static_cast<size_t>(records), static_cast<int>(repeats));
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "register_winbench: %s\n", e.what());
        return 1;
    }
}
