// Any statement must either be rewritten or be refused with a SqlRewriteError; a plain ASCII
// statement without TOP and dbo. must come out unchanged; scripts must split without a crash.
#include "demohost/SqlRewrite.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pelmora::demohost;

namespace {

bool Untouched(const std::wstring& text) {
    std::wstring upper;
    for (wchar_t c : text) {
        if (c >= 0x80)
            return false;
        upper += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    }
    return upper.find(L"TOP") == std::wstring::npos && upper.find(L"DBO") == std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    try {
        const std::wstring out = RewriteForSqlite(text);
        if (Untouched(text) && out != text)
            std::abort();
    } catch (const SqlRewriteError&) {
    }
    SplitSqlScript(text);
    return 0;
}
