#pragma once
// The host's profile-information object, declared from its documented vtable slots.
// Slots 0-6 are IUnknown's and IDispatch's; the ReservedN placeholders keep the numbering of
// the operations that the program does not call.
#include <oaidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>

inline constexpr CLSID CLSID_CoVeskProfileInformation = {0xB8C01FAF,
                                                         0x7FD1,
                                                         0x11D3,
                                                         {0x83, 0x89, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0}};

struct IVeskProfileInformation : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidProfile(VARIANT_BOOL* valid) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE UserName(BSTR* name) = 0;          // 19
    virtual HRESULT STDMETHODCALLTYPE UserPassword(BSTR* password) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE ServerName(BSTR* name) = 0;        // 21
    virtual HRESULT STDMETHODCALLTYPE ConnectionType(LONG* type) = 0;    // 22
};
__CRT_UUID_DECL(IVeskProfileInformation, 0xB8C01FA5, 0x7FD1, 0x11D3, 0x83, 0x89, 0x00, 0x00, 0xE8, 0x7D, 0xD3, 0xE0)

class CoVeskProfileInformation {
public:
    // On this computer: an in-process or a local server.
    static Microsoft::WRL::ComPtr<IVeskProfileInformation> Create();
    static Microsoft::WRL::ComPtr<IVeskProfileInformation> CreateRemote(const std::wstring& machineName);
};
