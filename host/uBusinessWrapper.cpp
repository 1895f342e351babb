#include "host/uBusinessWrapper.h"

#include "host/ComUtil.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring Text(BSTR text) {
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

}  // namespace

ComPtr<TBusinessWrapper> TBusinessWrapper::Create() {
    return pelmora::AdoptRef(new TBusinessWrapper());  // born with one reference
}

void TBusinessWrapper::SetOnBusinessEvent(BusinessEventHandler handler) {
    onBusinessEvent_ = std::move(handler);
}

void TBusinessWrapper::SetOnMessageRequest(MessageRequestHandler handler) {
    onMessageRequest_ = std::move(handler);
}

IVeskBusinessEvents* TBusinessWrapper::Events() noexcept {
    return this;
}

IVeskBusinessPrompt* TBusinessWrapper::Prompt() noexcept {
    return this;
}

// IUnknown always answers with the same pointer (the prompt's base), as COM identity requires.
HRESULT STDMETHODCALLTYPE TBusinessWrapper::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IVeskBusinessPrompt)) {
        *out = static_cast<IVeskBusinessPrompt*>(this);
    } else if (iid == __uuidof(IVeskBusinessEvents)) {
        *out = static_cast<IVeskBusinessEvents*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TBusinessWrapper::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

ULONG STDMETHODCALLTYPE TBusinessWrapper::Release() {
    LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// The host waits for the answer (typically a modal message box shown by the handler). Any
// exception from the handler becomes E_UNEXPECTED for the host and is shown nowhere.
HRESULT STDMETHODCALLTYPE TBusinessWrapper::MessageBoxRequest(LONG flags, BSTR caption, BSTR text, LONG* answer) {
    if (!onMessageRequest_)
        return S_OK;
    try {
        // Called from a copy with this object kept alive: the handler may clear itself or drop
        // its owner's last reference to the sink while it runs.
        ComPtr<TBusinessWrapper> self(this);
        MessageRequestHandler handler = onMessageRequest_;
        // A host that passes no place for the answer still gets its message shown; the answer
        // then goes nowhere instead of through a null pointer.
        LONG ignored = 0;
        handler(flags, Text(caption), Text(text), answer ? answer : &ignored);
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBusinessWrapper::BusinessMessage(LONG messageType,
                                                            LONG subjectKind,
                                                            BSTR text,
                                                            BSTR propertyName,
                                                            BSTR tableName,
                                                            LONG value6,
                                                            BSTR businessObjectName,
                                                            LONG value8) {
    if (!onBusinessEvent_)
        return S_OK;
    try {
        ComPtr<TBusinessWrapper> self(this);
        BusinessEventHandler handler = onBusinessEvent_;
        handler(messageType, subjectKind, Text(text), Text(propertyName), Text(tableName), value6,
                Text(businessObjectName), value8);
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved4(LONG) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved5(LONG) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved6(LONG) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved7(LONG) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved8(LONG) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved9() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved10() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved11() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved12() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved13() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved14() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved15() {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TBusinessWrapper::Reserved16() {
    return S_OK;
}
