// The stand-in host through real COM activation under Wine: the DLL beside this program is
// registered in the prefix, and the objects are created and called as the program does it,
// through its creators, its sinks and its one HRESULT check, on the demo data.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "core/CommaText.h"
#include "core/ReceivablesSql.h"
#include "host/ComUtil.h"
#include "host/VeskManager_TLB.h"
#include "host/VeskProfileInfo_TLB.h"
#include "host/VeskProfile_TLB.h"
#include "host/uBusinessWrapper.h"
#include "host/uSessionWrapper.h"

using Microsoft::WRL::ComPtr;
using pelmora::Bstr;
using pelmora::Check;
using pelmora::HostError;
using pelmora::Variant;
using pelmora::VariantArray;
using pelmora::VariantToText;

namespace {

// Returns the folder of the running test program. GetModuleFileNameW with a null module gives the
// path of the executable, and n is the count of characters copied. The substring before the last
// backslash drops the file name, so "C:\tests\demohost_test.exe" becomes "C:\tests". The DLL and
// the alfa.db fixture are looked up in that folder.
std::wstring ExeFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

using Export = HRESULT(STDAPICALLTYPE*)();

// Registers the DLL beside this program, as regsvr32 does, for all tests, and removes the
// registration afterwards: other tests in the prefix expect the host's classes unregistered.
class Registration : public testing::Environment {
public:
    // Runs once, before the first test, on the thread that runs all the tests. It enters a
    // single-threaded COM apartment, which every later CoVesk creation relies on. It then loads
    // the DLL from beside the program and calls its own registration export. A failed ASSERT here
    // ends SetUp early, and the tests that follow then fail on creation.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The handle is kept for the whole run and is not freed here. Later tests reach the same
        // module through GetModuleHandleW, for example to call DllCanUnloadNow.
        module_ = LoadLibraryW((ExeFolder() + L"\\VeskDemoHost.dll").c_str());
        ASSERT_NE(module_, nullptr) << "VeskDemoHost.dll beside the test";
        ASSERT_EQ(Call("DllRegisterServer"), S_OK);
        // The demo's configuration beside the DLL, without the generated company.
        SetEnvironmentVariableW(L"PELMORA_DEMOHOST_CONFIG", nullptr);
        // A null value removes the variable from this process's environment. The host's code is
        // loaded into this same process, so it then reads the configuration that lies beside the
        // DLL.
        SetEnvironmentVariableW(L"PELMORA_DEMO_RECEIVABLES", nullptr);
    }
    // CoUninitialize pairs with the CoInitializeEx in SetUp. Unregistration is attempted only when
    // the load succeeded, because Call needs a module to look the export up in.
    void TearDown() override {
        CoUninitialize();
        if (module_) {
            EXPECT_EQ(Call("DllUnregisterServer"), S_OK);
        }
    }

private:
    // Looks up an export by name and calls it with no arguments. The cast through void* turns the
    // FARPROC into the export's own signature. A missing export yields E_NOTIMPL, so the caller's
    // comparison with S_OK fails instead of calling through a null pointer.
    HRESULT Call(const char* name) {
        auto call = reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        return call ? call() : E_NOTIMPL;
    }

    // Stays null until SetUp loads the DLL; TearDown checks it before calling the unregistration.
    HMODULE module_ = nullptr;
};

// AddGlobalTestEnvironment takes ownership of the new object. Because the result initializes a
// namespace-scope constant, the environment is registered during static initialization, before the
// test runner starts.
const testing::Environment* const registration = testing::AddGlobalTestEnvironment(new Registration);

// A configuration of the test's own, named through PELMORA_DEMOHOST_CONFIG while it lives.
class TemporaryConfig {
public:
    // Creates one folder per process, such as "%TEMP%\pelmora-demohost-1234", and writes the given
    // bytes into the named file there unchanged. CREATE_ALWAYS replaces the file left by an
    // earlier TemporaryConfig. Only after the handle is closed is the variable pointed at the
    // file, so the host never reads a half-written configuration.
    explicit TemporaryConfig(const std::string& utf8, const wchar_t* name = L"config.ini") {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"pelmora-demohost-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        path_ = folder_ + L"\\" + name;
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        CloseHandle(file);
        SetEnvironmentVariableW(L"PELMORA_DEMOHOST_CONFIG", path_.c_str());
    }
    // Removes the variable first and then the file, so tests after this one fall back to the
    // configuration beside the DLL. The folder is kept, and files the host made there are left for
    // the test to delete.
    ~TemporaryConfig() {
        SetEnvironmentVariableW(L"PELMORA_DEMOHOST_CONFIG", nullptr);
        DeleteFileW(path_.c_str());
    }
    const std::wstring& Path() const { return path_; }
    // Lets a test find files the host creates next to the configuration, such as the generated
    // company's database.
    const std::wstring& Folder() const { return folder_; }

private:
    std::wstring folder_;
    std::wstring path_;
};

// Converts for gtest failure messages. The first call, with length -1, returns the size needed
// including the terminating null, and the second call fills the string. pop_back then drops that
// null: L"ab" needs 3 bytes, giving "ab\0", which becomes "ab". An empty input gives size 1 and so
// an empty result.
std::string Utf8(const std::wstring& s) {
    std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.pop_back();
    return out;
}

// The text of a failed call as the program shows it, through its own check.
template <class T>
std::wstring FailureText(HRESULT hr, const ComPtr<T>& object) {
    EXPECT_TRUE(FAILED(hr));
    try {
        Check(hr, object);
    } catch (const HostError& e) {
        return e.Message();
    }
    return L"(no failure)";
}

// A logged-in session with the program's session sink recording the messages.
struct Connection {
    // Filled in the constructor body; sink is already made by its initializer by then.
    ComPtr<IVeskSession> session;
    // The handlers installed below capture this. A Connection therefore must stay where it was
    // built while the session can still call back, and is never copied or moved.
    ComPtr<TSessionWrapper> sink = TSessionWrapper::Create();
    std::vector<std::wstring> messages;

    // The order matters. Events are attached before Login so that the login message lands in
    // messages, and the SessionsThatEndOrDie test counts SetEvents, SetSessionFlag and Login as
    // the session's calls 1 to 3. A refused login still returns success, so the constructor does
    // not throw; it throws only when the call itself fails.
    explicit Connection(const wchar_t* login = L"demo", const wchar_t* password = L"demo") {
        session = CoVeskSession::CreateRemote(L"");
        Check(session->SetEvents(sink->Events()), session);
        sink->SetOnSessionEvent(
            [this](LONG, const std::wstring& text, LONG, LONG, LONG, const VARIANT&) { messages.push_back(text); });
        Check(session->SetSessionFlag(VARIANT_TRUE), session);
        LONG byRef = 0;
        // The Bstr temporaries live until the end of the full expression, so their pointers stay
        // valid for the whole call.
        Check(session->Login(Bstr(login).get(), Bstr(password).get(), Bstr(L"").get(), 0, &byRef), session);
    }

