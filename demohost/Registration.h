#pragma once
// Registration of the stand-in host's classes, machine-wide (HKLM\Software\Classes): Wine 8
// ignores per-user class registrations, and on Windows regsvr32 run by an administrator does
// the same.
#include <windows.h>

#include <string>

namespace pelmora::demohost {

// Registers the profile-information and session classes under the host's class identifiers
// and the business object under its ProgID, all served by the DLL at `modulePath`.
HRESULT RegisterServer(const std::wstring& modulePath);

// Removes what RegisterServer wrote, but only the keys that still name this DLL: another
// server registered under the same identifiers since then keeps its registration.
HRESULT UnregisterServer(const std::wstring& modulePath);

}  // namespace pelmora::demohost
