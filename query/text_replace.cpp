/*
 * Replaces literal text in place.
 */
#include "query/text_replace.h"

std::wstring& ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    // An empty from would match at every position and the loop would never end.
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void EscapePercent(std::wstring& text) {
    ReplaceAll(text, L"%", L"%25");
}
