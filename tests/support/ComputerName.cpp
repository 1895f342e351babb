/*
 * Reads this computer's name with GetComputerNameW, giving an empty string when the call fails.
 */
#include "tests/support/ComputerName.h"

#include <windows.h>

namespace pelmora::test {

std::wstring ComputerName() {
    wchar_t name[256];
    DWORD size = 256;
    // On success the call sets size to the name's length without its terminating null.
    return GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

}  // namespace pelmora::test