    // A successful call may still hand back a null user, when no login was accepted or the session
    // has ended. Callers test that with a bool conversion.
    ComPtr<IVeskUser> User() {
        ComPtr<IVeskUser> user;
        Check(session->User(&user), session);
        return user;
    }

    // Each call fetches a fresh user object from the session. A refusal is a successful call with
    // the flag left false, not an error: opening ARCHIV returns false here without throwing.
    bool Open(const wchar_t* id) {
        VARIANT_BOOL opened = VARIANT_FALSE;
        ComPtr<IVeskUser> user = User();
        Check(user->OpenCompany(Bstr(id).get(), &opened), user);
        return opened == VARIANT_TRUE;
    }

    // Same pattern as Open. The host's refusal, as for DELTA, is false, and closing when nothing
    // is open gives true.
    bool Close() {
        VARIANT_BOOL closed = VARIANT_FALSE;
        ComPtr<IVeskUser> user = User();
        Check(user->CloseCompany(&closed), user);
        return closed == VARIANT_TRUE;
    }

    // Returns "(none)" when the user has no company object, which is how the tests observe that
    // nothing is open.
    std::wstring OpenCompanyId() {
        ComPtr<IVeskCompany> company;
        ComPtr<IVeskUser> user = User();
        Check(user->Company(&company), user);
        if (!company)
            return L"(none)";
        Bstr id;
        Check(company->CompanyId(id.out()), company);
        return id.str();
    }
};

// A business object attached to the connection, with the program's business sink.
struct Business {
    // Created directly, not through the session; it only works after AttachSession in the
    // constructor.
    ComPtr<IVeskBusiness> object = CreateVeskBusiness();
    ComPtr<TBusinessWrapper> sink = TBusinessWrapper::Create();
    std::vector<std::wstring> messages;
    std::vector<std::wstring> questions;
    // The reply the prompt handler gives to every question. A test sets it before the host asks,
    // as with IDNO for the refused load.
    LONG answer = IDYES;

    // Attaches to the connection's session, then hands the host the program's event sink and
    // prompt sink. Both handlers capture this, so a Business must outlive any call that can raise
    // an event or a question, and must not be moved.
    explicit Business(Connection& c) {
        Check(object->AttachSession(c.session.Get()), object);
        Check(object->SetEvents(sink->Events()), object);
        sink->SetOnBusinessEvent([this](LONG type, LONG kind, const std::wstring& text, const std::wstring& property,
                                        const std::wstring& table, LONG, const std::wstring& business, LONG) {
            // Joins the fields with "|" so one string can be compared. Type 2, kind 3, a text, an
            // empty property, table ZavazekPohledavka and an empty business give
            // "2|3|...||ZavazekPohledavka|".
            messages.push_back(std::to_wstring(type) + L"|" + std::to_wstring(kind) + L"|" + text + L"|" + property +
                               L"|" + table + L"|" + business);
        });
        Check(object->SetPrompt(sink->Prompt()), object);
        // Records flags, caption and text, then writes the preset answer through a. The host reads
        // that answer to decide whether to go on.
        sink->SetOnMessageRequest([this](LONG flags, const std::wstring& caption, const std::wstring& text, LONG* a) {
            questions.push_back(std::to_wstring(flags) + L"|" + caption + L"|" + text);
            *a = answer;
        });
    }

    // Reads the host's flag. Setting it to true is a successful call even when it does not take
    // effect.
    bool Active() {
        VARIANT_BOOL active = VARIANT_FALSE;
        Check(object->get_Active(&active), object);
        return active == VARIANT_TRUE;
    }

    // Returns the raw HRESULT so tests can check failures themselves. The extra text and flag
    // outputs are discarded. rows and count are written by the host even on failure: the tests
    // expect count 0 and an empty variant afterwards.
    HRESULT Execute(const std::wstring& sql, Variant& rows, LONG& count) {
        Bstr text;
        VARIANT_BOOL flag = VARIANT_FALSE;
        return object->ExecuteSql(Bstr(sql).get(), rows.out(), &count, text.out(), &flag);
    }

    // The rows of a query that must succeed, each as its row's variant array.
    Variant Query(const std::wstring& sql, LONG& count) {
        // Check throws on a failed code, so a failing query ends the test with the host's message
        // instead of returning an empty result.
        Variant rows;
        Check(Execute(sql, rows, count), object);
        return rows;
    }
};

// Rows keyed by their document number (element 0), for the receivables query.
std::map<std::wstring, int> RowsByDocument(const VariantArray& rows) {
    // The map is ordered by the document text. Iterating it therefore yields document numbers in
    // character order, so "240135" comes before "FV240101" because '2' sorts before 'F'. A
    // repeated number keeps the index of its last row.
    std::map<std::wstring, int> byDocument;
    // Walks from the array's lower bound to its upper bound, inclusive, so the index matches what
    // At expects whatever the lower bound is.
    for (LONG i = rows.Lower(); i <= rows.Upper(); ++i)
        byDocument[VariantToText(VariantArray(rows.At(i)).At(0))] = i;
    return byDocument;
}

VARTYPE TypeAt(const VariantArray& rows, LONG row, LONG element) {
    return VariantArray(rows.At(row)).At(element).vt;
}

std::wstring TextAt(const VariantArray& rows, LONG row, LONG element) {
    const VARIANT& v = VariantArray(rows.At(row)).At(element);
    // Reads the length with SysStringLen, so the comparison covers the whole BSTR. A value that is
    // not text becomes a marker that no expected value matches.
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"(not a text)";
}

LONGLONG MoneyAt(const VariantArray& rows, LONG row, LONG element) {
    const VARIANT& v = VariantArray(rows.At(row)).At(element);
    // A wrong type is reported here. The value -1 is then returned so the caller's own comparison
    // also fails.
    EXPECT_EQ(v.vt, VT_CY);
    // The currency integer counts ten-thousandths, so 484000000 stands for 48400.0000.
    return v.vt == VT_CY ? v.cyVal.int64 : -1;
}

}  // namespace

