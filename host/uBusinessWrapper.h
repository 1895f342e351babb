#pragma once
// The business object's sink: a reference-counted COM object that serves both callback
// interfaces of the host's business object. Business messages and message-box requests go to
// the handlers that its owner sets; every other call is only acknowledged. IUnknown answers
// with the prompt's part.
#include <functional>
#include <string>

#include "host/ComObject.h"
#include "host/VeskManager_TLB.h"

class TBusinessWrapper final : public pelmora::ComObject<TBusinessWrapper, IVeskBusinessPrompt, IVeskBusinessEvents> {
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
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 4, LONG)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 5, LONG)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 6, LONG)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 7, LONG)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 8, LONG)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 9)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 10)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 11)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 12)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 13)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 14)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 15)
    PELMORA_RESERVED_SLOT(IVeskBusinessEvents, 16)

private:
    friend ComObject;
    TBusinessWrapper() = default;
    ~TBusinessWrapper() = default;  // only Release deletes

    static HRESULT ReservedSlot(REFIID, const wchar_t*, int) noexcept { return S_OK; }  // acknowledged

    BusinessEventHandler onBusinessEvent_;
    MessageRequestHandler onMessageRequest_;
};
