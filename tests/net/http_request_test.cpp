/*
 * Exercises CHttpRequest first on URL text alone and then over real loopback connections. The URL
 * tests look at the fields that the constructor and AppendQuery leave. The peer tests script a
 * MakerPeer, run one request through Exchange, and compare its Result with what the peer recorded
 * and what went to the log. Tests that read the log redirect it to a temporary folder, close it
 * before reading and then put the threshold back to 1, since the log settings are shared by the
 * whole process.
 */
#include "net/http_request.h"

#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/temp_dir.h"

namespace {

// Widens byte by byte without decoding, so it is meant for ASCII text such as the peer's origin
// and the paths used here.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Copies of what a request left behind, so that a test can look at them after the request object
// is gone. hasResponse keeps a null answer apart from an answer whose text is empty.
struct Result {
    uint32_t error = 0;
    bool hasResponse = false;
    std::string text;  // up to the first NUL, as the callers read it
    uint32_t length = 0;
};

// Runs one whole request: build, add headers, connect, send, copy the outcome. The result of
// Connect is not looked at, because a connection that failed shows up in the error that Send
// reports.
Result Exchange(const std::wstring& url, const std::wstring& verb, const std::string& data,
                const std::wstring& extraHeaders = std::wstring()) {
    CHttpRequest request(url);
    // The constructor has already put the content-type line into headerText, so further lines are
    // joined behind it with a line break. Callers pass their lines without a leading or trailing
    // one.
    if (!extraHeaders.empty()) request.headerText += L"\r\n" + extraHeaders;
    request.Connect();
    Result r;
    request.Send(data.c_str(), static_cast<uint32_t>(data.size()), verb, &r.error);
    r.hasResponse = request.GetResponse() != nullptr;
    // The null check must come first, as a std::string cannot be assigned from a null pointer. The
    // assignment stops at the first NUL, which is why the full byte count is kept separately in
    // length.
    if (r.hasResponse) r.text = request.GetResponse();
    r.length = request.GetResponseLength();
    return r;
}

}  // namespace

// The scheme number is 1 for http and 2 for https, and a URL without a port gets 80 or 443. Query
// and fragment are cut off: "/ic.asp?x=1#top" leaves "/ic.asp". Without a scheme nothing is parsed
// and the fields stay zero or empty.
TEST(CHttpRequestUrl, KeepsSchemeHostPortAndPathOnly) {
    struct Case {
        const wchar_t* url;
        uint32_t scheme;
        const wchar_t* host;
        uint32_t port;
        const wchar_t* path;
    } cases[] = {
        {L"https://kelo.example/zq/user/login", 2, L"kelo.example", 443, L"/zq/user/login"},
        {L"http://127.0.0.1:8081/ic.asp?x=1#top", 1, L"127.0.0.1", 8081, L"/ic.asp"},
        {L"http://h/s?wd=%1", 1, L"h", 80, L"/s"},
        {L"no-scheme/x", 0, L"", 0, L""},
    };
    for (const Case& c : cases) {
        CHttpRequest r(c.url);
        EXPECT_EQ(r.scheme, c.scheme);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.port, c.port);
        EXPECT_EQ(r.path, c.path);
        // The header text does not depend on the URL: even the address that could not be parsed
        // has the content-type line.
        EXPECT_EQ(r.headerText, L"Content-type: application/x-www-form-urlencoded");
        EXPECT_EQ(r.GetResponse(), nullptr);
    }
}

// The first call puts "?" behind the path and drops a leading "&" of the data; later calls join
// with "&". Empty data still adds the "?", so "/s" becomes "/s?" and the next call makes it
// "/s?&z=9".
TEST(CHttpRequestUrl, AppendQueryJoinsWithTheRightSeparator) {
    struct Case {
        const wchar_t* url;
        const wchar_t* data;
        const wchar_t* path;
    } cases[] = {
        {L"http://h/s", L"", L"/s?"},
        {L"http://h/s", L"&a=1", L"/s?a=1"},
        {L"http://h/s", L"a=1&b=2", L"/s?a=1&b=2"},
    };
    for (const Case& c : cases) {
        CHttpRequest r(c.url);
        r.AppendQuery(c.data);
        EXPECT_EQ(r.path, c.path);
        r.AppendQuery(L"z=9");
        EXPECT_EQ(r.path, std::wstring(c.path) + L"&z=9");
    }
}

