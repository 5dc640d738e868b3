/*
 * Splits an http or https URL into its parts and fills the caller's component record with them.
 * The text is cut from left to right into local strings: scheme, authority, then the tail with
 * path and extra info. Nothing is written to the record until the whole URL has been accepted, so
 * a malformed one leaves it untouched. The closing copies go through one helper that also answers
 * length queries and reports short buffers, and each refusal sets the thread's last error before
 * returning false.
 */
#include <cwchar>
#include <string>

#include "platform/http/url_escape.h"
#include "platform/http/winhttp.h"
#include "platform/win32/text.h"

namespace winhttp {

namespace {

// Copies one part into the caller's buffer; lengths follow the layer's rule.
bool Put(const std::wstring& value, wchar_t* buffer, uint32_t* length) {
    // Without a buffer this is only a query: a nonzero length is replaced by the part's size,
    // terminator not counted, and a zero length stays zero.
    if (buffer == nullptr) {
        if (*length != 0) *length = static_cast<uint32_t>(value.size());
        return true;
    }
    // The terminator needs room too: "http" with a length of 4 fails and reports 5, while with 5
    // it is copied and reports 4.
    if (value.size() + 1 > *length) {
        *length = static_cast<uint32_t>(value.size() + 1);
        return false;
    }
    std::wmemcpy(buffer, value.data(), value.size());
    buffer[value.size()] = L'\0';
    *length = static_cast<uint32_t>(value.size());
    return true;
}

}  // namespace

bool WinHttpCrackUrl(const wchar_t* url, uint32_t urlLength, uint32_t flags, URL_COMPONENTS* parts) {
    if (url == nullptr || parts == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::wstring text = urlLength ? std::wstring(url, urlLength) : std::wstring(url);

    size_t colon = text.find(L"://");
    if (colon == std::wstring::npos || colon == 0) {
        SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return false;
    }
    std::wstring scheme = text.substr(0, colon);
    for (wchar_t c : scheme) {
        if (!win::IsAsciiLetter(c)) {
            SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
            return false;
        }
    }
    const std::wstring lower = win::LowerAscii(scheme);
    uint32_t schemeNumber = 0;
    INTERNET_PORT port = 0;
    if (lower == L"http") {
        schemeNumber = INTERNET_SCHEME_HTTP;
        port = INTERNET_DEFAULT_HTTP_PORT;
    } else if (lower == L"https") {
        schemeNumber = INTERNET_SCHEME_HTTPS;
        port = INTERNET_DEFAULT_HTTPS_PORT;
    } else {
        SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return false;
    }

    std::wstring rest = text.substr(colon + 3);
    size_t authorityEnd = rest.find_first_of(L"/?#");
    std::wstring authority = rest.substr(0, authorityEnd);
    // With no path, query or fragment authorityEnd is npos, and substr would throw on that as a
    // start.
    std::wstring tail = authorityEnd == std::wstring::npos ? std::wstring() : rest.substr(authorityEnd);

    std::wstring user, password;
    // The last @ ends the user info and the first colon in it starts the password: a:b:c@h gives
    // user a, password b:c and host h.
    size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) {
        std::wstring info = authority.substr(0, at);
        authority = authority.substr(at + 1);
        size_t sep = info.find(L':');
        user = info.substr(0, sep);
        if (sep != std::wstring::npos) password = info.substr(sep + 1);
    }

    std::wstring host = authority;
    size_t portSep = std::wstring::npos;
    // A bracketed host has colons of its own, so a port may only follow the bracket: [::1]:8080
    // gives host [::1], brackets kept, and port 8080.
    if (!authority.empty() && authority[0] == L'[') {
        size_t close = authority.find(L']');
        if (close == std::wstring::npos) {
            SetLastError(ERROR_WINHTTP_INVALID_URL);
            return false;
        }
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != L':') {
                SetLastError(ERROR_WINHTTP_INVALID_URL);
                return false;
            }
            portSep = close + 1;
        }
    } else {
        portSep = authority.find(L':');
        if (portSep != std::wstring::npos) host = authority.substr(0, portSep);
    }
    if (portSep != std::wstring::npos) {
        std::wstring digits = authority.substr(portSep + 1);
        // A colon with nothing after it keeps the scheme's default port.
        if (!digits.empty()) {
            unsigned long value = 0;
            for (wchar_t c : digits) {
                // Testing value before each further digit keeps long input from overflowing it:
                // 655360 is refused at its last digit, when value is already 65536.
                if (c < L'0' || c > L'9' || value > 65535) {
                    SetLastError(ERROR_WINHTTP_INVALID_URL);
                    return false;
                }
                value = value * 10 + static_cast<unsigned long>(c - L'0');
            }
            if (value == 0 || value > 65535) {
                SetLastError(ERROR_WINHTTP_INVALID_URL);
                return false;
            }
            port = static_cast<INTERNET_PORT>(value);
        }
    }
    if (host.empty()) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return false;
    }

    size_t extraStart = tail.find_first_of(L"?#");
    std::wstring path = tail.substr(0, extraStart);
    std::wstring extra = extraStart == std::wstring::npos ? std::wstring() : tail.substr(extraStart);
    if (flags & ICU_ESCAPE) {
        path = EscapeUnsafeUrlCharacters(path);
        extra = EscapeUnsafeUrlCharacters(extra);
    }

    bool ok = Put(scheme, parts->lpszScheme, &parts->dwSchemeLength);
    // Put stands before ok so that it runs even after an earlier part failed; one call then
    // reports the needed length of every short buffer.
    ok = Put(host, parts->lpszHostName, &parts->dwHostNameLength) && ok;
    ok = Put(user, parts->lpszUserName, &parts->dwUserNameLength) && ok;
    ok = Put(password, parts->lpszPassword, &parts->dwPasswordLength) && ok;
    ok = Put(path, parts->lpszUrlPath, &parts->dwUrlPathLength) && ok;
    ok = Put(extra, parts->lpszExtraInfo, &parts->dwExtraInfoLength) && ok;
    if (!ok) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    parts->nScheme = schemeNumber;
    parts->nPort = port;
    return true;
}

}  // namespace winhttp
