#pragma once
// How a COM object is written here, in the program, the stand-in host and the tests alike:
//
//   class Sink final : public pelmora::ComObject<Sink, IFirst, ISecond> {
//   public:
//       PELMORA_RESERVED_SLOT(IFirst, 4, LONG)  // a placeholder slot, answered by ReservedSlot
//       ...
//   };
//   auto sink = pelmora::MakeComObject<Sink>();
//
// ComObject answers QueryInterface from a table of the interfaces the object implements (by
// default each base with its own identifier, the first one also for IUnknown, and an interface
// derived from IDispatch also for IDispatch; a class may declare its own InterfaceTable()),
// keeps one thread-safe reference count for all of them and deletes the object when the count
// reaches zero. An object is born with one reference, which MakeComObject hands to the pointer
// it returns.
#include <oaidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "host/ComUtil.h"

namespace pelmora {

// One interface that an object answers: the identifier asked for and where the interface's
// part lies in the object, counted in bytes from the object's start.
struct InterfaceEntry {
    IID iid;
    std::ptrdiff_t offset;
};

// The entry for the Itf part of an Object, answered for `iid` (by default Itf's own identifier).
template <class Object, class Itf>
InterfaceEntry InterfaceOf(REFIID iid = __uuidof(Itf)) noexcept {
    // Measured on a made-up address, as the platform's own table macros do: no object is touched.
    constexpr std::uintptr_t somewhere = 0x10000;
    Object* object = reinterpret_cast<Object*>(somewhere);
    return {iid, reinterpret_cast<char*>(static_cast<Itf*>(object)) - reinterpret_cast<char*>(object)};
}

// QueryInterface over a table: IUnknown is answered with the first entry (so that every
// interface of the object gives the same identity), any other identifier with the entry that
// names it. The pointer handed out is AddRef'ed through the interface found. An identifier that
// the table does not name gives E_NOINTERFACE and a null pointer; a null `out` gives E_POINTER.
HRESULT QueryInterfaceTable(void* object, std::span<const InterfaceEntry> table, REFIID iid, void** out) noexcept;

// The one reference count: thread-safe, and born at one for the object's creator.
class ReferenceCount {
public:
    ULONG Add() noexcept { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    LONG Drop() noexcept { return InterlockedDecrement(&count_); }  // the references left
    LONG Count() const noexcept { return count_; }

private:
    LONG count_ = 1;
};

// IUnknown for a class that implements Interfaces: QueryInterface from Derived::InterfaceTable(),
// AddRef and Release on one count; the last Release deletes the object as a Derived.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return QueryInterfaceTable(static_cast<Derived*>(this), Derived::InterfaceTable(), iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = refs_.Drop();
        if (left == 0)
            delete static_cast<Derived*>(this);
        return static_cast<ULONG>(left);
    }

    // Each interface with its own identifier, the first one also for IUnknown, and an interface
    // derived from IDispatch also for IDispatch (the first such one).
    static std::span<const InterfaceEntry> InterfaceTable() {
        static const auto table = [] {
            std::array<InterfaceEntry, sizeof...(Interfaces) + (kDispatch<Interfaces> + ...)> entries{};
            size_t n = 0;
            ((entries[n++] = InterfaceOf<Derived, Interfaces>()), ...);
            ((kDispatch<Interfaces> ? void(entries[n++] = InterfaceOf<Derived, Interfaces>(IID_IDispatch)) : void()),
             ...);
            return entries;
        }();
        return table;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;  // only Release deletes, as the Derived

    LONG References() const noexcept { return refs_.Count(); }

private:
    template <class Itf>
    static constexpr size_t kDispatch = std::is_base_of_v<IDispatch, Itf> && !std::is_same_v<IDispatch, Itf>;

    ReferenceCount refs_;
};

// Creates a COM object whose one reference belongs to the returned pointer.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return AdoptRef(new T(std::forward<Args>(args)...));
}

// Runs an event sink's handler for a call from outside. The handler is called from a copy (it
// may clear or replace itself) with the sink kept alive (it may drop its owner's last reference
// to the sink), and no exception crosses back into COM: any becomes E_UNEXPECTED for the caller.
// `call` receives the handler and makes the call, converting the arguments as it does. Without
// a handler the call is only acknowledged.
template <class Sink, class Handler, class Call>
HRESULT CallSinkHandler(Sink* sink, const Handler& handler, Call&& call) noexcept {
    if (!handler)
        return S_OK;
    try {
        ComPtr<Sink> keepAlive(sink);
        Handler copy = handler;
        call(copy);
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

}  // namespace pelmora

// Declares the placeholder slot ReservedN of the interface `iface`, with the parameter types that
// follow n (none when nothing follows), answered by the class's
// ReservedSlot(REFIID iid, const wchar_t* interfaceName, int slot).
#define PELMORA_RESERVED_SLOT(iface, n, ...)                      \
    HRESULT STDMETHODCALLTYPE Reserved##n(__VA_ARGS__) override { \
        return ReservedSlot(__uuidof(iface), L"" #iface, n);      \
    }

// The placeholder slots 23 to 39 that end IVeskBusiness, for every object that serves it.
#define PELMORA_IVESKBUSINESS_TRAILING_RESERVED_SLOTS \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 23)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 24)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 25)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 26)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 27)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 28)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 29)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 30)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 31)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 32)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 33)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 34)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 35)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 36)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 37)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 38)          \
    PELMORA_RESERVED_SLOT(IVeskBusiness, 39)

// The placeholder slots 7 to 22 of IVeskRecord, for every object that serves it.
#define PELMORA_IVESKRECORD_RESERVED_SLOTS \
    PELMORA_RESERVED_SLOT(IVeskRecord, 7)  \
    PELMORA_RESERVED_SLOT(IVeskRecord, 8)  \
    PELMORA_RESERVED_SLOT(IVeskRecord, 9)  \
    PELMORA_RESERVED_SLOT(IVeskRecord, 10) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 11) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 12) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 13) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 14) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 15) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 16) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 17) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 18) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 19) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 20) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 21) \
    PELMORA_RESERVED_SLOT(IVeskRecord, 22)
