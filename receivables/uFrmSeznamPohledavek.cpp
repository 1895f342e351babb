#include "receivables/uFrmSeznamPohledavek.h"

#include <algorithm>

#include "PelmoraVersion.h"
#include "core/Error.h"
#include "core/ExportFileName.h"
#include "core/ExportFormat.h"
#include "core/ReceivablesSql.h"
#include "core/SentRegister.h"
#include "core/uHlasky.h"
#include "host/ComUtil.h"
#include "receivables/ExportFile.h"
#include "receivables/ReceivablesLoad.h"
#include "receivables/UserLocale.h"
#include "report/pmStringGrid.h"
#include "ui/Application.h"
#include "ui/Clock.h"

using namespace pelmora::ui;
using pelmora::Check;

namespace {

// Posted by the worker that finds the sent records, and by the one that checks the rows.
constexpr UINT kSentMarksReady = WM_APP + 1;
constexpr UINT kChecksReady = WM_APP + 2;

const std::vector<GridColumn>& ReceivableColumns() {
    // Widths in pixels; 0 is the grid's default width. Column 14 holds the customer's place for
    // the export and is never shown.
    static const std::vector<GridColumn> columns = [] {
        std::vector<GridColumn> list;
        for (const std::wstring_view caption : pelmora::kReceivableColumnCaptions)
            list.push_back(GridColumn{std::wstring(caption)});
        list[pelmora::kColVybrano] = {std::wstring(list[pelmora::kColVybrano].caption), 20, true, false, true};
        list[pelmora::kColDoklad].width96 = 83;
        list[pelmora::kColSplatnost].movable = true;
        list[pelmora::kColDatumDPH].movable = true;
        list[pelmora::kColMena].width96 = 48;
        list[pelmora::kColNazevPr].width96 = 89;
        list[pelmora::kColMistoPrijemce].visible = false;
        return list;
    }();
    return columns;
}

const std::vector<std::wstring>& ContactLines() {
    static const std::vector<std::wstring> lines = {
        L"Verkol software s.r.o.",
        L"Lipov\u00E1 1250/12",
        L"602 00 Brno",
        L"",
        L"Tel.: +420 500 000 100",
        L"Fax: +420 500 000 101",
        L"E-mail: pelmora@verkol.example",
        L"Web: www.verkol.example",
        L"",
        L"Verze " PELMORA_VERSION_WIDE,
    };
    return lines;
}

// The product's logo: a badge with the letter P and the product's name beside it.
void PaintLogo(HDC dc, const RECT& client, const PaintBox& box) {
    FillRect(dc, &client, SolidBrush(TFrmSeznamPohledavek::kWhite).Get());

    const int side = std::min<int>(client.bottom - client.top - box.Px(8), box.Px(42));
    const RECT badge{box.Px(6), (client.bottom - side) / 2, box.Px(6) + side, (client.bottom - side) / 2 + side};
    {
        const BrushHandle indigo = SolidBrush(TFrmSeznamPohledavek::kDarkIndigo);
        const BrushHandle sky = SolidBrush(TFrmSeznamPohledavek::kSkyBlue);
        Selection brush(dc, indigo.Get());
        Selection pen(dc, GetStockObject(NULL_PEN));
        RoundRect(dc, badge.left, badge.top, badge.right, badge.bottom, side / 3, side / 3);
        // A sky-blue wave across the badge's foot, inside the badge.
        const RegionHandle clip(
            CreateRoundRectRgn(badge.left, badge.top, badge.right + 1, badge.bottom + 1, side / 3, side / 3));
        SelectClipRgn(dc, clip.Get());
        brush.Select(sky.Get());
        Ellipse(dc, badge.left - side / 2, badge.bottom - side / 4, badge.right + side / 4, badge.bottom + side / 2);
        SelectClipRgn(dc, nullptr);
    }

    SetBkMode(dc, TRANSPARENT);
    LOGFONTW lf{};
    lf.lfHeight = -side * 3 / 4;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
    const FontHandle letter(CreateFontIndirectW(&lf));
    lf.lfHeight = -box.Px(22);
    const FontHandle name(CreateFontIndirectW(&lf));
    lf.lfHeight = -box.Px(10);
    lf.lfWeight = FW_NORMAL;
    const FontHandle tagline(CreateFontIndirectW(&lf));

    Selection font(dc, letter.Get());
    SetTextColor(dc, TFrmSeznamPohledavek::kWhite);
    RECT letterRect{badge.left, badge.top, badge.right, badge.bottom - side / 8};
    DrawTextW(dc, L"P", 1, &letterRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    font.Select(name.Get());
    SetTextColor(dc, TFrmSeznamPohledavek::kDarkIndigo);
    RECT nameRect{badge.right + box.Px(8), client.top, client.right, client.top + (client.bottom - client.top) * 2 / 3};
    DrawTextW(dc, L"Pelmora", -1, &nameRect, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);

    font.Select(tagline.Get());
    RECT taglineRect{nameRect.left + box.Px(1), nameRect.bottom, client.right, client.bottom};
    DrawTextW(dc, L"export pohled\u00E1vek", -1, &taglineRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

const FontSpec kTahomaBold{L"Tahoma", 8, true};

// The side panel's parts: a heading bar across it, a label and the read-only field below it.
void AddHeading(TDesignPanel& side, Panel& heading, const wchar_t* name, const wchar_t* caption, int top) {
    heading.Create(side);
    heading.SetName(name);
    heading.SetColor(TFrmSeznamPohledavek::kDarkIndigo);
    heading.SetCaption(caption, TFrmSeznamPohledavek::kWhite);
    heading.SetFont(kTahomaBold);
    side.PlaceAcross(heading, 2, top, 24);
}

void AddLabel(TDesignPanel& side, Label& label, const wchar_t* name, const wchar_t* caption, int top) {
    label.Create(side, caption);
    label.SetName(name);
    label.SetFont(kTahomaBold);
    label.SetTextColor(TFrmSeznamPohledavek::kDarkIndigo);
    side.Place(label, 6, top, 150, 14);
}

void AddField(TDesignPanel& side, ReadOnlyEdit& edit, const wchar_t* name, int top) {
    edit.Create(side, false);
    edit.SetName(name);
    side.Place(edit, 6, top, 190, 21);
}

}  // namespace

void TDesignPanel::Place(Window& child, int left96, int top96, int width96, int height96) {
    layout_.Place(child, DesignRect{left96, top96, width96, height96});
}

void TDesignPanel::PlaceAcross(Window& child, int left96, int top96, int height96) {
    across_.emplace_back(&child, DesignRect{left96, top96, 0, height96});
    PlaceAcrossOne(child, across_.back().second);
}

// The child keeps its left edge and takes the client area's width: it reaches past the right edge
// by its left edge, which stays the design's.
void TDesignPanel::PlaceAcrossOne(Window& child, const DesignRect& design) {
    const RECT client = ClientRect();
    const int left = child.Px(design.left);
    const int top = child.Px(design.top);
    child.SetBounds(RECT{left, top, left + client.right, top + child.Px(design.height)});
}

int TDesignPanel::DesignHeight96() const {
    int bottom = layout_.Bottom96();
    for (const auto& [child, design] : across_)
        bottom = std::max(bottom, design.top + design.height);
    return bottom;
}

void TDesignPanel::OnSize() {
    Panel::OnSize();
    layout_.Apply();
    for (const auto& [child, design] : across_)
        PlaceAcrossOne(*child, design);
}

const std::vector<std::wstring>& TFrmSeznamPohledavek::InstructionLines() {
    static const std::vector<std::wstring> lines = {
        L"1. Za\u0161krtn\u011Bte pohled\u00E1vky, kter\u00E9 ",
        L"chcete zaslat k odkoupen\u00ED.",
        L"",
        L"2. Stiskn\u011Bte tla\u010D\u00EDtko Exportovat.",
        L"",
        L"3. Program vytvo\u0159\u00ED datov\u00FD soubor s ",
        L"vybran\u00FDmi z\u00E1znamy.",
        L"",
        L"4. Program otev\u0159e formul\u00E1\u0159 s ",
        L"vybran\u00FDmi pohled\u00E1vkami pro jejich ",
        L"vyti\u0161t\u011Bn\u00ED.",
    };
    return lines;
}

TFrmSeznamPohledavek::TFrmSeznamPohledavek(TFrameContext context, Window& parent) : context_(std::move(context)) {
    // 1. The frame and its components; 2. the event sink (sink_, a member, exists already).
    Create(parent, Align::Client);
    BuildLayout();
    ApplyFonts();
    Realign();
    // Read once: the export and the overviews read the list's texts back as they were written.
    locale_ = pelmora::UserLocaleFormat();
    amountFormat_ = pelmora::UserAmountFormat();
    tipDates_.emplace(locale_);
    LoadFromHost();
    UpdateSelectionSummary();
}

// Destroy first: the windows hear their last messages while the whole frame still exists.
TFrmSeznamPohledavek::~TFrmSeznamPohledavek() {
    if (sentFilesWindow_)
        sentFilesWindow_->FrameGone();
    sentLoader_.Stop();  // before the window goes: the workers post to it
    checkWorker_.Stop();
    Destroy();
}

TFrmSeznamPohledavek::SinkHolder::~SinkHolder() {
    sink_->SetOnBusinessEvent(nullptr);
    sink_->SetOnMessageRequest(nullptr);
}

void TFrmSeznamPohledavek::BuildLayout() {
    BuildSidePanel();
    BuildListArea();
}

// The side panel: white, no bevel, the full height at the right edge. Its content takes no input:
// its texts are read, never focused, selected or changed. The panel around it takes only what
// scrolls the content when the frame is too low for it (at a large DPI).
void TFrmSeznamPohledavek::BuildSidePanel() {
    Panel1.Create(*this, Align::Right);
    Panel1.SetColor(kWhite);
    Panel1.SetName(L"Panel1");
    Panel1Content.Create(Panel1);
    Panel1Content.SetColor(kWhite);
    Panel1Content.SetName(L"Panel1Content");
    BuildClientSection();
    BuildInstructionsSection();
    BuildAboutSection();

    // No tab stop leads into the content, and no click reaches its controls.
    SetWindowLongPtrW(
        Panel1Content.Hwnd(), GWL_EXSTYLE,
        GetWindowLongPtrW(Panel1Content.Hwnd(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
    EnableWindow(Panel1Content.Hwnd(), FALSE);
    Panel1.SetContent(Panel1Content, kSidePanelWidth96, Panel1Content.DesignHeight96());
}

void TFrmSeznamPohledavek::BuildClientSection() {
    AddHeading(Panel1Content, Panel7, L"Panel7", L"Informace o klientovi", 0);
    AddLabel(Panel1Content, Label5, L"Label5", L"N\u00E1zev", 34);
    AddField(Panel1Content, cxedtNazev, L"cxedtNazev", 48);
    AddLabel(Panel1Content, Label6, L"Label6", L"I\u010C", 74);
    AddField(Panel1Content, cxedtIC, L"cxedtIC", 88);
    AddLabel(Panel1Content, Label7, L"Label7", L"Bankovn\u00ED \u00FA\u010Det", 114);
    AddField(Panel1Content, cxedtBankovniUcet, L"cxedtBankovniUcet", 128);
    AddLabel(Panel1Content, Label8, L"Label8", L"Bankovn\u00ED k\u00F3d", 154);
    AddField(Panel1Content, cxedtBankovniKod, L"cxedtBankovniKod", 168);
}

void TFrmSeznamPohledavek::BuildInstructionsSection() {
    AddHeading(Panel1Content, Panel3, L"Panel3", L"Pokyny k obsluze", 203);
    redtPokyny.Create(Panel1Content, RichTextFormat{L"Tahoma", 8, DEFAULT_CHARSET, kDarkIndigo, kWhite});
    redtPokyny.SetName(L"redtPokyny");
    redtPokyny.SetLines(InstructionLines());
    Panel1Content.Place(redtPokyny, 3, 229, 182, 148);
}

void TFrmSeznamPohledavek::BuildAboutSection() {
    AddHeading(Panel1Content, Panel8, L"Panel8", L"O programu", 377);
    Image2.Create(Panel1Content, PaintLogo);
    Image2.SetName(L"Image2");
    Panel1Content.Place(Image2, 0, 411, 190, 50);
    redtAdresa.Create(Panel1Content, RichTextFormat{L"Arial Unicode MS", 8, EASTEUROPE_CHARSET, kDarkIndigo, kWhite});
    redtAdresa.SetName(L"redtAdresa");
    redtAdresa.SetLines(ContactLines());
    Panel1Content.Place(redtAdresa, 1, 469, 199, 179);
}

// The list area: the button bar on top, the grid below it.
void TFrmSeznamPohledavek::BuildListArea() {
    pnlQuantumGrid.Create(*this, Align::Client);
    pnlQuantumGrid.SetColor(kSkyBlue);
    pnlQuantumGrid.SetName(L"pnlQuantumGrid");
    pnlTlacitkoExport.Create(pnlQuantumGrid, Align::Top, 40);
    pnlTlacitkoExport.SetColor(kSkyBlue);
    pnlTlacitkoExport.SetName(L"pnlTlacitkoExport");
    cxbtnExportovat.Create(pnlTlacitkoExport, L"Exportovat");
    cxbtnExportovat.SetName(L"cxbtnExportovat");
    cxbtnExportovat.onClick = [this] { cxbtnExportovatClick(); };
    pnlTlacitkoExport.Place(cxbtnExportovat, 14, 8, 75, 25);
    LB_Vyber.Create(pnlTlacitkoExport, L"");
    LB_Vyber.SetName(L"LB_Vyber");
    LB_Vyber.SetTextColor(kDarkIndigo);
    pnlTlacitkoExport.Place(LB_Vyber, 104, 14, 1000, 16);
    BuildFindStrip();
    cxgrdSeznamPohledavek.Create(pnlQuantumGrid, ReceivableColumns(), Align::Client);
    cxgrdSeznamPohledavek.SetName(L"cxgrdSeznamPohledavek");
    cxgrdSeznamPohledavek.onTicksChanged = [this] { UpdateSelectionSummary(); };
}

// Under the button bar, in tab order: the text to find, then the boxes that narrow the rows to
// the unsent ones, those with an error and those with a warning. Each change applies at once.
void TFrmSeznamPohledavek::BuildFindStrip() {
    pnlHledat.Create(pnlQuantumGrid, Align::Top, 32);
    pnlHledat.SetColor(kSkyBlue);
    pnlHledat.SetName(L"pnlHledat");
    LB_Hledat.Create(pnlHledat, L"Hledat:");
    LB_Hledat.SetName(L"LB_Hledat");
    LB_Hledat.SetTextColor(kDarkIndigo);
    pnlHledat.Place(LB_Hledat, 14, 8, 44, 16);
    edtHledat.Create(pnlHledat);
    edtHledat.SetName(L"edtHledat");
    edtHledat.onChange = [this] { ApplyFilter(); };
    pnlHledat.Place(edtHledat, 60, 4, 220, 21);
    struct Box {
        pelmora::ui::CheckBox& box;
        const wchar_t* name;
        const wchar_t* caption;
        int left;
        int width;
    };
    for (const Box& b : {Box{chkJenNeodeslane, L"chkJenNeodeslane", L"Jen neodeslan\u00E9", 296, 110},
                         Box{chkJenSChybou, L"chkJenSChybou", L"Jen s chybou", 416, 96},
                         Box{chkJenSUpozornenim, L"chkJenSUpozornenim", L"Jen s upozorn\u011Bn\u00EDm", 522, 130}}) {
        b.box.Create(pnlHledat, b.caption);
        b.box.SetName(b.name);
        b.box.onClick = [this] { ApplyFilter(); };
        pnlHledat.Place(b.box, b.left, 6, b.width, 19);
    }
}

// Steps 3 to 12 of the loading, in their order. Any failure leaves here as an error: the
// construction ends and the frame is destroyed.
void TFrmSeznamPohledavek::LoadFromHost() {
    IVeskSession* session = context_.session.Get();
    if (!session)
        return;  // no connected session: an empty list, nothing reported
    WaitCursor wait;
    Application::BusyScope busy;

    business_ = CreateVeskBusiness();
    if (!business_)
        Check(E_NOINTERFACE);  // a server that answered the creation with no object
    Check(business_->AttachSession(session), business_);
    // Each handler only after its sink is handed over: a call during the handing-over finds
    // the handler empty and is only acknowledged.
    Check(business_->SetEvents(sink_->Events()), business_);
    sink_->SetOnBusinessEvent([this](LONG type, LONG kind, const std::wstring& text, const std::wstring& property,
                                     const std::wstring& table, LONG, const std::wstring& businessName,
                                     LONG) { LogBusinessMessage(type, kind, text, property, table, businessName); });
    Check(business_->SetPrompt(sink_->Prompt()), business_);
    sink_->SetOnMessageRequest([this](LONG flags, const std::wstring& caption, const std::wstring& text, LONG* answer) {
        ShowBusinessMessageBox(flags, caption, text, answer);
    });

    Check(business_->put_Active(VARIANT_TRUE), business_);
    VARIANT_BOOL active = VARIANT_FALSE;
    Check(business_->get_Active(&active), business_);
    if (active == VARIANT_FALSE)
        return;  // as without a session: the group-by strip stays

    // The export files beside the program are read while the host works.
    sentLoader_.Start(SentFiles());

    pelmora::Variant rows;
    LONG count = 0;
    ExecuteSql(pelmora::kReceivablesQuery, rows, count);
    pelmora::LoadReceivableRows(records_, rows.get(), count);
    const SYSTEMTIME now = LocalNow();
    checkRules_ = pelmora::RowCheckRules{locale_, pelmora::ToAnsiCodePage, pelmora::FitsAnsiCodePage,
                                         pelmora::CalendarDate{now.wYear, now.wMonth, now.wDay}};
    checkWorker_.Start(records_, checkRules_, [frame = Hwnd()] { PostMessageW(frame, kChecksReady, 0, 0); });
    finder_.Prepare(records_);
    cxgrdSeznamPohledavek.SetSource(&source_);
    cxgrdSeznamPohledavek.SetGroupByBoxVisible(false);

    pelmora::Variant company;
    LONG companyCount = 0;
    ExecuteSql(pelmora::kCompanyQuery, company, companyCount);
    client_ = pelmora::ClientFromCompanyRows(company.get(), companyCount);
    cxedtIC.SetText(client_.ICO);
    cxedtNazev.SetText(client_.Nazev);
    cxedtBankovniUcet.SetText(client_.BankovniUcet);
    cxedtBankovniKod.SetText(client_.BankovniKod);
    MatchSentMarks();
}

namespace {
TFrmSeznamPohledavek::SentFilesSource& SentFilesSourceSet() {
    static TFrmSeznamPohledavek::SentFilesSource source;
    return source;
}
}  // namespace

void TFrmSeznamPohledavek::SetSentFilesSource(SentFilesSource source) {
    SentFilesSourceSet() = std::move(source);
}

std::shared_ptr<pelmora::ExportFileSource> TFrmSeznamPohledavek::SentFiles() const {
    if (const SentFilesSource& source = SentFilesSourceSet())
        return source();
    return std::make_shared<pelmora::ExportFolder>(pelmora::ProgramDirectory());
}

void TFrmSeznamPohledavek::MatchSentMarks() {
    sentLoader_.Match(records_, pelmora::ExportHeaderIcoField(client_, pelmora::ToAnsiCodePage), locale_,
                      pelmora::ToAnsiCodePage, [frame = Hwnd()] { PostMessageW(frame, kSentMarksReady, 0, 0); });
}

// While the earlier files are still being read, they are read again from the start: what was just
// written or withdrawn is then read as it is now, and nothing waits for the reading. False when
// their marks are there (or none are coming): they are then changed in place.
bool TFrmSeznamPohledavek::ReadSentMarksAgain() {
    if (!sentLoader_.Started() || sentLoader_.Done())
        return false;
    sentLoader_.Start(SentFiles());
    MatchSentMarks();
    return true;
}

LRESULT TFrmSeznamPohledavek::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kSentMarksReady) {
        // Not done: posted by a reading that has been started again since.
        if (sentLoader_.Done())
            WaitForSentMarks();
        return 0;
    }
    if (msg == kChecksReady) {
        WaitForChecks();
        return 0;
    }
    return Frame::HandleMessage(msg, wp, lp);
}

void TFrmSeznamPohledavek::WaitForSentMarks() {
    WaitForChecks();
    if (!sentLoader_.Started())
        return;
    sent_ = sentLoader_.Take();
    InvalidateRect(cxgrdSeznamPohledavek.ListHwnd(), nullptr, FALSE);
    if (chkJenNeodeslane.Checked())
        ApplyFilter();
    else
        UpdateSelectionSummary();
}

// A record stays when one of its shown columns holds the text and it passes every ticked box;
// the boxes narrow one after another (both "s chybou" and "s upozorněním": rows with both).
void TFrmSeznamPohledavek::ApplyFilter() {
    const std::wstring text = edtHledat.Text();
    const bool unsent = chkJenNeodeslane.Checked();
    const bool withError = chkJenSChybou.Checked();
    const bool withWarning = chkJenSUpozornenim.Checked();
    if (text.empty() && !unsent && !withError && !withWarning) {
        cxgrdSeznamPohledavek.SetFilter({});
    } else {
        const std::vector<uint8_t> found = finder_.Find(text);
        cxgrdSeznamPohledavek.SetFilter([&](size_t record) {
            return record < found.size() && found[record] &&
                   (!unsent || !(sent_.IsSent(record) || sent_.IsMaybeSent(record))) &&
                   (!withError || checks_.HasError(record)) && (!withWarning || checks_.HasWarning(record));
        });
    }
    UpdateSelectionSummary();
}

void TFrmSeznamPohledavek::WaitForChecks() {
    if (!checkWorker_.Started())
        return;
    checks_ = checkWorker_.Take();
    InvalidateRect(cxgrdSeznamPohledavek.ListHwnd(), nullptr, FALSE);
    if (chkJenSChybou.Checked() || chkJenSUpozornenim.Checked())
        ApplyFilter();
    else
        UpdateSelectionSummary();
}

bool TFrmSeznamPohledavek::PreviewKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN)
        return false;
    if (msg.wParam == 'F' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
        edtHledat.Focus();
        SendMessageW(edtHledat.Hwnd(), EM_SETSEL, 0, -1);
        return true;
    }
    // Esc in an empty field is left to the window (a dialog's Esc).
    if (msg.wParam == VK_ESCAPE && msg.hwnd == edtHledat.Hwnd() && GetWindowTextLengthW(edtHledat.Hwnd()) > 0) {
        edtHledat.SetText(L"");
        return true;
    }
    return false;
}

void TFrmSeznamPohledavek::UpdateSelectionSummary() {
    pelmora::RecordFlags flags;
    flags.sent = [this](size_t record) { return sent_.IsSent(record); };
    flags.maybeSent = [this](size_t record) { return sent_.IsMaybeSent(record); };
    flags.error = [this](size_t record) { return checks_.HasError(record); };
    flags.warning = [this](size_t record) { return checks_.HasWarning(record); };
    if (cxgrdSeznamPohledavek.Filtered())
        flags.hidden = [this](size_t record) { return !cxgrdSeznamPohledavek.RecordShown(record); };
    pelmora::SelectionCounts counts = summary_.Count(records_, locale_.decimalSeparator, flags);
    counts.sentUnknown = sent_.Unknown();
    counts.sentUnknownReason = sent_.UnknownReason();
    counts.checkFailed = checks_.Failed();
    counts.tooLargeFiles = sent_.TooLarge();
    counts.unreadableFiles = sent_.Unreadable();
    LB_Vyber.SetText(pelmora::SelectionSummaryText(counts, amountFormat_));
    InvalidateRect(LB_Vyber.Hwnd(), nullptr, TRUE);
}

// What the check found, then what the earlier exports hold of the record.
// The check's finding beside the tick box: an error before a warning.
RowMark TFrmSeznamPohledavek::RecordsSource::Mark(size_t record) const {
    if (frame_.checks_.HasError(record))
        return RowMark::Error;
    return frame_.checks_.HasWarning(record) ? RowMark::Warning : RowMark::None;
}

std::wstring TFrmSeznamPohledavek::RecordsSource::TipText(size_t record) const {
    std::wstring tip = frame_.checks_.TipText(records_, record, frame_.checkRules_);
    const std::wstring sent = frame_.sent_.TipText(record, *frame_.tipDates_);
    if (!tip.empty() && !sent.empty())
        tip += L"\r\n";
    return tip + sent;
}

std::wstring TFrmSeznamPohledavek::ExecuteSql(const wchar_t* statement, pelmora::Variant& rows, LONG& count) {
    pelmora::Bstr sql(statement);
    pelmora::Bstr text;
    VARIANT_BOOL flag = VARIANT_FALSE;
    count = 0;
    Check(business_->ExecuteSql(sql.get(), rows.out(), &count, text.out(), &flag), business_);
    return text.str();
}

// The host's style flags go to the box unchanged; the host gets the button that was pressed, or
// 0 when the box could not be shown, as the system reports it. The box is shown as each box of
// the program: owned by the window in use, above the always-on-top login dialog or overview, and
// modal to all of the program's windows; no command starts while it is up.
void TFrmSeznamPohledavek::ShowBusinessMessageBox(LONG flags,
                                                  const std::wstring& caption,
                                                  const std::wstring& text,
                                                  LONG* answer) {
    Application::BusyScope busy;
    *answer = Application::Instance().ShowBox(text, caption, static_cast<UINT>(flags));
}

void TFrmSeznamPohledavek::LogBusinessMessage(LONG messageType,
                                              LONG subjectKind,
                                              const std::wstring& text,
                                              const std::wstring& propertyName,
                                              const std::wstring& tableName,
                                              const std::wstring& businessObjectName) {
    if (auto line =
            pelmora::BusinessMessageLine(messageType, subjectKind, text, propertyName, tableName, businessObjectName))
        if (context_.log)
            context_.log(*line);
}

void TFrmSeznamPohledavek::cxbtnExportovatClick() {
    WriteExportFile();
    ShowExportOverview();
}

// A name that a file or folder beside the program holds already is passed over: no earlier
// export is replaced.
std::wstring TFrmSeznamPohledavek::NextExportFileName() {
    const std::wstring directory = pelmora::ProgramDirectory() + L"\\";
    return directory + pelmora::NextExportFileName(
                           context_.settings, pelmora::TodayExportKey(),
                           [&directory](const std::wstring& name) { return pelmora::PathTaken(directory + name); });
}

// The counter is stored first, so a failed export still uses up its number. The records are
// formatted a piece at a time, each piece written to a temporary file while the next one is
// formatted, and the complete contents get their name only once they are on the disk: a text
// that can't be converted or a failed write leaves no new file. An existing file is never
// replaced: when one takes the name between the look and the write (another copy of the
// program), the next number is used.
void TFrmSeznamPohledavek::WriteExportFile() {
    std::wstring path;
    {
        WaitCursor wait;
        path = NextExportFileName();
        pelmora::ExportContentPieces content(client_, records_, locale_, pelmora::ToAnsiCodePage);
        pelmora::NewFile file(path);
        file.Write([&content](std::string& piece) { return content.Next(piece, pelmora::kExportPieceBytes); });
        for (int attempt = 0; !file.Name(path); ++attempt) {
            if (attempt == 100)
                throw pelmora::Error(L"Unable to write the file " + path + L": the name is taken");
            path = NextExportFileName();
        }
        MarkWritten(path);
    }
    Application::Instance().ShowBox(L"Data byla ulo\u017Eena do souboru " + path, L"Verkol software Pelmora",
                                    MB_OK | MB_ICONINFORMATION);
}

// What the file just written holds counts as sent at once: greyed, named in the tooltips and
// counted in the summary, without loading the list again. The earlier files' marks come first, so
// that they can't arrive later and replace these; while they are still being read, they are read
// again with this file among them.
void TFrmSeznamPohledavek::MarkWritten(const std::wstring& path) {
    if (!ReadSentMarksAgain())
        WaitForSentMarks();
    std::vector<size_t> written;
    for (size_t r = 0; r < records_.RecordCount(); ++r) {
        if (records_.IsTicked(r))
            written.push_back(r);
    }
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    const SYSTEMTIME now = LocalNow();
    const pelmora::CalendarDate today{now.wYear, now.wMonth, now.wDay};
    // The name's day, as the register and the marks of a list loaded later give it: an export
    // named just before midnight keeps its day after it.
    const auto parts = pelmora::ParseExportFileName(name);
    sent_.AddWritten(
        pelmora::SentFile{name, parts ? pelmora::ExportFileDay(*parts, today) : today, parts ? parts->number : 0},
        std::move(written));
    InvalidateRect(cxgrdSeznamPohledavek.ListHwnd(), nullptr, FALSE);
    // What was just sent leaves a list narrowed to the unsent rows.
    if (chkJenNeodeslane.Checked())
        ApplyFilter();
    else
        UpdateSelectionSummary();
}

HWND TFrmSeznamPohledavek::SentFilesOwner() const {
    return Hwnd() ? GetAncestor(Hwnd(), GA_ROOT) : nullptr;
}

std::string TFrmSeznamPohledavek::ExportIcoField() const {
    return pelmora::ExportHeaderIcoField(client_, pelmora::ToAnsiCodePage);
}

std::unique_ptr<TfrmStringGrid> TFrmSeznamPohledavek::CreateFileOverview(Window& owner, const std::wstring& name) {
    WaitCursor wait;
    const pelmora::LocaleFormat& locale = locale_;
    const std::vector<std::string> keys = pelmora::ReadExportFileRecords(
        pelmora::ProgramDirectory(), name, pelmora::ExportHeaderIcoField(client_, pelmora::ToAnsiCodePage));
    const pelmora::ReceivableTable rows = pelmora::ExportFileOverviewRows(
        name, keys, records_, locale, pelmora::ToAnsiCodePage, pelmora::FromAnsiCodePage);
    return CreateExportOverview(owner, rows, locale);
}

// The earlier files' marks come first, so that they can't arrive later with the file's marks;
// while they are still being read, they are read again without the file.
void TFrmSeznamPohledavek::ForgetSentFile(const std::wstring& name) {
    if (!ReadSentMarksAgain())
        WaitForSentMarks();
    sent_.RemoveFile(name);
    InvalidateRect(cxgrdSeznamPohledavek.ListHwnd(), nullptr, FALSE);
    if (chkJenNeodeslane.Checked())
        ApplyFilter();
    else
        UpdateSelectionSummary();
}

// The ticked records with their total, modally over the frame, until the user closes it.
void TFrmSeznamPohledavek::ShowExportOverview() {
    ::ShowExportOverview(*this, records_, locale_);
}
