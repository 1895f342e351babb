// The event sinks called the way the host calls them: through raw vtable slots with the
// documented signatures, on this thread.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Error.h"
#include "host/ComUtil.h"
#include "host/uBusinessWrapper.h"
#include "host/uSessionWrapper.h"
#include "tests/integration/support/VtableCall.h"

using Microsoft::WRL::ComPtr;
using pelmora::test::CallSlot;

namespace {

// Calls AddRef the way the host does, straight through the object's vtable. Under the COM layout,
// slot 0 is QueryInterface, slot 1 AddRef and slot 2 Release, so the test sees the raw count the
// sink returns, without any smart pointer in between.
ULONG CallAddRef(void* object) {
    using Fn = ULONG(STDMETHODCALLTYPE*)(void*);
    return reinterpret_cast<Fn>((*static_cast<void***>(object))[1])(object);
}

// Same route as CallAddRef but through slot 2, Release. A returned 0 means this was the last
// reference, and the object should have destroyed itself.
ULONG CallRelease(void* object) {
    using Fn = ULONG(STDMETHODCALLTYPE*)(void*);
    return reinterpret_cast<Fn>((*static_cast<void***>(object))[2])(object);
}

// SessionMessage as the host sends it: slot 3, (int32, BSTR, int32, int32, int32, VARIANT).
HRESULT SendSessionMessage(IVeskSessionEvents* sink, LONG a, BSTR text, LONG c, LONG d, LONG e, VARIANT f) {
    // Slot 3 is the first method after the three IUnknown slots. The template arguments must list
    // the types in the host's order, because CallSlot passes the values exactly as listed.
    return CallSlot<LONG, BSTR, LONG, LONG, LONG, VARIANT>(sink, 3, a, text, c, d, e, f);
}

// Returned by value: VariantInit clears the tag first, and a VT_I4 variant owns no memory, so the
// caller has nothing to free.
VARIANT IntVariant(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

// Sets *flag when destroyed: proves that whatever owns it has really gone.
struct DestructionFlag {
    explicit DestructionFlag(bool* flag) : flag_(flag) {}
    // Writes through flag_, so the bool it points to must outlive the flag. The tests use a local
    // that stays in scope after the sink has gone.
    ~DestructionFlag() { *flag_ = true; }
    bool* flag_;
};

// Mostly non-ASCII text, so a matching result proves the BSTR reached the handler as the same
// UTF-16 wstring.
const std::wstring kCzech = L"P\u0159ihl\u00e1\u0161en u\u017eivatel \u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148";

// One recorded SessionMessage. The VARIANT's tag and value are copied out, so the record keeps no
// reference to the call's own VARIANT.
struct SessionCall {
    LONG a;
    std::wstring text;
    LONG c, d, e;
    VARTYPE fType;
    LONG fValue;
};

TEST(SessionSink, ForwardsSessionMessageWithItsArgumentsInOrder) {
    auto sink = TSessionWrapper::Create();
    std::vector<SessionCall> calls;
    sink->SetOnSessionEvent([&](LONG a, const std::wstring& text, LONG c, LONG d, LONG e, const VARIANT& f) {
        // The tag is checked first; if it is not VT_I4, fValue records -1 rather than reading a
        // union member of another type.
        calls.push_back({a, text, c, d, e, V_VT(&f), V_VT(&f) == VT_I4 ? V_I4(&f) : -1});
    });
    pelmora::Bstr text(kCzech);
    // Each argument gets a distinct value (11, 33, 44, 55, 66), so a swapped pair shows up as a
    // wrong field.
    EXPECT_EQ(SendSessionMessage(sink->Events(), 11, text.get(), 33, 44, 55, IntVariant(66)), S_OK);
    // ASSERT rather than EXPECT, because calls[0] on an empty vector would be out of range.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 11);
    EXPECT_EQ(calls[0].text, kCzech);
    EXPECT_EQ(calls[0].c, 33);
    EXPECT_EQ(calls[0].d, 44);
    EXPECT_EQ(calls[0].e, 55);
    EXPECT_EQ(calls[0].fType, VT_I4);
    EXPECT_EQ(calls[0].fValue, 66);

    // A null BSTR is the empty text.
    EXPECT_EQ(SendSessionMessage(sink->Events(), 0, nullptr, 0, 0, 0, IntVariant(0)), S_OK);
    // ASSERT, so calls[1] exists before it is read.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, L"");
}

TEST(SessionSink, WithoutHandlerOnlyAcknowledges) {
    auto sink = TSessionWrapper::Create();
    pelmora::Bstr text(L"nikdo neposlouch\u00e1");
    // No handler was ever set, and the sink still returns S_OK.
    EXPECT_EQ(SendSessionMessage(sink->Events(), 1, text.get(), 2, 3, 4, IntVariant(5)), S_OK);

    // Set, then cleared with an empty function: acknowledged again, handler not called.
    int called = 0;
    sink->SetOnSessionEvent([&](LONG, const std::wstring&, LONG, LONG, LONG, const VARIANT&) { ++called; });
    sink->SetOnSessionEvent(nullptr);
    EXPECT_EQ(SendSessionMessage(sink->Events(), 1, text.get(), 2, 3, 4, IntVariant(5)), S_OK);
    EXPECT_EQ(called, 0);
}

TEST(SessionSink, HandlerErrorsBecomeUnexpectedForTheHost) {
    auto sink = TSessionWrapper::Create();
    pelmora::Bstr text(L"x");
    // The project's own Error, a std::exception and a plain int: the same failure HRESULT is
    // expected for each, so the sink's conversion cannot rely on one exception type.
    const std::vector<std::function<void()>> throwers = {
        [] { throw pelmora::Error(L"chyba"); },
        [] { throw std::runtime_error("runtime"); },
        [] { throw 42; },
    };
    for (size_t i = 0; i < throwers.size(); ++i) {
        auto thrower = throwers[i];
        // The handler captures its own copy of the thrower, so each pass installs a handler of its
        // own that replaces the previous one.
        sink->SetOnSessionEvent([thrower](LONG, const std::wstring&, LONG, LONG, LONG, const VARIANT&) { thrower(); });
        // The host gets a fixed HRESULT instead of an exception crossing the vtable call.
        EXPECT_EQ(SendSessionMessage(sink->Events(), 0, text.get(), 0, 0, 0, IntVariant(0)),
                  static_cast<HRESULT>(0x8000FFFF))
            << "thrower " << i;
    }
}

TEST(SessionSink, FurtherSlotsOnlyAcknowledge) {
    auto sink = TSessionWrapper::Create();
    int called = 0;
    sink->SetOnSessionEvent([&](LONG, const std::wstring&, LONG, LONG, LONG, const VARIANT&) { ++called; });
    // Slots 4 to 7 are each called with one LONG. The count checked at the end shows that none of
    // them reaches the session handler.
    for (int slot = 4; slot <= 7; ++slot)
        EXPECT_EQ(CallSlot<LONG>(sink->Events(), slot, 1234), S_OK) << "slot " << slot;
    EXPECT_EQ(called, 0);
}

// The handler may clear itself while it runs (its owner being destroyed inside a host call):
// what it captured must stay alive until it returns.
TEST(SessionSink, HandlerThatClearsItselfKeepsItsStateUntilItReturns) {
    auto sink = TSessionWrapper::Create();
    bool destroyed = false;
    // Starts true, so the test also fails if the handler never runs and never overwrites it.
    bool destroyedDuringCall = true;
    auto state = std::make_shared<DestructionFlag>(&destroyed);
    // A raw pointer, so the handler adds no reference to the sink it is stored in.
    TSessionWrapper* raw = sink.Get();
    sink->SetOnSessionEvent(
        [raw, state, &destroyed, &destroyedDuringCall](LONG, const std::wstring&, LONG, LONG, LONG, const VARIANT&) {
            // The running std::function is replaced here. If the sink destroyed it in place, the
            // captured state would go at this point and destroyedDuringCall would read true.
            raw->SetOnSessionEvent(nullptr);
            destroyedDuringCall = destroyed;
        });
    state.reset();  // the handler holds the only reference now
    pelmora::Bstr text(L"x");
    EXPECT_EQ(SendSessionMessage(sink->Events(), 0, text.get(), 0, 0, 0, IntVariant(0)), S_OK);
    EXPECT_FALSE(destroyedDuringCall);
    EXPECT_TRUE(destroyed);  // gone once the call has returned
}

TEST(SessionSink, QueryInterfaceAnswersOnlyItsOwnInterfaces) {
    auto sink = TSessionWrapper::Create();
    IVeskSessionEvents* events = sink->Events();
    struct Case {
        const char* name;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IUnknown", __uuidof(IUnknown), S_OK},
        {"IVeskSessionEvents", __uuidof(IVeskSessionEvents), S_OK},
        {"IDispatch", __uuidof(IDispatch), E_NOINTERFACE},
        {"IVeskBusinessEvents", __uuidof(IVeskBusinessEvents), E_NOINTERFACE},
        {"IMarshal", IID_IMarshal, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // Starts as a non-null junk value, so the test can see that a refused interface writes
        // nullptr rather than leaving the value untouched.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(events->QueryInterface(c.iid, &out), c.expected) << c.name;
        if (c.expected == S_OK) {
            // The same pointer as Events(): IUnknown and the event interface share one identity.
            EXPECT_EQ(out, static_cast<void*>(events)) << c.name;
            // A successful QueryInterface took a reference; releasing it returns the count to the
            // owner's one.
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr) << c.name;
        }
    }
    // A null out pointer gives E_POINTER, whatever the IID.
    EXPECT_EQ(events->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
}

// The host's reference keeps the sink (and its handler) alive after the owner let go; the last
// Release destroys it.
TEST(SessionSink, LastReleaseDestroysTheSink) {
    bool destroyed = false;
    IVeskSessionEvents* hostReference = nullptr;
    {
        auto sink = TSessionWrapper::Create();
        auto flag = std::make_shared<DestructionFlag>(&destroyed);
        sink->SetOnSessionEvent([flag](LONG, const std::wstring&, LONG, LONG, LONG, const VARIANT&) {});
        hostReference = sink->Events();
        // Count 2: the one held by the ComPtr from Create, plus this one for the host.
        EXPECT_EQ(CallAddRef(hostReference), 2u);
    }
    // The ComPtr has left scope, so the host's reference is the only one left.
    EXPECT_FALSE(destroyed);
    pelmora::Bstr text(L"pozdn\u00ed zpr\u00e1va");
    // The handler is still installed, and a late message is still answered S_OK.
    EXPECT_EQ(SendSessionMessage(hostReference, 0, text.get(), 0, 0, 0, IntVariant(0)), S_OK);
    // 0: this release was the last, and the destroyed flag shows the handler's captured state went
    // with it.
    EXPECT_EQ(CallRelease(hostReference), 0u);
    EXPECT_TRUE(destroyed);
}

// One recorded BusinessMessage, in the order of the host's eight arguments.
struct BusinessCall {
    LONG messageType, subjectKind;
    std::wstring text, propertyName, tableName;
    LONG value6;
    std::wstring businessObjectName;
    LONG value8;
};

HRESULT SendBusinessMessage(IVeskBusinessEvents* sink, LONG a, LONG b, BSTR c, BSTR d, BSTR e, LONG f, BSTR g, LONG h) {
    return CallSlot<LONG, LONG, BSTR, BSTR, BSTR, LONG, BSTR, LONG>(sink, 3, a, b, c, d, e, f, g, h);
}

// The prompt interface's slot 3 ends with an out pointer for the answer, which the host may pass
// as null.
HRESULT SendMessageBoxRequest(IVeskBusinessPrompt* sink, LONG flags, BSTR caption, BSTR text, LONG* answer) {
    return CallSlot<LONG, BSTR, BSTR, LONG*>(sink, 3, flags, caption, text, answer);
}

TEST(BusinessSink, ForwardsBusinessMessageWithItsArgumentsInOrder) {
    auto sink = TBusinessWrapper::Create();
    std::vector<BusinessCall> calls;
    sink->SetOnBusinessEvent([&](LONG a, LONG b, const std::wstring& c, const std::wstring& d, const std::wstring& e,
                                 LONG f, const std::wstring& g, LONG h) {
        calls.push_back({a, b, c, d, e, f, g, h});
    });
    pelmora::Bstr text(kCzech), property(L"Splatnost"), table(L"ZavazekPohledavka"), object(L"Doklad \u010d. 5");
    // Distinct values again (3, 5, 66, 88 and four different texts), so a shifted argument cannot
    // pass.
    EXPECT_EQ(SendBusinessMessage(sink->Events(), 3, 5, text.get(), property.get(), table.get(), 66, object.get(), 88),
              S_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].messageType, 3);
    EXPECT_EQ(calls[0].subjectKind, 5);
    EXPECT_EQ(calls[0].text, kCzech);
    EXPECT_EQ(calls[0].propertyName, L"Splatnost");
    EXPECT_EQ(calls[0].tableName, L"ZavazekPohledavka");
    EXPECT_EQ(calls[0].value6, 66);
    EXPECT_EQ(calls[0].businessObjectName, L"Doklad \u010d. 5");
    EXPECT_EQ(calls[0].value8, 88);

    // All four BSTRs are null; the checks on calls[1] expect each to arrive as an empty wstring.
    EXPECT_EQ(SendBusinessMessage(sink->Events(), 2, 1, nullptr, nullptr, nullptr, 0, nullptr, 0), S_OK);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, L"");
    EXPECT_EQ(calls[1].businessObjectName, L"");
}

TEST(BusinessSink, MessageBoxRequestStoresTheHandlersAnswer) {
    auto sink = TBusinessWrapper::Create();
    LONG seenFlags = 0;
    std::wstring seenCaption, seenText;
    sink->SetOnMessageRequest([&](LONG flags, const std::wstring& caption, const std::wstring& text, LONG* answer) {
        seenFlags = flags;
        seenCaption = caption;
        seenText = text;
        *answer = IDNO;
    });
    pelmora::Bstr caption(L"Ot\u00e1zka"), text(kCzech);
    LONG answer = 0;
    // Three flags are combined; the handler must see the bitmask unchanged.
    const LONG flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    EXPECT_EQ(SendMessageBoxRequest(sink->Prompt(), flags, caption.get(), text.get(), &answer), S_OK);
    // The handler's IDNO lands in the caller's own variable, through the pointer the sink passed
    // on.
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seenFlags, flags);
    EXPECT_EQ(seenCaption, L"Ot\u00e1zka");
    EXPECT_EQ(seenText, kCzech);
}

