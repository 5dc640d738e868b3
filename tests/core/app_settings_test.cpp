// Settings application: the summon hot key, transparency, recent lists, main pages
// and saving.
#include "core/app.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <sstream>

#include "core/autostart.h"
#include "core/local_db.h"
#include "core/settings.h"
#include "core/thread_registry.h"
#include "platform/win32/input.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "tests/core/app_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"

namespace {

using kelo_test::AppEnvironment;
using kelo_test::TestBox;

// Runs a table of stored SHORT_KEY values through ChooseSummonHotKey. Five values map to
// HOTKEY_TOGGLE_BOX with a modifier and a key. Double Alt has an id of its own and key 0, and is
// also what 0 and an unknown value such as 12345 fall back to, so a summon key is chosen for those
// as well.
TEST(SummonHotKey, ChosenFromShortKey) {
    struct Case {
        int shortKey;
        int id;
        unsigned modifiers;
        unsigned key;
    };
    const Case cases[] = {
        {SHORT_KEY_DOUBLE_ALT, HOTKEY_DOUBLE_ALT, win::MOD_ALT, 0},
        {SHORT_KEY_ALT_SPACE, HOTKEY_TOGGLE_BOX, win::MOD_ALT, win::VK_SPACE},
        {SHORT_KEY_ALT_Q, HOTKEY_TOGGLE_BOX, win::MOD_ALT, 'Q'},
        {SHORT_KEY_ALT_X, HOTKEY_TOGGLE_BOX, win::MOD_ALT, 'X'},
        {SHORT_KEY_ALT_BACKQUOTE, HOTKEY_TOGGLE_BOX, win::MOD_ALT, 0xC0},
        {SHORT_KEY_CTRL_Q, HOTKEY_TOGGLE_BOX, win::MOD_CONTROL, 'Q'},
        {0, HOTKEY_DOUBLE_ALT, win::MOD_ALT, 0},  // the key is missing
        {12345, HOTKEY_DOUBLE_ALT, win::MOD_ALT, 0},
    };
    for (const Case& c : cases) {
        const SummonHotKey chosen = ChooseSummonHotKey(c.shortKey);
        EXPECT_EQ(chosen.id, c.id) << c.shortKey;
        EXPECT_EQ(chosen.modifiers, c.modifiers) << c.shortKey;
        EXPECT_EQ(chosen.virtualKey, c.key) << c.shortKey;
    }
}

// Each test builds its own CApp as a local, so the app is destroyed before these members. That
// order matters because mainWindow is set to the address of box, which must outlive the app.
class AppSettingsTest : public ::testing::Test {
protected:
    AppEnvironment env;
    TestBox box;
};

TEST_F(AppSettingsTest, ApplyingTheSettingsRegistersTheChosenHotKeyOnTheBox) {
    CApp app;
    app.mainWindow = &box;
    app.GetSettings().SetInt(L"SHORT_KEY", SHORT_KEY_CTRL_Q);
    app.ApplySettings();
    // Ctrl+Q is now the box's: nobody else can have it, and re-applying moves it.
    TestBox other;
    // The refused registration is the probe: a second window asks for the same combination, and
    // the failure shows that the box holds it.
    EXPECT_FALSE(win::RegisterHotKey(other.GetHWND(), 1, win::MOD_CONTROL, 'Q'));
    app.GetSettings().SetInt(L"SHORT_KEY", SHORT_KEY_ALT_X);
    app.RegisterSummonHotKey(SHORT_KEY_ALT_X);
    // This succeeds only if the move to Alt+X gave Ctrl+Q back; a box that merely added the new
    // key would still hold the old one.
    EXPECT_TRUE(win::RegisterHotKey(other.GetHWND(), 1, win::MOD_CONTROL, 'Q'));
    EXPECT_FALSE(win::RegisterHotKey(other.GetHWND(), 2, win::MOD_ALT, 'X'));
    // confirmId stays 0 as long as the box has been asked to show no notice, so neither
    // registration was reported as taken.
    EXPECT_EQ(box.confirmId, 0);
    // Both combinations that are still held are released here, so that a later test in this
    // process does not find them taken. Id 2 was refused above and needs no release.
    win::UnregisterHotKey(other.GetHWND(), 1);
    win::UnregisterHotKey(box.GetHWND(), HOTKEY_TOGGLE_BOX);
}

TEST_F(AppSettingsTest, ATakenHotKeyIsLoggedAndNoticedAndTheProgramRunsOn) {
    TestBox other;
    // The other window takes Alt+Q first, so the app's own attempt has to fail.
    ASSERT_TRUE(win::RegisterHotKey(other.GetHWND(), 7, win::MOD_ALT, 'Q'));
    CApp app;
    app.mainWindow = &box;
    app.RegisterSummonHotKey(SHORT_KEY_ALT_Q);
    EXPECT_EQ(box.confirmId, CONFIRM_ID_HOTKEY_TAKEN);
    EXPECT_NE(env.LogText().find("[WARN ] "), std::string::npos);
    win::UnregisterHotKey(other.GetHWND(), 7);
}

TEST_F(AppSettingsTest, TransparencyIsAPercentageClampedToItsRange) {
    // The result is percent * 255 / 100 with the fraction dropped: 50 gives 12750 / 100 = 127, not
    // 128. Values above 100 count as 100 and negative ones as 0, so the result always fits the
    // range 0 to 255.
    const std::pair<int, int> cases[] = {{100, 255}, {50, 127}, {0, 0}, {101, 255}, {250, 255}, {-5, 0}};
    for (const auto& [percent, alpha] : cases) EXPECT_EQ(CApp::TransparencyToAlpha(percent), alpha) << percent;
    CApp app;
    app.mainWindow = &box;
    // 101 is out of range on purpose: the clamp has to hold on the way from the stored setting to
    // the box too, not just in the helper function.
    app.GetSettings().SetInt(L"BOX_TRANSPARENT", 101);
    app.GetSettings().SetInt(L"BOX_BORDER_COLOR", 3);
    app.GetSettings().SetInt(L"BOX_BORDERWIDTH", 2);
    app.ApplySettings();
    EXPECT_EQ(box.alpha, 255);
    EXPECT_EQ(box.skin, 3);
    EXPECT_EQ(box.border, 2);
    // ApplySettings registers the summon hot key besides setting the look of the box, so it is
    // released here as well.
    win::UnregisterHotKey(box.GetHWND(), HOTKEY_DOUBLE_ALT);
}

TEST_F(AppSettingsTest, StoredRowsFillTheRecentListsNewestFirst) {
    { CApp first; }  // makes the user database
    {
        // The scope ends this database object before the app under test is built, so the app
        // starts with the three rows already stored.
        CLocalDb db(win::ToWindowsPath(env.UserDatabase()));
        db.AddLatest(10, L"a");
        db.AddLatest(10, L"b");
        db.AddLatest(0x15, L"WS_S_1");
    }
    CApp app;
    app.ApplySettings();
    app.recentInputs.ResetWalk();
    ASSERT_TRUE(app.recentInputs.HasNext());
    // The walk hands out a before b, the order in which the rows were added.
    EXPECT_EQ(app.recentInputs.Next(), L"a");
    EXPECT_EQ(app.recentInputs.Next(), L"b");
    app.recentHistory.ResetWalk();
    ASSERT_TRUE(app.recentHistory.HasNext());
    // Rows of type 0x15 go to the history list instead of the inputs, and the type travels with
    // the text: the entry is the character 0x15, then "@", then "WS_S_1".
    EXPECT_EQ(app.recentHistory.Next(), std::wstring(1, wchar_t(0x15)) + L"@WS_S_1");
}

// A stand-in for the desktop's xdg-settings: script runs in place of it; bin is put first on PATH.
class DesktopBrowserTest : public AppSettingsTest {
protected:
    void SetUp() override {
        kelo_test::MakeDirs(bin);
        kelo_test::MakeDirs(env.home().DataHome() + "/applications");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        kelo_test::WriteFileBytes(env.home().DataHome() + "/applications/reported.desktop",
                                  "[Desktop Entry]\nType=Application\nName=R\nExec=" + bin + "/browse %u\n");
    }
    // Call it before FindDefaultBrowser, which would otherwise not meet the script. The file needs
    // its execute bit to be run from PATH.
    void StandIn(const std::string& script) {
        ASSERT_TRUE(kelo_test::WriteFileBytes(bin + "/xdg-settings", "#!/bin/sh\n" + script));
        ASSERT_EQ(chmod((bin + "/xdg-settings").c_str(), 0755), 0);
    }
    // A process that has ended (a zombie of it no longer runs).
    static bool Ended(pid_t pid) {
        // Signal 0 delivers nothing and only checks that the process exists. ESRCH alone means it
        // is gone; a refusal for lack of rights still means it exists.
        if (kill(pid, 0) != 0) return errno == ESRCH;
        const std::string stat = kelo_test::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
        // The line reads "pid (name) state ...", and the name may itself hold spaces or brackets,
        // so the last bracket is the one to count from. In "123 (cat) Z 1" it is at index 8 and
        // the state at index 10.
        const size_t paren = stat.rfind(')');
        // No bracket means the file could not be read: the process went away after the check
        // above, so it counts as ended.
        return paren == std::string::npos || (paren + 2 < stat.size() && stat[paren + 2] == 'Z');
    }

