// The real kelo on a virtual X server with a window manager (openbox), used as a
// user would: typing after an Alt+Tab to another program and a click back, or
// after an Alt+F4 in the box (the window manager keeps the keyboard until Alt is
// released, so kelo never sees that release), reaches the box and a memo, and the
// double Alt still summons and hides the box; a right click anywhere on the box,
// also while it is being typed in, opens the user panel.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/programs/kelo_process.h"
#include "tests/support/child_process.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::Click;
using kelo_test::HoldsKeyboard;
using kelo_test::Place;
using kelo_test::RunProgram;
using kelo_test::WaitFor;

// The memos' texts as kelo stored them.
std::vector<std::string> StoredMemoTexts(const std::string& dbPath) {
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select ZQ_SAVE_TEXT from ZQ_MEMO", -1, &st, nullptr);
        while (st != nullptr && sqlite3_step(st) == SQLITE_ROW)
            if (const unsigned char* t = sqlite3_column_text(st, 0)) texts.emplace_back(reinterpret_cast<const char*>(t));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return texts;
}

bool Stored(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

class X11WindowSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox (tools/install-deps) is not installed";
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        // kelo's windows come and go while the test looks at them.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root = DefaultRootWindow(dpy);
        wm = std::make_unique<kelo_test::ChildProcess>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"});
        ASSERT_TRUE(wm->Started());
        ASSERT_TRUE(kelo_test::WaitForWindowManager(dpy, root));
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    // kelo's first start: the box, and its guide's first step beside it.
    void StartKelo() {
        kelo = std::make_unique<kelo_test::KeloProcess>(std::vector<std::string>{});
        ASSERT_TRUE(kelo->Started());
        ASSERT_TRUE(WaitFor([&] {
            box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true);
            return box && kelo_test::GuideStepShows(dpy, root);
        }));
        ASSERT_TRUE(Place(dpy, box, &boxX, &boxY, &boxW, &boxH));
    }
    void QuitKelo() {
        EXPECT_EQ(kelo_test::KeloProcess({"quit"}).Wait(30), 0);
        EXPECT_EQ(kelo->Wait(30), 0);
    }
    bool Viewable(Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    // A click into the box's edit, passed on to the box, and the box has the keyboard.
    bool ClickIntoTheBox() {
        return kelo_test::ClickPassedOn(dpy, root, boxX + 140, boxY + boxH / 2, 1) &&
               WaitFor([&] { return HoldsKeyboard(dpy, box); });
    }
    static bool Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> all = {"xdotool", "key", "--delay", "40"};
        all.insert(all.end(), keys.begin(), keys.end());
        return RunProgram(all) == 0;
    }
    bool AltTab() { return kelo_test::AltTab(dpy, root); }
    static bool Type(const std::string& text) { return RunProgram({"xdotool", "type", "--delay", "40", text}) == 0; }
    void Screen(const std::string& png) {
        XImage* img = XGetImage(dpy, root, 0, 0, 1600, 900, AllPlanes, ZPixmap);
        kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/" + png);
        if (img) XDestroyImage(img);
    }

    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb{1600, 900};
    Display* dpy = nullptr;
    Window root = 0;
    std::unique_ptr<kelo_test::ChildProcess> wm;
    std::unique_ptr<kelo_test::KeloProcess> kelo;
    Window box = 0;
    int boxX = 0, boxY = 0, boxW = 0, boxH = 0;
};

