#pragma once
// COM helpers for talking to the host: a BSTR's text, owned BSTR and VARIANT, a reader for variant arrays,
// the host error and the one HRESULT check, the variant-to-text conversion and activation
// on a named computer.
#include <oaidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

#include "core/Error.h"

namespace pelmora {

using Microsoft::WRL::ComPtr;

// Takes over the one reference that a newly created object is born with. (mingw-w64's
// ComPtr::Attach adds a reference, unlike Microsoft's, so Attach would leak the object.)
template <class T>
ComPtr<T> AdoptRef(T* fresh) noexcept {
    ComPtr<T> result;
    *result.GetAddressOf() = fresh;
    return result;
}

// The text of a BSTR that someone else owns: a null BSTR is the empty text, and the length
// prefix is the length (embedded nulls stay). Only for real BSTRs, never for a plain string.
std::wstring BstrText(BSTR text);
// The same text without a copy, valid while the BSTR lives.
std::wstring_view BstrView(BSTR text) noexcept;

// An owned BSTR: freed when it goes out of scope or is replaced.
class Bstr {
public:
    Bstr() noexcept = default;
    explicit Bstr(std::wstring_view text);
    ~Bstr();
    Bstr(Bstr&& other) noexcept;
    Bstr& operator=(Bstr&& other) noexcept;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const noexcept { return value_; }
    BSTR* out() noexcept;  // frees the current value first: for [out] arguments
    std::wstring str() const;
    BSTR release() noexcept;

private:
    BSTR value_ = nullptr;
};

// An owned VARIANT: VariantInit on creation, VariantClear when it goes out of scope or is replaced.
class Variant {
public:
    Variant() noexcept { VariantInit(&value_); }
    ~Variant() { VariantClear(&value_); }
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    const VARIANT& get() const noexcept { return value_; }
    VARIANT* out() noexcept;  // clears the current value first: for [out] arguments

private:
    VARIANT value_;
};

// A failed host or platform call: the HRESULT and the text that the error display shows.
class HostError : public Error {
public:
    HostError(HRESULT hr, std::wstring message) : Error(std::move(message)), result_(hr) {}
    HRESULT Result() const noexcept { return result_; }

private:
    HRESULT result_;
};

// The system's message for an HRESULT, without the trailing line break; "OLE error 0x........"
// when the system has none.
std::wstring SystemMessage(HRESULT hr);

// Throws HostError when hr is a failure. The text is the object's own error description when
// `object` supports error information for `iid`, otherwise the system's message for hr.
void Check(HRESULT hr, IUnknown* object = nullptr, REFIID iid = IID_NULL);

// The same, with the interface identifier taken from the pointer's type.
template <class T>
void Check(HRESULT hr, T* object) {
    Check(hr, object, __uuidof(T));
}
template <class T>
void Check(HRESULT hr, const ComPtr<T>& object) {
    Check(hr, object.Get(), __uuidof(T));
}

// Reads a one-dimensional VT_ARRAY|VT_VARIANT value in place. The array stays locked while
// the reader lives; the VARIANT that holds it must outlive the reader. Anything else is a HostError.
class VariantArray {
public:
    explicit VariantArray(const VARIANT& value);
    ~VariantArray();
    VariantArray(const VariantArray&) = delete;
    VariantArray& operator=(const VariantArray&) = delete;

    LONG Lower() const noexcept { return lower_; }
    LONG Upper() const noexcept { return upper_; }
    LONG Count() const noexcept { return upper_ - lower_ + 1; }
    // Element by its index in the array's own bounds; HostError (DISP_E_BADINDEX) outside them.
    const VARIANT& At(LONG index) const;

private:
    SAFEARRAY* array_ = nullptr;
    LONG lower_ = 0;
    LONG upper_ = -1;
};

// The platform's conversion of a value to text in the user's locale (a number in general
// format with the locale's decimal separator, a date in its short date format). NULL and
// EMPTY give an empty text; a value that cannot be converted throws ConversionError.
std::wstring VariantToText(const VARIANT& value);

// This computer's name; empty when the system cannot say.
std::wstring ComputerName();

// Creates an object of the class on the named computer and asks it for iid. An empty name or
// this computer's name (compared without regard to case) allows in-process and local servers too.
void CreateInstanceOn(REFCLSID clsid, const std::wstring& machineName, REFIID iid, void** out);

template <class T>
ComPtr<T> CreateInstanceOn(REFCLSID clsid, const std::wstring& machineName) {
    ComPtr<T> result;
    CreateInstanceOn(clsid, machineName, __uuidof(T), reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

// Creates an object of the class registered under the ProgID on this computer (in-process or
// local server) and asks it for iid.
void CreateByProgId(const wchar_t* progId, REFIID iid, void** out);

template <class T>
ComPtr<T> CreateByProgId(const wchar_t* progId) {
    ComPtr<T> result;
    CreateByProgId(progId, __uuidof(T), reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

}  // namespace pelmora
