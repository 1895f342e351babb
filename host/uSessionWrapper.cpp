/*
 * Creates the session's event sink and passes each SessionMessage call on to the owner's handler
 * through CallSinkHandler, with the BSTR text turned into a wide string.
 */
#include "host/uSessionWrapper.h"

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

// The host's only meaningful call.
HRESULT STDMETHODCALLTYPE
TSessionWrapper::SessionMessage(LONG value1, BSTR text, LONG value3, LONG value4, LONG value5, VARIANT value6) {
    return pelmora::CallSinkHandler(this, onSessionEvent_, [&](const SessionEventHandler& handler) {
        // The handler gets a reference to this call's own VARIANT parameter, which lasts only
        // until the call returns.
        handler(value1, pelmora::BstrText(text), value3, value4, value5, value6);
    });
}
