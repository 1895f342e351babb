#include "demohost/HostObjects.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "demohost/EmbeddedSql.h"
#include "demohost/HostCom.h"
#include "demohost/HostFiles.h"
#include "demohost/Odbc.h"
#include "demohost/SqlRewrite.h"
#include "host/VeskManager_TLB.h"
#include "host/VeskProfileInfo_TLB.h"
#include "host/VeskProfile_TLB.h"

namespace pelmora::demohost {
namespace {

// A BSTR for an [out] argument: the caller frees it.
BSTR NewBstr(const std::wstring& text) {
    return Bstr(text).release();
}

// Message kinds that the session passes as SessionMessage's first value.
enum SessionEvent : LONG {
    // Numbered 1 to 7 in the order of the SessionMessages fields. The number is the kind that
    // Notify passes to the sink.
    kEventLogin = 1,
    kEventLoginRefused,
    kEventOpen,
    kEventOpenRefused,
    kEventClose,
    kEventCloseRefused,
    kEventLogout
};

// What a message's placeholders stand for.
struct MessageNames {
    std::wstring user;
    std::wstring login;
    std::wstring server;
    std::wstring company;
    std::wstring id;
};

// Holds a copy of the user's configuration, so reloading the file at a later Login does not change
// a login that is running. The serial comes from SessionState::serials.
struct LoginState {
    UserConfig user;
    std::wstring server;
    unsigned serial = 0;
};

// The connection is shared so that a query already running keeps it open even when the company
// closes meanwhile.
struct CompanyState {
    CompanyConfig company;
    std::shared_ptr<OdbcConnection> db;
    bool rewrite = true;  // SQLite: the program's T-SQL is adapted first
    // Taken from the same counter as login serials. A reopened company therefore never reuses an
    // older opening's number.
    unsigned serial = 0;
};

// One session's state, shared by the session object and the user, company and business
// objects created with it. User and company objects remember the login and the opening they
// belong to (`serial`) and refuse to work for a later one.
struct SessionState {
    std::shared_ptr<const LoadedConfig> config;
    ComPtr<IVeskSessionEvents> events;
    bool flag = false;
    std::optional<LoginState> login;
    std::optional<CompanyState> company;
    // One counter for logins and openings alike, so no serial repeats within a session.
    unsigned serials = 0;
    long calls = 0;                 // the program's calls to this session's objects
    bool endedByHost = false;       // after end-after-calls
    std::optional<HRESULT> deadAs;  // the server died: every call answers this

    // Null until the first Login has loaded a configuration, so no failure is played before then.
    const SessionBehaviour* Behaviour() const { return config ? &config->config.behaviour : nullptr; }

    // Counts a call of the program to the session or one of its objects, and plays the
    // configured failures: a server that dies at a given call (once per run of the host), a
    // session that the host ends after a number of calls.
    void Enter() {
        ++calls;
        const SessionBehaviour* b = Behaviour();
        // This flag is shared by all sessions in the module, so only the first session to reach
        // deadFromCall dies. Every session created later keeps working.
        static bool serverDied = false;
        // Example: with deadFromCall 5, the fifth counted call sets deadAs and throws. Because
        // deadAs stays set, every later call of this session throws the same code.
        if (!deadAs && b && b->deadFromCall > 0 && calls >= b->deadFromCall && !serverDied) {
            serverDied = true;
            deadAs = static_cast<HRESULT>(b->deadError);
        }
        if (deadAs)
            throw DeadServerError(*deadAs);
        // Example: with endAfterCalls 3, calls 1 to 3 run normally, and the fourth is preceded by
        // a logout, so it finds no user. This happens at most once per session.
        if (b && b->endAfterCalls > 0 && calls > b->endAfterCalls && login && !endedByHost) {
            endedByHost = true;
            LogoutNow();
        }
    }

    // The display name falls back to the login name. Fields with no login or no company stay
    // empty.
    MessageNames Names(const CompanyConfig* c = nullptr) const {
        MessageNames n;
        if (login) {
            n.user = login->user.name.empty() ? login->user.login : login->user.name;
            n.login = login->user.login;
            n.server = login->server;
        }
        if (c) {
            n.company = c->caption;
            n.id = c->id;
        }
        return n;
    }

