/*
 * The register window of the open company's sent export files. Load reads the program directory's
 * files through ReadRegisterRows into rows_, one Shown each with its cell texts worked out once,
 * and the owner-data list view asks for those texts by position through LVN_GETDISPINFOW. order_
 * maps each shown position to an index in rows_, so sorting and removing rearrange order_ and
 * never the texts. The buttons act on the selected row, and the list frame is reached only through
 * Frame(), which throws once FrameGone has cleared frame_. The constructor registers the window
 * with the frame, and the destructor unregisters it.
 */
#include "receivables/uFrmOdeslaneSoubory.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Error.h"
#include "receivables/ExportFile.h"
#include "receivables/UserLocale.h"
#include "report/pmStringGrid.h"
#include "ui/Application.h"

using namespace pelmora;
using namespace pelmora::ui;

namespace {

constexpr const wchar_t* kCaption = L"Odeslan\u00E9 soubory";
constexpr const wchar_t* kBoxCaption = L"Verkol software Pelmora";
const wchar_t* const kColumnCaptions[TfrmOdeslaneSoubory::kColumnCount] = {L"Soubor", L"Datum", L"Pohled\u00E1vek",
                                                                           L"Celkem", L"Odb\u011Bratel\u016F"};
const int kColumnWidths96[TfrmOdeslaneSoubory::kColumnCount] = {120, 90, 80, 300, 80};
// Right-aligned: the numbers.
const bool kColumnRight[TfrmOdeslaneSoubory::kColumnCount] = {false, false, true, true, true};

// The buttons along the foot, left to right: design width and what they are.
constexpr int kButtonWidth96 = 120;
constexpr int kButtonHeight96 = 25;
constexpr int kButtonGap96 = 8;
constexpr int kFootHeight96 = 41;

// ShellExecuteW gives a value above 32 on success; any other value is an error code, which goes
// into the message.
void OpenInExplorer(const std::wstring& folder) {
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(Application::Instance().WorkingWindow(), L"open",
                                                                folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        throw Error(L"Slo\u017Eku " + folder + L" nelze otev\u0159\u00EDt (" + std::to_wstring(result) + L").");
}

// A function-local static, so an opener set by SetFolderOpener holds for every register window;
// while it tests false, btnOtevritClick uses OpenInExplorer.
TfrmOdeslaneSoubory::FolderOpener& Opener() {
    static TfrmOdeslaneSoubory::FolderOpener opener;
    return opener;
}

// The first of a file's totals, by its currency code, then its amount: totals of one currency
// are compared by amount, those of different currencies by their codes.
bool FirstTotalLess(const RegisterRow& a, const RegisterRow& b) {
    // A file without totals compares as an empty code with amount 0, so ascending it comes before
    // every file whose first total has a non-empty code.
    static const std::pair<std::wstring, int64_t> none{};
    const auto& x = a.totals.empty() ? none : a.totals.front();
    const auto& y = b.totals.empty() ? none : b.totals.front();
    return x < y;
}

}  // namespace

// Gives back the opener in place before, so that the caller can put it back.
TfrmOdeslaneSoubory::FolderOpener TfrmOdeslaneSoubory::SetFolderOpener(FolderOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

TfrmOdeslaneSoubory::TfrmOdeslaneSoubory(SentFilesList& frame) : frame_(&frame), directory_(ProgramDirectory()) {
    FormArgs args;
    args.caption = kCaption;
    args.width96 = 760;
    args.height96 = 420;
    args.minWidth96 = 560;
    args.minHeight96 = 240;
    args.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
    args.owner = frame.SentFilesOwner();
    args.dialogKeys = true;
    Create(args);

    pnlTlacitka.SetName(L"pnlTlacitka");
    pnlTlacitka.Create(*this, Align::Bottom, kFootHeight96);
    struct Button {
        PushButton& button;
        const wchar_t* name;
        const wchar_t* caption;
        UINT id;
        void (TfrmOdeslaneSoubory::*click)();
    };
    for (const Button& b : {
             Button{btnZobrazit, L"btnZobrazit", L"&Zobrazit", IDOK, &TfrmOdeslaneSoubory::btnZobrazitClick},
             Button{btnTisk, L"btnTisk", L"&Tisk", 0, &TfrmOdeslaneSoubory::btnTiskClick},
             Button{btnZrusit, L"btnZrusit", L"Z&ru\u0161it odesl\u00E1n\u00ED\u2026", 0,
                    &TfrmOdeslaneSoubory::btnZrusitClick},
             Button{btnOtevrit, L"btnOtevrit", L"&Otev\u0159\u00EDt slo\u017Eku", 0,
                    &TfrmOdeslaneSoubory::btnOtevritClick},
             Button{btnZavrit, L"btnZavrit", L"Zav\u0159\u00EDt", IDCANCEL, &TfrmOdeslaneSoubory::btnZavritClick},
         }) {
        b.button.SetName(b.name);
        b.button.Create(pnlTlacitka, b.caption, b.id, b.id == IDOK);
        // The member pointer is captured by value because b belongs to the temporary initializer
        // list, which is gone when the button is clicked.
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    SetDefaultButton(IDOK);

    lvSoubory.SetName(L"lvSoubory");
    lvSoubory.Create(*this, *this);

    ApplyFonts();
    Realign();
    // Runs after Realign, because the close button's place is taken from the footer panel's client
    // width.
    PlaceButtons();
    Load();
    // Registered last: if Load throws, the constructor never completes and the destructor doesn't
    // run, so the frame must not hold this window yet.
    frame.SetSentFilesWindow(this);
}

// frame_ is null after FrameGone, and then the frame is not called again.
TfrmOdeslaneSoubory::~TfrmOdeslaneSoubory() {
    if (frame_)
        frame_->SetSentFilesWindow(nullptr);
    Destroy();
}

void TfrmOdeslaneSoubory::FrameGone() {
    frame_ = nullptr;
    // WM_CLOSE is posted rather than closing here, so the window closes from the message loop
    // after the frame's call has returned.
    if (Hwnd())
        PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

SentFilesList& TfrmOdeslaneSoubory::Frame() const {
    if (!frame_)
        throw Error(L"Seznam pohled\u00E1vek u\u017E nen\u00ED otev\u0159en\u00FD.");
    return *frame_;
}

void TfrmOdeslaneSoubory::FileList::Create(TfrmOdeslaneSoubory& form, Window& parent) {
    form_ = &form;
    // With LVS_OWNERDATA the control keeps no items: ShowRows sets only their count, and the texts
    // are asked for in LVN_GETDISPINFOW.
    CreateControl(WC_LISTVIEWW, L"",
                  WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                  WS_EX_CLIENTEDGE, parent);
    ListView_SetExtendedListViewStyle(Hwnd(), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    for (int c = 0; c < kColumnCount; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = kColumnRight[c] ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = Px(kColumnWidths96[c]);
        column.pszText = const_cast<wchar_t*>(kColumnCaptions[c]);
        // ListView_InsertColumn gives the new column's index; any other value is a failure.
        if (ListView_InsertColumn(Hwnd(), c, &column) != c)
            throw Error(L"Unable to add the column " + std::wstring(kColumnCaptions[c]) + L" to the list");
    }
    SetAlign(Align::Client);
}

LRESULT TfrmOdeslaneSoubory::FileList::OnNotify(NMHDR& nm) {
    switch (nm.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(nm).item;
            // Positions outside RowCount and buffers without room are answered with nothing;
            // lstrcpynW cuts a longer text to cchTextMax characters, the null included.
            if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && item.iItem < form_->RowCount() && item.iSubItem >= 0 &&
                item.iSubItem < kColumnCount && item.cchTextMax > 0) {
                const std::wstring& text = form_->CellText(item.iItem, item.iSubItem);
                lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
            }
            return 0;
        }
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW&>(nm).iSubItem;
            // A click on the current sort column reverses its direction; a click on any other
            // column sorts it ascending.
            form_->SortBy(column, column == form_->SortColumn() ? !form_->SortAscending() : true);
            return 0;
        }
        case LVN_ITEMACTIVATE:
            Application::Instance().Guard([this] { form_->btnZobrazitClick(); });
            return 0;
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN&>(nm).wVKey == VK_DELETE)
                Application::Instance().Guard([this] { form_->btnZrusitClick(); });
            return 0;
        case LVN_ITEMCHANGED:
            form_->UpdateButtons();
            return 0;
        default:
            return 0;
    }
}

// The folder is read anew; the company's files, newest first.
void TfrmOdeslaneSoubory::Load() {
    ExportFolder folder(directory_);
    std::vector<RegisterRow> rows = ReadRegisterRows(folder, Frame().ExportIcoField());
    const ShortDateParser dates(UserLocaleFormat());
    const AmountFormat amounts = UserAmountFormat();
    // The folder has already been read when the old rows are cleared, so a failed reading keeps
    // the list as it was.
    rows_.clear();
    rows_.reserve(rows.size());
    for (RegisterRow& row : rows) {
        Shown shown;
        shown.texts[kColSoubor] = row.file.name;
        shown.texts[kColDatum] = DateText(row.file.day, dates);
        // An unreadable file still shows its name and date; its total and customer cells stay
        // empty.
        if (row.fileUnreadable) {
            shown.texts[kColPohledavek] = L"nelze p\u0159e\u010D\u00EDst";
        } else {
            shown.texts[kColPohledavek] = std::to_wstring(row.records);
            shown.texts[kColCelkem] = RegisterTotalText(row, amounts);
            shown.texts[kColOdberatelu] = std::to_wstring(row.customers);
        }
        shown.row = std::move(row);
        rows_.push_back(std::move(shown));
    }
    order_.resize(rows_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    // -1 keeps the register's own order (newest first) and clears every sort arrow in ShowRows.
    sortColumn_ = -1;
    ShowRows();
    SelectRow(rows_.empty() ? -1 : 0);
}

void TfrmOdeslaneSoubory::ShowRows() {
    ListView_SetItemCountEx(lvSoubory.Hwnd(), static_cast<int>(order_.size()), 0);
    ShowSortArrows();
    // The texts at the same positions can change after a sort or a removal, so the whole view is
    // redrawn for the control to ask for them again.
    InvalidateRect(lvSoubory.Hwnd(), nullptr, FALSE);
    UpdateButtons();
}

const std::wstring& TfrmOdeslaneSoubory::CellText(int row, int column) const {
    return rows_.at(order_.at(static_cast<size_t>(row))).texts[column];
}

const RegisterRow& TfrmOdeslaneSoubory::RowAt(int row) const {
    return rows_.at(order_.at(static_cast<size_t>(row))).row;
}

int TfrmOdeslaneSoubory::SelectedRow() const {
    // -1 when nothing is selected; with LVS_SINGLESEL the first selected item is the only one.
    return ListView_GetNextItem(lvSoubory.Hwnd(), -1, LVNI_SELECTED);
}

void TfrmOdeslaneSoubory::SelectRow(int row) {
    HWND list = lvSoubory.Hwnd();
    // Item -1 clears selection and focus on every item first, so a row of -1 leaves nothing
    // selected.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0 && row < RowCount()) {
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, row, FALSE);
    }
    UpdateButtons();
}

