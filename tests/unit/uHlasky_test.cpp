/*
 * Tests the two message-text helpers. MessageTypeName gives a word for types 2, 3 and 4 and an
 * empty string for any other value. BusinessMessageLine builds one line from a type, a subject
 * kind and four texts, or gives nothing.
 */
#include "core/uHlasky.h"

#include <gtest/gtest.h>

using pelmora::BusinessMessageLine;
using pelmora::MessageTypeName;

TEST(MessageTypeName, WordForEachType) {
    EXPECT_EQ(MessageTypeName(2), L"Hint");
    EXPECT_EQ(MessageTypeName(3), L"Warning");
    EXPECT_EQ(MessageTypeName(4), L"Error");
    for (long other : {-1L, 0L, 1L, 5L, 100L})
        EXPECT_EQ(MessageTypeName(other), L"") << other;
}

TEST(BusinessMessageLine, BySubjectKind) {
    struct Case {
        long type;
        long kind;
        const wchar_t* line;
    };
    // Each subject kind from 1 to 5 picks which of the texts follow the dash: the table and
    // property joined by a dot, a fixed plural, the table, another fixed plural, or the business
    // text.
    const Case cases[] = {
        {2, 1, L" - Hint Text Doklad - Property: Tabulka.Vlastnost"},
        {3, 2, L" - Warning Text Doklad - Properties"},
        {4, 3, L" - Error Text Doklad - Table: Tabulka"},
        {2, 4, L" - Hint Text Doklad - Tables"},
        {3, 5, L" - Warning Text Doklad - Business: Objekt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusinessMessageLine(c.type, c.kind, L"Text", L"Vlastnost", L"Tabulka", L"Objekt"),
                  std::optional<std::wstring>(c.line));
    // Empty texts still give the whole frame, with two spaces around the missing text and a lone
    // dot between the missing table and property.
    EXPECT_EQ(BusinessMessageLine(4, 1, L"", L"", L"", L""),
              std::optional<std::wstring>(L" - Error  Doklad - Property: ."));
}

TEST(BusinessMessageLine, NoLineForOtherTypesOrKinds) {
    // Each pair has a type outside 2..4 or a kind outside 1..5, and any such pair gives no line.
    const long pairs[][2] = {{1, 1}, {5, 1}, {0, 3}, {2, 0}, {2, 6}, {4, -1}};
    for (const auto& p : pairs)
        EXPECT_EQ(BusinessMessageLine(p[0], p[1], L"Text", L"P", L"T", L"B"), std::nullopt) << p[0] << "/" << p[1];
}
