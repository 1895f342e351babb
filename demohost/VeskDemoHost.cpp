// The stand-in host's DLL: the class factory and the four exports of an in-process COM server.
#include <unknwn.h>
#include <windows.h>

#include "demohost/HostCom.h"
#include "demohost/HostFiles.h"
#include "demohost/HostObjects.h"
#include "demohost/Registration.h"
#include "host/ComObject.h"
#include "host/VeskProfileInfo_TLB.h"
#include "host/VeskProfile_TLB.h"

using namespace pelmora::demohost;

namespace {

// Hands each CreateInstance to the one creator function that DllGetClassObject chose for the
// requested CLSID. Every live factory counts in ObjectCount, so DllCanUnloadNow keeps the DLL
// loaded while any factory exists.
class ClassFactory final : public pelmora::ComObject<ClassFactory, IClassFactory> {
public:
    using Creator = HRESULT (*)(REFIID, void**);
    explicit ClassFactory(Creator create) : create_(create) { InterlockedIncrement(&ObjectCount()); }
    ~ClassFactory() { InterlockedDecrement(&ObjectCount()); }

    // `out` is set to null before any refusal, so a caller never keeps a stale pointer.
    // Aggregation is always refused.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return create_(iid, out);
    }
    // Each lock must be matched by an unlock, since DllCanUnloadNow waits for LockCount to return
    // to zero.
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&LockCount());
        else
            InterlockedDecrement(&LockCount());
        return S_OK;
    }

private:
    Creator create_;
};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Only the three known CLSIDs get a creator. Any other CLSID returns CLASS_E_CLASSNOTAVAILABLE
    // with `out` null.
    ClassFactory::Creator create = nullptr;
    if (clsid == CLSID_CoVeskProfileInformation)
        create = CreateProfileInformation;
    else if (clsid == CLSID_CoVeskSession)
        create = CreateSession;
    else if (clsid == CLSID_VeskDemoBusiness)
        create = CreateBusiness;
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    ClassFactory* factory = new (std::nothrow) ClassFactory(create);
    if (!factory)
        return E_OUTOFMEMORY;
    // AdoptRef takes the factory's birth reference and QueryInterface adds the caller's own. If
    // iid is refused, the temporary pointer deletes the factory; otherwise the factory lives on
    // the caller's reference.
    return pelmora::AdoptRef(factory)->QueryInterface(iid, out);
}

// Unloading is allowed only when no counted object and no server lock remain.
STDAPI DllCanUnloadNow() {
    return ObjectCount() == 0 && LockCount() == 0 ? S_OK : S_FALSE;
}

// Any exception from registration is turned into E_UNEXPECTED so that it never crosses the
// exported function.
STDAPI DllRegisterServer() {
    try {
        return RegisterServer(ModulePath());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDAPI DllUnregisterServer() {
    try {
        return UnregisterServer(ModulePath());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // extern "C"
