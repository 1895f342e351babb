#pragma once
// The main window and the login dialog in-process, against recording fake host objects that
// are activated through COM (CoRegisterClassObject), with the settings in a real INI file in a
// folder of the test's own. The usual host: a valid profile, a session that logs "adam" in, and
// his two companies A (Alfa) and B (Beta).
//
//   class MyTest : public pelmora::test::AppTest {};
//   TEST_F(MyTest, ...) { OpenDialog(); SetFields(Server(), L"adam", L"heslo"); ClickOk(); ... }
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/uFrmPriklad.h"
#include "app/uFrmPripojeni.h"
#include "tests/integration/support/BusinessClass.h"
#include "tests/integration/support/FakeHost.h"
#include "tests/integration/support/MessageBoxRecorder.h"
#include "ui/MessageBox.h"

namespace pelmora::test {

// A company as the fake host knows it: identifier and the display name in its record.
ComPtr<FakeCompany> MakeCompany(const std::shared_ptr<CallLog>& log,
                                const std::wstring& id,
                                const std::wstring& displayName);
// A user as Login hands it out: the company list and the display name in its record.
ComPtr<FakeUser> MakeUser(const std::shared_ptr<CallLog>& log,
                          const std::wstring& name,
                          const std::wstring& displayName);

// One item of the "&Firma" menu as the tests compare it.
struct MenuRow {
    std::wstring name, caption, hint;
    bool checked = false;
    bool operator==(const MenuRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MenuRow& row);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // This computer's name: a server name with which COM activates the fakes in-process.
    static std::wstring Server();

    // Creates the login dialog (which reads the remembered login and may log in at once).
    TfrmPripojeni& OpenDialog();
    void SetFields(const std::wstring& server, const std::wstring& loginName, const std::wstring& password);
    // "&Ok" as its click reaches the dialog: errors go to the application's error display.
    void ClickOk();
    // A menu command as the user chooses it.
    void Command(UINT id);
    // Logs in through the dialog with the usual fields; the test fails unless someone is logged in.
    void LogIn();

    // The session's class now hands out `session` (a new session object for the next login).
    void RegisterSession(const ComPtr<FakeSession>& session);
    // The class object that creates the profile information (its creation can be made to fail).
    FakeClassFactory& ProfileFactory() { return profileRegistration_->Factory(); }

    std::vector<MenuRow> FirmaRows() const;
    // The window shows its session model and nothing else: the company buttons with their marks
    // and "Zavřít firmu" in "&Firma", the logout and list commands, the server, user and company
    // panels, and no tool page without a named open company.
    void ExpectWindowShowsModel() const;
    // Run-time items of "&Firma" named dxBB_CloseCompany, and the entries "Zavřít firmu" in the real menu.
    int CloseButtonCount() const;
    int CloseEntriesInMenu() const;

    // The settings file.
    const std::wstring& IniPath() const { return iniPath_; }
    bool IniExists() const;
    std::wstring IniValue(const wchar_t* key, const wchar_t* section = L"Login") const;
    bool IniHasKey(const wchar_t* key, const wchar_t* section = L"Login") const;
    void WriteIni(const wchar_t* key, const std::wstring& value, const wchar_t* section = L"Login");
    // The settings file's bytes (empty when there is none).
    std::string IniBytes() const;
    // A folder of the test's own (removed with its files at the end).
    const std::wstring& Folder() const { return folder_; }

    // The boxes of the program's refusals and of the error display.
    std::vector<ui::MessageBoxCall> Boxes() const { return boxes_.Calls(); }
    std::vector<std::wstring> BoxTexts() const;
    void ClearBoxes() { boxes_.Clear(); }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    ComPtr<FakeProfileInformation> profile;
    ComPtr<FakeSession> session;
    ComPtr<FakeUser> user;
    ComPtr<FakeBusiness> business;
    std::unique_ptr<TfrmPriklad> w;
    std::unique_ptr<TfrmPripojeni> dlg;

private:
    ComApartment apartment_;
    std::wstring folder_;
    std::wstring iniPath_;
    std::unique_ptr<ClassRegistration> profileRegistration_;
    std::unique_ptr<ClassRegistration> sessionRegistration_;
    std::unique_ptr<BusinessClass> businessClass_;
    MessageBoxRecorder boxes_;
};

}  // namespace pelmora::test
