#pragma once
// The receivables that earlier export files already offered: the keys of the open company's files
// (read by ExportFileReader) and the marks of the list's records that stand in them. Anything
// that is not such a file or such a line is passed over without a word: the marks only inform,
// they never stop anything. The reading away from the user-interface thread is SentMarksLoader.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ExportFileName.h"
#include "core/ExportFileReader.h"
#include "core/ExportFormat.h"
#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"

namespace pelmora {

// The day of an export file as its tooltips and the register give it: in the short date pattern,
// or year-month-day for a pattern the parser can't write.
std::wstring DateText(const CalendarDate& date, const ShortDateParser& dates);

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

}  // namespace pelmora