TEST(CHttpRequestPeer, GetAndPostReachThePeerAsBuilt) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    peer.Script(R"({"/su": {"body": "[\"a\",\"b\"]"}})");
    // GET data travels in the address, not in a body: "&wd=a+b" on "/su" arrives as the target
    // "/su?wd=a+b", with the plus sign unchanged.
    Result get = Exchange(W(peer.Origin() + "/su"), L"GET", "&wd=a+b", L"apikey:k9");
    EXPECT_EQ(get.error, 0u);
    EXPECT_EQ(get.text, R"(["a","b"])");
    // No script names this path, so the text expected below is the peer's own default answer.
    Result post = Exchange(W(peer.Origin() + "/zq/user/stats"), L"POST", "req_source=client&data=x");
    EXPECT_EQ(post.text, R"({"code": "OK"})");
    ASSERT_TRUE(peer.WaitForRequests(2));
    // Requests are numbered from 1 in order of arrival. Local copies are taken because looking up
    // a header with [] may insert an entry.
    peers::RecordedRequest r1 = peer.Request(1), r2 = peer.Request(2);
    EXPECT_EQ(r1.method, "GET");
    EXPECT_EQ(r1.target, "/su?wd=a+b");
    EXPECT_EQ(r1.headers["apikey"], "k9");
    // The content-type line goes with a GET too.
    EXPECT_EQ(r1.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(r2.method, "POST");
    EXPECT_EQ(r2.body, "req_source=client&data=x");
}

TEST(CHttpRequestPeer, ErrorPagesAreFailuresAndNulBytesStayInTheAnswer) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    // The 500 page carries a body that reads like a success. It must not reach a caller, who would
    // take "code": "OK" at its word.
    peer.Script(R"({"/500": {"status": 500, "body": "{\"code\": \"OK\", \"from\": \"an error page\"}"},
                    "/404": {"status": 404, "body": "<html>404</html>"},
                    "/204": {"status": 204},
                    "/nul": {"body_hex": "6f6b00727374"}})");
    kelo_test::TempDir dir;
    SetLogThreshold(0);
    SetLogPath(dir.Win("test.log"));
    for (const char* path : {"/500", "/404"}) {
        SCOPED_TRACE(path);
        // The client id stands in the query so that the log can be searched for it afterwards: the
        // failure line may name host and path only.
        Result page = Exchange(W(peer.Origin() + path + "?client_id=Rw4NxT8bLm2QsZ6vHk3YpC9d"), L"POST", "a=1");
        EXPECT_EQ(page.error, winhttp::ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        EXPECT_FALSE(page.hasResponse);
    }
    SetLogPath(L"");
    CloseLogFile();
    SetLogThreshold(1);
    const std::string log = kelo_test::ReadFileBytes(dir.Sub("test.log"));
    EXPECT_NE(log.find("Server answered HTTP 500: 127.0.0.1/500"), std::string::npos) << log;
    EXPECT_NE(log.find("Server answered HTTP 404: 127.0.0.1/404"), std::string::npos) << log;
    EXPECT_EQ(log.find("Rw4NxT8bLm2QsZ6vHk3YpC9d"), std::string::npos);
    // A 204 succeeds with no body: the error is 0 and the response is null. A caller therefore
    // cannot tell failure from a missing response alone and has to look at the error.
    Result empty = Exchange(W(peer.Origin() + "/204"), L"GET", "");
    EXPECT_EQ(empty.error, 0u);
    EXPECT_FALSE(empty.hasResponse);
    // The scripted body is six bytes with a zero as the third. Text read as a C string ends after
    // "ok", while the length still counts all six.
    Result nul = Exchange(W(peer.Origin() + "/nul"), L"GET", "");
    EXPECT_EQ(nul.text, "ok");
    EXPECT_EQ(nul.length, 6u);
}

TEST(CHttpRequestPeer, OversizedAnswerIsRefused) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    // One byte above the limit is the smallest size that must be refused. The second path uses the
    // same peer feature with 100000 bytes, to show that a large answer below the limit arrives
    // whole.
    peer.Script(R"({"/huge": {"fault": "huge", "size": )" + std::to_string(CHttpRequest::kMaxResponseBytes + 1) +
                R"(}, "/fits": {"fault": "huge", "size": 100000}})");
    kelo_test::TempDir dir;
    SetLogThreshold(0);
    SetLogPath(dir.Win("test.log"));
    // The query of a web-service request can carry a client id: the log names the path only.
    Result huge = Exchange(W(peer.Origin() + "/huge"), L"GET", "&client_id=Rw4NxT8bLm2QsZ6vHk3YpC9d&q=x");
    SetLogPath(L"");
    CloseLogFile();
    SetLogThreshold(1);
    EXPECT_FALSE(huge.hasResponse);
    // A refused answer is a failure, so that no handler takes it for an empty one.
    EXPECT_EQ(huge.error, winhttp::ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    std::string log = kelo_test::ReadFileBytes(dir.Sub("test.log"));
    EXPECT_NE(log.find("Response too large, dropped: 127.0.0.1/huge"), std::string::npos);
    EXPECT_EQ(log.find("Rw4NxT8bLm2QsZ6vHk3YpC9d"), std::string::npos);
    Result fits = Exchange(W(peer.Origin() + "/fits"), L"GET", "");
    EXPECT_EQ(fits.text.size(), 100000u);
}

