#pragma once
// The export file on disk: the ANSI code page, the program's directory and today's key for the
// file name, and a writer that replaces a file only with complete contents.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SentExports.h"

namespace pelmora {

// The text in the machine's ANSI code page (WideCharToMultiByte, CP_ACP).
std::string ToAnsiCodePage(std::wstring_view text);
// Whether every character of the text stands in the machine's ANSI code page as itself: no
// character is replaced by the default one or by a look-alike (WC_NO_BEST_FIT_CHARS).
bool FitsAnsiCodePage(std::wstring_view text);

// The text of bytes in the machine's ANSI code page (MultiByteToWideChar, CP_ACP).
std::wstring FromAnsiCodePage(std::string_view bytes);

// The directory of the program's executable, without a trailing backslash.
std::wstring ProgramDirectory();

// Today's "mmdd" in local time.
std::wstring TodayExportKey();

// Writes the bytes to a new temporary file beside path (its name ends in ".tmp", never in the
// data file's extension), flushes it to the disk and only then gives it path's name, which it
// never takes from a file that is there: false, with nothing left behind, when a file or folder
// of that name exists. On any other failure the temporary file is removed and pelmora::Error
// names path and gives the system's reason.
bool WriteNewFile(const std::wstring& path, std::string_view bytes);

// Writes every byte at the end of the file (a HANDLE) with WriteFile: ERROR_SUCCESS, or the
// system's reason why it can't.
unsigned long WriteToFile(void* file, std::string_view bytes);

// Flushes what has been written to the file (a HANDLE) to the disk with FlushFileBuffers:
// ERROR_SUCCESS, or the system's reason why it can't.
unsigned long FlushToDisk(void* file);

// How large the pieces of an export file are that are formatted and written one after another.
inline constexpr size_t kExportPieceBytes = 2u << 20;
// How much of a file being made in pieces is written between two flushes while it is made.
inline constexpr size_t kExportFlushBytes = 16u << 20;

// A new file made in pieces that gets its name only when it is complete, as WriteNewFile makes
// one: the bytes go into a temporary file beside the path it is made for, and whatever has not
// been named when the object goes is removed.
class NewFile {
public:
    // Writes bytes at the end of a file (a HANDLE): ERROR_SUCCESS, or the system's reason why
    // it can't. Tests put in one that fails.
    using Writer = std::function<unsigned long(void* file, std::string_view bytes)>;
    // Flushes what has been written to a file (a HANDLE) to the disk: ERROR_SUCCESS, or the
    // system's reason why it can't. Tests put in one that fails.
    using Flusher = std::function<unsigned long(void* file)>;
    // Nothing is made yet. Without a writer the system's WriteFile writes; without a flusher the
    // system's FlushFileBuffers flushes, each time flushEvery bytes more have been written.
    explicit NewFile(std::wstring path, Writer write = {}, Flusher flush = {}, size_t flushEvery = kExportFlushBytes);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Writes the pieces that next makes, in their order, and flushes them to the disk. next
    // replaces the buffer's bytes with the next piece and says false when there are no more; it
    // runs on the calling thread while the piece before is written on a second one, and what is
    // written is flushed on a third one as it grows, so that the disk works meanwhile. What next
    // throws passes on and comes before a failure to write: next is still called to its end when
    // a write failed. A failure to write throws pelmora::Error naming the path with the system's
    // reason. After either the temporary file is gone. Called once.
    void Write(const std::function<bool(std::string&)>& next);
    // Gives the written file the name path, never taking it from a file or folder that holds it:
    // false then, and the file waits for another name. pelmora::Error names path on any other
    // failure.
    bool Name(const std::wstring& path);

private:
    class Temporary;
    std::wstring path_;
    Writer write_;
    Flusher flush_;
    size_t flushEvery_;
    std::unique_ptr<Temporary> temp_;
};

// Whether a file or folder of that path exists.
bool PathTaken(const std::wstring& path);

// The export files in a folder (the names the export writes), each with its day (see
// ExportFileDay), read in pieces. A file larger than any export is listed as too large and not
// read; one that can't be opened or read is listed as unreadable; files that are not export files
// are passed over. A folder that can't be listed throws pelmora::Error. One reading at a time.
class ExportFolder : public ExportFileSource {
public:
    explicit ExportFolder(std::wstring directory);
    std::vector<ListedExportFile> List(const std::atomic<bool>& cancel) override;
    std::vector<ListedExportFile> ListNames(const std::atomic<bool>& cancel) override;
    ReadResult Read(const SentFile& file,
                    const std::atomic<bool>& cancel,
                    const std::function<void(std::string_view)>& piece) override;

private:
    std::vector<ListedExportFile> Listed(const std::atomic<bool>& cancel, bool headers);

    std::wstring directory_;
    std::unique_ptr<char[]> buffer_;  // the pieces are read into it
};

// The export files in directory with all their keys, of any company, as ExportFolder lists and
// reads them; stops early when cancel turns true. For the register's and the marks' readings,
// which keep less, see ReadRegisterRows and ReadSentFiles.
std::vector<FoundExportFile> ReadExportFiles(const std::wstring& directory, const std::atomic<bool>* cancel = nullptr);
// The keys of the receivable records of one export file in directory, in the file's order.
// Throws Error naming the file when it is gone, can't be read, or is no longer an export file
// of the company whose header carries icoField.
std::vector<std::string> ReadExportFileRecords(const std::wstring& directory,
                                               const std::wstring& name,
                                               std::string_view icoField);

// Where withdrawn export files go: a folder beside them, never read for the marks or the register.
inline constexpr const wchar_t* kWithdrawnFolder = L"Zru\u0161en\u00E9";
// Moves the export file name in directory into the folder kWithdrawnFolder there, made when
// missing; nothing is deleted. A file of that name withdrawn earlier keeps its place: this one
// gets " (2)", " (3)" … before its extension. Returns the new path, or nothing when the file is no
// longer in directory (moved by hand, or by another copy of the program). Throws Error naming the
// file when it can't be moved; the file then stays where it was.
std::optional<std::wstring> WithdrawExportFile(const std::wstring& directory, const std::wstring& name);

// The keys of the files of the company whose header carries icoField, added to sent (ReadSentFiles).
void ReadSentExports(const std::wstring& directory, std::string_view icoField, SentExports& sent);

}  // namespace pelmora
