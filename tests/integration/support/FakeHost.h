#pragma once
// Recording fakes of the host's automation objects, for in-process tests. Every call that a
// fake receives is appended to a CallLog shared by the fakes of one test (so the order of calls
// across objects can be checked), with its in-arguments as text. A method can be made to fail,
// with or without COM error information, and can run a hook while it is inside the call
// (for events that the host sends during a call).
//
//   using namespace pelmora::test;
//   auto log = std::make_shared<CallLog>();
//   auto session = Make<FakeSession>(log);
//   session->loginUser = Make<FakeUser>(log);
//   ClassRegistration reg(CLSID_CoVeskSession, session.Get());
//   ... code under test ...
//   EXPECT_EQ(log->Lines(), (std::vector<std::wstring>{L"Session.SetEvents(sink)", ...}));
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ComObject.h"
#include "host/ComUtil.h"
#include "host/VeskManager_TLB.h"
#include "host/VeskProfileInfo_TLB.h"
#include "host/VeskProfile_TLB.h"

namespace pelmora::test {

using Microsoft::WRL::ComPtr;

struct Call {
    std::wstring object;             // the fake's name: "Session", "User", ...
    std::wstring method;             // "Login"
    std::vector<std::wstring> args;  // in-arguments as text; out-arguments are not listed
    std::wstring ToString() const;   // "Session.Login(adam, heslo, srv, 0, 0)"
};

class CallLog {
public:
    void Add(Call call) { calls_.push_back(std::move(call)); }
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<std::wstring> Lines() const;    // every call's ToString()
    std::vector<std::wstring> Methods() const;  // "Session.Login", without arguments
    void Clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
};

// Argument texts as the fakes log them.
std::wstring ArgText(BSTR text);  // the text itself; "<null>" for a null BSTR
std::wstring ArgText(LONG value);
std::wstring ArgBool(VARIANT_BOOL value);     // "true" (-1), "false" (0), else the number
std::wstring ArgObject(const IUnknown* obj);  // "null" or "object"

// A value in a fake variant array.
struct Value {
    enum class Kind { Null, Empty, Text, Number, Integer, Currency, Date };
    Kind kind = Kind::Empty;
    std::wstring text;
    double number = 0;    // Number and Date (OLE date)
    LONGLONG scaled = 0;  // Integer; Currency in ten-thousandths

    static Value Null() { return Of(Kind::Null); }
    static Value Empty() { return Of(Kind::Empty); }
    static Value Text(std::wstring t) {
        Value v = Of(Kind::Text);
        v.text = std::move(t);
        return v;
    }
    static Value Number(double d) {
        Value v = Of(Kind::Number);
        v.number = d;
        return v;
    }
    static Value Integer(LONG i) {
        Value v = Of(Kind::Integer);
        v.scaled = i;
        return v;
    }
    static Value Currency(LONGLONG tenThousandths) {
        Value v = Of(Kind::Currency);
        v.scaled = tenThousandths;
        return v;
    }
    static Value Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

private:
    static Value Of(Kind kind) {
        Value v;
        v.kind = kind;
        return v;
    }
};

// Writes value into *out (which must be empty or initialised).
void ToVariant(const Value& value, VARIANT* out);
// A VT_ARRAY|VT_VARIANT from `lower` with the given elements.
void MakeVariantArray(const std::vector<Value>& elements, VARIANT* out, LONG lower = 0);

// The shared part of every fake: a COM object (host/ComObject.h) with an IDispatch that
// implements nothing, ISupportErrorInfo for its own interface, recording and configured failures.
template <class Itf>
class FakeObject : public ComObject<FakeObject<Itf>, Itf, ISupportErrorInfo> {
    using Base = ComObject<FakeObject<Itf>, Itf, ISupportErrorInfo>;

public:
    FakeObject(std::wstring name, std::shared_ptr<CallLog> log) : name_(std::move(name)), log_(std::move(log)) {}
    virtual ~FakeObject() = default;