// Runs against the configuration beside the DLL, since Registration removed the override variable.
TEST(DemoHost, ProfileInformation) {
    ComPtr<IVeskProfileInformation> profile = CoVeskProfileInformation::Create();
    VARIANT_BOOL valid = VARIANT_FALSE;
    Check(profile->ValidProfile(&valid), profile);
    EXPECT_EQ(valid, VARIANT_TRUE);
    Bstr server, user;
    Check(profile->ServerName(server.out()), profile);
    Check(profile->UserName(user.out()), profile);
    EXPECT_EQ(server.str(), L"VESK-DEMO");
    EXPECT_EQ(user.str(), L"demo");
    LONG type = -1;
    Check(profile->ConnectionType(&type), profile);
    EXPECT_EQ(type, 0);
}

// The session sink records exactly one message for the accepted login. Element 2 of the user
// record's values holds the display name.
TEST(DemoHost, LoginAcceptedAndRefused) {
    Connection demo;
    ComPtr<IVeskUser> user = demo.User();
    ASSERT_TRUE(user);
    ComPtr<IVeskRecord> record;
    Check(user->UserRecord(&record), user);
    Variant values;
    Check(record->Values(values.out()), record);
    EXPECT_EQ(VariantToText(VariantArray(values.get()).At(2)), L"Jana Nov\u00e1kov\u00e1");
    ASSERT_EQ(demo.messages.size(), 1u);
    EXPECT_EQ(demo.messages[0], L"U\u017eivatel Jana Nov\u00e1kov\u00e1 je p\u0159ihl\u00e1\u0161en.");

    struct Case {
        const wchar_t* login;
        const wchar_t* password;
        bool accepted;
    };
    // Each case builds its own Connection. A refused case must leave the session without a user
    // and with exactly one message, which holds the refusal word.
    const Case cases[] = {
        {L"DEMO", L"demo", true},   // the login name without regard to case
        {L"demo", L"DEMO", false},  // the password exactly
        {L"demo", L"", false},     {L"nikdo", L"demo", false}, {L"", L"", false},
    };
    for (const Case& c : cases) {
        Connection attempt(c.login, c.password);
        EXPECT_EQ(static_cast<bool>(attempt.User()), c.accepted) << Utf8(c.login) << " / " << Utf8(c.password);
        if (!c.accepted) {
            ASSERT_EQ(attempt.messages.size(), 1u);
            EXPECT_NE(attempt.messages[0].find(L"odm\u00edtnuto"), std::wstring::npos);
        }
    }

    // A refused login after a successful one leaves the session without a user.
    LONG byRef = 0;
    // The refused login returns success, which is why Check does not throw here. Its effect shows
    // only in the missing user.
    Check(demo.session->Login(Bstr(L"demo").get(), Bstr(L"x").get(), Bstr(L"").get(), 0, &byRef), demo.session);
    EXPECT_FALSE(demo.User());
    // An old user object no longer works for the session.
    VARIANT_BOOL opened = VARIANT_TRUE;
    // The user object fetched before the refusal now fails. The out flag, set to true beforehand,
    // is expected to be false afterwards, so the host clears it even on failure.
    EXPECT_NE(FailureText(user->OpenCompany(Bstr(L"ALFA").get(), &opened), user).find(L"p\u0159ihl\u00e1\u0161en"),
              std::wstring::npos);
    EXPECT_EQ(opened, VARIANT_FALSE);
}

TEST(DemoHost, CompanyListThroughTheProgramsCommaText) {
    Connection demo;
    Bstr text;
    LONG count = -1;
    LONG byRef = 0;
    ComPtr<IVeskUser> user = demo.User();
    // The host returns one comma text that alternates identifier and name. SplitCommaText must
    // undo its quoting, since "GAMA 3" holds a space and "Beta, s.r.o." holds a comma.
    Check(user->CompanyList(text.out(), 0, &count, &byRef), user);
    const std::vector<std::wstring> expected = {
        L"ALFA",    L"Stavebniny Alfa",
        L"BETA",    L"Beta, s.r.o.",
        L"GAMA 3",  L"Gama, v.o.s.",
        L"DELTA",   L"Delta Trans v likvidaci",
        L"ARCHIV",  L"Archiv 2019",
        L"EPSILON", L"Epsilon (po\u0161kozen\u00e1 data)",
        L"ZETA",    L"Zeta (kontrola \u0159\u00e1dk\u016f)",
    };
    // The count is of companies, not of texts: 7 pairs, that is 14 entries in expected.
    EXPECT_EQ(count, 7);  // the generated company is not listed without its count
    EXPECT_EQ(pelmora::SplitCommaText(text.str()), expected) << Utf8(text.str());

    // A user with no companies gets a zero count and an empty text, not a failure.
    Connection novak(L"novak", L"novak");
    user = novak.User();
    Check(user->CompanyList(text.out(), 0, &count, &byRef), user);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text.str(), L"");
}

