#pragma once
// This computer's name, as the tests expect the login dialog and the status bar to show it, and
// as a server name with which COM activates objects in-process.
#include <string>

namespace pelmora::test {

std::wstring ComputerName();

}  // namespace pelmora::test
