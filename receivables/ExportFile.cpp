#include "receivables/ExportFile.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/Error.h"
#include "core/ExportFileName.h"
#include "core/ScopeExit.h"
#include "core/SentExports.h"
#include "core/Worker.h"
#include "host/ComUtil.h"
#include "ui/Clock.h"
#include "ui/Handle.h"
#include "ui/IniFile.h"

namespace pelmora {
namespace {

[[noreturn]] void ThrowFileError(const std::wstring& path, DWORD error) {
    throw Error(L"Unable to write the file " + path + L": " + SystemMessage(HRESULT_FROM_WIN32(error)));
}

// Closes the handle and removes the temporary file unless the move has taken it.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        Close();
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the file, unique beside the target: the target's name, a number, ".tmp". The
    // system's reason when it can't, else ERROR_SUCCESS. share as CreateFileW's: whether
    // more handles may open it meanwhile.
    DWORD Create(const std::wstring& target, DWORD share = 0) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            path_ = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount() + attempt) + L".tmp";
            handle_.Reset(
                CreateFileW(path_.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle_ || GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (handle_)
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        path_.clear();
        return error;
    }
    HANDLE Handle() const { return handle_.Get(); }
    const std::wstring& Path() const { return path_; }
    // Closes the file now; false (GetLastError says why) when the system refused, as it may when
    // the data could not be written after all.
    bool Close() { return !handle_ || ui::CloseKernelHandle()(handle_.Release()) != FALSE; }
    // The file is the target's now: nothing to remove.
    void Release() { path_.clear(); }

private:
    std::wstring path_;
    ui::FileHandle handle_;
};

// On the disk before it takes its name: a crash leaves no half-written export file.
void FlushAndClose(TemporaryFile& temp, const std::wstring& path) {
    if (!FlushFileBuffers(temp.Handle()))
        ThrowFileError(path, GetLastError());
    if (!temp.Close())
        ThrowFileError(path, GetLastError());
}

// Gives the closed temporary file the name path; false when a file or folder holds it.
bool MoveToName(TemporaryFile& temp, const std::wstring& path) {
    // Without MOVEFILE_REPLACE_EXISTING: a file that took the name meanwhile stays as it is.
    if (!MoveFileExW(temp.Path().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return false;
        ThrowFileError(path, error);
    }
    temp.Release();
    return true;
}

// Flushes a file on a thread of its own each time it is asked to, while the file is still being
// written: the disk then takes the first pieces while the later ones are formatted, and the
// flush before the file gets its name has little left to wait for. Through a handle of its own
// where the system gives one, since Windows lets one request at a time through a synchronous
// handle and the writes would wait for the flush.
class FlushBehind {
public:
    FlushBehind(HANDLE file, const NewFile::Flusher& flush) : flush_(flush) {
        own_.Reset(ReOpenFile(file, GENERIC_WRITE, FILE_SHARE_WRITE, 0));
        file_ = own_ ? own_.Get() : file;
        worker_.Start([this](const std::atomic<bool>&) { Run(); });
    }
    ~FlushBehind() { Finish(); }
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;

    // A flush asked for while one runs comes once after it.
    void Ask() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            asked_ = true;
        }
        changed_.notify_all();
    }
    // Waits for the flushes asked for and closes the handle of its own: ERROR_SUCCESS, or the
    // system's reason why the first that failed did (a flush that threw counts as a failed write).
    DWORD Finish() {
        if (worker_.Started()) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                finished_ = true;
            }
            changed_.notify_all();
            if (worker_.Wait() && error_ == ERROR_SUCCESS)
                error_ = ERROR_WRITE_FAULT;
            own_.Reset();
        }
        return error_;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return asked_ || finished_; });
            if (!asked_)
                return;
            asked_ = false;
            lock.unlock();
            const DWORD result = flush_(file_);
            lock.lock();
            if (error_ == ERROR_SUCCESS)
                error_ = result;
        }
    }

    NewFile::Flusher flush_;
    ui::FileHandle own_;
    HANDLE file_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false, finished_ = false;
    DWORD error_ = ERROR_SUCCESS;
    Worker worker_;  // last: it goes first, with its work
};

}  // namespace

