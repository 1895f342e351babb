#include "host/uBusinessWrapper.h"

using Microsoft::WRL::ComPtr;
using pelmora::BstrText;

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

// The host waits for the answer (typically a modal message box shown by the handler).
HRESULT STDMETHODCALLTYPE TBusinessWrapper::MessageBoxRequest(LONG flags, BSTR caption, BSTR text, LONG* answer) {
    return pelmora::CallSinkHandler(this, onMessageRequest_, [&](const MessageRequestHandler& handler) {
        // A host that passes no place for the answer still gets its message shown; the answer
        // then goes nowhere instead of through a null pointer.
        LONG ignored = 0;
        handler(flags, BstrText(caption), BstrText(text), answer ? answer : &ignored);
    });
}

HRESULT STDMETHODCALLTYPE TBusinessWrapper::BusinessMessage(LONG messageType,
                                                            LONG subjectKind,
                                                            BSTR text,
                                                            BSTR propertyName,
                                                            BSTR tableName,
                                                            LONG value6,
                                                            BSTR businessObjectName,
                                                            LONG value8) {
    return pelmora::CallSinkHandler(this, onBusinessEvent_, [&](const BusinessEventHandler& handler) {
        handler(messageType, subjectKind, BstrText(text), BstrText(propertyName), BstrText(tableName), value6,
                BstrText(businessObjectName), value8);
    });
}