    // Sends a message to the program's sink, if it gave one; its answer does not matter.
    void Notify(LONG kind, const std::wstring& text, const MessageNames& names) const {
        if (text.empty() || !events)
            return;
        const std::wstring filled = FillPlaceholders(text, {{L"user", names.user},
                                                            {L"login", names.login},
                                                            {L"server", names.server},
                                                            {L"company", names.company},
                                                            {L"id", names.id}});
        // Keeps the sink alive even if the handler calls SetEvents to replace or clear it.
        ComPtr<IVeskSessionEvents> sink = events;  // the call may replace the session's sink
        Bstr message(filled);
        VARIANT nothing;
        VariantInit(&nothing);
        sink->SessionMessage(kind, message.get(), 0, 0, 0, nothing);
    }

    MessageNames CurrentCompanyNames() const { return Names(company ? &company->company : nullptr); }

    // Closes the open company, whatever its configuration says (at logout and before another opens).
    void CloseNow() {
        if (!company)
            return;
        const MessageNames names = CurrentCompanyNames();
        company.reset();
        Notify(kEventClose, config->config.messages.close, names);
    }

    // Closes the company first, so the program gets the close message before the logout message.
    void LogoutNow() {
        if (!login)
            return;
        CloseNow();
        const MessageNames names = Names();
        login.reset();
        Notify(kEventLogout, config->config.messages.logout, names);
    }

    // A serial that does not match means the caller belongs to an earlier login, even if someone
    // is logged in now.
    const LoginState& RequireLogin(unsigned serial) const {
        if (!login || login->serial != serial)
            throw HostError(kErrorNotLoggedIn, L"U\u017eivatel u\u017e nen\u00ed p\u0159ihl\u00e1\u0161en.");
        return *login;
    }
};

// Sessions alive in this module, so that a business object can find the state behind the
// session that it is given (a session of another server is refused).
struct SessionRegistry {
    // The key is compared by identity only. A weak_ptr is kept so the registry does not keep a
    // state alive; the Session destructor removes its own entry.
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<std::pair<const IVeskSession*, std::weak_ptr<SessionState>>> entries;
};

SessionRegistry& Sessions() {
    static SessionRegistry registry;
    return registry;
}

// A question that the host puts in a message box of its own (no window of the program owns it,
// so the program's windows stay as they are). No, Cancel or Abort fail the call with the refusal.
void AskOwnQuestion(const QuestionConfig& question) {
    // The configured flags get MB_SETFOREGROUND and MB_TOPMOST added so the box is not hidden
    // behind the program's windows. Any answer other than No, Cancel or Abort lets the call go on.
    if (question.text.empty())
        return;
    const int answer = MessageBoxW(nullptr, question.text.c_str(), question.caption.c_str(),
                                   static_cast<UINT>(question.flags) | MB_SETFOREGROUND | MB_TOPMOST);
    if (answer == IDNO || answer == IDCANCEL || answer == IDABORT)
        throw HostError(E_ABORT, question.refusal.empty() ? L"Zrušeno uživatelem." : question.refusal);
}

// Sessions that end by themselves when the program next waits for messages (end-after-open):
// a thread timer whose procedure runs from the program's message loop.
std::map<UINT_PTR, std::weak_ptr<SessionState>>& PendingEnds() {
    // Maps each thread timer's id to the session it will end. SetTimer with no window posts
    // WM_TIMER to the calling thread, so the procedure runs from that thread's message loop.
    static std::map<UINT_PTR, std::weak_ptr<SessionState>> pending;
    return pending;
}

// The timer is killed first so it fires only once. A session that is already destroyed is simply
// skipped, since the weak_ptr does not lock.
void CALLBACK EndSessionNow(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto it = PendingEnds().find(id);
    if (it == PendingEnds().end())
        return;
    std::shared_ptr<SessionState> state = it->second.lock();
    // The entry is removed before LogoutNow, whose notifications could schedule or end other
    // sessions.
    PendingEnds().erase(it);
    if (state)
        state->LogoutNow();
}

void EndSessionSoon(const std::shared_ptr<SessionState>& state) {
    // An elapse of 0 fires at the next message retrieval. If SetTimer fails, nothing is scheduled
    // and the session stays open.
    if (const UINT_PTR id = SetTimer(nullptr, 0, 0, EndSessionNow))
        PendingEnds()[id] = state;
}

// Builds a generated company's database: the schema and `receivables` receivables. Written to
// a temporary file first, so that an interrupted run leaves no half-built database behind.
void GenerateDatabase(const std::wstring& path, long receivables) {
    const std::wstring temporary = path + L".tmp";
    // Removes a temporary file left behind by an earlier interrupted run.
    DeleteFileW(temporary.c_str());
    try {
        OdbcConnection db(SqliteConnectionString(OdbcDatabasePath(temporary)));
        // A one-row temporary table makes the requested count readable as Generator.N by the
        // statements that follow. Being temporary, it is not stored in the file.
        db.Execute(L"CREATE TEMP TABLE Generator AS SELECT " + std::to_wstring(receivables) + L" AS N");
        // The schema script runs before the generating script. Each statement is split out and
        // rewritten for SQLite.
        for (const wchar_t* script : {kSchemaSql, kGenerateSql}) {
            for (const std::wstring& statement : SplitSqlScript(script))
                db.Execute(RewriteForSqlite(statement));
        }
    } catch (...) {
        // The connection has already been destroyed by stack unwinding here, so the file is closed
        // and can be deleted.
        DeleteFileW(temporary.c_str());
        throw;
    }
    // The connection was closed at the end of the try block, so the finished file can be moved.
    // Replacing lets a database that appeared meanwhile be overwritten.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        DeleteFileW(temporary.c_str());
        throw HostError(kErrorDatabase, L"Datab\u00e1zi " + path + L" nelze vytvo\u0159it: " + SystemMessage(hr));
    }
}

// ---------------------------------------------------------------------------------------------

class Record final : public DispatchObject<Record, IVeskRecord> {
public:
    // Values as name-value pairs: value k at element 2k, its name at 2k + 1.
    explicit Record(std::vector<std::pair<std::wstring, std::wstring>> fields) : fields_(std::move(fields)) {}