TEST(DemoHost, OpenAndCloseAndTheirRefusals) {
    Connection demo;
    EXPECT_EQ(demo.OpenCompanyId(), L"(none)");
    ASSERT_TRUE(demo.Open(L"ALFA"));
    EXPECT_EQ(demo.OpenCompanyId(), L"ALFA");
    {
        // The company object is held across the Close below to check how it behaves once its
        // company is no longer open.
        ComPtr<IVeskCompany> company;
        ComPtr<IVeskUser> user = demo.User();
        Check(user->Company(&company), user);
        ComPtr<IVeskRecord> record;
        Check(company->CompanyRecord(&record), company);
        Variant values;
        Check(record->Values(values.out()), record);
        EXPECT_EQ(VariantToText(VariantArray(values.get()).At(2)), L"Stavebniny Alfa s.r.o.");
        ASSERT_TRUE(demo.Close());
        // The company object of a closed company refuses to answer.
        Bstr id;
        // The object outlives the closing, but its calls now fail with a description instead of
        // answering for a closed company.
        EXPECT_NE(FailureText(company->CompanyId(id.out()), company).find(L"nen\u00ed otev\u0159en"),
                  std::wstring::npos);
    }
    EXPECT_EQ(demo.OpenCompanyId(), L"(none)");
    // The expected messages below have no entry for this call. Closing with nothing open succeeds
    // without telling the sink anything.
    EXPECT_TRUE(demo.Close());  // nothing open: nothing stays open

    // Each refused open adds one message naming the identifier as given, such as "alfa" or "GAMA",
    // and leaves no company open.
    EXPECT_FALSE(demo.Open(L"ARCHIV"));  // refuses
    EXPECT_FALSE(demo.Open(L"alfa"));    // identifiers are exact
    EXPECT_FALSE(demo.Open(L"GAMA"));
    EXPECT_EQ(demo.OpenCompanyId(), L"(none)");
    ASSERT_TRUE(demo.Open(L"GAMA 3"));
    EXPECT_EQ(demo.OpenCompanyId(), L"GAMA 3");

    // One call gives two messages, the closing of Gama and then the opening of Delta, in that
    // order in expected.
    ASSERT_TRUE(demo.Open(L"DELTA"));  // closes GAMA 3 first
    EXPECT_FALSE(demo.Close());        // refuses
    EXPECT_EQ(demo.OpenCompanyId(), L"DELTA");

    const std::vector<std::wstring> expected = {
        L"U\u017eivatel Jana Nov\u00e1kov\u00e1 je p\u0159ihl\u00e1\u0161en.",
        L"Firma Stavebniny Alfa je otev\u0159ena.",
        L"Firma Stavebniny Alfa je zav\u0159ena.",
        L"Firmu Archiv 2019 nelze otev\u0159\u00edt.",
        L"Firmu alfa nelze otev\u0159\u00edt.",
        L"Firmu GAMA nelze otev\u0159\u00edt.",
        L"Firma Gama, v.o.s. je otev\u0159ena.",
        L"Firma Gama, v.o.s. je zav\u0159ena.",
        L"Firma Delta Trans v likvidaci je otev\u0159ena.",
        L"Firmu Delta Trans v likvidaci nelze zav\u0159\u00edt: prob\u00edh\u00e1 uz\u00e1v\u011brka.",
    };
    EXPECT_EQ(demo.messages, expected);

    // The logout closes even a company that refuses to be closed.
    LONG out = -1;
    // Logout overrides DELTA's refusal, so the last two messages are the company's closing and
    // then the user's logout.
    Check(demo.session->Logout(&out), demo.session);
    EXPECT_FALSE(demo.User());
    ASSERT_GE(demo.messages.size(), 2u);
    EXPECT_EQ(demo.messages[demo.messages.size() - 2], L"Firma Delta Trans v likvidaci je zav\u0159ena.");
    EXPECT_EQ(demo.messages.back(), L"U\u017eivatel Jana Nov\u00e1kov\u00e1 je odhl\u00e1\u0161en.");
}

// put_Active succeeds even when it has no effect. Without an open company the object stays
// inactive, and ExecuteSql then fails and sets count to 0.
TEST(DemoHost, ActiveOnlyWithACompanyOpen) {
    Connection demo;
    Business business(demo);
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    EXPECT_FALSE(business.Active());
    Variant rows;
    LONG count = -1;
    EXPECT_NE(FailureText(business.Execute(pelmora::kCompanyQuery, rows, count), business.object)
                  .find(L"nen\u00ed aktivn\u00ed"),
              std::wstring::npos);
    EXPECT_EQ(count, 0);

    ASSERT_TRUE(demo.Open(L"ALFA"));
    // Activation is not kept for later. It must be asked again once a company is open.
    EXPECT_FALSE(business.Active());  // activated before the company was open
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    EXPECT_TRUE(business.Active());
    ASSERT_TRUE(demo.Close());
    // Closing the company ends activation, and reopening the same company does not bring it back.
    EXPECT_FALSE(business.Active());
    ASSERT_TRUE(demo.Open(L"ALFA"));
    EXPECT_FALSE(business.Active());  // another opening of the same company
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    EXPECT_TRUE(business.Active());
    Check(business.object->put_Active(VARIANT_FALSE), business.object);
    EXPECT_FALSE(business.Active());
}

