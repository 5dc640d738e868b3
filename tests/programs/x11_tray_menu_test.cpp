// The real kelo's tray menu on a virtual X server with a window manager (openbox)
// and a tray (trayer), used as a user would: a click outside the menu, on the
// desktop, on another program's window or on the box, closes it, also after the
// pointer has been over its rows and its help submenu is open.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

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
using kelo_test::Place;
using kelo_test::RunProgram;
using kelo_test::WaitFor;

// Our menus now viewable (the top menu, and its submenu when one is open).
int OpenMenus(Display* dpy) {
    Window r, p, *children = nullptr;
    unsigned n = 0;
    int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &r, &p, &children, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XClassHint hint{};
        XWindowAttributes a;
        if (XGetClassHint(dpy, children[i], &hint)) {
            if (hint.res_name && std::string(hint.res_name) == "TrayMenu" &&
                XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
                ++count;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    if (children) XFree(children);
    return count;
}

// Opens the tray menu from its icon, a press the icon missed (seen once, right
// after the start) made again; with overRows, the pointer then goes down the rows
// to 帮助 (the third), which opens its submenu. The menu once it holds the
// keyboard (the submenu, shown on the way, hands it back), as a user's next key
// or click would find it; 0 when it never did.
Window OpenTrayMenu(Display* dpy, Window root, int iconX, int iconY, int iconSide, bool overRows) {
    Window menu = 0;
    if (!WaitFor([&] {
            Click(iconX + iconSide / 2, iconY + iconSide / 2, 3);
            return WaitFor([&] { return (menu = kelo_test::FindTopLevelByClass(dpy, root, "TrayMenu", true)); }, 3);
        }))
        return 0;
    if (overRows) {
        int menuX = 0, menuY = 0;
        if (!Place(dpy, menu, &menuX, &menuY)) return 0;
        for (int row = 0; row <= 2; ++row)
            if (RunProgram({"xdotool", "mousemove", std::to_string(menuX + 60), std::to_string(menuY + 26 * row + 13)}) !=
                0)
                return 0;
        if (!WaitFor([&] { return OpenMenus(dpy) == 2; })) return 0;
    }
    const bool holds = WaitFor([&] {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(dpy, &f, &revert);
        return f == menu;
    });
    return holds ? menu : 0;
}

TEST(X11TrayMenuTest, AClickOutsideTheMenuClosesItOnTheDesktopAnotherProgramAndTheBox) {
    if (access("/usr/bin/openbox", X_OK) != 0 || access("/usr/bin/trayer", X_OK) != 0)
        GTEST_SKIP() << "openbox and trayer (tools/install-deps) are not installed";
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    // kelo's windows come and go while the test looks at them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window root = DefaultRootWindow(dpy);
    kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(kelo_test::WaitForWindowManager(dpy, root));
    kelo_test::ChildProcess tray("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--height", "32",
                                                     "--widthtype", "request", "--transparent", "false"});
    ASSERT_TRUE(tray.Started());
    // Another program's window, away from the box and the tray.
    Window other = XCreateSimpleWindow(dpy, root, 80, 300, 240, 160, 0, 0, 0x808080);
    XStoreName(dpy, other, "other");
    XMapWindow(dpy, other);
    XSync(dpy, False);

    kelo_test::KeloProcess kelo({});
    Window box = 0, icon = 0;
    ASSERT_TRUE(WaitFor([&] {
        box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true);
        return box && kelo_test::GuideStepShows(dpy, root);
    }));
    int iconX = 0, iconY = 0, iconSide = 0;
    ASSERT_TRUE(WaitFor([&] {
        icon = kelo_test::FindByClassDeep(dpy, root, "kelo");
        return Place(dpy, icon, &iconX, &iconY, &iconSide) && iconSide >= 16;
    }));
    int boxX = 0, boxY = 0, boxW = 0, boxH = 0, otherX = 0, otherY = 0;
    ASSERT_TRUE(Place(dpy, box, &boxX, &boxY, &boxW, &boxH));
    ASSERT_TRUE(Place(dpy, other, &otherX, &otherY));

    const struct {
        const char* where;
        int x, y;
    } outside[] = {{"the desktop", 700, 450}, {"another program", otherX + 120, otherY + 80},
                   {"the box", boxX + boxW / 3, boxY + boxH / 2}};
    for (const auto& o : outside) {
        for (bool overRows : {false, true}) {
            SCOPED_TRACE(std::string(o.where) + (overRows ? ", after the rows" : ""));
            ASSERT_NE(OpenTrayMenu(dpy, root, iconX, iconY, iconSide, overRows), 0u);
            ASSERT_TRUE(Click(o.x, o.y, 1));
            EXPECT_TRUE(WaitFor([&] { return OpenMenus(dpy) == 0; }, 10)) << OpenMenus(dpy) << " still open";
            if (OpenMenus(dpy) != 0) {
                XImage* img = XGetImage(dpy, root, 0, 0, 1280, 800, AllPlanes, ZPixmap);
                kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/x11_tray_menu_open.png");
                if (img) XDestroyImage(img);
                return;
            }
        }
    }
    EXPECT_EQ(kelo_test::KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
    XCloseDisplay(dpy);
}

// Escape leaves the tray menu without choosing: the menu closes with its submenu,
// also with the pointer over a row.
TEST(TrayMenuTest, EscapeClosesTheMenuAndItsSubmenu) {
    if (access("/usr/bin/openbox", X_OK) != 0 || access("/usr/bin/trayer", X_OK) != 0)
        GTEST_SKIP() << "openbox and trayer (tools/install-deps) are not installed";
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
    Window icon = 0;
    ASSERT_TRUE(WaitFor([&] {
        return kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true) && kelo_test::GuideStepShows(dpy, root);
    }));
    int iconX = 0, iconY = 0, iconSide = 0;
    ASSERT_TRUE(WaitFor([&] {
        icon = kelo_test::FindByClassDeep(dpy, root, "kelo");
        return Place(dpy, icon, &iconX, &iconY, &iconSide) && iconSide >= 16;
    }));
    for (bool overRows : {false, true}) {
        SCOPED_TRACE(overRows ? "the pointer over 帮助, its submenu open" : "the pointer on the icon");
        ASSERT_NE(OpenTrayMenu(dpy, root, iconX, iconY, iconSide, overRows), 0u);
        ASSERT_EQ(RunProgram({"xdotool", "key", "Escape"}), 0);
        EXPECT_TRUE(WaitFor([&] { return OpenMenus(dpy) == 0; }, 10)) << OpenMenus(dpy) << " still open";
    }
    EXPECT_EQ(kelo_test::KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
    XCloseDisplay(dpy);
}

}  // namespace
