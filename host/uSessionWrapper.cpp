#include "host/uSessionWrapper.h"

#include "host/ComUtil.h"

using Microsoft::WRL::ComPtr;

ComPtr<TSessionWrapper> TSessionWrapper::Create() {
    return pelmora::AdoptRef(new TSessionWrapper());  // born with one reference
}

void TSessionWrapper::SetOnSessionEvent(SessionEventHandler handler) {
    onSessionEvent_ = std::move(handler);
}

IVeskSessionEvents* TSessionWrapper::Events() noexcept {
    return this;
}

HRESULT STDMETHODCALLTYPE TSessionWrapper::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IVeskSessionEvents)) {
        *out = static_cast<IVeskSessionEvents*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TSessionWrapper::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

ULONG STDMETHODCALLTYPE TSessionWrapper::Release() {
    LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// The host's only meaningful call. Nothing may cross back into COM: any exception from the
// handler becomes E_UNEXPECTED for the host and is shown nowhere.
HRESULT STDMETHODCALLTYPE
TSessionWrapper::SessionMessage(LONG value1, BSTR text, LONG value3, LONG value4, LONG value5, VARIANT value6) {
    if (!onSessionEvent_)
        return S_OK;
    try {
        // The handler may clear or replace itself, or drop its owner's last reference to
        // this sink, while it runs: it is called from a copy, with this object kept alive.
        ComPtr<TSessionWrapper> self(this);
        SessionEventHandler handler = onSessionEvent_;
        const std::wstring message = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
        handler(value1, message, value3, value4, value5, value6);
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TSessionWrapper::Reserved4(LONG) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TSessionWrapper::Reserved5(LONG) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TSessionWrapper::Reserved6(LONG) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TSessionWrapper::Reserved7(LONG) {
    return S_OK;
}