// Uses the configuration beside the DLL, where ALFA has 29 open receivables.
TEST(DemoHost, TheReceivablesQueryOnTheDemoData) {
    Connection demo;
    ASSERT_TRUE(demo.Open(L"ALFA"));
    Business business(demo);
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    LONG count = 0;
    Variant result = business.Query(pelmora::kReceivablesQuery, count);
    VariantArray rows(result.get());
    ASSERT_EQ(count, 29);
    // The outer array starts at 0, which TextAt and TypeAt rely on when given row 0 directly.
    ASSERT_EQ(rows.Lower(), 0);
    ASSERT_EQ(rows.Count(), 29);

    // The columns in the query's order, each name after its value.
    const wchar_t* names[] = {L"TROJDOKLAD",
                              L"VAR_SYMBOL",
                              L"KON_SYMBOL",
                              L"DATUM_VYSTAVENI",
                              L"DPH_DATUM",
                              L"DATUM_SPLATNOSTI",
                              L"MENA_CASTKA",
                              L"PLATIT_CASTKA",
                              L"MENA_ZKRATKA",
                              L"NAZEV_PRIJEMCE",
                              L"ICO_PRIJEMCE",
                              L"BANKOVNI_UCET_PRIJEMCE",
                              L"BANKOVNI_KOD_PRIJEMCE",
                              L"MISTO_PRIJEMCE"};
    VariantArray first(rows.At(0));
    ASSERT_EQ(first.Count(), 28);
    // Each row holds 14 value and name pairs, so the name of column k sits at element 2k+1: k 0
    // gives element 1, TROJDOKLAD.
    for (LONG k = 0; k < 14; ++k)
        EXPECT_EQ(TextAt(rows, 0, 2 * k + 1), names[k]) << k;

    // Receivables with something left to pay, and nothing else: fully paid, overpaid, payables,
    // a credit note, 0.0005 left and a receivable without a payment record are missing.
    std::map<std::wstring, int> byDocument = RowsByDocument(rows);
    std::vector<std::wstring> documents;
    // Collected from the sorted map, so expected must be written in character order.
    for (const auto& [document, row] : byDocument)
        documents.push_back(document);
    const std::vector<std::wstring> expected = {
        L"240135",    L"FV240101",  L"FV240102",  L"FV240103",  L"FV240104", L"FV240105", L"FV240106",  L"FV240107",
        L"FV240108",  L"FV240109",  L"FV240110",  L"FV240111",  L"FV240112", L"FV240113", L"FV240114",  L"FV240115",
        L"FV240116",  L"FV240131",  L"FV240134",  L"FV240136A", L"FV240138", L"FV240140", L"FVE240021", L"FVE240022",
        L"FVE240023", L"FVE240024", L"FVE240039", L"OP240001",  L"OP240002",
    };
    EXPECT_EQ(documents, expected);

    // Types as a SQL Server host hands them over.
    const int r = byDocument[L"FV240101"];
    EXPECT_EQ(TypeAt(rows, r, 0), VT_BSTR);
    EXPECT_EQ(TextAt(rows, r, 2), L"240101");
    EXPECT_EQ(TextAt(rows, r, 4), L"0308");
    for (LONG e : {6, 8, 10})
        EXPECT_EQ(TypeAt(rows, r, e), VT_DATE) << e;
    EXPECT_EQ(VariantToText(VariantArray(rows.At(r)).At(6)).empty(), false);
    SYSTEMTIME issued = {};
    ASSERT_TRUE(VariantTimeToSystemTime(VariantArray(rows.At(r)).At(6).date, &issued));
    // Packs the date into one number for comparison: 2024*10000 + 9*100 + 2 = 20240902.
    EXPECT_EQ(issued.wYear * 10000 + issued.wMonth * 100 + issued.wDay, 20240902);
    EXPECT_EQ(MoneyAt(rows, r, 12), 484000000);
    EXPECT_EQ(MoneyAt(rows, r, 14), 484000000);
    EXPECT_EQ(TextAt(rows, r, 16), L"CZK");
    EXPECT_EQ(TextAt(rows, r, 18), L"Stavby Nov\u00e1k, s.r.o.");
    EXPECT_EQ(TextAt(rows, r, 20), L"27082440");
    // Customers' bank connection: ascending PRIMARNI, then UID.
    EXPECT_EQ(TextAt(rows, r, 22), L"1234567890");
    EXPECT_EQ(TextAt(rows, r, 24), L"0800");
    EXPECT_EQ(TextAt(rows, r, 26), L"Brno");
    EXPECT_EQ(TextAt(rows, byDocument[L"FV240102"], 22), L"5566778899");
    EXPECT_EQ(TextAt(rows, byDocument[L"FV240102"], 18), L"Pek\u00e1rna \"U Zlat\u00e9ho klasu\" a.s.");

    // Partly paid, in crowns and in euros; the 0.001 limit.
    EXPECT_EQ(MoneyAt(rows, byDocument[L"FV240113"], 14), 210000000);
    // 332745000 ten-thousandths is 33274.5 still to pay, a partly paid receivable in crowns.
    EXPECT_EQ(MoneyAt(rows, byDocument[L"FV240115"], 14), 332745000);
    // In euros the total is 1225 and 725 is left to pay.
    EXPECT_EQ(MoneyAt(rows, byDocument[L"FVE240022"], 12), 12250000);
    EXPECT_EQ(MoneyAt(rows, byDocument[L"FVE240022"], 14), 7250000);
    EXPECT_EQ(TextAt(rows, byDocument[L"FVE240022"], 16), L"EUR");
    // Twenty ten-thousandths is 0.002. That is above the 0.001 limit, so the row stays, while a
    // 0.0005 remainder leaves the list.
    EXPECT_EQ(MoneyAt(rows, byDocument[L"FV240131"], 14), 20);  // 0.002 left

    // NULLs: no VAT date, no constant symbol, no IČO, no bank connection, no customer, no currency.
    EXPECT_EQ(TypeAt(rows, byDocument[L"OP240001"], 8), VT_NULL);
    EXPECT_EQ(TypeAt(rows, byDocument[L"FV240104"], 4), VT_NULL);
    EXPECT_EQ(TypeAt(rows, byDocument[L"FV240104"], 20), VT_NULL);
    EXPECT_EQ(TypeAt(rows, byDocument[L"FV240103"], 22), VT_NULL);
    EXPECT_EQ(TypeAt(rows, byDocument[L"FV240103"], 24), VT_NULL);
    EXPECT_EQ(TextAt(rows, byDocument[L"FV240103"], 18),
              L"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148 \u2013 jezdeck\u00fd klub, z.s.");
    for (LONG e : {18, 20, 22, 24, 26})
        EXPECT_EQ(TypeAt(rows, byDocument[L"OP240002"], e), VT_NULL) << e;
    EXPECT_EQ(TypeAt(rows, byDocument[L"FV240134"], 16), VT_NULL);

    // A business message after the query.
    ASSERT_EQ(business.messages.size(), 1u);
    // One business message follows a successful query. It carries the row count and the table
    // name, and property and business are empty.
    EXPECT_EQ(business.messages[0], L"2|3|Dotaz vr\u00e1til \u0159\u00e1dk\u016f: 29||ZavazekPohledavka|");
}

TEST(DemoHost, TheCompanyQueryOnTheDemoData) {
    struct Case {
        const wchar_t* company;
        const wchar_t* ico;
        const wchar_t* name;
        const wchar_t* account;  // null: no bank connection
        const wchar_t* bank;
        LONG receivables;
    };
    const Case cases[] = {
        // Own bank connection: descending PRIMARNI, then ascending UID.
        {L"ALFA", L"25461234", L"Stavebniny Alfa s.r.o.", L"2701554433", L"2010", 29},
        {L"BETA", L"63998530", L"Beta obchodn\u00ed, s.r.o.", L"35-4455667788", L"0100", 0},
        {L"GAMA 3", L"04511247", L"Gama, v.o.s.", nullptr, nullptr, 4},
        {L"ZETA", L"08812345", L"Zeta sklo a keramika s.r.o.", L"2801234567", L"2010", 21},
    };
    // Each case has its own Connection and Business, so nothing carries over from the company
    // before. The receivables count is checked before the company query, and count is reused for
    // both.
    for (const Case& c : cases) {
        Connection demo;
        ASSERT_TRUE(demo.Open(c.company));
        Business business(demo);
        Check(business.object->put_Active(VARIANT_TRUE), business.object);
        LONG count = -1;
        Variant receivables = business.Query(pelmora::kReceivablesQuery, count);
        EXPECT_EQ(count, c.receivables) << Utf8(c.company);
        EXPECT_EQ(VariantArray(receivables.get()).Count(), c.receivables);
        Variant result = business.Query(pelmora::kCompanyQuery, count);
        ASSERT_EQ(count, 1);
        VariantArray rows(result.get());
        EXPECT_EQ(TextAt(rows, 0, 0), c.ico);
        EXPECT_EQ(TextAt(rows, 0, 2), c.name);
        // A null account marks a company with no bank connection; then both elements must be
        // VT_NULL, not empty text.
        if (c.account) {
            EXPECT_EQ(TextAt(rows, 0, 4), c.account) << Utf8(c.company);
            EXPECT_EQ(TextAt(rows, 0, 6), c.bank);
        } else {
            EXPECT_EQ(TypeAt(rows, 0, 4), VT_NULL);
            EXPECT_EQ(TypeAt(rows, 0, 6), VT_NULL);
        }
    }
}