    PELMORA_IVESKRECORD_RESERVED_SLOTS

    STDMETHODIMP Values(VARIANT* values) override {
        if (!values)
            return NullArgument(__uuidof(IVeskRecord), L"Values");
        VariantInit(values);
        return Run([&] {
            // Example: the fields ID=7 and NAZEV=Alfa give ["7", "ID", "Alfa", "NAZEV"]; pass k 0
            // puts the value and pass k 1 the name.
            SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(fields_.size() * 2));
            if (!array)
                throw std::bad_alloc();
            VARIANT result;
            result.vt = VT_ARRAY | VT_VARIANT;
            result.parray = array;
            for (LONG i = 0; i < static_cast<LONG>(fields_.size()); ++i) {
                for (LONG k = 0; k < 2; ++k) {
                    VARIANT v;
                    v.vt = VT_BSTR;
                    v.bstrVal = SysAllocString(k == 0 ? fields_[i].second.c_str() : fields_[i].first.c_str());
                    LONG index = 2 * i + k;
                    // SafeArrayPutElement stores its own copy of the string, so the local string
                    // is freed whether or not the store succeeded.
                    const HRESULT hr = v.bstrVal ? SafeArrayPutElement(array, &index, &v) : E_OUTOFMEMORY;
                    SysFreeString(v.bstrVal);
                    if (FAILED(hr)) {
                        SafeArrayDestroy(array);
                        throw std::bad_alloc();
                    }
                }
            }
            *values = result;
        });
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> fields_;  // name, value
};

class Company final : public DispatchObject<Company, IVeskCompany> {
public:
    // `serial` is the company opening this object reports on. It comes from the User object that
    // created it.
    Company(std::shared_ptr<SessionState> state, unsigned serial) : state_(std::move(state)), serial_(serial) {}

    STDMETHODIMP CompanyRecord(IVeskRecord** record) override {
        if (!record)
            return NullArgument(__uuidof(IVeskCompany), L"CompanyRecord");
        *record = nullptr;
        return Run([&] {
            // Entering before any check means calls that fail still count towards the configured
            // failures.
            state_->Enter();
            const CompanyConfig& c = Current();
            *record = MakeComObject<Record>(std::vector<std::pair<std::wstring, std::wstring>>{
                                                {L"ID", c.id}, {L"NAZEV", c.name}, {L"POPIS", c.caption}})
                          .Detach();
        });
    }
    PELMORA_RESERVED_SLOT(IVeskCompany, 8)
    PELMORA_RESERVED_SLOT(IVeskCompany, 9)
    PELMORA_RESERVED_SLOT(IVeskCompany, 10)
    PELMORA_RESERVED_SLOT(IVeskCompany, 11)
    PELMORA_RESERVED_SLOT(IVeskCompany, 12)
    PELMORA_RESERVED_SLOT(IVeskCompany, 13)
    PELMORA_RESERVED_SLOT(IVeskCompany, 14)
    PELMORA_RESERVED_SLOT(IVeskCompany, 15)
    PELMORA_RESERVED_SLOT(IVeskCompany, 16)
    PELMORA_RESERVED_SLOT(IVeskCompany, 17)
    STDMETHODIMP CompanyId(BSTR* id) override {
        if (!id)
            return NullArgument(__uuidof(IVeskCompany), L"CompanyId");
        *id = nullptr;
        return Run([&] {
            state_->Enter();
            *id = NewBstr(Current().id);
        });
    }

private:
    // A company closed and opened again gets a new serial, so an object from the earlier opening
    // keeps refusing.
    const CompanyConfig& Current() const {
        if (!state_->company || state_->company->serial != serial_)
            throw HostError(kErrorNoCompany, L"Firma u\u017e nen\u00ed otev\u0159en\u00e1.");
        return state_->company->company;
    }

