// Start-up pieces: the command-line message of a second start, the start-up worker,
// and the removal of an older version's folder.
#include "core/app_startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "core/app.h"
#include "core/local_db.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/thread_registry.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "tests/core/app_fixture.h"

namespace {

using kelo_test::AppEnvironment;

// Each row gives a raw command line, whether it carries an argument, and the text expected. Quotes
// are taken off only when the line begins with one: "my word" more gives my word and drops the
// rest, while a "b" is carried whole with its quotes. A missing closing quote ends the argument at
// the end of the line.
TEST(CommandLineMessage, OnlyAnArgumentNotStartingWithADashIsCarried) {
    struct Case {
        const wchar_t* line;
        bool hasArgument;
        std::u16string text;
    };
    const Case cases[] = {
        {L"", false, u""},
        {L"-x", false, u""},
        {L"-", false, u""},
        {L"word", true, u"word"},
        {L"\"my word\" more", true, u"my word"},
        {L"\"unclosed", true, u"unclosed"},
        {L"a \"b\"", true, u"a \"b\""},
        {L"\u67ef\u6d1b", true, u"\u67ef\u6d1b"},
    };
    for (const Case& c : cases) {
        std::wstring buffer = c.line;
        CommandLineMessage message;
        BuildCommandLineMessage(buffer.data(), message);
        EXPECT_EQ(message.hasArgument, c.hasArgument) << c.line;
        EXPECT_EQ(message.data.dwData, COPYDATA_COMMAND_LINE) << c.line;
        // The size is in bytes and holds for the empty case too: my word is 7 UTF-16 units, so 14,
        // and a line without an argument gives 0.
        EXPECT_EQ(message.data.cbData, c.text.size() * 2) << c.line;  // UTF-16, no terminating zero
        if (c.hasArgument) {
            ASSERT_NE(message.data.lpData, nullptr);
            // The length is passed explicitly because no terminating zero may be counted on.
            EXPECT_EQ(std::u16string(static_cast<const char16_t*>(message.data.lpData), c.text.size()), c.text);
        } else {
            EXPECT_EQ(message.data.lpData, nullptr);
        }
    }
    // A null command line is accepted and counts as one without an argument.
    CommandLineMessage message;
    BuildCommandLineMessage(nullptr, message);
    EXPECT_FALSE(message.hasArgument);
}

TEST(CommandLineArgument, QuotingSurvivesTheSystemsSplit) {
    EXPECT_EQ(QuoteCommandLineArgument(L"plain"), L"plain");
    // An empty argument needs its pair of quotes, or the split would lose it altogether.
    EXPECT_EQ(QuoteCommandLineArgument(L""), L"\"\"");
    EXPECT_EQ(QuoteCommandLineArgument(L"my word"), L"\"my word\"");
    // Only the last backslash is doubled, because it stands before the closing quote and would
    // otherwise escape it. The backslashes inside the path are followed by ordinary characters and
    // stay single.
    EXPECT_EQ(QuoteCommandLineArgument(L"c:\\k\\ x\\"), L"\"c:\\k\\ x\\\\\"");
    EXPECT_EQ(QuoteCommandLineArgument(L"say \"hi\""), L"\"say \\\"hi\\\"\"");
}

class StartupWorkerTest : public ::testing::Test {
protected:
    // Runs the start-up worker to its end by polling the thread registry. A count of 0 is taken as
    // finished, so the worker has to be registered by the time StartStartupThread returns. The 20
    // second limit turns a hung worker into a failed assertion instead of an endless test.
    void RunWorker(CApp& app) {
        StartStartupThread(app);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app.GetThreadRegistry().ThreadCount() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(app.GetThreadRegistry().ThreadCount(), 0u);  // it removed its own task
    }
    // Puts down the file from which the worker takes the code. It has to be written before
    // RunWorker, which reads it and removes it.
    void WriteInvitation(const std::string& text) {
        CTextFile out(win::ToWindowsPath(env.TarnelFolder() + "/pxy.zq").c_str(), CTextFile::kWriteMode, true);
        out.AppendBytes(text);
        out.Close();
    }
    AppEnvironment env;
};

TEST_F(StartupWorkerTest, TheFirstCodeSeenIsKeptAndTheSetupReportCarriesIt) {
    {
        // The inner block ends this application before the next one starts, so the second run can
        // know INV-1 only from what was stored.
        CApp app;
        WriteInvitation("The code is:INV-1");
        RunWorker(app);
        EXPECT_EQ(app.GetProxyCode(), L"INV-1");
        EXPECT_FALSE(kelo_test::FileExists(env.TarnelFolder() + "/pxy.zq"));
        const auto sent = env.Sent();
        ASSERT_EQ(sent.size(), 1u);  // AUTO_START is off: no update check
        EXPECT_EQ(sent[0].className, L"SetupComm");
        EXPECT_EQ(sent[0].texts, (std::vector<std::wstring>{L"machine-1", L"INV-1", app.GetCommCode()}));
        EXPECT_FALSE(sent[0].wait);
    }
    // The program copy keeps the code: a later start without a file still has it, and a
    // new file does not replace it.
    CApp app;
    app.GetSettings().SetBool(L"AUTO_START", true);
    WriteInvitation("The code is:INV-2");
    RunWorker(app);
    std::wstring stored;
    // An empty text passed in comes back filled with the code already stored.
    app.GetProgramDb()->SyncProxyCode(stored);
    EXPECT_EQ(stored, L"INV-1");
    // Only the last request is compared, since env still lists the setup report of the first run.
    EXPECT_EQ(env.SentNames().back(), L"UpdateComm");
}

TEST_F(StartupWorkerTest, TheSetupReportGoesOnlyWhileTheSetupIsNotDone) {
    CApp app;
    // The mark must be set before the worker runs. With AUTO_START left off as well, no request of
    // either kind remains to be sent.
    app.GetProgramDb()->MarkSetupDone();
    RunWorker(app);
    EXPECT_TRUE(env.Sent().empty());
}

// Character 13 is dropped before dispatch, while 'a' arrives as 97. The daily timer still reaches
// its window besides starting the update check, and timer 7 is merely delivered.
TEST(MessageLoop, TheEnterCharacterReachesNoWindowAndTheDailyTimerChecksForUpdates) {
    AppEnvironment env;
    kelo_test::TestBox box;
    CApp app;
    app.GetSettings().SetBool(L"AUTO_START", true);
    win::PostMessageW(box.GetHWND(), win::WM_CHAR, 13, 0);
    win::PostMessageW(box.GetHWND(), win::WM_CHAR, 'a', 0);
    win::PostMessageW(box.GetHWND(), win::WM_TIMER, TIMER_DAILY_CHECK, 0);
    win::PostMessageW(box.GetHWND(), win::WM_TIMER, 7, 0);
    // WM_QUIT is handed out only once the posted messages are used up, so all four are handled
    // before the loop returns 3.
    win::PostQuitMessage(3);
    EXPECT_EQ(RunMessageLoop(app), 3);
    EXPECT_EQ(box.Events(), (std::vector<std::string>{"char 97", "timer 1001", "timer 7"}));
    EXPECT_EQ(env.SentNames(), std::vector<std::wstring>{L"UpdateComm"});
    app.GetSettings().SetBool(L"AUTO_START", false);
    win::PostMessageW(box.GetHWND(), win::WM_TIMER, TIMER_DAILY_CHECK, 0);
    win::PostQuitMessage(0);
    EXPECT_EQ(RunMessageLoop(app), 0);
    // Still the one request from the first loop: with AUTO_START off, the daily timer sends
    // nothing.
    EXPECT_EQ(env.Sent().size(), 1u);
}

TEST(OldProductFolder, OnlyTheFolderDirectlyUnderTheApplicationDataFolderGoes) {
    AppEnvironment env;
    CApp app;
    const std::string appData = env.home().ConfigHome();
    kelo_test::MakeDirs(appData + "/\xe6\x9f\xaf\xe6\xb4\x9b/sub");  // 柯洛
    kelo_test::WriteFileBytes(appData + "/\xe6\x9f\xaf\xe6\xb4\x9b/sub/f.txt", "x");
    // A folder of the same name one level deeper, which the removal must leave alone.
    kelo_test::MakeDirs(env.TarnelFolder() + "/\xe6\x9f\xaf\xe6\xb4\x9b");
    // The bytes in the paths above are the UTF-8 form of these two characters, U+67EF and U+6D1B.
    EXPECT_EQ(OldProductFolder(app), BuildPath(&app, L"%appdata%") + L"\\\u67ef\u6d1b");
    RemoveOldProductFolder(app);
    EXPECT_FALSE(kelo_test::FileExists(appData + "/\xe6\x9f\xaf\xe6\xb4\x9b"));
    EXPECT_TRUE(kelo_test::FileExists(env.TarnelFolder() + "/\xe6\x9f\xaf\xe6\xb4\x9b"));
    RemoveOldProductFolder(app);  // nothing there any more: nothing happens
    EXPECT_TRUE(kelo_test::FileExists(env.TarnelFolder()));
}

// Saves killed before their rename leave temporary files: the next start removes
// those of ended processes beside the settings, remembered users and plug-ins.
TEST(LeftoverSaves, TheNextStartRemovesThem) {
    AppEnvironment env;
    // A child that ends at once supplies a process id known to belong to an ended process.
    pid_t ended = fork();
    // _exit skips the exit handlers and stream flushing inherited from the test process.
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, the child stays a zombie whose id still counts as existing.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string tmp = ".kelo-tmp-" + std::to_string(ended) + "-0";
    kelo_test::MakeDirs(env.TarnelFolder() + "/user/alice");
    kelo_test::MakeDirs(env.TarnelFolder() + "/plugin");
    const std::vector<std::string> leftovers = {
        env.ProgramFolder() + "/default.zq" + tmp, env.TarnelFolder() + "/zestUser.zq" + tmp,
        env.TarnelFolder() + "/user/default.zq" + tmp, env.TarnelFolder() + "/user/alice/alice.zq" + tmp,
        env.TarnelFolder() + "/plugin/a.sou" + tmp};
    // Neither name has the temporary suffix, so both must survive although they lie beside files
    // that go.
    const std::vector<std::string> kept = {env.TarnelFolder() + "/user/alice/alice.zq.damaged",
                                           env.TarnelFolder() + "/plugin/a.sou"};
    for (const std::string& f : leftovers) kelo_test::WriteFileBytes(f, "x");
    for (const std::string& f : kept) kelo_test::WriteFileBytes(f, "x");
    // Constructing the application is enough to trigger the removal; the start-up worker is not
    // run here. The files therefore have to exist before this line.
    CApp app;
    for (const std::string& f : leftovers) EXPECT_FALSE(kelo_test::FileExists(f)) << f;
    for (const std::string& f : kept) EXPECT_TRUE(kelo_test::FileExists(f)) << f;
}

}  // namespace
