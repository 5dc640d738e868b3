// The quit reports and the orders of the exit paths: the tray menu's exit and a quit
// request (one path), and the start of an update.
#include "core/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "core/settings.h"
#include "core/thread_registry.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "platform/win32/threads.h"
#include "tests/core/app_fixture.h"

namespace {

using kelo_test::AppEnvironment;
using kelo_test::TestBox;

class AppShutdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.OnSend([this](CApp*, const kelo_test::SentRequest& sent) { box.Record("send " + Narrow(sent.className)); });
    }
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    AppEnvironment env;
    TestBox box;
};

TEST_F(AppShutdownTest, WithoutUserAndCountsOnlyTheQuitReportIsSent) {
    CApp app;
    app.featureCounters[L"calc"] = 0;
    app.SendQuitReports();
    const auto sent = env.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].className, L"QuitComm");
    EXPECT_TRUE(sent[0].wait);
    ASSERT_EQ(sent[0].texts.size(), 2u);
    EXPECT_EQ(sent[0].texts[1], L"machine-1");
    EXPECT_EQ(app.commCode.size(), 32u);  // computed for the report
    EXPECT_TRUE(app.quitting);
}

TEST_F(AppShutdownTest, ALoggedInUserIsReportedAsLoggedOutButStaysRemembered) {
    env.RememberUser(L"alice", 60);
    kelo_test::MakeDirs(env.TarnelFolder() + "/user/alice");
    AppEnvironment::WriteZq(env.UserSettingsFile("alice"), {{L"TEST_SOURCE", L"alice"}});
    CApp app;
    app.CountFeature(L"calc");
    app.CountFeature(L"calc");
    app.CountFeature(L"");
    app.SendQuitReports();
    const auto sent = env.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].className, L"LogoutComm");
    EXPECT_EQ(sent[0].texts, std::vector<std::wstring>{L"alice"});
    EXPECT_EQ(sent[1].className, L"StatsComm");
    EXPECT_EQ(sent[1].texts, std::vector<std::wstring>{L"calc=2"});
    EXPECT_EQ(sent[2].className, L"QuitComm");
    EXPECT_TRUE(app.loggedIn);
}

// A worker that runs until it is told to stop (its task is then removed for it).
win::DWORD StoppableWorker(void*) {
    while (!win::ThreadStopRequested()) win::Sleep(5);
    return 0;
}

TEST_F(AppShutdownTest, TheExitSavesAndUploadsBeforeTheWorkersStopAndPostsQuitLast) {
    env.RememberUser(L"alice", 60);
    kelo_test::MakeDirs(env.TarnelFolder() + "/user/alice");
    AppEnvironment::WriteZq(env.UserSettingsFile("alice"), {{L"TEST_SOURCE", L"alice"}});
    CApp app;
    app.mainWindow = &box;
    app.GetSettings().SetInt(L"BOX_SIZE_TOP", 9);
    auto* record = new ThreadRecord();
    record->app = &app;
    record->terminateFlag = 1;
    ASSERT_TRUE(app.GetThreadRegistry().StartWorker(record, &StoppableWorker));
    app.ExitProgram();
    EXPECT_EQ(box.Events(), (std::vector<std::string>{"SaveRect", "Close", "send SettingComm", "send LogoutComm",
                                                      "send QuitComm", "RemoveTrayIcon"}));
    EXPECT_EQ(app.GetThreadRegistry().ThreadCount(), 0u);
    EXPECT_TRUE(box.Pump());  // WM_QUIT comes after the box's WM_CLOSE
    EXPECT_FALSE(win::IsWindow(box.GetHWND()));
    app.mainWindow = nullptr;
}

TEST_F(AppShutdownTest, ASecondQuitRequestDuringTheExitReportsNothingMore) {
    CApp app;
    app.mainWindow = &box;
    app.CountFeature(L"calc");
    app.ExitProgram();
    app.ExitProgram();
    EXPECT_EQ(env.SentNames(), (std::vector<std::wstring>{L"StatsComm", L"QuitComm"}));
    EXPECT_EQ(box.Events(), (std::vector<std::string>{"SaveRect", "Close", "send StatsComm", "send QuitComm",
                                                      "RemoveTrayIcon"}));
    EXPECT_TRUE(box.Pump());
    app.mainWindow = nullptr;
}