const TfrmOdeslaneSoubory::Shown* TfrmOdeslaneSoubory::Selected() const {
    const int row = SelectedRow();
    return row >= 0 && row < RowCount() ? &rows_[order_[static_cast<size_t>(row)]] : nullptr;
}

// Equal values keep the register's order (newest first); the selected file stays selected.
void TfrmOdeslaneSoubory::SortBy(int column, bool ascending) {
    if (column < 0 || column >= kColumnCount)
        return;
    const Shown* selected = Selected();
    // The selection is remembered by its index in rows_, because its position changes;
    // rows_.size() stands for no selection and matches no entry of order_.
    const size_t selectedIndex = selected ? static_cast<size_t>(selected - rows_.data()) : rows_.size();
    auto less = [&](size_t a, size_t b) {
        const RegisterRow& x = rows_[a].row;
        const RegisterRow& y = rows_[b].row;
        switch (column) {
            case kColPohledavek:
                return x.records < y.records;
            case kColCelkem:
                if (FirstTotalLess(x, y))
                    return true;
                if (FirstTotalLess(y, x))
                    return false;
                // Both directions have been tested, so the first totals are equal; the whole total
                // texts then decide, and later currencies can still order the two files.
                return rows_[a].texts[kColCelkem] < rows_[b].texts[kColCelkem];
            case kColOdberatelu:
                return x.customers < y.customers;
            default:  // "Soubor" and "Datum": by day, then number within the day
                // x and y are passed to NewerFile swapped, so this column's order depends on which
                // of the two is newer.
                return NewerFile(y, x);
        }
    };
    // order_ is reset to the register's order before each sort, so that stable_sort leaves equal
    // rows newest first and not in the previous sort's order.
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return ascending ? less(a, b) : less(b, a); });
    sortColumn_ = column;
    ascending_ = ascending;
    ShowRows();
    int row = -1;
    for (size_t i = 0; i < order_.size(); ++i) {
        if (order_[i] == selectedIndex)
            row = static_cast<int>(i);
    }
    SelectRow(row);
}

