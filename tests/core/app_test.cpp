// The application object's construction and end: per-user folders, the first-run
// database copy, the remembered user and the settings file chosen, the recent inputs
// written back at the end.
#include "core/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <algorithm>
#include <thread>

#include "core/factory.h"
#include "core/local_db.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/ui_hooks.h"
#include "core/user_history.h"
#include "platform/win32/paths.h"
#include "tests/core/app_fixture.h"

namespace {

using kelo_test::AppEnvironment;
using kelo_test::FileExists;
using kelo_test::ReadFileBytes;

std::vector<std::pair<int, std::wstring>> LatestRows(CApp& app) {
    std::vector<int> types;
    std::vector<std::wstring> contents;
    app.localDb->LoadLatest(types, contents);
    std::vector<std::pair<int, std::wstring>> rows;
    for (size_t i = 0; i < types.size(); ++i) rows.emplace_back(types[i], contents[i]);
    return rows;
}

// Requests sent without a handler of their own go to the application kept for
// the run: a later application object of the process must get its own, never a
// pointer to one that has ended.
TEST(AppConstruction, TheRequestsApplicationIsTheOneThatLives) {
    AppEnvironment env;
    for (int round = 0; round < 2; ++round) {
        auto app = std::make_unique<CApp>();
        EXPECT_EQ(*GetCommApp(nullptr), app.get()) << round;
        app.reset();
        EXPECT_EQ(*GetCommApp(nullptr), nullptr) << round;
    }
}

TEST(AppConstruction, FirstStartMakesTheUserFoldersCopiesTheDatabaseAndLoadsTheProgramDefaults) {
    AppEnvironment env;
    {
        CApp app;
        for (const char* folder : {"", "/user", "/Updates", "/data", "/data/ico", "/log", "/temp"})
            EXPECT_TRUE(FileExists(env.TarnelFolder() + folder)) << folder;
        EXPECT_EQ(ReadFileBytes(env.UserDatabase()), ReadFileBytes(env.ProgramFolder() + "/data/kelolocal.sqlite"));
        ASSERT_NE(app.localDb, nullptr);
        EXPECT_TRUE(app.localDb->IsOpen());
        EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");
        EXPECT_FALSE(app.loggedIn);
        EXPECT_TRUE(app.userName.empty());
        EXPECT_EQ(app.programVersion, L"0.8.1.1051");
        EXPECT_EQ(app.updaterVersion, L"0.4.0.1051");
        EXPECT_EQ(GetApp(), &app);
        EXPECT_EQ(app.GetProgramDb(), app.GetProgramDb());
    }
    EXPECT_TRUE(env.Sent().empty());
    EXPECT_EQ(GetApp(), nullptr);
}

TEST(AppConstruction, ALaterStartKeepsTheDatabaseAndHistoryRowsSurviveTheEnd) {
    AppEnvironment env;
    {
        CApp app;
        app.AddHistory(L"WS_S_7", 0x15);
        app.currentInput.text = L"first";
        app.RunQuery(L"first", {}, 1, -2, true);
        app.currentInput.text = L"second";
        app.RunQuery(L"second", {}, 1, -2, true);
    }
    {
        CApp app;
        const auto rows = LatestRows(app);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].first, 0x15);  // the history row of the last run survived
        EXPECT_EQ(rows[0].second, L"WS_S_7");
        // Recent inputs are written newest first; loading them back keeps the newest newest.
        EXPECT_EQ(rows[1].first, 10);
        EXPECT_EQ(rows[1].second.substr(0, 6), L"second");
        EXPECT_EQ(rows[2].second.substr(0, 5), L"first");
    }
}

TEST(AppConstruction, MissingProgramDatabaseAndSettingsFilesDoNotStopStartUp) {
    AppEnvironment env;
    env.RemoveProgramDatabase();
    env.RemoveProgramDefaults();
    CApp app;
    ASSERT_NE(app.localDb, nullptr);
    EXPECT_TRUE(app.localDb->IsOpen());  // opened empty
    EXPECT_TRUE(FileExists(env.UserDatabase()));
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"");
    EXPECT_NE(env.LogText().find("Copy kelolocal.sqlite error"), std::string::npos);
}

