/*
 * Tests the WinHTTP-style layer in two ways: the URL splitter and the handle checks run alone,
 * while whole exchanges go to a local peer with scripted answers and faults. Crack and RunExchange
 * wrap the long call sequences and return plain structs, so that a test can compare both the
 * outcome and the error number. Failures before the answer's headers are kept apart from failures
 * while the body is read. The time limits are a default shared by the exchanges, so the fixture
 * resets them around each test.
 */
#include "platform/http/winhttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "tests/peers/maker_peer.h"

using namespace winhttp;

namespace {

struct Cracked {
    bool ok = false;
    uint32_t error = 0;
    uint32_t scheme = 0;
    std::wstring host, path, extra;
    INTERNET_PORT port = 0;
};

// Supplies buffers of 256 characters, terminator included, and copies the parts out only on
// success. The error number is taken straight after the call and means something only when ok is
// false.
Cracked Crack(const std::wstring& url, uint32_t flags = ICU_ESCAPE) {
    wchar_t host[256] = {}, path[256] = {}, extra[256] = {};
    URL_COMPONENTS uc;
    uc.lpszHostName = host;
    uc.dwHostNameLength = 256;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = 256;
    uc.lpszExtraInfo = extra;
    uc.dwExtraInfoLength = 256;
    Cracked c;
    c.ok = WinHttpCrackUrl(url.c_str(), 0, flags, &uc);
    c.error = GetLastError();
    if (c.ok) {
        c.scheme = uc.nScheme;
        c.host = host;
        c.path = path;
        c.extra = extra;
        c.port = uc.nPort;
    }
    return c;
}

// One exchange with the layer's calls, as the program's client makes it.
struct Exchange {
    bool sent = false;
    uint32_t error = 0;
    uint32_t status = 0;
    std::string body;
    bool readFailed = false;
};

Exchange RunExchange(const std::wstring& host, INTERNET_PORT port, const std::wstring& verb, const std::wstring& path,
             const std::string& data = std::string(), const std::wstring& headers =
                 L"Content-type: application/x-www-form-urlencoded") {
    Exchange x;
    HINTERNET session = WinHttpOpen(L"RUVudadave", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
    HINTERNET connection = WinHttpConnect(session, host.c_str(), port, 0);
    HINTERNET request = WinHttpOpenRequest(connection, verb.c_str(), path.c_str(), nullptr, nullptr, nullptr, 0);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. The if below therefore guards the null case itself.
    EXPECT_NE(request, nullptr);
    if (request) {
        EXPECT_TRUE(WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<uint32_t>(headers.size()),
                                             WINHTTP_ADDREQ_FLAG_ADD));
        x.sent = WinHttpSendRequest(request, nullptr, 0, data.data(), static_cast<uint32_t>(data.size()),
                                    static_cast<uint32_t>(data.size()), 0) &&
                 WinHttpReceiveResponse(request, nullptr);
        if (!x.sent) x.error = GetLastError();
        if (x.sent) {
            x.status = WinHttpQueryStatusCode(request);
            // Asks how much is ready, reads up to that amount and appends only the bytes actually
            // received. A successful query that reports 0 bytes marks the end of the body, while a
            // failed query or read marks a broken transfer.
            for (;;) {
                uint32_t available = 0;
                if (!WinHttpQueryDataAvailable(request, &available)) {
                    x.readFailed = true;
                    x.error = GetLastError();
                    break;
                }
                if (available == 0) break;
                std::string chunk(available, '\0');
                uint32_t got = 0;
                if (!WinHttpReadData(request, chunk.data(), available, &got)) {
                    x.readFailed = true;
                    x.error = GetLastError();
                    break;
                }
                x.body.append(chunk.data(), got);
            }
        }
        WinHttpCloseHandle(request);
    }
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return x;
}

// Each test gets a peer of its own, so its recorded requests are numbered from 1. A failed ASSERT
// in SetUp keeps the test body from running without a peer.
class WinHttpPeer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Running());
        SetDefaultTimeouts(Timeouts{});
    }
    // SetDefaultTimeouts takes no handle, so the short limits set by one test would otherwise
    // carry over into tests that do not use this fixture.
    void TearDown() override { SetDefaultTimeouts(Timeouts{}); }
    INTERNET_PORT Port() const { return static_cast<INTERNET_PORT>(peer.Port()); }
    peers::MakerPeer peer;
};

}  // namespace