    std::shared_ptr<SessionState> state_;
    unsigned serial_;
};

class User final : public DispatchObject<User, IVeskUser> {
public:
    User(std::shared_ptr<SessionState> state, unsigned serial) : state_(std::move(state)), serial_(serial) {}

    STDMETHODIMP Company(IVeskCompany** company) override {
        if (!company)
            return NullArgument(__uuidof(IVeskUser), L"Company");
        *company = nullptr;
        return Run([&] {
            state_->Enter();
            // Returns no object, and no error, when no company is open. The object is bound to the
            // current opening.
            state_->RequireLogin(serial_);
            if (state_->company)
                *company = MakeComObject<demohost::Company>(state_, state_->company->serial).Detach();
        });
    }
    PELMORA_RESERVED_SLOT(IVeskUser, 8)
    PELMORA_RESERVED_SLOT(IVeskUser, 9)

    STDMETHODIMP OpenCompany(BSTR id, VARIANT_BOOL* opened) override {
        if (!opened)
            return NullArgument(__uuidof(IVeskUser), L"OpenCompany");
        *opened = VARIANT_FALSE;
        return Run([&] {
            // The sink's handlers may release the last reference to this object, so one is held
            // here for the call's duration.
            ComPtr<User> self(this);  // the sink's handlers may release us
            state_->Enter();
            const LoginState& login = state_->RequireLogin(serial_);
            const std::wstring wanted = BstrText(id);
            const CompanyConfig* found = nullptr;
            // Hidden companies cannot be opened. With duplicate ids, the last visible match wins.
            for (const CompanyConfig& c : login.user.companies) {
                if (c.id == wanted && !c.hidden)
                    found = &c;
            }
            const SessionMessages& messages = state_->config->config.messages;
            if (!found || found->refuseOpen) {
                CompanyConfig unknown;
                unknown.id = unknown.caption = wanted;
                state_->Notify(kEventOpenRefused, messages.openRefused, state_->Names(found ? found : &unknown));
                return;
            }
            // Copied because the question or the messages may let the program log in again, which
            // replaces the login that owns `found`.
            const CompanyConfig company = *found;
            if (const SessionBehaviour* b = state_->Behaviour()) {
                AskOwnQuestion(b->openQuestion);
                state_->RequireLogin(serial_);  // the program may have logged out meanwhile
            }
            // Any open company closes first, with its close message, even when the same id is
            // opened again.
            state_->CloseNow();
            state_->RequireLogin(serial_);  // the program may have logged out on the closing message
            CompanyState opening;
            opening.company = company;
            // An ODBC string takes precedence over a database file. Its statements are sent
            // without the SQLite rewrite.
            if (!company.odbc.empty()) {
                opening.db = std::make_shared<OdbcConnection>(company.odbc);
                opening.rewrite = false;
            } else {
                const std::wstring path = DatabasePath(*state_->config, company.database);
                // The database is generated only when the file is missing. An existing file is
                // used as it is.
                if (company.generate && !FileExists(path))
                    GenerateDatabase(path, *company.generate);
                // The SQLite driver would create a missing file: an empty database is no company.
                if (!FileExists(path))
                    throw HostError(kErrorDatabase,
                                    L"Datab\u00e1ze firmy " + company.caption + L" nebyla nalezena: " + path);
                opening.db = std::make_shared<OdbcConnection>(SqliteConnectionString(OdbcDatabasePath(path)));
            }
            // The serial is assigned only after the connection succeeds. If opening fails, the
            // previous company stays closed and no company is open.
            opening.serial = ++state_->serials;
            state_->company = std::move(opening);
            *opened = VARIANT_TRUE;
            // The message goes out after the state is set, so handlers see the new company already
            // open.
            state_->Notify(kEventOpen, messages.open, state_->CurrentCompanyNames());
            if (const SessionBehaviour* b = state_->Behaviour(); b && b->endAfterOpen)
                EndSessionSoon(state_);
        });
    }

