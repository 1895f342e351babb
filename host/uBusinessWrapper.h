#pragma once
// The business object's sink: a reference-counted COM object that serves both callback
// interfaces of the host's business object. Business messages and message-box requests go to
// the handlers that its owner sets; every other call is only acknowledged.
#include <functional>
#include <string>

#include "host/VeskManager_TLB.h"

class TBusinessWrapper final : public IVeskBusinessPrompt, public IVeskBusinessEvents {
public:
    using BusinessEventHandler = std::function<void(LONG messageType,
                                                    LONG subjectKind,
                                                    const std::wstring& text,
                                                    const std::wstring& propertyName,
                                                    const std::wstring& tableName,
                                                    LONG,
                                                    const std::wstring& businessObjectName,
                                                    LONG)>;
    using MessageRequestHandler =
        std::function<void(LONG flags, const std::wstring& caption, const std::wstring& text, LONG* answer)>;

    static Microsoft::WRL::ComPtr<TBusinessWrapper> Create();

    void SetOnBusinessEvent(BusinessEventHandler handler);    // an empty function clears it
    void SetOnMessageRequest(MessageRequestHandler handler);  // an empty function clears it
    IVeskBusinessEvents* Events() noexcept;                   // not AddRef'ed
    IVeskBusinessPrompt* Prompt() noexcept;                   // not AddRef'ed

    // IUnknown, shared by both interfaces
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IVeskBusinessPrompt
    HRESULT STDMETHODCALLTYPE MessageBoxRequest(LONG flags, BSTR caption, BSTR text, LONG* answer) override;

    // IVeskBusinessEvents
    HRESULT STDMETHODCALLTYPE BusinessMessage(LONG messageType,
                                              LONG subjectKind,
                                              BSTR text,
                                              BSTR propertyName,
                                              BSTR tableName,
                                              LONG value6,
                                              BSTR businessObjectName,
                                              LONG value8) override;
    HRESULT STDMETHODCALLTYPE Reserved4(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved5(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved6(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved7(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved8(LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved9() override;
    HRESULT STDMETHODCALLTYPE Reserved10() override;
    HRESULT STDMETHODCALLTYPE Reserved11() override;
    HRESULT STDMETHODCALLTYPE Reserved12() override;
    HRESULT STDMETHODCALLTYPE Reserved13() override;
    HRESULT STDMETHODCALLTYPE Reserved14() override;
    HRESULT STDMETHODCALLTYPE Reserved15() override;
    HRESULT STDMETHODCALLTYPE Reserved16() override;

    TBusinessWrapper(const TBusinessWrapper&) = delete;
    TBusinessWrapper& operator=(const TBusinessWrapper&) = delete;

private:
    TBusinessWrapper() = default;
    ~TBusinessWrapper() = default;  // only Release deletes

    LONG refs_ = 1;
    BusinessEventHandler onBusinessEvent_;
    MessageRequestHandler onMessageRequest_;
};
