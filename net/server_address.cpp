#include "net/server_address.h"

#include <vector>

#include "core/string_utils.h"
#include "platform/http/winhttp.h"

namespace {

bool IsLoopbackHost(const std::wstring& host) {
    std::wstring h = ToLowerCopy(host);
    if (h == L"localhost" || h == L"[::1]") return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (h.compare(0, 4, L"127.") != 0) return false;
    int parts = 2;  // "127" and the part after its dot
    bool digit = false;
    for (size_t i = 4; i < h.size(); ++i) {
        if (h[i] == L'.') {
            if (!digit) return false;
            ++parts;
            digit = false;
        } else if (h[i] >= L'0' && h[i] <= L'9') {
            digit = true;
        } else {
            return false;
        }
    }
    return parts == 4 && digit;
}

}  // namespace

bool IsAcceptedServerUrl(const std::wstring& url) {
    // Scheme and host only, without the request's 255-character parts: a signed
    // download link carries a long query, and downloads have no such bound.
    std::vector<wchar_t> hostBuf(url.size() + 1, L'\0');
    winhttp::URL_COMPONENTS parts;
    parts.lpszHostName = hostBuf.data();
    parts.dwHostNameLength = static_cast<uint32_t>(hostBuf.size());
    if (!winhttp::WinHttpCrackUrl(url.c_str(), static_cast<uint32_t>(url.size()), 0, &parts)) return false;
    std::wstring host = hostBuf.data();
    if (host.empty()) return false;
    if (parts.nScheme == winhttp::INTERNET_SCHEME_HTTPS) return true;
    return parts.nScheme == winhttp::INTERNET_SCHEME_HTTP && IsLoopbackHost(host);
}
