/*
 * Percent-escapes URL text one wide character at a time; the whole-URL form leaves everything up
 * to the host's end alone and escapes the rest.
 */
#include "platform/http/url_escape.h"

#include "platform/http/utf8.h"

namespace winhttp {

std::wstring EscapeUnsafeUrlCharacters(const std::wstring& text) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    for (wchar_t c : text) {
        if (c > 0x20 && c < 0x7F) {
            out += c;
            continue;
        }
        for (unsigned char b : ToUtf8(std::wstring(1, c))) {
            out += L'%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::wstring EscapeUrlAfterHost(const std::wstring& url) {
    size_t scheme = url.find(L"://");
    size_t hostEnd = url.find_first_of(L"/?#", scheme == std::wstring::npos ? 0 : scheme + 3);
    if (hostEnd == std::wstring::npos) return url;
    return url.substr(0, hostEnd) + EscapeUnsafeUrlCharacters(url.substr(hostEnd));
}

}  // namespace winhttp
