/*
 * Runs real downloads against a local scripted peer and judges each by what is left in a temporary
 * folder. StartDownload fills a holder and returns its record, and FinishDownload takes that
 * record with a limit in milliseconds and tells whether the file arrived whole. A failed, refused,
 * overdue or stopped download must leave nothing behind, so the checks list the whole folder and
 * not just the expected name. The timing tests first wait until the other side has reached a known
 * point, then move the clock, stop the thread or release the peer.
 */
#include "net/downloads.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/threads.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/temp_dir.h"

using kelo_test::ReadFileBytes;

namespace {

// Widens byte by byte, so it is right for ASCII only, which is what the URLs and paths here hold.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring Folder(const kelo_test::TempDir& dir) { return dir.Win() + L"\\"; }

// A file's content in short: its length and its runs of equal bytes.
std::string Shape(const std::string& bytes) {
    // "aab" gives "3: 2xa 1xb", so a mismatch between 40000-byte files prints as one short line.
    std::string out = std::to_string(bytes.size()) + ":";
    for (size_t i = 0; i < bytes.size();) {
        size_t j = bytes.find_first_not_of(bytes[i], i);
        // The last run has no different byte after it, so it ends at the end of the text.
        if (j == std::string::npos) j = bytes.size();
        out += " " + std::to_string(j - i) + "x" + bytes[i];
        i = j;
    }
    return out;
}

// What a folder holds, so that no leftover under any name goes unseen.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder. The order
    // is whatever readdir yields, so compare against at most one name.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

}  // namespace

// The name is what follows the last slash, without query or fragment. Leading dots go and "%", "\"
// and ":" become "_": "..%2F..%2Fevil.exe" ends as "_2F.._2Fevil.exe", while ".." leaves nothing.
TEST(GetUrlFileName, KeepsOnlyAPlainName) {
    struct Case {
        const wchar_t* url;
        const wchar_t* name;
    } cases[] = {
        {L"https://h/files/patch_0.8.2.zip", L"patch_0.8.2.zip"},
        {L"https://h/update.exe?v=2#x", L"update.exe"},
        {L"https://h/a/..", L""},
        {L"https://h/a/..%2F..%2Fevil.exe", L"_2F.._2Fevil.exe"},
        {L"https://h/a\\..\\..\\x.exe", L"a_.._.._x.exe"},  // no separator survives
        {L"https://h/C:x.exe", L"C_x.exe"},
        {L"https://h/.hidden", L"hidden"},
        {L"https://h/dir/", L""},
        {L"no-slash-at-all", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetUrlFileName(c.url), c.name) << W("") << std::wstring(c.url).size();
}

TEST(Downloads, CompleteFileArrivesUnderItsName) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    kelo_test::TempDir dir;
    std::string payload(70000, 'z');
    peer.PutFile("patch_0.8.2.zip", payload);
    DownloadHolder holder;
    DownloadRecord* record = StartDownload(holder, W(peer.Origin() + "/files/patch_0.8.2.zip"), Folder(dir));
    EXPECT_EQ(holder.record, record);
    EXPECT_TRUE(FinishDownload(record, 20000));
    EXPECT_EQ(ReadFileBytes(dir.Sub("patch_0.8.2.zip")), payload);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"patch_0.8.2.zip"});  // no temporary left
}

TEST(Downloads, CutShortOrRefusedLeavesNoFile) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    peer.Script(R"({"/files/cut.zip": {"fault": "truncate", "body": "0123456789abcdef"},
                    "/files/gone.zip": {"status": 404, "body": "<html>404</html>"},
                    "/files/away.exe": {"status": 302, "body": "MZ",
                                        "headers": {"Location": "http://kelo-test.invalid/files/update.exe"}}})");
    // Gives the redirect's target path something to serve: if the redirect were followed through
    // the proxy, update.exe would turn up in the folder.
    peer.PutFile("update.exe", "MZ-elsewhere");
    // Plain http to another host would be reachable, through the system proxy; a
    // redirect there is refused as such an address is.
    setenv("http_proxy", peer.Origin().c_str(), 1);
    kelo_test::TempDir dir;
    // missing.zip is neither scripted nor stored, so it meets the peer's own answer to an unknown
    // path.
    for (const char* name : {"cut.zip", "gone.zip", "missing.zip", "away.exe"}) {
        DownloadHolder holder;
        EXPECT_FALSE(FinishDownload(StartDownload(holder, W(peer.Origin() + "/files/" + name), Folder(dir)), 20000));
        EXPECT_TRUE(Names(dir.path()).empty()) << name;  // neither the file nor its temporary
    }
    DownloadHolder plain;
    EXPECT_FALSE(FinishDownload(StartDownload(plain, L"http://kelo-test.invalid/files/update.exe", Folder(dir)), 20000));
    EXPECT_TRUE(Names(dir.path()).empty());
    // The environment belongs to the whole process, so later downloads would otherwise still be
    // pointed at this peer.
    unsetenv("http_proxy");
    // A URL without a file name saves nothing.
    DownloadHolder holder;
    EXPECT_FALSE(FinishDownload(StartDownload(holder, W(peer.Origin() + "/files/"), Folder(dir)), 20000));
}

