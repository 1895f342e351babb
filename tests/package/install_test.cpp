// The release package of this build's architecture, as a bookkeeper gets it: the MSI installs per
// user with msiexec /qn into %LOCALAPPDATA%\Programs\Pelmora with a Start-menu shortcut and an
// uninstall entry; the installed program logs in to the stand-in host and writes its settings and an
// export beside itself; the same version built again and a newer MSI replace it, an older one is
// refused, and the uninstall entry removes it; none of these touches the user's Pelmora.ini and .DAT
// files. The packages come from package_files_test.sh (same folder).
#include <windows.h>

#include <commctrl.h>
#include <msi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "PelmoraVersion.h"
#include "app/resource.h"
#include "tests/e2e/support/Driver.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RemoveTree.h"

namespace test = pelmora::test;

namespace {

using test::ReadBytes;

using Lines = std::vector<std::wstring>;

// packaging/Pelmora.wxs: one upgrade code for every version and both architectures.
const wchar_t kUpgradeCode[] = L"{A6240F54-6F4B-4FAA-8864-0CA0BC495A03}";
const std::wstring kVersion = PELMORA_VERSION_WIDE;
const std::wstring kUser = L"Jana Nov\u00e1kov\u00e1";
// The host's list: ALFA, BETA, "GAMA 3", ...; GAMA 3 has four receivables.
constexpr UINT kGama = IDM_COMPANY_FIRST + 2;

std::wstring WindowsPath(const char* path) {
    std::wstring out;
    for (const char* p = path; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    std::replace(out.begin(), out.end(), L'/', L'\\');
    return L"Z:" + out;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring InstallFolder() {
    return KnownFolder(FOLDERID_LocalAppData) + L"\\Programs\\Pelmora";
}

std::wstring ShortcutPath() {
    return KnownFolder(FOLDERID_Programs) + L"\\Pelmora.lnk";
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Lines FilesMatching(const std::wstring& folder, const std::wstring& pattern) {
    Lines names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a command line (msiexec) and returns its exit code, or nothing when it did not end in time.
std::optional<DWORD> RunCommand(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return std::nullopt;
    CloseHandle(pi.hThread);
    std::optional<DWORD> code;
    if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0) {
        DWORD exit = 0;
        GetExitCodeProcess(pi.hProcess, &exit);
        code = exit;
    }
    CloseHandle(pi.hProcess);
    return code;
}

// The installed products of Pelmora's upgrade code (their product codes).
Lines InstalledProducts() {
    Lines codes;
    wchar_t code[39];
    for (DWORD i = 0; MsiEnumRelatedProductsW(kUpgradeCode, 0, i, code) == ERROR_SUCCESS; ++i)
        codes.push_back(code);
    return codes;
}

std::wstring ProductVersion(const std::wstring& code) {
    wchar_t version[64];
    DWORD size = 64;
    if (MsiGetProductInfoW(code.c_str(), INSTALLPROPERTY_VERSIONSTRING, version, &size) != ERROR_SUCCESS)
        return L"<none>";
    return version;
}

// The product's entry in the list of programs to uninstall: per user under HKCU on Windows, under
// HKLM in Wine; in either registry view.
struct UninstallEntry {
    std::wstring displayName, displayVersion, publisher, uninstallString;
};

std::optional<UninstallEntry> FindUninstallEntry(const std::wstring& code) {
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + code;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY hkey;
            if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &hkey) != ERROR_SUCCESS)
                continue;
            auto value = [&](const wchar_t* name) {
                wchar_t text[512] = {};
                DWORD size = sizeof text;
                RegGetValueW(hkey, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, text,
                             &size);
                return std::wstring(text);
            };
            UninstallEntry entry{value(L"DisplayName"), value(L"DisplayVersion"), value(L"Publisher"),
                                 value(L"UninstallString")};
            RegCloseKey(hkey);
            return entry;
        }
    }
    return std::nullopt;
}

