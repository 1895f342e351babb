#pragma once
// The session's event sink: a reference-counted COM object that hands the host's session
// messages to the handler that its owner sets, and only acknowledges every other call.
#include <functional>
#include <string>

#include "host/VeskProfile_TLB.h"

class TSessionWrapper final : public IVeskSessionEvents {
public:
    using SessionEventHandler = std::function<void(LONG, const std::wstring& text, LONG, LONG, LONG, const VARIANT&)>;

    static Microsoft::WRL::ComPtr<TSessionWrapper> Create();

    void SetOnSessionEvent(SessionEventHandler handler);  // an empty function clears it
    IVeskSessionEvents* Events() noexcept;                // not AddRef'ed

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IVeskSessionEvents
    HRESULT STDMETHODCALLTYPE
    SessionMessage(LONG value1, BSTR text, LONG value3, LONG value4, LONG value5, VARIANT value6) override;
    HRESULT STDMETHODCALLTYPE Reserved4(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved5(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved6(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved7(LONG value) override;

    TSessionWrapper(const TSessionWrapper&) = delete;
    TSessionWrapper& operator=(const TSessionWrapper&) = delete;

private:
    TSessionWrapper() = default;
    ~TSessionWrapper() = default;  // only Release deletes

    LONG refs_ = 1;
    SessionEventHandler onSessionEvent_;
};
