// The receivables grid alone on N generated records (1,000,000 by default), under Wine on the
// windows build: no host, no frame, so that a change to the grid is measured in seconds. The
// records are shaped as the stand-in host's generated company gives them (distinct document
// numbers and VS, 700 days, a customer per hundred records, amounts as the platform writes money).
// Measured: the first paint, Ctrl+A and Space in the list (beside a bare list view's select-all),
// each column's first and second header click with every row selected, the first clicks again in
// three rounds, and a click with one row selected.
// Usage (scripts/wine sets the prefix and the Czech locale):
//   scripts/wine build/<tag>windows/bench/grid_winbench.exe [records]
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "app/uFrmPriklad.h"
#include "bench/GridBench.h"
#include "bench/WinBench.h"
#include "core/ReceivableStore.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"
#include "ui/IniFile.h"

namespace {

using pelmora::bench::ClickHeader;
using pelmora::bench::GridWindow;
using pelmora::bench::KeyDown;
using pelmora::bench::Now;
using pelmora::bench::Pump;
using pelmora::bench::StoreSource;

std::string Utf8(const std::wstring& text) {
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

void Paint(HWND list) {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The records as the generated company's statement gives them.
void Generate(pelmora::ReceivableStore& store, long count) {
    static const wchar_t* const kinds[] = {L"Agro",   L"Stavby",    L"Elektro", L"Kovo", L"D\u0159evo",
                                           L"Textil", L"Potraviny", L"Auto",    L"Sklo", L"Pap\u00EDr"};
    static const wchar_t* const regions[] = {L"Morava",      L"\u010Cechy",     L"Han\u00E1",    L"Vyso\u010Dina",
                                             L"\u0160umava", L"Pod\u0159ipsko", L"Slov\u00E1cko"};
    const long customers = count / 100 > 50 ? count / 100 : 50;
    store.Reserve(static_cast<size_t>(count));
    wchar_t text[96];
    auto cell = [&](const wchar_t* format, auto... values) {
        std::swprintf(text, 96, format, values...);
        store.AppendCell(text);
    };
    auto day = [&](long offset) {
        SYSTEMTIME t{2024, 1, 0, 1, 0, 0, 0, 0};
        FILETIME f;
        SystemTimeToFileTime(&t, &f);
        ULARGE_INTEGER u{{f.dwLowDateTime, f.dwHighDateTime}};
        u.QuadPart += static_cast<ULONGLONG>(offset) * 864000000000ULL;
        f = FILETIME{u.LowPart, u.HighPart};
        FileTimeToSystemTime(&f, &t);
        cell(L"%d.%d.%d", t.wDay, t.wMonth, t.wYear);
    };
    for (long i = 1; i <= count; ++i) {
        const long c = 1 + i % customers;
        const bool euro = i % 7 == 0;
        store.BeginRecord();
        cell(euro ? L"FVE%07ld" : L"FV%07ld", i);
        cell(L"25%08ld", i);
        store.AppendCell(i % 9 == 0 ? L"" : L"0308");
        day(i % 700);
        day(i % 700 + 14 + (i % 3) * 16);
        if (i % 50 == 0)
            store.AppendCell(L"");
        else
            day(i % 700);
        const long long cents = euro ? ((i * 37LL) % 9000 + 100) * 2524 : ((i * 7919LL) % 250000 + 100) * 100 + i % 100;
        const long long owed = i % 5 == 0 ? cents / 2 : cents;
        cell(L"%lld,%02lld", cents / 100, cents % 100);
        cell(L"%lld,%02lld", owed / 100, owed % 100);
        store.AppendCell(euro ? L"EUR" : L"CZK");
        if (c % 3 == 0)
            cell(L"%ls %ls, s.r.o.", kinds[c % 10], regions[c % 7]);
        else if (c % 3 == 1)
            cell(L"%ls %ls a.s.", kinds[c % 10], regions[c % 7]);
        else
            cell(L"%ls %ls %ld", kinds[c % 10], regions[c % 7], c);
        cell(L"%08ld", 20000000 + (c * 7919L) % 79999999);
        cell(L"%ld", 1000000000 + (c * 104729L) % 89999999);
        store.AppendCell(L"0800");
        store.AppendCell(L"Brno");
    }
    store.Compact();
}

// Wine reports the private bytes of the moment as their peak; the working set's peak is a true one
// there (and counts the mapped files besides).
void PrintPeakMemory() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    std::printf("peak private bytes: %.0f MB\n", static_cast<double>(counters.PeakPagefileUsage) / (1 << 20));
    std::printf("peak working set: %.0f MB\n", static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20));
}

// What the list view itself takes to select every row, with nothing of the grid: a bare owner-data
// list view of as many rows in a window of its own, not redrawn meanwhile. Wine's list view goes
// through the rows one by one there; this is the floor under the grid's Ctrl+A.
double BareSelectAll(long records) {
    HWND top =
        CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0, 800,
                                600, top, nullptr, nullptr, nullptr);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ListView_InsertColumn(list, 0, &column);
    ListView_SetItemCountEx(list, records, LVSICF_NOINVALIDATEALL);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    const double start = Now();
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    const double time = Now() - start;
    if (ListView_GetSelectedCount(list) != static_cast<UINT>(records))
        std::printf("the bare list view selected %u rows of %ld\n", ListView_GetSelectedCount(list), records);
    DestroyWindow(top);
    return time;
}