// Where the shortcut leads.
std::wstring ShortcutTarget(const std::wstring& lnk) {
    std::wstring target;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return L"<no shell link>";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(lnk.c_str(), STGM_READ))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)))
                target = path;
        }
        file->Release();
    }
    link->Release();
    return target;
}

// The version resource of an exe: the fixed part, the Czech strings and the translation.
struct VersionInfo {
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
    std::wstring productName, companyName, fileVersion, productVersion;
    WORD language = 0, codePage = 0;
};

std::optional<VersionInfo> ReadVersionInfo(const std::wstring& exe) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    if (!size)
        return std::nullopt;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(exe.c_str(), 0, size, data.data()))
        return std::nullopt;
    VersionInfo info;
    void* p = nullptr;
    UINT len = 0;
    if (VerQueryValueW(data.data(), L"\\", &p, &len) && len >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
        info.fileMS = fixed->dwFileVersionMS;
        info.fileLS = fixed->dwFileVersionLS;
        info.productMS = fixed->dwProductVersionMS;
        info.productLS = fixed->dwProductVersionLS;
    }
    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &p, &len) && len >= 4) {
        info.language = static_cast<const WORD*>(p)[0];
        info.codePage = static_cast<const WORD*>(p)[1];
    }
    auto text = [&](const wchar_t* name) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040504E2\\") + name;
        if (VerQueryValueW(data.data(), path.c_str(), &p, &len) && len)
            return std::wstring(static_cast<const wchar_t*>(p));
        return std::wstring(L"<none>");
    };
    info.productName = text(L"ProductName");
    info.companyName = text(L"CompanyName");
    info.fileVersion = text(L"FileVersion");
    info.productVersion = text(L"ProductVersion");
    return info;
}

void ExpectVersion(const std::wstring& exe) {
    const auto info = ReadVersionInfo(exe);
    ASSERT_TRUE(info.has_value()) << "no version resource in " << testing::PrintToString(exe);
    const DWORD ms = MAKELONG(PELMORA_VERSION_MINOR, PELMORA_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, PELMORA_VERSION_PATCH);
    EXPECT_EQ(info->fileMS, ms);
    EXPECT_EQ(info->fileLS, ls);
    EXPECT_EQ(info->productMS, ms);
    EXPECT_EQ(info->productLS, ls);
    EXPECT_EQ(info->productName, L"Pelmora");
    EXPECT_EQ(info->companyName, L"Verkol software");
    EXPECT_EQ(info->fileVersion, kVersion + L".0");
    EXPECT_EQ(info->productVersion, kVersion + L".0");
    EXPECT_EQ(info->language, 0x0405);
    EXPECT_EQ(info->codePage, 1250);
}

class PackageInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(test::RegisterStandInHost(), L"");
    }
    static void TearDownTestSuite() { CoUninitialize(); }

    // Nothing of an earlier run: no Pelmora installed, no folder, no shortcut.
    void SetUp() override { RemoveEverything(); }
    void TearDown() override {
        wchar_t keep[8];
        if (GetEnvironmentVariableW(L"PELMORA_E2E_KEEP", keep, 8) == 0)
            RemoveEverything();
    }

    static void RemoveEverything() {
        for (const std::wstring& code : InstalledProducts())
            RunCommand(L"msiexec.exe /x " + code + L" /qn");
        test::RemoveTree(InstallFolder());
        DeleteFileW(ShortcutPath().c_str());
    }
};

TEST_F(PackageInstall, PackagedExeCarriesTheVersion) {
    ExpectVersion(WindowsPath(PELMORA_TEST_PACKAGED_EXE));
}

