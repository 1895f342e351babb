#pragma once
// The receivables that earlier export files already offered. Pelmora's export files stay beside
// its executable; when the list loads, those with the names it writes and the open company's IČ in
// their header are read, and every listed record that stands in one of them as a receivable
// record is marked with the files that hold it. Anything that is not such a file or such a line
// is passed over without a word: the marks only inform, they never stop anything.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/ExportFormat.h"
#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"
#include "core/Worker.h"

namespace pelmora {

// An export file's name as the export writes it: "mmdd", "DF", the day's number (none for the
// day's first file, "0" and a digit up to 9, the plain digits from 10 on), ".DAT".
struct ExportFileNameParts {
    int month = 0;
    int day = 0;
    long long number = 0;  // 0 for the day's first file, which has no number
};
std::optional<ExportFileNameParts> ParseExportFileName(std::wstring_view name);

// The day of an export: the month and day of its name, in the year of the file's last write, or
// the year before when that month and day come later in the year than the write (a file of
// 31 December written again on 2 January). A name's 29 February outside a leap year gives the
// day of the last write.
CalendarDate ExportFileDay(const ExportFileNameParts& name, const CalendarDate& lastWrite);

// The day of an export file as its tooltips and the register give it: in the short date pattern,
// or year-month-day for a pattern the parser can't write.
std::wstring DateText(const CalendarDate& date, const ShortDateParser& dates);

// The header's IČ field for a company: its IČ in the code page, zero-filled to 8 bytes.
std::string ExportHeaderIcoField(const TClient& client, const AnsiConverter& toAnsi);

// The keys of an export file's receivable records, when its first line is a header carrying
// icoField; nothing for a file of another company or without a header. Only complete records
// count: 278 bytes of kind "201" with the export's constants in place, followed by CR LF.
std::vector<std::string> ReadExportFileKeys(std::string_view bytes, std::string_view icoField);

// The header's IČ field (8 bytes) and the keys of an export file of any company; nothing without
// a header.
struct ExportFileKeys {
    std::string icoField;
    std::vector<std::string> keys;
};
std::optional<ExportFileKeys> ReadExportFileKeys(std::string_view bytes);

// Reads an export file in pieces as they come from the disk: first its header, then the key of
// each complete receivable record, however the pieces cut the lines. Nothing longer than a line of
// the export is kept between pieces, so that a file of any size costs only its keys; a file whose
// first line is not a header is known not to be an export file and the rest is not looked at.
class ExportFileScanner {
public:
    // The next bytes of the file; onKey(const std::string&) gets each complete record's key.
    template <class OnKey>
    void Feed(std::string_view bytes, OnKey&& onKey) {
        while (!bytes.empty() && !notExport_) {
            const size_t lf = bytes.find('\n');
            const std::string_view part = bytes.substr(0, lf);
            std::string_view line;
            if (lf != std::string_view::npos && line_.empty() && !overlong_) {
                line = part;  // the whole line is in this piece
            } else if (!overlong_ && line_.size() + part.size() <= kLongestLine) {
                line_.append(part);
                line = line_;
            } else {
                overlong_ = true;
                line_.clear();
                if (icoField_.empty()) {
                    notExport_ = true;  // a first line this long is no header
                    return;
                }
            }
            if (lf == std::string_view::npos)
                return;  // the line goes on in the next piece
            bytes.remove_prefix(lf + 1);
            const bool overlong = std::exchange(overlong_, false);
            if (overlong ? NoLine() : Line(line, key_))
                onKey(std::as_const(key_));
            line_.clear();
        }
    }
    // Whether the bytes so far began with a header; only then are they an export file.
    bool HasHeader() const { return !icoField_.empty(); }
    // Known not to be an export file: its first line is not a header.
    bool NotExport() const { return notExport_; }
    // The header's IČ field (8 bytes); empty until the header is read.
    const std::string& IcoField() const { return icoField_; }

private:
    // The longest line that can be a header or a record, with its CR.
    static constexpr size_t kLongestLine =
        (kReceivableRecordLength > kHeaderRecordLength ? kReceivableRecordLength : kHeaderRecordLength) + 1;
    // A complete line (without its LF): true when it is a record, its key in key.
    bool Line(std::string_view line, std::string& key);
    // A line longer than any of the export's ended: false, and no header when it was the first.
    bool NoLine();

