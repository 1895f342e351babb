// The host interfaces as the host's server sees them: every documented operation is called
// through the raw vtable slot with its documented signature and must reach the right method
// with the right arguments; every other slot up to the last documented one must be a placeholder
// with that slot's number. Also the identifiers, and creation by class, computer and ProgID.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/ComUtil.h"
#include "host/VeskManager_TLB.h"
#include "host/VeskProfileInfo_TLB.h"
#include "host/VeskProfile_TLB.h"
#include "host/uBusinessWrapper.h"
#include "host/uSessionWrapper.h"
#include "tests/integration/support/BusinessClass.h"
#include "tests/integration/support/FakeHost.h"
#include "tests/integration/support/VtableCall.h"

using Microsoft::WRL::ComPtr;
using namespace pelmora::test;

namespace {

// One documented vtable slot: the slot number, a call through it that also checks what it hands
// back, and the single log line that call must leave.
struct SlotCase {
    int slot;
    std::function<HRESULT(void*)> call;  // calls the slot and checks the results it hands back
    std::wstring expected;               // the one call that the fake must record
};

// Walks slots 7..last of `itf`: documented slots from `cases`, every other one must record
// "<object>.Reserved<slot>()".
void CheckSlots(IUnknown* itf, const std::wstring& object, int last, const std::vector<SlotCase>& cases, CallLog& log) {
    // Slots below 7 are not visited, and the walk stops at `last`, so `last` must be at least the
    // highest documented slot or a case above it is never called. The slots are called in rising
    // order, so a case sees the state that lower slots left behind.
    for (int slot = 7; slot <= last; ++slot) {
        // Cleared per slot so the comparison below sees only this slot's call; without it the
        // lines of earlier slots would pile up and the one-element vector would never match.
        log.Clear();
        // A plain linear search; if two cases name the same slot, only the first is ever used.
        auto found = std::find_if(cases.begin(), cases.end(), [slot](const SlotCase& c) { return c.slot == slot; });
        if (found != cases.end()) {
            // The call's own EXPECTs run inside `found->call`; here only its HRESULT is checked.
            EXPECT_EQ(found->call(itf), S_OK) << "slot " << slot;
            EXPECT_EQ(log.Lines(), std::vector<std::wstring>{found->expected}) << "slot " << slot;
        } else {
            // A placeholder is called with no arguments and must answer E_NOTIMPL; for example,
            // slot 8 of the profile object must log exactly "Profile.Reserved8()".
            EXPECT_EQ(CallSlot<>(itf, slot), E_NOTIMPL) << "slot " << slot;
            EXPECT_EQ(log.Lines(), std::vector<std::wstring>{object + L".Reserved" + std::to_wstring(slot) + L"()"})
                << "slot " << slot;
        }
    }
}

// The apartment lives for the whole test, and every fake made with `log_` records into this one
// shared log.
class HostInterfaces : public ::testing::Test {
protected:
    ComApartment com_;
    std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
};

TEST_F(HostInterfaces, ProfileInformationSlots) {
    auto fake = Make<FakeProfileInformation>(log_);
    fake->valid = true;
    fake->userName = L"\u017Dofie";
    fake->userPassword = L"heslo";
    fake->serverName = L"SRV-\u010CB";
    fake->connectionType = 7;
    ComPtr<IVeskProfileInformation> itf;
    ASSERT_EQ(fake.As(&itf), S_OK);

    // Builds a case for a getter that returns a BSTR through its only argument; the Bstr owns the
    // returned string and frees it when the lambda ends.
    auto text = [](int slot, const wchar_t* expected) {
        return [slot, expected](void* o) {
            pelmora::Bstr out;
            HRESULT hr = CallSlot<BSTR*>(o, slot, out.out());
            EXPECT_EQ(out.str(), expected) << "slot " << slot;
            return hr;
        };
    };
    // Only slots 10 and 19 to 22 are documented; with last = 22, every slot from 7 to 18 except 10
    // must be a placeholder.
    std::vector<SlotCase> cases = {
        {10,
         [](void* o) {
             VARIANT_BOOL valid = 0;
             HRESULT hr = CallSlot<VARIANT_BOOL*>(o, 10, &valid);
             EXPECT_EQ(valid, VARIANT_TRUE);
             return hr;
         },
         L"Profile.ValidProfile()"},
        {19, text(19, L"\u017Dofie"), L"Profile.UserName()"},
        {20, text(20, L"heslo"), L"Profile.UserPassword()"},
        {21, text(21, L"SRV-\u010CB"), L"Profile.ServerName()"},
        {22,
         [](void* o) {
             LONG type = -1;
             HRESULT hr = CallSlot<LONG*>(o, 22, &type);
             EXPECT_EQ(type, 7);
             return hr;
         },
         L"Profile.ConnectionType()"},
    };
    // 22 is ConnectionType, the highest documented slot of this interface.
    CheckSlots(itf.Get(), L"Profile", 22, cases, *log_);
}

TEST_F(HostInterfaces, SessionSlots) {
    auto fake = Make<FakeSession>(log_);
    fake->loginUser = Make<FakeUser>(log_);
    fake->loginByRefValue = 4711;
    fake->logoutValue = 99;
    // The wrapper's Events() pointer is handed in at slot 16 and compared with what the fake kept
    // after the walk.
    auto sink = TSessionWrapper::Create();
    ComPtr<IVeskSession> itf;
    ASSERT_EQ(fake.As(&itf), S_OK);

    std::vector<SlotCase> cases = {
        {7,
         [](void* o) {
             ComPtr<IVeskUser> u;
             // Slot 7 is walked before Login at slot 13, which is why no user is handed back yet.
             HRESULT hr = CallSlot<IVeskUser**>(o, 7, u.GetAddressOf());
             EXPECT_EQ(u, nullptr);  // nobody logged in yet
             return hr;
         },
         L"Session.User()"},
        {10, [](void* o) { return CallSlot<VARIANT_BOOL>(o, 10, VARIANT_TRUE); }, L"Session.SetSessionFlag(true)"},
        {13,
         [](void* o) {
             pelmora::Bstr name(L"adam"), password(L"he\u0161lo"), server(L"srv");
             // Starts at 5 so the log shows the value going in ("..., 0, 5)") and the check below
             // shows the fake's 4711 coming back.
             LONG byRef = 5;
             HRESULT hr =
                 CallSlot<BSTR, BSTR, BSTR, LONG, LONG*>(o, 13, name.get(), password.get(), server.get(), 0, &byRef);
             EXPECT_EQ(byRef, 4711);  // written back through the reference
             return hr;
         },
         L"Session.Login(adam, he\u0161lo, srv, 0, 5)"},
        {14,
         [](void* o) {
             LONG out = 0;
             HRESULT hr = CallSlot<LONG*>(o, 14, &out);
             EXPECT_EQ(out, 99);
             return hr;
         },
         L"Session.Logout()"},
        {16, [&](void* o) { return CallSlot<IVeskSessionEvents*>(o, 16, sink->Events()); },
         L"Session.SetEvents(object)"},
    };
    CheckSlots(itf.Get(), L"Session", 16, cases, *log_);
    // The fake must keep the very pointer that was passed, not a copy or another interface of it.
    EXPECT_EQ(fake->events.Get(), sink->Events());
}

TEST_F(HostInterfaces, UserSlots) {
    auto fake = Make<FakeUser>(log_);
    auto company = Make<FakeCompany>(log_, L"FIRMA 1");
    // Keyed by the company id; OpenCompany at slot 10 is called with this same "FIRMA 1".
    fake->companies[L"FIRMA 1"] = company;
    fake->companyListText = L"FIRMA1,\"Prvn\u00ed firma\"";
    fake->companyListCount = 1;
    fake->userRecord = Make<FakeRecord>(log_);
    ComPtr<IVeskUser> itf;
    ASSERT_EQ(fake.As(&itf), S_OK);

    std::vector<SlotCase> cases = {
        {7,
         [&](void* o) {
             // Slot 7 runs before OpenCompany at slot 10, so nothing can be open yet.
             ComPtr<IVeskCompany> c;
             HRESULT hr = CallSlot<IVeskCompany**>(o, 7, c.GetAddressOf());
             EXPECT_EQ(c, nullptr);  // none open yet
             return hr;
         },
         L"User.Company()"},
        {10,
         [](void* o) {
             pelmora::Bstr id(L"FIRMA 1");
             VARIANT_BOOL opened = 0;
             HRESULT hr = CallSlot<BSTR, VARIANT_BOOL*>(o, 10, id.get(), &opened);
             EXPECT_EQ(opened, VARIANT_TRUE);
             return hr;
         },
         L"User.OpenCompany(FIRMA 1)"},
        {11,
         [](void* o) {
             VARIANT_BOOL closed = 0;
             HRESULT hr = CallSlot<VARIANT_BOOL*>(o, 11, &closed);
             EXPECT_EQ(closed, VARIANT_TRUE);
             return hr;
         },
         L"User.CloseCompany()"},
        {16,
         [](void* o) {
             pelmora::Bstr text;
             // count starts at -1 so the fake's write of 1 is visible; byRef 4711 goes in by
             // pointer and appears as the second number in the log line.
             LONG count = -1, byRef = 4711;
             HRESULT hr = CallSlot<BSTR*, LONG, LONG*, LONG*>(o, 16, text.out(), 0, &count, &byRef);
             EXPECT_EQ(text.str(), L"FIRMA1,\"Prvn\u00ed firma\"");
             EXPECT_EQ(count, 1);
             return hr;
         },
         L"User.CompanyList(0, 4711)"},
        {21,
         [](void* o) {
             ComPtr<IVeskRecord> r;
             HRESULT hr = CallSlot<IVeskRecord**>(o, 21, r.GetAddressOf());
             // Non-null because `userRecord` was set before the walk.
             EXPECT_NE(r, nullptr);
             return hr;
         },
         L"User.UserRecord()"},
    };
    CheckSlots(itf.Get(), L"User", 21, cases, *log_);
}

TEST_F(HostInterfaces, CompanyAndRecordSlots) {
    auto company = Make<FakeCompany>(log_, L"FIRMA 1");
    company->record = Make<FakeRecord>(log_);
    // Three values, so the array below has a count of 3; index 2 is the Czech text, read back at
    // slot 23.
    company->record->values = {Value::Integer(1), Value::Null(), Value::Text(L"\u0160koda a.s.")};
    ComPtr<IVeskCompany> itf;
    ASSERT_EQ(company.As(&itf), S_OK);
    std::vector<SlotCase> companyCases = {
        {7,
         [](void* o) {
             ComPtr<IVeskRecord> r;
             HRESULT hr = CallSlot<IVeskRecord**>(o, 7, r.GetAddressOf());
             EXPECT_NE(r, nullptr);
             return hr;
         },
         L"Company.CompanyRecord()"},
        {18,
         [](void* o) {
             pelmora::Bstr id;
             HRESULT hr = CallSlot<BSTR*>(o, 18, id.out());
             EXPECT_EQ(id.str(), L"FIRMA 1");
             return hr;
         },
         L"Company.CompanyId()"},
    };
    // 18 is CompanyId, so slots 8 to 17 must all be placeholders.
    CheckSlots(itf.Get(), L"Company", 18, companyCases, *log_);

    ComPtr<IVeskRecord> record;
    // The record is queried for its own interface so that its vtable is walked on its own, with
    // "Record" as the placeholder prefix.
    ASSERT_EQ(company->record.As(&record), S_OK);
    std::vector<SlotCase> recordCases = {
        {23,
         [](void* o) {
             pelmora::Variant values;
             HRESULT hr = CallSlot<VARIANT*>(o, 23, values.out());
             // VariantArray throws a HostError if `values` is not a one-dimensional array of
             // variants, which fails the test before the checks below run.
             pelmora::VariantArray array(values.get());
             EXPECT_EQ(array.Count(), 3);
             EXPECT_EQ(pelmora::VariantToText(array.At(2)), L"\u0160koda a.s.");
             return hr;
         },
         L"Record.Values()"},
    };
    // Only slot 23 is documented here; slots 7 to 22 must all log "Record.Reserved<slot>()".
    CheckSlots(record.Get(), L"Record", 23, recordCases, *log_);
}

TEST_F(HostInterfaces, BusinessSlots) {
    auto fake = Make<FakeBusiness>(log_);
    // The currency value 15005000 is scaled by 10000 and reads as 1500,5 with the Czech decimal
    // comma, which is what the check at slot 40 expects.
    fake->results.push_back({{{Value::Text(L"F-1"), Value::Currency(15005000)}}, -1});
    auto session = Make<FakeSession>(log_);
    auto sinks = TBusinessWrapper::Create();
    ComPtr<IVeskBusiness> itf;
    ASSERT_EQ(fake.As(&itf), S_OK);

    std::vector<SlotCase> cases = {
        {9, [&](void* o) { return CallSlot<IVeskSession*>(o, 9, static_cast<IVeskSession*>(session.Get())); },
         L"Business.AttachSession(object)"},
        {13,
         [](void* o) {
             VARIANT_BOOL active = 0;
             HRESULT hr = CallSlot<VARIANT_BOOL*>(o, 13, &active);
             // get_Active at slot 13 runs before put_Active at slot 14, so it still reads false;
             // the check after the walk then sees true.
             EXPECT_EQ(active, VARIANT_FALSE);
             return hr;
         },
         L"Business.get_Active()"},
        {14, [](void* o) { return CallSlot<VARIANT_BOOL>(o, 14, VARIANT_TRUE); }, L"Business.put_Active(true)"},
        {17, [&](void* o) { return CallSlot<IVeskBusinessEvents*>(o, 17, sinks->Events()); },
         L"Business.SetEvents(object)"},
        {22, [&](void* o) { return CallSlot<IVeskBusinessPrompt*>(o, 22, sinks->Prompt()); },
         L"Business.SetPrompt(object)"},
        {40,
         [](void* o) {
             pelmora::Bstr sql(L"SELECT 1");
             pelmora::Variant rows;
             LONG count = -1;
             pelmora::Bstr text;
             VARIANT_BOOL flag = 0;
             // Five arguments in signature order: the SQL text in, then the rows, count, text and
             // flag out.
             HRESULT hr = CallSlot<BSTR, VARIANT*, LONG*, BSTR*, VARIANT_BOOL*>(o, 40, sql.get(), rows.out(), &count,
                                                                                text.out(), &flag);
             // Count is 1 because the fake holds a single result row.
             EXPECT_EQ(count, 1);
             pelmora::VariantArray all(rows.get());
             pelmora::VariantArray row(all.At(0));
             EXPECT_EQ(pelmora::VariantToText(row.At(0)), L"F-1");
             EXPECT_EQ(pelmora::VariantToText(row.At(2)), L"1500,5");
             return hr;
         },
         L"Business.ExecuteSql(SELECT 1)"},
    };
    // 40 is ExecuteSql, the highest documented slot; every slot up to it that is not in `cases`
    // must be a placeholder.
    CheckSlots(itf.Get(), L"Business", 40, cases, *log_);
    EXPECT_EQ(fake->session.Get(), static_cast<IVeskSession*>(session.Get()));
    EXPECT_EQ(fake->events.Get(), sinks->Events());
    EXPECT_EQ(fake->prompt.Get(), sinks->Prompt());
    // Set by put_Active(true) at slot 14 during the walk.
    EXPECT_TRUE(fake->active);
}

// Each identifier against its registry form, written out independently of the declarations.
TEST(HostIdentifiers, MatchTheirRegistryForm) {
    // `text` is the braced registry form, parsed on its own so that a wrong declaration cannot
    // agree with itself.
    struct Case {
        const wchar_t* name;
        GUID declared;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"CoVeskProfileInformation", CLSID_CoVeskProfileInformation, L"{B8C01FAF-7FD1-11D3-8389-0000E87DD3E0}"},
        {L"IVeskProfileInformation", __uuidof(IVeskProfileInformation), L"{B8C01FA5-7FD1-11D3-8389-0000E87DD3E0}"},
        {L"CoVeskSession", CLSID_CoVeskSession, L"{2CD4C651-D900-483D-AAB4-1BA47A0D7B4B}"},
        {L"IVeskSession", __uuidof(IVeskSession), L"{7CAEF356-8153-11D3-838D-0000E87DD3E0}"},
        {L"IVeskUser", __uuidof(IVeskUser), L"{7CAEF358-8153-11D3-838D-0000E87DD3E0}"},
        {L"IVeskBusiness", __uuidof(IVeskBusiness), L"{B0884B91-9069-11D3-83A4-0000E87DD3E0}"},
        {L"IVeskSessionEvents", __uuidof(IVeskSessionEvents), L"{77CAF8C1-8493-11D3-838F-0000E87DD3E0}"},
        {L"IVeskBusinessPrompt", __uuidof(IVeskBusinessPrompt), L"{04D08B61-F4D0-11D3-8431-0000E87DD3E0}"},
        {L"IVeskBusinessEvents", __uuidof(IVeskBusinessEvents), L"{29518501-B14D-11D3-83CD-0000E87DD3E0}"},
    };
    for (const Case& c : cases) {
        GUID parsed{};
        // ASSERT stops the whole test on unparsable text, since comparing against a zeroed GUID
        // would mean nothing.
        ASSERT_EQ(IIDFromString(c.text, &parsed), S_OK) << c.name;
        EXPECT_TRUE(IsEqualGUID(c.declared, parsed)) << c.name;
    }
    // Our own identifiers for the two undocumented ones must not collide with anything above.
    EXPECT_FALSE(IsEqualGUID(__uuidof(IVeskCompany), __uuidof(IVeskRecord)));
    // Both undocumented identifiers are checked against every declared one, not just against each
    // other.
    for (const Case& c : cases) {
        EXPECT_FALSE(IsEqualGUID(__uuidof(IVeskCompany), c.declared)) << c.name;
        EXPECT_FALSE(IsEqualGUID(__uuidof(IVeskRecord), c.declared)) << c.name;
    }
    EXPECT_STREQ(kVeskBusinessProgId, L"VeskUcetnictvi.VeskBusinessZavazekPohledavka");
}

