#pragma once
// Printing a string grid's content with GDI: the print dialog and the printer chosen in it, the
// job with every step checked (a refused step aborts the job, so that the next one can start, and
// becomes an error), and the core's pages drawn in 0.1 mm one at a time. Jobs of more than one
// page show their progress in a small window with "Storno", which aborts the job.
#include <windows.h>

#include <cderr.h>
#include <commdlg.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/PrintLayout.h"
#include "core/StringGridContent.h"
#include "ui/Gdi.h"

namespace pelmora {

// Runs the print dialog: PrintDlgW itself, or a test's answer in its place.
using PrintDialogRunner = std::function<bool(PRINTDLGW& pd)>;
// Returns the previous runner; an empty one means PrintDlgW.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);
// A runner that takes the default printer without showing anything.
bool UseDefaultPrinter(PRINTDLGW& pd);

// The print dialog and the printer chosen in it (its DEVMODE and DEVNAMES).
class PrinterDialog {
public:
    PrinterDialog() = default;
    PrinterDialog(const PrinterDialog&) = delete;
    PrinterDialog& operator=(const PrinterDialog&) = delete;

    // Starts from the printer and settings chosen in another dialog.
    void CopyChoiceFrom(const PrinterDialog& other);
    // Modal over owner and to all of the program's windows; false when the user cancelled. A
    // failing dialog throws Error.
    bool Execute(HWND owner);
    bool HasChoice() const { return static_cast<bool>(devNames_); }
    std::wstring DeviceName() const;
    // A DC of the chosen printer with the orientation set; the caller deletes it. Throws Error.
    pelmora::ui::DcHandle CreatePrinterDc(PrintOrientation orientation) const;

private:
    pelmora::ui::GlobalHandle devMode_;
    pelmora::ui::GlobalHandle devNames_;
};

// The steps of a job as the printer answered them; a test may replace an answer (<= 0: refused).
enum class PrintStep { StartDoc, StartPage, EndPage, EndDoc };
using PrintStepHook = std::function<int(PrintStep step, int page, int result)>;
PrintStepHook SetPrintStepHook(PrintStepHook hook);

// A printer refused a step of the job; the job has been aborted.
class PrintError : public Error {
public:
    using Error::Error;
};

// The fonts and the pen that draw the core's pages on a DC in MM_LOMETRIC (y grows upward, so
// every y goes in negated). Texts use the wide functions, so Czech letters print as they are.
class PrinterCanvas {
public:
    explicit PrinterCanvas(HDC dc);
    ~PrinterCanvas();
    PrinterCanvas(const PrinterCanvas&) = delete;
    PrinterCanvas& operator=(const PrinterCanvas&) = delete;

    // The width of text in 0.1 mm for a character cell height in 0.1 mm.
    int Measure(std::wstring_view text, int height);
    void Draw(const PrintedPage& page);

    static constexpr const wchar_t* kFace = L"Tahoma";

private:
    HFONT FontFor(int height);
    HPEN PenFor(int width);

    HDC dc_;
    std::map<int, pelmora::ui::FontHandle> fonts_;
    std::map<int, pelmora::ui::PenHandle> pens_;
    // Declared after the objects: the DC's own font and pen are back before those are deleted.
    pelmora::ui::Selection font_{dc_, nullptr};
    pelmora::ui::Selection pen_{dc_, nullptr};
};

// Prints content on printerDc (fresh from CreatePrinterDc): lays it out on the DC's physical page
// size, refuses a page too short for one row before the job starts (PageTooShortError), then
// prints page by page. Jobs of more than one page show the progress window over progressOwner;
// every other window of the program, progressOwner included, stays disabled meanwhile. Returns
// false when the user cancelled. Throws PrintError.
bool PrintGridContent(HDC printerDc, const StringGridContent& content, const std::wstring& title, HWND progressOwner);

}  // namespace pelmora
