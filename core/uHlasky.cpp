/*
 * Builds the English word for a notification type and the one-line text of a host business
 * notification.
 */
#include "core/uHlasky.h"

namespace pelmora {

// Codes outside 2 to 4 give an empty text; BusinessMessageLine never reaches that case because it
// checks the type first.
std::wstring MessageTypeName(long messageType) {
    switch (messageType) {
        case 2:
            return L"Hint";
        case 3:
            return L"Warning";
        case 4:
            return L"Error";
        default:
            return std::wstring();
    }
}

std::optional<std::wstring> BusinessMessageLine(long messageType,
                                                long subjectKind,
                                                std::wstring_view text,
                                                std::wstring_view propertyName,
                                                std::wstring_view tableName,
                                                std::wstring_view businessName) {
    // Both ranges are checked before anything is built, so the switch below always finds a case.
    // Example: type 3, kind 3, text x, table T gives " - Warning x Doklad - Table: T".
    if (messageType < 2 || messageType > 4 || subjectKind < 1 || subjectKind > 5)
        return std::nullopt;
    std::wstring line = L" - " + MessageTypeName(messageType) + L" ";
    line += text;
    switch (subjectKind) {
        case 1:
            // Kind 1 joins the table and the property with a dot.
            line += L" Doklad - Property: ";
            line += tableName;
            line += L".";
            line += propertyName;
            break;
        case 2:
            line += L" Doklad - Properties";
            break;
        case 3:
            line += L" Doklad - Table: ";
            line += tableName;
            break;
        case 4:
            line += L" Doklad - Tables";
            break;
        case 5:
            line += L" Doklad - Business: ";
            line += businessName;
            break;
    }
    return line;
}

}  // namespace pelmora