    const std::string bin = env.home().Home() + "/bin";
    const std::string fifo = env.home().Home() + "/pipe";
    const std::string asked = env.home().Home() + "/asked";
    // Must stay declared below bin, whose value it uses, as members are initialised in that order.
    // The system folders remain on the path because the scripts call cat and mv.
    kelo_test::ScopedEnv path{"PATH", bin + ":/usr/bin:/bin"};
};

// A helper of the desktop's that waits on a named pipe (as its grep does when
// one lies among the entries) neither holds up the UI thread nor the registry,
// and is ended, with what it started, once its time is up.
TEST_F(DesktopBrowserTest, AHangingHelperIsNotWaitedForAndIsEndedAfterItsTime) {
    // The background cat blocks on opening the pipe, as nobody writes to it, and wait keeps the
    // shell alive with it. Both process ids go to a temporary file that is then renamed, so the
    // test never reads a half-written one.
    StandIn("cat '" + fifo + "' > /dev/null &\necho \"$$ $!\" > '" + asked + ".tmp'\nmv '" + asked + ".tmp' '" +
            asked + "'\nwait\n");
    // With the clock in the test's hands, the helper's time limit cannot run out during the real
    // waiting below; it passes only at the Advance call.
    win::ScopedManualClock clock;
    CApp app;
    // On the UI thread, as at start and on every settings change.
    std::future<void> asking = std::async(std::launch::async, [&] { app.FindDefaultBrowser(); });
    ASSERT_TRUE(kelo_test::WaitFor([&] { return kelo_test::FileExists(asked); })) << "the desktop was never asked";
    pid_t helper = 0, waiting = 0;
    std::istringstream(kelo_test::ReadFileBytes(asked)) >> helper >> waiting;
    // The ids stay 0 if the file could not be parsed, and kill with pid 0 would signal the test's
    // whole process group, so the test must stop here.
    ASSERT_GT(helper, 0);
    ASSERT_GT(waiting, 0);
    EXPECT_EQ(asking.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the UI thread waits";
    // The helper still runs, so the call returned without waiting for it and not because it had
    // ended.
    EXPECT_FALSE(Ended(helper));
    EXPECT_EQ(app.GetDefaultBrowser(), L"");
    std::future<void> registry = std::async(std::launch::async, [] { SetAutoStart(); });
    EXPECT_EQ(registry.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the registry waits for the desktop's helper";

    clock->Advance(60000);
    EXPECT_TRUE(kelo_test::WaitFor([&] { return Ended(helper) && Ended(waiting); })) << "the helper was not ended";
    EXPECT_EQ(app.GetDefaultBrowser(), L"");  // no answer
    // Whatever still waits is let go, so that the test ends.
    for (pid_t pid : {helper, waiting})
        if (!Ended(pid)) kill(pid, SIGKILL);
    asking.wait();
    registry.wait();
}

// An answer that comes late is still the browser pages are opened in.
TEST_F(DesktopBrowserTest, ALateAnswerIsTheDefaultBrowser) {
    // The marker file is made before the script blocks on the pipe, so the test can tell "asked
    // but not answered" from "not asked yet".
    StandIn(": > '" + asked + "'\nread line < '" + fifo + "'\necho reported.desktop\n");
    CApp app;
    app.FindDefaultBrowser();
    ASSERT_TRUE(kelo_test::WaitFor([&] { return kelo_test::FileExists(asked); }));
    EXPECT_EQ(app.GetDefaultBrowser(), L"");
    int writer = -1;  // once the helper reads the pipe
    // A non-blocking open for writing fails while no process has the pipe open for reading. The
    // marker file appears slightly before the script gets that far, hence the retries.
    ASSERT_TRUE(kelo_test::WaitFor([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    // The line break completes the script's read, after which it prints its answer.
    EXPECT_EQ(write(writer, "go\n", 3), 3);
    close(writer);
    const std::wstring browse = win::ToWindowsPath(bin + "/browse");
    EXPECT_TRUE(kelo_test::WaitFor([&] { return app.GetDefaultBrowser() == browse; }));
}

// The desktop's default found at an earlier start is not the user's choice: the
// desktop's current default is followed. A browser the user chose stays.
TEST_F(AppSettingsTest, ADefaultBrowserTheUserNeverChoseFollowsTheDesktop) {
    const std::string apps = env.home().DataHome() + "/applications", bin = env.home().Home() + "/bin";
    kelo_test::MakeDirs(apps);
    kelo_test::MakeDirs(bin);
    for (const char* name : {"old", "new"})
        kelo_test::WriteFileBytes(apps + "/" + name + ".desktop",
                                  std::string("[Desktop Entry]\nType=Application\nName=B\nExec=") + bin + "/" + name +
                                      " %u\n");
    // Rewrites the whole list, so the desktop has just one default for http at a time.
    auto desktopDefault = [&](const char* name) {
        kelo_test::WriteFileBytes(env.home().ConfigHome() + "/mimeapps.list",
                                  std::string("[Default Applications]\nx-scheme-handler/http=") + name + ".desktop;\n");
    };
    const std::wstring oldBrowser = win::ToWindowsPath(bin + "/old"), newBrowser = win::ToWindowsPath(bin + "/new");
    const std::wstring chosenBrowser = L"c:\\chosen\\browser.exe";
    desktopDefault("old");
    {
        // The first start finds the desktop's default and stores it with the browsers.
        CApp app;
        ASSERT_NE(app.localDb, nullptr);
        app.FindDefaultBrowser();
        // The search answers in the background, so the result is polled for.
        ASSERT_TRUE(kelo_test::WaitFor([&] { return app.GetDefaultBrowser() == oldBrowser; }));
        // Starts as the opposite of what is expected, so the check fails if the call leaves the
        // flag untouched. The last start below does the same with false.
        bool chosen = true;
        app.GetDefaultBrowser(&chosen);
        EXPECT_FALSE(chosen);
        // The flag is stored along with the path; it is what lets the next start tell a browser
        // that was merely found from one that was chosen.
        ASSERT_TRUE(app.localDb->SaveBrowsers(app.GetDefaultBrowser(), nullptr, nullptr, 0, chosen));
    }
    desktopDefault("new");
    {
        CApp app;
        app.FindDefaultBrowser();
        EXPECT_TRUE(kelo_test::WaitFor([&] { return app.GetDefaultBrowser() == newBrowser; }));
        // The user's choice in the chooser is kept as such.
        app.SetDefaultBrowser(chosenBrowser.c_str());
    }
    desktopDefault("old");
    CApp app;
    app.FindDefaultBrowser();
    bool chosen = false;
    EXPECT_EQ(app.GetDefaultBrowser(&chosen), chosenBrowser);
    EXPECT_TRUE(chosen);
    // Checked once more after the workers are stopped, since an answer that came in after the
    // first check could have replaced the choice.
    app.threadRegistry->StopAll();
    EXPECT_EQ(app.GetDefaultBrowser(), chosenBrowser);
}

TEST_F(AppSettingsTest, TheMainPageFollowsIsDefaultMainPage) {
    CApp app;
    app.ApplySettings();
    EXPECT_EQ(app.GetMainPage(), L"https://main.example/");
    app.GetSettings().SetInt(L"ISDEFAULT_MAIN_PAGE", 1);
    EXPECT_EQ(app.GetMainPage(), L"");  // the stored static page is not taken: only one the server pushes
    // With the setting at 1 the page comes from this member, which is empty until it is filled,
    // hence the empty result just before.
    app.staticMainPage = L"https://pushed.example/";
    EXPECT_EQ(app.GetMainPage(), L"https://pushed.example/");
}

TEST(WebChannel, AnEmptyCurrentChannelSelectsTheDefaultOneAndTheBoxShowsIt) {
    AppEnvironment env;
    env.WriteProgramDefaults({
        {L"SHORT_KEY", L"65569"},
        {L"WEB_SHORT_DEFAULT",
         L"{\"seq\": 2, \"items\": [{\"id\": \"WS_S_3\", \"prompt\": \"bd\", \"name\": \"Baidu\", "
         L"\"class\": \"Baidu\", \"flag\": \"1\", \"api\": \"https://s.example/?q=%1\"}, "
         L"{\"id\": \"WS_S_5\", \"prompt\": \"gg\", \"name\": \"Google\", \"class\": \"Google\", "
         L"\"flag\": \"1\", \"api\": \"https://g.example/?q=%1\"}]}"},
    });
    TestBox box;
    CApp app;
    app.mainWindow = &box;
    // The lookup does more than read: with no current channel it settles on WS_S_3, writes it to
    // the settings and has the box show it, which is the first of the three events below.
    EXPECT_EQ(app.GetCurrentWebChannel(), L"WS_S_3");
    EXPECT_EQ(app.GetSettings().webShortCurrent, L"WS_S_3");
    EXPECT_TRUE(app.SetWebChannel(L"WS_S_5"));
    // An id that is not in the list is refused without any effect: the current channel stays
    // WS_S_5 and the box gets no event.
    EXPECT_FALSE(app.SetWebChannel(L"WS_S_9"));
    EXPECT_EQ(app.currentWebChannelId, L"WS_S_5");
    // An empty id is valid and means no channel; the box then shows mode 0 without an id.
    EXPECT_TRUE(app.SetWebChannel(L""));
    EXPECT_TRUE(app.currentWebChannelId.empty());
    EXPECT_EQ(box.Events(),
              (std::vector<std::string>{"mode icon 2 WS_S_3", "mode icon 2 WS_S_5", "mode icon 0"}));
    app.mainWindow = nullptr;
}

TEST_F(AppSettingsTest, AnUnknownChannelLeavesTheCurrentOneAlone) {
    CApp app;
    EXPECT_FALSE(app.SetWebChannel(L"NO_SUCH_CHANNEL"));
    EXPECT_TRUE(app.currentWebChannelId.empty());
    // Null is accepted just as the empty id is.
    EXPECT_TRUE(app.SetWebChannel(nullptr));
    EXPECT_TRUE(app.currentWebChannelId.empty());
}

TEST_F(AppSettingsTest, SavingUploadsOnlyForALoggedInUserAndOnlyWhenSomethingChanged) {
    CApp app;
    // Nothing has been changed yet, so this save has nothing to send.
    app.SaveSettings();
    EXPECT_TRUE(env.Sent().empty());
    app.GetSettings().SetInt(L"BOX_SIZE_TOP", 5);
    app.SaveSettings();
    EXPECT_TRUE(env.Sent().empty());  // saved, no user: no upload
    EXPECT_TRUE(kelo_test::FileExists(env.TarnelFolder() + "/user/default.zq"));
    app.loggedIn = true;
    app.userName = L"alice";
    // The value has to differ from the 5 saved above; otherwise nothing would have changed and no
    // upload would follow.
    app.GetSettings().SetInt(L"BOX_SIZE_TOP", 6);
    app.SaveSettings();
    const auto sent = env.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].className, L"SettingComm");
    EXPECT_EQ(sent[0].number, 0);  // an upload
    EXPECT_FALSE(sent[0].wait);
}

}  // namespace