TEST(Downloads, OverdueDownloadIsStoppedAndJoined) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    // Would take a minute to arrive.
    peer.Script(R"({"/files/slow.zip": {"fault": "slow", "body": ")" + std::string(60, 's') +
                R"(", "chunk": 1, "delay_ms": 1000}})");
    kelo_test::TempDir dir;
    // Starts as true, so a false at the end can only have come from FinishDownload.
    bool complete = true;
    {
        // In place before the waiter starts and until it is joined, so the whole wait runs on this
        // clock.
        win::ScopedManualClock clock;
        std::thread waiter([&] {
            DownloadHolder holder;
            complete = FinishDownload(StartDownload(holder, W(peer.Origin() + "/files/slow.zip"), Folder(dir)),
                                      kPatchWaitMs);
        });
        // Advancing before the waiter is blocked would move the time on before its limit starts to
        // count, and the wait would then never run out.
        ASSERT_TRUE(clock->WaitForWaiters(1));
        clock->Advance(kPatchWaitMs);
        waiter.join();
    }
    EXPECT_FALSE(complete);
    EXPECT_TRUE(Names(dir.path()).empty());
}

namespace {

// Carries the arguments into the thread and the result out. It lives on the test's stack, so the
// thread must end before the test does.
struct StopCase {
    std::wstring url, folder;
    bool complete = true;
};

win::DWORD WaitForSlowDownload(void* param) {
    auto* c = static_cast<StopCase*>(param);
    DownloadHolder holder;
    c->complete = FinishDownload(StartDownload(holder, c->url, c->folder), kUpdaterWaitMs);
    return 0;
}

}  // namespace

TEST(Downloads, AWaiterAskedToStopStopsItsDownload) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    peer.Script(R"({"/files/slow.exe": {"fault": "slow", "body": ")" + std::string(60, 's') +
                R"(", "chunk": 1, "delay_ms": 1000}})");
    kelo_test::TempDir dir;
    StopCase c{W(peer.Origin() + "/files/slow.exe"), Folder(dir)};
    win::DWORD id = 0;
    win::HANDLE waiter = win::CreateThread(nullptr, 0, &WaitForSlowDownload, &c, 0, &id);
    // Once the peer has the request, the stop hits a download under way and not one yet to start.
    ASSERT_TRUE(peer.WaitForRequests(1));
    win::TerminateThread(waiter, 0);  // the program's exit asks its workers to stop
    EXPECT_EQ(win::WaitForSingleObject(waiter, win::INFINITE), win::WAIT_OBJECT_0);
    win::CloseHandle(waiter);
    // It began as true, so the thread was not simply cut off: FinishDownload returned and its
    // result was stored.
    EXPECT_FALSE(c.complete);
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(Downloads, TwoDownloadsToOneNameKeepEachOtherWhole) {
    peers::MakerPeer peer;
    ASSERT_TRUE(peer.Running());
    // Equal lengths but different letters, so only the content tells which download a file came
    // from.
    const std::string first(40000, 'a'), second(40000, 'b');
    // The first stays half done until the test releases it; the second to the
    // same file name comes and goes meanwhile, once complete and once refused.
    peer.Script(R"({"/one/patch.zip": {"fault": "hold", "release": "go", "body": ")" + first + R"("},
                    "/two/patch.zip": [{"body": ")" + second + R"("}, {"status": 404, "body": "<html>no</html>"}]})");
    kelo_test::TempDir dir;
    auto held = [&] { return Shape(ReadFileBytes(dir.Sub("patch.zip"))); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Left over from the round before, this file would release the first download at once.
        kelo_test::RemoveTree(peer.Folder() + "/go");
        DownloadHolder holderA;
        DownloadRecord* a = StartDownload(holderA, W(peer.Origin() + "/one/patch.zip"), Folder(dir));
        // The peer counts requests over both rounds and each round makes two, so the held one is
        // number 1, then number 3.
        ASSERT_TRUE(peer.WaitForRequests(1 + round * 2));
        DownloadHolder holderB;
        bool secondArrived =
            FinishDownload(StartDownload(holderB, W(peer.Origin() + "/two/patch.zip"), Folder(dir)), 20000);
        EXPECT_EQ(secondArrived, round == 0);
        // In the second round the refused download brings nothing, and patch.zip is still the one
        // from the round before.
        if (round == 0) {
            EXPECT_EQ(held(), Shape(second));
        }
        kelo_test::WriteFileBytes(peer.Folder() + "/go", "");
        EXPECT_TRUE(FinishDownload(a, 20000));
        // The download that finishes last owns the name, even though it started first.
        EXPECT_EQ(held(), Shape(first));
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"patch.zip"});
    }
}