// Creation through real COM activation, against class objects registered in this process.
class HostCreation : public HostInterfaces {};

TEST_F(HostCreation, SessionOnThisComputerReachesTheRegisteredClass) {
    auto session = Make<FakeSession>(log_);
    // Registers the fake as this process's class object for the session class; CreateCount counts
    // how many times that class object was asked to create.
    ClassRegistration registration(CLSID_CoVeskSession, static_cast<IVeskSession*>(session.Get()));
    const std::wstring here = pelmora::ComputerName();
    ASSERT_FALSE(here.empty());
    std::wstring lower = here;
    // A lower-case copy checks that the computer name is matched without regard to case.
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));

    // An empty name, the exact name and the lower-cased name must each reach the in-process class,
    // raising the count by exactly one per creation.
    for (const std::wstring& name : {std::wstring(), here, lower}) {
        size_t before = registration.CreateCount();
        ComPtr<IVeskSession> created = CoVeskSession::CreateRemote(name);
        EXPECT_EQ(created.Get(), static_cast<IVeskSession*>(session.Get())) << L"name '" << name << L"'";
        EXPECT_EQ(registration.CreateCount(), before + 1) << L"name '" << name << L"'";
    }
    // Nothing kept: the test's reference and the class object's.
    EXPECT_EQ(session->RefCount(), 2);
}

