// "Exportovat" on the receivables frame: the export file's bytes (ticked records in record order,
// the ANSI code page), the confirmation box and the overview after it, the day's file numbers in
// the settings, and errors that stop the export before any file is touched.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/integration/support/MessageBoxRecorder.h"
#include "tests/integration/support/ReceivablesFrame.h"
#include "tests/support/FileBytes.h"
#include "ui/MessageBox.h"

using namespace pelmora::test;
using pelmora::ui::Application;

namespace {

TEST_F(ExportTest, WritesTheTickedRecordsInRecordOrderAfterSorting) {
    TFrmSeznamPohledavek& f = OpenThree();
    ASSERT_EQ(f.Records().RecordCount(), 3u);
    EXPECT_EQ(f.Records().Text(0, 1), L"C");
    EXPECT_EQ(f.Records().Text(0, 2), L"111");
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(2);
    ClickHeader(1);  // "Doklad": A (record 1), B (2), C (0)
    ClickHeader(1);  // descending: C (0), B (2), A (1)
    EXPECT_EQ(Shown(0, 1), L"C");
    EXPECT_EQ(Shown(1, 1), L"B");

    MessageBoxRecorder boxes;
    main->Show();  // the window in use, which owns the box
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"Data byla ulo\u017Eena do souboru " + Target());
    EXPECT_EQ(boxes.Calls()[0].caption, L"Verkol software Pelmora");
    EXPECT_EQ(boxes.Calls()[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(boxes.Calls()[0].owner, main->Hwnd());
    // Then the overview of the same records, modally; the click returns when it is closed.
    EXPECT_EQ(overviews.Shown(), 1);
    EXPECT_EQ(ReadBytes(Target()),
              kHeaderLine + RecordLine("00000000000000000111") + RecordLine("00000000000000000333"));
    EXPECT_EQ(IniValue(L"count"), L"0");
    EXPECT_EQ(IniValue(L"date"), TodaysFirstFile().substr(0, 4));
    EXPECT_TRUE(FilesLike(L"*.tmp").empty());
    // The ticks stay: a second export writes the same rows into the day's next file.
    f.cxbtnExportovatClick();
    const std::wstring second = ExeFolder() + L"\\" + TodaysFirstFile().substr(0, 6) + L"01.DAT";
    EXPECT_EQ(ReadBytes(second), ReadBytes(Target()));
    EXPECT_EQ(IniValue(L"count"), L"1");
    EXPECT_EQ(overviews.Shown(), 2);
}

TEST_F(ExportTest, NothingTickedGivesTheHeaderAloneAndTheMessage) {
    TFrmSeznamPohledavek& f = OpenThree();
    MessageBoxRecorder boxes;
    f.cxbtnExportovatClick();
    EXPECT_EQ(ReadBytes(Target()), kHeaderLine);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"Data byla ulo\u017Eena do souboru " + Target());
    EXPECT_EQ(overviews.Shown(), 1);
}

TEST_F(ExportTest, AnEmptyListWithoutDetailsGivesAZeroHeader) {
    main->Session().Reset();
    TFrmSeznamPohledavek& f = Open();
    MessageBoxRecorder boxes;
    f.cxbtnExportovatClick();
    EXPECT_EQ(ReadBytes(Target()), "000 00000000" + std::string(51, ' ') + "\r\n");
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(ExportTest, CzechLettersInTheAnsiCodePage) {
    SqlResult rows;
    std::vector<Value> row = Receivable(L"A", L"1");
    row[13] = Value::Text(L"\u010Cesk\u00E9 Bud\u011Bjovice");  // the customer's place: "Čes"
    rows.rows = {row};
    business->results = {
        rows, SqlResult{{{Value::Text(L"11223344"), Value::Text(L"\u017Dlu\u0165ou\u010Dk\u00FD k\u016F\u0148 s.r.o."),
                          Value::Null(), Value::Null()}}}};
    TFrmSeznamPohledavek& f = Open();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    MessageBoxRecorder boxes;
    f.cxbtnExportovatClick();
    const std::string bytes = ReadBytes(Target());
    // Windows-1250: Ž 8E, ť 9D, č E8, ý FD, ů F9, ň F2; Č C8, é E9.
    EXPECT_EQ(bytes.substr(0, 63), "000 11223344 \x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 s.r.o." + std::string(30, ' '));
    EXPECT_EQ(bytes.substr(65 + 178, 3),
              "\xC8"
              "es");
    EXPECT_EQ(bytes.size(), 65u + 280u);
}

// A ticked row that can't be converted: the error is shown and names the text, no file is
// made and an older file stays as it was; the counter has advanced.
TEST_F(ExportTest, ABadDateStopsTheExportBeforeAnyFileIsTouched) {
    SqlResult rows;
    rows.rows = {Receivable(L"A", L"1"), Receivable(L"B", L"2", Value::Text(L"32. 13. 2008"))};
    business->results = {rows, SqlResult{{OwnCompany()}}};
    TFrmSeznamPohledavek& f = Open();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    f.cxgrdSeznamPohledavek.ToggleTick(1);
    WriteBytes(Target(), "an older export\r\n");
    const std::wstring day = TodaysFirstFile().substr(0, 6);

    MessageBoxRecorder boxes;
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Pelmora");
    EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(boxes.Calls()[0].text.find(L"32. 13. 2008"), std::wstring::npos) << boxes.Calls()[0].text;
    EXPECT_EQ(ReadBytes(Target()), "an older export\r\n");
    EXPECT_EQ(FilesLike(L"*.DAT"), std::vector<std::wstring>{TodaysFirstFile()});
    EXPECT_TRUE(FilesLike(L"*.tmp").empty());
    EXPECT_EQ(IniValue(L"count"), L"1");  // the older file's name was passed over
    EXPECT_EQ(overviews.Shown(), 0);

    // Unticking the bad row lets the next export through, under the day's next number.
    f.cxgrdSeznamPohledavek.ToggleTick(f.cxgrdSeznamPohledavek.RowOf(1));
    boxes.Clear();
    f.cxbtnExportovatClick();
    EXPECT_EQ(ReadBytes(ExeFolder() + L"\\" + day + L"02.DAT"), kHeaderLine + RecordLine("00000000000000000001"));
    EXPECT_EQ(IniValue(L"count"), L"2");
}

// An export never replaces a file that is there already, whatever the settings say: it takes the
// next free number, stores it, and names the file it wrote. The earlier files keep their bytes.
TEST_F(ExportTest, AnEarlierFileIsNeverReplaced) {
    const std::wstring day = TodaysFirstFile().substr(0, 6);  // "0105DF"
    struct Case {
        const char* what;
        const wchar_t* settings;  // the settings file's [pelmora] section, or none
        std::vector<std::wstring> earlier;
        const wchar_t* written;  // the number part of the name written
        const wchar_t* count;
    };
    const Case cases[] = {
        {"settings lost", nullptr, {L"", L"01"}, L"02", L"2"},
        {"the same month and day a year later, another day between", L"count=3\r\ndate=1231\r\n", {L""}, L"01", L"1"},
        {"the same month and day a year later, nothing between",
         L"count=0\r\ndate=0105\r\n",
         {L"", L"01", L"02"},
         L"03",
         L"3"},
        {"the clock set back", L"count=0\r\ndate=0106\r\n", {L"", L"02"}, L"01", L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveExportFiles();
        NewBusiness();
        if (c.settings) {
            const std::string ini = "[pelmora]\r\n" + std::string(c.settings, c.settings + wcslen(c.settings));
            WriteBytes(SettingsFile(), ini);
        }
        std::vector<std::pair<std::wstring, std::string>> earlier;
        for (const std::wstring& number : c.earlier) {
            const std::wstring path = ExeFolder() + L"\\" + day + number + L".DAT";
            const std::string bytes = "000 an earlier export " + std::string(number.begin(), number.end()) + "\r\n";
            WriteBytes(path, bytes);
            earlier.emplace_back(path, bytes);
        }
        TFrmSeznamPohledavek& f = OpenThree();
        f.cxgrdSeznamPohledavek.ToggleTick(1);
        MessageBoxRecorder boxes;
        SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);

        const std::wstring written = ExeFolder() + L"\\" + day + c.written + L".DAT";
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, L"Data byla ulo\u017Eena do souboru " + written);
        EXPECT_EQ(ReadBytes(written), kHeaderLine + RecordLine("00000000000000000222"));
        for (const auto& [path, bytes] : earlier)
            EXPECT_EQ(ReadBytes(path), bytes) << ::testing::PrintToString(path);
        EXPECT_EQ(FilesLike(L"*.DAT").size(), c.earlier.size() + 1);
        EXPECT_EQ(IniValue(L"count"), c.count);
        EXPECT_EQ(IniValue(L"date"), day.substr(0, 4));
        EXPECT_EQ(overviews.Shown(), static_cast<int>(&c - cases) + 1);
    }
}

// A folder of the file's name is passed over like a file.
TEST_F(ExportTest, AFolderOfTheNameIsPassedOver) {
    TFrmSeznamPohledavek& f = OpenThree();
    f.cxgrdSeznamPohledavek.ToggleTick(0);
    ASSERT_TRUE(CreateDirectoryW(Target().c_str(), nullptr));
    MessageBoxRecorder boxes;
    SendMessageW(f.cxbtnExportovat.Hwnd(), BM_CLICK, 0, 0);
    const DWORD attributes = GetFileAttributesW(Target().c_str());
    RemoveDirectoryW(Target().c_str());
    const std::wstring written = ExeFolder() + L"\\" + TodaysFirstFile().substr(0, 6) + L"01.DAT";
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"Data byla ulo\u017Eena do souboru " + written);
    EXPECT_EQ(ReadBytes(written), kHeaderLine + RecordLine("00000000000000000111"));
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(FilesLike(L"*.tmp").empty());
    EXPECT_EQ(IniValue(L"count"), L"1");
    EXPECT_EQ(overviews.Shown(), 1);
}

TEST_F(ExportTest, TheConfirmationWaitsWithoutTheWaitCursor) {
    TFrmSeznamPohledavek& f = OpenThree();
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    std::vector<HCURSOR> atBox;
    auto previous = pelmora::ui::SetMessageBoxHook([&](const pelmora::ui::MessageBoxCall&) {
        atBox.push_back(GetCursor());
        return IDOK;
    });
    f.WriteExportFile();
    pelmora::ui::SetMessageBoxHook(previous);
    ASSERT_EQ(atBox.size(), 1u);
    EXPECT_NE(atBox[0], wait);
    EXPECT_EQ(ReadBytes(Target()), kHeaderLine);
}

}  // namespace
