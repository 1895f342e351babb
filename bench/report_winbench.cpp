// The export overview and its printing on a large export, under Wine on the windows build:
//   - the overview of N exported receivables (100,000 by default): its content alone, and the
//     window filled and shown up to its first complete paint; then scrolling it by lines, pages and
//     jumps, each step painted at once, beside one paint of the visible rows alone;
//   - the print layout of every page (1,429 A4 pages for 100,000 rows) measured with the printer's
//     own fonts;
//   - printing jobs of 14, 143 and 1,429 pages on the default printer into a PostScript file (the
//     printer driver renders every page; nothing goes to the queue), with the process's committed
//     memory sampled after every page: one page is held at a time, so it does not grow with pages.
// Usage (scripts/wine sets the prefix and the Czech locale; printing needs the CUPS queue):
//   scripts/wine build/<tag>windows/bench/report_winbench.exe [receivables] [repeats]
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/WinBench.h"
#include "core/ExportOverview.h"
#include "core/PrintLayout.h"
#include "core/ReceivableRecords.h"
#include "report/GridPrinter.h"
#include "report/pmStringGrid.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"

using namespace pelmora;

namespace {

using pelmora::bench::Now;

double Median(int repeats, const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ui::Application::Instance().ProcessMessage(msg);
}

// Committed private memory of the process (Wine reports it as the page file usage).
double CommittedMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return static_cast<double>(pmc.PagefileUsage) / (1024 * 1024);
}

ReceivableTable Company(int count) {
    ReceivableTable table;
    for (int i = 0; i < count; ++i) {
        auto date = [i](int shift) {
            return std::to_wstring(1 + (i + shift) % 28) + L". " + std::to_wstring(1 + (i + shift) % 12) + L". " +
                   std::to_wstring(2000 + i % 25);
        };
        ReceivableTable::Row row;
        row[kColDoklad] = L"FV-" + std::to_wstring(i);
        row[kColVS] = std::to_wstring(2008000000 + i);
        row[kColKS] = L"0308";
        row[kColVystaveno] = date(0);
        row[kColSplatnost] = date(14);
        row[kColDatumDPH] = i % 10 ? date(1) : L"";
        row[kColCelkem] = std::to_wstring(i * 7 % 100000) + (i % 3 ? L"," + std::to_wstring(i % 100) : L"");
        row[kColCelkemKUhrade] = row[kColCelkem];
        row[kColMena] = L"CZK";
        row[kColNazevPr] = L"Odb\u011Bratel \u010D\u00EDslo " + std::to_wstring(i % 977);
        row[kColICOPr] = std::to_wstring(10000000 + i * 13 % 89999999);
        row[kColUcetPr] = L"123-" + std::to_wstring(4567890 + i);
        row[kColKodPr] = L"0800";
        row[kColMistoPrijemce] = i % 2 ? L"Brno" : L"Plze\u0148";
        table.Add(std::move(row), true);
    }
    return table;
}

class OwnerForm : public ui::Form {
public:
    OwnerForm() {
        ui::FormArgs args;
        args.caption = L"Pelmora";
        args.width96 = 1200;
        args.height96 = 800;
        Create(args);
        frame.Create(*this, ui::Align::Client);
        Realign();
        Show();
    }
    ~OwnerForm() override { Destroy(); }
    ui::Panel frame;
};

