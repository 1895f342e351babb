#pragma once
// The register of sent export files ("Odeslané soubory"): one row per export file of the open
// company beside the program, newest first, with its day, its receivables, their totals per
// currency and its customers. The files are the register; the window keeps nothing of its own and
// reads the folder each time it opens. From here a file's export overview is shown or printed
// again, a file is withdrawn (moved into the folder "Zrušené", its receivables no longer marked as
// sent) and the folder is opened.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SentRegister.h"
#include "receivables/SentFilesList.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StdControls.h"

class TfrmStringGrid;

class TfrmOdeslaneSoubory : public pelmora::ui::Form, public SentFilesWindow {
public:
    // The columns, in their order.
    enum Column { kColSoubor, kColDatum, kColPohledavek, kColCelkem, kColOdberatelu, kColumnCount };

    // Reads the export files beside the program for the frame's company; owned by the frame's
    // top-level window and hidden until ShowModal. Throws Error when the folder can't be listed.
    explicit TfrmOdeslaneSoubory(SentFilesList& frame);
    ~TfrmOdeslaneSoubory() override;

    // Until the user closes it.
    void ShowModal();
    // The frame is going (the list was closed meanwhile): the register closes and does nothing more.
    void FrameGone() override;

    // The rows as shown, in the shown order.
    int RowCount() const { return static_cast<int>(order_.size()); }
    const std::wstring& CellText(int row, int column) const;
    const pelmora::RegisterRow& RowAt(int row) const;
    // The selected row, -1 for none; selecting one focuses it and scrolls it into view.
    int SelectedRow() const;
    void SelectRow(int row);
    // Sorting by a column as a click on its header does (a second click turns the order).
    void SortBy(int column, bool ascending);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

    // Opens the folder; a test may replace how (it gets the folder's path).
    using FolderOpener = std::function<void(const std::wstring& folder)>;
    static FolderOpener SetFolderOpener(FolderOpener opener);

    // Event handlers, named after component and event.
    void btnZobrazitClick();
    void btnTiskClick();
    void btnZrusitClick();
    void btnOtevritClick();
    void btnZavritClick();

    // Components, named as the program names them.
    class FileList : public pelmora::ui::Window {
    public:
        void Create(TfrmOdeslaneSoubory& form, pelmora::ui::Window& parent);

    protected:
        LRESULT OnNotify(NMHDR& nm) override;

    private:
        TfrmOdeslaneSoubory* form_ = nullptr;
    };
    pelmora::ui::Panel pnlTlacitka;
    pelmora::ui::PushButton btnZobrazit;
    pelmora::ui::PushButton btnTisk;
    pelmora::ui::PushButton btnZrusit;
    pelmora::ui::PushButton btnOtevrit;
    pelmora::ui::PushButton btnZavrit;
    FileList lvSoubory;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize() override;

private:
    struct Shown {
        pelmora::RegisterRow row;
        std::wstring texts[kColumnCount];
    };
    void Load();
    void ShowRows();
    void RemoveRow(const std::wstring& name);
    void ShowSortArrows();
    void UpdateButtons();
    void PlaceButtons();
    // The file of the selected row; nullptr for none.
    const Shown* Selected() const;
    std::unique_ptr<TfrmStringGrid> SelectedOverview();

    // Throws Error once the frame is gone.
    SentFilesList& Frame() const;

    SentFilesList* frame_;
    std::wstring directory_;
    std::vector<Shown> rows_;
    std::vector<size_t> order_;  // the rows' indices in rows_, in the shown order
    int sortColumn_ = -1;        // -1: newest first
    bool ascending_ = true;
};

// "Odeslané soubory" for the frame's company, modally, until the user closes it.
void ShowSentFiles(SentFilesList& frame);
