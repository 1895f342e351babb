// The settings file over the real private-profile functions (Wine with the Czech locale: ANSI code
// page 1250).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/Error.h"
#include "ui/IniFile.h"

using pelmora::ui::ChangeExtension;
using pelmora::ui::IniFile;
using pelmora::ui::SettingsPath;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        dir_ = std::wstring(temp) + L"pelmora_ini_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    }
    void TearDown() override {
        DeleteFileW(Path(L"settings.ini").c_str());
        RemoveDirectoryW(Path(L"blocked.ini").c_str());
        RemoveDirectoryW(dir_.c_str());
    }
    std::wstring Path(const wchar_t* name) const { return dir_ + L"\\" + name; }

    static std::string Bytes(const std::wstring& path) {
        std::ifstream in(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::wstring dir_;
};

TEST_F(IniFileTest, MissingFileReadsDefaults) {
    IniFile ini(Path(L"settings.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString(L"Login", L"Server", L""), L"");
    EXPECT_EQ(ini.ReadString(L"Login", L"Server", L"abc"), L"abc");
    EXPECT_FALSE(ini.ReadBool(L"Login", L"RememberLastLogin", false));
    EXPECT_TRUE(ini.ReadBool(L"Login", L"RememberLastLogin", true));
    EXPECT_EQ(ini.ReadInteger(L"pelmora", L"count", 7), 7);
    // Reading creates nothing.
    EXPECT_FALSE(ini.Exists());
}

// The file is ANSI in the machine's code page: under the Czech locale every Czech letter is one
// byte of code page 1250, each line ends in CR LF.
TEST_F(IniFileTest, CzechTextRoundTripsAsCodePage1250) {
    ASSERT_EQ(GetACP(), 1250u) << "the tests run Wine with LC_ALL=cs_CZ.UTF-8";
    IniFile ini(Path(L"settings.ini"));
    const std::wstring text = L"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148";
    ini.WriteString(L"Login", L"LoginName", text);
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ini.ReadString(L"Login", L"LoginName", L""), text);
    // Read anew by another object: nothing is kept in memory.
    EXPECT_EQ(IniFile(Path(L"settings.ini")).ReadString(L"Login", L"LoginName", L""), text);

    const std::string expected = "[Login]\r\nLoginName=P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n";
    EXPECT_EQ(Bytes(Path(L"settings.ini")), expected);
}

TEST_F(IniFileTest, BooleansAreOneAndZeroAndReadAsIntegers) {
    IniFile ini(Path(L"settings.ini"));
    ini.WriteBool(L"Login", L"RememberLastLogin", true);
    EXPECT_EQ(ini.ReadString(L"Login", L"RememberLastLogin", L""), L"1");
    EXPECT_TRUE(ini.ReadBool(L"Login", L"RememberLastLogin", false));
    ini.WriteBool(L"Login", L"RememberLastLogin", false);
    EXPECT_EQ(ini.ReadString(L"Login", L"RememberLastLogin", L""), L"0");
    EXPECT_FALSE(ini.ReadBool(L"Login", L"RememberLastLogin", true));

    struct Case {
        const wchar_t* stored;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {L"2", false, true},                                                // anything but 0 is true
        {L"-1", false, true},   {L"0", true, false}, {L"ano", true, true},  // not a number: the default
        {L"ano", false, false}, {L"", true, true},                          // empty: the default
    };
    for (const Case& c : cases) {
        ini.WriteString(L"Login", L"LastCompanyRemember", c.stored);
        EXPECT_EQ(ini.ReadBool(L"Login", L"LastCompanyRemember", c.defaultValue), c.expected) << c.stored;
    }
}

// Values longer than any first buffer come back whole.
TEST_F(IniFileTest, LongValuesAreNotCut) {
    IniFile ini(Path(L"settings.ini"));
    for (size_t length : {255u, 256u, 511u, 3000u}) {
        std::wstring value;
        for (size_t i = 0; i < length; ++i)
            value += static_cast<wchar_t>(L'a' + i % 26);
        ini.WriteString(L"Login", L"Password", value);
        EXPECT_EQ(ini.ReadString(L"Login", L"Password", L""), value) << length;
    }
}

// A path that cannot be written (here a folder of that name: as root, permission bits would not
// stop the write) fails with the platform's message naming the file.
TEST_F(IniFileTest, UnwritablePathThrowsUnableToWrite) {
    const std::wstring path = Path(L"blocked.ini");
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    IniFile ini(path);
    EXPECT_FALSE(ini.Exists());
    try {
        ini.WriteString(L"Login", L"Server", L"x");
        FAIL() << "the write did not fail";
    } catch (const pelmora::Error& e) {
        EXPECT_EQ(e.Message(), L"Unable to write to " + path);
    }
    EXPECT_EQ(ini.ReadString(L"Login", L"Server", L"default"), L"default");
}

TEST(SettingsPath, IsTheExecutablePathWithIni) {
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    ASSERT_GT(n, 4u);
    const std::wstring path(exe, n);
    ASSERT_EQ(path.substr(path.size() - 4), L".exe");
    EXPECT_EQ(SettingsPath(), path.substr(0, path.size() - 4) + L".ini");
}

TEST(SettingsPath, ExtensionRule) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Pelmora\\Pelmora.exe", L"C:\\Program Files\\Pelmora\\Pelmora.ini"},
        {L"C:\\a.b\\Pelmora", L"C:\\a.b\\Pelmora.ini"},  // a dot in a folder name is no extension
        {L"C:\\x\\Pelmora.old.exe", L"C:\\x\\Pelmora.old.ini"},
        {L"C:\\x\\Pelmora.", L"C:\\x\\Pelmora.ini"},
        {L"Pelmora.EXE", L"Pelmora.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeExtension(c.path, L".ini"), c.expected);
}

}  // namespace
