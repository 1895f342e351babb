#pragma once
// The host's business object and its two callback interfaces, declared from their documented
// vtable slots. Slots 0-6 are IUnknown's and IDispatch's; the ReservedN placeholders keep the
// numbering of the operations that the program does not call.
#include "host/VeskProfile_TLB.h"

// Implemented by the program, called by the business object: derives from IUnknown directly.
struct IVeskBusinessEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BusinessMessage(LONG messageType,
                                                      LONG subjectKind,
                                                      BSTR text,
                                                      BSTR propertyName,
                                                      BSTR tableName,
                                                      LONG value6,
                                                      BSTR businessObjectName,
                                                      LONG value8) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
};
__CRT_UUID_DECL(IVeskBusinessEvents, 0x29518501, 0xB14D, 0x11D3, 0x83, 0xCD, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

// Implemented by the program: the business object asks it to show a message box.
struct IVeskBusinessPrompt : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE MessageBoxRequest(LONG flags, BSTR caption, BSTR text,
                                                        LONG* answer) = 0;  // 3
};
__CRT_UUID_DECL(IVeskBusinessPrompt, 0x04D08B61, 0xF4D0, 0x11D3, 0x84, 0x31, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

struct IVeskBusiness : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE AttachSession(IVeskSession* session) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Active(VARIANT_BOOL* active) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE put_Active(VARIANT_BOOL active) = 0;   // 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEvents(IVeskBusinessEvents* events) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrompt(IVeskBusinessPrompt* prompt) = 0;  // 22
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    // 40: rows is a variant array of count rows (from 0), each a variant array with column k at element 2k.
    virtual HRESULT STDMETHODCALLTYPE
    ExecuteSql(BSTR sql, VARIANT* rows, LONG* count, BSTR* text, VARIANT_BOOL* flag) = 0;
};
__CRT_UUID_DECL(IVeskBusiness, 0xB0884B91, 0x9069, 0x11D3, 0x83, 0xA4, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

inline constexpr wchar_t kVeskBusinessProgId[] = L"VeskUcetnictvi.VeskBusinessZavazekPohledavka";

// Creates the business object by its ProgID on this computer (in-process or local server).
Microsoft::WRL::ComPtr<IVeskBusiness> CreateVeskBusiness();