// ZETA's receivables carry what the check before sending looks for, each value as the host hands
// it over: texts that the export would cut or refuse, an amount with three decimals, a zero and a
// negative amount that the list still shows, a due date long past, a missing VS and IČO.
TEST(DemoHost, TheRowCheckCasesOfZeta) {
    Connection demo;
    ASSERT_TRUE(demo.Open(L"ZETA"));
    Business business(demo);
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    LONG count = 0;
    Variant result = business.Query(pelmora::kReceivablesQuery, count);
    VariantArray rows(result.get());
    ASSERT_EQ(count, 21);
    std::map<std::wstring, int> byDocument = RowsByDocument(rows);

    struct Text {
        const wchar_t* document;
        LONG element;
        const wchar_t* value;  // null: NULL
    };
    const Text texts[] = {
        {L"FV260111", 2, L"1234567890123456789012345"},
        {L"FV260112", 2, nullptr},
        {L"FV260113", 2, L"2024/15"},
        {L"FV260114", 4, L"12345678901"},
        {L"FV260115", 20, L"CZ27082440"},
        {L"FV260116", 20, L"123456789"},
        {L"FV260117", 22, L"CZ6508000000192000145399"},
        {L"FV260118", 26, L"\u0398\u03b5\u03c3\u03c3\u03b1\u03bb\u03bf\u03bd\u03af\u03ba\u03b7"},
        {L"FV260124", 20, nullptr},
        {L"FV260125", 2, L"260125"},
        {L"FV260126", 2, L"260125"},
        {L"FV260101", 18, L"Ostravsk\u00e9 sklo a.s."},
        {L"FV260102", 18, L"\u010cesk\u00e1 keramika s.r.o."},
    };
    for (const Text& t : texts) {
        // Checked before indexing, because the map's operator[] would insert a missing document
        // with row 0 and test the wrong row.
        ASSERT_EQ(byDocument.count(t.document), 1u) << Utf8(t.document);
        const int r = byDocument[t.document];
        if (t.value)
            EXPECT_EQ(TextAt(rows, r, t.element), t.value) << Utf8(t.document) << " " << t.element;
        else
            EXPECT_EQ(TypeAt(rows, r, t.element), VT_NULL) << Utf8(t.document) << " " << t.element;
    }
    // The same customer for the same VS.
    EXPECT_EQ(TextAt(rows, byDocument[L"FV260125"], 18), TextAt(rows, byDocument[L"FV260126"], 18));

    struct Money {
        const wchar_t* document;
        LONGLONG total;  // 1/10000
        LONGLONG left;
    };
    const Money amounts[] = {
        {L"FV260119", 12345670, 12345670},    // three decimals
        {L"FV260121", 0, 0},                  // zero
        {L"DV260122", -12100000, -12100000},  // a credit note
        {L"FV260106", 151250000, 100000000},  // a clean one, partly paid
    };
    for (const Money& m : amounts) {
        ASSERT_EQ(byDocument.count(m.document), 1u) << Utf8(m.document);
        EXPECT_EQ(MoneyAt(rows, byDocument[m.document], 12), m.total) << Utf8(m.document);
        EXPECT_EQ(MoneyAt(rows, byDocument[m.document], 14), m.left) << Utf8(m.document);
    }

    SYSTEMTIME due = {};
    // Element 10 is the due date. The packed value 20010331 is the due date long past that the row
    // check looks for.
    ASSERT_TRUE(VariantTimeToSystemTime(VariantArray(rows.At(byDocument[L"FV010123"])).At(10).date, &due));
    EXPECT_EQ(due.wYear * 10000 + due.wMonth * 100 + due.wDay, 20010331);
}

// EPSILON's database lacks a table the receivables query joins. SQLite's message must reach the
// caller through the program's check.
TEST(DemoHost, AFailingStatementsErrorTextReachesTheCaller) {
    Connection demo;
    ASSERT_TRUE(demo.Open(L"EPSILON"));
    Business business(demo);
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    Variant rows;
    LONG count = -1;
    const HRESULT hr = business.Execute(pelmora::kReceivablesQuery, rows, count);
    EXPECT_NE(FailureText(hr, business.object).find(L"no such table: ZavazekPohledavkaVazba"), std::wstring::npos);
    // A failed statement leaves count at 0 and rows empty, and sends no business message.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rows.get().vt, VT_EMPTY);
    EXPECT_TRUE(business.messages.empty());

    // A statement that the rewriting refuses, and one that SQLite does not understand.
    EXPECT_NE(FailureText(business.Execute(L"SELECT TOP 10 PERCENT * FROM FirmaSet", rows, count), business.object)
                  .find(L"PERCENT"),
              std::wstring::npos);
    EXPECT_NE(FailureText(business.Execute(L"SELEC 1", rows, count), business.object).find(L"syntax error"),
              std::wstring::npos);
    // The object still works afterwards.
    business.Query(pelmora::kCompanyQuery, count);
    EXPECT_EQ(count, 1);
}

// DELTA makes the host ask through the prompt sink before loading receivables. The refused object
// is in its own scope, so its sinks go before the second object is made.
TEST(DemoHost, AQuestionAskedWhileLoading) {
    Connection demo;
    ASSERT_TRUE(demo.Open(L"DELTA"));
    {
        Business refused(demo);
        refused.answer = IDNO;
        Check(refused.object->put_Active(VARIANT_TRUE), refused.object);
        Variant rows;
        LONG count = -1;
        // With IDNO the call fails, and the whole message is the cancellation text, with nothing
        // added by the check.
        EXPECT_EQ(FailureText(refused.Execute(pelmora::kReceivablesQuery, rows, count), refused.object),
                  L"Na\u010d\u00edt\u00e1n\u00ed pohled\u00e1vek firmy v likvidaci bylo zru\u0161eno.");
        ASSERT_EQ(refused.questions.size(), 1u);
        EXPECT_EQ(refused.questions[0],
                  L"36|Vesk|Firma je v likvidaci. Chcete p\u0159esto na\u010d\u00edst jej\u00ed pohled\u00e1vky?");
    }
    Business accepted(demo);
    Check(accepted.object->put_Active(VARIANT_TRUE), accepted.object);
    LONG count = -1;
    // The default IDYES lets the load go on, giving DELTA's two receivables.
    accepted.Query(pelmora::kReceivablesQuery, count);
    EXPECT_EQ(count, 2);
    accepted.Query(pelmora::kCompanyQuery, count);
    // The second query, on the same object, does not ask again.
    EXPECT_EQ(accepted.questions.size(), 1u);  // asked once per loading object
}