TEST(CHttpRequestPeer, RedirectsTakeTheKeyOnlyToItsOwnHostAndEveryHopObeysTheAddressRule) {
    peers::MakerPeer home, away;
    ASSERT_TRUE(home.Running());
    ASSERT_TRUE(away.Running());
    // The other peer under another host name of the same loopback.
    const std::string elsewhere = "http://localhost:" + std::to_string(away.Port());
    // Location values are either relative, which stay on this peer, or absolute, which lead to the
    // other host name, to an outside host or to another scheme.
    home.Script(R"({"/same": {"status": 302, "headers": {"Location": "/final?n=1"}},
                    "/final": {"body": "home"},
                    "/away": {"status": 302, "headers": {"Location": ")" + elsewhere + R"(/land"}},
                    "/post": {"status": 302, "headers": {"Location": ")" + elsewhere + R"(/land"}},
                    "/plain": {"status": 302, "headers": {"Location": "http://kelo-test.invalid/x?key=1"}},
                    "/ftp": {"status": 301, "headers": {"Location": "ftp://127.0.0.1/x"}},
                    "/loop": {"status": 307, "headers": {"Location": "/loop"}}})");
    away.Script(R"({"/land": {"body": "land"}})");
    kelo_test::TempDir dir;
    SetLogThreshold(0);
    SetLogPath(dir.Win("test.log"));

    Result same = Exchange(W(home.Origin() + "/same"), L"GET", "&q=1", L"apikey:k9");
    EXPECT_EQ(same.error, 0u);
    EXPECT_EQ(same.text, "home");
    ASSERT_TRUE(home.WaitForRequests(2));
    // The target is exactly what Location gave: the "q=1" of the first request is not carried over
    // to the next hop.
    EXPECT_EQ(home.Request(2).target, "/final?n=1");
    EXPECT_EQ(home.Request(2).headers["apikey"], "k9");

    Result moved = Exchange(W(home.Origin() + "/away"), L"GET", "&q=1", L"apikey:k9");
    EXPECT_EQ(moved.error, 0u);
    EXPECT_EQ(moved.text, "land");
    ASSERT_TRUE(away.WaitForRequests(1));
    // Only the caller's own header is withheld from the other host; the content-type line still
    // goes along.
    EXPECT_EQ(away.Request(1).headers.count("apikey"), 0u);
    EXPECT_EQ(away.Request(1).headers["content-type"], "application/x-www-form-urlencoded");

    // A form posted and redirected fetches the new place, as a browser does.
    Result posted = Exchange(W(home.Origin() + "/post"), L"POST", "a=1", L"apikey:k9");
    EXPECT_EQ(posted.text, "land");
    ASSERT_TRUE(away.WaitForRequests(2));
    EXPECT_EQ(away.Request(2).method, "GET");
    EXPECT_EQ(away.Request(2).headers.count("apikey"), 0u);

    // A 307 or 308 would post the same body again: to the same server only.
    home.Script(R"({"/keep": {"status": 307, "headers": {"Location": "/final"}},
                    "/final": {"body": "home"},
                    "/t307": {"status": 307, "headers": {"Location": ")" + elsewhere + R"(/land"}},
                    "/t308": {"status": 308, "headers": {"Location": ")" + elsewhere + R"(/land"}}})");
    // Later checks count from here, so they do not depend on the requests made above. Those were
    // two for "/same" and one each for "/away" and "/post", so the kept form is requests 5 and 6.
    const int homeBefore = home.RequestCount();
    Result kept = Exchange(W(home.Origin() + "/keep"), L"POST", "user=u&pwd=d41d");
    EXPECT_EQ(kept.text, "home");
    ASSERT_TRUE(home.WaitForRequests(homeBefore + 2));
    EXPECT_EQ(home.Request(homeBefore + 2).method, "POST");
    EXPECT_EQ(home.Request(homeBefore + 2).body, "user=u&pwd=d41d");
    for (const char* path : {"/t307", "/t308"}) {
        SCOPED_TRACE(path);
        Result crossed = Exchange(W(home.Origin() + path), L"POST", "user=u&pwd=d41d");
        EXPECT_EQ(crossed.error, winhttp::ERROR_WINHTTP_REDIRECT_FAILED);
        EXPECT_FALSE(crossed.hasResponse);
    }
    // Still the two GETs from "/away" and "/post": neither the 307 nor the 308 brought the form to
    // the other host.
    EXPECT_EQ(away.RequestCount(), 2);
    home.Script(R"({"/plain": {"status": 302, "headers": {"Location": "http://kelo-test.invalid/x?key=1"}},
                    "/ftp": {"status": 301, "headers": {"Location": "ftp://127.0.0.1/x"}},
                    "/loop": {"status": 307, "headers": {"Location": "/loop"}}})");

    // Plain http elsewhere is refused before it is even looked up.
    const int before = home.RequestCount() + away.RequestCount();
    Result plain = Exchange(W(home.Origin() + "/plain"), L"GET", "", L"apikey:k9");
    EXPECT_EQ(plain.error, winhttp::ERROR_WINHTTP_REDIRECT_FAILED);
    EXPECT_FALSE(plain.hasResponse);
    Result ftp = Exchange(W(home.Origin() + "/ftp"), L"GET", "");
    EXPECT_EQ(ftp.error, winhttp::ERROR_WINHTTP_REDIRECT_FAILED);
    Result loop = Exchange(W(home.Origin() + "/loop"), L"GET", "");
    EXPECT_EQ(loop.error, winhttp::ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    // "/plain" and "/ftp" cost one request each, since their targets are never contacted. "/loop"
    // costs eleven: the first request and ten followed redirects, after which it ends with a
    // different error from the refused targets.
    EXPECT_EQ(home.RequestCount() + away.RequestCount(), before + 2 + 11);

    SetLogPath(L"");
    CloseLogFile();
    SetLogThreshold(1);
    std::string log = kelo_test::ReadFileBytes(dir.Sub("test.log"));
    EXPECT_NE(log.find("Redirect not followed: the address is neither https nor local: http://kelo-test.invalid/x"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("key=1"), std::string::npos);
}

TEST(CHttpRequestPeer, FailuresReportErrorCodes) {
    int closed = peers::ClosedLoopbackPort();
    Result refused = Exchange(L"http://127.0.0.1:" + std::to_wstring(closed) + L"/x", L"POST", "a");
    EXPECT_EQ(refused.error, winhttp::ERROR_WINHTTP_CANNOT_CONNECT);
    EXPECT_FALSE(refused.hasResponse);
    // A host longer than the 255 characters kept fails at the connection.
    Result longHost = Exchange(L"http://" + std::wstring(300, L'h') + L"/x", L"GET", "");
    EXPECT_EQ(longHost.error, winhttp::ERROR_INVALID_PARAMETER);
    // The query counts against a length limit too, although the path kept from a URL leaves it
    // out. The code differs from the CANNOT_CONNECT above, so the failure is not that of an
    // unreachable port.
    Result longQuery = Exchange(L"http://127.0.0.1/x?" + std::wstring(300, L'q'), L"GET", "");
    EXPECT_EQ(longQuery.error, winhttp::ERROR_INVALID_PARAMETER);
}

TEST(CHttpRequestPeer, RefusedHeaderLinesSendNothingAndLogNoValues) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    kelo_test::TempDir dir;
    SetLogThreshold(0);
    SetLogPath(dir.Win("test.log"));
    // The last line has no colon. One such line spoils the whole header text, so the valid apikey
    // line before it is not sent either.
    Result r = Exchange(W(peer.Origin() + "/x"), L"GET", "", L"apikey: s3cret-key\r\nkey9-without-name");
    SetLogPath(L"");
    CloseLogFile();
    SetLogThreshold(1);
    // The error stays 0 here, so the missing response is the only sign a caller gets that nothing
    // was sent.
    EXPECT_EQ(r.error, 0u);
    EXPECT_FALSE(r.hasResponse);
    EXPECT_EQ(peer.RequestCount(), 0);
    std::string log = kelo_test::ReadFileBytes(dir.Sub("test.log"));
    // The log gives the header names without their values. A line without a colon has no name to
    // show, and printing it could reveal a value, so a fixed phrase takes its place.
    EXPECT_NE(log.find("Request header error: Content-type, apikey, (not a header line)"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("key9"), std::string::npos);
}
