// The one way COM objects are written here: the interface table behind QueryInterface, the
// reference count, the placeholder slots called through the raw vtable as a host calls them,
// and the sink's handler call.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/ComObject.h"
#include "tests/integration/support/VtableCall.h"

using Microsoft::WRL::ComPtr;
using pelmora::ComObject;
using pelmora::InterfaceEntry;
using pelmora::InterfaceOf;
using pelmora::QueryInterfaceTable;
using pelmora::test::CallSlot;

// Interfaces of this test only, each with slots of its own after IUnknown's.
struct ITestFirst : public IUnknown {
    virtual int STDMETHODCALLTYPE First() = 0;
};
__CRT_UUID_DECL(ITestFirst, 0x6F3C1A10, 0x52B7, 0x4D2E, 0x8A, 0x11, 0x3C, 0x7E, 0x90, 0x21, 0x5B, 0x01)

struct ITestSecond : public IUnknown {
    virtual int STDMETHODCALLTYPE Second() = 0;
};
__CRT_UUID_DECL(ITestSecond, 0x6F3C1A10, 0x52B7, 0x4D2E, 0x8A, 0x11, 0x3C, 0x7E, 0x90, 0x21, 0x5B, 0x02)

struct ITestDual : public IDispatch {
    virtual int STDMETHODCALLTYPE Dual() = 0;
};
__CRT_UUID_DECL(ITestDual, 0x6F3C1A10, 0x52B7, 0x4D2E, 0x8A, 0x11, 0x3C, 0x7E, 0x90, 0x21, 0x5B, 0x03)

// Slots 3-6: placeholders, two with an argument (whose size matters to a 32-bit caller).
struct ITestReserved : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
};
__CRT_UUID_DECL(ITestReserved, 0x6F3C1A10, 0x52B7, 0x4D2E, 0x8A, 0x11, 0x3C, 0x7E, 0x90, 0x21, 0x5B, 0x04)

namespace {

// Counts its destructions in *destroyed.
class Counted final : public ComObject<Counted, ITestFirst, ITestSecond, ITestDual> {
public:
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() { ++*destroyed_; }

    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Second() override { return 2; }
    int STDMETHODCALLTYPE Dual() override { return 3; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    LONG Refs() const { return References(); }

private:
    int* destroyed_;
};

struct ReservedCall {
    IID iid;
    std::wstring name;
    int slot;
};

class Reserved final : public ComObject<Reserved, ITestReserved> {
public:
    explicit Reserved(std::vector<ReservedCall>* calls) : calls_(calls) {}
    PELMORA_RESERVED_SLOT(ITestReserved, 3, LONG)
    PELMORA_RESERVED_SLOT(ITestReserved, 4)
    PELMORA_RESERVED_SLOT(ITestReserved, 5, LONG)
    PELMORA_RESERVED_SLOT(ITestReserved, 6)

private:
    HRESULT ReservedSlot(REFIID iid, const wchar_t* name, int slot) {
        calls_->push_back({iid, name, slot});
        return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x300 + slot);  // tells the slots apart
    }
    std::vector<ReservedCall>* calls_;
};

TEST(ComObject, EachListedInterfaceIsAnsweredWithItsOwnPartAndAReference) {
    int destroyed = 0;
    ComPtr<Counted> object = pelmora::MakeComObject<Counted>(&destroyed);
    ASSERT_EQ(object->Refs(), 1);
    struct Case {
        const char* name;
        IID iid;
        void* expected;
        int slot;    // the interface's own first slot, after IUnknown's or IDispatch's
        int answer;  // and what it answers
    };
    const Case cases[] = {
        {"ITestFirst", __uuidof(ITestFirst), static_cast<ITestFirst*>(object.Get()), 3, 1},
        {"ITestSecond", __uuidof(ITestSecond), static_cast<ITestSecond*>(object.Get()), 3, 2},
        {"ITestDual", __uuidof(ITestDual), static_cast<ITestDual*>(object.Get()), 7, 3},
        {"IDispatch", __uuidof(IDispatch), static_cast<ITestDual*>(object.Get()), 7, 3},
        {"IUnknown", __uuidof(IUnknown), static_cast<ITestFirst*>(object.Get()), 3, 1},
    };
    // The parts really lie apart: a wrong offset would hand out another interface's part.
    ASSERT_NE(cases[0].expected, cases[1].expected);
    ASSERT_NE(cases[1].expected, cases[2].expected);
    for (const Case& c : cases) {
        void* out = nullptr;
        ASSERT_EQ(object->QueryInterface(c.iid, &out), S_OK) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(object->Refs(), 2) << c.name;
        EXPECT_EQ(CallSlot<>(out, c.slot), c.answer) << c.name;
        EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u) << c.name;
    }
    EXPECT_EQ(destroyed, 0);
}

TEST(ComObject, EveryInterfaceGivesTheSameIdentity) {
    int destroyed = 0;
    ComPtr<Counted> object = pelmora::MakeComObject<Counted>(&destroyed);
    IUnknown* expected = static_cast<ITestFirst*>(object.Get());
    for (IUnknown* from : {static_cast<IUnknown*>(static_cast<ITestFirst*>(object.Get())),
                           static_cast<IUnknown*>(static_cast<ITestSecond*>(object.Get())),
                           static_cast<IUnknown*>(static_cast<ITestDual*>(object.Get()))}) {
        ComPtr<IUnknown> identity;
        ASSERT_EQ(from->QueryInterface(IID_PPV_ARGS(&identity)), S_OK);
        EXPECT_EQ(identity.Get(), expected);
        ComPtr<ITestSecond> second;  // and any interface from any other
        ASSERT_EQ(from->QueryInterface(IID_PPV_ARGS(&second)), S_OK);
        EXPECT_EQ(second->Second(), 2);
    }
}

