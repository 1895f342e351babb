// The COM helpers under Wine with the Czech locale: the host error and its text, the
// variant-to-text conversion, owned BSTR/VARIANT and the variant-array reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ComUtil.h"
#include "tests/integration/support/FakeHost.h"

using Microsoft::WRL::ComPtr;
using namespace pelmora::test;
using pelmora::Bstr;
using pelmora::Check;
using pelmora::HostError;
using pelmora::Variant;
using pelmora::VariantArray;
using pelmora::VariantToText;

namespace {

// What the system itself says for a code, read here without our helper.
std::wstring FormatSystem(DWORD code) {
    wchar_t buffer[1024] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return text;
}

// Leaves error information with this description in the thread, as an earlier failure would.
void LeaveErrorInfo(const wchar_t* description) {
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(create.As(&info), S_OK);
    SetErrorInfo(0, info.Get());
}

class Checking : public ::testing::Test {
protected:
    ComApartment com_;
    std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
};

TEST_F(Checking, SuccessDoesNotThrow) {
    EXPECT_NO_THROW(Check(S_OK));
    EXPECT_NO_THROW(Check(S_FALSE));
}

// The host object sets COM error information and declares it for its interface: that text is
// what the user reads, with the object's HRESULT.
TEST_F(Checking, HostDescriptionWhenTheObjectSupportsErrorInfo) {
    const std::wstring description = L"U\u017eivatel \u0161patn\u011b zadal heslo";
    auto session = Make<FakeSession>(log_);
    session->Fail(L"Login", E_FAIL, description);
    ComPtr<IVeskSession> itf;
    ASSERT_EQ(session.As(&itf), S_OK);
    Bstr name(L"a");
    LONG byRef = 0;
    try {
        Check(itf->Login(name.get(), name.get(), name.get(), 0, &byRef), itf);
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Result(), E_FAIL);
        EXPECT_EQ(e.Message(), description);
    }
}

TEST_F(Checking, SystemTextOtherwise) {
    struct Case {
        const char* name;
        bool offerErrorInfo;         // the object offers ISupportErrorInfo at all
        bool otherIid;               // checked against an interface it does not declare
        const wchar_t* description;  // what the failing call leaves as error information
        bool passObject;
    };
    const Case cases[] = {
        {"no ISupportErrorInfo, stale error info", false, false, L"star\u00e1 chyba", true},
        {"ISupportErrorInfo for another interface", true, true, L"star\u00e1 chyba", true},
        {"supported, but the description is empty", true, false, L"", true},
        {"no object at all", true, false, L"star\u00e1 chyba", false},
    };
    const std::wstring expected = FormatSystem(static_cast<DWORD>(E_ACCESSDENIED));
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        auto user = Make<FakeUser>(log_);
        user->offerErrorInfo = c.offerErrorInfo;
        user->Fail(L"CloseCompany", E_ACCESSDENIED);
        ComPtr<IVeskUser> itf;
        ASSERT_EQ(user.As(&itf), S_OK);
        VARIANT_BOOL closed = 0;
        HRESULT hr = itf->CloseCompany(&closed);  // clears the thread's error information
        LeaveErrorInfo(c.description);
        try {
            if (!c.passObject)
                Check(hr);
            else if (c.otherIid)
                Check(hr, itf.Get(), __uuidof(IVeskSession));
            else
                Check(hr, itf.Get(), __uuidof(IVeskUser));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const HostError& e) {
            EXPECT_EQ(e.Result(), E_ACCESSDENIED) << c.name;
            EXPECT_EQ(e.Message(), expected) << c.name;
        }
        SetErrorInfo(0, nullptr);
    }
}

TEST_F(Checking, SystemMessages) {
    // Without the trailing line break that FormatMessage adds.
    const std::wstring denied = pelmora::SystemMessage(E_ACCESSDENIED);
    EXPECT_FALSE(denied.empty());
    EXPECT_NE(denied.back(), L'\n');
    EXPECT_NE(denied.back(), L'\r');
    // A Win32 error wrapped in an HRESULT reads as the Win32 error.
    EXPECT_EQ(pelmora::SystemMessage(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), FormatSystem(ERROR_FILE_NOT_FOUND));
    // A code the system does not know.
    EXPECT_EQ(pelmora::SystemMessage(static_cast<HRESULT>(0xA0041234)), L"OLE error 0xA0041234");
    try {
        Check(static_cast<HRESULT>(0xA0041234));
        FAIL() << "no error";
    } catch (const pelmora::Error& e) {  // reaches the error display as the program's error type
        EXPECT_EQ(e.Message(), L"OLE error 0xA0041234");
        EXPECT_STREQ(e.what(), "OLE error 0xA0041234");
    }
}