TEST(AppConstruction, TheUsersDefaultFileComesBeforeTheProgramsOne) {
    AppEnvironment env;
    env.WriteUserDefaults({{L"TEST_SOURCE", L"user defaults"}});
    CApp app;
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"user defaults");
}

// A settings file that is no text in the code page could never be saved over:
// it is kept aside and made again from the defaults, so the run has settings.
TEST(AppConstruction, ASettingsFileThatIsNoTextIsKeptAsideAndMadeAgain) {
    AppEnvironment env;
    env.WriteUserDefaults({{L"TEST_SOURCE", L"user defaults"}});
    const std::string file = env.TarnelFolder() + "/user/default.zq";
    std::string bytes = "TEST_SOURCE=\x81\x20\r\n";
    ScrambleBuffer(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    kelo_test::WriteFileBytes(file, bytes);
    CApp app;
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");
    EXPECT_EQ(kelo_test::ReadFileBytes(file + ".damaged"), bytes);
    EXPECT_EQ(AppEnvironment::ReadZq(file)[L"TEST_SOURCE"], L"program");
}

TEST(AppConstruction, ARecentlyRememberedUserIsLoggedInWithTheirOwnFile) {
    AppEnvironment env;
    env.RememberUser(L"alice", 29LL * 86400);
    kelo_test::MakeDirs(env.TarnelFolder() + "/user/alice");
    AppEnvironment::WriteZq(env.UserSettingsFile("alice"), {{L"TEST_SOURCE", L"alice"}});
    CApp app;
    EXPECT_TRUE(app.loggedIn);
    EXPECT_EQ(app.GetLoggedInUser(), L"alice");
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"alice");
    EXPECT_TRUE(env.Sent().empty());
}

TEST(AppConstruction, AUserRememberedThirtyDaysAgoIsNotLoggedIn) {
    AppEnvironment env;
    env.RememberUser(L"alice", 30LL * 86400);
    CApp app;
    EXPECT_FALSE(app.loggedIn);
    EXPECT_TRUE(app.userName.empty());
    EXPECT_TRUE(env.Sent().empty());
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");
}

TEST(AppConstruction, AUserWhoseSettingsCannotBeFetchedIsLoggedOutWithTheDatabaseOpen) {
    AppEnvironment env;
    env.RememberUser(L"alice", 60);
    std::wstring commCodeAtLogout;
    std::wstring serverAtFetch;
    env.OnSend([&](CApp* app, const kelo_test::SentRequest& sent) {
        if (sent.className == L"SettingComm") serverAtFetch = app->GetSettings().serverBaseUrl;
        // The logout report is built from the identity texts: the lock and the
        // database must exist by now.
        if (sent.className == L"LogoutComm") commCodeAtLogout = app->GetCommCode();
    });
    CApp app;
    const auto sent = env.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].className, L"SettingComm");
    EXPECT_EQ(sent[0].number, 1);  // a fetch
    EXPECT_TRUE(sent[0].wait);
    EXPECT_EQ(sent[1].className, L"LogoutComm");
    EXPECT_EQ(sent[1].texts, std::vector<std::wstring>{L"alice"});
    EXPECT_EQ(commCodeAtLogout.size(), 32u);
    // The fetch knew where to go although the store was not loaded yet.
    EXPECT_EQ(serverAtFetch, app.GetSettings().serverBaseUrl);
    EXPECT_FALSE(serverAtFetch.empty());
    EXPECT_FALSE(app.loggedIn);
    EXPECT_TRUE(app.userName.empty());
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");
    CUserHistory remembered(win::ToWindowsPath(env.TarnelFolder() + "/zestUser.zq"));
    EXPECT_TRUE(remembered.GetLastUser().empty());
}

TEST(AppConstruction, TheFetchedSettingsAreWrittenOnTheRequestThreadAndLoaded) {
    AppEnvironment env;
    env.RememberUser(L"alice", 60);
    env.OnSend([](CApp* app, const kelo_test::SentRequest& sent) {
        if (sent.className != L"SettingComm") return;
        std::thread answer([app] { app->WriteUserSettings("SHORT_KEY=65574\r\nTEST_SOURCE=server\r\n", L"alice"); });
        answer.join();
    });
    CApp app;
    EXPECT_EQ(env.SentNames(), std::vector<std::wstring>{L"SettingComm"});
    EXPECT_TRUE(app.loggedIn);
    EXPECT_TRUE(FileExists(env.UserSettingsFile("alice")));
    EXPECT_EQ(AppEnvironment::ReadZq(env.UserSettingsFile("alice")).count(L"SHORT_KEY"), 1u);
    EXPECT_EQ(app.GetSettings().GetInt(L"SHORT_KEY"), 65574);
}

