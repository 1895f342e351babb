#pragma once
// The host's session, user, company and record objects and the session's callback interface,
// declared from their documented vtable slots. Slots 0-6 are IUnknown's and IDispatch's; the
// ReservedN placeholders keep the numbering of the operations that the program does not call.
#include <oaidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>

inline constexpr CLSID CLSID_CoVeskSession = {0x2CD4C651,
                                              0xD900,
                                              0x483D,
                                              {0xAA, 0xB4, 0x1B, 0xA4, 0x7A, 0x0D, 0x7B, 0x4B}};

// Implemented by the program, called by the session: derives from IUnknown directly.
struct IVeskSessionEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SessionMessage(LONG value1,
                                                     BSTR text,
                                                     LONG value3,
                                                     LONG value4,
                                                     LONG value5,
                                                     VARIANT value6) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7(LONG value) = 0;
};
__CRT_UUID_DECL(IVeskSessionEvents, 0x77CAF8C1, 0x8493, 0x11D3, 0x83, 0x8F, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

struct IVeskRecord : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Values(VARIANT* values) = 0;  // 23: a variant array
};
// Our own identifier: the host's is not documented and the program never asks for it.
__CRT_UUID_DECL(IVeskRecord, 0x5E1A7C20, 0x3B6D, 0x4F0E, 0x9A, 0x51, 0x2C, 0x8D, 0x74, 0xB3, 0x10, 0x01)

struct IVeskCompany : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE CompanyRecord(IVeskRecord** record) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE CompanyId(BSTR* id) = 0;  // 18
};
// Our own identifier: the host's is not documented and the program never asks for it.
__CRT_UUID_DECL(IVeskCompany, 0x5E1A7C20, 0x3B6D, 0x4F0E, 0x9A, 0x51, 0x2C, 0x8D, 0x74, 0xB3, 0x10, 0x02)

struct IVeskUser : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Company(IVeskCompany** company) = 0;  // 7: null when none is open
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenCompany(BSTR id, VARIANT_BOOL* opened) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE CloseCompany(VARIANT_BOOL* closed) = 0;          // 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    // 16: comma text of identifier-caption pairs and their count; byRef is Login's by-reference value.
    virtual HRESULT STDMETHODCALLTYPE CompanyList(BSTR* text, LONG zero, LONG* count, LONG* byRef) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE UserRecord(IVeskRecord** record) = 0;  // 21
};
__CRT_UUID_DECL(IVeskUser, 0x7CAEF358, 0x8153, 0x11D3, 0x83, 0x8D, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

struct IVeskSession : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE User(IVeskUser** user) = 0;  // 7: null when nobody is logged in
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSessionFlag(VARIANT_BOOL flag) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Login(BSTR loginName,
                                            BSTR password,
                                            BSTR serverName,
                                            LONG zero,
                                            LONG* byRef) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE Logout(LONG* out) = 0;   // 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEvents(IVeskSessionEvents* events) = 0;  // 16
};
__CRT_UUID_DECL(IVeskSession, 0x7CAEF356, 0x8153, 0x11D3, 0x83, 0x8D, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

class CoVeskSession {
public:
    // On the named computer; an empty name or this computer's name also allows in-process and local servers.
    static Microsoft::WRL::ComPtr<IVeskSession> CreateRemote(const std::wstring& machineName);
};