    std::string line_;       // the start of a line that goes on in the next piece
    bool overlong_ = false;  // the line being read is longer than any of the export's
    bool notExport_ = false;
    std::string icoField_;
    std::string key_;
};

struct SentFile {
    std::wstring name;  // e.g. 0105DF01.DAT
    CalendarDate day;   // ExportFileDay
    long long number = 0;
};

// An export file found beside the program, read but not yet matched with a company.
struct FoundExportFile {
    SentFile file;
    ExportFileKeys content;
    bool tooLarge = false;    // larger than kLargestExportFile: not read, whoever's it is
    bool unreadable = false;  // could not be opened or read (held open by another program, denied): whoever's it is
};

// No export is this large: 1 GiB holds 3.8 million records, many times the largest list the
// program is made for. A larger file with an export's name is not read (it would only cost the
// memory that the list needs) and is named instead.
inline constexpr uint64_t kLargestExportFile = uint64_t{1} << 30;

// An export-named file beside the program as it is listed, before its records are read.
struct ListedExportFile {
    SentFile file;
    std::string icoField;     // the header's IČ field; empty when the first line is no header
    bool tooLarge = false;    // larger than kLargestExportFile: not read, whoever's it is
    bool unreadable = false;  // could not be opened or read: whoever's it is
};

// Where the export files are: the folder beside the program (ExportFolder on Windows), or the
// files of a test.
class ExportFileSource {
public:
    virtual ~ExportFileSource() = default;
    // The export-named files, each with the header of its first bytes; stops early when cancel
    // turns true. Throws when the files can't be listed at all.
    virtual std::vector<ListedExportFile> List(const std::atomic<bool>& cancel) = 0;
    enum class ReadResult { Read, Gone, Unreadable };
    // Reads a listed file from its start, handing its bytes to piece a piece at a time and looking
    // at cancel between pieces (then it stops and gives Read). Gone: the file is no longer
    // there; Unreadable: it can't be opened or a read failed. What piece throws leaves here.
    virtual ReadResult Read(const SentFile& file,
                            const std::atomic<bool>& cancel,
                            const std::function<void(std::string_view)>& piece) = 0;
};

// How much memory the keys of the sent records may take: the list itself needs the rest. Beyond
// it, which records were sent is not known.
inline constexpr size_t kSentKeyBytesBound = sizeof(void*) < 8 ? size_t{256} << 20 : size_t{1} << 30;

// The marks of the list. A record is known by its key (ExportKeyWriter); different receivables
// may share one (a customer without VS or IČO billed the same amount twice on one day). A key marks
// at most as many records as one file holds of it, since identical lines in two files may be one
// receivable sent twice: when the list holds no more records of a key than that, they are all
// sent; when it holds more, none of them is known to be sent, and they are all "maybe sent".
class SentExports {
public:
    SentExports();
    ~SentExports();
    // Moved, never copied: the marks point into the keys they hold.
    SentExports(SentExports&&) noexcept;
    SentExports& operator=(SentExports&&) noexcept;
    SentExports(const SentExports&) = delete;
    SentExports& operator=(const SentExports&) = delete;

    void Clear();
    // The earlier files could not be read (the folder could not be listed, memory ran out): which
    // records were sent is not known, and none is marked. reason, when given, says why in a few
    // words for the summary, e.g. "příliš mnoho odeslaných záznamů".
    void SetUnknown(std::wstring reason = {});
    bool Unknown() const { return unknown_; }
    const std::wstring& UnknownReason() const { return unknownReason_; }
    // The files passed over because they are larger than any export, by name.
    const std::vector<std::wstring>& TooLarge() const { return tooLarge_; }
    // The files with an export's name that could not be read, by name: any of them may hold
    // receivables of this list, so that what is not marked may have been sent all the same.
    const std::vector<std::wstring>& Unreadable() const { return unreadable_; }
    // A file and the keys read from it; nothing when it has none.
    void AddFile(SentFile file, const std::vector<std::string>& keys);
    // The found files whose header carries icoField.
    void AddFiles(const std::vector<FoundExportFile>& found, std::string_view icoField);
    // A file whose keys come one by one as it is read (AddKey), ended by EndFile, or by
    // RemoveFile when the reading fails midway. A file that ends without keys is not kept.
    void BeginFile(SentFile file);
    // A key of the file begun last; false, and nothing added, when the keys held would go beyond
    // keyBytesBound.
    bool AddKey(const std::string& key, size_t keyBytesBound);
    void EndFile();
    // Drops the file begun last and the keys it alone holds, after a reading that failed midway;
    // only before MarkRecords. Takes no memory, so that it can follow a bad_alloc.
    void DropFile();
    // A file too large to be read, and one that could not be read (see TooLarge, Unreadable).
    void AddTooLarge(std::wstring name);
    void AddUnreadable(std::wstring name);
    // About how much memory the keys take, with the index that matching makes of them.
    size_t KeyBytes() const;
    size_t FileCount() const { return files_.size(); }
    size_t KeyCount() const { return liveKeys_; }

    // Makes the index of the files' keys that MarkRecords looks them up in, which it otherwise
    // makes itself: done while the list is still coming, the matching starts at once.
    void PrepareMatching();
    // Marks each record that stands in an added file; a record whose key can't be built (a
    // date or amount that doesn't convert) is never marked. Costs nothing when no file was added.
    void MarkRecords(const ReceivableRecords& records, const LocaleFormat& locale, const AnsiConverter& toAnsi);
    // A file that this program has just written, with the records it holds: they are sent, by
    // their record index, whatever their keys.
    void AddWritten(SentFile file, std::vector<size_t> records);
    // Forgets the file of that name (withdrawn from the register), whether read or written now:
    // the records it alone holds are no longer marked, and the marks of the others are weighed
    // again against the files that are left. False when no file of that name was added.
    bool RemoveFile(std::wstring_view name);

