#pragma once
// What every object of the stand-in host shares: its failure codes, error information for the
// caller, the guard that keeps exceptions inside, the count of living objects, and a base for
// the IDispatch-derived host objects (written as every COM object here, see host/ComObject.h).
#include <oaidl.h>
#include <windows.h>

#include <new>
#include <string>
#include <utility>

#include "host/ComObject.h"
#include "host/ComUtil.h"

namespace pelmora::demohost {

// The host's own failures (FACILITY_ITF).
inline constexpr HRESULT kErrorConfig = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0201);
inline constexpr HRESULT kErrorSql = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0202);
inline constexpr HRESULT kErrorNotLoggedIn = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0203);
inline constexpr HRESULT kErrorNoCompany = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0204);
inline constexpr HRESULT kErrorDatabase = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0205);

// Objects alive in this module; DllCanUnloadNow asks.
LONG& ObjectCount();
LONG& LockCount();

// Sets the thread's error information (description, source, interface) and returns hr.
HRESULT SetError(HRESULT hr, const std::wstring& description, REFIID iid);

// The answer of a server that is gone: COM's proxy gives the code alone, without error information.
class DeadServerError : public HostError {
public:
    explicit DeadServerError(HRESULT hr) : HostError(hr, L"") {}
};

// Runs a method's body; every exception becomes a failure HRESULT with its description.
template <class Body>
HRESULT Guarded(REFIID iid, Body&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (const DeadServerError& e) {
        SetErrorInfo(0, nullptr);
        return e.Result();
    } catch (const HostError& e) {
        return SetError(e.Result(), e.Message(), iid);
    } catch (const Error& e) {
        return SetError(E_FAIL, e.Message(), iid);
    } catch (const std::bad_alloc&) {
        return SetError(E_OUTOFMEMORY, L"Nedostatek pam\u011bti.", iid);
    } catch (...) {
        return SetError(E_UNEXPECTED, L"Neo\u010dek\u00e1van\u00e1 chyba serveru.", iid);
    }
}

// E_POINTER with a description, for a null out-pointer.
HRESULT NullArgument(REFIID iid, const wchar_t* method);

// A placeholder slot: E_NOTIMPL with a description naming the interface and the slot.
HRESULT NotImplemented(REFIID iid, const wchar_t* interfaceName, int slot);

// A host object derived from IDispatch. It answers IUnknown, IDispatch, its interface and
// ISupportErrorInfo (for its interface), and its placeholder slots with NotImplemented.
// IDispatch's own methods are not offered: the host's clients call by vtable slot.
template <class Derived, class Interface>
class DispatchObject : public ComObject<Derived, Interface, ISupportErrorInfo> {
public:
    DispatchObject() { InterlockedIncrement(&ObjectCount()); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count)
            return NullArgument(__uuidof(Interface), L"GetTypeInfoCount");
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return NotImplemented(__uuidof(Interface), L"IDispatch", 4);
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return NotImplemented(__uuidof(Interface), L"IDispatch", 5);
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return NotImplemented(__uuidof(Interface), L"IDispatch", 6);
    }

    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override { return iid == __uuidof(Interface) ? S_OK : S_FALSE; }

protected:
    ~DispatchObject() { InterlockedDecrement(&ObjectCount()); }

    // Calls the body with error information for this object's interface.
    template <class Body>
    HRESULT Run(Body&& body) noexcept {
        return Guarded(__uuidof(Interface), std::forward<Body>(body));
    }

    // The placeholder slots (PELMORA_RESERVED_SLOT).
    static HRESULT ReservedSlot(REFIID iid, const wchar_t* interfaceName, int slot) {
        return NotImplemented(iid, interfaceName, slot);
    }
};

}  // namespace pelmora::demohost
