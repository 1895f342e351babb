/*
 * Creates the session object on a named computer; failure throws HostError.
 */
#include "host/VeskProfile_TLB.h"

#include "host/ComUtil.h"

using Microsoft::WRL::ComPtr;

ComPtr<IVeskSession> CoVeskSession::CreateRemote(const std::wstring& machineName) {
    return pelmora::CreateInstanceOn<IVeskSession>(CLSID_CoVeskSession, machineName);
}