// alice remembered with a settings file of her own, and the application started
// with a box: she is logged in.
struct AliceLoggedIn {
    AliceLoggedIn() : prepared(Prepare(env)) { app.mainWindow = &box; }
    ~AliceLoggedIn() { app.mainWindow = nullptr; }
    static bool Prepare(AppEnvironment& env) {
        env.RememberUser(L"alice", 60);
        kelo_test::MakeDirs(env.TarnelFolder() + "/user/alice");
        AppEnvironment::WriteZq(env.UserSettingsFile("alice"), {{L"TEST_SOURCE", L"alice"}});
        return true;
    }
    AppEnvironment env;
    bool prepared;
    kelo_test::TestBox box;
    CApp app;
};

// The server's text has no lists: it is merged with the defaults in memory and
// the user's file is written once, whole. Written first on its own, a kill
// before the merge would leave a file without its channel lists, and the merge
// read that half file back, logging each list it lacks.
TEST(AppAnswers, ASettingsTextIsMergedInMemoryAndWrittenOnce) {
    AliceLoggedIn alice;
    AppEnvironment& env = alice.env;
    kelo_test::TestBox& box = alice.box;
    CApp& app = alice.app;
    ASSERT_TRUE(app.loggedIn);
    std::thread answer([&app] { app.WriteUserSettings("SHORT_KEY=65574\r\n", L"alice"); });
    answer.join();
    const std::string before = env.LogText();
    EXPECT_FALSE(box.Pump());
    const std::string log = env.LogText().substr(before.size());
    std::map<std::wstring, std::wstring> file = AppEnvironment::ReadZq(env.UserSettingsFile("alice"));
    EXPECT_EQ(file[L"SHORT_KEY"], L"65574");
    for (const wchar_t* list : {L"WEB_SHORT_DEFAULT", L"WEB_SHORT_USER", L"WEB_SITE_SHORT_DEFAULT", L"INDEX_DIRS"})
        EXPECT_EQ(file.count(list), 1u) << list;
    EXPECT_EQ(app.GetSettings().GetInt(L"SHORT_KEY"), 65574);
    // The server's text is never read back as a file of its own.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.find("Loading path [") != std::string::npos && line.find("alice") != std::string::npos)
            << line;
    }
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(env.TarnelFolder() + "/user/alice")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    app.mainWindow = nullptr;
}

TEST(AppConstruction, ALogoutAnswerToTheFetchLogsTheUserOutOnceTheWaitIsOver) {
    AppEnvironment env;
    env.RememberUser(L"alice", 60);
    env.OnSend([](CApp* app, const kelo_test::SentRequest& sent) {
        if (sent.className != L"SettingComm") return;
        std::thread answer([app] { app->Logout(); });
        answer.join();
    });
    CApp app;
    EXPECT_EQ(env.SentNames(), (std::vector<std::wstring>{L"SettingComm", L"LogoutComm"}));
    EXPECT_FALSE(app.loggedIn);
}

TEST(AppAnswers, SettingsAndLogoutAnswersAreCarriedOutOnTheUiThread) {
    AliceLoggedIn alice;
    AppEnvironment& env = alice.env;
    kelo_test::TestBox& box = alice.box;
    CApp& app = alice.app;
    ASSERT_TRUE(app.loggedIn);
    std::thread answer([&app] {
        app.WriteUserSettings("SHORT_KEY=65574\r\n", L"alice");
        app.Logout();
    });
    answer.join();
    // Nothing happened on the request thread.
    EXPECT_TRUE(app.loggedIn);
    EXPECT_EQ(AppEnvironment::ReadZq(env.UserSettingsFile("alice")).count(L"SHORT_KEY"), 0u);
    EXPECT_FALSE(box.Pump());
    EXPECT_EQ(AppEnvironment::ReadZq(env.UserSettingsFile("alice")).count(L"SHORT_KEY"), 1u);
    EXPECT_FALSE(app.loggedIn);
    EXPECT_EQ(env.SentNames(), (std::vector<std::wstring>{L"SettingComm", L"LogoutComm"}));  // saved first
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");  // the defaults after the logout
    app.mainWindow = nullptr;
}