// A session that the host ends by itself after a number of calls, and a server that dies at a
// given call: its objects then answer with the code alone, as COM's proxies do, and a session
// made afterwards (a restarted server) works.
TEST(DemoHost, SessionsThatEndOrDie) {
    // Both blocks share this user and single company. Each block adds its own session section in
    // front of them.
    const std::string users =
        "[user]\nlogin = demo\npassword = demo\nname = Jana\n"
        "[company]\nid = A\ndatabase = a.db\n";
    {
        // SetEvents, SetSessionFlag and Login are calls 1 to 3.
        TemporaryConfig config("[session]\nlogout = Konec {user}\nend-after-calls = 5\n" + users);
        Connection demo;
        ComPtr<IVeskUser> user = demo.User();  // 4
        ASSERT_TRUE(user);
        Bstr list;
        LONG count = 0, byRef = 0;
        // Call 5, the last the session answers, and the session sink is still silent after it.
        Check(user->CompanyList(list.out(), 0, &count, &byRef), user);  // 5
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(demo.messages.empty());
        // Call 6 finds the session already ended. User succeeds with no user, and the logout
        // message is filled with the user's name: "Konec {user}" becomes "Konec Jana".
        EXPECT_FALSE(demo.User());  // ended before the 6th
        EXPECT_EQ(demo.messages, std::vector<std::wstring>{L"Konec Jana"});
        ComPtr<IVeskRecord> record;
        EXPECT_EQ(FailureText(user->UserRecord(&record), user),
                  L"U\u017eivatel u\u017e nen\u00ed p\u0159ihl\u00e1\u0161en.");
        LONG out = 0;
        // Logging out of a session that already ended still succeeds.
        Check(demo.session->Logout(&out), demo.session);
    }
    {
        // RPC_S_SERVER_UNAVAILABLE is 1722, or 0x6BA, and HRESULT_FROM_WIN32 makes that
        // 0x800706BA, the value given as dead-error in the configuration.
        const HRESULT dead = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
        TemporaryConfig config("[session]\ndead-from-call = 5\ndead-error = 0x800706BA\n" + users);
        Connection demo;
        ComPtr<IVeskUser> user = demo.User();  // 4
        ASSERT_TRUE(user);
        Bstr list;
        LONG count = 0, byRef = 0;
        // The fifth call is the first to answer with the configured code. Every later call on the
        // session's objects returns it too.
        EXPECT_EQ(user->CompanyList(list.out(), 0, &count, &byRef), dead);
        // With no error object behind the code, the program's check falls back to the system's
        // message for the code.
        EXPECT_EQ(FailureText(user->CompanyList(list.out(), 0, &count, &byRef), user), pelmora::SystemMessage(dead));
        ComPtr<IVeskUser> again;
        EXPECT_EQ(demo.session->User(&again), dead);
        LONG out = 0;
        EXPECT_EQ(demo.session->Logout(&out), dead);

        // A session made after the dead one works again, so the death stays with the first
        // session.
        Connection restarted;
        ComPtr<IVeskUser> fresh = restarted.User();
        ASSERT_TRUE(fresh);
        Check(fresh->CompanyList(list.out(), 0, &count, &byRef), fresh);
        EXPECT_EQ(count, 1);
        Check(restarted.session->Logout(&out), restarted.session);
    }
}

TEST(DemoHost, AMalformedConfigurationIsAnErrorNotACrash) {
    {
        // The third line, "connection = SQL", is rejected. The message must begin with the
        // configuration path and that line number, which rfind at position 0 checks.
        TemporaryConfig config("[profile]\nvalid = yes\nconnection = SQL\n");
        ComPtr<IVeskProfileInformation> profile = CoVeskProfileInformation::Create();
        VARIANT_BOOL valid = VARIANT_TRUE;
        const std::wstring text = FailureText(profile->ValidProfile(&valid), profile);
        EXPECT_EQ(text.rfind(config.Path() + L", \u0159\u00e1dek 3: ", 0), 0u) << Utf8(text);

        ComPtr<IVeskSession> session = CoVeskSession::CreateRemote(L"");
        LONG byRef = 0;
        EXPECT_NE(
            FailureText(session->Login(Bstr(L"demo").get(), Bstr(L"demo").get(), Bstr(L"").get(), 0, &byRef), session)
                .find(L"\u0159\u00e1dek 3"),
            std::wstring::npos);
        ComPtr<IVeskUser> user;
        // The failed login leaves the session without a user instead of a half-made one.
        Check(session->User(&user), session);
        EXPECT_FALSE(user);
    }
    {
        // The file is written and then deleted at once, so the variable names a file that is
        // missing. The login failure must then mention that path.
        TemporaryConfig config("", L"config.ini");
        DeleteFileW(config.Path().c_str());
        ComPtr<IVeskSession> session = CoVeskSession::CreateRemote(L"");
        LONG byRef = 0;
        EXPECT_NE(
            FailureText(session->Login(Bstr(L"demo").get(), Bstr(L"demo").get(), Bstr(L"").get(), 0, &byRef), session)
                .find(config.Path()),
            std::wstring::npos);
    }
}

TEST(DemoHost, AGeneratedCompany) {
    // The host expands ${PELMORA_TEST_N} from the environment both in the database name and in the
    // number of generated receivables: 250 gives velka-250.db with 250 rows.
    const std::string body =
        "[user]\nlogin = demo\npassword = demo\n[company]\nid = VELKA\ndatabase = velka-${PELMORA_TEST_N}.db\n"
        "generate = ${PELMORA_TEST_N}\n";
    SetEnvironmentVariableW(L"PELMORA_TEST_N", L"250");
    TemporaryConfig config(body);
    const std::wstring database = config.Folder() + L"\\velka-250.db";
    // Removed first, so the count below comes from a fresh generation, not from a file an earlier
    // run left behind.
    DeleteFileW(database.c_str());
    {
        Connection demo;
        ASSERT_TRUE(demo.Open(L"VELKA"));
        Business business(demo);
        Check(business.object->put_Active(VARIANT_TRUE), business.object);
        LONG count = -1;
        business.Query(pelmora::kReceivablesQuery, count);
        EXPECT_EQ(count, 250);
        ASSERT_TRUE(demo.Close());
    }
    // The generated database stays on disk after the company is closed.
    EXPECT_NE(GetFileAttributesW(database.c_str()), INVALID_FILE_ATTRIBUTES);
    SetEnvironmentVariableW(L"PELMORA_TEST_N", nullptr);
    {
        // With the variable gone the company is neither listed nor opened, even though its
        // database file exists.
        Connection demo;  // without the count the company is not listed and does not open
        Bstr text;
        LONG count = -1, byRef = 0;
        ComPtr<IVeskUser> user = demo.User();
        Check(user->CompanyList(text.out(), 0, &count, &byRef), user);
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(demo.Open(L"VELKA"));
    }
    DeleteFileW(database.c_str());
}