// Wine runs these tests with cs_CZ: decimal comma, short date "d. M. yyyy" (real Windows would
// show "dd.MM.yyyy"), no thousands separator in the general number format.
TEST(VariantText, CzechLocale) {
    ASSERT_EQ(GetACP(), 1250u) << "the tests must run with the Czech locale";
    struct Case {
        const char* name;
        Value value;
        std::wstring expected;
    };
    const Case cases[] = {
        {"currency", Value::Currency(15005000), L"1500,5"},
        {"currency large", Value::Currency(12345678900), L"1234567,89"},
        {"currency negative", Value::Currency(-2500), L"-0,25"},
        {"double", Value::Number(0.125), L"0,125"},
        {"double large", Value::Number(1e20), L"1E+20"},
        {"integer", Value::Integer(42), L"42"},
        {"date", Value::Date(2008, 3, 5), L"5. 3. 2008"},
        {"date and time", Value::Date(2008, 3, 5, 10, 30, 0), L"5. 3. 2008 10:30:00"},
        {"text", Value::Text(L"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148, \"1,5\""),
         L"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148, \"1,5\""},
        {"empty text", Value::Text(L""), L""},
        {"null", Value::Null(), L""},
        {"empty", Value::Empty(), L""},
    };
    for (const Case& c : cases) {
        Variant v;
        ToVariant(c.value, v.out());
        EXPECT_EQ(VariantToText(v.get()), c.expected) << c.name;
    }
}

TEST(VariantText, ByReferenceAndNullText) {
    Variant inner;
    ToVariant(Value::Currency(15005000), inner.out());
    VARIANT byRef;
    VariantInit(&byRef);
    V_VT(&byRef) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&byRef) = const_cast<VARIANT*>(&inner.get());
    EXPECT_EQ(VariantToText(byRef), L"1500,5");

    VARIANT nullText;
    VariantInit(&nullText);
    V_VT(&nullText) = VT_BSTR;
    V_BSTR(&nullText) = nullptr;
    EXPECT_EQ(VariantToText(nullText), L"");
}

TEST(VariantText, UnconvertibleValueIsAConversionError) {
    Variant array;
    MakeVariantArray({Value::Integer(1)}, array.out());
    EXPECT_THROW(VariantToText(array.get()), pelmora::ConversionError);
}

// A BSTR owned elsewhere, read as the host's arguments are: by its length prefix.
TEST(BstrText, NullEmptyEmbeddedNullAndCzech) {
    struct Case {
        const char* name;
        std::wstring text;
    };
    const Case cases[] = {
        {"empty", L""},
        {"embedded null", std::wstring(L"ab\0cd", 5)},
        {"null at the end", std::wstring(L"ab\0", 3)},
        {"Czech", L"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00da\u0158\u010c\u0160"},
    };
    for (const Case& c : cases) {
        BSTR b = SysAllocStringLen(c.text.data(), static_cast<UINT>(c.text.size()));
        ASSERT_NE(b, nullptr) << c.name;
        const std::wstring read = pelmora::BstrText(b);
        EXPECT_EQ(read.size(), c.text.size()) << c.name;
        EXPECT_EQ(read, c.text) << c.name;
        const std::wstring_view view = pelmora::BstrView(b);  // the same text, read in place
        EXPECT_EQ(view, c.text) << c.name;
        EXPECT_EQ(view.data(), b) << c.name;
        SysFreeString(b);
    }
    EXPECT_EQ(pelmora::BstrText(nullptr), L"");  // a null BSTR is the empty text
    EXPECT_TRUE(pelmora::BstrView(nullptr).empty());
}

TEST(OwnedBstr, KeepsTextLengthAndOwnership) {
    const std::wstring text(L"a\0\u0159b", 4);  // an embedded null stays
    Bstr b(text);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(SysStringLen(b.get()), 4u);
    EXPECT_EQ(b.str(), text);

    Bstr empty(L"");
    ASSERT_NE(empty.get(), nullptr);  // a real, empty BSTR for [in] arguments
    EXPECT_EQ(SysStringLen(empty.get()), 0u);

    Bstr moved(std::move(b));
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(moved.str(), text);
    EXPECT_EQ(Bstr().str(), L"");

    BSTR* place = moved.out();  // the old value is freed, the place is empty for the callee
    EXPECT_EQ(*place, nullptr);
    *place = SysAllocString(L"nov\u00fd");
    EXPECT_EQ(moved.str(), L"nov\u00fd");
}

