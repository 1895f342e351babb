#pragma once
// The stand-in host's classes: the profile information, the session (with its user, company
// and record objects) and the business object that runs the program's SQL.
#include <windows.h>

namespace pelmora::demohost {

// The business object's class: our own, found through the ProgID that the program uses.
inline constexpr CLSID CLSID_VeskDemoBusiness = {0xE970B8CB,
                                                 0x58F6,
                                                 0x4396,
                                                 {0xA3, 0x32, 0x70, 0xAD, 0xD0, 0x9E, 0x2B, 0x3B}};

HRESULT CreateProfileInformation(REFIID iid, void** out);
HRESULT CreateSession(REFIID iid, void** out);
HRESULT CreateBusiness(REFIID iid, void** out);

}  // namespace pelmora::demohost
