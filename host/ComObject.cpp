/*
 * Answers QueryInterface from an object's interface table. FindEntry picks the entry, always the
 * first one for IUnknown so that every interface gives one identity. The entry's byte offset
 * becomes the interface pointer, which is AddRef'ed through itself.
 */
#include "host/ComObject.h"

namespace pelmora {

namespace {

const InterfaceEntry* FindEntry(std::span<const InterfaceEntry> table, REFIID iid) {
    // An empty table answers nothing, not even IUnknown.
    if (table.empty())
        return nullptr;
    if (iid == __uuidof(IUnknown))
        return &table.front();
    for (const InterfaceEntry& entry : table) {
        if (entry.iid == iid)
            return &entry;
    }
    return nullptr;
}

}  // namespace

HRESULT QueryInterfaceTable(void* object, std::span<const InterfaceEntry> table, REFIID iid, void** out) noexcept {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const InterfaceEntry* entry = FindEntry(table, iid);
    if (!entry)
        return E_NOINTERFACE;
    auto* itf = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + entry->offset);
    itf->AddRef();
    *out = itf;
    return S_OK;
}

}  // namespace pelmora
