#pragma once
// Calls a COM object's vtable slot as a caller that knows only the documented signature: the
// way the host calls the program's sinks and the program calls the host, independent of the
// declarations the object was compiled with.
#include <windows.h>

namespace pelmora::test {

template <class... Args>
HRESULT CallSlot(void* object, int slot, Args... args) {
    using Fn = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
    void** vtable = *static_cast<void***>(object);
    return reinterpret_cast<Fn>(vtable[slot])(object, args...);
}

}  // namespace pelmora::test
