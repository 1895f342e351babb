// The receivables frame on a large company, under Wine on the windows build: the stand-in host's
// generated company of N open receivables (100,000 by default), measured side by side in one run:
//   - loading: the host's ExecuteSql of the receivables statement alone, and the program's own
//     share from the host's rows to the grid ready to paint (texts into the record store, the
//     grid's count, one paint of the visible rows); the store's bytes beside its texts' bytes;
//   - ticking every row (Ctrl+A, Space) and sorting by a column (first and repeated clicks);
//   - finding rows: each key typed under "Hledat:" narrowing the sorted list, every row ticked;
//   - the selection summary beside "Exportovat" with every row ticked;
//   - the export of every row, beside writing the same bytes to the same folder, and its records
//     formatted in memory, whole and in the pieces the export writes;
//   - the marks of rows that earlier exports hold: 1,000 export files of 100 records each beside
//     the program, read and matched against the list, beside the program's share of loading.
// Usage (scripts/wine sets the prefix and the Czech locale):
//   scripts/wine build/<tag>windows/bench/receivables_winbench.exe [receivables] [repeats]
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/uFrmPriklad.h"
#include "bench/GridBench.h"
#include "bench/WinBench.h"
#include "core/ExportFileName.h"
#include "core/ExportFormat.h"
#include "core/ReceivablesSql.h"
#include "core/RowCheck.h"
#include "core/SentExports.h"
#include "core/SentMarksLoader.h"
#include "host/ComUtil.h"
#include "host/VeskManager_TLB.h"
#include "host/VeskProfile_TLB.h"
#include "receivables/ExportFile.h"
#include "receivables/ReceivablesLoad.h"
#include "receivables/UserLocale.h"
#include "receivables/uFrmSeznamPohledavek.h"
#include "ui/Application.h"
#include "ui/Clock.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"
#include "ui/IniFile.h"
#include "ui/MessageBox.h"

using Microsoft::WRL::ComPtr;
using pelmora::Bstr;
using pelmora::Check;
using pelmora::Variant;

namespace {

using pelmora::bench::ClickHeader;
using pelmora::bench::GridWindow;
using pelmora::bench::KeyDown;
using pelmora::bench::Now;
using pelmora::bench::Pump;
using pelmora::bench::StoreSource;

// The process's memory in MB. Wine reports the private bytes of the moment as their peak too; the
// working set's peak is a true one there (and counts the mapped files besides).
struct MemoryFigures {
    double privateMegabytes;
    double peakMegabytes;
    double peakWorkingSetMegabytes;
};

MemoryFigures ProcessMemory() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    return {static_cast<double>(memory.PagefileUsage) / (1 << 20),
            static_cast<double>(memory.PeakPagefileUsage) / (1 << 20),
            static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20)};
}