    STDMETHODIMP CloseCompany(VARIANT_BOOL* closed) override {
        if (!closed)
            return NullArgument(__uuidof(IVeskUser), L"CloseCompany");
        *closed = VARIANT_FALSE;
        return Run([&] {
            ComPtr<User> self(this);
            state_->Enter();
            state_->RequireLogin(serial_);
            // A refused close is no error: closed stays false and the refusal message goes out.
            if (state_->company && state_->company->company.refuseClose) {
                state_->Notify(kEventCloseRefused, state_->config->config.messages.closeRefused,
                               state_->CurrentCompanyNames());
                return;
            }
            *closed = VARIANT_TRUE;  // also when none was open: nothing stays open
            state_->CloseNow();
        });
    }
    PELMORA_RESERVED_SLOT(IVeskUser, 12)
    PELMORA_RESERVED_SLOT(IVeskUser, 13)
    PELMORA_RESERVED_SLOT(IVeskUser, 14)
    PELMORA_RESERVED_SLOT(IVeskUser, 15)

    STDMETHODIMP CompanyList(BSTR* text, LONG, LONG* count, LONG*) override {
        if (!text || !count)
            return NullArgument(__uuidof(IVeskUser), L"CompanyList");
        *text = nullptr;
        *count = 0;
        return Run([&] {
            state_->Enter();
            const LoginState& login = state_->RequireLogin(serial_);
            std::wstring list;
            LONG n = 0;
            for (const CompanyConfig& c : login.user.companies) {
                if (c.hidden)
                    continue;
                // Example: visible companies A "Alfa" and B "Beta s.r.o." give A,Alfa,B,"Beta
                // s.r.o." with count 2. The second caption is quoted because it holds a blank.
                // Hidden companies are left out of both the text and the count.
                list += (n ? L"," : L"") + CommaTextItem(c.id) + L"," + CommaTextItem(c.caption);
                ++n;
            }
            *text = NewBstr(list);
            *count = n;
        });
    }
    PELMORA_RESERVED_SLOT(IVeskUser, 17)
    PELMORA_RESERVED_SLOT(IVeskUser, 18)
    PELMORA_RESERVED_SLOT(IVeskUser, 19)
    PELMORA_RESERVED_SLOT(IVeskUser, 20)

    STDMETHODIMP UserRecord(IVeskRecord** record) override {
        if (!record)
            return NullArgument(__uuidof(IVeskUser), L"UserRecord");
        *record = nullptr;
        return Run([&] {
            state_->Enter();
            // JMENO falls back to the login name when the user has no display name.
            const UserConfig& u = state_->RequireLogin(serial_).user;
            *record = MakeComObject<Record>(std::vector<std::pair<std::wstring, std::wstring>>{
                                                {L"LOGIN", u.login}, {L"JMENO", u.name.empty() ? u.login : u.name}})
                          .Detach();
        });
    }

private:
    std::shared_ptr<SessionState> state_;
    unsigned serial_;
};

class Session final : public DispatchObject<Session, IVeskSession> {
public:
    // The session's own pointer is registered so that Business::AttachSession can find this state.
    Session() : state_(std::make_shared<SessionState>()) {
        SessionRegistry& r = Sessions();
        AcquireSRWLockExclusive(&r.lock);
        r.entries.emplace_back(this, state_);
        ReleaseSRWLockExclusive(&r.lock);
    }

    // Returns null for a pointer that is not registered, or whose state has expired.
    static std::shared_ptr<SessionState> Find(const IVeskSession* session) {
        SessionRegistry& r = Sessions();
        AcquireSRWLockShared(&r.lock);
        std::shared_ptr<SessionState> found;
        for (const auto& [key, state] : r.entries) {
            if (key == session)
                found = state.lock();
        }
        ReleaseSRWLockShared(&r.lock);
        return found;
    }