void TfrmOdeslaneSoubory::ShowSortArrows() {
    HWND header = ListView_GetHeader(lvSoubory.Hwnd());
    for (int i = 0; i < kColumnCount; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (!Header_GetItem(header, i, &item))
            continue;
        // Both arrow flags are cleared on every column, so only sortColumn_ shows one, and none at
        // all when it is -1.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == sortColumn_)
            item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, i, &item);
    }
}

// What needs a file waits for one to be selected.
void TfrmOdeslaneSoubory::UpdateButtons() {
    const bool any = Selected() != nullptr;
    // Opening the folder and closing need no file; a button without a window yet is passed over.
    for (PushButton* button : {&btnZobrazit, &btnTisk, &btnZrusit}) {
        if (button->Hwnd())
            EnableWindow(button->Hwnd(), any);
    }
}

void TfrmOdeslaneSoubory::PlaceButtons() {
    int left = Px(kButtonGap96);
    // The buttons are centred in the footer: (41 - 25) / 2 = 8 design pixels from its top.
    const int top = Px((kFootHeight96 - kButtonHeight96) / 2);
    for (PushButton* button : {&btnZobrazit, &btnTisk, &btnZrusit, &btnOtevrit}) {
        button->SetBounds(RECT{left, top, left + Px(kButtonWidth96), top + Px(kButtonHeight96)});
        left += Px(kButtonWidth96 + kButtonGap96);
    }
    // "Zavřít" at the right edge.
    const RECT client = pnlTlacitka.ClientRect();
    // After the four buttons left is 8 + 4 × 128 = 520 design pixels, so the close button ends at
    // 640 or further right and never covers them in a narrow window.
    const int right = std::max<int>(left + Px(kButtonWidth96), client.right - Px(kButtonGap96));
    btnZavrit.SetBounds(RECT{right - Px(kButtonWidth96), top, right, top + Px(kButtonHeight96)});
}