// The median of `repeats` runs, in seconds.
double Median(int repeats, const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

// The stand-in host's business object attached to the session, active.
ComPtr<IVeskBusiness> ActiveBusiness(IVeskSession* session) {
    ComPtr<IVeskBusiness> business = CreateVeskBusiness();
    Check(business->AttachSession(session), business);
    Check(business->put_Active(VARIANT_TRUE), business);
    return business;
}

struct SqlAnswer {
    Variant rows;
    LONG count = 0;
};

void Execute(IVeskBusiness* business, const wchar_t* statement, SqlAnswer& answer) {
    Bstr sql(statement), text;
    VARIANT_BOOL flag = VARIANT_FALSE;
    Check(business->ExecuteSql(sql.get(), answer.rows.out(), &answer.count, text.out(), &flag), business);
}

int Run(long receivables, int repeats) {
    const std::wstring count = std::to_wstring(receivables);
    SetEnvironmentVariableW(L"PELMORA_DEMO_RECEIVABLES", count.c_str());
    SetEnvironmentVariableW(L"PELMORA_DEMOHOST_CONFIG", nullptr);

    // The stand-in host from the build tree, registered as regsvr32 would.
    const std::wstring dll = ExeFolder() + L"\\..\\demohost\\VeskDemoHost.dll";
    HMODULE host = LoadLibraryW(dll.c_str());
    if (!host) {
        std::fprintf(stderr, "cannot load %ls\n", dll.c_str());
        return 1;
    }
    using RegisterFunction = HRESULT(STDAPICALLTYPE*)();
    auto reg = reinterpret_cast<RegisterFunction>(reinterpret_cast<void*>(GetProcAddress(host, "DllRegisterServer")));
    auto unreg =
        reinterpret_cast<RegisterFunction>(reinterpret_cast<void*>(GetProcAddress(host, "DllUnregisterServer")));
    if (!reg || !unreg) {
        std::fprintf(stderr, "%ls registers no server\n", dll.c_str());
        return 1;
    }
    // Unregistered again however the run ends, a failed registration included (declared before
    // every host object, so it goes last): the prefix is left without the stand-in host's classes.
    struct Unregister {
        RegisterFunction unreg;
        ~Unregister() {
            if (FAILED(unreg()))
                std::fprintf(stderr, "the stand-in host could not be unregistered\n");
        }
    } unregister{unreg};
    Check(reg());

    ComPtr<IVeskSession> session = CoVeskSession::CreateRemote(L"");
    Check(session->SetSessionFlag(VARIANT_TRUE), session);
    LONG byRef = 0;
    Check(session->Login(Bstr(L"demo").get(), Bstr(L"demo").get(), Bstr(L"").get(), 0, &byRef), session);
    ComPtr<IVeskUser> user;
    Check(session->User(&user), session);
    VARIANT_BOOL opened = VARIANT_FALSE;
    const double generateStart = Now();
    Check(user->OpenCompany(Bstr(L"VELKA").get(), &opened), user);
    if (!opened) {
        std::fprintf(stderr, "the generated company did not open\n");
        return 1;
    }
    std::printf("company VELKA opened (%.1f s, the first time includes generating it)\n", Now() - generateStart);

    // What the process holds for the list command alone, the stand-in host's company included,
    // before this benchmark keeps copies of its own: what a 32-bit process must fit.
    {
        TfrmPriklad first;
        first.Session() = session;
        first.dxbbPelmoraClick();
        Pump();
        const MemoryFigures memory = ProcessMemory();
        std::printf(
            "the list command alone: %.0f MB private, peak private %.0f MB, peak working set %.0f MB (%d-bit "
            "program)\n",
            memory.privateMegabytes, memory.peakMegabytes, memory.peakWorkingSetMegabytes,
            static_cast<int>(8 * sizeof(void*)));
        first.DestroyToolPages();
    }

    // 1. The host's ExecuteSql alone, and the program's share on its rows.
    ComPtr<IVeskBusiness> business = ActiveBusiness(session.Get());
    SqlAnswer answer;
    Execute(business.Get(), pelmora::kReceivablesQuery, answer);  // warms the database's cache
    std::printf("rows: %ld\n", answer.count);
    const double sqlTime = Median(repeats, [&] {
        SqlAnswer again;
        const double start = Now();
        Execute(business.Get(), pelmora::kReceivablesQuery, again);
        return Now() - start;
    });

    pelmora::ReceivableStore store;
    StoreSource source(store);
    std::vector<pelmora::ui::GridColumn> columns;
    {
        // The frame's own columns, taken from a frame without a session (it loads nothing).
        TfrmPriklad probe;
        probe.dxbbPelmoraClick();
        auto* frame = probe.ListFrame();
        columns = frame->cxgrdSeznamPohledavek.Columns();
    }
    GridWindow window(columns);
    window.Show();
    Pump();
    double loadTime = 0, fillTime = 0;
    loadTime = Median(repeats, [&] {
        window.grid.SetSource(nullptr);
        const double start = Now();
        pelmora::LoadReceivableRows(store, answer.rows.get(), answer.count);
        const double filled = Now();
        window.grid.SetSource(&source);
        RedrawWindow(window.grid.ListHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const double end = Now();
        fillTime = filled - start;
        return end - start;
    });
    std::printf("\nLoading %ld receivables (median of %d)\n", answer.count, repeats);
    std::printf("  host ExecuteSql (receivables statement)    %8.1f ms\n", sqlTime * 1e3);
    std::printf("  program's share: rows -> grid painted      %8.1f ms  (store %.1f ms)  = %.1f%% of ExecuteSql\n",
                loadTime * 1e3, fillTime * 1e3, 100 * loadTime / sqlTime);
    std::printf("  store: %zu bytes for %zu bytes of texts    = %.2f x\n", store.HeapBytes(), store.TextBytes(),
                static_cast<double>(store.HeapBytes()) / static_cast<double>(store.TextBytes()));

    // The check of every row, timed on its own: the frame runs it on a worker beside the painting,
    // so the share above does not wait for it; the marks come this much after the rows.
    pelmora::RowChecks checks;
    const SYSTEMTIME now = pelmora::ui::LocalNow();
    const pelmora::RowCheckRules rules{pelmora::UserLocaleFormat(), pelmora::ToAnsiCodePage, pelmora::FitsAnsiCodePage,
                                       pelmora::CalendarDate{now.wYear, now.wMonth, now.wDay}};
    const double checkTime = Median(repeats, [&] {
        const double start = Now();
        checks.Run(store, rules);
        return Now() - start;
    });
    std::printf(
        "  row check of every row, on its worker       %8.1f ms  (%.1f%% of the share, not waited for;"
        " %zu with an error, %zu with a warning)\n",
        checkTime * 1e3, 100 * checkTime / loadTime, checks.ErrorCount(), checks.WarningCount());

    // The whole list command as the user runs it, for reference: both statements, the frame.
    TfrmPriklad main;
    main.Session() = session;
    const double frameStart = Now();
    main.dxbbPelmoraClick();
    const double frameTime = Now() - frameStart;
    auto* frame = main.ListFrame();
    std::printf("  the list command (both statements, frame)  %8.1f ms\n", frameTime * 1e3);
    main.ShowMaximized();
    Pump();

    // 2. Ticking all and sorting.
    HWND list = frame->cxgrdSeznamPohledavek.ListHwnd();
    SetFocus(list);
    double start = Now();
    KeyDown(list, 'A', true);
    const double selectTime = Now() - start;
    start = Now();
    KeyDown(list, VK_SPACE, false);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const double tickTime = Now() - start;
    size_t ticked = 0;
    for (size_t r = 0; r < frame->Records().RecordCount(); ++r)
        ticked += frame->Records().IsTicked(r) ? 1 : 0;
    std::printf("\nTicking every row: Ctrl+A %.1f ms, Space %.1f ms (%zu of %zu ticked)\n", selectTime * 1e3,
                tickTime * 1e3, ticked, frame->Records().RecordCount());
    std::printf("  (both include the selection summary; Space the first reading of the amounts)\n");
    const double summaryTime = Median(std::max(repeats, 5), [&] {
        const double begin = Now();
        frame->UpdateSelectionSummary();
        return Now() - begin;
    });
    std::printf("  selection summary alone, all ticked        %8.1f ms: %ls\n", summaryTime * 1e3,
                frame->LB_Vyber.Text().c_str());

    std::printf("Sorting by a header click (first click of a column, then the second click):\n");
    struct SortColumn {
        int column;
        const char* name;
    };
    for (const SortColumn& c : {SortColumn{2, "VS (all distinct)"}, SortColumn{10, "Nazev pr."},
                                SortColumn{4, "Vystaveno (dates)"}, SortColumn{8, "Celkem k uhrade"}}) {
        start = Now();
        ClickHeader(list, c.column);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const double first = Now() - start;
        start = Now();
        ClickHeader(list, c.column);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const double second = Now() - start;
        std::printf("  %-20s %7.1f ms, %7.1f ms\n", c.name, first * 1e3, second * 1e3);
    }

    // With one row selected instead of all, a sort also moves the selection.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    start = Now();
    ClickHeader(list, 3);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::printf("  %-20s %7.1f ms (one row selected)\n", "KS", (Now() - start) * 1e3);

    // Finding rows: keys typed into "Hledat:", each one narrowing the sorted list at once (the
    // search, the grid's rows, the summary with its hidden ticked rows, one paint), and Esc.
    std::printf("Finding by \"Hledat:\" (each key: rows found, summary, paint):\n");
    HWND edit = frame->edtHledat.Hwnd();
    SetFocus(edit);
    auto typed = [&](const char* what, const std::function<void()>& key) {
        start = Now();
        key();
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        std::printf("  %-20s %7.1f ms, %d rows shown\n", what, (Now() - start) * 1e3,
                    frame->cxgrdSeznamPohledavek.RowCount());
    };
    for (const wchar_t* text : {L"2008", L"a.s"}) {
        std::wstring sofar;
        for (const wchar_t* c = text; *c; ++c) {
            sofar += *c;
            const std::string name = "\"" + std::string(sofar.begin(), sofar.end()) + "\"";
            typed(name.c_str(), [&] { SendMessageW(edit, WM_CHAR, *c, 0); });
        }
        typed("Esc", [&] {
            PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
            Pump();
        });
    }
    // Its parts, each alone, with the rows of one record left out of all: the grid's rows from
    // the filter's answers, the summary with the hidden rows counted, a paint of the list. The
    // search itself is core_bench's (bench/find_bench.cpp).
    pelmora::ui::DataGrid& grid = frame->cxgrdSeznamPohledavek;
    const double rowsTime = Median(std::max(repeats, 5), [&] {
        const double begin = Now();
        grid.SetFilter([](size_t record) { return record != 7; });
        return Now() - begin;
    });
    const double allRowsTime = Median(std::max(repeats, 5), [&] {
        const double begin = Now();
        grid.SetFilter({});
        const double end = Now();
        grid.SetFilter([](size_t record) { return record != 7; });
        return end - begin;
    });
    const double hiddenSummaryTime = Median(std::max(repeats, 5), [&] {
        const double begin = Now();
        frame->UpdateSelectionSummary();
        return Now() - begin;
    });
    const double paintTime = Median(std::max(repeats, 5), [&] {
        const double begin = Now();
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return Now() - begin;
    });
    std::printf(
        "  of a key: the grid's rows %.1f ms (all of them again: %.1f ms), the summary %.1f ms, a paint %.1f ms\n",
        rowsTime * 1e3, allRowsTime * 1e3, hiddenSummaryTime * 1e3, paintTime * 1e3);
    SendMessageW(edit, WM_CHAR, L'9', 0);
    std::printf("  summary with rows hidden: %ls\n", frame->LB_Vyber.Text().c_str());
    typed("Esc", [&] {
        PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
        Pump();
    });

    // 3. The export of every row, beside writing the same bytes into the same folder. The disk's
    // times vary a lot from one write to the next, so the three are taken in turns, many times,
    // and their medians compared.
    // Every written file is removed before the next write. On these virtual machines a large
    // flushed write right after another takes about three times as long as one after a file's
    // removal, so the export and the writes it is compared with all come after a removal.
    std::wstring exported;  // the path that the export's box names
    auto previous = pelmora::ui::SetMessageBoxHook([&exported](const pelmora::ui::MessageBoxCall& box) {
        const size_t at = box.text.find(L"souboru ");
        if (at != std::wstring::npos)
            exported = box.text.substr(at + 8);
        return IDOK;
    });
    const std::string content = pelmora::BuildExportContent(frame->Client(), frame->Records(),
                                                            pelmora::UserLocaleFormat(), pelmora::ToAnsiCodePage);
    const std::wstring plain = pelmora::ProgramDirectory() + L"\\bench-plain.bin";
    auto writeSame = [&](bool flush) {
        const double begin = Now();
        HANDLE file = CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &n, nullptr);
        if (flush)
            FlushFileBuffers(file);
        CloseHandle(file);
        const double took = Now() - begin;
        if (flush)
            DeleteFileW(plain.c_str());
        return took;
    };
    // The export's file alone, as WriteExportFile makes it, without the counter and the marks.
    const std::wstring alone = pelmora::ProgramDirectory() + L"\\bench-alone.bin";
    // Without a flush meanwhile it is flushed only at its end, as the export was made before.
    auto writeAlone = [&](size_t flushEvery) {
        const double begin = Now();
        pelmora::ExportContentPieces pieces(frame->Client(), frame->Records(), pelmora::UserLocaleFormat(),
                                            pelmora::ToAnsiCodePage);
        pelmora::NewFile file(alone, {}, {}, flushEvery);
        file.Write([&pieces](std::string& piece) { return pieces.Next(piece, pelmora::kExportPieceBytes); });
        file.Name(alone);
        const double took = Now() - begin;
        DeleteFileW(alone.c_str());
        return took;
    };
    std::vector<double> exports, builds, writes, flushedWrites, alones, alonesFlushedAtEnd;
    const int turns = std::max(repeats * 3, 9);
    for (int i = 0; i < turns; ++i) {
        double begin = Now();
        frame->WriteExportFile();
        exports.push_back(Now() - begin);
        if (!exported.empty() && !DeleteFileW(exported.c_str()))
            std::printf("the export's file %ls could not be removed\n", exported.c_str());
        // The two ways of flushing take turns at going first.
        if (i % 2) {
            alonesFlushedAtEnd.push_back(writeAlone(SIZE_MAX));
            alones.push_back(writeAlone(pelmora::kExportFlushBytes));
        } else {
            alones.push_back(writeAlone(pelmora::kExportFlushBytes));
            alonesFlushedAtEnd.push_back(writeAlone(SIZE_MAX));
        }
        begin = Now();
        const std::string again = pelmora::BuildExportContent(frame->Client(), frame->Records(),
                                                              pelmora::UserLocaleFormat(), pelmora::ToAnsiCodePage);
        builds.push_back(Now() - begin);
        writes.push_back(writeSame(false));
        flushedWrites.push_back(writeSame(true));
    }
    pelmora::ui::SetMessageBoxHook(previous);
    DeleteFileW(plain.c_str());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const double exportTime = median(exports), writeTime = median(writes), flushedTime = median(flushedWrites);
    std::printf("\nExport of %zu ticked rows, %zu bytes (medians of %d turns)\n", ticked, content.size(), turns);
    std::printf("  WriteExportFile (counter, records, file)   %8.1f ms  (records in memory %.1f ms)\n",
                exportTime * 1e3, median(builds) * 1e3);
    std::printf("  writing the same bytes, flushed            %8.1f ms  -> %.2f x\n", flushedTime * 1e3,
                exportTime / flushedTime);
    std::printf("  the export's file alone (records, file)    %8.1f ms  -> %.2f x flushed\n", median(alones) * 1e3,
                median(alones) / flushedTime);
    // Which of the two goes first changes its time, as the disk's times do from turn to turn: the
    // turns' differences, taken in both orders, tell the two ways apart better than their medians.
    double saved = 0;
    for (size_t i = 0; i < alones.size(); ++i)
        saved += alonesFlushedAtEnd[i] - alones[i];
    std::printf("  the same, flushed only at its end          %8.1f ms  -> %.2f x flushed; %.1f ms more a file\n",
                median(alonesFlushedAtEnd) * 1e3, median(alonesFlushedAtEnd) / flushedTime,
                saved / static_cast<double>(alones.size()) * 1e3);
    std::printf("  writing the same bytes, not flushed        %8.1f ms  -> %.2f x\n", writeTime * 1e3,
                exportTime / writeTime);
    std::printf("  fastest turns: export %.1f ms, flushed %.1f ms, not flushed %.1f ms\n", least(exports) * 1e3,
                least(flushedWrites) * 1e3, least(writes) * 1e3);
    // What the records in memory cost before any formatting: the first writing of a fresh buffer
    // of the file's size, a page at a time as the records fill it.
    std::vector<double> fresh;
    for (int i = 0; i < turns; ++i) {
        const double begin = Now();
        std::string buffer;
        buffer.resize(content.size());
        const volatile char last = buffer.back();
        (void)last;
        fresh.push_back(Now() - begin);
    }
    std::printf("  a fresh buffer of the same size, written once %8.1f ms\n", median(fresh) * 1e3);
    // What the export formats as it writes: the same records in pieces, one buffer reused, no file.
    std::vector<double> pieced;
    size_t piecedBytes = 0;
    for (int i = 0; i < turns; ++i) {
        const double begin = Now();
        pelmora::ExportContentPieces pieces(frame->Client(), frame->Records(), pelmora::UserLocaleFormat(),
                                            pelmora::ToAnsiCodePage);
        std::string piece;
        piecedBytes = 0;
        while (pieces.Next(piece, pelmora::kExportPieceBytes))
            piecedBytes += piece.size();
        pieced.push_back(Now() - begin);
    }
    std::printf("  records in pieces of %zu KB, no file      %8.1f ms  (%zu bytes)\n", pelmora::kExportPieceBytes >> 10,
                median(pieced) * 1e3, piecedBytes);

    // 4. Marks of rows already sent: 1,000 export files of 100 records each, together holding every
    // row of the list, beside the program's share of loading measured above.
    {
        const pelmora::LocaleFormat locale = pelmora::UserLocaleFormat();
        const std::wstring folder = pelmora::ProgramDirectory();
        const std::string header = pelmora::FormatHeaderRecord(frame->Client(), pelmora::ToAnsiCodePage) + "\r\n";
        const size_t rows = frame->Records().RecordCount();
        const size_t files = 1000, perFile = 100;
        for (size_t f = 0; f < files; ++f) {
            std::string bytes = header;
            for (size_t k = 0; k < perFile; ++k) {
                const size_t r = (f * perFile + k) % std::max<size_t>(rows, 1);
                bytes += pelmora::FormatReceivableRecord(frame->Records(), r, frame->Client(), locale,
                                                         pelmora::ToAnsiCodePage) +
                         "\r\n";
            }
            // Days of December, numbered as the export numbers a day's files.
            const std::wstring name =
                pelmora::ExportFileName(pelmora::ExportDateKey(12, static_cast<int>(1 + f / 40)), f % 40);
            const std::wstring path = folder + L"\\" + name;
            DeleteFileW(path.c_str());  // a file of an earlier run
            pelmora::WriteNewFile(path, bytes);
        }
        const std::string ico = pelmora::ExportHeaderIcoField(frame->Client(), pelmora::ToAnsiCodePage);
        double readTime = 0, indexTime = 0, markTime = 0;
        size_t sentCount = 0, fileCount = 0;
        Median(repeats, [&] {
            pelmora::SentExports sent;
            const double begin = Now();
            pelmora::ReadSentExports(folder, ico, sent);
            const double read = Now();
            // The worker indexes the keys as soon as it has read them, while the host still runs.
            sent.PrepareMatching();
            const double indexed = Now();
            sent.MarkRecords(frame->Records(), locale, pelmora::ToAnsiCodePage);
            const double end = Now();
            readTime = read - begin;
            indexTime = indexed - read;
            markTime = end - indexed;
            sentCount = sent.SentCount();
            fileCount = sent.FileCount();
            return end - begin;
        });
        std::printf("\nRows already sent: %zu export files of %zu records beside the program (median of %d)\n",
                    fileCount, perFile, repeats);
        std::printf(
            "  the worker's work, timed on its own: reading %.1f ms, indexing %.1f ms, matching %zu rows (%zu marked) "
            "%.1f ms\n",
            readTime * 1e3, indexTime * 1e3, rows, sentCount, markTime * 1e3);

        // The program's share of loading as above, with the worker as the frame runs it: started
        // before the host's statement (it reads the files meanwhile), handed the list after the rows
        // are in; the user-interface thread never waits for it. Taken in turns with the share
        // without the worker, since the machine's load varies from one moment to the next.
        std::vector<double> shares, sharesWithout, ready, readEnds;
        for (int turn = 0; turn < repeats; ++turn) {
            for (bool withFiles : {false, true}) {
                window.grid.SetSource(nullptr);
                pelmora::SentMarksLoader loader;
                std::atomic<double> readEnd{0};
                // The folder, noting when the worker has read its last file.
                struct TimedFolder : pelmora::ExportFolder {
                    TimedFolder(const std::wstring& folder, std::atomic<double>& readEnd)
                        : ExportFolder(folder), readEnd(readEnd) {}
                    ReadResult Read(const pelmora::SentFile& file,
                                    const std::atomic<bool>& cancel,
                                    const std::function<void(std::string_view)>& piece) override {
                        const ReadResult result = ExportFolder::Read(file, cancel, piece);
                        readEnd = Now();
                        return result;
                    }
                    std::atomic<double>& readEnd;
                };
                if (withFiles)
                    loader.Start(std::make_shared<TimedFolder>(folder, readEnd));
                SqlAnswer again;
                Execute(business.Get(), pelmora::kReceivablesQuery, again);
                const double start = Now();
                pelmora::LoadReceivableRows(store, again.rows.get(), again.count);
                window.grid.SetSource(&source);
                RedrawWindow(window.grid.ListHwnd(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                if (withFiles)
                    loader.Match(store, ico, locale, pelmora::ToAnsiCodePage, {});
                const double end = Now();
                (withFiles ? shares : sharesWithout).push_back(end - start);
                if (withFiles) {
                    pelmora::SentExports sent = loader.Take();
                    ready.push_back(Now() - end);
                    readEnds.push_back(readEnd - end);
                    sentCount = sent.SentCount();
                }
            }
        }
        const double share = median(shares), shareWithout = median(sharesWithout);
        std::printf("  program's share of loading with the worker %8.1f ms (without, same turns: %.1f ms) = %+.1f%%\n",
                    share * 1e3, shareWithout * 1e3, 100 * (share - shareWithout) / shareWithout);
        std::printf("  the marks ready                            %8.1f ms after the list is painted (%zu marked)\n",
                    median(ready) * 1e3, sentCount);
        // Whether the reading was over while the host ran its statement, as the frame means it to be.
        std::printf("  the files read                             %8.1f ms after the list is painted (< 0: before)\n",
                    median(readEnds) * 1e3);

        const double withFilesStart = Now();
        main.dxbbPelmoraClick();
        const double withFiles = Now() - withFilesStart;
        frame = main.ListFrame();
        const double waitStart = Now();
        frame->WaitForSentMarks();
        std::printf(
            "  the list command with the files            %8.1f ms (without, earlier: %.1f ms); marks %.1f ms later, "
            "%zu rows\n",
            withFiles * 1e3, frameTime * 1e3, (Now() - waitStart) * 1e3, frame->Sent().SentCount());
    }

    // The bench's own export files and counter go again.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((pelmora::ProgramDirectory() + L"\\*.DAT").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do
            DeleteFileW((pelmora::ProgramDirectory() + L"\\" + data.cFileName).c_str());
        while (FindNextFileW(find, &data));
        FindClose(find);
    }
    DeleteFileW(pelmora::ui::SettingsPath().c_str());
    main.DestroyToolPages();
    const MemoryFigures memory = ProcessMemory();
    std::printf("\npeak private bytes of the run: %.0f MB (%d-bit program)\n", memory.peakMegabytes,
                static_cast<int>(8 * sizeof(void*)));
    std::printf("peak working set of the run: %.0f MB\n", memory.peakWorkingSetMegabytes);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const long receivables = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 100000;
    const int repeats = argc > 2 ? static_cast<int>(std::wcstol(argv[2], nullptr, 10)) : 3;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    pelmora::ui::Application::Instance().SetTitle(L"Pelmora");
    int rc = 1;
    try {
        rc = Run(receivables, std::max(repeats, 1));
    } catch (...) {
        std::fprintf(stderr, "failed: %ls\n",
                     pelmora::ui::Application::ExceptionText(std::current_exception()).c_str());
    }
    CoUninitialize();
    return rc;
}