// A company reached through a connection string of its own gets the statements unchanged.
TEST(DemoHost, ACompanyBehindAnOdbcConnectionString) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // wine_get_unix_file_name is looked up at run time in kernel32. The connection string needs
    // the file's Unix path, since the SQLite driver opens it by that name.
    auto toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    ASSERT_NE(toUnix, nullptr);
    char* alfa = toUnix((ExeFolder() + L"\\alfa.db").c_str());
    ASSERT_NE(alfa, nullptr);
    TemporaryConfig config("[user]\nlogin = demo\npassword = demo\n[company]\nid = A\nodbc = DRIVER=SQLite3;Database=" +
                           std::string(alfa) + "\n");
    // The Unix name is returned on the process heap and freed here, once it has been copied into
    // the configuration.
    HeapFree(GetProcessHeap(), 0, alfa);
    Connection demo;
    ASSERT_TRUE(demo.Open(L"A"));
    Business business(demo);
    Check(business.object->put_Active(VARIANT_TRUE), business.object);
    LONG count = -1;
    Variant rows = business.Query(L"SELECT NAZEV FROM FirmaSet", count);
    EXPECT_EQ(count, 1);
    // Statements for a company with its own connection string are not rewritten, so the company
    // query's TOP reaches SQLite and fails.
    EXPECT_FALSE(SUCCEEDED(business.Execute(pelmora::kCompanyQuery, rows, count)));  // TOP reaches SQLite
}

// Each object answers its interface and IDispatch with one part, ISupportErrorInfo for that
// interface, IUnknown with one identity, and nothing else.
TEST(DemoHost, ObjectsAnswerTheirInterfacesAndNoOthers) {
    Connection demo;
    ASSERT_TRUE(demo.Open(L"ALFA"));
    Business business(demo);
    ComPtr<IVeskCompany> company;
    // The user object is a temporary that the check does not use; its failure would be reported
    // through the session's error information.
    Check(demo.User()->Company(&company), demo.session);
    ASSERT_NE(company, nullptr);
    struct Case {
        const char* name;
        IUnknown* object;  // the object's own interface
        IID iid;
    };
    const Case cases[] = {
        {"session", demo.session.Get(), __uuidof(IVeskSession)},
        {"company", company.Get(), __uuidof(IVeskCompany)},
        {"business", business.object.Get(), __uuidof(IVeskBusiness)},
    };
    for (const Case& c : cases) {
        // Asking for the object's own interface, IDispatch or IUnknown must return the very
        // pointer held, so all three share one identity.
        for (const IID& same : {c.iid, IID_IDispatch, IID_IUnknown}) {
            ComPtr<IUnknown> answer;
            ASSERT_EQ(c.object->QueryInterface(same, reinterpret_cast<void**>(answer.GetAddressOf())), S_OK) << c.name;
            EXPECT_EQ(answer.Get(), c.object) << c.name;
        }
        ComPtr<ISupportErrorInfo> support;
        ASSERT_EQ(c.object->QueryInterface(IID_PPV_ARGS(&support)), S_OK) << c.name;
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(c.iid), S_OK) << c.name;
        // Error information is declared only for the object's own interface, so an unrelated one
        // gives S_FALSE.
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(__uuidof(IVeskUser)), S_FALSE) << c.name;
        for (const IID& other : {__uuidof(IVeskUser), __uuidof(IVeskSessionEvents), IID_IClassFactory}) {
            // Set to a non-null value first, so the check below shows that the host cleared the
            // out pointer on refusal.
            void* out = reinterpret_cast<void*>(1);
            EXPECT_EQ(c.object->QueryInterface(other, &out), E_NOINTERFACE) << c.name;
            EXPECT_EQ(out, nullptr) << c.name;
        }
    }
}

// Every object goes with its last reference: once the program has let all of them go, the
// server may be unloaded.
TEST(DemoHost, ObjectsGoWithTheirLastReference) {
    // The DLL is already loaded by Registration, so GetModuleHandleW finds the same module the
    // objects come from.
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"VeskDemoHost.dll"), "DllCanUnloadNow")));
    ASSERT_NE(canUnload, nullptr);
    {
        Connection demo;
        ASSERT_TRUE(demo.Open(L"ALFA"));
        EXPECT_EQ(demo.OpenCompanyId(), L"ALFA");  // through a user and a company object
        Business business(demo);
        ComPtr<IVeskRecord> record;
        Check(demo.User()->UserRecord(&record), demo.session);
        // Connection, Business and the record hold references, so the server must refuse to
        // unload.
        EXPECT_EQ(canUnload(), S_FALSE);  // objects alive
    }
    // Leaving the scope releases the record, the business object and the connection. Any object
    // the host still held would keep this at S_FALSE.
    EXPECT_EQ(canUnload(), S_OK);
}

// Calls at placeholder slots and with null out-pointers fail with a description.
TEST(DemoHost, UnknownCallsAndBadArgumentsFailWithADescription) {
    Connection demo;
    // Slot 8 of IVeskSession has no operation. The call fails with a text naming the slot and the
    // interface instead of a bare code.
    EXPECT_EQ(FailureText(demo.session->Reserved8(), demo.session),
              L"Operace na pozici 8 rozhran\u00ed IVeskSession n\u00e1hradn\u00ed server Vesk neposkytuje.");
    ComPtr<IVeskUser> user = demo.User();
    EXPECT_FALSE(FailureText(user->OpenCompany(Bstr(L"ALFA").get(), nullptr), user).empty());
    Business business(demo);
    EXPECT_EQ(FailureText(business.object->Reserved39(), business.object),
              L"Operace na pozici 39 rozhran\u00ed IVeskBusiness n\u00e1hradn\u00ed server Vesk neposkytuje.");
    // A null session to attach, and null out-pointers to ExecuteSql, must fail with some
    // description; only a non-empty text is required.
    EXPECT_FALSE(FailureText(business.object->AttachSession(nullptr), business.object).empty());
    LONG count = 0;
    EXPECT_FALSE(FailureText(business.object->ExecuteSql(Bstr(L"SELECT 1").get(), nullptr, &count, nullptr, nullptr),
                             business.object)
                     .empty());
    // The sinks are the program's; the host's objects offer no type information.
    UINT types = 1;
    Check(business.object->GetTypeInfoCount(&types), business.object);
    EXPECT_EQ(types, 0u);
}
