#pragma once
// The receivables frame: the program's working screen on the main window's tool page. It loads,
// while it is constructed, the open company's unpaid receivables and its own details through a
// host business object; the user ticks receivables and "Exportovat" writes them into the day's
// export file and shows them in the export overview.
#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ReceivableRecords.h"
#include "core/ReceivableStore.h"
#include "core/RowCheck.h"
#include "core/RowFind.h"
#include "core/SelectionSummary.h"
#include "core/SentExports.h"
#include "core/SentMarksLoader.h"
#include "core/SettingsStore.h"
#include "host/ComUtil.h"
#include "host/VeskManager_TLB.h"
#include "host/uBusinessWrapper.h"
#include "receivables/SentFilesList.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/StdControls.h"

class TfrmStringGrid;

// What the frame needs of the window that holds it, given when the frame is made.
struct TFrameContext {
    // The host session that the list is loaded through; none gives an empty list.
    Microsoft::WRL::ComPtr<IVeskSession> session;
    // The program's settings: the day's export counter.
    pelmora::SettingsStore& settings;
    // A line for the program's event log.
    std::function<void(const std::wstring&)> log;
    // Owns the frame as a component and the host's question boxes.
    pelmora::ui::Window& owner;
};

// A panel whose children stand where the design puts them (left, top, width, height in 96-dpi
// units), placed again when the panel's size or DPI changes.
class TDesignPanel : public pelmora::ui::Panel {
public:
    void Place(pelmora::ui::Window& child, int left96, int top96, int width96, int height96);
    // A child as wide as the panel's client area, whatever the panel's width.
    void PlaceAcross(pelmora::ui::Window& child, int left96, int top96, int height96);
    // The lowest edge of the children, in 96-dpi units.
    int DesignHeight96() const;

protected:
    void OnSize() override;

private:
    void PlaceAcrossOne(pelmora::ui::Window& child, const pelmora::ui::DesignRect& design);

    pelmora::ui::DesignLayout layout_;
    std::vector<std::pair<pelmora::ui::Window*, pelmora::ui::DesignRect>> across_;
};

class TFrmSeznamPohledavek : public pelmora::ui::Frame, public SentFilesList {
public:
    // Colours of the frame.
    static constexpr COLORREF kSkyBlue = RGB(166, 202, 240);
    static constexpr COLORREF kDarkIndigo = RGB(51, 48, 119);
    static constexpr COLORREF kWhite = RGB(255, 255, 255);

    // Built on parent (the tool page's sheet), owned by the context's owner; loads the list from
    // the host. An error in loading ends the construction (the frame is then destroyed).
    TFrmSeznamPohledavek(TFrameContext context, pelmora::ui::Window& parent);
    ~TFrmSeznamPohledavek() override;

    // "Exportovat": the export file, then the export overview.
    void cxbtnExportovatClick();
    // The counter, the data file, the confirmation.
    void WriteExportFile();
    // The full path of the next export file; the settings file holds the new counter on return.
    std::wstring NextExportFileName();
    void ShowExportOverview();
    // Marks the ticked records as sent in the file at path, which the export has just written.
    void MarkWritten(const std::wstring& path);
    // The export overview of the company's export file of that name beside the program, built from
    // the records it holds (the list's rows where the list still holds them), hidden, ready to show
    // above owner. Throws Error when the file is gone, can't be read or is not the company's.
    std::unique_ptr<TfrmStringGrid> CreateFileOverview(pelmora::ui::Window& owner, const std::wstring& name) override;
    // The export file of that name has been withdrawn: the receivables that it held are no longer
    // marked as sent by it; the grid and the summary show it at once.
    void ForgetSentFile(const std::wstring& name) override;
    // The register window open over the frame (nullptr: none); it hears when the frame goes.
    void SetSentFilesWindow(SentFilesWindow* window) override { sentFilesWindow_ = window; }
    // The frame's top-level window.
    HWND SentFilesOwner() const override;
    std::string ExportIcoField() const override;

    // What the export and the overview read: the records in host order with their ticks, and
    // the company's own details.
    const pelmora::ReceivableStore& Records() const { return records_; }
    const pelmora::TClient& Client() const { return client_; }

    // The records that earlier export files of the open company hold. They are found away from
    // the user-interface thread while the list loads and come in a moment after it (the grid then
    // greys them and the summary counts them); WaitForSentMarks takes them at once, and the
    // check's marks (WaitForChecks) first.
    const pelmora::SentExports& Sent() const { return sent_; }
    // What the check found of every record, by the export's own field rules and the program's
    // today: it runs away from the user-interface thread while the list is shown and comes in a
    // moment after it (the grid then marks the rows and the summary counts them); WaitForChecks
    // takes it at once. And the rules it ran with (the tooltips' reasons are made by them).
    const pelmora::RowChecks& Checks() const { return checks_; }
    const pelmora::RowCheckRules& CheckRules() const { return checkRules_; }
    void WaitForChecks();
    void WaitForSentMarks();
    // Where every list reads the earlier export files from: the program's folder, or what source
    // makes (anew for each reading) while it is set; an empty source sets the folder again.
    using SentFilesSource = std::function<std::shared_ptr<pelmora::ExportFileSource>()>;
    static void SetSentFilesSource(SentFilesSource source);
    // The line beside "Exportovat", brought up to date with the ticks.
    void UpdateSelectionSummary();
    // Shows the rows that the text under "Hledat:" and the ticked boxes beside it keep, and
    // says in the summary how many ticked rows they hide.
    void ApplyFilter();

