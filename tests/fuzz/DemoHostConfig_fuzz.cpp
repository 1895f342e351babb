// Any configuration file must either parse or be refused with a ConfigError, and every company
// that it lists must come through the host's company list and the program's splitting whole.
#include "core/CommaText.h"
#include "demohost/HostConfig.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace pelmora::demohost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HostConfig config;
    try {
        config = ParseHostConfig(text, L"fuzz.ini", [](const std::wstring& name) -> std::optional<std::wstring> {
            if (name == L"N")
                return L"12";
            return std::nullopt;
        });
    } catch (const ConfigError&) {
        return 0;
    }
    for (const UserConfig& user : config.users) {
        std::wstring list;
        std::vector<std::wstring> expected;
        for (const CompanyConfig& company : user.companies) {
            list += (list.empty() ? L"" : L",") + CommaTextItem(company.id) + L"," + CommaTextItem(company.caption);
            expected.push_back(company.id);
            expected.push_back(company.caption);
        }
        if (pelmora::SplitCommaText(list) != expected)
            std::abort();
    }
    return 0;
}