    bool IsSent(size_t record) const;
    // Shares its key with more records of the list than a file holds.
    bool IsMaybeSent(size_t record) const;
    size_t SentCount() const { return sentCount_; }
    size_t MaybeSentCount() const { return maybeCount_; }
    // The files that hold a record (or one of its key), by day and number.
    std::vector<const SentFile*> FilesOf(size_t record) const;
    // The tooltip of a marked record, e.g. "Již odesláno: 0105DF.DAT (5. 1. 2027)" or "Možná
    // odesláno: …", the dates in the short date pattern; empty for a record that is not marked.
    std::wstring TipText(size_t record, const ShortDateParser& dates) const;

private:
    struct KeyFiles;   // the files that hold a key
    class KeyTable;    // the keys with their files
    class KeyFilters;  // of the keys' two fields that tell most records apart
    enum class Mark : uint8_t { None, Sent, Maybe };
    static const size_t kBytesPerKey;
    void Recount();
    // Marks the records whose key is known (keyOf_) from the keys' files as they are now.
    void MarkKnownKeys();
    KeyTable& Keys();

    std::vector<SentFile> files_;
    size_t keysOfLastFile_ = 0;  // the keys added to the file begun last
    // Every key ever added, a key that no file holds any more among them: a key stays where it is,
    // so that what points to its files stays good. None until a key is added.
    std::unique_ptr<KeyTable> keys_;
    size_t liveKeys_ = 0;                        // the keys that a file holds
    std::unique_ptr<const KeyFilters> filters_;  // of the keys as they are; none until made
    // The records of the list whose key a file holds, ascending, with their key's files.
    std::vector<std::pair<size_t, const KeyFiles*>> keyOf_;
    size_t listed_ = 0;        // the records of the list marked
    std::vector<Mark> marks_;  // per record
    struct WrittenFile {
        uint32_t file;                // index in files_
        std::vector<size_t> records;  // ascending
    };
    std::vector<WrittenFile> written_;  // the files written now
    std::vector<uint32_t> writtenIn_;   // per record: how many files written now hold it
    bool Written(size_t record) const { return record < writtenIn_.size() && writtenIn_[record] != 0; }
    size_t sentCount_ = 0;
    size_t maybeCount_ = 0;
    bool unknown_ = false;
    std::wstring unknownReason_;
    std::vector<std::wstring> tooLarge_;
    std::vector<std::wstring> unreadable_;
};

// Reads into sent the keys of the listed files whose header carries icoField, and names the files
// that are too large or can't be read (of any company: they can't be told apart). A file that
// can't be read, or that memory runs out in, is named and the others are read all the same. When
// the keys would take more than keyBytesBound, the marks are unknown ("příliš mnoho odeslaných
// záznamů") and nothing more is read. Stops early when cancel turns true.
void ReadSentFiles(ExportFileSource& source,
                   const std::vector<ListedExportFile>& listed,
                   std::string_view icoField,
                   const std::atomic<bool>& cancel,
                   size_t keyBytesBound,
                   SentExports& sent);

// Finds the marks away from the user-interface thread, so that the list does not wait for them:
// the files are read while the host runs its statements, and matched once the list and the
// company's IČ are there. The result is taken on the user-interface thread when the worker says
// it is done. Destroying the loader stops the worker and waits for it.
class SentMarksLoader {
public:
    SentMarksLoader() = default;
    ~SentMarksLoader();
    SentMarksLoader(const SentMarksLoader&) = delete;
    SentMarksLoader& operator=(const SentMarksLoader&) = delete;

    // Starts reading the files of source (ReadSentFiles, with keyBytesBound), after stopping a
    // reading started before; Match follows. What listing them throws makes the marks unknown.
    void Start(std::shared_ptr<ExportFileSource> source, size_t keyBytesBound = kSentKeyBytesBound);
    // The list to mark and the company's header field. records must stay unchanged (apart from
    // ticks) while the worker runs. onDone runs on the worker when the marks are ready.
    void Match(const ReceivableRecords& records,
               std::string icoField,
               LocaleFormat locale,
               AnsiConverter toAnsi,
               std::function<void()> onDone);
    // No list comes: the worker ends without a result.
    void Abandon();
    // Tells the worker to stop and waits for it; nothing is taken afterwards.
    void Stop();
    bool Started() const { return worker_.Started(); }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Waits for the worker and gives its marks (empty when abandoned).
    SentExports Take();

private:
    struct Job {
        const ReceivableRecords* records = nullptr;
        std::string icoField;
        LocaleFormat locale;
        AnsiConverter toAnsi;
        std::function<void()> onDone;
    };
    void Hand(std::optional<Job> job);

    std::promise<std::optional<Job>> job_;
    bool handed_ = false;
    std::atomic<bool> done_{false};
    SentExports result_;
    Worker worker_;  // last: it goes first, with its work, while what the work uses still exists
};

}  // namespace pelmora
