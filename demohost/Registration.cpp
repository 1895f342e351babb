/*
 * Writes and removes the HKEY_LOCAL_MACHINE COM entries for the classes in kClasses, all served
 * in-process by one DLL. For each class, RegisterServer writes the CLSID key with its description,
 * its InprocServer32 path and its apartment threading model. Where a class has a ProgID, it also
 * writes the link from CLSID to ProgID and back. UnregisterServer reads those keys back through
 * GetValue and deletes a tree only while it still points at this class or DLL.
 */
#include "demohost/Registration.h"

#include "demohost/HostObjects.h"
#include "host/VeskManager_TLB.h"
#include "host/VeskProfileInfo_TLB.h"
#include "host/VeskProfile_TLB.h"

namespace pelmora::demohost {
namespace {

// clsid refers to a constant with static storage; a null progId means no ProgID keys are written
// or removed.
struct ClassEntry {
    const CLSID& clsid;
    const wchar_t* description;
    const wchar_t* progId;
};

const ClassEntry kClasses[] = {
    {CLSID_CoVeskProfileInformation, L"Vesk profile information (Pelmora stand-in host)", nullptr},
    {CLSID_CoVeskSession, L"Vesk session (Pelmora stand-in host)", nullptr},
    {CLSID_VeskDemoBusiness, L"Vesk receivables and payables (Pelmora stand-in host)", kVeskBusinessProgId},
};

const wchar_t kClassesRoot[] = L"Software\\Classes\\";

// The braced form takes 38 characters plus the terminator, so 40 slots are enough.
std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return text;
}

// Opens the key or creates it. A null name sets the default value, and the byte count includes the
// terminating NUL.
LSTATUS SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

// Any failure, including a missing key or a value too long for the buffer, yields an empty string.
std::wstring GetValue(const std::wstring& path) {
    wchar_t buffer[2048] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::wstring();
    return buffer;
}

// Case is ignored, so a path that differs only in letter case still names the same DLL.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

HRESULT RegisterServer(const std::wstring& modulePath) {
    // Stops at the first failed write. Keys already written, for earlier classes or earlier in
    // this one, stay in place.
    for (const ClassEntry& c : kClasses) {
        const std::wstring clsid = GuidText(c.clsid);
        const std::wstring key = kClassesRoot + std::wstring(L"CLSID\\") + clsid;
        LSTATUS status = SetValue(HKEY_LOCAL_MACHINE, key, nullptr, c.description);
        if (status == ERROR_SUCCESS)
            status = SetValue(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", nullptr, modulePath);
        if (status == ERROR_SUCCESS)
            status = SetValue(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        if (status == ERROR_SUCCESS && c.progId) {
            status = SetValue(HKEY_LOCAL_MACHINE, key + L"\\ProgID", nullptr, c.progId);
            if (status == ERROR_SUCCESS)
                status = SetValue(HKEY_LOCAL_MACHINE, kClassesRoot + std::wstring(c.progId), nullptr, c.description);
            if (status == ERROR_SUCCESS)
                status =
                    SetValue(HKEY_LOCAL_MACHINE, kClassesRoot + std::wstring(c.progId) + L"\\CLSID", nullptr, clsid);
        }
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

// Every class is tried even after a failure, and the last failing status is returned. A tree that
// is already gone (ERROR_FILE_NOT_FOUND) counts as removed.
HRESULT UnregisterServer(const std::wstring& modulePath) {
    LSTATUS failure = ERROR_SUCCESS;
    for (const ClassEntry& c : kClasses) {
        const std::wstring clsid = GuidText(c.clsid);
        const std::wstring key = kClassesRoot + std::wstring(L"CLSID\\") + clsid;
        if (c.progId) {
            const std::wstring progIdKey = kClassesRoot + std::wstring(c.progId);
            // The comparison is exact, and an empty result from a missing key never matches.
            if (GetValue(progIdKey + L"\\CLSID") == clsid) {
                const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, progIdKey.c_str());
                failure = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? failure : status;
            }
        }
        if (SamePath(GetValue(key + L"\\InprocServer32"), modulePath)) {
            const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
            failure = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? failure : status;
        }
    }
    return failure == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(failure);
}

}  // namespace pelmora::demohost
