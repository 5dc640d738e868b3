// The per-user database as the application object finds it at start: a file that
// holds nothing or cannot be read is made again from the program's copy (the
// unreadable one kept aside), one that reads is kept whatever it holds, one that
// cannot be opened is reported; a database another program holds never keeps
// the UI thread waiting for long, and what it could not write is reported.
#include "core/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "core/local_db.h"
#include "core/sqlite_helper.h"
#include "tests/core/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using kelo_test::AppEnvironment;
using kelo_test::FileExists;
using kelo_test::ReadFileBytes;
using kelo_test::WriteFileBytes;

std::string RandomBytes(size_t n) {
    std::mt19937 gen(48);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    return bytes;
}

// Runs sql on a connection of its own.
void Run(const std::string& path, const std::string& sql) {
    CSqliteHelper db;
    ASSERT_TRUE(db.Open(path, SqliteOpenMode::ReadWrite)) << path;
    ASSERT_TRUE(db.Exec(sql)) << sql;
}

// The seed with enough rows of its own that a cut leaves its header but not its pages.
std::string SeedWithRows(AppEnvironment& env, const std::string& work) {
    WriteFileBytes(work, ReadFileBytes(env.ProgramFolder() + "/data/kelolocal.sqlite"));
    std::string sql = "begin;";
    for (int i = 0; i < 400; ++i)
        sql += "insert into data_loc_latest (type, content, datetime) values (10, '" + std::string(150, 'a' + i % 26) +
               "', " + std::to_string(i) + ");";
    Run(work, sql + "commit;");
    return ReadFileBytes(work);
}

std::vector<fs::path> SetAside(const AppEnvironment& env) {
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(env.TarnelFolder() + "/data"))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) aside.push_back(entry.path());
    std::sort(aside.begin(), aside.end());
    return aside;
}

std::vector<std::pair<int, std::wstring>> Latest(CApp& app) {
    std::vector<int> types;
    std::vector<std::wstring> contents;
    app.localDb->LoadLatest(types, contents);
    std::vector<std::pair<int, std::wstring>> rows;
    for (size_t i = 0; i < types.size(); ++i) rows.emplace_back(types[i], contents[i]);
    return rows;
}

enum class Outcome { Seeded, SetAsideAndSeeded, Kept, NotOpened };

struct OddFile {
    const char* name;
    // Puts the odd file at the user database's path.
    std::function<void(AppEnvironment&)> make;
    Outcome outcome;
    const char* logged;  // a line the log must hold, or null
};

TEST(AppDatabaseFile, OddFilesAreMadeAgainOnlyWhenTheyHoldNothingReadable) {
    const OddFile cases[] = {
        {"no bytes", [](AppEnvironment& e) { WriteFileBytes(e.UserDatabase(), ""); }, Outcome::Seeded,
         "Database file is empty"},
        {"random bytes", [](AppEnvironment& e) { WriteFileBytes(e.UserDatabase(), RandomBytes(16384)); },
         Outcome::SetAsideAndSeeded, "file is not a database"},
        {"cut short",
         [](AppEnvironment& e) {
             const std::string whole = SeedWithRows(e, e.home().root() + "/whole.sqlite");
             ASSERT_GT(whole.size(), 40000u);
             WriteFileBytes(e.UserDatabase(), whole.substr(0, 12288));
         },
         Outcome::SetAsideAndSeeded, "Database cannot be read"},
        {"random bytes with a journal beside",
         [](AppEnvironment& e) {
             WriteFileBytes(e.UserDatabase(), RandomBytes(8192));
             WriteFileBytes(e.UserDatabase() + "-journal", RandomBytes(4096));
         },
         Outcome::SetAsideAndSeeded, "kept as"},
        {"the seed with rows of the user's",
         [](AppEnvironment& e) { WriteFileBytes(e.UserDatabase(), SeedWithRows(e, e.home().root() + "/w.sqlite")); },
         Outcome::Kept, nullptr},
        {"a database with none of our tables",
         [](AppEnvironment& e) {
             CSqliteHelper db;
             ASSERT_TRUE(db.Open(e.UserDatabase()));
             ASSERT_TRUE(db.Exec("create table notes (body text); insert into notes values ('mine');"));
         },
         Outcome::Kept, nullptr},
        {"a folder", [](AppEnvironment& e) { fs::create_directories(e.UserDatabase() + "/inside"); },
         Outcome::NotOpened, "Database cannot be opened"},
    };
    for (const OddFile& odd : cases) {
        SCOPED_TRACE(odd.name);
        AppEnvironment env;
        fs::create_directories(env.TarnelFolder() + "/data");
        odd.make(env);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string before = ReadFileBytes(env.UserDatabase());
        const std::string journal = ReadFileBytes(env.UserDatabase() + "-journal");
        {
            CApp app;
            ASSERT_NE(app.localDb, nullptr);
            EXPECT_EQ(app.localDb->IsOpen(), odd.outcome != Outcome::NotOpened);
            if (odd.outcome == Outcome::Seeded || odd.outcome == Outcome::SetAsideAndSeeded) {
                // The seed's tables are there and take the user's writes.
                EXPECT_EQ(ReadFileBytes(env.UserDatabase()), ReadFileBytes(env.ProgramFolder() + "/data/kelolocal.sqlite"));
                EXPECT_TRUE(app.localDb->AddLatest(0x15, L"WS_S_7"));
                EXPECT_EQ(Latest(app), (std::vector<std::pair<int, std::wstring>>{{0x15, L"WS_S_7"}}));
                std::map<std::wstring, std::wstring> patterns;
                app.localDb->LoadPatterns(patterns);
                EXPECT_EQ(patterns.count(L"CChromeFav"), 1u);
            }
            if (odd.outcome == Outcome::Kept) {
                EXPECT_EQ(ReadFileBytes(env.UserDatabase()), before);
            }
        }
        const std::vector<fs::path> aside = SetAside(env);
        if (odd.outcome == Outcome::SetAsideAndSeeded) {
            // The file kept aside is the one found, with its journal, named with the time.
            ASSERT_FALSE(aside.empty());
            EXPECT_EQ(ReadFileBytes(aside[0].string()), before);
            EXPECT_NE(aside[0].filename().string().find("kelolocal.sqlite.damaged-20"), std::string::npos);
            if (!journal.empty()) {
                ASSERT_EQ(aside.size(), 2u);
                EXPECT_EQ(ReadFileBytes(aside[1].string()), journal);
                EXPECT_EQ(aside[1].string(), aside[0].string() + "-journal");
            } else {
                EXPECT_EQ(aside.size(), 1u);
            }
            EXPECT_FALSE(FileExists(env.UserDatabase() + "-journal"));
        } else {
            EXPECT_TRUE(aside.empty());
        }
        if (odd.outcome == Outcome::NotOpened) {
            EXPECT_TRUE(fs::is_directory(env.UserDatabase() + "/inside"));
        }
        if (odd.logged != nullptr) {
            EXPECT_NE(env.LogText().find(odd.logged), std::string::npos) << env.LogText();
        }
    }
}