// The business object by the host's ProgID, served by the tests' BusinessClass: under the class the
// ProgID names when a host is registered, else under the tests' own class, whose ProgID key goes
// again with the BusinessClass (the tests after it find the prefix as it was).
TEST_F(HostCreation, BusinessByProgIdReachesTheClassTheProgIdNames) {
    // Probed before the BusinessClass exists, so it shows whether the host's ProgID was already
    // present.
    CLSID registered{};
    const bool hostRegistered = SUCCEEDED(CLSIDFromProgID(kVeskBusinessProgId, &registered));
    auto business = Make<FakeBusiness>(log_);
    {
        // Kept in its own scope so its destructor has run before the checks after the block.
        BusinessClass served(static_cast<IVeskBusiness*>(business.Get()));
        EXPECT_EQ(served.RegisteredHere(), !hostRegistered);
        CLSID named{};
        ASSERT_EQ(CLSIDFromProgID(kVeskBusinessProgId, &named), S_OK);
        // With a host registered, the ProgID keeps naming the host's class; otherwise it names the
        // tests' own kTestBusinessClass.
        EXPECT_TRUE(IsEqualGUID(named, hostRegistered ? registered : kTestBusinessClass));
        EXPECT_TRUE(IsEqualGUID(served.Clsid(), named));
        // CreateVeskBusiness goes by the ProgID, so it reaches the fake only if the ProgID
        // resolves to the class that is served.
        ComPtr<IVeskBusiness> created = CreateVeskBusiness();
        EXPECT_EQ(created.Get(), static_cast<IVeskBusiness*>(business.Get()));
        EXPECT_EQ(served.Registration().CreateCount(), 1u);
    }
    CLSID after{};
    // After the scope the ProgID must resolve exactly as it did before: only when a host is
    // registered.
    EXPECT_EQ(SUCCEEDED(CLSIDFromProgID(kVeskBusinessProgId, &after)), hostRegistered);
    HKEY key = nullptr;
    // Looks at the HKLM key directly, since Wine looks classes up there, to prove that the tests'
    // key went away again.
    const LSTATUS open = RegOpenKeyExW(
        HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Classes\\") + kVeskBusinessProgId).c_str(), 0, KEY_READ, &key);
    if (open == ERROR_SUCCESS)
        RegCloseKey(key);
    EXPECT_EQ(open == ERROR_SUCCESS, hostRegistered);
    // One reference left, the test's own, so the served class object released its reference when
    // its scope ended.
    EXPECT_EQ(business->RefCount(), 1);  // the class object let its reference go
}

TEST_F(HostCreation, SessionOnAForeignComputerFailsWithAnError) {
    auto session = Make<FakeSession>(log_);
    ClassRegistration registration(CLSID_CoVeskSession, static_cast<IVeskSession*>(session.Get()));
    try {
        CoVeskSession::CreateRemote(L"VZDALENY-SERVER-XYZ");
        FAIL() << "created on a foreign computer";
    } catch (const pelmora::HostError& e) {
        // Wine answers at once that the class is not registered there; Windows would answer an
        // RPC error after trying to reach the computer.
        EXPECT_TRUE(e.Result() == REGDB_E_CLASSNOTREG || HRESULT_FACILITY(e.Result()) == FACILITY_WIN32)
            << std::hex << e.Result();
        // Whichever of the two results comes back, the error must carry a readable text.
        EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(registration.CreateCount(), 0u);  // the in-process class was not allowed
}

TEST_F(HostCreation, AnObjectWithoutTheInterfaceIsAnError) {
    // A user object is served under the session class, so the creation asks for IVeskSession from
    // an object that does not have it.
    auto notASession = Make<FakeUser>(log_);
    ClassRegistration registration(CLSID_CoVeskSession, static_cast<IVeskUser*>(notASession.Get()));
    try {
        CoVeskSession::CreateRemote(L"");
        FAIL() << "created without IVeskSession";
    } catch (const pelmora::HostError& e) {
        EXPECT_EQ(e.Result(), E_NOINTERFACE);
        // No object error information applies here, so the message is the system's text for
        // E_NOINTERFACE.
        EXPECT_EQ(e.Message(), pelmora::SystemMessage(E_NOINTERFACE));
    }
    EXPECT_EQ(notASession->RefCount(), 2);  // the test's and the class object's: nothing leaked
}

TEST_F(HostCreation, ClassObjectFailureCarriesItsResult) {
    auto session = Make<FakeSession>(log_);
    ClassRegistration registration(CLSID_CoVeskSession, static_cast<IVeskSession*>(session.Get()));
    // Makes the registered factory refuse the creation, and the HostError must carry this exact
    // result rather than a generic one.
    registration.Factory().failCreate = E_ACCESSDENIED;
    try {
        CoVeskSession::CreateRemote(L"");
        FAIL() << "created although the class refused";
    } catch (const pelmora::HostError& e) {
        EXPECT_EQ(e.Result(), E_ACCESSDENIED);
    }
}

TEST_F(HostCreation, ProfileInformationLocallyAndOnThisComputer) {
    auto profile = Make<FakeProfileInformation>(log_);
    ClassRegistration registration(CLSID_CoVeskProfileInformation,
                                   static_cast<IVeskProfileInformation*>(profile.Get()));
    // The local creation and the one on this computer must both reach the same fake, hence a count
    // of 2.
    ComPtr<IVeskProfileInformation> local = CoVeskProfileInformation::Create();
    EXPECT_EQ(local.Get(), static_cast<IVeskProfileInformation*>(profile.Get()));
    ComPtr<IVeskProfileInformation> remote = CoVeskProfileInformation::CreateRemote(pelmora::ComputerName());
    EXPECT_EQ(remote.Get(), static_cast<IVeskProfileInformation*>(profile.Get()));
    EXPECT_EQ(registration.CreateCount(), 2u);
    // A foreign computer must fail even though the class is registered in this process.
    EXPECT_THROW(CoVeskProfileInformation::CreateRemote(L"VZDALENY-SERVER-XYZ"), pelmora::HostError);
}

TEST_F(HostCreation, ProfileInformationNotRegisteredIsAnError) {
    // The project's Wine prefix may still hold the stand-in host's registration from a demo that
    // was killed: this test needs the class unregistered (the stand-in host's tests register it
    // again themselves).
    // In both registry views: a 32-bit program in a WoW64 prefix finds the 64-bit registration
    // too, when its own view has none.
    wchar_t clsid[64];
    // The braced text form takes 38 characters plus the terminating null, well within the
    // 64-character buffer.
    StringFromGUID2(CLSID_CoVeskProfileInformation, clsid, static_cast<int>(std::size(clsid)));
    // Both views are cleared; clearing only one would leave the other's registration for the
    // look-up to find.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY classes = nullptr;
        // If the key cannot be opened in a view, there is nothing to delete there and that view is
        // skipped.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID", 0, KEY_ALL_ACCESS | view, &classes) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(classes, clsid);
            RegCloseKey(classes);
        }
    }
    try {
        CoVeskProfileInformation::Create();
        FAIL() << "created an unregistered class";
    } catch (const pelmora::HostError& e) {
        // With the class gone from both views, activation must report exactly REGDB_E_CLASSNOTREG.
        EXPECT_EQ(e.Result(), REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(e.Message().empty());
    }
}

// A ProgID of this test's own under HKLM\Software\Classes (Wine ignores HKCU for class look-up),
// removed again afterwards; the host's real ProgID is left alone.
class TestProgId {
public:
    // Writes <progId>\CLSID with the class's braced text as its default value; ok_ records whether
    // both the key and the value were written.
    TestProgId(const std::wstring& progId, REFCLSID clsid) : key_(L"Software\\Classes\\" + progId) {
        wchar_t text[64];
        StringFromGUID2(clsid, text, static_cast<int>(std::size(text)));
        HKEY key;
        ok_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key_ + L"\\CLSID").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS;
        if (ok_) {
            // The size is in bytes and includes the terminating null: 38 characters + 1 = 39 wide
            // characters = 78 bytes.
            ok_ = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    // Deletes the whole ProgID tree, even when the constructor failed part-way.
    ~TestProgId() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::wstring key_;
    bool ok_ = false;
};

TEST_F(HostCreation, ByProgIdReachesTheRegisteredClass) {
    // A class identifier of this test's own.
    const CLSID clsid = {0x6F4B2C11, 0x8E2A, 0x4D51, {0xB7, 0x0C, 0x35, 0x1D, 0x9A, 0x62, 0xE4, 0x08}};
    // The process id keeps the ProgID apart from that of another test process running at the same
    // time.
    const std::wstring progId = L"Pelmora.HostTest.Business" + std::to_wstring(GetCurrentProcessId());
    TestProgId registered(progId, clsid);
    ASSERT_TRUE(registered.ok());
    auto business = Make<FakeBusiness>(log_);
    // The class object is registered under the same CLSID that the ProgID key names.
    ClassRegistration registration(clsid, static_cast<IVeskBusiness*>(business.Get()));

    // The ProgID is resolved to the CLSID through the test's key, and then the class object is
    // asked for IVeskBusiness.
    ComPtr<IVeskBusiness> created = pelmora::CreateByProgId<IVeskBusiness>(progId.c_str());
    EXPECT_EQ(created.Get(), static_cast<IVeskBusiness*>(business.Get()));
    ASSERT_EQ(registration.CreateCount(), 1u);
    // The factory saw IVeskBusiness as the first interface it was asked for, so the ProgID helper
    // asks for the requested interface at creation.
    EXPECT_TRUE(IsEqualGUID(registration.Factory().requested[0], __uuidof(IVeskBusiness)));

    // Registered, but the object does not offer the interface asked for.
    EXPECT_THROW(pelmora::CreateByProgId<IVeskSession>(progId.c_str()), pelmora::HostError);
}

TEST_F(HostCreation, UnknownProgIdIsAnError) {
    try {
        pelmora::CreateByProgId<IVeskBusiness>(L"Pelmora.HostTest.NoSuchClass");
        FAIL() << "created from an unknown ProgID";
    } catch (const pelmora::HostError& e) {
        // CO_E_CLASSSTRING is COM's result for a ProgID it cannot resolve, and it is passed
        // through unchanged.
        EXPECT_EQ(e.Result(), CO_E_CLASSSTRING);
        EXPECT_FALSE(e.Message().empty());
    }
}

}  // namespace
