/*
 * Runs blocking HTTP exchanges on libcurl behind session, connection and request handles. Each
 * handle copies what it needs from the one it was opened from, so a request holds its own agent
 * and full address. Sending starts a Transfer for one hop, drives it to the answer's headers and
 * repeats that with a fresh Transfer for each redirect followed. The read calls then drive the
 * last Transfer further and take body bytes from its buffer. Header lines and the redirect check
 * have to be set before the send, and reading works only while the request holds a Transfer.
 */
#include "platform/http/winhttp.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/transfer.h"
#include "platform/http/url_escape.h"
#include "platform/http/utf8.h"

namespace winhttp {

// The kind tag is what As tests before it casts down. The virtual destructor lets
// WinHttpCloseHandle delete a handle of whichever kind through this base.
struct InternetHandle {
    enum class Kind { Session, Connection, Request } kind;
    explicit InternetHandle(Kind k) : kind(k) {}
    virtual ~InternetHandle() = default;
};

namespace {

struct SessionHandle : InternetHandle {
    SessionHandle() : InternetHandle(Kind::Session) {}
    std::string agent;
};

struct ConnectionHandle : InternetHandle {
    ConnectionHandle() : InternetHandle(Kind::Connection) {}
    std::string agent;
    std::string host;
    INTERNET_PORT port = 0;
};

struct RequestHandle : InternetHandle {
    RequestHandle() : InternetHandle(Kind::Request) {}
    std::string agent, verb, url;
    bool secure = false;
    std::vector<std::string> headers;
    std::string body;
    // Owned here, because libcurl keeps only a pointer to the list it is given; it has to outlive
    // the transfer that uses it.
    curl_slist* headerList = nullptr;
    std::unique_ptr<Transfer> transfer;
    // Set by the first send that gets past its header lines and not cleared again, even when that
    // send fails: a request handle serves one exchange.
    bool sent = false;
    RedirectCheck redirectCheck;
    int hops = 0;
    // Scheme, host and port the caller's header lines were given for.
    std::string origin;
    // When the whole exchange, redirects included, has run out of time.
    std::chrono::steady_clock::time_point deadline;
    // False when one of the time-outs is 0; the deadline then has no meaning and is not handed to
    // the transfer.
    bool bounded = false;
    ~RequestHandle() override {
        // The transfer goes first, as its curl handle still points at the header list.
        transfer.reset();
        if (headerList) curl::slist_free_all(headerList);
    }
};

std::mutex g_timeoutsLock;
Timeouts g_timeouts;

// Turns a caller's handle into its concrete type. Null or a handle of another kind gives null with
// ERROR_INVALID_HANDLE set, so callers just return; T has to be the struct that belongs to kind,
// since the cast itself is unchecked.
template <typename T>
T* As(HINTERNET handle, InternetHandle::Kind kind) {
    if (handle == nullptr || handle->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return static_cast<T*>(handle);
}

std::wstring FromNullable(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Header lines as given, split at line breaks; blank lines are dropped.
bool SplitHeaderLines(const std::wstring& text, std::vector<std::string>* out) {
    size_t start = 0;
    while (start <= text.size()) {
        // Each CR or LF ends a line on its own, so "A: 1\r\nB: 2" yields "A: 1", an empty piece
        // between the two break characters, and "B: 2"; the empty piece is dropped below.
        size_t end = text.find_first_of(L"\r\n", start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty()) {
            // A line needs a colon with at least one character before it. Lines ahead of a bad one
            // are already in out by then, so the caller has to discard them on failure.
            if (line.find(L':') == std::wstring::npos || line[0] == L':') return false;
            out->push_back(ToUtf8(line));
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return true;
}

// Runs the exchange until the answer's headers are in. A body cut short after
// them is the reader's failure, not the sender's.
bool DriveToHeaders(Transfer& t) {
    t.Drive([&t] { return t.HeadersDone(); });
    if (!t.HeadersDone() && t.Finished() && t.Result() != CURLE_OK) {
        SetLastError(ErrorOf(t));
        return false;
    }
    return true;
}

// Counted over the whole request in hops: the tenth redirect is still followed, the eleventh
// fails.
constexpr int kMaxRedirects = 10;

std::string LowerAscii(std::string text) {
    // Works on A to Z alone, so the result does not depend on the process locale and UTF-8 bytes
    // pass unchanged.
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// "scheme://host:port" of an absolute URL, lower-cased, the port always given;
// empty when it is not an http or https URL.
std::string OriginOf(const std::string& url) {
    CURLU* u = curl::url();
    if (!u) return std::string();
    std::string origin;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl::url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl::url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl::url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl::url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string sch = LowerAscii(scheme);
        if (sch == "http" || sch == "https") origin = sch + "://" + LowerAscii(host) + ":" + port;
    }
    // The strings from url_get belong to the caller. They start as null, so this one exit also
    // serves a chain that stopped halfway.
    curl::free(scheme);
    curl::free(host);
    curl::free(port);
    curl::url_cleanup(u);
    return origin;
}

bool IsContentTypeLine(const std::string& line) {
    return LowerAscii(line.substr(0, line.find(':'))) == "content-type";
}

// One hop of the exchange: a fresh transfer to url with the request's verb and
// body. The caller's header lines go only to the origin they were given for; the
// body's type goes everywhere, as it belongs to the body, not to the host.
bool StartHop(RequestHandle* r, const std::string& url) {
    // The assignment destroys the previous hop's transfer before the header list it pointed at is
    // freed further down; keep that order.
    r->transfer = std::make_unique<Transfer>();
    Transfer& t = *r->transfer;
    if (!t.Valid()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    t.SetFollowedByCaller(true);
    CURL* e = t.Easy();
    // The limits for each stretch are read afresh for every hop, while the deadline was fixed at
    // the send, so a chain of redirects cannot stretch the whole exchange.
    Timeouts limits = GetDefaultTimeouts();
    t.SetTimeouts(limits.connectMs, limits.sendMs, limits.receiveMs);
    if (r->bounded) t.SetDeadline(r->deadline);
    curl::easy_setopt(e, CURLOPT_URL, url.c_str());
    curl::easy_setopt(e, CURLOPT_USERAGENT, r->agent.c_str());
    // Redirects are followed hop by hop (DriveToAnswer), so that each new place
    // is checked before anything is sent to it.
    curl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    if (r->headerList) {
        curl::slist_free_all(r->headerList);
        r->headerList = nullptr;
    }
    // Compared with the first address, not the previous hop: an exchange that goes from A to B and
    // back to A carries the caller's lines again on its return.
    const bool sameOrigin = OriginOf(url) == r->origin;
    // Only the header lines the caller adds go out, besides Host and the body's length.
    r->headerList = curl::slist_append(r->headerList, "Accept:");
    // A name with nothing after its colon makes libcurl leave out the header it would add by
    // itself. Without Expect, a large body goes out at once instead of waiting for a 100 answer.
    r->headerList = curl::slist_append(r->headerList, "Expect:");
    for (const std::string& line : r->headers) {
        if (sameOrigin || IsContentTypeLine(line)) r->headerList = curl::slist_append(r->headerList, line.c_str());
    }
    curl::easy_setopt(e, CURLOPT_HTTPHEADER, r->headerList);
    // Verbs are matched exactly, in upper case. Whatever is neither GET nor HEAD runs as a POST,
    // which is what makes libcurl send the body, and CUSTOMREQUEST then swaps the verb's name, as
    // for PUT.
    if (r->verb == "GET") {
        curl::easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r->verb == "HEAD") {
        curl::easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        curl::easy_setopt(e, CURLOPT_POST, 1L);
        curl::easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
        // libcurl does not copy these bytes, so the body has to stay in the request handle while
        // the transfer sends it. The explicit size above lets it contain NUL bytes.
        curl::easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
        if (r->verb != "POST") curl::easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
    }
    if (!t.Start()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// Drives the exchange to the headers of its answer, following redirects.
bool DriveToAnswer(RequestHandle* r) {
    // Each pass either ends with an answer or an error, or replaces the transfer with the next
    // hop's. Calling this again after success returns at once, since the headers of the final
    // answer are already in.
    for (;;) {
        if (!DriveToHeaders(*r->transfer)) return false;
        const long status = r->transfer->Status();
        if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return true;
        char* location = nullptr;
        if (curl::easy_getinfo(r->transfer->Easy(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return true;  // a redirect that names no place is the answer
        // Copied because the string belongs to the curl handle, which StartHop destroys. libcurl
        // has already resolved a relative Location against the current address.
        const std::string next = location;
        if (++r->hops > kMaxRedirects) {
            SetLastError(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            return false;
        }
        const std::string origin = OriginOf(next);
        // A secure exchange is never redirected to plain http.
        const bool refusedScheme = origin.empty() || (r->secure && origin.compare(0, 8, "https://") != 0);
        // The scheme is judged first, so the caller's check sees only http and https addresses,
        // and for a secure request only https ones.
        if (refusedScheme || (r->redirectCheck && !r->redirectCheck(FromUtf8(next)))) {
            // Dropping the transfer leaves nothing of the redirect to read: later receive and read
            // calls report ERROR_WINHTTP_INCORRECT_HANDLE_STATE and the status becomes 0.
            r->transfer.reset();
            SetLastError(ERROR_WINHTTP_REDIRECT_FAILED);
            return false;
        }
        // As browsers do: a 303, and a 301 or 302 after a POST, fetch the new place.
        if ((status == 303 && r->verb != "HEAD") || ((status == 301 || status == 302) && r->verb == "POST")) {
            // The new verb and empty body last for later hops too. A PUT becomes a GET on 303 but
            // keeps verb and body on 301 and 302.
            r->verb = "GET";
            r->body.clear();
        }
        // A 307 or 308 sends the body again; what was posted to one server (a
        // password's digest, say) never goes to another one.
        if (!r->body.empty() && origin != r->origin) {
            // The test is against the origin of the first address, so a body may follow redirects
            // within that origin only.
            r->transfer.reset();
            SetLastError(ERROR_WINHTTP_REDIRECT_FAILED);
            return false;
        }
        r->url = next;
        if (!StartHop(r, next)) return false;
    }
}

}  // namespace

void SetDefaultTimeouts(const Timeouts& timeouts) {
    std::lock_guard<std::mutex> lock(g_timeoutsLock);
    g_timeouts = timeouts;
}

uint64_t ExchangeLimitMs(const Timeouts& timeouts) {
    // A stretch without bound leaves the whole without one.
    if (timeouts.connectMs == 0 || timeouts.sendMs == 0 || timeouts.receiveMs == 0) return 0;
    // Widened before adding, so three large 32-bit values cannot wrap. The defaults give 60000 +
    // 30000 + 30000 = 120000.
    return uint64_t{timeouts.connectMs} + timeouts.sendMs + timeouts.receiveMs;
}

Timeouts GetDefaultTimeouts() {
    std::lock_guard<std::mutex> lock(g_timeoutsLock);
    return g_timeouts;
}

HINTERNET WinHttpOpen(const wchar_t* agent, uint32_t accessType, const wchar_t*, const wchar_t*, uint32_t flags) {
    // Only the synchronous form with the system proxy is provided.
    if (accessType != WINHTTP_ACCESS_TYPE_DEFAULT_PROXY || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Has to come before other curl calls; the handles opened later all descend from a session, so
    // doing it here covers them.
    EnsureCurlGlobal();
    auto* session = new SessionHandle;
    session->agent = ToUtf8(FromNullable(agent));
    return session;
}

HINTERNET WinHttpConnect(HINTERNET session, const wchar_t* serverName, INTERNET_PORT port, uint32_t) {
    auto* s = As<SessionHandle>(session, InternetHandle::Kind::Session);
    if (!s) return nullptr;
    if (serverName == nullptr || serverName[0] == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* c = new ConnectionHandle;
    c->agent = s->agent;
    c->host = ToUtf8(serverName);
    c->port = port ? port : INTERNET_DEFAULT_HTTP_PORT;
    return c;
}

HINTERNET WinHttpOpenRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* objectName, const wchar_t*,
                             const wchar_t*, const wchar_t**, uint32_t flags) {
    auto* c = As<ConnectionHandle>(connection, InternetHandle::Kind::Connection);
    if (!c) return nullptr;
    std::wstring path = FromNullable(objectName);
    // The path is made to begin with a slash before it is joined to the port: an empty name gives
    // "/", and "a b" gives "/a%20b".
    if (path.empty()) path = L"/";
    if (path[0] != L'/') path.insert(path.begin(), L'/');
    path = EscapeUnsafeUrlCharacters(path);
    auto* r = new RequestHandle;
    r->agent = c->agent;
    r->verb = verb && verb[0] ? ToUtf8(verb) : "GET";
    r->secure = (flags & WINHTTP_FLAG_SECURE) != 0;
    std::string host = c->host;
    if (host.find(':') != std::string::npos && host[0] != '[') host = "[" + host + "]";
    r->url = std::string(r->secure ? "https://" : "http://") + host + ":" + std::to_string(c->port) +
             ToUtf8(path);
    return r;
}

bool WinHttpAddRequestHeaders(HINTERNET request, const wchar_t* headers, uint32_t length, uint32_t) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r) return false;
    if (headers == nullptr || r->sent) {
        SetLastError(headers == nullptr ? ERROR_INVALID_PARAMETER : ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    std::wstring text = length == WINHTTP_HEADERS_LENGTH_NUL ? std::wstring(headers) : std::wstring(headers, length);
    // Collected apart and appended only when every line is well formed, so a failed call leaves
    // the request's headers as they were.
    std::vector<std::string> lines;
    if (!SplitHeaderLines(text, &lines)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    r->headers.insert(r->headers.end(), lines.begin(), lines.end());
    return true;
}

bool WinHttpSendRequest(HINTERNET request, const wchar_t* headers, uint32_t headersLength, const void* optional,
                        uint32_t optionalLength, uint32_t, uintptr_t) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r) return false;
    if (r->sent) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    // Done before sent is set, because the add call refuses a request already sent. A malformed
    // line therefore fails here with the request still unsent.
    if (headers && !WinHttpAddRequestHeaders(request, headers, headersLength, WINHTTP_ADDREQ_FLAG_ADD)) return false;
    r->sent = true;
    // Copied, since a redirect may have to send the body again.
    if (optional && optionalLength) r->body.assign(static_cast<const char*>(optional), optionalLength);

    r->origin = OriginOf(r->url);
    const uint64_t limitMs = ExchangeLimitMs(GetDefaultTimeouts());
    r->bounded = limitMs != 0;
    // One moment for all hops. With a limit of 0 this is simply now, which bounded keeps from
    // being used.
    r->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    if (!StartHop(r, r->url)) return false;
    return DriveToAnswer(r);
}

bool WinHttpSetRedirectCheck(HINTERNET request, RedirectCheck check) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r) return false;
    if (r->sent) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    // Replaces an earlier check; an empty function removes it.
    r->redirectCheck = std::move(check);
    return true;
}

bool WinHttpReceiveResponse(HINTERNET request, void*) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r) return false;
    if (!r->transfer) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    // The send has normally reached the answer already, so this mostly confirms it.
    return DriveToAnswer(r);
}

bool WinHttpQueryDataAvailable(HINTERNET request, uint32_t* available) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r) return false;
    if (!r->transfer) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    Transfer& t = *r->transfer;
    t.Drive([&t] { return t.Buffered() > 0; });
    // Buffered bytes win over a failure, so the part of a broken body that did arrive is handed
    // out before the error.
    if (t.Buffered() > 0) {
        size_t n = t.Buffered();
        if (available) *available = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
        return true;
    }
    if (t.Result() != CURLE_OK) {
        SetLastError(ErrorOf(t));
        return false;
    }
    // Finished without error and nothing left in the buffer: 0 marks the end of the answer.
    if (available) *available = 0;
    return true;
}

bool WinHttpReadData(HINTERNET request, void* buffer, uint32_t toRead, uint32_t* read) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r) return false;
    if (!r->transfer || buffer == nullptr) {
        SetLastError(buffer == nullptr ? ERROR_INVALID_PARAMETER : ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    Transfer& t = *r->transfer;
    // Waits for the first byte, not for toRead of them, so a read can return fewer than asked.
    // Callers repeat until it succeeds with 0 bytes, which is the end.
    t.Drive([&t] { return t.Buffered() > 0; });
    size_t n = t.Take(static_cast<char*>(buffer), toRead);
    if (read) *read = static_cast<uint32_t>(n);
    // The error shows only once no byte could be given.
    if (n == 0 && t.Result() != CURLE_OK) {
        SetLastError(ErrorOf(t));
        return false;
    }
    return true;
}

uint32_t WinHttpQueryStatusCode(HINTERNET request) {
    auto* r = As<RequestHandle>(request, InternetHandle::Kind::Request);
    if (!r || !r->transfer) return 0;
    return static_cast<uint32_t>(r->transfer->Status());
}

bool WinHttpCloseHandle(HINTERNET handle) {
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // For a request this also ends its transfer, finished or not.
    delete handle;
    return true;
}

}  // namespace winhttp
