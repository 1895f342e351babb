/*
 * Builds the shared pieces behind the receivables fixtures: a global test environment, fake query
 * rows, helpers for files in the test program's folder, and FrameTest's setup and teardown. The
 * environment is registered during static initialisation, so linking this file enters COM's
 * apartment and loads the common controls once per run. SetUp fixes the clock, clears leftover
 * files, then builds the call log, the fakes, the ProgID registration and the main window in that
 * order; TearDown undoes them in reverse and clears the files again.
 */
#include "tests/integration/support/ReceivablesFrame.h"

#include <algorithm>

#include "core/LocaleText.h"
#include "receivables/ExportFile.h"
#include "receivables/UserLocale.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/TestClock.h"
#include "ui/Clock.h"

namespace pelmora::test {

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        INITCOMMONCONTROLSEX icc{sizeof(icc),
                                 ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        ui::Application::Instance().SetTitle(L"Pelmora");
    }
    void TearDown() override { CoUninitialize(); }
};
// Google Test takes ownership of the environment object.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

std::vector<Value> Receivable(const std::wstring& doklad,
                              const std::wstring& vs,
                              Value issued,
                              Value vatDate,
                              Value dueDate,
                              Value total,
                              Value remaining) {
    // The column order is fixed; GridTest replaces index 9, the customer name, to test sorting.
    return {Value::Text(doklad),
            Value::Text(vs),
            Value::Text(L"0308"),
            issued,
            vatDate,
            dueDate,
            total,
            remaining,
            Value::Text(L"CZK"),
            Value::Text(L"Odb\u011Bratel a.s."),
            Value::Text(L"12345678"),
            Value::Text(L"123-4567890"),
            Value::Text(L"0800"),
            Value::Text(L"Brno")};
}

std::vector<Value> OwnCompany() {
    return {Value::Text(L"11223344"), Value::Text(L"Dodavatel s.r.o."), Value::Text(L"19-2000145399"),
            Value::Text(L"0100")};
}

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // n is the count of characters copied, so the string holds no trailing nulls.
    std::wstring p(path, n);
    // Cuts at the last backslash, e.g. C:\t\run.exe gives C:\t.
    return p.substr(0, p.find_last_of(L'\\'));
}

std::wstring SettingsFile() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    // Swaps the extension, e.g. C:\t\run.exe gives C:\t\run.ini.
    return p.substr(0, p.find_last_of(L'.')) + L".ini";
}

std::vector<std::wstring> FilesLike(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((ExeFolder() + L"\\" + pattern).c_str(), &data);
    // No match gives an empty list, and FindClose runs only on a real handle.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    // Sorted, since the find order is not guaranteed.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveExportFiles() {
    for (const wchar_t* pattern : {L"*.DAT", L"*.tmp"})
        for (const std::wstring& name : FilesLike(pattern))
            DeleteFileW((ExeFolder() + L"\\" + name).c_str());
    DeleteFileW(SettingsFile().c_str());
    // The withdrawn files' folder, or a file that a test put in its place.
    const std::wstring withdrawn = ExeFolder() + L"\\" + pelmora::kWithdrawnFolder;
    RemoveTree(withdrawn);
    DeleteFileW(withdrawn.c_str());
}

// A January day: its file name starts with a zero.
std::wstring TodaysFirstFile() {
    return L"0105DF.DAT";
}

void SetLastWrite(const std::wstring& name, WORD year, WORD month, WORD day) {
    HANDLE file =
        CreateFileW((ExeFolder() + L"\\" + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no file";
    // Day of week stays 0 because SystemTimeToFileTime ignores it; noon keeps the same local day
    // through any zone offset under twelve hours.
    SYSTEMTIME local{year, month, 0, day, 12, 0, 0, 0};
    FILETIME localTime{}, utc{};
    SystemTimeToFileTime(&local, &localTime);
    // The file stores UTC, so the local day is converted before it is set.
    LocalFileTimeToFileTime(&localTime, &utc);
    // Only the last write time changes; creation and access times are left alone.
    SetFileTime(file, nullptr, nullptr, &utc);
    CloseHandle(file);
}

std::wstring ShortDate(int year, int month, int day) {
    // Dereferences the result, so the day must be one the parser can format.
    return *ShortDateParser(UserLocaleFormat()).Format({year, month, day});
}

std::wstring IniValue(const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"pelmora", key, L"<none>", value, 64, SettingsFile().c_str());
    return value;
}

void FrameTest::SetUp() {
    // The clock comes first so the window and files see the tests' day.
    ui::SetClock(*ui::ParseClockText(kClock));
    RemoveExportFiles();
    log = std::make_shared<CallLog>();
    business = Make<FakeBusiness>(log);
    session = Make<FakeSession>(log);
    // The fake business starts inactive.
    business->active = false;
    businessClass = std::make_unique<BusinessClass>(static_cast<IVeskBusiness*>(business.Get()));
    main = std::make_unique<TfrmPriklad>();
    main->Session() = session;
}
void FrameTest::TearDown() {
    // The window goes before the registration, the reverse of SetUp.
    main.reset();
    businessClass.reset();
    RemoveExportFiles();
    ui::ResetClock();
}

std::string RecordLine(const std::string& vs20) {
    // vs20 is placed as given, so it must already be the padded field; the line ends in CR LF.
    return "201 " + vs20 +
           " 0000000308 0000000000 0 20080305 20080306 20270319 +000000000123450 CZK 11223344 "
           "00019-2000145399 0100 12345678 00000123-4567890 0800 +000000000025000 0 Brn -" +
           std::string(95, ' ') + "\r\n";
}

}  // namespace pelmora::test
