/*
 * Drives the logger through its process-wide path and threshold, then compares the bytes that
 * reach the file on disk. Messages go in through LogInfo, LogWarn and LogError; the tests name the
 * log by a Windows path on drive c: and read the same file back below home_.DriveC(). A manual
 * clock, where a test sets one, and the UTC time zone make the stamps predictable. The cases cover
 * the line layout, code page 936 output, lines kept before the log opens, escaping, levels,
 * cutting, threads and a failed open.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "platform/win32/clock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_home.h"

using kelo_test::FileExists;
using kelo_test::ReadFileBytes;
using kelo_test::ScopedEnv;
using kelo_test::TestHome;

namespace {

// Each test starts with no log path and the default threshold, and leaves it so.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Path and threshold live outside the fixture object, so a new fixture alone would not clear
    // what the previous test set.
    static void Reset() {
        SetLogPath(L"");
        SetLogThreshold(1);
    }
    // Splits at CR LF only, so a lone line feed stays inside its line. Text after the last CR LF
    // gets a marker, so a half-written line fails a comparison: "a\r\nb" gives "a" and
    // "b<unterminated>".
    std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> out;
        std::string all = ReadFileBytes(path);
        size_t pos = 0;
        while (pos < all.size()) {
            size_t end = all.find("\r\n", pos);
            if (end == std::string::npos) {
                out.push_back(all.substr(pos) + "<unterminated>");
                break;
            }
            out.push_back(all.substr(pos, end - pos));
            pos = end + 2;
        }
        return out;
    }
    // Members are built before SetUp and destroyed after TearDown, so the log path is already
    // cleared when the home folder goes away.
    ScopedEnv tz_{"TZ", "UTC"};
    TestHome home_;
};

// "YYYY-mm-dd HH:MM:SS [INFO ] t<d> n<number> xxx..." (or [ERROR]), nothing else.
bool IsWholeLine(const std::string& l) {
    const std::string stampShape = "dddd-dd-dd dd:dd:dd";
    // Must come first: the fixed indexes below, up to 32, rely on this length.
    if (l.size() < 36) return false;
    for (size_t i = 0; i < stampShape.size(); ++i) {
        if (stampShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(l[i])) : l[i] != stampShape[i]) return false;
    }
    // The stamp fills 0 to 18 and the tag 19 to 27, so the message starts at 28.
    std::string tag = l.substr(19, 9);
    if (tag != " [INFO ] " && tag != " [ERROR] ") return false;
    if (l[28] != 't' || !std::isdigit(static_cast<unsigned char>(l[29])) || l.compare(30, 2, " n") != 0) return false;
    // The number's digits start at 32; i still being 32 afterwards means there were none. From the
    // space on only "x" may follow, so a piece of another thread's line mixed in is noticed.
    size_t i = 32;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) ++i;
    if (i == 32 || i + 1 >= l.size() || l[i] != ' ') return false;
    return l.find_first_not_of('x', i + 1) == std::string::npos;
}

}  // namespace

TEST_F(LogTest, LineFormatWithStampTagAndCodePage936) {
    win::ScopedManualClock clock(1000, 1425719101000LL);  // 2015-03-07 09:05:01 UTC
    LogInfo(L"dropped: no path yet");
    SetLogPath(L"c:\\Tarnel\\log\\zq.log");
    LogInfo(L"dropped: the folder is missing");
    kelo_test::MakeDirs(home_.DriveC() + "/Tarnel/log");
    LogInfo(L"\x67ef\x6d1b started");
    LogWarn(L"");
    // Characters code page 936 lacks become "?"; the rest of the line stays.
    LogError(L"bad \x00c0 in ~/\x67ef\x1F600.sou");
    std::string path = home_.DriveC() + "/Tarnel/log/zq.log";
    // Neither dropped line turns up later, and the empty warning still gets its stamp and tag.
    // Each of the two Chinese characters takes two bytes in code page 936.
    EXPECT_EQ(ReadFileBytes(path), "2015-03-07 09:05:01 [INFO ] \xbf\xc2\xc2\xe5 started\r\n"
                                   "2015-03-07 09:05:01 [WARN ] \r\n"
                                   "2015-03-07 09:05:01 [ERROR] bad ? in ~/\xbf\xc2?.sou\r\n");
}

// The program reads its settings and plug-ins before it names its log: what
// they say is kept, with its own time, and written ahead of the first line the
// log takes. Once the log has been open, lines with nowhere to go are dropped.
TEST_F(LogTest, LinesBeforeTheLogOpensAreKeptWhenAsked) {
    const std::string path = home_.DriveC() + "/Tarnel/log/zq.log";
    win::ScopedManualClock clock(1000, 1425719101000LL);  // 2015-03-07 09:05:01 UTC
    // Has to come before the first message: without it a line logged with no path is lost, as in
    // the test above.
    KeepLogLinesUntilOpen();
    LogError(L"Plug-in file with a field that is not text skipped: ~/.config/Tarnel/plugin/a.sou");
    SetLogPath(L"c:\\Tarnel\\log\\zq.log");
    // The clock moves between the stages, so a stamp shows when a message was logged and not when
    // it was written: 09:05:01, then :03, then :05.
    clock->Advance(2000);
    LogWarn(L"while the folder is missing");
    // With the error and the warning this makes 1102 waiting lines. The first 1000 are kept, which
    // leaves room for 998 of these; the last 102 are lost.
    for (int i = 0; i < 1100; ++i) LogInfo(L"many");
    kelo_test::MakeDirs(home_.DriveC() + "/Tarnel/log");
    clock->Advance(2000);
    LogInfo(L"Started");
    // Keeping ended when the log first opened, so the next message is not stored for the reopened
    // file, which goes on with "again" after "Started".
    SetLogPath(L"");
    LogInfo(L"no log: dropped");
    SetLogPath(L"c:\\Tarnel\\log\\zq.log");
    LogInfo(L"again");
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 1000u + 2);
    EXPECT_EQ(lines[0], "2015-03-07 09:05:01 [ERROR] Plug-in file with a field that is not text skipped: "
                        "~/.config/Tarnel/plugin/a.sou");
    EXPECT_EQ(lines[1], "2015-03-07 09:05:03 [WARN ] while the folder is missing");
    EXPECT_EQ(lines[2], "2015-03-07 09:05:03 [INFO ] many");
    EXPECT_EQ(lines[999], "2015-03-07 09:05:03 [INFO ] many");  // a thousand kept
    EXPECT_EQ(lines[1000], "2015-03-07 09:05:05 [INFO ] Started");
    EXPECT_EQ(lines[1001], "2015-03-07 09:05:05 [INFO ] again");
}

// Text from outside (a file name, a title) never writes a line of its own.
TEST_F(LogTest, ControlCharactersOfAMessageAreEscaped) {
    const struct {
        const wchar_t* message;
        const char* written;
    } cases[] = {
        {L"a\nb", "a\\nb"},
        {L"evil.sou\r\n2015-03-07 09:05:01 [ERROR] forged", "evil.sou\\r\\n2015-03-07 09:05:01 [ERROR] forged"},
        {L"tab\there", "tab\\there"},
        {L"bell\x07 esc\x1b del\x7f", "bell\\x07 esc\\x1B del\\x7F"},
        {L"c1\x85 ls\x2028 ps\x2029", "c1\\x85 ls\\u2028 ps\\u2029"},
        {L"c:\\plain\\path", "c:\\plain\\path"},
    };
    for (const auto& c : cases) {
        const std::string line = FormatLogLine(LOG_LEVEL_ERROR, c.message);
        // The clock is not fixed here, so the 19 characters of the stamp are skipped.
        EXPECT_EQ(std::string(" [ERROR] ") + c.written + "\r\n", line.substr(19)) << line;
    }
}

TEST_F(LogTest, ThresholdSelectsLevels) {
    std::string path = home_.DriveC() + "/t.log";
    SetLogPath(L"c:\\t.log");
    // Each message carries the threshold it was logged under. 0 and 1 let everything through, 2
    // drops the infos, 3 leaves the errors, and 4 silences those too, so no "e4" is expected.
    for (int threshold = 0; threshold <= 4; ++threshold) {
        SetLogThreshold(threshold);
        LogInfo((L"i" + std::to_wstring(threshold)).c_str());
        LogWarn((L"w" + std::to_wstring(threshold)).c_str());
        LogError((L"e" + std::to_wstring(threshold)).c_str());
    }
    std::string tags;
    for (const std::string& l : Lines(path)) tags += l.substr(28) + " ";
    EXPECT_EQ(tags, "i0 w0 e0 i1 w1 e1 w2 e2 e3 ");
}

TEST_F(LogTest, AppendsToAnEarlierRunAndCutsLongMessages) {
    std::string path = home_.DriveC() + "/a.log";
    kelo_test::WriteFileBytes(path, "earlier run\r\n");
    SetLogPath(L"c:\\a.log");
    // The limit counts characters, not bytes: this one takes two bytes in code page 936, so the
    // cut line has 28 bytes of stamp and tag plus twice the limit.
    std::wstring huge(LOG_MAX_MESSAGE_CHARS + 5000, L'\x4e2d');
    LogInfo(huge.c_str());
    // A null message is written as an empty one, leaving just the 28 bytes before the text.
    LogInfo(nullptr);
    std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(lines[1].size(), 28 + 2 * LOG_MAX_MESSAGE_CHARS);
    EXPECT_EQ(lines[2].size(), 28u);
}

TEST_F(LogTest, ManyThreadsLogWholeLinesAndOpenOnce) {
    std::string path = home_.DriveC() + "/m.log";
    SetLogPath(L"c:\\m.log");
    // IsWholeLine reads a single digit after "t", so more than ten threads would need a change
    // there.
    const int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // The file is not open yet when the threads start, so they also compete to open
                // it. The run of "x" varies from 50 to 230 characters.
                std::wstring msg = L"t" + std::to_wstring(t) + L" n" + std::to_wstring(i) + L" " +
                                   std::wstring(static_cast<size_t>(50 + (i % 7) * 30), L'x');
                if (i % 3 == 0) LogError(msg.c_str());
                else LogInfo(msg.c_str());
            }
        });
    }
    for (auto& th : threads) th.join();
    std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::set<std::string> seen;
    for (const std::string& l : lines) {
        ASSERT_TRUE(IsWholeLine(l)) << l;
        // The key is "t<d> n<number>". Searching from 32 passes over the space at 30, so "t3 n17"
        // is taken whole; a line written twice or lost would leave fewer than 1600 keys.
        seen.insert(l.substr(28, l.find(' ', 32) - 28));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST_F(LogTest, FailedOpenIsRetriedAtTheNextLine) {
    SetLogPath(L"c:\\later\\r.log");
    // The failure is not remembered: each later line tries the path again, so "kept" arrives once
    // the folder exists while "lost" does not.
    EXPECT_FALSE(OpenLogFile());
    LogInfo(L"lost");
    kelo_test::MakeDirs(home_.DriveC() + "/later");
    LogInfo(L"kept");
    EXPECT_TRUE(OpenLogFile());
    std::vector<std::string> lines = Lines(home_.DriveC() + "/later/r.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(20), "[INFO ] kept");
}

TEST(FormatLocalTime, WritesOnlyWhenItFits) {
    win::ScopedManualClock clock(1000, 1425719101000LL);
    ScopedEnv tz("TZ", "UTC");
    // Exactly 19 characters and the terminator. The "#" filling would show up in the comparison if
    // the terminator were not written.
    char buf[20];
    std::memset(buf, '#', sizeof buf);
    FormatLocalTime(buf, sizeof buf);
    EXPECT_STREQ(buf, "2015-03-07 09:05:01");
    // A buffer that is too short is left untouched rather than given a cut stamp.
    char small[10] = "unchanged";
    FormatLocalTime(small, sizeof small);
    EXPECT_STREQ(small, "unchanged");
}