TEST(WinHttpCrackUrl, SplitsUrls) {
    // The rows fix these rules: the scheme is matched without regard to case, but the host keeps
    // its spelling; a missing port becomes 80 or 443; user and password are dropped from the host;
    // an IPv6 host keeps its brackets; a missing path stays empty; and extra holds the query
    // together with the fragment. With ICU_ESCAPE a blank in the path becomes %20, and U+4E2D
    // becomes its UTF-8 bytes, %E4%B8%AD.
    struct Case {
        const wchar_t* url;
        uint32_t scheme;
        const wchar_t* host;
        INTERNET_PORT port;
        const wchar_t* path;
        const wchar_t* extra;
    } cases[] = {
        {L"http://example.com/zq/user/login", 1, L"example.com", 80, L"/zq/user/login", L""},
        {L"https://example.com/a?b=1#f", 2, L"example.com", 443, L"/a", L"?b=1#f"},
        {L"HTTP://Example.com:8080", 1, L"Example.com", 8080, L"", L""},
        {L"http://127.0.0.1:5000/ic.asp", 1, L"127.0.0.1", 5000, L"/ic.asp", L""},
        {L"http://u:p@host/x", 1, L"host", 80, L"/x", L""},
        {L"http://host/a b/\x4E2D", 1, L"host", 80, L"/a%20b/%E4%B8%AD", L""},
        {L"http://[::1]:81/v6", 1, L"[::1]", 81, L"/v6", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + wcslen(c.url)));
        Cracked r = Crack(c.url);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.scheme, c.scheme);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.port, c.port);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.extra, c.extra);
    }
}