void TfrmOdeslaneSoubory::OnSize() {
    Form::OnSize();
    // OnSize can arrive before the buttons are made; btnZavrit is made last, so its window means
    // all of them exist.
    if (btnZavrit.Hwnd())
        PlaceButtons();
}

LRESULT TfrmOdeslaneSoubory::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Esc, from the dialog keys.
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && lp == 0) {
        btnZavritClick();
        return 0;
    }
    if (msg == WM_DPICHANGED) {
        // The base handling of the DPI change runs first; the column widths and buttons are then
        // given their sizes again through Px.
        const LRESULT result = Form::HandleMessage(msg, wp, lp);
        for (int c = 0; c < kColumnCount; ++c)
            ListView_SetColumnWidth(lvSoubory.Hwnd(), c, Px(kColumnWidths96[c]));
        PlaceButtons();
        return result;
    }
    return Form::HandleMessage(msg, wp, lp);
}

void TfrmOdeslaneSoubory::ShowModal() {
    Form::ShowModal(lvSoubory.Hwnd());
}

// The export overview of the selected file, built from its records as they stand in it now;
// nullptr without a selection.
std::unique_ptr<TfrmStringGrid> TfrmOdeslaneSoubory::SelectedOverview() {
    const Shown* file = Selected();
    // Frame() throws when the list has gone, before any overview is made.
    return file ? Frame().CreateFileOverview(*this, file->row.file.name) : nullptr;
}