    STDMETHODIMP User(IVeskUser** user) override {
        if (!user)
            return NullArgument(__uuidof(IVeskSession), L"User");
        *user = nullptr;
        return Run([&] {
            state_->Enter();
            // Returns no object, and no error, when no one is logged in.
            if (state_->login)
                *user = MakeComObject<demohost::User>(state_, state_->login->serial).Detach();
        });
    }
    PELMORA_RESERVED_SLOT(IVeskSession, 8)
    PELMORA_RESERVED_SLOT(IVeskSession, 9)
    STDMETHODIMP SetSessionFlag(VARIANT_BOOL flag) override {
        return Run([&] {
            state_->Enter();
            state_->flag = flag != VARIANT_FALSE;
        });
    }
    PELMORA_RESERVED_SLOT(IVeskSession, 11)
    PELMORA_RESERVED_SLOT(IVeskSession, 12)

    // A wrong password or an unknown login name is no failure: the session just has no user.
    STDMETHODIMP Login(BSTR loginName, BSTR password, BSTR serverName, LONG, LONG*) override {
        return Run([&] {
            ComPtr<Session> self(this);
            // The file is read again at every Login, so edits apply from the next login on. If it
            // cannot be read, the call fails before it is counted.
            std::shared_ptr<const LoadedConfig> config = LoadConfig();
            // Before the first login this gives Enter a behaviour to play. Afterwards the old
            // configuration stays in place until the logout below.
            if (!state_->config)
                state_->config = config;
            state_->Enter();
            // The logout messages come from the configuration that was in force for that login.
            if (state_->login)
                state_->LogoutNow();
            state_->config = std::move(config);
            // The question comes before the user check. A refusal fails the call and leaves the
            // session logged out.
            AskOwnQuestion(state_->config->config.behaviour.loginQuestion);
            const std::wstring name = BstrText(loginName);
            const UserConfig* user = state_->config->config.FindUser(name);
            // Login names match without regard to ASCII case, but passwords must match exactly. A
            // refusal returns success with no user.
            if (!user || user->password != BstrText(password)) {
                MessageNames names;
                names.login = names.user = name;
                names.server = BstrText(serverName);
                state_->Notify(kEventLoginRefused, state_->config->config.messages.loginRefused, names);
                return;
            }
            // The new serial makes User objects from any earlier login refuse to work.
            state_->login = LoginState{*user, BstrText(serverName), ++state_->serials};
            state_->Notify(kEventLogin, state_->config->config.messages.login, state_->Names());
        });
    }

    STDMETHODIMP Logout(LONG* out) override {
        // The output is cleared before Run. LogoutNow does nothing when no one is logged in.
        if (out)
            *out = 0;
        return Run([&] {
            ComPtr<Session> self(this);
            state_->Enter();
            state_->LogoutNow();
        });
    }
    PELMORA_RESERVED_SLOT(IVeskSession, 15)
    STDMETHODIMP SetEvents(IVeskSessionEvents* events) override {
        return Run([&] {
            state_->Enter();
            // A null sink stops all session messages.
            state_->events = events;
        });
    }

    ~Session() {
        SessionRegistry& r = Sessions();
        AcquireSRWLockExclusive(&r.lock);
        // Removing the entry means Find no longer returns this session's state, even though
        // objects created from it may still hold that state.
        for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
            if (it->first == this) {
                r.entries.erase(it);
                break;
            }
        }
        ReleaseSRWLockExclusive(&r.lock);
    }

private:
    std::shared_ptr<SessionState> state_;
};

class ProfileInformation final : public DispatchObject<ProfileInformation, IVeskProfileInformation> {
public:
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 7)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 8)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 9)
    STDMETHODIMP ValidProfile(VARIANT_BOOL* valid) override {
        if (!valid)
            return NullArgument(__uuidof(IVeskProfileInformation), L"ValidProfile");
        *valid = VARIANT_FALSE;
        return Run([&] {
            const ProfileConfig& p = Profile();
            *valid = p.present && p.valid ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 11)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 12)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 13)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 14)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 15)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 16)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 17)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 18)
    STDMETHODIMP UserName(BSTR* name) override { return Field(name, L"UserName", &ProfileConfig::user); }
    STDMETHODIMP UserPassword(BSTR* password) override {
        return Field(password, L"UserPassword", &ProfileConfig::password);
    }
    STDMETHODIMP ServerName(BSTR* name) override { return Field(name, L"ServerName", &ProfileConfig::server); }
    STDMETHODIMP ConnectionType(LONG* type) override {
        if (!type)
            return NullArgument(__uuidof(IVeskProfileInformation), L"ConnectionType");
        *type = 0;
        return Run([&] { *type = static_cast<LONG>(Profile().connectionType); });
    }