TEST(WinHttpCrackUrl, RejectsWhatItCannotSplit) {
    // The last three rows overflow one buffer each. A path of "/" and 255 letters is 256
    // characters, which leaves no room for the terminator; the query row does the same with its
    // "?", and the host row has 256 letters.
    struct Case {
        std::wstring url;
        uint32_t error;
    } cases[] = {
        {L"example.com/path", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},
        {L"ftp://example.com/", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},
        {L"http://:80/", ERROR_WINHTTP_INVALID_URL},
        {L"http://host:99999/", ERROR_WINHTTP_INVALID_URL},
        {L"http://host:8x/", ERROR_WINHTTP_INVALID_URL},
        {L"http://" + std::wstring(256, L'h') + L"/", ERROR_INSUFFICIENT_BUFFER},
        {L"http://host/" + std::wstring(255, L'p'), ERROR_INSUFFICIENT_BUFFER},
        {L"http://host/?" + std::wstring(255, L'q'), ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        Cracked r = Crack(c.url);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
    // 255 characters still fit the 256-character buffers.
    EXPECT_TRUE(Crack(L"http://host/" + std::wstring(254, L'p')).ok);
}

TEST_F(WinHttpPeer, GetSendsOnlyTheGivenHeadersAndReadsTheBody) {
    peer.Script(R"({"/q": {"body": "hello"}})");
    Exchange x = RunExchange(L"127.0.0.1", Port(), L"GET", L"/q?wd=a+b");
    ASSERT_TRUE(x.sent);
    EXPECT_EQ(x.status, 200u);
    EXPECT_EQ(x.body, "hello");
    ASSERT_TRUE(peer.WaitForRequests(1));
    peers::RecordedRequest r = peer.Request(1);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/q?wd=a+b");
    EXPECT_EQ(r.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(r.headers["user-agent"], "RUVudadave");
    // libcurl adds an Accept header of its own by default, so its absence shows that the layer
    // holds it back. count() is used because operator[] would insert an empty entry.
    EXPECT_EQ(r.headers.count("accept"), 0u);
    EXPECT_EQ(r.headers.count("expect"), 0u);
}

TEST_F(WinHttpPeer, PostCarriesTheBodyByteForByte) {
    // The explicit length takes the string past its NUL byte, where a plain C string would end.
    // The body must not be cut there, nor its bytes above 0x7F be converted.
    std::string data("req_source=client&data=\xD6\xD0\x00+%26", 28);
    Exchange x = RunExchange(L"127.0.0.1", Port(), L"POST", L"/zq/user/record", data,
                     L"Content-type: application/x-www-form-urlencoded\r\napikey: k1");
    ASSERT_TRUE(x.sent);
    ASSERT_TRUE(peer.WaitForRequests(1));
    peers::RecordedRequest r = peer.Request(1);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, data);
    EXPECT_EQ(r.headers["apikey"], "k1");
    // This test sets no script, so this is the peer's answer for a path it was told nothing about.
    EXPECT_EQ(x.body, R"({"code": "OK"})");
}

// An HTTP error status is not a transport failure: the exchange counts as sent, and the error page
// is read like any other body.
TEST_F(WinHttpPeer, ErrorStatusStillGivesTheBody) {
    peer.Script(R"({"/e": {"status": 500, "body": "<html>oops</html>", "content_type": "text/html"}})");
    Exchange x = RunExchange(L"127.0.0.1", Port(), L"GET", L"/e");
    ASSERT_TRUE(x.sent);
    EXPECT_EQ(x.status, 500u);
    EXPECT_EQ(x.body, "<html>oops</html>");
    EXPECT_FALSE(x.readFailed);
}

TEST_F(WinHttpPeer, BodyWithNulAndLargeBodyAreReadWhole) {
    peer.Script(R"({"/nul": {"body_hex": "61006200"}, "/big": {"fault": "huge", "size": 5000000}})");
    Exchange nul = RunExchange(L"127.0.0.1", Port(), L"GET", L"/nul");
    // The length of 4 is needed here as well, since the expected bytes 61 00 62 00 contain a NUL
    // in the middle and one at the end.
    EXPECT_EQ(nul.body, std::string("a\0b\0", 4));
    Exchange big = RunExchange(L"127.0.0.1", Port(), L"GET", L"/big");
    EXPECT_EQ(big.body.size(), 5000000u);
    EXPECT_FALSE(big.readFailed);
}

TEST_F(WinHttpPeer, TransportFailuresGiveTheirNumbers) {
    // Short limits, so that the silent peer costs the test seconds at most.
    SetDefaultTimeouts(Timeouts{5000, 1000, 1000});
    peer.Script(R"({"/silent": {"fault": "silence"}, "/closed": {"fault": "close"}})");
    // Three different failures, three numbers: nobody listens on the port, the peer accepts but
    // never answers, and the peer closes the connection without an answer.
    Exchange refused = RunExchange(L"127.0.0.1", static_cast<INTERNET_PORT>(peers::ClosedLoopbackPort()), L"GET", L"/");
    EXPECT_FALSE(refused.sent);
    EXPECT_EQ(refused.error, ERROR_WINHTTP_CANNOT_CONNECT);
    Exchange silent = RunExchange(L"127.0.0.1", Port(), L"GET", L"/silent");
    EXPECT_FALSE(silent.sent);
    EXPECT_EQ(silent.error, ERROR_WINHTTP_TIMEOUT);
    Exchange closed = RunExchange(L"127.0.0.1", Port(), L"POST", L"/closed", "x=1");
    EXPECT_FALSE(closed.sent);
    EXPECT_EQ(closed.error, ERROR_WINHTTP_CONNECTION_ERROR);
}

TEST_F(WinHttpPeer, SlowAnswerWithinTheTimeoutArrives) {
    // Each piece comes well inside the bound, though the whole takes longer.
    SetDefaultTimeouts(Timeouts{5000, 4000, 4000});
    // 30 characters, one every 200 ms. That is longer than any single limit of 5 s or 4 s, but
    // less than their sum of 13 s.
    const std::string body = "abcdefghijklmnopqrstuvwxyz0123";  // 6 s in all
    peer.Script(R"({"/slow": {"fault": "slow", "body": ")" + body + R"(", "chunk": 1, "delay_ms": 200}})");
    Exchange x = RunExchange(L"127.0.0.1", Port(), L"GET", L"/slow");
    ASSERT_TRUE(x.sent);
    EXPECT_EQ(x.body, body);
    EXPECT_FALSE(x.readFailed);
}

TEST_F(WinHttpPeer, APeerThatTricklesRunsIntoTheExchangeLimit) {
    // Every piece comes well inside the stretch without progress, but each answer
    // would take 30 s in all: the exchange ends at the sum of its three bounds.
    const Timeouts limits{1000, 400, 400};
    SetDefaultTimeouts(limits);
    // 1000 + 400 + 400 = 1800 ms. The pieces come 10 ms or 100 ms apart, far below the smallest
    // single limit of 400 ms, so only a limit on the whole exchange can end it.
    const auto bounds = std::chrono::milliseconds(limits.connectMs + limits.sendMs + limits.receiveMs);
    // The body comes byte after byte, so fast that the reader always finds one waiting.
    peer.Script(R"({"/body": {"fault": "slow", "body": ")" + std::string(3000, 'b') + R"(", "chunk": 1,
                              "delay_ms": 10},
                    "/headers": {"fault": "trickle_headers", "count": 300, "delay_ms": 100, "body": "late"},
                    "/continue": {"fault": "continue", "count": 300, "delay_ms": 100, "body": "late"}})");
    for (const wchar_t* path : {L"/body", L"/headers", L"/continue"}) {
        SCOPED_TRACE(std::string(path, path + wcslen(path)));
        const auto start = std::chrono::steady_clock::now();
        Exchange x = RunExchange(L"127.0.0.1", Port(), L"GET", path);
        const auto took = std::chrono::steady_clock::now() - start;
        // Where the failure shows depends on the path: a body that trickles fails during the read,
        // while headers or interim answers that never finish fail before the exchange counts as
        // sent.
        EXPECT_TRUE(!x.sent || x.readFailed);
        EXPECT_EQ(x.error, ERROR_WINHTTP_TIMEOUT);
        EXPECT_LT(x.body.size(), 3000u);
        // Not a bound of one piece (none is ever reached), nor the whole answer.
        EXPECT_GE(took, bounds);
        // Well short of the 30 s a full answer would take, with ample room for a slow machine.
        EXPECT_LT(took, std::chrono::seconds(20));
    }
}