TEST(BusinessSink, MessageBoxRequestWithoutAPlaceForTheAnswerStillReachesTheHandler) {
    auto sink = TBusinessWrapper::Create();
    int called = 0;
    sink->SetOnMessageRequest([&](LONG, const std::wstring&, const std::wstring&, LONG* answer) {
        ++called;
        *answer = IDOK;  // must not crash
    });
    pelmora::Bstr caption(L"c"), text(L"t");
    // A null answer pointer, yet the handler dereferences it without crashing. The sink must
    // therefore give the handler storage of its own in place of the host's null.
    EXPECT_EQ(SendMessageBoxRequest(sink->Prompt(), MB_OK, caption.get(), text.get(), nullptr), S_OK);
    EXPECT_EQ(called, 1);
}

TEST(BusinessSink, WithoutHandlersOnlyAcknowledges) {
    auto sink = TBusinessWrapper::Create();
    pelmora::Bstr text(L"t");
    // The sentinel 12345 shows that, without a handler, the sink writes nothing into the answer.
    LONG answer = 12345;
    EXPECT_EQ(SendMessageBoxRequest(sink->Prompt(), MB_OK, text.get(), text.get(), &answer), S_OK);
    EXPECT_EQ(answer, 12345);  // untouched
    EXPECT_EQ(SendBusinessMessage(sink->Events(), 4, 1, text.get(), text.get(), text.get(), 0, text.get(), 0), S_OK);
}