TEST_F(X11WindowSwitchTest, TypingAfterAnAltTabOrAnAltF4ReachesTheBoxAndAMemo) {
    StartKelo();
    // Another program's window to switch to.
    const Window other = kelo_test::ShowOtherProgramsWindow(dpy, root, 80, 400);
    ASSERT_NE(other, 0u);

    // Alt+Tab away from the box and a click back: the keyword and text typed open
    // a memo holding the text.
    ASSERT_TRUE(ClickIntoTheBox());
    ASSERT_TRUE(AltTab());
    ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, other); }));
    ASSERT_TRUE(ClickIntoTheBox());
    ASSERT_TRUE(Type("bq hello"));
    ASSERT_TRUE(Keys({"Return"}));
    Window memo = 0;
    EXPECT_TRUE(WaitFor([&] { return (memo = kelo_test::FindByClassDeep(dpy, root, "memo")) != 0; }));
    Screen("x11_switch_box_typed.png");
    ASSERT_NE(memo, 0u);

    // The memo: typed into after an Alt+Tab away from it and a click back at its
    // text's end.
    int memoX = 0, memoY = 0, memoW = 0, memoH = 0;
    ASSERT_TRUE(Place(dpy, memo, &memoX, &memoY, &memoW, &memoH));
    ASSERT_TRUE(kelo_test::ClickPassedOn(dpy, root, memoX + memoW - 20, memoY + memoH - 20, 1));
    ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, memo); }));
    ASSERT_TRUE(AltTab());
    ASSERT_TRUE(WaitFor([&] { return !HoldsKeyboard(dpy, memo); }));
    // Not where the first click was: a second one there could be a double click,
    // which selects the whole text.
    ASSERT_TRUE(kelo_test::ClickPassedOn(dpy, root, memoX + memoW - 40, memoY + memoH - 30, 1));
    ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, memo); }));
    ASSERT_TRUE(Type(" world"));
    const std::string db = home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite";
    EXPECT_TRUE(WaitFor([&] { return Stored(StoredMemoTexts(db), "hello world"); }));
    Screen("x11_switch_memo_typed.png");

    // Alt+F4 in the box: the window manager holds the keyboard for the chord; the
    // box still takes the typing after it.
    ASSERT_TRUE(ClickIntoTheBox());
    ASSERT_TRUE(Keys({"alt+F4"}));
    ASSERT_TRUE(WaitFor([&] { return Viewable(box) && HoldsKeyboard(dpy, box); }));
    ASSERT_TRUE(Keys({"ctrl+a", "BackSpace"}));
    ASSERT_TRUE(Type("bq again"));
    ASSERT_TRUE(Keys({"Return"}));
    EXPECT_TRUE(WaitFor([&] { return Stored(StoredMemoTexts(db), "again"); }));
    Screen("x11_switch_alt_f4_typed.png");

    // The double Alt, seen through the same switches, still hides and summons it.
    ASSERT_TRUE(ClickIntoTheBox());
    ASSERT_TRUE(Keys({"alt", "alt"}));
    EXPECT_TRUE(WaitFor([&] { return !Viewable(box); }));
    ASSERT_TRUE(Keys({"alt", "alt"}));
    EXPECT_TRUE(WaitFor([&] { return Viewable(box) && HoldsKeyboard(dpy, box); }));

    QuitKelo();
    const std::vector<std::string> texts = StoredMemoTexts(db);
    EXPECT_TRUE(Stored(texts, "hello world")) << texts.size();
    EXPECT_TRUE(Stored(texts, "again")) << texts.size();
}

// The box's row is its caption: a right click anywhere on it opens the user panel
// (the guide's first bubble says so) and a second one closes it, right after the
// start (the box has the keyboard) and after a click into its edit, whose field is
// then being typed in, as well as on the channel picture at its right end.
TEST_F(X11WindowSwitchTest, ARightClickAnywhereOnTheBoxOpensTheUserPanel) {
    StartKelo();
    ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, box); }));
    const int y = boxY + boxH / 2;
    const struct {
        const char* what;
        int x;  // from the box's left edge
        bool clickFirst;
    } cases[] = {{"right after the start", 6, false}, {"at its left end", 6, true}, {"in the edit", 60, true},
                 {"in the middle", 240, true},         {"on the channel picture", boxW - 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clickFirst) {
            ASSERT_TRUE(ClickIntoTheBox());
        }
        ASSERT_TRUE(Click(boxX + c.x, y, 3));
        const bool opened = WaitFor([&] { return kelo_test::FindByClassDeep(dpy, root, "UserSettingWnd") != 0; }, 5);
        Screen(std::string("x11_switch_right_click_") + std::to_string(c.x) + (c.clickFirst ? "" : "_start") +
               ".png");
        EXPECT_TRUE(opened);
        if (!opened) continue;
        // Beside the first: one at the same place may be a double click.
        ASSERT_TRUE(Click(boxX + c.x + 10, y, 3));
        EXPECT_TRUE(WaitFor([&] { return kelo_test::FindByClassDeep(dpy, root, "UserSettingWnd") == 0; }));
    }
    QuitKelo();
}

}  // namespace
