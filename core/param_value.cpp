/*
 * Finds the first matching name=value in a blank-separated text; quotes have no special meaning,
 * so a value cannot contain a blank.
 */
#include "core/param_value.h"

namespace {
constexpr std::size_t kMaxValueLength = 259;
}

std::wstring GetParamValue(const std::wstring& text, const std::wstring& name) {
    if (name.empty()) return std::wstring();
    const std::wstring needle = name + L"=";
    for (std::size_t at = text.find(needle); at != std::wstring::npos; at = text.find(needle, at + 1)) {
        if (at != 0 && text[at - 1] != L' ') continue;
        // For "-charset" in "-% -charset=gbk", at is 3, start 12 and end 15, giving "gbk".
        std::size_t start = at + needle.size();
        std::size_t end = text.find(L' ', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring value = text.substr(start, end - start);
        if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
        return value;
    }
    return std::wstring();
}
