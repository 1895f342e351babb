#pragma once
// What the main window's source files share: its settings keys, the program's refusal box and
// the reading of the host's answers.
#include <windows.h>
#include <wrl/client.h>

#include <string>

#include "core/Error.h"
#include "host/ComUtil.h"
#include "host/VeskProfile_TLB.h"
#include "ui/Application.h"

namespace pelmora::mainwindow {

// The section and keys of the settings file that the main window reads and writes.
inline const std::wstring kSection = L"Login";
inline const std::wstring kLastCompanyRemember = L"LastCompanyRemember";
inline const std::wstring kLastCompanyName = L"LastCompanyName";

// The program's own refusals: a system box with the error icon, owned by the window in use. On
// top, so that the always-on-top login dialog cannot hide it, and modal to all of the program's
// windows, so that no second command starts in them while it is up.
inline void ShowRefusal(const std::wstring& text) {
    ui::Application::Instance().ShowBox(text, L"Verkol software", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// An object that the host has answered a call with; a host that answers with none has failed
// the call.
template <class T>
void Require(const Microsoft::WRL::ComPtr<T>& object) {
    if (!object)
        Check(E_POINTER);
}

// The codes with which COM fails the calls to a host whose process has ended or that has
// disconnected its objects: nothing more can be asked of that host.
inline bool HostIsGone(HRESULT hr) {
    return hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE ||
           hr == CO_E_OBJNOTCONNECTED || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
           hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) || hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE);
}

// The text of element 2 of a host record's values: the display name of a user or company.
inline std::wstring DisplayName(IVeskRecord* record) {
    Variant values;
    Check(record->Values(values.out()), record);
    VariantArray array(values.get());
    return VariantToText(array.At(2));
}

}  // namespace pelmora::mainwindow
