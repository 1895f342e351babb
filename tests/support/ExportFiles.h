#pragma once
// Export files in memory, as the marks and the register read them from a folder: each file is
// handed over in small pieces, so that lines are cut at every place, and a file can be made to
// fail to open or to fail midway.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExportFormat.h"
#include "core/SentExports.h"

namespace pelmora::test {

// A receivable record line (278 bytes, without CR LF) that holds key: the key's fields in their
// places, the export's constants in theirs.
inline std::string RecordLineOfKey(std::string_view key) {
    std::string line(kReceivableRecordLength, ' ');
    line.replace(0, 3, "201");
    line.replace(36, 10, "0000000000");
    line[47] = '0';
    line[176] = '0';
    line[182] = '-';
    size_t at = 0;
    for (const ExportKeyField& field : kExportKeyFields) {
        line.replace(field.position - 1, field.width, key.substr(at, field.width));
        at += field.width;
    }
    return line;
}

// A header line (without CR LF) carrying the header's IČ field icoField (8 bytes).
inline std::string HeaderLineOf(std::string_view icoField) {
    std::string line(kHeaderRecordLength, ' ');
    line.replace(0, 3, "000");
    line.replace(4, 8, icoField);
    return line;
}

// The bytes of an export file of the company icoField holding the records of keys; without a
// header for an empty icoField.
inline std::string ExportFileOfKeys(std::string_view icoField, const std::vector<std::string>& keys) {
    std::string bytes = icoField.empty() ? std::string() : HeaderLineOf(icoField) + "\r\n";
    for (const std::string& key : keys)
        bytes += RecordLineOfKey(key) + "\r\n";
    return bytes;
}

struct MemoryFile {
    SentFile file;
    std::string bytes;
    bool tooLarge = false;
    bool unreadable = false;                // can't be opened: listed so
    size_t failsAfter = std::string::npos;  // a read fails after this many bytes
    bool goneWhenRead = false;              // listed, then gone
};

class MemoryExportFiles : public ExportFileSource {
public:
    MemoryExportFiles() = default;
    MemoryExportFiles(std::vector<MemoryFile> files) : files(std::move(files)) {}
    // The files in FoundExportFile's terms: their keys written as records under their header.
    static MemoryExportFiles Of(const std::vector<FoundExportFile>& found) {
        MemoryExportFiles source;
        for (const FoundExportFile& f : found) {
            MemoryFile file{f.file, ExportFileOfKeys(f.content.icoField, f.content.keys)};
            file.tooLarge = f.tooLarge;
            file.unreadable = f.unreadable;
            source.files.push_back(std::move(file));
        }
        return source;
    }

    std::vector<ListedExportFile> List(const std::atomic<bool>&) override {
        ++lists;
        return Listed(true);
    }
    // With namesOnly, the names as a folder lists them without opening the files: no headers, and
    // the files without one among them.
    std::vector<ListedExportFile> ListNames(const std::atomic<bool>&) override {
        ++lists;
        return Listed(!namesOnly);
    }

    ReadResult Read(const SentFile& file,
                    const std::atomic<bool>& cancel,
                    const std::function<void(std::string_view)>& piece) override {
        const auto f =
            std::find_if(files.begin(), files.end(), [&](const MemoryFile& m) { return m.file.name == file.name; });
        if (f == files.end() || f->goneWhenRead)
            return ReadResult::Gone;
        readNames.push_back(file.name);
        const std::string_view bytes = f->bytes;
        for (size_t at = 0; at < bytes.size(); at += pieceSize) {
            if (cancel)
                return ReadResult::Read;
            if (at >= f->failsAfter)
                return ReadResult::Unreadable;
            piece(bytes.substr(at, std::min(pieceSize, f->failsAfter - at)));
        }
        return ReadResult::Read;
    }

    std::vector<ListedExportFile> Listed(bool headers) const {
        std::vector<ListedExportFile> listed;
        for (const MemoryFile& f : files) {
            ListedExportFile l;
            l.file = f.file;
            l.tooLarge = f.tooLarge;
            l.unreadable = f.unreadable;
            if (headers && !f.tooLarge && !f.unreadable) {
                ExportFileScanner scanner;
                scanner.Feed(std::string_view(f.bytes).substr(0, kHeaderRecordLength + 2), [](const std::string&) {});
                if (!scanner.HasHeader())
                    continue;
                l.icoField = scanner.IcoField();
            }
            listed.push_back(std::move(l));
        }
        return listed;
    }

    std::vector<MemoryFile> files;
    size_t pieceSize = 7;                 // cuts the lines everywhere
    bool namesOnly = false;               // ListNames gives no headers
    int lists = 0;                        // how often the files were listed
    std::vector<std::wstring> readNames;  // the files read, in order
};

}  // namespace pelmora::test
