/*
 * Runs Download against a local peer and checks three things: the result code, the bytes handed to
 * the callback and the progress reports. Each test scripts the peer's answers by path, passes a
 * Recorder to Run and looks at what it collected after Run returns. The failure cases matter as
 * much as the successes: a broken transfer must not report its end, and the page of an error or a
 * redirect must not pass for the file. Only the cancel test uses a second thread.
 */
#include "platform/http/download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/maker_peer.h"

using namespace winhttp;

namespace {

struct Recorder : IDownloadCallback {
    std::string data;
    std::vector<std::pair<uint64_t, uint32_t>> progress;  // bytes, status
    uint64_t lastMaximum = 0;
    // Atomic because the cancel test polls it from another thread while Run is still delivering
    // data. The other fields are read only after Run has returned.
    std::atomic<int> chunks{0};
    bool OnData(const char* d, size_t n) override {
        data.append(d, n);
        ++chunks;
        return true;
    }
    void OnProgress(uint64_t now, uint64_t maximum, uint32_t status) override {
        progress.emplace_back(now, status);
        lastMaximum = maximum;
    }
};

std::wstring Url(const peers::MakerPeer& peer, const std::string& path) {
    std::string u = peer.Origin() + path;
    return std::wstring(u.begin(), u.end());
}

}  // namespace

TEST(Download, ReportsProgressThenTheEnd) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    std::string payload(300000, 'p');
    peer.PutFile("patch_0.8.2.zip", payload);
    Recorder rec;
    Download d;
    EXPECT_EQ(d.Run(Url(peer, "/files/patch_0.8.2.zip"), rec, 0), DL_S_OK);
    EXPECT_EQ(rec.data, payload);
    // At least two reports are needed for the checks below to mean something: every one but the
    // last must say that data is arriving, and the last that the download ended with all 300000
    // bytes.
    ASSERT_GE(rec.progress.size(), 2u);
    for (size_t i = 0; i + 1 < rec.progress.size(); ++i) EXPECT_EQ(rec.progress[i].second, BINDSTATUS_DOWNLOADINGDATA);
    EXPECT_EQ(rec.progress.back().first, 300000u);
    EXPECT_EQ(rec.progress.back().second, BINDSTATUS_ENDDOWNLOADDATA);
    EXPECT_EQ(rec.lastMaximum, 300000u);
}