void TfrmOdeslaneSoubory::btnZobrazitClick() {
    if (const std::unique_ptr<TfrmStringGrid> overview = SelectedOverview())
        overview->ShowModal();
}

// Printed as "Tisk" in the overview prints it, without showing it first.
void TfrmOdeslaneSoubory::btnTiskClick() {
    if (const std::unique_ptr<TfrmStringGrid> overview = SelectedOverview())
        overview->tbtnPrintClick();
}

// Asks once; the file then goes into "Zrušené" and its receivables lose their marks. Nothing
// changes when it can't be moved. A file that is no longer there counts as withdrawn, and the user
// is told so.
void TfrmOdeslaneSoubory::btnZrusitClick() {
    const Shown* file = Selected();
    if (!file)
        return;
    // Frame() throws here when the list has already gone, before the question is shown.
    Frame();  // a list that is gone already is said before anything is asked
    const std::wstring name = file->row.file.name;
    const std::wstring question = L"Zru\u0161it odesl\u00E1n\u00ED souboru " + name +
                                  L"?\r\n\r\nSoubor se p\u0159esune do slo\u017Eky " + kWithdrawnFolder +
                                  L" a jeho pohled\u00E1vky u\u017E nebudou ozna\u010Deny jako odeslan\u00E9.";
    if (Application::Instance().ShowBox(question, kBoxCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Looked up again: the list may have gone while the question was up.
    SentFilesList& frame = Frame();
    // The marks are forgotten and the row removed both when the file was moved and when it was no
    // longer there; if WithdrawExportFile throws, neither happens, and row and marks stay.
    const bool moved = WithdrawExportFile(directory_, name).has_value();
    frame.ForgetSentFile(name);
    RemoveRow(name);
    if (!moved)
        Application::Instance().ShowBox(L"Soubor " + name +
                                            L" u\u017E ve slo\u017Ece nen\u00ED; jeho pohled\u00E1vky u\u017E nejsou "
                                            L"ozna\u010Den\u00E9 jako odeslan\u00E9.",
                                        kBoxCaption, MB_OK | MB_ICONINFORMATION);
}

// The file's row leaves the list; the row now in its place is selected.
void TfrmOdeslaneSoubory::RemoveRow(const std::wstring& name) {
    for (size_t row = 0; row < order_.size(); ++row) {
        const size_t index = order_[row];
        if (rows_[index].row.file.name != name)
            continue;
        // Erasing from rows_ moves every later row down by one, so each entry of order_ above
        // index is lowered to keep pointing at the same row.
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(row));
        for (size_t& i : order_) {
            if (i > index)
                --i;
        }
        ShowRows();
        // The row that takes the removed one's position is selected, or the last row when the
        // removed one was last, and none when the list is empty.
        SelectRow(std::min(static_cast<int>(row), RowCount() - 1));
        return;
    }
}

void TfrmOdeslaneSoubory::btnOtevritClick() {
    if (Opener())
        Opener()(directory_);
    else
        OpenInExplorer(directory_);
}

void TfrmOdeslaneSoubory::btnZavritClick() {
    Close();
}

void ShowSentFiles(SentFilesList& frame) {
    // The form lives on the stack: ShowModal returns when it has closed, and the destructor then
    // unregisters it from the frame.
    TfrmOdeslaneSoubory form(frame);
    form.ShowModal();
}