std::string ToAnsiCodePage(std::wstring_view text) {
    if (text.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        throw Error(L"Unable to convert the text to the ANSI code page: " + std::wstring(text));
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool FitsAnsiCodePage(std::wstring_view text) {
    if (text.empty())
        return true;
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                      0, nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

std::wstring ProgramDirectory() {
    const std::wstring settings = ui::SettingsPath();
    const size_t slash = settings.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : settings.substr(0, slash);
}

std::wstring TodayExportKey() {
    const SYSTEMTIME now = ui::LocalNow();
    return ExportDateKey(now.wMonth, now.wDay);
}

unsigned long WriteToFile(void* file, std::string_view bytes) {
    // In pieces, so that no single write asks for more than a DWORD can count.
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr))
            return GetLastError();
        if (written != piece)
            return ERROR_DISK_FULL;
        done += written;
    }
    return ERROR_SUCCESS;
}

unsigned long FlushToDisk(void* file) {
    return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

bool WriteNewFile(const std::wstring& path, std::string_view bytes) {
    TemporaryFile temp;
    if (const DWORD error = temp.Create(path))
        ThrowFileError(path, error);
    if (const DWORD error = WriteToFile(temp.Handle(), bytes))
        ThrowFileError(path, error);
    FlushAndClose(temp, path);
    return MoveToName(temp, path);
}

class NewFile::Temporary : public TemporaryFile {};

NewFile::NewFile(std::wstring path, Writer write, Flusher flush, size_t flushEvery)
    : path_(std::move(path)),
      write_(write ? std::move(write) : Writer(WriteToFile)),
      flush_(flush ? std::move(flush) : Flusher(FlushToDisk)),
      flushEvery_(flushEvery) {}

NewFile::~NewFile() = default;

void NewFile::Write(const std::function<bool(std::string&)>& next) {
    if (temp_)
        throw std::logic_error("NewFile::Write: called twice");
    temp_ = std::make_unique<Temporary>();
    // When the file can't be made the pieces are still made to their end, as after a failed
    // write: a record that can't be converted is named first.
    DWORD error = temp_->Create(path_, FILE_SHARE_WRITE);
    // The flushes' own handle is closed before the temporary file is removed, which can't be
    // while a handle holds it open.
    std::optional<FlushBehind> flushes;
    std::exception_ptr writerFailed;

    try {
        if (error == ERROR_SUCCESS)
            flushes.emplace(temp_->Handle(), flush_);
        // Two buffers: next fills one while the writer writes the other.
        std::string buffers[2];
        std::mutex mutex;
        std::condition_variable changed;
        int full = -1;  // the buffer handed to the writer and not written yet, or -1
        bool finished = false;
        Worker writer;
        writer.Start([&](const std::atomic<bool>&) {
            try {
                size_t unflushed = 0;  // written since a flush was last asked for
                std::unique_lock<std::mutex> lock(mutex);
                for (;;) {
                    changed.wait(lock, [&] { return full >= 0 || finished; });
                    if (full < 0)
                        return;
                    const bool write = error == ERROR_SUCCESS;
                    lock.unlock();
                    const DWORD result = write ? write_(temp_->Handle(), buffers[full]) : ERROR_SUCCESS;
                    if (write && result == ERROR_SUCCESS && (unflushed += buffers[full].size()) >= flushEvery_) {
                        unflushed = 0;
                        flushes->Ask();
                    }
                    lock.lock();
                    if (result != ERROR_SUCCESS)
                        error = result;
                    full = -1;
                    changed.notify_all();
                }
            } catch (...) {
                // Nothing more is written, and the pieces are no longer waited for; what was
                // thrown leaves Write once the pieces are made.
                const std::lock_guard<std::mutex> lock(mutex);
                if (error == ERROR_SUCCESS)
                    error = ERROR_WRITE_FAULT;
                full = -1;
                changed.notify_all();
                throw;
            }
        });
        // The writer ends with the last piece handed to it written, however this block is left.
        const auto join = MakeScopeExit([&] {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                finished = true;
            }
            changed.notify_all();
            writerFailed = writer.Wait();
        });
        int fill = 0;
        while (next(buffers[fill])) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return full < 0; });
            if (error != ERROR_SUCCESS)
                continue;  // nothing more is written
            full = fill;
            changed.notify_all();
            fill = 1 - fill;
        }
    } catch (...) {
        flushes.reset();
        temp_.reset();
        throw;
    }
    try {
        if (writerFailed) {
            flushes.reset();
            std::rethrow_exception(writerFailed);
        }
        if (flushes) {
            const DWORD flushed = flushes->Finish();
            if (error == ERROR_SUCCESS)
                error = flushed;
            flushes.reset();
        }
        if (error != ERROR_SUCCESS)
            ThrowFileError(path_, error);
        FlushAndClose(*temp_, path_);
    } catch (...) {
        temp_.reset();
        throw;
    }
}

