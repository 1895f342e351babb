#pragma once
// Key-by-key access to the program's settings file. Portable, so that the core's rules (the
// export counter, the remembered login) are tested against MemorySettings; the program uses
// the INI file beside the executable (ui/IniFile.h).
#include <map>
#include <string>
#include <utility>

namespace pelmora {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Whether the settings file exists at all.
    virtual bool Exists() const = 0;
    // A missing file or key reads as the default.
    virtual std::wstring ReadString(const std::wstring& section,
                                    const std::wstring& key,
                                    const std::wstring& defaultValue) const = 0;
    // Goes to the file at once; a failed write throws pelmora::Error "Unable to write to <path>".
    virtual void WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) = 0;

    // An integer value in decimal (or hexadecimal with a 0x prefix); anything else reads as the default.
    int ReadInteger(const std::wstring& section, const std::wstring& key, int defaultValue) const {
        return ParseInteger(ReadString(section, key, L""), defaultValue);
    }
    void WriteInteger(const std::wstring& section, const std::wstring& key, int value) {
        WriteString(section, key, std::to_wstring(value));
    }
    // Booleans are written "1" or "0" and read as integers: anything but 0 is true.
    bool ReadBool(const std::wstring& section, const std::wstring& key, bool defaultValue) const {
        return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
    }
    void WriteBool(const std::wstring& section, const std::wstring& key, bool value) {
        WriteString(section, key, value ? L"1" : L"0");
    }

    static int ParseInteger(const std::wstring& text, int defaultValue) {
        size_t i = 0;
        while (i < text.size() && text[i] == L' ')
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
            negative = text[i++] == L'-';
        int base = 10;
        if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == L'$') {
            base = 16;
            ++i;
        }
        if (i == text.size())
            return defaultValue;
        long long value = 0;
        for (; i < text.size(); ++i) {
            wchar_t c = text[i];
            int digit;
            if (c >= L'0' && c <= L'9')
                digit = c - L'0';
            else if (base == 16 && c >= L'a' && c <= L'f')
                digit = c - L'a' + 10;
            else if (base == 16 && c >= L'A' && c <= L'F')
                digit = c - L'A' + 10;
            else
                return defaultValue;
            value = value * base + digit;
            if (value > 0x80000000LL)
                return defaultValue;
        }
        if (negative)
            value = -value;
        if (value > 0x7FFFFFFF || value < -0x7FFFFFFFLL - 1)
            return defaultValue;
        return static_cast<int>(value);
    }
};

// Settings kept in memory, for tests of the rules that read and write settings.
class MemorySettings : public SettingsStore {
public:
    bool Exists() const override { return exists_; }
    std::wstring ReadString(const std::wstring& section,
                            const std::wstring& key,
                            const std::wstring& defaultValue) const override {
        auto it = values_.find({section, key});
        return it == values_.end() ? defaultValue : it->second;
    }
    void WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) override {
        values_[{section, key}] = value;
        exists_ = true;
    }
    void SetExists(bool exists) { exists_ = exists; }
    const std::map<std::pair<std::wstring, std::wstring>, std::wstring>& Values() const { return values_; }

private:
    bool exists_ = false;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> values_;
};

}  // namespace pelmora