    // The next calls of `method` fail with hr. A non-empty description is set as COM error
    // information (what a real server does), read by the program through ISupportErrorInfo.
    void Fail(const std::wstring& method, HRESULT hr, std::wstring description = {}) {
        failures_[method] = {hr, std::move(description)};
    }
    void Succeed(const std::wstring& method) { failures_.erase(method); }
    // Runs `hook` inside every call of `method`, after recording it and before answering.
    void During(const std::wstring& method, std::function<void()> hook) { hooks_[method] = std::move(hook); }
    // false: the object does not offer ISupportErrorInfo at all.
    bool offerErrorInfo = true;

    LONG RefCount() const { return this->References(); }
    const std::wstring& Name() const { return name_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(ISupportErrorInfo) && !offerErrorInfo)
            return QueryInterfaceTable(this, {}, iid, out);  // as for any interface it lacks
        return Base::QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == __uuidof(Itf) ? S_OK : S_FALSE;
    }

protected:
    // The placeholder slots (PELMORA_RESERVED_SLOT): recorded as "ReservedN", answered with
    // E_NOTIMPL (or the configured failure).
    HRESULT ReservedSlot(REFIID, const wchar_t*, int slot) {
        HRESULT hr = Enter((L"Reserved" + std::to_wstring(slot)).c_str());
        return FAILED(hr) ? hr : E_NOTIMPL;
    }

    // Records the call, runs its hook, and answers the failure configured for it or S_OK.
    // A failure clears the thread's error information or sets the configured description.
    HRESULT Enter(const wchar_t* method, std::vector<std::wstring> args = {}) {
        log_->Add({name_, method, std::move(args)});
        if (auto hook = hooks_.find(method); hook != hooks_.end() && hook->second) {
            auto run = hook->second;  // the hook may replace itself
            run();
        }
        auto failure = failures_.find(method);
        if (failure == failures_.end())
            return S_OK;
        SetErrorInfo(0, nullptr);
        if (!failure->second.description.empty()) {
            ComPtr<ICreateErrorInfo> create;
            if (SUCCEEDED(CreateErrorInfo(&create))) {
                create->SetGUID(__uuidof(Itf));
                create->SetDescription(const_cast<LPOLESTR>(failure->second.description.c_str()));
                ComPtr<IErrorInfo> info;
                if (SUCCEEDED(create.As(&info)))
                    SetErrorInfo(0, info.Get());
            }
        }
        return failure->second.hr;
    }

private:
    struct Failure {
        HRESULT hr;
        std::wstring description;
    };
    std::wstring name_;
    std::shared_ptr<CallLog> log_;
    std::map<std::wstring, Failure> failures_;
    std::map<std::wstring, std::function<void()>> hooks_;
};

// Creates a fake with one reference, held by the returned pointer.
template <class T, class... Args>
ComPtr<T> Make(Args&&... args) {
    return MakeComObject<T>(std::forward<Args>(args)...);
}

class FakeRecord final : public FakeObject<IVeskRecord> {
public:
    explicit FakeRecord(std::shared_ptr<CallLog> log, std::wstring name = L"Record")
        : FakeObject(std::move(name), std::move(log)) {}
    std::vector<Value> values;  // Values answers them as a variant array from 0
    HRESULT STDMETHODCALLTYPE Values(VARIANT* out) override;
    PELMORA_IVESKRECORD_RESERVED_SLOTS
};

class FakeCompany final : public FakeObject<IVeskCompany> {
public:
    explicit FakeCompany(std::shared_ptr<CallLog> log, std::wstring id = {}, std::wstring name = L"Company")
        : FakeObject(std::move(name), std::move(log)), id(std::move(id)) {}
    std::wstring id;            // CompanyId
    ComPtr<FakeRecord> record;  // CompanyRecord; null gives a null record
    HRESULT STDMETHODCALLTYPE CompanyRecord(IVeskRecord** out) override;
    HRESULT STDMETHODCALLTYPE CompanyId(BSTR* out) override;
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
};

