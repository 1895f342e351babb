/*
 * Creates the business object by its ProgID; failure throws HostError.
 */
#include "host/VeskManager_TLB.h"

#include "host/ComUtil.h"

Microsoft::WRL::ComPtr<IVeskBusiness> CreateVeskBusiness() {
    return pelmora::CreateByProgId<IVeskBusiness>(kVeskBusinessProgId);
}