bool NewFile::Name(const std::wstring& path) {
    if (!temp_ || temp_->Path().empty())
        throw std::logic_error("NewFile::Name: nothing written");
    return MoveToName(*temp_, path);
}

bool PathTaken(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The pieces an export file is read in: small enough that a reading told to stop stops at once,
// large enough that the disk reads whole tracks.
constexpr DWORD kReadPiece = 1 << 20;
// What a listing reads of each file to know its header.
constexpr DWORD kHeaderPiece = kHeaderRecordLength + 2;

ui::FileHandle OpenForReading(const std::wstring& path) {
    return ui::FileHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

}  // namespace

ExportFolder::ExportFolder(std::wstring directory) : directory_(std::move(directory)) {}

std::vector<ListedExportFile> ExportFolder::List(const std::atomic<bool>& cancel) {
    return Listed(cancel, true);
}

std::vector<ListedExportFile> ExportFolder::ListNames(const std::atomic<bool>& cancel) {
    return Listed(cancel, false);
}

std::vector<ListedExportFile> ExportFolder::Listed(const std::atomic<bool>& cancel, bool headers) {
    std::vector<ListedExportFile> files;
    WIN32_FIND_DATAW found;
    const ui::FindHandle find(FindFirstFileExW((directory_ + L"\\????DF*.DAT").c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return files;
        throw Error(L"Unable to list the export files in " + directory_ + L": " +
                    SystemMessage(HRESULT_FROM_WIN32(error)));
    }
    char header[kHeaderPiece];
    do {
        if (cancel)
            break;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const auto name = ParseExportFileName(found.cFileName);
        if (!name)
            continue;
        ListedExportFile file;
        FILETIME local{};
        SYSTEMTIME written{};
        CalendarDate day{};
        if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &written))
            day = ExportFileDay(*name, CalendarDate{written.wYear, written.wMonth, written.wDay});
        file.file = SentFile{found.cFileName, day, name->number};
        const uint64_t size = (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        if (size > kLargestExportFile) {
            file.tooLarge = true;
            files.push_back(std::move(file));
            continue;
        }
        if (!headers) {
            files.push_back(std::move(file));
            continue;
        }
        const std::wstring path = directory_ + L"\\" + found.cFileName;
        const ui::FileHandle handle = OpenForReading(path);
        DWORD read = 0;
        if (!handle || !ReadFile(handle.Get(), header, kHeaderPiece, &read, nullptr)) {
            if (!PathTaken(path))
                continue;  // gone since it was listed
            // Never taken as unsent: named instead, whoever's it is.
            file.unreadable = true;
            files.push_back(std::move(file));
            continue;
        }
        ExportFileScanner scanner;
        scanner.Feed(std::string_view(header, read), [](const std::string&) {});
        if (!scanner.HasHeader())
            continue;  // not an export file
        file.icoField = scanner.IcoField();
        files.push_back(std::move(file));
    } while (FindNextFileW(find.Get(), &found));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES && !cancel)
        throw Error(L"Unable to list the export files in " + directory_ + L": " +
                    SystemMessage(HRESULT_FROM_WIN32(error)));
    return files;
}

ExportFileSource::ReadResult ExportFolder::Read(const SentFile& file,
                                                const std::atomic<bool>& cancel,
                                                const std::function<void(std::string_view)>& piece) {
    const std::wstring path = directory_ + L"\\" + file.name;
    const ui::FileHandle handle = OpenForReading(path);
    if (!handle)
        return PathTaken(path) ? ReadResult::Unreadable : ReadResult::Gone;
    if (!buffer_)
        buffer_.reset(new char[kReadPiece]);  // one for all the files: a fresh one costs more than a small file
    char* const buffer = buffer_.get();
    uint64_t total = 0;
    for (;;) {
        if (cancel)
            return ReadResult::Read;
        DWORD read = 0;
        if (!ReadFile(handle.Get(), buffer, kReadPiece, &read, nullptr))
            return ReadResult::Unreadable;
        if (read == 0)
            return ReadResult::Read;
        total += read;
        if (total > kLargestExportFile)
            return ReadResult::Unreadable;  // grown beyond any export since it was listed
        piece(std::string_view(buffer, read));
    }
}