private:
    // The configuration is read at the first call and kept for the object's life.
    const ProfileConfig& Profile() {
        // If LoadConfig throws, Run fails the call and config_ stays null, so the next call tries
        // to read the file again.
        if (!config_)
            config_ = LoadConfig();
        return config_->config.profile;
    }

    // The member pointer selects which profile string is returned. All three string getters share
    // this null check and error path.
    HRESULT Field(BSTR* out, const wchar_t* method, std::wstring ProfileConfig::*field) {
        if (!out)
            return NullArgument(__uuidof(IVeskProfileInformation), method);
        *out = nullptr;
        return Run([&] { *out = NewBstr(Profile().*field); });
    }

    std::shared_ptr<const LoadedConfig> config_;
};

class Business final : public DispatchObject<Business, IVeskBusiness> {
public:
    PELMORA_RESERVED_SLOT(IVeskBusiness, 7)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 8)
    STDMETHODIMP AttachSession(IVeskSession* session) override {
        return Run([&] {
            if (!session)
                throw HostError(E_INVALIDARG, L"AttachSession: chyb\u00ed relace.");
            // Only sessions created in this module have state. A pointer from any other server is
            // refused.
            std::shared_ptr<SessionState> state = Session::Find(session);
            if (!state)
                throw HostError(E_INVALIDARG, L"AttachSession: relace nepat\u0159\u00ed tomuto serveru Vesk.");
            // Entering the state here means attaching counts as a call to the session's objects.
            state->Enter();
            state_ = std::move(state);
            // Holding the session keeps the Session object, and with it its registry entry, alive
            // while this business object is attached.
            session_ = session;
            // Attaching, even to the same session again, leaves the object inactive until
            // put_Active.
            active_ = false;
        });
    }
    PELMORA_RESERVED_SLOT(IVeskBusiness, 10)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 11)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 12)

    // True only while the company that was open when it was activated is still open.
    STDMETHODIMP get_Active(VARIANT_BOOL* active) override {
        if (!active)
            return NullArgument(__uuidof(IVeskBusiness), L"get_Active");
        *active = VARIANT_FALSE;
        return Run([&] {
            // Before a session is attached nothing is counted, and the answer is false.
            if (state_)
                state_->Enter();
            *active = ActiveCompany() ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    // Activating without an open company is no failure: the object stays inactive.
    STDMETHODIMP put_Active(VARIANT_BOOL active) override {
        return Run([&] {
            if (state_)
                state_->Enter();
            // Example: activated while opening 3 is open. After a close and reopen the serial is
            // 5, so ActiveCompany returns null and the object must be activated again.
            active_ = active != VARIANT_FALSE && state_ && state_->company;
            if (active_)
                activeSerial_ = state_->company->serial;
        });
    }
    PELMORA_RESERVED_SLOT(IVeskBusiness, 15)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 16)
    STDMETHODIMP SetEvents(IVeskBusinessEvents* events) override {
        return Run([&] {
            if (state_)
                state_->Enter();
            events_ = events;
        });
    }
    PELMORA_RESERVED_SLOT(IVeskBusiness, 18)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 19)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 20)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 21)
    STDMETHODIMP SetPrompt(IVeskBusinessPrompt* prompt) override {
        return Run([&] {
            if (state_)
                state_->Enter();
            prompt_ = prompt;
        });
    }
    PELMORA_IVESKBUSINESS_TRAILING_RESERVED_SLOTS

    // Runs the statement on the open company's database. `text` receives the statement as it
    // ran there, `flag` true; on failure the outputs are empty and the description is the
    // database's own message.
    STDMETHODIMP ExecuteSql(BSTR sql, VARIANT* rows, LONG* count, BSTR* text, VARIANT_BOOL* flag) override {
        if (!rows || !count)
            return NullArgument(__uuidof(IVeskBusiness), L"ExecuteSql");
        VariantInit(rows);
        *count = 0;
        if (text)
            *text = nullptr;
        if (flag)
            *flag = VARIANT_FALSE;
        return Run([&] {
            ComPtr<Business> self(this);  // the prompt's message box lets the program run meanwhile
            if (state_)
                state_->Enter();
            CompanyState* company = ActiveCompany();
            if (!company)
                throw HostError(kErrorNoCompany,
                                L"Obchodn\u00ed objekt nen\u00ed aktivn\u00ed: \u017e\u00e1dn\u00e1 firma nen\u00ed "
                                L"otev\u0159ena.");
            // Copies are taken because the question lets the program close the company, which
            // destroys the CompanyState. The shared connection stays usable for this query.
            const CompanyConfig config = company->company;
            std::shared_ptr<OdbcConnection> db = company->db;
            const bool rewrite = company->rewrite;
            // Asked at most once per business object, and marked asked before asking, so a refused
            // question is not repeated at the next query.
            if (!asked_ && !config.question.text.empty()) {
                asked_ = true;
                Ask(config.question);
                // The program may have closed the company, or reopened one, while it answered.
                if (!ActiveCompany())
                    throw HostError(kErrorNoCompany, L"Firma byla mezit\u00edm zav\u0159ena.");
            }
            // Sleep blocks the thread, so no messages are handled during the pause.
            if (const SessionBehaviour* b = state_->Behaviour(); b && b->sqlPauseMs > 0)
                Sleep(static_cast<DWORD>(b->sqlPauseMs));  // a slow server: nothing gets through meanwhile
            std::wstring statement = BstrText(sql);
            QueryResult result;
            VARIANT data;
            VariantInit(&data);
            try {
                if (rewrite)
                    statement = RewriteForSqlite(statement);
                result = db->Query(statement);
                RowsToVariant(result, &data);
            } catch (const HostError&) {
                throw;
            } catch (const Error& e) {
                throw HostError(kErrorSql, e.Message());
            }
            *rows = data;
            *count = static_cast<LONG>(result.rows);
            if (text)
                *text = SysAllocString(statement.c_str());
            if (flag)
                *flag = VARIANT_TRUE;
            // The message is sent only after every output is set. The sink's answer is ignored.
            Report(config.message, result.rows);
        });
    }