class FakeUser final : public FakeObject<IVeskUser> {
public:
    explicit FakeUser(std::shared_ptr<CallLog> log, std::wstring name = L"User")
        : FakeObject(std::move(name), std::move(log)) {}
    std::wstring companyListText;  // CompanyList's text
    LONG companyListCount = 0;     // and count
    // OpenCompany answers true and makes the company the open one when its identifier is here.
    std::map<std::wstring, ComPtr<FakeCompany>> companies;
    ComPtr<FakeCompany> openCompany;  // Company; null when none is open
    bool closeSucceeds = true;        // CloseCompany's answer; true also forgets the open company
    ComPtr<FakeRecord> userRecord;    // UserRecord
    HRESULT STDMETHODCALLTYPE Company(IVeskCompany** out) override;
    HRESULT STDMETHODCALLTYPE OpenCompany(BSTR id, VARIANT_BOOL* opened) override;
    HRESULT STDMETHODCALLTYPE CloseCompany(VARIANT_BOOL* closed) override;
    HRESULT STDMETHODCALLTYPE CompanyList(BSTR* text, LONG zero, LONG* count, LONG* byRef) override;
    HRESULT STDMETHODCALLTYPE UserRecord(IVeskRecord** out) override;
    PELMORA_RESERVED_SLOT(IVeskUser, 8)
    PELMORA_RESERVED_SLOT(IVeskUser, 9)
    PELMORA_RESERVED_SLOT(IVeskUser, 12)
    PELMORA_RESERVED_SLOT(IVeskUser, 13)
    PELMORA_RESERVED_SLOT(IVeskUser, 14)
    PELMORA_RESERVED_SLOT(IVeskUser, 15)
    PELMORA_RESERVED_SLOT(IVeskUser, 17)
    PELMORA_RESERVED_SLOT(IVeskUser, 18)
    PELMORA_RESERVED_SLOT(IVeskUser, 19)
    PELMORA_RESERVED_SLOT(IVeskUser, 20)
};

class FakeSession final : public FakeObject<IVeskSession> {
public:
    explicit FakeSession(std::shared_ptr<CallLog> log, std::wstring name = L"Session")
        : FakeObject(std::move(name), std::move(log)) {}
    ComPtr<FakeUser> loginUser;         // who Login logs in; null: the login is refused (no user)
    ComPtr<FakeUser> user;              // User; set by Login, cleared by Logout
    LONG loginByRefValue = 0;           // written to Login's by-reference value
    LONG logoutValue = 0;               // Logout's out value
    ComPtr<IVeskSessionEvents> events;  // what SetEvents received
    HRESULT STDMETHODCALLTYPE User(IVeskUser** out) override;
    HRESULT STDMETHODCALLTYPE SetSessionFlag(VARIANT_BOOL flag) override;
    HRESULT STDMETHODCALLTYPE Login(BSTR loginName, BSTR password, BSTR serverName, LONG zero, LONG* byRef) override;
    HRESULT STDMETHODCALLTYPE Logout(LONG* out) override;
    HRESULT STDMETHODCALLTYPE SetEvents(IVeskSessionEvents* sink) override;
    // Sends SessionMessage to the registered sink as the host does; returns the sink's answer.
    HRESULT SendMessage(const std::wstring& text, LONG value1 = 0);
    PELMORA_RESERVED_SLOT(IVeskSession, 8)
    PELMORA_RESERVED_SLOT(IVeskSession, 9)
    PELMORA_RESERVED_SLOT(IVeskSession, 11)
    PELMORA_RESERVED_SLOT(IVeskSession, 12)
    PELMORA_RESERVED_SLOT(IVeskSession, 15)
};

