#pragma once
// The session's event sink: a reference-counted COM object that hands the host's session
// messages to the handler that its owner sets, and only acknowledges every other call.
#include <functional>
#include <string>

#include "host/ComObject.h"
#include "host/VeskProfile_TLB.h"

class TSessionWrapper final : public pelmora::ComObject<TSessionWrapper, IVeskSessionEvents> {
public:
    using SessionEventHandler = std::function<void(LONG, const std::wstring& text, LONG, LONG, LONG, const VARIANT&)>;

    static Microsoft::WRL::ComPtr<TSessionWrapper> Create();

    void SetOnSessionEvent(SessionEventHandler handler);  // an empty function clears it
    IVeskSessionEvents* Events() noexcept;                // not AddRef'ed

    // IVeskSessionEvents
    HRESULT STDMETHODCALLTYPE
    SessionMessage(LONG value1, BSTR text, LONG value3, LONG value4, LONG value5, VARIANT value6) override;
    PELMORA_RESERVED_SLOT(IVeskSessionEvents, 4, LONG)
    PELMORA_RESERVED_SLOT(IVeskSessionEvents, 5, LONG)
    PELMORA_RESERVED_SLOT(IVeskSessionEvents, 6, LONG)
    PELMORA_RESERVED_SLOT(IVeskSessionEvents, 7, LONG)

private:
    friend ComObject;
    TSessionWrapper() = default;
    ~TSessionWrapper() = default;  // only Release deletes

    static HRESULT ReservedSlot(REFIID, const wchar_t*, int) noexcept { return S_OK; }  // acknowledged

    SessionEventHandler onSessionEvent_;
};
