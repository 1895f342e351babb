/*
 * Stores settings in a Windows private-profile file and derives that file's path from the
 * executable's path. ReadString retries with a doubled buffer until the value fits, and
 * WriteString throws on failure. SettingsPath grows its buffer until the module file name fits,
 * then swaps the extension for ".ini".
 */
#include "ui/IniFile.h"

#include <windows.h>

#include "core/Error.h"

namespace pelmora::ui {

// A directory at the path counts as not existing, and so does a path whose attributes cannot be
// read.
bool IniFile::Exists() const {
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring IniFile::ReadString(const std::wstring& section,
                                 const std::wstring& key,
                                 const std::wstring& defaultValue) const {
    // A value that fills the buffer comes back cut to size - 1 without any sign: read again
    // with a larger buffer until it fits with room to spare.
    std::wstring buffer(256, L'\0');
    for (;;) {
        const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), path_.c_str());
        // Requires at least one spare character: in 256 characters a 254-character value is
        // returned, but 255 may be a cut value, so the buffer grows to 512.
        if (n + 1 < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void IniFile::WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path_.c_str()))
        throw pelmora::Error(L"Unable to write to " + path_);
}

std::wstring ChangeExtension(const std::wstring& path, const std::wstring& extension) {
    const size_t name = path.find_last_of(L"\\/:");
    const size_t dot = path.find_last_of(L'.');
    // A dot counts only after the last separator: for C:\app.d\run the dot belongs to a folder, so
    // ".ini" is appended, giving C:\app.d\run.ini.
    if (dot != std::wstring::npos && (name == std::wstring::npos || dot > name))
        return path.substr(0, dot) + extension;
    return path + extension;
}

std::wstring SettingsPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            throw pelmora::Error(L"Unable to find the program's path (" + std::to_wstring(GetLastError()) + L")");
        // A cut path fills the whole buffer, so only n below the size means the full path was
        // returned.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return ChangeExtension(path, L".ini");
}

}  // namespace pelmora::ui
