// The main window's login and logout: the profile check, the host session and its sink, the
// user's companies and name.
#include "app/uFrmPriklad.h"
#include "app/uFrmPrikladCommon.h"
#include "host/VeskProfileInfo_TLB.h"

using namespace pelmora::ui;
using namespace pelmora::mainwindow;
using Microsoft::WRL::ComPtr;
using pelmora::Bstr;
using pelmora::Check;

ComPtr<IVeskUser> TfrmPriklad::CurrentUser() {
    ComPtr<IVeskUser> user;
    if (session_)
        Check(session_->User(&user), session_);
    return user;
}

// The profile check: what the host's profile information says goes into the event log, and
// nothing else. Every error ends it with one line; it never stops the login that follows.
void TfrmPriklad::DoConnectOverTLB(const std::wstring& serverName) {
    Application::BusyScope busy;
    try {
        ComPtr<IVeskProfileInformation> info = serverName.empty() ? CoVeskProfileInformation::Create()
                                                                  : CoVeskProfileInformation::CreateRemote(serverName);
        Require(info);
        VARIANT_BOOL valid = VARIANT_FALSE;
        Check(info->ValidProfile(&valid), info);
        if (valid == VARIANT_FALSE) {
            AddLogLine(L"Instalace není v pořádku!");
            return;
        }
        Bstr text;
        Check(info->ServerName(text.out()), info);
        AddLogLine(L"Název serveru: " + text.str());
        Check(info->UserName(text.out()), info);
        AddLogLine(L"Jméno uživatele: " + text.str());
        Check(info->UserPassword(text.out()), info);
        AddLogLine(L"Heslo uživatele: " + text.str());
        LONG type = -1;
        Check(info->ConnectionType(&type), info);
        if (type == 0)
            AddLogLine(L"Typ připojení: SQL");
        else if (type == 1)
            AddLogLine(L"Typ připojení");
        else
            AddLogLine(L"Typ připojení: Chyba !!!");
    } catch (...) {
        AddLogLine(L"Profile neexistuje...");
    }
}

// The login sequence. Every failing step ends it with the error, undoing nothing done before.
void TfrmPriklad::DoConnect(const std::wstring& serverName,
                            const std::wstring& loginName,
                            const std::wstring& password) {
    Application::BusyScope busy;
    EndPreviousLogin();
    StartSession(serverName);
    // Never read by the program; the host gets it back in CompanyList.
    LONG byRef = 0;
    Check(session_->Login(Bstr(loginName).get(), Bstr(password).get(), Bstr(serverName).get(), 0, &byRef), session_);

    ComPtr<IVeskUser> user = CurrentUser();
    if (!user) {
        ShowRefusal(L"Nepodařilo se připojit k serveru!");
        return;
    }
    OfferCompanies(user, byRef);
    model_.CompleteCompanyList();
    DrawSession();
    OpenRememberedCompany();
    ShowUser(user, serverName);
    ShowStatusBar();
}

// The previous login first: logged out when its user is still there, and the window cleaned
// also when the host ended that session itself or is gone. Failures of the old session do not
// stop the new login.
void TfrmPriklad::EndPreviousLogin() {
    bool loggedIn = false;
    try {
        loggedIn = CurrentUser() != nullptr;
    } catch (...) {
        loggedIn = true;  // the old host is gone: its window state goes all the same
    }
    if (loggedIn || ShowsLogin()) {
        try {
            DoDisconnect();
        } catch (...) {
        }
    }
}

// A new session object with the window's sink. An empty name, or this computer's, allows an
// in-process or local server as well. A failure to create it leaves the previous session in place.
void TfrmPriklad::StartSession(const std::wstring& serverName) {
    ComPtr<IVeskSession> session = CoVeskSession::CreateRemote(serverName);
    Require(session);
    session_ = session;
    // The sink first, its handler after: a message that the host sends while it takes the sink
    // is only acknowledged.
    Check(session_->SetEvents(sessionSink_->Events()), session_);
    sessionSink_->SetOnSessionEvent(
        [this](LONG value1, const std::wstring& text, LONG value3, LONG value4, LONG value5, const VARIANT& value6) {
            LogSessionEvent(value1, text, value3, value4, value5, value6);
        });
    Check(session_->SetSessionFlag(VARIANT_TRUE), session_);
}

// The user's companies, a button each. A count larger than the list stops with the list's index
// error after the buttons of the complete pairs.
void TfrmPriklad::OfferCompanies(const ComPtr<IVeskUser>& user, LONG& byRef) {
    Bstr listText;
    LONG count = 0;
    Check(user->CompanyList(listText.out(), 0, &count, &byRef), user);
    pelmora::CompanyList list = pelmora::ReadCompanyList(listText.str(), count);
    model_.OfferCompanies(std::move(list.offers));
    DrawSession();
    if (list.missingItem)
        throw pelmora::Error(L"List index out of bounds (" + std::to_wstring(*list.missingItem) + L")");
}

// The user's name and the server in the status bar: the server as the user typed it (or as it
// was remembered), not the profile's server name.
void TfrmPriklad::ShowUser(const ComPtr<IVeskUser>& user, const std::wstring& serverName) {
    ComPtr<IVeskRecord> record;
    Check(user->UserRecord(&record), user);
    Require(record);
    model_.NameUser({serverName, DisplayName(record.Get())});
    DrawSession();
}

void TfrmPriklad::LogSessionEvent(LONG, const std::wstring& text, LONG, LONG, LONG, const VARIANT&) {
    AddLogLine(text);
}

// The logout sequence. The session reference stays until the next login replaces it; the
// remember switch and the settings file stay as they are. Whatever the host answers or fails
// (a session that it ended itself, a server that is gone), the window comes back to the
// not-logged-in state: the host calls that can still be made are made, and the first failure
// is raised only after the cleanup.
void TfrmPriklad::DoDisconnect() {
    if (!session_)
        return;
    Application::BusyScope busy;
    std::exception_ptr failure;
    auto attempt = [&failure](auto&& call) {
        try {
            call();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    ComPtr<IVeskUser> user;
    attempt([&] { user = CurrentUser(); });
    if (user) {
        attempt([&] {
            VARIANT_BOOL closed = VARIANT_FALSE;
            Check(user->CloseCompany(&closed), user);  // whatever the host answers
        });
        user.Reset();
    }
    LeaveLoginState();
    attempt([&] {
        LONG out = 0;
        Check(session_->Logout(&out), session_);
    });
    if (failure)
        std::rethrow_exception(failure);
}
