#include "host/ComUtil.h"

#include <cwchar>
#include <new>
#include <utility>

namespace pelmora {

std::wstring_view BstrView(BSTR text) noexcept {
    return text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view();
}

std::wstring BstrText(BSTR text) {
    return std::wstring(BstrView(text));
}

Bstr::Bstr(std::wstring_view text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!value_)
        throw std::bad_alloc();
}

Bstr::~Bstr() {
    SysFreeString(value_);
}

Bstr::Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(value_);
        value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
}

BSTR* Bstr::out() noexcept {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
}

std::wstring Bstr::str() const {
    return BstrText(value_);
}

BSTR Bstr::release() noexcept {
    return std::exchange(value_, nullptr);
}

// A VARIANT may be moved bitwise; the source is left VT_EMPTY so that it owns nothing.
Variant::Variant(Variant&& other) noexcept : value_(other.value_) {
    VariantInit(&other.value_);
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        VariantClear(&value_);
        value_ = other.value_;
        VariantInit(&other.value_);
    }
    return *this;
}

VARIANT* Variant::out() noexcept {
    VariantClear(&value_);
    return &value_;
}

std::wstring SystemMessage(HRESULT hr) {
    auto format = [](DWORD code) {
        wchar_t* buffer = nullptr;
        DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring text(buffer ? buffer : L"", buffer ? length : 0);
        LocalFree(buffer);
        while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
            text.pop_back();
        return text;
    };
    std::wstring text = format(static_cast<DWORD>(hr));
    // Some systems know a Win32 error only by its plain code, not as an HRESULT.
    if (text.empty() && HRESULT_FACILITY(hr) == FACILITY_WIN32)
        text = format(HRESULT_CODE(hr));
    if (text.empty()) {
        wchar_t fallback[32];
        swprintf(fallback, std::size(fallback), L"OLE error 0x%08lX", static_cast<unsigned long>(hr));
        text = fallback;
    }
    return text;
}

namespace {

// The object's own description of its last failure, or an empty text. GetErrorInfo is asked
// only when the object declares that it sets error information for this interface; otherwise
// what lies in the thread's error object may belong to some earlier call.
std::wstring ObjectErrorDescription(IUnknown* object, REFIID iid) {
    if (!object)
        return {};
    ComPtr<ISupportErrorInfo> support;
    if (FAILED(object->QueryInterface(IID_PPV_ARGS(&support))) || !support)
        return {};
    if (support->InterfaceSupportsErrorInfo(iid) != S_OK)
        return {};
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    Bstr description;
    if (FAILED(info->GetDescription(description.out())))
        return {};
    return description.str();
}

}  // namespace

void Check(HRESULT hr, IUnknown* object, REFIID iid) {
    if (SUCCEEDED(hr))
        return;
    std::wstring text = ObjectErrorDescription(object, iid);
    if (text.empty())
        text = SystemMessage(hr);
    throw HostError(hr, std::move(text));
}

VariantArray::VariantArray(const VARIANT& value) {
    SAFEARRAY* array = nullptr;
    if (V_VT(&value) == (VT_ARRAY | VT_VARIANT))
        array = V_ARRAY(&value);
    else if (V_VT(&value) == (VT_BYREF | VT_ARRAY | VT_VARIANT) && V_ARRAYREF(&value))
        array = *V_ARRAYREF(&value);
    else if (V_VT(&value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&value) &&
             V_VT(V_VARIANTREF(&value)) == (VT_ARRAY | VT_VARIANT))
        array = V_ARRAY(V_VARIANTREF(&value));
    // The element size guards against an array whose type says VARIANT but whose data is not.
    if (!array || SafeArrayGetDim(array) != 1 || array->cbElements != sizeof(VARIANT))
        Check(DISP_E_TYPEMISMATCH);
    Check(SafeArrayGetLBound(array, 1, &lower_));
    Check(SafeArrayGetUBound(array, 1, &upper_));
    Check(SafeArrayLock(array));
    array_ = array;
}

VariantArray::~VariantArray() {
    if (array_)
        SafeArrayUnlock(array_);
}

// The array is locked, so its data stays in place: elements are read where they lie, with no copy.
const VARIANT& VariantArray::At(LONG index) const {
    if (index < lower_ || index > upper_)
        Check(DISP_E_BADINDEX);
    return static_cast<const VARIANT*>(array_->pvData)[index - lower_];
}

std::wstring VariantToText(const VARIANT& value) {
    const VARIANT* source = &value;
    if (V_VT(source) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(source))
        source = V_VARIANTREF(source);
    switch (V_VT(source)) {
        case VT_EMPTY:
        case VT_NULL:
            return {};
        case VT_BSTR:
            return BstrText(V_BSTR(source));
        default:
            break;
    }
    Variant text;
    // The source is only read; the API is declared without const.
    HRESULT hr = VariantChangeTypeEx(text.out(), const_cast<VARIANT*>(source), LOCALE_USER_DEFAULT, 0, VT_BSTR);
    if (FAILED(hr)) {
        throw ConversionError(L"Hodnotu typu " + std::to_wstring(V_VT(source)) + L" nelze p\u0159ev\u00e9st na text: " +
                              SystemMessage(hr));
    }
    return BstrText(V_BSTR(&text.get()));
}

std::wstring ComputerName() {
    wchar_t name[256];
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!GetComputerNameW(name, &size))
        return {};
    return std::wstring(name, size);
}

void CreateInstanceOn(REFCLSID clsid, const std::wstring& machineName, REFIID iid, void** out) {
    *out = nullptr;
    DWORD context = CLSCTX_REMOTE_SERVER;
    const std::wstring here = ComputerName();
    if (machineName.empty() ||
        (!here.empty() && CompareStringOrdinal(machineName.c_str(), static_cast<int>(machineName.size()), here.c_str(),
                                               static_cast<int>(here.size()), TRUE) == CSTR_EQUAL))
        context |= CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
    COSERVERINFO server{};
    server.pwszName = machineName.empty() ? nullptr : const_cast<wchar_t*>(machineName.c_str());
    MULTI_QI query{&iid, nullptr, S_OK};
    Check(CoCreateInstanceEx(clsid, nullptr, context, &server, 1, &query));
    // With one interface asked for, a refusal usually fails the whole call, but the
    // per-interface result is the authority.
    if (FAILED(query.hr)) {
        if (query.pItf)
            query.pItf->Release();
        Check(query.hr);
    }
    if (!query.pItf)
        Check(E_NOINTERFACE);
    *out = query.pItf;
}

void CreateByProgId(const wchar_t* progId, REFIID iid, void** out) {
    *out = nullptr;
    CLSID clsid;
    Check(CLSIDFromProgID(progId, &clsid));
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid, out));
}

}  // namespace pelmora
