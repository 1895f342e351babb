/*
 * Holds the module's object and lock counters and builds the COM error information that failing
 * methods return alongside their HRESULT.
 */
#include "demohost/HostCom.h"

namespace pelmora::demohost {

// A function-local static is initialized on the first call, whatever order the module's globals
// are set up in.
LONG& ObjectCount() {
    static LONG count = 0;
    return count;
}

LONG& LockCount() {
    static LONG count = 0;
    return count;
}

HRESULT SetError(HRESULT hr, const std::wstring& description, REFIID iid) {
    ComPtr<ICreateErrorInfo> create;
    // If no error object can be created, hr is still returned, only without a description for the
    // caller.
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
        create->SetSource(const_cast<LPOLESTR>(L"VeskDemoHost"));
        create->SetGUID(iid);
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.As(&info)))
            SetErrorInfo(0, info.Get());
    }
    return hr;
}

HRESULT NullArgument(REFIID iid, const wchar_t* method) {
    return SetError(E_POINTER, std::wstring(L"Metoda ") + method + L" dostala pr\u00e1zdn\u00fd ukazatel.", iid);
}

HRESULT NotImplemented(REFIID iid, const wchar_t* interfaceName, int slot) {
    return SetError(E_NOTIMPL,
                    std::wstring(L"Operace na pozici ") + std::to_wstring(slot) + L" rozhran\u00ed " + interfaceName +
                        L" n\u00e1hradn\u00ed server Vesk neposkytuje.",
                    iid);
}

}  // namespace pelmora::demohost
