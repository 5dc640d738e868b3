// The real kelo's settings window on a virtual X server with a window manager
// (openbox) and a tray (trayer), used as a user would: a value typed into a field
// is kept when the window is closed by a right click on its blank area, with the
// field still being edited or left by Tab, and kelo is then told to quit.
// gtest and kelo's headers first: Xlib's macros (None, Bool) would break their names.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/core/app_fixture.h"
#include "tests/programs/kelo_process.h"
#include "tests/support/child_process.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace {

using kelo_test::Click;
using kelo_test::ClickPassedOn;
using kelo_test::HoldsKeyboard;
using kelo_test::Place;
using kelo_test::RunProgram;
using kelo_test::WaitFor;

TEST(X11SettingsTest, AFieldTypedAndTheWindowClosedByItsRightClickIsKept) {
    if (access("/usr/bin/openbox", X_OK) != 0 || access("/usr/bin/trayer", X_OK) != 0)
        GTEST_SKIP() << "openbox and trayer (tools/install-deps) are not installed";
    enum Way { kEditing, kTab, kAltTab };
    for (const Way way : {kEditing, kTab, kAltTab}) {
        const bool tab = way == kTab;
        SCOPED_TRACE(way == kTab      ? "left by Tab"
                     : way == kAltTab ? "typed after an Alt+Tab to another program and a click back"
                                      : "still being edited");
        kelo_test::TestHome home;
        kelo_test::Xvfb xvfb;
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        Display* dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const Window root = DefaultRootWindow(dpy);
        kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
        ASSERT_TRUE(wm.Started());
        ASSERT_TRUE(kelo_test::WaitForWindowManager(dpy, root));
        kelo_test::ChildProcess tray("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--height", "32",
                                                         "--widthtype", "request", "--transparent", "false"});
        ASSERT_TRUE(tray.Started());
        kelo_test::KeloProcess kelo({});
        ASSERT_TRUE(kelo.Started());
        Window icon = 0;
        int iconX = 0, iconY = 0, iconSide = 0;
        ASSERT_TRUE(WaitFor([&] {
            icon = kelo_test::FindByClassDeep(dpy, root, "kelo");
            return Place(dpy, icon, &iconX, &iconY, nullptr, &iconSide) && iconSide >= 16 &&
                   kelo_test::GuideStepShows(dpy, root);
        }));
        // 设置, the menu's fourth row.
        Window settings = 0;
        ASSERT_TRUE(WaitFor([&] {
            Window menu = 0;
            Click(iconX + iconSide / 2, iconY + iconSide / 2, 3);
            if (!WaitFor([&] { return (menu = kelo_test::FindTopLevelByClass(dpy, root, "TrayMenu", true)); }, 3))
                return false;
            int menuX = 0, menuY = 0;
            Place(dpy, menu, &menuX, &menuY);
            Click(menuX + 60, menuY + 26 * 3 + 13, 1);
            return WaitFor([&] { return (settings = kelo_test::FindByClassDeep(dpy, root, "SettingWnd")) != 0; }, 3);
        }));
        int x = 0, y = 0;
        ASSERT_TRUE(Place(dpy, settings, &x, &y));
        // 外观, then its transparency field: 77 typed over what it holds, once the
        // window manager has given the window the keyboard (keys typed before that
        // go to whichever window had it, as they would for a user that quick) and
        // has passed each click on (else the keys come before the click into the
        // field, and the tab's release comes where the field's click was).
        ASSERT_TRUE(ClickPassedOn(dpy, root, x + 69, y + 97, 1));
        ASSERT_TRUE(ClickPassedOn(dpy, root, x + 282, y + 64, 1));
        EXPECT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, settings); }));
        if (way == kAltTab) {
            // The window manager keeps the keyboard until Alt is released, so kelo
            // never sees that release.
            const Window other = kelo_test::ShowOtherProgramsWindow(dpy, root, 80, 500);
            ASSERT_NE(other, 0u);
            ASSERT_TRUE(ClickPassedOn(dpy, root, x + 282, y + 64, 1));
            ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, settings); }));
            ASSERT_TRUE(kelo_test::AltTab(dpy, root));
            ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, other); }));
            ASSERT_TRUE(ClickPassedOn(dpy, root, x + 282, y + 64, 1));
            ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(dpy, settings); }));
        }
        ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "30", "ctrl+a"}), 0);
        ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "40", "77"}), 0);
        if (tab) {
            ASSERT_EQ(RunProgram({"xdotool", "key", "Tab"}), 0);
        }
        {
            XImage* img = XGetImage(dpy, root, 0, 0, 1280, 800, AllPlanes, ZPixmap);
            kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/x11_settings_typed" +
                                               (way == kTab ? "_tab" : way == kAltTab ? "_alt_tab" : "") + ".png");
            if (img) XDestroyImage(img);
        }
        // The blank area under the page options: its right click closes the window.
        ASSERT_TRUE(Click(x + 60, y + 254, 3));
        EXPECT_TRUE(WaitFor([&] { return kelo_test::FindByClassDeep(dpy, root, "SettingWnd") == 0; }));
        EXPECT_EQ(kelo_test::KeloProcess({"quit"}).Wait(30), 0);
        EXPECT_EQ(kelo.Wait(30), 0);
        const auto stored =
            kelo_test::AppEnvironment::ReadZq(home.ConfigHome() + "/Tarnel/user/default.zq");
        const auto found = stored.find(L"BOX_TRANSPARENT");
        ASSERT_NE(found, stored.end());
        EXPECT_EQ(found->second, L"77");
        XCloseDisplay(dpy);
    }
}

}  // namespace