class UpdateStartTest : public AppShutdownTest {
protected:
    void SetUp() override {
        AppShutdownTest::SetUp();
        win::SetShellExecuteRecorder([this](const win::ShellExecuteCall& call) {
            started.push_back(call);
            box.Record("start updater");
            return true;
        });
    }
    void TearDown() override { win::SetShellExecuteRecorder(nullptr); }
    void MakeUpdater(mode_t mode = 0755) {
        kelo_test::MakeDirs(env.TarnelFolder());
        kelo_test::WriteFileBytes(env.TarnelFolder() + "/update.exe", "#!/bin/sh\n");
        chmod((env.TarnelFolder() + "/update.exe").c_str(), mode);
    }
    std::vector<win::ShellExecuteCall> started;
};

// The updater starts only once the program has let go of what makes it the
// instance: a kelo it starts again at once is then the one that runs.
TEST_F(UpdateStartTest, TheUpdateEndsTheProgramAndTheUpdaterStartsOnlyOnceItHasLetGo) {
    MakeUpdater();
    CApp app;
    app.mainWindow = &box;
    app.updatePackagePath = L"%appdata%\\tarnel\\updates\\patch 2.zip";
    app.StartUpdate(app.GetUpdatePackagePath());
    EXPECT_TRUE(app.updatePackagePath.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(box.Events(), (std::vector<std::string>{"SaveRect", "Close", "send QuitComm", "RemoveTrayIcon"}));
    EXPECT_TRUE(StartUpdater(app.TakePendingUpdate()));
    EXPECT_FALSE(StartUpdater(app.TakePendingUpdate()));  // taken once
    EXPECT_EQ(box.Events().back(), "start updater");
    ASSERT_EQ(started.size(), 1u);
    const std::vector<std::string>& argv = started[0].argv;
    ASSERT_EQ(argv.size(), 7u);
    EXPECT_EQ(argv[1], "-p");
    EXPECT_NE(argv[2].find("patch 2.zip"), std::string::npos);
    EXPECT_EQ(argv[3], "-l");
    EXPECT_EQ(argv[4], "C:\\Program Files\\Kelo\\");  // the folder keeps its closing backslash
    EXPECT_EQ(argv[5], "-r");
    EXPECT_EQ(argv[6], "10,20,610,70");
    // What was started is logged.
    EXPECT_NE(env.LogText().find("Started the updater"), std::string::npos);
    EXPECT_NE(env.LogText().find("patch 2.zip"), std::string::npos);
    app.ExitProgram();  // a quit request while the update ends the program
    EXPECT_EQ(env.SentNames(), std::vector<std::wstring>{L"QuitComm"});
    EXPECT_TRUE(box.Pump());
    app.mainWindow = nullptr;
}

TEST_F(UpdateStartTest, AnUpdateConfirmedDuringTheExitStartsWithoutReportingAgain) {
    MakeUpdater();
    CApp app;
    app.mainWindow = &box;
    app.CountFeature(L"calc");
    app.ExitProgram();
    app.StartUpdate(L"%appdata%\\tarnel\\updates\\patch.zip");
    StartUpdater(app.TakePendingUpdate());
    EXPECT_EQ(env.SentNames(), (std::vector<std::wstring>{L"StatsComm", L"QuitComm"}));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(box.Pump());
    app.mainWindow = nullptr;
}

TEST_F(UpdateStartTest, WithoutTheUpdaterTheProgramGoesOnWithANotice) {
    CApp app;
    app.mainWindow = &box;
    app.updatePackagePath = L"%appdata%\\tarnel\\updates\\patch.zip";
    app.StartUpdate(app.GetUpdatePackagePath());
    EXPECT_TRUE(app.updatePackagePath.empty());
    EXPECT_EQ(box.Events(), std::vector<std::string>{"ShowConfirm " + std::to_string(CONFIRM_ID_UPDATER_NOT_STARTED)});
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(box.Pump());
    app.mainWindow = nullptr;
}

// An updater that may not be run (here: one without the right to run it, which
// the system's opener would otherwise have been handed) is not started, and the
// program goes on as it was: nothing of the exit has happened, a later exit runs whole.
TEST_F(UpdateStartTest, AnUpdaterThatCannotStartLeavesTheProgramRunningWithANotice) {
    MakeUpdater(0644);
    win::SetShellExecuteRecorder([this](const win::ShellExecuteCall& call) {
        started.push_back(call);
        return false;  // really started, as far as it can be
    });
    CApp app;
    app.mainWindow = &box;
    app.StartUpdate(L"%appdata%\\tarnel\\updates\\patch.zip");
    // Known before anything of the exit: nothing is handed to the system's opener.
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(box.Events(), (std::vector<std::string>{"ShowConfirm " + std::to_string(CONFIRM_ID_UPDATER_NOT_STARTED)}));
    EXPECT_FALSE(StartUpdater(app.TakePendingUpdate()));
    EXPECT_TRUE(env.SentNames().empty());
    EXPECT_FALSE(app.quitting);
    EXPECT_NE(env.LogText().find("The updater could not be started"), std::string::npos);
    EXPECT_EQ(env.LogText().find("Started the updater"), std::string::npos);
    EXPECT_FALSE(box.Pump());  // no quit was posted
    app.ExitProgram();
    EXPECT_EQ(env.SentNames(), std::vector<std::wstring>{L"QuitComm"});
    EXPECT_TRUE(box.Pump());
    app.mainWindow = nullptr;
}

TEST_F(UpdateStartTest, APackageOutsideTheUpdatesFolderIsRefused) {
    MakeUpdater();
    CApp app;
    app.mainWindow = &box;
    for (const wchar_t* package : {L"c:\\windows\\evil.zip", L"%appdata%\\tarnel\\updates\\..\\evil.zip",
                                   L"%appdata%\\tarnel\\updates\\sub\\p.zip", L"%appdata%\\tarnel\\updates\\"}) {
        app.StartUpdate(package);
        EXPECT_TRUE(started.empty()) << package;
    }
    // Each refusal says so.
    EXPECT_EQ(box.Events(), std::vector<std::string>(4, "ShowConfirm " + std::to_string(CONFIRM_ID_UPDATER_NOT_STARTED)));
    EXPECT_FALSE(box.Pump());
    app.mainWindow = nullptr;
}

// The log names the updater and the package as the user knows them on Linux.
TEST_F(UpdateStartTest, TheLogShowsTheUpdatersPathsAsTheUserKnowsThem) {
    const std::wstring package = win::ToWindowsPath(std::string(std::getenv("HOME")) + "/elsewhere/patch.zip");
    const struct {
        int updaterMode;  // 0: no updater
        bool reallyStart;
        std::wstring package;
        const char* logged;
    } cases[] = {
        {0, false, L"%appdata%\\tarnel\\updates\\patch.zip", "[ERROR] The updater is missing: ~/.config/Tarnel/update.exe\r\n"},
        {0755, false, package, "[ERROR] Update package refused: ~/elsewhere/patch.zip\r\n"},
        {0644, true, L"%appdata%\\tarnel\\updates\\patch.zip",
         "[ERROR] The updater could not be started (5): ~/.config/Tarnel/update.exe is no program this system "
         "can run\r\n"},
        {0755, false, L"%appdata%\\tarnel\\updates\\patch.zip", "[INFO ] Started the updater ~/.config/Tarnel/update.exe -p "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        std::remove((env.TarnelFolder() + "/update.exe").c_str());
        if (c.updaterMode != 0) MakeUpdater(static_cast<mode_t>(c.updaterMode));
        const bool reallyStart = c.reallyStart;
        win::SetShellExecuteRecorder([this, reallyStart](const win::ShellExecuteCall& call) {
            started.push_back(call);
            return !reallyStart;
        });
        CApp app;
        app.StartUpdate(c.package);
        StartUpdater(app.TakePendingUpdate());
        EXPECT_NE(env.LogText().find(c.logged), std::string::npos) << env.LogText();
        box.Pump();  // the quit a started update posts
    }
}

TEST_F(UpdateStartTest, ManualChecksNeedFiveSecondsBetweenThemAutomaticOnesNeedAutoStart) {
    win::ScopedManualClock clock;
    CApp app;
    app.CheckForUpdate(false);  // AUTO_START is off
    EXPECT_TRUE(env.Sent().empty());
    clock->Advance(5000);
    app.CheckForUpdate(true);
    clock->Advance(4999);
    app.CheckForUpdate(true);
    clock->Advance(1);
    app.CheckForUpdate(true);
    EXPECT_EQ(env.SentNames(), (std::vector<std::wstring>{L"UpdateComm", L"UpdateComm"}));
    app.GetSettings().SetBool(L"AUTO_START", true);
    app.CheckForUpdate(false);
    EXPECT_EQ(env.Sent().size(), 3u);
}

}  // namespace