private:
    CompanyState* ActiveCompany() const {
        // The company must be the very opening that was active at put_Active, not just any open
        // company.
        if (!active_ || !state_ || !state_->company || state_->company->serial != activeSerial_)
            return nullptr;
        return &*state_->company;
    }

    // Puts the configured question to the program; No, Cancel or Abort end the query.
    void Ask(const QuestionConfig& question) {
        // The copy keeps the prompt alive even if its handler calls SetPrompt.
        ComPtr<IVeskBusinessPrompt> prompt = prompt_;
        if (!prompt)
            return;  // nobody to ask: the loading goes on
        Bstr caption(question.caption);
        Bstr body(question.text);
        LONG answer = 0;
        // A failed call, for example a program that no longer answers, fails the query with that
        // HRESULT.
        const HRESULT hr = prompt->MessageBoxRequest(question.flags, caption.get(), body.get(), &answer);
        if (FAILED(hr))
            throw HostError(hr, L"Program neodpov\u011bd\u011bl na dotaz serveru (" + SystemMessage(hr) + L").");
        if (answer == IDNO || answer == IDCANCEL || answer == IDABORT)
            throw HostError(E_ABORT, question.refusal);
    }

    void Report(const BusinessMessageConfig& message, size_t rows) {
        // The copy keeps the sink alive even if its handler calls SetEvents. Nothing is sent
        // without a sink or a text.
        ComPtr<IVeskBusinessEvents> events = events_;
        if (!events || message.text.empty())
            return;
        const std::wstring count = std::to_wstring(rows);
        Bstr text(FillPlaceholders(message.text, {{L"rows", count}}));
        Bstr property(message.property);
        Bstr table(message.table);
        Bstr business(message.business);
        events->BusinessMessage(message.type, message.kind, text.get(), property.get(), table.get(), 0, business.get(),
                                0);
    }

    std::shared_ptr<SessionState> state_;
    ComPtr<IVeskSession> session_;
    ComPtr<IVeskBusinessEvents> events_;
    ComPtr<IVeskBusinessPrompt> prompt_;
    bool active_ = false;
    unsigned activeSerial_ = 0;
    bool asked_ = false;
};

// QueryInterface gives the caller its own reference to the new object. Allocation failure is the
// only exception turned into an HRESULT here.
template <class T>
HRESULT Create(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try {
        return MakeComObject<T>()->QueryInterface(iid, out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

// Each call creates a new object; no instance is shared between callers.
HRESULT CreateProfileInformation(REFIID iid, void** out) {
    return Create<ProfileInformation>(iid, out);
}

HRESULT CreateSession(REFIID iid, void** out) {
    return Create<Session>(iid, out);
}

HRESULT CreateBusiness(REFIID iid, void** out) {
    return Create<Business>(iid, out);
}

}  // namespace pelmora::demohost