// Another program holds the database: with a write lock readers still get through,
// with an exclusive one nothing does. Either way the UI thread waits only briefly
// (a held lock used to cost ten seconds per statement), the rows it could read are
// kept, and the recent inputs it could not write at the end are reported.
TEST(AppDatabaseLock, ADatabaseHeldElsewhereCostsTheUiThreadOneShortWait) {
    for (const char* hold : {"begin immediate", "begin exclusive"}) {
        SCOPED_TRACE(hold);
        AppEnvironment env;
        {
            CApp app;
            app.AddHistory(L"WS_S_7", 0x15);
            app.currentInput.text = L"first";
            app.RunQuery(L"first", {}, 1, -2, true);
        }
        const std::string stored = ReadFileBytes(env.UserDatabase());
        CSqliteHelper other;
        ASSERT_TRUE(other.Open(env.UserDatabase(), SqliteOpenMode::ReadWrite));
        ASSERT_TRUE(other.Exec(std::string(hold) + "; insert into data_loc_latest (type, content) values (1, 'x');"));
        const auto start = std::chrono::steady_clock::now();
        {
            CApp app;
            app.AddHistory(L"WS_S_8", 0x15);
            app.currentInput.text = L"second";
            app.RunQuery(L"second", {}, 1, -2, true);
        }
        // Generous for a busy machine; a wait per statement would take tens of seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        ASSERT_TRUE(other.Rollback());
        other.Close();
        EXPECT_EQ(ReadFileBytes(env.UserDatabase()), stored);
        const std::string log = env.LogText();
        EXPECT_NE(log.find("database is locked"), std::string::npos) << log;
        EXPECT_NE(log.find("Recent inputs not written"), std::string::npos) << log;
        CApp app;
        const auto rows = Latest(app);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (std::pair<int, std::wstring>{0x15, L"WS_S_7"}));
        EXPECT_EQ(rows[1].first, 10);
        EXPECT_EQ(rows[1].second.substr(0, 5), L"first");
    }
}

// The stored recent inputs could not be read at start (the lock was let go only
// later): the end adds the run's inputs to them instead of replacing them with
// a list that never held them.
TEST(AppDatabaseLock, RecentInputsThatCouldNotBeReadAreNotReplacedAtTheEnd) {
    AppEnvironment env;
    {
        CApp app;
        app.currentInput.text = L"first";
        app.RunQuery(L"first", {}, 1, -2, true);
    }
    {
        CSqliteHelper other;
        ASSERT_TRUE(other.Open(env.UserDatabase(), SqliteOpenMode::ReadWrite));
        ASSERT_TRUE(other.Exec("begin exclusive"));
        CApp app;
        app.ApplySettings();
        ASSERT_TRUE(other.Rollback());
        app.currentInput.text = L"second";
        app.RunQuery(L"second", {}, 1, -2, true);
    }
    CApp app;
    std::vector<std::wstring> inputs;
    for (const auto& row : Latest(app)) inputs.push_back(row.second);
    ASSERT_EQ(inputs.size(), 2u) << ReadFileBytes(env.home().root() + "/test.log");
    EXPECT_EQ(inputs[0].substr(0, 5), L"first");
    EXPECT_EQ(inputs[1].substr(0, 6), L"second");
}

// A worker waiting for a lock held elsewhere (workers wait long, for the
// program's own other connection) stops waiting when the program ends: the end
// waits for its workers and must not wait for that.
TEST(AppDatabaseLock, TheEndStopsTheWaitsOfOtherThreads) {
    AppEnvironment env;
    CApp app;
    CSqliteHelper other;
    ASSERT_TRUE(other.Open(env.UserDatabase(), SqliteOpenMode::ReadWrite));
    ASSERT_TRUE(other.Exec("begin exclusive"));
    std::atomic<bool> started{false};
    bool written = true;
    std::thread worker([&] {
        started = true;
        written = app.localDb->AddLatest(0x15, L"WS_S_7");
    });
    while (!started) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    app.ExitProgram();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CSqliteHelper::kBusyTimeoutMs / 2));
    EXPECT_FALSE(written);
    EXPECT_NE(env.LogText().find("database is locked; statement: insert into data_loc_latest"), std::string::npos)
        << env.LogText();
    ASSERT_TRUE(other.Rollback());
}

}  // namespace