class FakeProfileInformation final : public FakeObject<IVeskProfileInformation> {
public:
    explicit FakeProfileInformation(std::shared_ptr<CallLog> log, std::wstring name = L"Profile")
        : FakeObject(std::move(name), std::move(log)) {}
    bool valid = true;
    std::wstring userName, userPassword, serverName;
    LONG connectionType = 0;
    HRESULT STDMETHODCALLTYPE ValidProfile(VARIANT_BOOL* out) override;
    HRESULT STDMETHODCALLTYPE UserName(BSTR* out) override;
    HRESULT STDMETHODCALLTYPE UserPassword(BSTR* out) override;
    HRESULT STDMETHODCALLTYPE ServerName(BSTR* out) override;
    HRESULT STDMETHODCALLTYPE ConnectionType(LONG* out) override;
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 7)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 8)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 9)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 11)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 12)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 13)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 14)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 15)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 16)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 17)
    PELMORA_RESERVED_SLOT(IVeskProfileInformation, 18)
};

// One ExecuteSql answer: rows of column values; row r's column k goes to element 2k, the odd
// elements hold a text that nobody should read.
struct SqlResult {
    std::vector<std::vector<Value>> rows;
    LONG count = -1;  // the count reported; -1: rows.size()
    // When set, the count reported instead, whatever it is (also -1 or another negative count).
    std::optional<LONG> exactCount = std::nullopt;
};

class FakeBusiness final : public FakeObject<IVeskBusiness> {
public:
    explicit FakeBusiness(std::shared_ptr<CallLog> log, std::wstring name = L"Business")
        : FakeObject(std::move(name), std::move(log)) {}
    ComPtr<IVeskSession> session;        // what AttachSession received
    ComPtr<IVeskBusinessEvents> events;  // what SetEvents received (already inside the call)
    ComPtr<IVeskBusinessPrompt> prompt;  // what SetPrompt received (already inside the call)
    bool active = false;                 // get_Active; put_Active sets it unless refuseActive
    bool refuseActive = false;
    std::vector<SqlResult> results;  // ExecuteSql answers these in order, then empty results
    std::vector<size_t> scalarRows;  // rows answered as a plain text instead of an array
    std::vector<std::wstring> sql;   // every statement received
    HRESULT STDMETHODCALLTYPE AttachSession(IVeskSession* s) override;
    HRESULT STDMETHODCALLTYPE get_Active(VARIANT_BOOL* out) override;
    HRESULT STDMETHODCALLTYPE put_Active(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE SetEvents(IVeskBusinessEvents* sink) override;
    HRESULT STDMETHODCALLTYPE SetPrompt(IVeskBusinessPrompt* sink) override;
    HRESULT STDMETHODCALLTYPE
    ExecuteSql(BSTR statement, VARIANT* rows, LONG* count, BSTR* text, VARIANT_BOOL* flag) override;
    PELMORA_RESERVED_SLOT(IVeskBusiness, 7)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 8)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 10)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 11)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 12)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 15)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 16)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 18)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 19)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 20)
    PELMORA_RESERVED_SLOT(IVeskBusiness, 21)
    PELMORA_IVESKBUSINESS_TRAILING_RESERVED_SLOTS

private:
    size_t nextResult_ = 0;
};

// A class object that hands out one given object (real COM activation, in-process). Records
// every CreateInstance with the interface asked for; `failCreate` makes creation fail.
class FakeClassFactory final : public ComObject<FakeClassFactory, IClassFactory> {
public:
    explicit FakeClassFactory(IUnknown* object) : object_(object) {}
    HRESULT failCreate = S_OK;
    std::vector<IID> requested;  // the interface of every CreateInstance

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    friend ComObject;
    ~FakeClassFactory() = default;
    ComPtr<IUnknown> object_;
};

// Registers a FakeClassFactory for `clsid` with CoRegisterClassObject (in-process) for its own
// lifetime. COM must be initialised on the thread.
class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, IUnknown* object);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;
    FakeClassFactory& Factory() { return *factory_.Get(); }
    size_t CreateCount() const { return factory_->requested.size(); }

private:
    ComPtr<FakeClassFactory> factory_;
    DWORD cookie_ = 0;
};

// Initialises COM (single-threaded apartment) on the thread for its lifetime.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT hr_;
};

}  // namespace pelmora::test