TEST(Download, IncompleteOrRefusedDownloadsFail) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    peer.Script(R"({"/cut": {"fault": "truncate", "body": "0123456789"},
                    "/big": {"fault": "huge", "size": 4096},
                    "/gone": {"status": 404, "body": "<html>no</html>"},
                    "/none": {"status": 204}, "/choice": {"status": 300, "body": "<html>pick</html>"},
                    "/same": {"status": 304}, "/proxy": {"status": 305, "body": "<html>proxy</html>"}})");
    // A max of 0 sets no size limit: the 300000 bytes of the test above pass with it. "/big" sends
    // 4096 bytes against a limit of 1000 and has to fail.
    struct Case {
        std::string path;
        uint64_t max;
    } cases[] = {{"/cut", 0},  {"/big", 1000},  {"/gone", 0},  {"/files/missing.exe", 0},
                 {"/none", 0}, {"/choice", 0}, {"/same", 0}, {"/proxy", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder rec;
        Download d;
        EXPECT_EQ(d.Run(Url(peer, c.path), rec, c.max), INET_E_DOWNLOAD_FAILURE);
        // Not even part of a page that is not the file reaches it.
        if (c.max == 0 && c.path != "/cut") {
            EXPECT_EQ(rec.data, "");
        }
        for (auto& p : rec.progress) EXPECT_NE(p.second, BINDSTATUS_ENDDOWNLOADDATA);
    }
    Recorder rec;
    Download d;
    std::string closed = "http://127.0.0.1:" + std::to_string(peers::ClosedLoopbackPort()) + "/x";
    EXPECT_EQ(d.Run(std::wstring(closed.begin(), closed.end()), rec, 0), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(d.Run(L"file:///etc/passwd", rec, 0), INET_E_DOWNLOAD_FAILURE);
}

TEST(Download, EveryRedirectIsCheckedBeforeItIsFollowed) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    peer.PutFile("update.exe", "MZ-the-file");
    peer.Script(R"({"/moved": {"status": 302, "body": "<html>moved</html>",
                               "headers": {"Location": "/files/update.exe"}},
                    "/away": {"status": 302, "headers": {"Location": "http://kelo-test.invalid/update.exe"}},
                    "/ftp": {"status": 301, "headers": {"Location": "ftp://127.0.0.1/update.exe"}},
                    "/nowhere": {"status": 302},
                    "/loop": {"status": 302, "headers": {"Location": "/loop"}}})");
    std::vector<std::wstring> asked;
    // Records each address it is asked about and turns down only the .invalid host. It would
    // accept the ftp address, so "/ftp" has to fail for another reason than this check.
    auto check = [&](const std::wstring& url) {
        asked.push_back(url);
        return url.find(L"kelo-test.invalid") == std::wstring::npos;
    };
    {
        Recorder rec;
        Download d;
        d.SetUrlCheck(check);
        EXPECT_EQ(d.Run(Url(peer, "/moved"), rec, 0), DL_S_OK);
        // The redirect's own page is not part of the file.
        EXPECT_EQ(rec.data, "MZ-the-file");
        // One question for the first address and one for the redirect. The relative Location
        // reaches the check already resolved to a full URL.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1], Url(peer, "/files/update.exe"));
    }
    // Four ways for a redirect to fail: a host the check refuses, a scheme other than HTTP, a 302
    // without a Location, and a page that redirects to itself, which must end in a failure instead
    // of going round forever.
    for (const char* path : {"/away", "/ftp", "/nowhere", "/loop"}) {
        SCOPED_TRACE(path);
        asked.clear();
        Recorder rec;
        Download d;
        d.SetUrlCheck(check);
        EXPECT_EQ(d.Run(Url(peer, path), rec, 0), INET_E_DOWNLOAD_FAILURE);
        EXPECT_TRUE(rec.data.empty());
    }
    // The first address is checked too.
    Recorder rec;
    Download d;
    d.SetUrlCheck([](const std::wstring&) { return false; });
    // The peer has already recorded the requests made above, so the count is compared with its
    // value before the call. An unchanged count shows that the refusal came before any request was
    // sent.
    const int before = peer.RequestCount();
    EXPECT_EQ(d.Run(Url(peer, "/files/update.exe"), rec, 0), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(peer.RequestCount(), before);
}

TEST(Download, CancelStopsARunningTransfer) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    // Would take a minute to arrive in full.
    peer.Script(R"({"/slow": {"fault": "slow", "body": ")" + std::string(600, 's') +
                R"(", "chunk": 10, "delay_ms": 1000}})");
    Recorder rec;
    Download d;
    // Waits for the first chunk, so that Cancel hits a transfer under way and not one that has yet
    // to start.
    std::thread canceller([&] {
        while (rec.chunks.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d.Cancel();
    });
    EXPECT_EQ(d.Run(Url(peer, "/slow"), rec, 0), DL_E_ABORT);
    canceller.join();
    EXPECT_LT(rec.data.size(), 600u);
    // Once cancelled, the object does not start again.
    EXPECT_EQ(d.Run(Url(peer, "/slow"), rec, 0), DL_E_ABORT);
}

TEST(Download, BlanksAndCharactersOutsideAsciiAreEscaped) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    // The key is the path in its escaped form without the query, so "image" comes back only if the
    // client escaped it exactly so: the blank as %20 and 图 as its three UTF-8 bytes E5 9B BE. The
    // blank in the query is checked through the recorded target.
    peer.Script(R"({"/files/a%20b%E5%9B%BE.png": {"body": "image"}})");
    Recorder rec;
    Download d;
    std::string origin = peer.Origin();
    EXPECT_EQ(d.Run(std::wstring(origin.begin(), origin.end()) + L"/files/a b图.png?n=1 2", rec, 0), DL_S_OK);
    EXPECT_EQ(rec.data, "image");
    ASSERT_EQ(peer.RequestCount(), 1);
    EXPECT_EQ(peer.Request(1).target, "/files/a%20b%E5%9B%BE.png?n=1%202");
}