TEST(AppAnswers, WorkPostedToTheUiThreadThatNeverRunsIsFreedAndNeverRunLater) {
    AppEnvironment env;
    bool ran = false;
    // Posts a task holding a value from a request thread; gives a watch on the value.
    auto post = [&ran](CApp& app) {
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        std::thread answer([&app, &ran, held] { app.RunOnUiThread([&ran, held] { ran = true; }); });
        answer.join();
        return watch;
    };
    std::weak_ptr<int> closed;
    {
        CApp app;
        // The box goes (as at the exit's close) with the task still queued.
        kelo_test::TestBox box;
        app.mainWindow = &box;
        closed = post(app);
        app.mainWindow = nullptr;
    }
    EXPECT_TRUE(closed.expired());

    // The loop has ended with the task queued; the box outlives the application object.
    kelo_test::TestBox lateBox;
    std::weak_ptr<int> late;
    {
        CApp app;
        app.mainWindow = &lateBox;
        late = post(app);
        app.mainWindow = nullptr;
    }
    EXPECT_TRUE(late.expired());
    EXPECT_FALSE(lateBox.Pump());  // the freed task's message comes and is ignored
    EXPECT_FALSE(ran);
}

TEST(AppConstruction, AnAnswerWithoutABoxToCarryItOutIsDropped) {
    AppEnvironment env;
    env.RememberUser(L"alice", 60);
    CApp app;  // the fetch brought nothing: alice is logged out
    std::thread late([&app] { app.WriteUserSettings("TEST_SOURCE=late\r\n", L"alice"); });
    late.join();
    EXPECT_FALSE(FileExists(env.UserSettingsFile("alice")));
    EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");
}

TEST(AppAnswers, ASettingsAnswerWhileNobodyIsLoggedInIsDropped) {
    AppEnvironment env;
    env.RememberUser(L"alice", 60);
    kelo_test::TestBox box;
    CApp app;  // the fetch brought nothing within the wait: alice is logged out
    app.mainWindow = &box;
    ASSERT_FALSE(app.loggedIn);
    // The fetch's answer comes late, once the box runs.
    std::thread late([&app] { app.WriteUserSettings("SHORT_KEY=65574\r\n", L"alice"); });
    late.join();
    EXPECT_FALSE(box.Pump());
    EXPECT_FALSE(FileExists(env.UserSettingsFile("alice")));
    EXPECT_EQ(app.GetSettings().GetInt(L"SHORT_KEY"), SHORT_KEY_DOUBLE_ALT);
    // alice's settings never reach the file that a logged-out start loads.
    app.GetSettings().SetInt(L"BOX_SIZE_TOP", 3);
    app.SaveSettings();
    EXPECT_EQ(AppEnvironment::ReadZq(env.TarnelFolder() + "/user/default.zq")[L"SHORT_KEY"], L"65569");
    app.mainWindow = nullptr;
}

TEST(AppConstruction, TheGuideStepsMadeDuringTheRunAreFreedAtTheEnd) {
    AppEnvironment env;
    static char prompts[6];
    std::vector<CGuidePrompt*> made;
    std::vector<CGuidePrompt*> freed;
    UiHooks saved = GetUiHooks();
    GetUiHooks().makeGuidePrompt = [&made](CApp*, win::HWND) {
        made.push_back(reinterpret_cast<CGuidePrompt*>(&prompts[made.size()]));
        return made.back();
    };
    GetUiHooks().destroyGuidePrompt = [&freed](CGuidePrompt* prompt) { freed.push_back(prompt); };
    {
        CApp app;
        ASSERT_NE(app.guidePrompts[0], nullptr);
        EXPECT_EQ(app.guidePrompts[0]->prompt, made.at(0));
        app.CreateGuidePrompts();
        app.CreateGuidePrompts();  // built once
        ASSERT_EQ(made.size(), 6u);
        EXPECT_TRUE(freed.empty());
    }
    GetUiHooks() = saved;
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, made);  // each once; the slots themselves go with them (the leak check sees them)
}

}  // namespace