    // Ctrl+F anywhere in the frame goes to "Hledat:"; Esc there empties it.
    bool PreviewKey(const MSG& msg) override;

    // The host business object (empty without a connected session) and its sink.
    IVeskBusiness* Business() const { return business_.Get(); }
    TBusinessWrapper* BusinessSink() const { return sink_.Get(); }

    // The sink's handlers: a message box that the host asks for, and a business notification.
    void ShowBusinessMessageBox(LONG flags, const std::wstring& caption, const std::wstring& text, LONG* answer);
    void LogBusinessMessage(LONG messageType,
                            LONG subjectKind,
                            const std::wstring& text,
                            const std::wstring& propertyName,
                            const std::wstring& tableName,
                            const std::wstring& businessObjectName);

    // The instructions under "Pokyny k obsluze", line by line.
    static const std::vector<std::wstring>& InstructionLines();

    // Components, named as the program names them. The side panel first: it docks at the right,
    // and its content scrolls in it when the frame is too low for it.
    static constexpr int kSidePanelWidth96 = 200;
    pelmora::ui::ScrollBox Panel1;
    TDesignPanel Panel1Content;
    pelmora::ui::Panel Panel7;
    pelmora::ui::Label Label5;
    pelmora::ui::ReadOnlyEdit cxedtNazev;
    pelmora::ui::Label Label6;
    pelmora::ui::ReadOnlyEdit cxedtIC;
    pelmora::ui::Label Label7;
    pelmora::ui::ReadOnlyEdit cxedtBankovniUcet;
    pelmora::ui::Label Label8;
    pelmora::ui::ReadOnlyEdit cxedtBankovniKod;
    pelmora::ui::Panel Panel3;
    pelmora::ui::RichText redtPokyny;
    pelmora::ui::Panel Panel8;
    pelmora::ui::PaintBox Image2;
    pelmora::ui::RichText redtAdresa;
    pelmora::ui::Panel pnlQuantumGrid;
    TDesignPanel pnlTlacitkoExport;
    pelmora::ui::PushButton cxbtnExportovat;
    pelmora::ui::Label LB_Vyber;  // the selection summary
    // The strip under the button bar that narrows the rows shown.
    TDesignPanel pnlHledat;
    pelmora::ui::Label LB_Hledat;
    pelmora::ui::TextEdit edtHledat;
    pelmora::ui::CheckBox chkJenNeodeslane;
    pelmora::ui::CheckBox chkJenSChybou;
    pelmora::ui::CheckBox chkJenSUpozornenim;
    pelmora::ui::DataGrid cxgrdSeznamPohledavek;

private:
    std::shared_ptr<pelmora::ExportFileSource> SentFiles() const;
    void MatchSentMarks();
    bool ReadSentMarksAgain();
    // The grid's view of the records.
    class RecordsSource : public pelmora::ui::GridSource {
    public:
        RecordsSource(pelmora::ReceivableStore& records, const TFrmSeznamPohledavek& frame)
            : records_(records), frame_(frame) {}
        size_t RecordCount() const override { return records_.RecordCount(); }
        std::wstring_view CellText(size_t record, int column) const override { return records_.Text(record, column); }
        bool Ticked(size_t record) const override { return records_.IsTicked(record); }
        void SetTicked(size_t record, bool ticked) override { records_.SetTicked(record, ticked); }
        bool Dimmed(size_t record) const override { return frame_.sent_.IsSent(record); }
        std::wstring TipText(size_t record) const override;
        pelmora::ui::RowMark Mark(size_t record) const override;

    private:
        pelmora::ReceivableStore& records_;
        const TFrmSeznamPohledavek& frame_;
    };

    // Holds the sink; empties its handlers when the frame goes (also when its construction
    // fails), since the host may keep the sink longer than the frame lives.
    class SinkHolder {
    public:
        SinkHolder() : sink_(TBusinessWrapper::Create()) {}
        ~SinkHolder();
        SinkHolder(const SinkHolder&) = delete;
        SinkHolder& operator=(const SinkHolder&) = delete;
        TBusinessWrapper* Get() const { return sink_.Get(); }
        TBusinessWrapper* operator->() const { return sink_.Get(); }

    private:
        Microsoft::WRL::ComPtr<TBusinessWrapper> sink_;
    };

    void BuildLayout();
    void BuildSidePanel();
    void BuildClientSection();
    void BuildInstructionsSection();
    void BuildAboutSection();
    void BuildListArea();
    void BuildFindStrip();
    void LoadFromHost();
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    std::wstring ExecuteSql(const wchar_t* statement, pelmora::Variant& rows, LONG& count);

    TFrameContext context_;
    pelmora::ReceivableStore records_;
    RecordsSource source_{records_, *this};
    pelmora::TClient client_;
    pelmora::SentExports sent_;
    pelmora::RowCheckRules checkRules_;
    pelmora::RowChecks checks_;
    pelmora::RowFinder finder_;  // the shown columns' texts, folded when the list loads
    pelmora::SelectionSummary summary_;
    pelmora::LocaleFormat locale_;
    pelmora::AmountFormat amountFormat_;
    std::optional<pelmora::ShortDateParser> tipDates_;  // the tooltips' dates, in the locale's pattern
    // Reads records_: declared after it, so that it stops before the records go.
    pelmora::SentMarksLoader sentLoader_;
    pelmora::RowCheckWorker checkWorker_;  // reads records_ as well
    Microsoft::WRL::ComPtr<IVeskBusiness> business_;
    SentFilesWindow* sentFilesWindow_ = nullptr;
    SinkHolder sink_;  // last: it lets go of the frame first
};
