#pragma once
// Export files read back: their header, the keys of their receivable records (ExportKeyWriter's
// keys of the records the export writes), and where the files beside the program come from.
// Only complete records count; anything else is passed over.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ExportFormat.h"
#include "core/LocaleText.h"

namespace pelmora {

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
    // The same, where the headers may be left unread (an empty icoField then says nothing): for
    // a reading of every file, whose first piece holds the header anyway.
    virtual std::vector<ListedExportFile> ListNames(const std::atomic<bool>& cancel) { return List(cancel); }
    enum class ReadResult { Read, Gone, Unreadable };
    // Reads a listed file from its start, handing its bytes to piece a piece at a time and looking
    // at cancel between pieces (then it stops and gives Read). Gone: the file is no longer
    // there; Unreadable: it can't be opened or a read failed. What piece throws leaves here.
    virtual ReadResult Read(const SentFile& file,
                            const std::atomic<bool>& cancel,
                            const std::function<void(std::string_view)>& piece) = 0;
};

}  // namespace pelmora
