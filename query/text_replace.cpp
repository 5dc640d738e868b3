#include "query/text_replace.h"

std::wstring& ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void EscapePercent(std::wstring& text) {
    ReplaceAll(text, L"%", L"%25");
}

std::string ConvertMarkingMissing(const std::wstring& text, std::string (*convert)(const std::wstring&)) {
    std::string whole = convert(text);
    if (!whole.empty() || text.empty()) return whole;
    std::string out;
    for (wchar_t c : text) {
        std::string one = convert(std::wstring(1, c));
        out += one.empty() ? std::string("?") : one;
    }
    return out;
}