TEST_F(WinHttpPeer, ATimeOutOfZeroLeavesTheExchangeWithoutBound) {
    // 1.5 s in all: past what the bounded stretches would add up to.
    peer.Script(R"({"/slow": {"fault": "slow", "body": "abcdefghij", "chunk": 1, "delay_ms": 150}})");
    // In the second case the limits add up to 1000 ms, less than the 1.5 s the answer takes. The
    // exchange must still finish, so a zero counts as "no limit" and not as a zero to be added.
    for (const Timeouts& limits : {Timeouts{0, 0, 0}, Timeouts{1000, 0, 0}}) {
        SCOPED_TRACE(limits.connectMs);
        SetDefaultTimeouts(limits);
        Exchange x = RunExchange(L"127.0.0.1", Port(), L"GET", L"/slow");
        ASSERT_TRUE(x.sent);
        EXPECT_EQ(x.body, "abcdefghij");
        EXPECT_FALSE(x.readFailed);
    }
}

TEST_F(WinHttpPeer, TruncatedBodyFailsTheReadAfterThePartReceived) {
    peer.Script(R"({"/cut": {"fault": "truncate", "body": "0123456789"}})");
    Exchange x = RunExchange(L"127.0.0.1", Port(), L"GET", L"/cut");
    ASSERT_TRUE(x.sent);
    // The peer breaks off after half of the ten bytes. Those five must still be delivered, and the
    // failure must follow them, so that a short body is not taken for a complete one.
    EXPECT_EQ(x.body, "01234");
    EXPECT_TRUE(x.readFailed);
}

TEST_F(WinHttpPeer, SystemProxyIsHonoured) {
    // Set only now because the peer's constructor clears the proxy variables. The .invalid name
    // never resolves, so an answer can only have come by way of the proxy.
    setenv("http_proxy", peer.Origin().c_str(), 1);
    Exchange x = RunExchange(L"kelo-proxy-test.invalid", 80, L"GET", L"/via");
    // Removed before the first ASSERT, which would leave the test early and let the setting reach
    // later tests.
    unsetenv("http_proxy");
    ASSERT_TRUE(x.sent);
    ASSERT_TRUE(peer.WaitForRequests(1));
    // A request to a proxy carries the full URL in its request line instead of the path alone.
    EXPECT_EQ(peer.Request(1).target, "http://kelo-proxy-test.invalid/via");
}

// Needs no peer, since no request is sent: the connection to port 80 exists only as a handle. Each
// refusal is checked together with its error number, except the last.
TEST(WinHttpHandles, MisuseIsRefused) {
    EXPECT_EQ(WinHttpOpen(L"a", 3, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HINTERNET session = WinHttpOpen(L"a", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(WinHttpConnect(session, L"", 80, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A session is not a connection.
    EXPECT_EQ(WinHttpOpenRequest(session, L"GET", L"/", nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", 80, 0);
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(WinHttpAddRequestHeaders(request, L"no colon here", WINHTTP_HEADERS_LENGTH_NUL, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    uint32_t n = 0;
    // The request was never sent, so there is no answer to ask about, and the call must fail
    // instead of reporting an empty body.
    EXPECT_FALSE(WinHttpQueryDataAvailable(request, &n));
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
}
