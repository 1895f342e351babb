/*
 * Serves the given object as the class behind kVeskBusinessProgId. If the ProgID already resolves
 * to a CLSID, that class is registered. Otherwise its CLSID key is written under HKLM naming
 * kTestBusinessClass, and the destructor deletes the key again.
 */
#include "tests/integration/support/BusinessClass.h"

#include <gtest/gtest.h>

#include <string>

#include "host/VeskManager_TLB.h"

namespace pelmora::test {

namespace {
std::wstring ProgIdKey() {
    return std::wstring(L"Software\\Classes\\") + kVeskBusinessProgId;
}
}  // namespace

BusinessClass::BusinessClass(IUnknown* object) {
    if (FAILED(CLSIDFromProgID(kVeskBusinessProgId, &clsid_))) {
        wchar_t text[64];
        StringFromGUID2(kTestBusinessClass, text, 64);
        EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, (ProgIdKey() + L"\\CLSID").c_str(), nullptr, REG_SZ, text,
                                  static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        registeredHere_ = true;
        clsid_ = kTestBusinessClass;
    }
    registration_ = std::make_unique<ClassRegistration>(clsid_, object);
}

BusinessClass::~BusinessClass() {
    // The class object is revoked before the key is deleted, so the ProgID never names a class
    // that nobody serves.
    registration_.reset();
    if (registeredHere_)
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, ProgIdKey().c_str());
}

}  // namespace pelmora::test
