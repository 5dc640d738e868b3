// The kelo program as real processes in a home of their own: one instance per user,
// the command-line hand-over of a second start (by kelo alone, a small front before
// the box program), and the instance mutex after the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/input.h"
#include "platform/win32/threads.h"
#include "platform/win32/windows.h"
#include "tests/core/app_fixture.h"
#include "tests/programs/box_test_env.h"
#include "tests/programs/kelo_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros (None, Bool) would break the names of the headers above.
#include "tests/support/x_image_png.h"
#include "tests/support/x_tray_host.h"

namespace {

using kelo_test::KeloProcess;

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

class KeloInstanceTest : public ::testing::Test {
protected:
    std::string Log() const { return kelo_test::ReadFileBytes(home.ConfigHome() + "/Tarnel/log/zq.log"); }
    size_t Count(const std::string& text) const {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Waits (bounded) until the log holds text count times.
    bool WaitForLog(const std::string& text, size_t count = 1) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (Count(text) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // kelo copied into a folder of its own, without the box program beside it:
    // what it does there, it does alone.
    std::string LoneKelo() const {
        const std::string folder = home.root() + "/lone";
        mkdir(folder.c_str(), 0700);
        const std::string lone = folder + "/kelo";
        if (!kelo_test::WriteFileBytes(lone, kelo_test::ReadFileBytes(KELO_PROGRAM))) return "";
        chmod(lone.c_str(), 0755);
        return lone;
    }
    bool MutexIsFree() {
        const win::HANDLE mutex = win::CreateMutexW(nullptr, FALSE, L"RUVudadave");
        const bool free = mutex != nullptr && win::GetLastError() != win::ERROR_ALREADY_EXISTS;
        if (mutex != nullptr) win::CloseHandle(mutex);
        return free;
    }
    // Once kelo has ended. A child it was starting as it ended holds the lock file
    // (as every file) from its start until it becomes its own program, which on a
    // busy machine may come a little after kelo's end.
    bool MutexBecomesFree() {
        return kelo_test::WaitFor([&] { return MutexIsFree(); }, 10);
    }

    kelo_test::TestHome home;
};

TEST_F(KeloInstanceTest, ASecondStartWithoutArgumentOrWithADashShowsTheFirstsBox) {
    KeloProcess first({});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    EXPECT_FALSE(MutexIsFree());
    EXPECT_EQ(KeloProcess({}).Wait(), 0);
    EXPECT_EQ(KeloProcess({"-x"}).Wait(), 0);
    EXPECT_EQ(Count("Show request from another instance"), 2u);
    EXPECT_EQ(Count("[INFO ] Started"), 1u);  // the second starts went no further
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
}

// The plug-ins load before the box names its log: what their loading says still
// reaches the log, ahead of the start, with the file as the user knows it.
TEST_F(KeloInstanceTest, APlugInRefusedAtTheStartIsInTheLog) {
    kelo_test::MakeDirs(home.ConfigHome() + "/Tarnel/plugin");
    kelo_test::WriteFileBytes(home.ConfigHome() + "/Tarnel/plugin/bad.sou", "{\"id\": \"P_1\", \"name\": [5]}");
    KeloProcess first({});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    const std::string log = Log();
    const size_t refused =
        log.find("[ERROR] Plug-in file with a field that is not text skipped: ~/.config/Tarnel/plugin/bad.sou\r\n");
    EXPECT_NE(refused, std::string::npos) << log;
    EXPECT_LT(refused, log.find("[INFO ] Started"));
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(KeloInstanceTest, ASecondStartIsHandedOverByKeloAloneWithNoneOfTheBoxsLibraries) {
    KeloProcess first({});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    // The first start became the box program in its own process, so that what is
    // sent to the process (a signal, a kill) reaches the box.
    EXPECT_EQ(RealPath("/proc/" + std::to_string(first.Pid()) + "/exe"), RealPath(KELO_BOX_PROGRAM));

    const std::string lone = LoneKelo();
    ASSERT_FALSE(lone.empty());
    const std::string loads = home.root() + "/loads";
    const struct {
        std::vector<std::string> arguments;
        const char* logged;  // what the running box logs on it
    } starts[] = {
        {{}, "Show request from another instance"},
        {{"-x"}, "Show request from another instance"},
        {{"quit"}, "Quit request 0 [quit]"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.arguments.empty() ? "" : start.arguments[0]);
        const size_t before = Count(start.logged);
        int pid = 0;
        {
            // The loader reports every library it maps into a file of its own.
            kelo_test::ScopedEnv debug("LD_DEBUG", "libs");
            kelo_test::ScopedEnv output("LD_DEBUG_OUTPUT", loads);
            kelo_test::ChildProcess second(lone, start.arguments);
            ASSERT_TRUE(second.Started());
            pid = second.Pid();
            EXPECT_EQ(second.Wait(), 0);
        }
        EXPECT_EQ(Count(start.logged), before + 1);
        const std::string loaded = kelo_test::ReadFileBytes(loads + "." + std::to_string(pid));
        EXPECT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
        for (const char* library : {"libX11", "libcairo", "libpango", "libfontconfig", "libsqlite3", "libcurl"})
            EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    }
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(Count("Show request from another instance"), 2u);
    EXPECT_EQ(Count("[INFO ] Started"), 1u);

    // With no box running, kelo becomes the box program beside it: alone it cannot.
    kelo_test::ChildProcess alone(lone, {});
    EXPECT_EQ(alone.Wait(), 1);
    EXPECT_EQ(Count("[INFO ] Started"), 1u);
}

TEST_F(KeloInstanceTest, AStartWithAWordMakesTheFirstQuitAndOnlyTheQuotedPartIsSent) {
    KeloProcess first({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    EXPECT_EQ(KeloProcess({"my word", "more"}).Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(Count("Quit request 0 [my word]"), 1u);
    EXPECT_TRUE(MutexBecomesFree());
}

TEST_F(KeloInstanceTest, AnArgumentThatIsNotUtf8StillCountsAsAQuitRequest) {
    KeloProcess first({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    EXPECT_EQ(KeloProcess({"\xffquit"}).Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(Count("Show request from another instance"), 0u);
    EXPECT_TRUE(MutexBecomesFree());
    // Without another instance it starts and ends at once.
    EXPECT_EQ(KeloProcess({"\xfe\xff"}).Wait(), 0);
    EXPECT_EQ(Count("[INFO ] Started"), 2u);
    EXPECT_TRUE(MutexBecomesFree());
}

TEST_F(KeloInstanceTest, AFirstStartWithAWordStartsAndEndsAtOnce) {
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(Count("[INFO ] Started"), 1u);
    EXPECT_EQ(Count("Quit request 0 [quit]"), 1u);
    EXPECT_TRUE(MutexBecomesFree());
}

TEST_F(KeloInstanceTest, TheMutexIsFreeAfterAKillAndTheNextStartIsAFirstInstance) {
    {
        KeloProcess first({});
        ASSERT_TRUE(WaitForLog("[INFO ] Started"));
        first.Kill();
    }
    EXPECT_TRUE(MutexBecomesFree());
    KeloProcess next({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started", 2));
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(next.Wait(), 0);
}

// A logout, a shutdown or a closed terminal ends kelo as a session end does: the
// settings are saved and the program leaves through its normal exit.
TEST_F(KeloInstanceTest, TermAndHangUpEndTheSessionWithTheSettingsSaved) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string settings = home.ConfigHome() + "/Tarnel/user/default.zq";
        KeloProcess first({});
        ASSERT_TRUE(WaitForLog("[INFO ] Started", sig == SIGTERM ? 1 : 2));
        std::remove(settings.c_str());
        ASSERT_EQ(kill(first.Pid(), sig), 0);
        EXPECT_EQ(first.Wait(30), 0);
        EXPECT_TRUE(kelo_test::FileExists(settings));
        EXPECT_TRUE(MutexBecomesFree());
    }
}

// A hot key that another program holds is told by a notice at the start. The
// notice still open ends with the program, whether the quit command or the
// session's end ends it, and the settings are still saved (a sanitizer build
// fails the exit on anything of the notice left unfreed).
TEST_F(KeloInstanceTest, AnOpenNoticeOfATakenHotKeyEndsWithTheProgram) {
    const win::HWND other = MakeOtherWindow(0, 600);
    ASSERT_TRUE(win::RegisterHotKey(other, 1, win::MOD_ALT, 0));
    const std::string settings = home.ConfigHome() + "/Tarnel/user/default.zq";
    size_t started = 0;
    for (bool byCommand : {true, false}) {
        SCOPED_TRACE(byCommand ? "quit command" : "session end");
        KeloProcess first({});
        ASSERT_TRUE(WaitForLog("[INFO ] Started", ++started));
        EXPECT_NE(win::FindWindowW(L"ConfirmDlg", nullptr), nullptr);
        std::remove(settings.c_str());
        if (byCommand)
            EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
        else
            ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
        EXPECT_EQ(first.Wait(30), 0);
        EXPECT_TRUE(kelo_test::FileExists(settings));
        EXPECT_TRUE(MutexBecomesFree());
    }
    win::DestroyWindow(other);
}

// The windows that the box opens and that end only on their own close, opened
// from the tray menu on a real display and still open when the program ends, end
// with it, whether the quit command or the session's end ends it (a sanitizer
// build fails the exit on anything of them left unfreed), and what their end
// saves is saved: the user panel's place.
TEST_F(KeloInstanceTest, TheWindowsOpenFromTheTrayEndWithTheProgram) {
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(xvfb.Name().c_str()), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    Display* dpy = display.get();
    const Window root = DefaultRootWindow(dpy);
    kelo_test::XTrayHost tray(dpy);
    // The menu opens at the pointer on the icon; its rows are 26 pixels high (登录/注册,
    // 用户面板, 帮助, 设置, 关于柯洛, 退出), the help row's submenu (帮助指南, 反馈)
    // beside it, level with that row.
    constexpr int kIconX = 500, kIconY = 10, kMenuX = kIconX + 12, kMenuY = kIconY + 12;
    auto row = [](int i) { return std::pair{kMenuX + 60, kMenuY + 26 * i + 13}; };
    const std::pair<int, int> feedbackRow{kMenuX + 121 + 30, kMenuY + 2 * 26 + 26 + 13};
    const struct {
        const char* what;
        const char* windowClass;  // the window open at the end
        std::vector<std::pair<int, int>> moves;  // the pointer's way through the menu
        bool click;                               // at the last place
    } cases[] = {
        {"tray menu", "TrayMenu", {}, false},
        {"help submenu", "TrayMenu", {row(2)}, false},
        {"user panel", "UserSettingWnd", {row(1)}, true},
        {"settings", "SettingWnd", {row(3)}, true},
        {"about", "About", {row(4)}, true},
        {"feedback", "CFeedbackWnd", {row(2), feedbackRow}, true},
    };
    const std::string settings = home.ConfigHome() + "/Tarnel/user/default.zq";
    size_t started = 0;
    for (const auto& c : cases) {
        for (bool byCommand : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (byCommand ? ", quit command" : ", session end"));
            std::remove(settings.c_str());
            KeloProcess kelo({});
            ASSERT_TRUE(WaitForLog("[INFO ] Started", ++started));
            ASSERT_TRUE(tray.DockIconAt(kIconX, kIconY));
            ASSERT_EQ(kelo_test::RunProgram({"xdotool", "mousemove", std::to_string(kMenuX), std::to_string(kMenuY),
                                             "click", "3"}),
                      0);
            ASSERT_TRUE(kelo_test::WaitFor([&] { return kelo_test::FindTopLevelByClass(dpy, root, "TrayMenu", true); }));
            for (size_t i = 0; i < c.moves.size(); ++i) {
                std::vector<std::string> move = {"xdotool", "mousemove", std::to_string(c.moves[i].first),
                                                 std::to_string(c.moves[i].second)};
                const bool last = i + 1 == c.moves.size();
                if (last && c.click) move.insert(move.end(), {"click", "1"});
                ASSERT_EQ(kelo_test::RunProgram(move), 0);
                // A row passed over opens its submenu before the pointer goes on into it.
                if (!last || !c.click) {
                    ASSERT_TRUE(kelo_test::WaitFor([] {
                        return kelo_test::RunProgram({"sh", "-c",
                                                      "test $(xdotool search --onlyvisible --classname '^TrayMenu$' | "
                                                      "wc -l) -eq 2"}) == 0;
                    }));
                }
            }
            ASSERT_TRUE(
                kelo_test::WaitFor([&] { return kelo_test::FindTopLevelByClass(dpy, root, c.windowClass, true); }));
            if (byCommand)
                EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
            else
                ASSERT_EQ(kill(kelo.Pid(), SIGTERM), 0);
            EXPECT_EQ(kelo.Wait(30), 0);
            // The panel's place is saved as it ends (the shipped settings hold none).
            auto saved = kelo_test::AppEnvironment::ReadZq(settings);
            ASSERT_TRUE(saved.count(L"USERSETTING_SIZE_LEFT"));
            if (std::string(c.windowClass) == "UserSettingWnd") {
                EXPECT_NE(saved[L"USERSETTING_SIZE_LEFT"], L"0");
            }
            EXPECT_TRUE(MutexBecomesFree());
        }
    }
}

TEST_F(KeloInstanceTest, InterruptQuitsAsTheQuitCommandDoes) {
    KeloProcess first({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    ASSERT_EQ(kill(first.Pid(), SIGINT), 0);
    EXPECT_EQ(first.Wait(30), 0);
    EXPECT_EQ(Count("Quit request 0 []"), 1u);
    EXPECT_TRUE(MutexBecomesFree());
}

// Another program of the session that looks for windows all through the box's
// start (a second start, an installer) never makes it lose its name: the started
// box is found and takes a quit. Its socket is slow to listen here, so that the
// looks meet it between its binding and its listening.
TEST_F(KeloInstanceTest, ABoxLookedForAllThroughItsStartIsFoundOnceStartedAndTakesAQuit) {
    std::unique_ptr<KeloProcess> first;
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        kelo_test::ScopedEnv preload("LD_PRELOAD", KELO_TEST_BIN_DIR "/slow_listen_preload.so");
        // A sanitizer's run time is then no longer the first library of the box.
        kelo_test::ScopedEnv order("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
        first = std::make_unique<KeloProcess>(std::vector<std::string>{});
    }
    ASSERT_TRUE(first->Started());
    std::atomic<bool> started{false};
    std::thread looking([&] {
        while (!started) {
            win::FindWindowW(L"BoxWnd", nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool logged = WaitForLog("[INFO ] Started");
    started = true;
    looking.join();
    ASSERT_TRUE(logged);
    EXPECT_NE(win::FindWindowW(L"BoxWnd", nullptr), nullptr);
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(first->Wait(), 0);
    EXPECT_EQ(Count("Quit request 0 [quit]"), 1u);
    EXPECT_TRUE(MutexBecomesFree());
}

// One session, one kelo: a start with another runtime folder or on another
// display is a session of its own. It runs its own kelo, and what it is told to
// do there (show, quit) never reaches the first one.
TEST_F(KeloInstanceTest, AStartInAnotherSessionRunsItsOwnKeloAndNeverReachesTheFirst) {
    KeloProcess first({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started"));
    const std::string otherRuntime = home.root() + "/run2";
    ASSERT_EQ(mkdir(otherRuntime.c_str(), 0700), 0);
    struct Session {
        const char* runtime;
        const char* display;  // one no server answers: the program keeps to the headless desktop
    } sessions[] = {{otherRuntime.c_str(), nullptr}, {nullptr, ":89.0"}, {otherRuntime.c_str(), ":89"}};
    size_t started = 1, quits = 0;
    for (const Session& s : sessions) {
        SCOPED_TRACE(std::string(s.runtime ? s.runtime : "") + " " + (s.display ? s.display : ""));
        std::unique_ptr<kelo_test::ScopedEnv> runtime, display;
        if (s.runtime) runtime = std::make_unique<kelo_test::ScopedEnv>("XDG_RUNTIME_DIR", s.runtime);
        if (s.display) display = std::make_unique<kelo_test::ScopedEnv>("DISPLAY", s.display);
        KeloProcess other({});
        ASSERT_TRUE(WaitForLog("[INFO ] Started", ++started));
        EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
        EXPECT_EQ(other.Wait(), 0);
        EXPECT_EQ(Count("Quit request 0 [quit]"), ++quits);
        EXPECT_EQ(Count("Show request from another instance"), 0u);
    }
    EXPECT_FALSE(MutexIsFree());  // the first one still runs
    EXPECT_EQ(KeloProcess({}).Wait(), 0);
    EXPECT_EQ(Count("Show request from another instance"), 1u);
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(KeloInstanceTest, AStartWhoseLockCannotBeMadeLogsWhyAndEnds) {
    // Something that is not a folder stands where the lock files go: the runtime
    // folder's, and the application-data folder's that stand in for it.
    ASSERT_TRUE(kelo_test::WriteFileBytes(home.RuntimeDir() + "/kelo", "not a folder"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(home.ConfigHome() + "/kelo-locks", "not a folder"));
    EXPECT_EQ(KeloProcess({}).Wait(), 0);
    EXPECT_EQ(Count("[ERROR] The instance lock cannot be made, so this start ends: "), 1u);
    EXPECT_EQ(Count("kelo-locks"), 1u);
    EXPECT_EQ(Count("[INFO ] Started"), 0u);
}

// A runtime folder that another user made first does not stop the start: the
// lock goes below the application-data folder instead.
TEST_F(KeloInstanceTest, ARuntimeFolderOfAnotherUserDoesNotStopTheStart) {
    if (getuid() != 0) GTEST_SKIP() << "needs to make a folder as another user";
    const std::string taken = home.RuntimeDir() + "/kelo";
    mkdir(taken.c_str(), 0700);
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
    KeloProcess first({});
    EXPECT_TRUE(WaitForLog("[INFO ] Started"));
    first.Kill();
    ASSERT_EQ(chown(taken.c_str(), getuid(), getgid()), 0);
}

}  // namespace

namespace {

// One memo row read straight from the per-user database.
struct StoredMemo {
    int rows = 0;
    std::string id, text;
    int left = 0, top = 0, right = 0, bottom = 0;
    long long rowid = 0;
};

// Every memo row, by id.
std::map<std::string, StoredMemo> ReadMemoRows(const std::string& dbPath) {
    std::map<std::string, StoredMemo> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select ZQ_ID, ZQ_SAVE_TEXT, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, rowid from ZQ_MEMO",
                       -1, &st, nullptr);
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
        StoredMemo row;
        row.rows = 1;
        row.id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        row.text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        row.left = sqlite3_column_int(st, 2);
        row.top = sqlite3_column_int(st, 3);
        row.right = sqlite3_column_int(st, 4);
        row.bottom = sqlite3_column_int(st, 5);
        row.rowid = sqlite3_column_int64(st, 6);
        out[row.id] = row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The one memo row (the last one read) with the number of rows.
StoredMemo ReadMemos(const std::string& dbPath) {
    StoredMemo out;
    for (const auto& [id, row] : ReadMemoRows(dbPath)) out = row;
    out.rows = static_cast<int>(ReadMemoRows(dbPath).size());
    return out;
}

bool Exec(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(dbPath.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A stored memo comes back at the next start and is written again from its window
// when kelo ends, twice in a row: its row, id, text and place survive real restarts.
TEST_F(KeloInstanceTest, AMemoSurvivesRealRestarts) {
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);  // the first start makes the user's database
    const std::string dbPath = home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite";
    ASSERT_TRUE(Exec(dbPath,
                     "insert into ZQ_MEMO (ZQ_ID, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, ZQ_BOOL_HEAD, "
                     "ZQ_BOOL_SET, ZQ_SAVE_TEXT) values ('0123456789ABCDEF0123456789ABCDEF', 300, 200, 500, 400, 0, 0, "
                     "'买牛奶 <b>&amp; ''quoted''')"));
    for (int run = 0; run < 2; ++run) {
        // The row is written anew (a new row number) only by a memo window that was restored.
        ASSERT_TRUE(Exec(dbPath, "update ZQ_MEMO set rowid = 77"));
        KeloProcess kelo({});
        ASSERT_TRUE(WaitForLog("[INFO ] Started", static_cast<size_t>(run) + 2));
        EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
        EXPECT_EQ(kelo.Wait(), 0);
        const StoredMemo memo = ReadMemos(dbPath);
        EXPECT_EQ(memo.rows, 1);
        EXPECT_NE(memo.rowid, 77);
        EXPECT_EQ(memo.id, "0123456789ABCDEF0123456789ABCDEF");
        EXPECT_EQ(memo.text, "买牛奶 <b>&amp; 'quoted'");
        EXPECT_EQ(memo.left, 300);
        EXPECT_EQ(memo.top, 200);
        EXPECT_EQ(memo.right, 500);
    }
}

// Two memos typed into in turn, the second within the first's pause, on a real
// display with real keys: each is written on its own pause, so both edits are in the
// database when kelo is killed after the last save.
TEST_F(KeloInstanceTest, TwoMemosTypedInTurnAreBothSavedBeforeAKill) {
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    const std::string dbPath = home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite";
    const char* ids[] = {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"};
    for (int i = 0; i < 2; ++i) {
        const int left = 300 + 300 * i;
        ASSERT_TRUE(Exec(dbPath, "insert into ZQ_MEMO (ZQ_ID, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, "
                                 "ZQ_BOOL_HEAD, ZQ_BOOL_SET, ZQ_SAVE_TEXT) values ('" +
                                     std::string(ids[i]) + "', " + std::to_string(left) + ", 200, " +
                                     std::to_string(left + 181) + ", 400, 0, 0, '')"));
    }
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started());
    KeloProcess kelo({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started", 2));
    ASSERT_TRUE(kelo_test::WaitFor([] {
        return kelo_test::RunProgram(
                   {"sh", "-c", "test $(xdotool search --onlyvisible --classname '^memo$' | wc -l) -eq 2"}) == 0;
    }));
    // Into the first memo's text, then at once into the second's, each typed right
    // after its click: a busy kelo reads the click and the keys together, and the
    // keys still go to the memo clicked.
    for (const auto& [x, text] : {std::pair{390, "first"}, std::pair{690, "second"}}) {
        ASSERT_EQ(kelo_test::RunProgram({"xdotool", "mousemove", std::to_string(x), "300", "click", "1"}), 0);
        ASSERT_EQ(kelo_test::RunProgram({"xdotool", "type", "--delay", "20", text}), 0);
    }
    // The second memo's save comes after the first's would have.
    EXPECT_TRUE(kelo_test::WaitFor([&] { return ReadMemoRows(dbPath)[ids[1]].text == "second"; }, 20));
    kelo.Kill();
    auto rows = ReadMemoRows(dbPath);
    EXPECT_EQ(rows[ids[1]].text, "second");
    EXPECT_EQ(rows[ids[0]].text, "first");
    // Written with the size they were stored with.
    for (const char* id : ids) EXPECT_EQ(rows[id].bottom - rows[id].top, 200) << id;
}

// How many pixels of the rectangle (root coordinates) are dark: text drawn on a
// memo's pale background.
int DarkPixels(Display* dpy, int x, int y, int width, int height) {
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    int dark = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(image, column, row);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60) ++dark;
        }
    }
    XDestroyImage(image);
    return dark;
}

// A memo typed into and quit at once, on a real display with real keys: its typing
// save still waits out its pause when the quit comes, and the exit writes the memo
// itself, so what was typed is kept.
TEST_F(KeloInstanceTest, AMemoTypedIntoAndQuitAtOnceKeepsItsText) {
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    const std::string dbPath = home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite";
    const std::string id = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC";
    ASSERT_TRUE(Exec(dbPath, "insert into ZQ_MEMO (ZQ_ID, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, "
                             "ZQ_BOOL_HEAD, ZQ_BOOL_SET, ZQ_SAVE_TEXT) values ('" +
                                 id + "', 300, 200, 481, 400, 0, 0, '')"));
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started());
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    KeloProcess kelo({});
    ASSERT_TRUE(WaitForLog("[INFO ] Started", 2));
    ASSERT_TRUE(kelo_test::WaitFor([] {
        return kelo_test::RunProgram(
                   {"sh", "-c", "test $(xdotool search --onlyvisible --classname '^memo$' | wc -l) -eq 1"}) == 0;
    }));
    // The text area below the memo's title strip. One key: a caret there (a thin
    // line, about 20 dark pixels, shown or not) is told from its glyph (about 50).
    const int x = 305, y = 230, width = 170, height = 60;
    ASSERT_EQ(kelo_test::RunProgram({"xdotool", "mousemove", "390", "300", "click", "1"}), 0);
    const int before = DarkPixels(dpy, x, y, width, height);
    ASSERT_EQ(kelo_test::RunProgram({"xdotool", "type", "W"}), 0);
    // Quit as soon as the text shows, long before its save's pause is over.
    EXPECT_TRUE(kelo_test::WaitFor([&] { return DarkPixels(dpy, x, y, width, height) > before + 35; }, 20))
        << "the typed text never showed";
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(kelo.Wait(), 0);
    EXPECT_EQ(ReadMemoRows(dbPath)[id].text, "W");
    XCloseDisplay(dpy);
}

}  // namespace
