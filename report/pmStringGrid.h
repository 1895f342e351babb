#pragma once
// The export overview window: the exported receivables with their total in a string grid, under a
// tool bar with "Tisk" (print the grid as a paged report) and "Zavřít". Each export shows a window
// of its own, modally over the receivables frame, and frees it when it is closed. The program block
// also creates one hidden instance at start-up: it owns the print dialogs (and so keeps the printer
// chosen last).
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>

#include "core/LocaleText.h"
#include "core/PrintLayout.h"
#include "core/ReceivableRecords.h"
#include "core/StringGridContent.h"
#include "report/GridPrinter.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StatusBar.h"
#include "ui/StringGrid.h"
#include "ui/ToolBar.h"

class TfrmStringGrid : public pelmora::ui::Form {
public:
    // Created hidden, above owner (nullptr: the start-up instance, which has none).
    explicit TfrmStringGrid(HWND owner = nullptr);
    ~TfrmStringGrid() override;

    // The instance that the program block creates at start-up; the owner of print dialogs.
    static TfrmStringGrid* StartupInstance() { return startupInstance_; }
    static void SetStartupInstance(TfrmStringGrid* form) { startupInstance_ = form; }

    // What the grid shows; the window keeps it.
    void SetContent(std::unique_ptr<pelmora::StringGridContent> content);
    // Sets the outer width in pixels (96-dpi units) and centres the window over its owner.
    void SetOuterWidth(int width96);

    // Shows the window on top of every other window of the program, which are disabled meanwhile,
    // and returns when it has been closed (hidden again).
    void ShowModal();

    // Prints the grid's content as a paged report after the print dialog; nothing when the dialog
    // is cancelled. Throws PageTooShortError before a job starts, PrintError for a refused step.
    void PrintStringGrid(const pelmora::ui::StringGrid& grid,
                         const std::wstring& title,
                         pelmora::PrintOrientation orientation);

    // Event handlers, named after component and event.
    void tbtnPrintClick();
    void tbtnCloseClick();
    void StringGridDrawCell(HDC dc, int col, int row, const RECT& rect, pelmora::ui::GridDrawState state);

    // Components, named as the program names them.
    pelmora::ui::Panel Panel1;
    pelmora::ui::ToolBar toolBar;
    pelmora::ui::ToolButton* tbtnPrint = nullptr;
    pelmora::ui::ToolButton* tbtnClose = nullptr;
    pelmora::ui::Panel pnlInfo2;
    pelmora::ui::StringGrid StringGrid;
    pelmora::ui::StatusBar StatusBar1;
    // The dialog of the last print; it belongs to the start-up instance.
    pelmora::PrinterDialog* PrintDialog = nullptr;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnDpiChanged(UINT oldDpi, UINT newDpi) override;

private:
    static inline TfrmStringGrid* startupInstance_ = nullptr;

    std::unique_ptr<pelmora::StringGridContent> content_;
    std::unique_ptr<pelmora::PrinterDialog> ownedPrintDialog_;
    HWND lastFocus_ = nullptr;
};

// The overview of the ticked records, filled and ready to show above ownerFrame's top-level
// window, 1076 px wide. Throws ConversionError for a date or amount
// that can't be read; then no window is made.
std::unique_ptr<TfrmStringGrid> CreateExportOverview(pelmora::ui::Window& ownerFrame,
                                                     const pelmora::ReceivableRecords& records,
                                                     const pelmora::LocaleFormat& locale);

// After an export: the overview, shown modally; returns when the user has closed it, and the
// window is gone then. Errors while building reach the caller and nothing is shown.
void ShowExportOverview(pelmora::ui::Window& ownerFrame,
                        const pelmora::ReceivableRecords& records,
                        const pelmora::LocaleFormat& locale);

// The two tool bar images drawn at size x size pixels (40 x 40 at 96 dpi): 0 printer ("Tisk"),
// 1 close ("Zavřít").
pelmora::ui::ImageListHandle CreateOverviewImages(int size);
