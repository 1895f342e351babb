/*
 * Finds, reads and parses the host's configuration file, and resolves database paths against the
 * configuration's folder. ConfigPath takes the environment variable's value made absolute, or else
 * the file beside the module that holds this code. LoadConfig reads the whole file into memory,
 * closes it, then parses it with an environment lookup that tells an unset variable from an empty
 * one. Open, read and parse failures all become HostError with kErrorConfig. The Win32 helpers
 * grow their buffers by retrying until the answer fits.
 */
#include "demohost/HostFiles.h"

#include <windows.h>

#include "demohost/HostCom.h"

namespace pelmora::demohost {
namespace {

// GetEnvironmentVariableW returns the needed size, terminator included, when the buffer is too
// small, and the length without it when the value fits. So n < size means done, and otherwise the
// buffer takes size n and the call repeats. Example: a 100-character value returns 101 at first;
// after the resize to 101 it returns 100.
std::wstring Environment(const std::wstring& name, bool& present) {
    std::wstring value(64, L'\0');
    for (;;) {
        // The error is cleared first so that a variable that is set but empty (0, no error) counts
        // as present rather than reading a stale error code.
        SetLastError(0);
        const DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            present = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
            return std::wstring();
        }
        if (n < value.size()) {
            present = true;
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

// Uses the same sizing loop as Environment. If the call fails, the path is returned unchanged.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

// Either separator counts. A bare file name gives "." and "C:\\x.ini" gives "C:".
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

}  // namespace

// Looking up the module by this function's address finds the DLL that holds the code, not the
// process's executable. Because the reference count is left unchanged, no FreeLibrary is needed.
std::wstring ModulePath() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModulePath), &module);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            throw HostError(HRESULT_FROM_WIN32(GetLastError()), L"Nelze zjistit cestu serveru.");
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        // GetModuleFileNameW returns the full buffer size when it truncates, so only n < size is a
        // complete path. Otherwise the buffer doubles and the call repeats.
        path.resize(path.size() * 2);
    }
}

std::wstring ModuleFolder() {
    return FolderOf(ModulePath());
}

std::wstring ConfigPath() {
    bool present = false;
    const std::wstring named = Environment(kConfigVariable, present);
    // An empty value is treated like an unset variable.
    if (!named.empty())
        return FullPath(named);
    return ModuleFolder() + L"\\" + kConfigFileName;
}

std::shared_ptr<const LoadedConfig> LoadConfig() {
    auto loaded = std::make_shared<LoadedConfig>();
    loaded->path = ConfigPath();
    loaded->folder = FolderOf(loaded->path);

    // FILE_SHARE_WRITE lets the file be read while another program holds it open for writing.
    HANDLE file = CreateFileW(loaded->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        throw HostError(kErrorConfig, L"Konfigura\u010dn\u00ed soubor " + loaded->path + L" nelze otev\u0159\u00edt: " +
                                          SystemMessage(hr));
    }
    std::string bytes;
    char buffer[16384];
    DWORD got = 0;
    BOOL ok = TRUE;
    // The loop stops at end of file (a successful read of 0 bytes) or at the first failed read.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        bytes.append(buffer, got);
    // The error is taken before CloseHandle, which could change the thread's last error.
    const HRESULT readError = ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(file);
    if (FAILED(readError))
        throw HostError(kErrorConfig, L"Konfigura\u010dn\u00ed soubor " + loaded->path + L" nelze p\u0159\u00edst: " +
                                          SystemMessage(readError));
    try {
        loaded->config = ParseHostConfig(bytes, loaded->path, [](const std::wstring& name) {
            bool present = false;
            std::wstring value = Environment(name, present);
            return present ? std::optional<std::wstring>(value) : std::nullopt;
        });
    } catch (const ConfigError& e) {
        throw HostError(kErrorConfig, e.Message());
    }
    return loaded;
}

std::wstring DatabasePath(const LoadedConfig& config, const std::wstring& database) {
    // A path counts as absolute when it has a drive letter ("C:...") or starts with a slash or
    // backslash, which includes UNC paths. Example: "data\\a.db" with folder "D:\\cfg" becomes
    // "D:\\cfg\\data\\a.db", and FullPath resolves any "..".
    const bool absolute = (database.size() >= 2 && database[1] == L':') ||
                          (!database.empty() && (database[0] == L'\\' || database[0] == L'/'));
    return FullPath(absolute ? database : config.folder + L"\\" + database);
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory of that name does not count as an existing file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace pelmora::demohost