TEST(ComObject, AnUnknownInterfaceIsRefusedWithANullPointer) {
    int destroyed = 0;
    ComPtr<Counted> object = pelmora::MakeComObject<Counted>(&destroyed);
    for (const IID& iid : {__uuidof(ITestReserved), IID_IMarshal, IID_ISupportErrorInfo, IID_IClassFactory}) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(object->QueryInterface(__uuidof(ITestFirst), nullptr), E_POINTER);
    EXPECT_EQ(object->Refs(), 1);  // no refusal took a reference
}

TEST(ComObject, TheLastReleaseThroughAnyInterfaceDeletesOnce) {
    int destroyed = 0;
    Counted* object = new Counted(&destroyed);  // born with one reference
    ITestSecond* second = object;
    ITestDual* dual = object;
    EXPECT_EQ(second->AddRef(), 2u);
    EXPECT_EQ(dual->AddRef(), 3u);
    EXPECT_EQ(static_cast<ITestFirst*>(object)->Release(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(dual->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

// References taken and dropped on several threads at once leave the count exact: the object
// lives until the creator's reference goes, and is deleted once.
TEST(ComObject, TheCountIsExactAcrossThreads) {
    int destroyed = 0;
    Counted* object = new Counted(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 20000; ++i) {
                object->AddRef();
                object->AddRef();
                object->Release();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(object->Refs(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(InterfaceTable, AnswersFromTheTableItIsGiven) {
    int destroyed = 0;
    ComPtr<Counted> object = pelmora::MakeComObject<Counted>(&destroyed);
    // The second entry first: IUnknown answers the first entry; ITestFirst is not listed.
    const InterfaceEntry table[] = {InterfaceOf<Counted, ITestSecond>(),
                                    InterfaceOf<Counted, ITestDual>(__uuidof(ITestFirst))};
    void* out = nullptr;
    ASSERT_EQ(QueryInterfaceTable(object.Get(), table, __uuidof(IUnknown), &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestSecond*>(object.Get()));
    static_cast<IUnknown*>(out)->Release();
    ASSERT_EQ(QueryInterfaceTable(object.Get(), table, __uuidof(ITestFirst), &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestDual*>(object.Get()));
    static_cast<IUnknown*>(out)->Release();
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(QueryInterfaceTable(object.Get(), table, __uuidof(ITestDual), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(QueryInterfaceTable(object.Get(), {}, __uuidof(IUnknown), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->Refs(), 1);
}

// Called through the raw vtable with the documented signature, each placeholder slot reaches
// ReservedSlot with its interface, the interface's name and its number; on a 32-bit build a slot
// that took its argument wrongly would unbalance the caller's stack.
TEST(ReservedSlots, EachSlotAnswersWithItsInterfaceNameAndNumber) {
    std::vector<ReservedCall> calls;
    ComPtr<Reserved> object = pelmora::MakeComObject<Reserved>(&calls);
    ITestReserved* itf = object.Get();
    EXPECT_EQ(CallSlot<LONG>(itf, 3, 1234), MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x303));
    EXPECT_EQ(CallSlot<>(itf, 4), MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x304));
    EXPECT_EQ(CallSlot<LONG>(itf, 5, -1), MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x305));
    EXPECT_EQ(CallSlot<>(itf, 6), MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x306));
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].iid, __uuidof(ITestReserved)) << i;
        EXPECT_EQ(calls[i].name, L"ITestReserved") << i;
        EXPECT_EQ(calls[i].slot, static_cast<int>(i) + 3) << i;
    }
}

// The handler runs from a copy with the sink alive, even when it drops the last reference
// itself; whatever it throws stays here as E_UNEXPECTED.
TEST(SinkHandler, KeepsTheSinkAliveAndStopsExceptions) {
    int destroyed = 0;
    Counted* sink = new Counted(&destroyed);
    std::function<void()> handler = [&] {
        EXPECT_EQ(sink->Release(), 1u);  // the owner's reference: the call still holds one
        EXPECT_EQ(destroyed, 0);
    };
    EXPECT_EQ(pelmora::CallSinkHandler(sink, handler, [](const std::function<void()>& h) { h(); }), S_OK);
    EXPECT_EQ(destroyed, 1);  // gone when the call returned

    int destroyed2 = 0;
    ComPtr<Counted> other = pelmora::MakeComObject<Counted>(&destroyed2);
    std::function<void()> none;
    bool called = false;
    EXPECT_EQ(pelmora::CallSinkHandler(other.Get(), none, [&](const std::function<void()>&) { called = true; }), S_OK);
    EXPECT_FALSE(called);  // without a handler the call is only acknowledged
    std::function<void()> thrower = [] { throw std::runtime_error("chyba"); };
    EXPECT_EQ(pelmora::CallSinkHandler(other.Get(), thrower, [](const std::function<void()>& h) { h(); }),
              E_UNEXPECTED);
    EXPECT_EQ(other->Refs(), 1);  // the call's reference went with the exception
}

}  // namespace