int Run(long records) {
    pelmora::ReceivableStore store;
    double start = Now();
    Generate(store, records);
    std::printf("%ld records generated (%.1f s), %zu bytes of texts\n", records, Now() - start, store.TextBytes());

    std::vector<pelmora::ui::GridColumn> columns;
    {
        // The frame's own columns, taken from a frame without a session (it loads nothing).
        TfrmPriklad probe;
        probe.dxbbPelmoraClick();
        columns = probe.ListFrame()->cxgrdSeznamPohledavek.Columns();
    }
    GridWindow window(columns);
    window.Show();
    Pump();
    StoreSource source(store);
    HWND list = window.grid.ListHwnd();
    start = Now();
    window.grid.SetSource(&source);
    Paint(list);
    std::printf("the records into the grid, painted       %8.1f ms\n", (Now() - start) * 1e3);

    std::vector<double> paints;
    for (int i = 0; i < 5; ++i) {
        start = Now();
        Paint(list);
        paints.push_back(Now() - start);
    }
    std::sort(paints.begin(), paints.end());
    std::printf("a paint of the list alone (median of 5)     %8.1f ms\n", paints[2] * 1e3);

    SetFocus(list);
    start = Now();
    KeyDown(list, 'A', true);
    Paint(list);
    const double selectTime = Now() - start;
    start = Now();
    KeyDown(list, VK_SPACE, false);
    Paint(list);
    std::printf("Ctrl+A %.1f ms, Space %.1f ms (the grid's part: no summary)\n", selectTime * 1e3,
                (Now() - start) * 1e3);
    std::printf("  a bare list view's select-all of as many rows %8.1f ms\n", BareSelectAll(records) * 1e3);

    std::printf("Sorting by a header click, every row selected (first click, second click):\n");
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        if (!columns[static_cast<size_t>(c)].visible)
            continue;
        const int listColumn = window.grid.ListColumnOf(c);
        start = Now();
        ClickHeader(list, listColumn);
        Paint(list);
        const double first = Now() - start;
        start = Now();
        ClickHeader(list, listColumn);
        Paint(list);
        const double second = Now() - start;
        std::printf("  %-22s %8.1f ms, %7.1f ms\n", Utf8(columns[static_cast<size_t>(c)].caption).c_str(), first * 1e3,
                    second * 1e3);
    }
    // The first clicks again, with the grid's ranks dropped by setting the source anew, as the
    // timings of a single click vary much from one run to the next on a shared machine.
    std::printf("The first click again, the source set anew before each round (median of 3 rounds):\n");
    std::vector<std::vector<double>> firsts(columns.size());
    for (int round = 0; round < 3; ++round) {
        window.grid.SetSource(&source);
        Paint(list);
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            if (!columns[static_cast<size_t>(c)].visible)
                continue;
            start = Now();
            ClickHeader(list, window.grid.ListColumnOf(c));
            Paint(list);
            firsts[static_cast<size_t>(c)].push_back(Now() - start);
        }
    }
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        std::vector<double>& times = firsts[static_cast<size_t>(c)];
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        std::printf("  %-22s %8.1f ms\n", Utf8(columns[static_cast<size_t>(c)].caption).c_str(), times[1] * 1e3);
    }
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    start = Now();
    ClickHeader(list, window.grid.ListColumnOf(pelmora::kColKS));
    Paint(list);
    std::printf("  %-22s %8.1f ms (one row selected, ranks known)\n", "KS", (Now() - start) * 1e3);
    PrintPeakMemory();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const long records = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 1000000;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    pelmora::ui::Application::Instance().SetTitle(L"Pelmora");
    int rc = 1;
    try {
        rc = Run(records > 0 ? records : 1000000);
    } catch (...) {
        std::fprintf(stderr, "failed: %ls\n",
                     pelmora::ui::Application::ExceptionText(std::current_exception()).c_str());
    }
    DeleteFileW(pelmora::ui::SettingsPath().c_str());
    CoUninitialize();
    return rc;
}
