#include "net/server_address.h"

#include "core/string_utils.h"
#include "net/http_request.h"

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
    CHttpRequest parts(url);
    if (parts.host.empty()) return false;
    if (parts.scheme == winhttp::INTERNET_SCHEME_HTTPS) return true;
    return parts.scheme == winhttp::INTERNET_SCHEME_HTTP && IsLoopbackHost(parts.host);
}
