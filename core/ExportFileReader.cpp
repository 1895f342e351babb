#include "core/ExportFileReader.h"

#include <iterator>

namespace pelmora {
namespace {

// The spaces that the writer leaves beside the constants and between VS and KS, which a record
// of other widths would not have there; after the last constant there are only spaces.
constexpr size_t kSpacesAt[] = {4, 25, 36, 47, 49, 176, 178, 182};
constexpr size_t kLastConstant = 183;
static_assert(std::size(kReceivableRecordConstants) == 5 && kReceivableRecordConstants[4].position == kLastConstant &&
              kReceivableRecordConstants[4].bytes.size() == 1);

// A receivable record as the export writes it: its length, its constants in their places
// (kReceivableRecordConstants) and the spaces beside them.
bool IsReceivableRecord(std::string_view line) {
    if (line.size() != kReceivableRecordLength)
        return false;
    for (const ExportRecordConstant& constant : kReceivableRecordConstants) {
        if (line.compare(constant.position - 1, constant.bytes.size(), constant.bytes) != 0)
            return false;
    }
    for (size_t position : kSpacesAt) {
        if (line[position - 1] != ' ')
            return false;
    }
    return line.find_first_not_of(' ', kLastConstant) == std::string_view::npos;
}

bool IsHeader(std::string_view line) {
    return line.size() == kHeaderRecordLength && line.compare(0, 4, "000 ") == 0 && line[12] == ' ';
}

}  // namespace

std::string ExportHeaderIcoField(const TClient& client, const AnsiConverter& toAnsi) {
    return PadZerosLeft(ToAnsi(client.ICO, toAnsi), 8);
}

bool ExportFileScanner::Line(std::string_view line, std::string& key) {
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf)
        line.remove_suffix(1);
    if (icoField_.empty()) {
        if (!crlf || !IsHeader(line))
            notExport_ = true;
        else
            icoField_ = std::string(line.substr(4, 8));
        return false;
    }
    if (!crlf || !IsReceivableRecord(line))
        return false;
    key = ExportKeyOfRecordLine(line);
    return true;
}

bool ExportFileScanner::NoLine() {
    if (icoField_.empty())
        notExport_ = true;
    return false;
}

std::optional<ExportFileKeys> ReadExportFileKeys(std::string_view bytes) {
    ExportFileKeys file;
    ExportFileScanner scanner;
    bool reserved = false;
    scanner.Feed(bytes, [&](const std::string& key) {
        if (!reserved) {
            file.keys.reserve(bytes.size() / (kReceivableRecordLength + 2));
            reserved = true;
        }
        file.keys.push_back(key);
    });
    if (!scanner.HasHeader())
        return std::nullopt;
    file.icoField = scanner.IcoField();
    return file;
}

std::vector<std::string> ReadExportFileKeys(std::string_view bytes, std::string_view icoField) {
    std::optional<ExportFileKeys> file = ReadExportFileKeys(bytes);
    if (!file || file->icoField != icoField)
        return {};
    return std::move(file->keys);
}

}  // namespace pelmora