TEST(BusinessSink, HandlerErrorsBecomeUnexpectedForTheHost) {
    auto sink = TBusinessWrapper::Create();
    sink->SetOnBusinessEvent([](LONG, LONG, const std::wstring&, const std::wstring&, const std::wstring&, LONG,
                                const std::wstring&, LONG) { throw pelmora::Error(L"chyba"); });
    sink->SetOnMessageRequest([](LONG, const std::wstring&, const std::wstring&, LONG*) { throw 42; });
    pelmora::Bstr text(L"t");
    LONG answer = 0;
    // Both interfaces of the one object turn a handler's throw into the same failure HRESULT.
    EXPECT_EQ(SendBusinessMessage(sink->Events(), 4, 1, text.get(), text.get(), text.get(), 0, text.get(), 0),
              static_cast<HRESULT>(0x8000FFFF));
    EXPECT_EQ(SendMessageBoxRequest(sink->Prompt(), MB_OK, text.get(), text.get(), &answer),
              static_cast<HRESULT>(0x8000FFFF));
}

TEST(BusinessSink, FurtherSlotsOnlyAcknowledge) {
    auto sink = TBusinessWrapper::Create();
    int called = 0;
    sink->SetOnBusinessEvent([&](LONG, LONG, const std::wstring&, const std::wstring&, const std::wstring&, LONG,
                                 const std::wstring&, LONG) { ++called; });
    sink->SetOnMessageRequest([&](LONG, const std::wstring&, const std::wstring&, LONG*) { ++called; });
    // The event interface's slots 4 to 8 take one LONG and slots 9 to 16 none. None of them
    // reaches either handler.
    for (int slot = 4; slot <= 8; ++slot)
        EXPECT_EQ(CallSlot<LONG>(sink->Events(), slot, 1234), S_OK) << "slot " << slot;
    for (int slot = 9; slot <= 16; ++slot)
        EXPECT_EQ(CallSlot<>(sink->Events(), slot), S_OK) << "slot " << slot;
    EXPECT_EQ(called, 0);
}