TEST_F(PackageInstall, InstallRunUpgradeUninstall) {
    const std::wstring folder = InstallFolder();
    const std::wstring exe = folder + L"\\Pelmora.exe";
    ASSERT_FALSE(Exists(exe));

    // Installed quietly, per user: no administrator rights are asked for.
    ASSERT_EQ(RunCommand(L"msiexec.exe /i \"" + WindowsPath(PELMORA_TEST_MSI) + L"\" /qn"), std::optional<DWORD>(0));
    ASSERT_TRUE(Exists(exe)) << testing::PrintToString(exe);
    EXPECT_TRUE(Exists(folder + L"\\Navod.txt"));
    ExpectVersion(exe);
    EXPECT_EQ(ShortcutTarget(ShortcutPath()), exe);
    Lines products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    const std::wstring first = products[0];
    EXPECT_EQ(ProductVersion(first), kVersion);
    const auto entry = FindUninstallEntry(first);
    ASSERT_TRUE(entry.has_value()) << "no uninstall entry";
    EXPECT_EQ(entry->displayName, L"Pelmora");
    EXPECT_EQ(entry->displayVersion, kVersion);
    EXPECT_EQ(entry->publisher, L"Verkol software");

    // The installed program: log in as demo with the login remembered, open GAMA 3, export its
    // first receivable. Its settings and the export land beside it.
    {
        test::Pelmora app(test::Pelmora::Installed{folder});
        ASSERT_EQ(app.ExePath(), exe);
        ASSERT_EQ(app.Start(), L"");
        HWND main = app.WaitForWindow(L"Pelmora");
        ASSERT_NE(main, nullptr);
        HWND dialog = app.WaitForWindow(L"P\u0159ipojen\u00ed");
        ASSERT_NE(dialog, nullptr) << "no login dialog";
        ASSERT_TRUE(test::SetText(test::Child(dialog, IDC_ED_LOGIN), L"demo"));
        ASSERT_TRUE(test::SetText(test::Child(dialog, IDC_ED_PASSWORD), L"demo"));
        HWND remember = test::Child(dialog, IDC_CB_REMEMBER_LAST_LOGIN);
        ASSERT_TRUE(test::Click(remember));
        ASSERT_TRUE(test::WaitUntil([&] { return test::IsChecked(remember); }, 5000));
        ASSERT_TRUE(test::Click(test::Child(dialog, IDOK)));
        HWND status = test::Child(main, IDC_SB_OIA);
        ASSERT_TRUE(test::WaitUntil([&] {
            const Lines texts = app.StatusTexts(status);
            return texts.size() == 4 && texts[1] == kUser;
        })) << "not logged in";

        ASSERT_TRUE(test::PostCommand(main, kGama));
        HWND list = nullptr;
        ASSERT_TRUE(test::WaitUntil([&] {
            list = test::ChildOfClass(main, L"SysListView32");
            return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 4;
        })) << "the company's list did not come";
        // The side panel's "O programu" block shows the installed program's version.
        // (Windows names the rich edit class RICHEDIT50W, Wine RichEdit50W.)
        std::wstring about;
        for (const wchar_t* richEdit : {L"RICHEDIT50W", L"RichEdit50W"}) {
            for (int i = 0;; ++i) {
                HWND edit = test::ChildOfClass(main, richEdit, i);
                if (!edit)
                    break;
                const std::wstring text = test::GetText(edit);
                if (text.find(L"Verkol software s.r.o.") != std::wstring::npos)
                    about = text;
            }
        }
        EXPECT_NE(about.find(L"Verze " + kVersion), std::wstring::npos) << testing::PrintToString(about);

        test::PostKey(list, VK_HOME);
        test::PostKey(list, VK_SPACE);
        ASSERT_TRUE(test::WaitUntil([&] { return test::TickShown(list, 0); }, 10000));
        HWND button = test::ButtonWithText(main, L"Exportovat");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(test::Click(button));
        const auto box = app.WaitForMessageBox();
        ASSERT_TRUE(box.has_value()) << "no confirmation of the export";
        const std::wstring saved = L"Data byla ulo\u017Eena do souboru " + folder + L"\\";
        EXPECT_EQ(box->text.substr(0, saved.size()), saved);
        ASSERT_TRUE(app.AnswerMessageBox(*box, IDOK));
        HWND overview = app.WaitForWindow(L"Verkol software Pelmora");
        ASSERT_NE(overview, nullptr) << "no export overview";
        PostMessageW(overview, WM_CLOSE, 0, 0);
        EXPECT_TRUE(test::WaitUntil([&] { return !IsWindowVisible(overview); }, 10000));
        ASSERT_TRUE(test::PostCommand(main, IDM_CLOSE));
        ASSERT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
        EXPECT_EQ(app.ReadSetting(L"Login", L"LoginName"), L"demo");
        EXPECT_EQ(app.ReadSetting(L"Login", L"LastCompanyName"), L"GAMA 3");
    }
    const std::wstring ini = folder + L"\\Pelmora.ini";
    const Lines dats = FilesMatching(folder, L"*.DAT");
    ASSERT_EQ(dats.size(), 1u) << "one export beside the installed program";
    const std::string iniBytes = ReadBytes(ini);
    const std::string datBytes = ReadBytes(folder + L"\\" + dats[0]);
    ASSERT_NE(iniBytes, "<missing>");
    ASSERT_GT(datBytes.size(), 0u);

    // The same version built again (another product code) replaces it instead of being installed
    // beside it; the user's files stay.
    ASSERT_EQ(RunCommand(L"msiexec.exe /i \"" + WindowsPath(PELMORA_TEST_SAME_MSI) + L"\" /qn"),
              std::optional<DWORD>(0));
    products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u) << "the same version is installed twice";
    const std::wstring rebuilt = products[0];
    EXPECT_NE(rebuilt, first);
    EXPECT_TRUE(Exists(exe));
    EXPECT_EQ(ReadBytes(ini), iniBytes);
    EXPECT_EQ(FilesMatching(folder, L"*.DAT"), dats);

    // A newer version replaces the installed one and leaves the user's files as they were.
    ASSERT_EQ(RunCommand(L"msiexec.exe /i \"" + WindowsPath(PELMORA_TEST_NEXT_MSI) + L"\" /qn"),
              std::optional<DWORD>(0));
    products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u) << "the older version is still installed";
    EXPECT_NE(products[0], rebuilt);
    EXPECT_EQ(ProductVersion(products[0]), PELMORA_TEST_NEXT_VERSION);
    EXPECT_FALSE(FindUninstallEntry(first).has_value());
    EXPECT_TRUE(Exists(exe));
    EXPECT_EQ(ShortcutTarget(ShortcutPath()), exe);
    EXPECT_EQ(ReadBytes(ini), iniBytes);
    EXPECT_EQ(FilesMatching(folder, L"*.DAT"), dats);
    EXPECT_EQ(ReadBytes(folder + L"\\" + dats[0]), datBytes);

    // The older version is refused over the newer one, which stays as it is.
    const auto downgrade = RunCommand(L"msiexec.exe /i \"" + WindowsPath(PELMORA_TEST_MSI) + L"\" /qn");
    ASSERT_TRUE(downgrade.has_value());
    EXPECT_NE(*downgrade, 0u);
    EXPECT_EQ(InstalledProducts(), products);
    EXPECT_TRUE(Exists(exe));

    // Uninstalled as the list of programs does it, with the entry's own command (quietly): the
    // program, the guide and the shortcut go; Pelmora.ini and the exports stay.
    const auto next = FindUninstallEntry(products[0]);
    ASSERT_TRUE(next.has_value()) << "no uninstall entry for the newer version";
    EXPECT_EQ(next->displayVersion, PELMORA_TEST_NEXT_VERSION);
    ASSERT_FALSE(next->uninstallString.empty());
    ASSERT_EQ(RunCommand(next->uninstallString + L" /qn"), std::optional<DWORD>(0));
    EXPECT_TRUE(InstalledProducts().empty());
    EXPECT_FALSE(FindUninstallEntry(products[0]).has_value());
    EXPECT_FALSE(Exists(exe));
    EXPECT_FALSE(Exists(folder + L"\\Navod.txt"));
    EXPECT_FALSE(Exists(ShortcutPath()));
    EXPECT_EQ(ReadBytes(ini), iniBytes);
    EXPECT_EQ(FilesMatching(folder, L"*.DAT"), dats);
    EXPECT_EQ(ReadBytes(folder + L"\\" + dats[0]), datBytes);
}

}  // namespace
