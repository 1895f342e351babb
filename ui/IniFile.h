#pragma once
// The settings file through the platform's private-profile functions: every read and write goes to
// the file at once; the file is ANSI text in the machine's code page.
#include <string>

#include "core/SettingsStore.h"

namespace pelmora::ui {

class IniFile : public pelmora::SettingsStore {
public:
    // A full path (a bare name would go to the Windows directory).
    explicit IniFile(std::wstring path) : path_(std::move(path)) {}

    const std::wstring& Path() const { return path_; }

    bool Exists() const override;
    std::wstring ReadString(const std::wstring& section,
                            const std::wstring& key,
                            const std::wstring& defaultValue) const override;
    void WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) override;

private:
    std::wstring path_;
};

// The program's settings file: the executable's full path with the extension replaced by ".ini".
std::wstring SettingsPath();
// The same rule for any path (the extension is what follows the last dot of the file name).
std::wstring ChangeExtension(const std::wstring& path, const std::wstring& extension);

}  // namespace pelmora::ui