TEST(BusinessSink, QueryInterfaceAnswersOnlyItsOwnInterfacesWithOneIdentity) {
    auto sink = TBusinessWrapper::Create();
    // Every check below runs twice, starting once from each interface.
    for (IUnknown* from : {static_cast<IUnknown*>(sink->Events()), static_cast<IUnknown*>(sink->Prompt())}) {
        IUnknown* identity = nullptr;
        ASSERT_EQ(from->QueryInterface(IID_PPV_ARGS(&identity)), S_OK);
        // COM identity: IUnknown asked from either interface gives the same pointer, and here that
        // pointer is the prompt interface.
        EXPECT_EQ(identity, static_cast<IUnknown*>(sink->Prompt()));  // the same from either interface
        identity->Release();

        IVeskBusinessEvents* events = nullptr;
        ASSERT_EQ(from->QueryInterface(IID_PPV_ARGS(&events)), S_OK);
        EXPECT_EQ(events, sink->Events());
        events->Release();

        IVeskBusinessPrompt* prompt = nullptr;
        ASSERT_EQ(from->QueryInterface(IID_PPV_ARGS(&prompt)), S_OK);
        EXPECT_EQ(prompt, sink->Prompt());
        prompt->Release();

        for (const IID& refused : {__uuidof(IDispatch), __uuidof(IVeskSessionEvents), IID_IMarshal}) {
            // Junk start value, so the test can see that a refusal writes nullptr.
            void* out = reinterpret_cast<void*>(1);
            EXPECT_EQ(from->QueryInterface(refused, &out), E_NOINTERFACE);
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(from->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
    }
}

// Both interfaces share one count: references taken through either keep the object; the last
// Release through either destroys it, with its handlers.
TEST(BusinessSink, OneReferenceCountForBothInterfaces) {
    bool destroyed = false;
    IVeskBusinessEvents* events = nullptr;
    IVeskBusinessPrompt* prompt = nullptr;
    {
        auto sink = TBusinessWrapper::Create();
        auto flag = std::make_shared<DestructionFlag>(&destroyed);
        sink->SetOnMessageRequest([flag](LONG, const std::wstring&, const std::wstring&, LONG*) {});
        events = sink->Events();
        prompt = sink->Prompt();
        // The count goes 2 and then 3 whichever interface is used, because both share one counter.
        EXPECT_EQ(CallAddRef(events), 2u);
        EXPECT_EQ(CallAddRef(prompt), 3u);
    }
    EXPECT_FALSE(destroyed);
    // 1 is left: the reference taken through the prompt interface alone keeps the object and its
    // handler.
    EXPECT_EQ(CallRelease(events), 1u);
    EXPECT_FALSE(destroyed);
    // The last release comes through the other interface and still destroys the whole object.
    EXPECT_EQ(CallRelease(prompt), 0u);
    EXPECT_TRUE(destroyed);
}

}  // namespace