TEST(OwnedVariant, MovesAndClears) {
    Variant v;
    EXPECT_EQ(V_VT(&v.get()), VT_EMPTY);
    ToVariant(Value::Text(L"\u010d"), v.out());
    Variant moved(std::move(v));
    EXPECT_EQ(V_VT(&v.get()), VT_EMPTY);
    EXPECT_EQ(VariantToText(moved.get()), L"\u010d");
    VARIANT* place = moved.out();
    EXPECT_EQ(V_VT(place), VT_EMPTY);
}

TEST(VariantArrayReader, BoundsAndElements) {
    Variant v;
    MakeVariantArray({Value::Text(L"jedna"), Value::Null(), Value::Currency(10000)}, v.out(), 1);
    VariantArray array(v.get());
    EXPECT_EQ(array.Lower(), 1);
    EXPECT_EQ(array.Upper(), 3);
    EXPECT_EQ(array.Count(), 3);
    EXPECT_EQ(VariantToText(array.At(1)), L"jedna");
    EXPECT_EQ(V_VT(&array.At(2)), VT_NULL);
    EXPECT_EQ(VariantToText(array.At(3)), L"1");
    for (LONG outside : {0, 4, -1}) {
        try {
            array.At(outside);
            ADD_FAILURE() << "index " << outside;
        } catch (const HostError& e) {
            EXPECT_EQ(e.Result(), DISP_E_BADINDEX) << "index " << outside;
        }
    }
}

TEST(VariantArrayReader, RowsInsideRowsAreReadInPlace) {
    Variant rows;
    {
        SAFEARRAYBOUND bound{2, 0};
        SAFEARRAY* outer = SafeArrayCreate(VT_VARIANT, 1, &bound);
        for (LONG r = 0; r < 2; ++r) {
            Variant row;
            MakeVariantArray({Value::Integer(r * 10), Value::Empty(), Value::Integer(r * 10 + 1)}, row.out());
            SafeArrayPutElement(outer, &r, const_cast<VARIANT*>(&row.get()));
        }
        VARIANT* place = rows.out();
        V_VT(place) = VT_ARRAY | VT_VARIANT;
        V_ARRAY(place) = outer;
    }
    VariantArray all(rows.get());
    ASSERT_EQ(all.Count(), 2);
    VariantArray second(all.At(1));
    EXPECT_EQ(VariantToText(second.At(0)), L"10");
    EXPECT_EQ(VariantToText(second.At(2)), L"11");
}

TEST(VariantArrayReader, EmptyArray) {
    Variant v;
    MakeVariantArray({}, v.out());
    VariantArray array(v.get());
    EXPECT_EQ(array.Count(), 0);
    EXPECT_THROW(array.At(0), HostError);
}

TEST(VariantArrayReader, AnythingButAVariantArrayIsAnError) {
    std::vector<std::pair<const char*, Variant>> cases;
    cases.emplace_back("integer", Variant());
    ToVariant(Value::Integer(5), cases.back().second.out());
    cases.emplace_back("null", Variant());
    ToVariant(Value::Null(), cases.back().second.out());
    cases.emplace_back("empty", Variant());
    {
        // An array of texts, not of variants.
        SAFEARRAYBOUND bound{1, 0};
        cases.emplace_back("text array", Variant());
        VARIANT* place = cases.back().second.out();
        V_VT(place) = VT_ARRAY | VT_BSTR;
        V_ARRAY(place) = SafeArrayCreate(VT_BSTR, 1, &bound);
    }
    {
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
        cases.emplace_back("two dimensions", Variant());
        VARIANT* place = cases.back().second.out();
        V_VT(place) = VT_ARRAY | VT_VARIANT;
        V_ARRAY(place) = SafeArrayCreate(VT_VARIANT, 2, bounds);
    }
    for (const auto& [name, value] : cases) {
        try {
            VariantArray array(value.get());
            ADD_FAILURE() << name << ": read as an array";
        } catch (const HostError& e) {
            EXPECT_EQ(e.Result(), DISP_E_TYPEMISMATCH) << name;
        }
    }
}

TEST(Computer, NameIsKnown) {
    const std::wstring name = pelmora::ComputerName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(L'\0'), std::wstring::npos);
}

}  // namespace
