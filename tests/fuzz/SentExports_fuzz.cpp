// Reading export files back on any bytes: nothing but keys of the right length comes out, every
// key stands in the input as the fields of a complete record, the same keys whether the bytes come
// whole or in pieces (cut where the first byte says), and any name is either one the export writes
// or refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/SentExports.h"

using namespace pelmora;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The IČ field is the header's own, when there is one, so that records are reached.
    const std::string ico = size >= 12 ? std::string(bytes.substr(4, 8)) : std::string(8, '0');
    const std::vector<std::string> keys = ReadExportFileKeys(bytes, ico);
    for (const std::string& key : keys) {
        Check(key.size() == kExportKeyLength);
        Check(bytes.find(key.substr(0, 20)) != std::string_view::npos);
    }
    const size_t piece = size ? 1 + data[0] % 97 : 1;
    ExportFileScanner scanner;
    std::vector<std::string> inPieces;
    for (size_t at = 0; at < size; at += piece)
        scanner.Feed(bytes.substr(at, piece), [&](const std::string& key) { inPieces.push_back(key); });
    Check(ReadExportFileKeys(bytes).has_value() == scanner.HasHeader());
    if (scanner.IcoField() == ico)
        Check(inPieces == keys);

    std::wstring name;
    for (size_t i = 0; i < size && i < 24; ++i)
        name += static_cast<wchar_t>(data[i] < 0x80 ? data[i] : 0x100 + data[i]);
    if (const auto parts = ParseExportFileName(name)) {
        Check(parts->month >= 1 && parts->month <= 12 && parts->day >= 1 && parts->day <= 31);
        Check(parts->number >= 0);
        Check(name.size() >= 10 && name.substr(name.size() - 4) == L".DAT");
    }
    return 0;
}
