#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Splits a comma text as the host writes its company list: items separated by commas; an
// item that begins with a double quote runs to the matching quote (a doubled quote inside
// stands for one) and may hold commas and blanks; outside quotes blanks and control
// characters also end an item and are skipped between items; a final comma adds an empty item.
std::vector<std::wstring> SplitCommaText(std::wstring_view text);

}  // namespace pelmora
