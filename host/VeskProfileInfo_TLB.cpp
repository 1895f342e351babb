/*
 * Creates the profile-information object on this computer or on a named one. Any failed activation
 * throws HostError through Check.
 */
#include "host/VeskProfileInfo_TLB.h"

#include "host/ComUtil.h"

using Microsoft::WRL::ComPtr;

ComPtr<IVeskProfileInformation> CoVeskProfileInformation::Create() {
    ComPtr<IVeskProfileInformation> info;
    pelmora::Check(CoCreateInstance(CLSID_CoVeskProfileInformation, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                    IID_PPV_ARGS(&info)));
    return info;
}

// An empty name or this computer's name also allows in-process and local servers.
ComPtr<IVeskProfileInformation> CoVeskProfileInformation::CreateRemote(const std::wstring& machineName) {
    return pelmora::CreateInstanceOn<IVeskProfileInformation>(CLSID_CoVeskProfileInformation, machineName);
}