std::vector<FoundExportFile> ReadExportFiles(const std::wstring& directory, const std::atomic<bool>* cancel) {
    const std::atomic<bool> never{false};
    const std::atomic<bool>& stop = cancel ? *cancel : never;
    ExportFolder folder(directory);
    std::vector<FoundExportFile> files;
    for (ListedExportFile& listed : folder.List(stop)) {
        FoundExportFile found;
        found.file = std::move(listed.file);
        found.tooLarge = listed.tooLarge;
        found.unreadable = listed.unreadable;
        if (!found.tooLarge && !found.unreadable) {
            ExportFileScanner scanner;
            const auto result = folder.Read(found.file, stop, [&](std::string_view piece) {
                scanner.Feed(piece, [&](const std::string& key) { found.content.keys.push_back(key); });
            });
            if (result == ExportFileSource::ReadResult::Gone ||
                (result == ExportFileSource::ReadResult::Read && !scanner.HasHeader()))
                continue;
            found.unreadable = result == ExportFileSource::ReadResult::Unreadable;
            found.content.icoField = scanner.IcoField();
            if (found.unreadable)
                found.content = {};
        }
        if (stop)
            break;
        files.push_back(std::move(found));
    }
    return files;
}

std::wstring FromAnsiCodePage(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        throw Error(L"Unable to convert a text from the ANSI code page");
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::vector<std::string> ReadExportFileRecords(const std::wstring& directory,
                                               const std::wstring& name,
                                               std::string_view icoField) {
    const std::wstring path = directory + L"\\" + name;
    ExportFolder folder(directory);
    ExportFileScanner scanner;
    std::vector<std::string> keys;
    const std::atomic<bool> never{false};
    const ExportFileSource::ReadResult result = folder.Read(SentFile{name, {}, 0}, never, [&](std::string_view piece) {
        scanner.Feed(piece, [&](const std::string& key) { keys.push_back(key); });
    });
    if (result == ExportFileSource::ReadResult::Gone)
        throw Error(L"Soubor " + name + L" u\u017E ve slo\u017Ece " + directory + L" nen\u00ED.");
    if (result == ExportFileSource::ReadResult::Unreadable)
        throw Error(L"Soubor " + path + L" nelze p\u0159e\u010D\u00EDst: " +
                    SystemMessage(HRESULT_FROM_WIN32(GetLastError())));
    if (!scanner.HasHeader() || scanner.IcoField() != icoField)
        throw Error(L"Soubor " + path + L" u\u017E nen\u00ED exportem otev\u0159en\u00E9 firmy.");
    return keys;
}

std::optional<std::wstring> WithdrawExportFile(const std::wstring& directory, const std::wstring& name) {
    const std::wstring path = directory + L"\\" + name;
    if (!PathTaken(path))
        return std::nullopt;
    const std::wstring folder = directory + L"\\" + kWithdrawnFolder;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw Error(L"Slo\u017Eku " + folder + L" nelze vytvo\u0159it: " +
                    SystemMessage(HRESULT_FROM_WIN32(GetLastError())));
    // A file withdrawn earlier under the same name keeps its place: this one gets a number.
    const size_t dot = name.rfind(L'.');
    const std::wstring stem = name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
    for (int n = 1; n < 1000; ++n) {
        const std::wstring target =
            folder + L"\\" + (n == 1 ? name : stem + L" (" + std::to_wstring(n) + L")" + extension);
        if (MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return target;
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            continue;
        if (error == ERROR_FILE_NOT_FOUND)
            return std::nullopt;  // gone meanwhile
        throw Error(L"Soubor " + path + L" nelze p\u0159esunout do slo\u017Eky " + kWithdrawnFolder + L": " +
                    SystemMessage(HRESULT_FROM_WIN32(error)));
    }
    throw Error(L"Soubor " + path + L" nelze p\u0159esunout do slo\u017Eky " + kWithdrawnFolder +
                L": v\u0161echna jm\u00E9na jsou obsazena.");
}

void ReadSentExports(const std::wstring& directory, std::string_view icoField, SentExports& sent) {
    ExportFolder folder(directory);
    const std::atomic<bool> never{false};
    ReadSentFiles(folder, folder.List(never), icoField, never, kSentKeyBytesBound, sent);
}

}  // namespace pelmora
