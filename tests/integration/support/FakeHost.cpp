/*
 * Implements the recording fakes, plus the helpers that turn test values into VARIANTs and
 * SAFEARRAYs. Each interface method first calls Enter, which logs the call, runs any hook and
 * yields any configured failure. Only on success does the method fill its out-parameters from
 * fields the test set beforehand. ClassRegistration serves an object to real COM activation
 * through a FakeClassFactory. ComApartment pairs CoInitializeEx with CoUninitialize on the thread.
 */
#include "tests/integration/support/FakeHost.h"

#include <algorithm>

namespace pelmora::test {

// Joins the arguments with ", ". For example Session, Login and {adam, x} give
// "Session.Login(adam, x)", and no arguments give "Session.Login()".
std::wstring Call::ToString() const {
    std::wstring line = object + L"." + method + L"(";
    for (size_t i = 0; i < args.size(); ++i)
        line += (i ? L", " : L"") + args[i];
    return line + L")";
}

std::vector<std::wstring> CallLog::Lines() const {
    std::vector<std::wstring> lines;
    for (const Call& call : calls_)
        lines.push_back(call.ToString());
    return lines;
}

std::vector<std::wstring> CallLog::Methods() const {
    std::vector<std::wstring> methods;
    for (const Call& call : calls_)
        methods.push_back(call.object + L"." + call.method);
    return methods;
}

std::wstring ArgText(BSTR text) {
    return text ? BstrText(text) : L"<null>";
}

std::wstring ArgText(LONG value) {
    return std::to_wstring(value);
}

// Any other value is logged as its number, so a nonstandard true such as 1 shows up as "1" rather
// than "true".
std::wstring ArgBool(VARIANT_BOOL value) {
    if (value == VARIANT_TRUE)
        return L"true";
    if (value == VARIANT_FALSE)
        return L"false";
    return std::to_wstring(value);
}

std::wstring ArgObject(const IUnknown* object) {
    return object ? L"object" : L"null";
}

// Each field is narrowed to WORD unchecked. SystemTimeToVariantTime then gives an OLE date, where
// the time of day is the fraction, so noon adds 0.5.
Value Value::Date(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    Value value = Of(Kind::Date);
    SystemTimeToVariantTime(&time, &value.number);
    return value;
}

void ToVariant(const Value& value, VARIANT* out) {
    // Clearing first frees whatever out held, such as a BSTR. That is why out must be empty or
    // already initialised.
    VariantClear(out);
    switch (value.kind) {
        case Value::Kind::Null:
            V_VT(out) = VT_NULL;
            break;
        case Value::Kind::Empty:
            V_VT(out) = VT_EMPTY;
            break;
        case Value::Kind::Text:
            V_VT(out) = VT_BSTR;
            V_BSTR(out) = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
            break;
        case Value::Kind::Number:
            V_VT(out) = VT_R8;
            V_R8(out) = value.number;
            break;
        case Value::Kind::Integer:
            V_VT(out) = VT_I4;
            // Integer values live in the 64-bit scaled field and are truncated to 32 bits here.
            V_I4(out) = static_cast<LONG>(value.scaled);
            break;
        case Value::Kind::Currency:
            V_VT(out) = VT_CY;
            // The raw int64 is the count of ten-thousandths, so Currency(12345) reads as 1.2345.
            V_CY(out).int64 = value.scaled;
            break;
        case Value::Kind::Date:
            V_VT(out) = VT_DATE;
            V_DATE(out) = value.number;
            break;
    }
}

// Element i goes to index lower + i. For example, lower 1 with three elements fills indices 1 to
// 3. Each element is built in a temporary Variant that SafeArrayPutElement copies, so the
// temporary can be freed at the end of each iteration.
void MakeVariantArray(const std::vector<Value>& elements, VARIANT* out, LONG lower) {
    VariantClear(out);
    SAFEARRAYBOUND bound{static_cast<ULONG>(elements.size()), lower};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
    for (size_t i = 0; i < elements.size(); ++i) {
        pelmora::Variant element;
        ToVariant(elements[i], element.out());
        LONG index = lower + static_cast<LONG>(i);
        SafeArrayPutElement(array, &index, const_cast<VARIANT*>(&element.get()));  // copies
    }
    // The type is set only once the array is filled, and out then owns the array.
    V_VT(out) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(out) = array;
}

namespace {

// *out is nulled first, so a field left null answers S_OK with a null interface. Otherwise CopyTo
// hands the caller a reference of its own.
template <class T, class U>
HRESULT Hand(const ComPtr<U>& object, T** out) {
    *out = nullptr;
    if (object)
        return object.CopyTo(out);
    return S_OK;
}

// Ownership of the BSTR passes to the caller, as COM out-parameters require.
BSTR Alloc(const std::wstring& text) {
    return Bstr(text).release();
}

}  // namespace

HRESULT STDMETHODCALLTYPE FakeRecord::Values(VARIANT* out) {
    HRESULT hr = Enter(L"Values");
    if (FAILED(hr))
        return hr;
    MakeVariantArray(values, out);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeCompany::CompanyRecord(IVeskRecord** out) {
    HRESULT hr = Enter(L"CompanyRecord");
    return FAILED(hr) ? hr : Hand(record, out);
}

HRESULT STDMETHODCALLTYPE FakeCompany::CompanyId(BSTR* out) {
    HRESULT hr = Enter(L"CompanyId");
    if (FAILED(hr))
        return hr;
    *out = Alloc(id);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeUser::Company(IVeskCompany** out) {
    HRESULT hr = Enter(L"Company");
    return FAILED(hr) ? hr : Hand(openCompany, out);
}

HRESULT STDMETHODCALLTYPE FakeUser::OpenCompany(BSTR id, VARIANT_BOOL* opened) {
    HRESULT hr = Enter(L"OpenCompany", {ArgText(id)});
    if (FAILED(hr))
        return hr;
    // The lookup uses the logged text, so a null BSTR looks up "<null>". An unknown id answers
    // false and leaves the open company unchanged.
    auto company = companies.find(ArgText(id));
    *opened = company != companies.end() ? VARIANT_TRUE : VARIANT_FALSE;
    if (company != companies.end())
        openCompany = company->second;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeUser::CloseCompany(VARIANT_BOOL* closed) {
    HRESULT hr = Enter(L"CloseCompany");
    if (FAILED(hr))
        return hr;
    *closed = closeSucceeds ? VARIANT_TRUE : VARIANT_FALSE;
    // When closeSucceeds is false, the call answers false and the company stays open.
    if (closeSucceeds)
        openCompany.Reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeUser::CompanyList(BSTR* text, LONG zero, LONG* count, LONG* byRef) {
    // byRef is only read for the log. It is never written.
    HRESULT hr = Enter(L"CompanyList", {ArgText(zero), byRef ? ArgText(*byRef) : L"<null>"});
    if (FAILED(hr))
        return hr;
    *text = Alloc(companyListText);
    *count = companyListCount;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeUser::UserRecord(IVeskRecord** out) {
    HRESULT hr = Enter(L"UserRecord");
    return FAILED(hr) ? hr : Hand(userRecord, out);
}

HRESULT STDMETHODCALLTYPE FakeSession::User(IVeskUser** out) {
    HRESULT hr = Enter(L"User");
    return FAILED(hr) ? hr : Hand(user, out);
}

HRESULT STDMETHODCALLTYPE FakeSession::SetSessionFlag(VARIANT_BOOL flag) {
    return Enter(L"SetSessionFlag", {ArgBool(flag)});
}

HRESULT STDMETHODCALLTYPE FakeSession::Login(BSTR loginName, BSTR password, BSTR serverName, LONG zero, LONG* byRef) {
    HRESULT hr = Enter(L"Login", {ArgText(loginName), ArgText(password), ArgText(serverName), ArgText(zero),
                                  byRef ? ArgText(*byRef) : L"<null>"});
    if (FAILED(hr))
        return hr;
    // byRef is written only when present. A null loginUser still succeeds but leaves the session
    // with no user.
    if (byRef)
        *byRef = loginByRefValue;
    user = loginUser;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSession::Logout(LONG* out) {
    HRESULT hr = Enter(L"Logout");
    if (FAILED(hr))
        return hr;
    *out = logoutValue;
    user.Reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSession::SetEvents(IVeskSessionEvents* sink) {
    HRESULT hr = Enter(L"SetEvents", {ArgObject(sink)});
    if (SUCCEEDED(hr))
        events = sink;
    return hr;
}

// This call goes from the fake to the sink, so it is not logged. With no sink set it answers
// E_FAIL; otherwise it returns the sink's own result, with an empty VARIANT as the last argument.
HRESULT FakeSession::SendMessage(const std::wstring& text, LONG value1) {
    if (!events)
        return E_FAIL;
    pelmora::Bstr message(text);
    VARIANT extra;
    VariantInit(&extra);
    return events->SessionMessage(value1, message.get(), 0, 0, 0, extra);
}

HRESULT STDMETHODCALLTYPE FakeProfileInformation::ValidProfile(VARIANT_BOOL* out) {
    HRESULT hr = Enter(L"ValidProfile");
    if (SUCCEEDED(hr))
        *out = valid ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeProfileInformation::UserName(BSTR* out) {
    HRESULT hr = Enter(L"UserName");
    if (SUCCEEDED(hr))
        *out = Alloc(userName);
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeProfileInformation::UserPassword(BSTR* out) {
    HRESULT hr = Enter(L"UserPassword");
    if (SUCCEEDED(hr))
        *out = Alloc(userPassword);
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeProfileInformation::ServerName(BSTR* out) {
    HRESULT hr = Enter(L"ServerName");
    if (SUCCEEDED(hr))
        *out = Alloc(serverName);
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeProfileInformation::ConnectionType(LONG* out) {
    HRESULT hr = Enter(L"ConnectionType");
    if (SUCCEEDED(hr))
        *out = connectionType;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeBusiness::AttachSession(IVeskSession* s) {
    HRESULT hr = Enter(L"AttachSession", {ArgObject(s)});
    if (SUCCEEDED(hr))
        session = s;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeBusiness::get_Active(VARIANT_BOOL* out) {
    HRESULT hr = Enter(L"get_Active");
    if (SUCCEEDED(hr))
        *out = active ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeBusiness::put_Active(VARIANT_BOOL value) {
    HRESULT hr = Enter(L"put_Active", {ArgBool(value)});
    // With refuseActive the call still succeeds and is logged, but active keeps its value. Any
    // nonzero value counts as true.
    if (SUCCEEDED(hr) && !refuseActive)
        active = value != VARIANT_FALSE;
    return hr;
}

// The sink is kept from the moment it arrives, so that a hook inside the call can use it (as a
// host may call a sink while it is being handed over); a failed call forgets it again.
HRESULT STDMETHODCALLTYPE FakeBusiness::SetEvents(IVeskBusinessEvents* sink) {
    events = sink;
    HRESULT hr = Enter(L"SetEvents", {ArgObject(sink)});
    if (FAILED(hr))
        events = nullptr;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeBusiness::SetPrompt(IVeskBusinessPrompt* sink) {
    prompt = sink;
    HRESULT hr = Enter(L"SetPrompt", {ArgObject(sink)});
    if (FAILED(hr))
        prompt = nullptr;
    return hr;
}

HRESULT STDMETHODCALLTYPE
FakeBusiness::ExecuteSql(BSTR statement, VARIANT* rows, LONG* count, BSTR* text, VARIANT_BOOL* flag) {
    // The statement is kept before Enter, so sql lists it even when the call is made to fail.
    sql.push_back(ArgText(statement));
    HRESULT hr = Enter(L"ExecuteSql", {ArgText(statement)});
    if (FAILED(hr))
        return hr;
    SqlResult result;
    // Once results run out, a default SqlResult answers: no rows, and a count of -1 that reports
    // 0.
    if (nextResult_ < results.size())
        result = results[nextResult_++];
    // Row r is itself a variant array with column k at element 2k.
    VariantClear(rows);
    SAFEARRAYBOUND bound{static_cast<ULONG>(result.rows.size()), 0};
    SAFEARRAY* outer = SafeArrayCreate(VT_VARIANT, 1, &bound);
    // A row {A, B} becomes [A, filler, B, filler], with the columns at elements 0 and 2.
    for (size_t r = 0; r < result.rows.size(); ++r) {
        std::vector<Value> elements;
        for (const Value& column : result.rows[r]) {
            elements.push_back(column);
            elements.push_back(Value::Text(L"<odd element>"));
        }
        pelmora::Variant row;
        // Rows whose index is in scalarRows are answered as a single BSTR instead of an array.
        if (std::find(scalarRows.begin(), scalarRows.end(), r) != scalarRows.end())
            ToVariant(Value::Text(L"not a row"), row.out());
        else
            MakeVariantArray(elements, row.out());
        LONG index = static_cast<LONG>(r);
        SafeArrayPutElement(outer, &index, const_cast<VARIANT*>(&row.get()));
    }
    V_VT(rows) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(rows) = outer;
    *count = result.exactCount   ? *result.exactCount
             : result.count >= 0 ? result.count
                                 : static_cast<LONG>(result.rows.size());
    if (text) {
        // Any incoming BSTR is freed before being replaced with an empty one.
        SysFreeString(*text);
        *text = Alloc(L"");
    }
    if (flag)
        *flag = VARIANT_TRUE;
    return S_OK;
}

// The requested interface is recorded even when aggregation or failCreate then refuses the call.
// Otherwise QueryInterface decides, so an interface the object lacks fails as QueryInterface does.
HRESULT STDMETHODCALLTYPE FakeClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    requested.push_back(iid);
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (FAILED(failCreate))
        return failCreate;
    return object_->QueryInterface(iid, out);
}

ClassRegistration::ClassRegistration(REFCLSID clsid, IUnknown* object) {
    // REGCLS_MULTIPLEUSE lets this one factory answer every activation of the class while it is
    // registered.
    factory_ = MakeComObject<FakeClassFactory>(object);
    HRESULT hr = CoRegisterClassObject(clsid, factory_.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    pelmora::Check(hr);
}

ClassRegistration::~ClassRegistration() {
    // A zero cookie means no registration took effect, so there is nothing to revoke.
    if (cookie_)
        CoRevokeClassObject(cookie_);
}

// hr_ is kept so that only a successful initialisation is balanced. S_FALSE, meaning already
// initialised on the thread, also counts as success and needs its CoUninitialize.
ComApartment::ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    pelmora::Check(hr_);
}

ComApartment::~ComApartment() {
    if (SUCCEEDED(hr_))
        CoUninitialize();
}

}  // namespace pelmora::test
