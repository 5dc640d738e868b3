#include "net/http_request.h"

#include <vector>

#include "core/log.h"
#include "core/string_utils.h"
#include "net/server_address.h"

using namespace winhttp;

namespace {

constexpr uint32_t kPartBuffer = 256;  // host, path and extra part: 255 characters and the NUL

// The names of the header lines, for a log line that must not show their values
// (a service key travels in one of them).
std::wstring HeaderNames(const std::wstring& text) {
    std::wstring names;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        size_t colon = line.find(L':');
        if (!line.empty()) {
            if (!names.empty()) names += L", ";
            // A line without a name may be a value on its own.
            names += colon == std::wstring::npos ? std::wstring(L"(not a header line)") : line.substr(0, colon);
        }
        if (end == std::wstring::npos) break;
        start = end + 2;
    }
    return names;
}

// Scheme, host and path: a query may carry a client id or a key.
std::wstring WithoutQuery(const std::wstring& url) { return url.substr(0, url.find_first_of(L"?#")); }

}  // namespace

CHttpRequest::CHttpRequest(const std::wstring& url) { CrackUrl(url); }

CHttpRequest::~CHttpRequest() {
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
}

void CHttpRequest::CrackUrl(const std::wstring& url) {
    std::vector<wchar_t> hostBuf(kPartBuffer, L'\0'), pathBuf(kPartBuffer, L'\0'), extraBuf(kPartBuffer, L'\0');
    URL_COMPONENTS parts;
    parts.lpszHostName = hostBuf.data();
    parts.dwHostNameLength = kPartBuffer;
    parts.lpszUrlPath = pathBuf.data();
    parts.dwUrlPathLength = kPartBuffer;
    parts.lpszExtraInfo = extraBuf.data();
    parts.dwExtraInfoLength = kPartBuffer;
    if (!WinHttpCrackUrl(url.c_str(), static_cast<uint32_t>(url.size()), ICU_ESCAPE, &parts)) return;
    scheme = parts.nScheme;
    host = hostBuf.data();
    port = parts.nPort;
    path = pathBuf.data();
}

void CHttpRequest::Connect() {
    session = WinHttpOpen(L"RUVudadave", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
    if (session) connection = WinHttpConnect(session, host.c_str(), static_cast<INTERNET_PORT>(port), 0);
    if (!connection) connectError_ = GetLastError();
}

void CHttpRequest::AppendQuery(const std::wstring& data) {
    path += path.find(L'?') == std::wstring::npos ? L"?" : L"&";
    path += !data.empty() && data[0] == L'&' ? data.substr(1) : data;
}

void CHttpRequest::Send(const char* data, uint32_t length, const std::wstring& verb, uint32_t* errorCode) {
    uint32_t flags = scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    bool isGet = verb == L"GET";
    if (isGet && data != nullptr) {
        AppendQuery(NarrowToWide(data));
    }
    if (!connection) {
        if (errorCode) *errorCode = connectError_ ? connectError_ : ERROR_INVALID_PARAMETER;
        return;
    }
    HINTERNET request = WinHttpOpenRequest(connection, verb.c_str(), path.c_str(), nullptr, nullptr, nullptr, flags);
    if (!request) {
        if (errorCode) *errorCode = GetLastError();
        return;
    }
    // Every hop of a redirect obeys the rule the first address did.
    WinHttpSetRedirectCheck(request, [](const std::wstring& next) {
        if (IsAcceptedServerUrl(next)) return true;
        LogError((L"Redirect not followed: the address is neither https nor local: " + WithoutQuery(next)).c_str());
        return false;
    });
    if (!WinHttpAddRequestHeaders(request, headerText.c_str(), static_cast<uint32_t>(headerText.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
        LogHeaderError(HeaderNames(headerText));
        WinHttpCloseHandle(request);
        return;
    }
    const void* body = isGet ? nullptr : data;
    uint32_t bodyLength = isGet || data == nullptr ? 0 : length;
    if (!WinHttpSendRequest(request, nullptr, 0, body, bodyLength, bodyLength, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
        const uint32_t error = GetLastError();
        // The caller only says "server error" for it, which a broken length or
        // coding shares with every error page: the log names the answer.
        if (error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE) LogBrokenHead(error);
        if (errorCode) *errorCode = error;
        WinHttpCloseHandle(request);
        return;
    }
    const uint32_t status = WinHttpQueryStatusCode(request);
    if (status < 200 || status > 299) {
        // An error page is no answer of the service: its handler keeps what it
        // showed and says that the server failed.
        LogBadStatus(status);
        if (errorCode) *errorCode = ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
        WinHttpCloseHandle(request);
        return;
    }
    std::string chunk;
    uint32_t readError = 0;
    for (;;) {
        uint32_t available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            readError = GetLastError();
            break;
        }
        if (available == 0) break;
        if (response_.size() + available > maxResponseBytes) {
            // A refused answer is a failed exchange: its handler keeps what it
            // showed instead of taking the empty body for an empty answer.
            LogResponseTooLarge();
            response_.clear();
            hasResponse_ = false;
            if (errorCode) *errorCode = ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
            break;
        }
        chunk.assign(available, '\0');
        uint32_t read = 0;
        if (!WinHttpReadData(request, chunk.data(), available, &read)) {
            readError = GetLastError();
            break;
        }
        if (read == 0) break;
        response_.append(chunk.data(), read);
        hasResponse_ = true;
    }
    if (readError != 0) {
        // Part of an answer is no answer: cut short, framed wrongly or out of
        // time, it fails as a whole, so the handler keeps what it showed.
        LogAnswerNotWhole(readError, response_.size());
        response_.clear();
        hasResponse_ = false;
        if (errorCode) *errorCode = readError;
    }
    responseLength_ = static_cast<uint32_t>(response_.size());
    WinHttpCloseHandle(request);
}

void CHttpRequest::LogHeaderError(const std::wstring& names) {
    LogError((L"Request header error: " + names).c_str());
}

void CHttpRequest::LogBadStatus(uint32_t status) {
    LogError((L"Server answered HTTP " + std::to_wstring(status) + L": " + host + WithoutQuery(path)).c_str());
}

void CHttpRequest::LogAnswerNotWhole(uint32_t error, size_t received) {
    LogError((L"Answer not received whole (error " + std::to_wstring(error) + L" after " + std::to_wstring(received) +
              L" bytes), dropped: " + host + WithoutQuery(path))
                 .c_str());
}

void CHttpRequest::LogBrokenHead(uint32_t error) {
    LogError((L"Answer broken before its body (error " + std::to_wstring(error) + L"), dropped: " + host +
              WithoutQuery(path))
                 .c_str());
}

void CHttpRequest::LogResponseTooLarge() {
    // Without the query: a web-service request carries its client id there.
    LogError((L"Response too large, dropped: " + host + path.substr(0, path.find(L'?'))).c_str());
}