// A DC of the default printer whose jobs go into a file instead of the queue; null without one.
HDC PrinterToFile(const std::wstring& file) {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof(pd);
    if (!UseDefaultPrinter(pd))
        return nullptr;
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
    mode->dmOrientation = DMORIENT_PORTRAIT;
    mode->dmFields |= DM_ORIENTATION;
    // Wine's PostScript driver writes the job to the DC's output when it has one.
    HDC dc = CreateDCW(reinterpret_cast<const wchar_t*>(names) + names->wDriverOffset,
                       reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset, file.c_str(), mode);
    GlobalUnlock(pd.hDevMode);
    GlobalUnlock(pd.hDevNames);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    return dc;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? _wtoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    ui::Application::Instance().SetTitle(L"Pelmora");
    const LocaleFormat czech{L',', L"d. M. yyyy"};
    const ReceivableTable table = Company(count);
    OwnerForm owner;
    Pump();
    std::printf("export overview of %d receivables (median of %d)\n", count, repeats);

    const double content = Median(repeats, [&] {
        const double t0 = Now();
        const ExportOverview grid = BuildExportOverview(table, czech);
        return Now() - t0;
    });
    std::printf("  content alone (BuildExportOverview)          %8.1f ms\n", content * 1000);

    // Filled and shown: the window with its content, up to the end of its first paint.
    std::unique_ptr<TfrmStringGrid> form;
    double destroy = 0;
    const double shown = Median(repeats, [&] {
        if (form) {
            const double d0 = Now();
            form.reset();
            destroy = Now() - d0;
        }
        Pump();
        const double t0 = Now();
        form = CreateExportOverview(owner.frame, table, czech);
        form->Show();
        RedrawWindow(form->Hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        return Now() - t0;
    });
    std::printf("  filled and shown, first paint done           %8.1f ms\n", shown * 1000);
    const double window = Median(repeats, [&] {
        const double t0 = Now();
        TfrmStringGrid empty(owner.Hwnd());
        empty.Show();
        RedrawWindow(empty.Hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        const double t = Now() - t0;
        empty.Hide();
        return t;
    });
    std::printf("  (the window alone, without content           %8.1f ms)\n", window * 1000);
    std::printf("  (freeing a closed overview                   %8.1f ms)\n", destroy * 1000);

    ui::StringGrid& grid = form->StringGrid;
    grid.Focus();
    const int steps = 300;
    auto scroll = [&](const std::function<void(int)>& step) {
        grid.SetTopRow(0);
        UpdateWindow(grid.Hwnd());
        const double t0 = Now();
        for (int i = 0; i < steps; ++i) {
            step(i);
            UpdateWindow(grid.Hwnd());
        }
        return (Now() - t0) / steps;
    };
    const double line = scroll([&](int) { SendMessageW(grid.Hwnd(), WM_VSCROLL, SB_LINEDOWN, 0); });
    const double page = scroll([&](int) { SendMessageW(grid.Hwnd(), WM_KEYDOWN, VK_NEXT, 0); });
    const double jump = scroll([&](int i) { grid.SetTopRow(static_cast<int>((i * 7919LL) % grid.RowCount())); });
    HDC screen = GetDC(grid.Hwnd());
    HDC memory = CreateCompatibleDC(screen);
    const RECT rc = grid.ClientRect();
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const double t0 = Now();
    for (int i = 0; i < steps; ++i)
        grid.PaintTo(memory);
    const double paint = (Now() - t0) / steps;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(grid.Hwnd(), screen);
    std::printf("  scroll a line, painted                       %8.2f ms a step\n", line * 1000);
    std::printf("  Page Down, painted                           %8.2f ms a step\n", page * 1000);
    std::printf("  jump anywhere (thumb), painted               %8.2f ms a step\n", jump * 1000);
    std::printf("  one paint of the %d visible cells alone     %8.2f ms\n", grid.LastPaintedCells(), paint * 1000);
    form.reset();

    // Printing: the layout with the printer's fonts, then whole jobs into a file.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"pelmora_report_bench.ps";
    HDC probe = PrinterToFile(file);
    if (!probe) {
        std::printf("printing: no default printer (start the CUPS queue: scripts/lib/services.sh start_cups)\n");
        return 0;
    }
    const ExportOverview full = BuildExportOverview(table, czech);
    {
        SetMapMode(probe, MM_LOMETRIC);
        PrinterCanvas canvas(probe);
        const PageSize size =
            PageSizeFromDevice(GetDeviceCaps(probe, PHYSICALWIDTH), GetDeviceCaps(probe, PHYSICALHEIGHT),
                               GetDeviceCaps(probe, LOGPIXELSX), GetDeviceCaps(probe, LOGPIXELSY));
        int pages = 0;
        size_t ops = 0;
        const double layout = Median(repeats, [&] {
            const double t = Now();
            const GridPrintLayout layout(
                full, size, L"Export z programu Pelmora",
                [&](std::wstring_view text, int height) { return canvas.Measure(text, height); });
            PrintedPage printed;
            pages = layout.PageCount();
            ops = 0;
            for (int p = 1; p <= pages; ++p) {
                layout.LayoutPage(p, printed);
                ops += printed.Ops().size();
            }
            return Now() - t;
        });
        std::printf("print layout of all %d pages (%zu operations)  %8.1f ms\n", pages, ops, layout * 1000);
    }
    DeleteDC(probe);

    std::printf("printing into a file (every page rendered by the printer driver):\n");
    for (int pages : {14, 143, 1429}) {
        const int records = std::min(count, pages * 70 - 2);
        ReceivableTable part;
        for (int r = 0; r < records; ++r) {
            ReceivableTable::Row row;
            for (int c = 1; c < kReceivableColumnCount; ++c)
                row[c] = std::wstring(table.Text(static_cast<size_t>(r), c));
            part.Add(std::move(row), true);
        }
        const ExportOverview grid = BuildExportOverview(part, czech);
        HDC dc = PrinterToFile(file);
        double first = 0, least = 1e9, most = 0, last = 0;
        SetPrintStepHook([&](PrintStep step, int page, int result) {
            if (step == PrintStep::EndPage) {
                const double mb = CommittedMB();
                if (page == 1)
                    first = mb;
                least = std::min(least, mb);
                most = std::max(most, mb);
                last = mb;
            }
            return result;
        });
        const double before = CommittedMB();
        const double t = Now();
        PrintGridContent(dc, grid, L"Export z programu Pelmora", nullptr);
        const double elapsed = Now() - t;
        SetPrintStepHook({});
        DeleteDC(dc);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data);
        std::printf(
            "  %5d pages: %7.0f ms (%.2f ms a page), %5.1f MB of PostScript; committed memory: "
            "%.1f MB before, %.1f MB after page 1, %.1f to %.1f MB over the job, %.1f MB after the last page\n",
            pages, elapsed * 1000, elapsed * 1000 / pages, data.nFileSizeLow / (1024.0 * 1024.0), before, first, least,
            most, last);
        DeleteFileW(file.c_str());
    }
    return 0;
}
