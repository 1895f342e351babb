#include "core/CommaText.h"

#include <gtest/gtest.h>

using pelmora::SplitCommaText;
using Items = std::vector<std::wstring>;

TEST(SplitCommaText, HostCompanyLists) {
    struct Case {
        const wchar_t* text;
        Items items;
    };
    const Case cases[] = {
        {L"", {}},
        {L"   ", {}},
        {L"A,Alfa", {L"A", L"Alfa"}},
        {L"A,Alfa,B,Beta", {L"A", L"Alfa", L"B", L"Beta"}},
        // Quoted items keep blanks and commas; a doubled quote stands for one.
        {L"\"F 1\",\"Stavby, s.r.o.\"", {L"F 1", L"Stavby, s.r.o."}},
        {L"X,\"Firma \"\"Zlatá\"\" a.s.\"", {L"X", L"Firma \"Zlatá\" a.s."}},
        // Unquoted, a blank splits the item and the pairs shift.
        {L"F 1,Alfa", {L"F", L"1", L"Alfa"}},
        // Blanks and control characters between items are skipped.
        {L"  A ,\tB\r\n, C", {L"A", L"B", L"C"}},
        // A comma at the very end adds an empty last item; followed by a blank it does not.
        {L"A,", {L"A", L""}},
        {L"A, ", {L"A"}},
        {L",", {L"", L""}},
        {L"A,,B", {L"A", L"", L"B"}},
        // An unterminated quote runs to the end; text glued to a closing quote is the next item.
        {L"\"abc,def", {L"abc,def"}},
        {L"\"ab\"cd,e", {L"ab", L"cd", L"e"}},
        {L"\"\",x", {L"", L"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommaText(c.text), c.items) << "text: " << testing::PrintToString(std::wstring(c.text));
}

TEST(SplitCommaText, TextEndsAtEmbeddedNul) {
    const std::wstring text(L"A,B\0C,D", 7);
    EXPECT_EQ(SplitCommaText(text), (Items{L"A", L"B"}));
}
