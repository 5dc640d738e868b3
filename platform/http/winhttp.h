#pragma once
// A WinHTTP-shaped client: sessions, connections and synchronous requests that
// block the calling thread. Built on libcurl; the system proxy (the proxy
// environment of the process) is honoured and the classic default time-outs
// apply: 60 s to connect, 30 s without progress while sending or receiving, and
// the three together for the whole exchange.
// Failures set the thread's last error (platform/http/errors.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/http/errors.h"

namespace winhttp {

using HINTERNET = struct InternetHandle*;
using INTERNET_PORT = uint16_t;

constexpr uint32_t INTERNET_SCHEME_HTTP = 1;
constexpr uint32_t INTERNET_SCHEME_HTTPS = 2;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr uint32_t ICU_ESCAPE = 0x80000000u;
constexpr uint32_t WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
constexpr uint32_t WINHTTP_FLAG_SECURE = 0x00800000u;
constexpr uint32_t WINHTTP_ADDREQ_FLAG_ADD = 0x20000000u;
constexpr uint32_t WINHTTP_HEADERS_LENGTH_NUL = 0xFFFFFFFFu;  // header text ends at its NUL

// Caller-owned buffers to fill; a null buffer with length 0 skips the part.
struct URL_COMPONENTS {
    uint32_t dwStructSize = sizeof(URL_COMPONENTS);
    wchar_t* lpszScheme = nullptr;
    uint32_t dwSchemeLength = 0;
    uint32_t nScheme = 0;
    wchar_t* lpszHostName = nullptr;
    uint32_t dwHostNameLength = 0;
    INTERNET_PORT nPort = 0;
    wchar_t* lpszUserName = nullptr;
    uint32_t dwUserNameLength = 0;
    wchar_t* lpszPassword = nullptr;
    uint32_t dwPasswordLength = 0;
    wchar_t* lpszUrlPath = nullptr;
    uint32_t dwUrlPathLength = 0;
    wchar_t* lpszExtraInfo = nullptr;  // query and fragment
    uint32_t dwExtraInfoLength = 0;
};

// Splits an absolute http or https URL. Buffer lengths are in characters and
// include room for the NUL; on return they hold the text lengths. A part that
// does not fit fails with ERROR_INSUFFICIENT_BUFFER. With ICU_ESCAPE, blanks,
// control characters and non-ASCII characters of path and extra part are
// written as %XX escapes of their UTF-8 bytes. urlLength 0: up to the NUL.
bool WinHttpCrackUrl(const wchar_t* url, uint32_t urlLength, uint32_t flags, URL_COMPONENTS* parts);

HINTERNET WinHttpOpen(const wchar_t* agent, uint32_t accessType, const wchar_t* proxyName,
                      const wchar_t* proxyBypass, uint32_t flags);
HINTERNET WinHttpConnect(HINTERNET session, const wchar_t* serverName, INTERNET_PORT port, uint32_t reserved);
// The object name is sent with blanks and non-ASCII characters escaped.
HINTERNET WinHttpOpenRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName,
                             const wchar_t* version, const wchar_t* referrer, const wchar_t** acceptTypes,
                             uint32_t flags);
// Header lines separated by "\r\n".
bool WinHttpAddRequestHeaders(HINTERNET request, const wchar_t* headers, uint32_t length, uint32_t modifiers);
bool WinHttpSendRequest(HINTERNET request, const wchar_t* headers, uint32_t headersLength, const void* optional,
                        uint32_t optionalLength, uint32_t totalLength, uintptr_t context);
bool WinHttpReceiveResponse(HINTERNET request, void* reserved);
// Redirects (301, 302, 303, 307, 308) are followed by the layer, at most 10 in a
// row. Before anything goes to a new place, the request's redirect check (when
// one is set) gets its absolute address; a refused hop, and a hop of a secure
// request to plain http, fail the request with ERROR_WINHTTP_REDIRECT_FAILED.
// Header lines the caller added go only to the scheme, host and port of the
// request's own address (its content type excepted): a hop elsewhere goes
// without them, so a service key never reaches another host. A 307 or 308 that
// would send a body elsewhere fails as a refused hop.
using RedirectCheck = std::function<bool(const std::wstring& url)>;
bool WinHttpSetRedirectCheck(HINTERNET request, RedirectCheck check);
// Bytes that can be read now without waiting; 0 once the answer has ended.
bool WinHttpQueryDataAvailable(HINTERNET request, uint32_t* available);
bool WinHttpReadData(HINTERNET request, void* buffer, uint32_t toRead, uint32_t* read);
// HTTP status of a received answer (0 before one arrived).
uint32_t WinHttpQueryStatusCode(HINTERNET request);
bool WinHttpCloseHandle(HINTERNET handle);

// Process-wide default time-outs of new requests, in milliseconds. Tests shorten
// them so a silent peer is noticed quickly; the program keeps the defaults.
struct Timeouts {
    uint32_t connectMs = 60000;
    uint32_t sendMs = 30000;
    uint32_t receiveMs = 30000;
};
void SetDefaultTimeouts(const Timeouts& timeouts);
Timeouts GetDefaultTimeouts();
// The bound of one exchange as a whole, from its start to the last byte of its
// answer, redirects included: the time it may take to connect, to send and to
// receive, added up (two minutes with the defaults). Without it a peer that
// sends a byte now and then would hold the request for as long as it likes.
// A time-out of 0 is no bound, as it is for each stretch: then the whole has
// none either, and this gives 0.
uint64_t ExchangeLimitMs(const Timeouts& timeouts);

}  // namespace winhttp
