#pragma once
// Serves a fake business object under the host's ProgID ("VeskUcetnictvi.VeskBusinessZavazekPohledavka"),
// which the receivables list creates it by: the class that the ProgID names (the stand-in host's,
// when it is registered in the prefix) is answered by this process. When the ProgID is not
// registered, it is, under HKLM (Wine ignores HKCU for class look-up), naming kTestBusinessClass,
// and the key goes again with the object. COM must be initialised on the thread.
#include <memory>

#include "tests/integration/support/FakeHost.h"

namespace pelmora::test {

// {5E1A7C20-3B6D-4F0E-9A51-2C8D74B310F6}: the tests' own class for the ProgID.
inline constexpr CLSID kTestBusinessClass = {0x5E1A7C20,
                                             0x3B6D,
                                             0x4F0E,
                                             {0x9A, 0x51, 0x2C, 0x8D, 0x74, 0xB3, 0x10, 0xF6}};

class BusinessClass {
public:
    explicit BusinessClass(IUnknown* object);
    ~BusinessClass();
    BusinessClass(const BusinessClass&) = delete;
    BusinessClass& operator=(const BusinessClass&) = delete;

    ClassRegistration& Registration() { return *registration_; }
    // The class the ProgID names while this object lives.
    const CLSID& Clsid() const { return clsid_; }
    // Whether this object wrote the ProgID's key (and removes it when it goes).
    bool RegisteredHere() const { return registeredHere_; }

private:
    CLSID clsid_{};
    bool registeredHere_ = false;
    std::unique_ptr<ClassRegistration> registration_;
};

}  // namespace pelmora::test
