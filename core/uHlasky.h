#pragma once
// Texts for the host's business notifications.
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// 2 "Hint", 3 "Warning", 4 "Error"; any other code an empty text.
std::wstring MessageTypeName(long messageType);

// The line for a business notification: " - ", the type's word, " ", the text, then by subject
// kind 1 to 5 the property, properties, table, tables or business object it concerns. No line for
// a type other than 2 to 4 or a kind other than 1 to 5.
std::optional<std::wstring> BusinessMessageLine(long messageType,
                                                long subjectKind,
                                                std::wstring_view text,
                                                std::wstring_view propertyName,
                                                std::wstring_view tableName,
                                                std::wstring_view businessName);

}  // namespace pelmora
