// The real kelo started on a virtual X server while another program has the
// keyboard: the box and its guide's first step show without taking it, so what the
// user goes on typing reaches that program; asked for by the double Alt, the box
// takes the keyboard and what is typed then reaches the box. Started on an empty
// desktop, or by the user through a launcher, the box takes the keyboard at once.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>

#include "tests/programs/kelo_process.h"
#include "tests/support/test_home.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::KeloProcess;
using kelo_test::RunProgram;
using kelo_test::WaitFor;

bool Viewable(Display* dpy, Window w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

Window Focus(Display* dpy) {
    Window f = 0;
    int revert = 0;
    XGetInputFocus(dpy, &f, &revert);
    return f;
}

// The letters of the key presses that reached w.
std::string TypedInto(Display* dpy, Window w) {
    std::string typed;
    XEvent ev;
    while (XCheckTypedWindowEvent(dpy, w, KeyPress, &ev)) {
        char c[8] = {0};
        KeySym sym = 0;
        if (XLookupString(&ev.xkey, c, sizeof c - 1, &sym, nullptr) == 1) typed += c[0];
    }
    return typed;
}

TEST(X11StartKeyboardTest, AStartLeavesTheKeyboardWithTheProgramThatHasIt) {
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window root = DefaultRootWindow(dpy);
    // Another program's window, where the user types.
    const Window other = XCreateSimpleWindow(dpy, root, 20, 600, 300, 80, 0, 0, 0xFFFFFF);
    XSelectInput(dpy, other, KeyPressMask | StructureNotifyMask);
    XMapWindow(dpy, other);
    XSync(dpy, False);
    ASSERT_TRUE(WaitFor([&] { return Viewable(dpy, other); }));
    XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
    XSync(dpy, False);
    ASSERT_EQ(Focus(dpy), other);

    KeloProcess kelo({});
    ASSERT_TRUE(kelo.Started());
    // A first start: the box, then the guide's first step beside it.
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return Viewable(dpy, box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd")); }));
    ASSERT_TRUE(WaitFor([&] { return kelo_test::GuideStepShows(dpy, root); }));
    EXPECT_EQ(Focus(dpy), other);
    ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "20", "abc"}), 0);
    std::string typed;
    EXPECT_TRUE(WaitFor([&] {
        XSync(dpy, False);
        typed += TypedInto(dpy, other);
        return typed == "abc";
    })) << typed;
    EXPECT_EQ(Focus(dpy), other);
    {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, root, &a);
        XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                AllPlanes, ZPixmap);
        kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/x11_start_keyboard.png");
        if (img) XDestroyImage(img);
    }

    // Asked for, the box takes it.
    ASSERT_TRUE(WaitFor([&] {
        if (Focus(dpy) == box) return true;
        return RunProgram({"xdotool", "key", "--delay", "30", "alt", "alt"}) == 0 &&
               WaitFor([&] { return Focus(dpy) == box; }, 1);
    }));
    EXPECT_EQ(KeloProcess({"quit"}).Wait(30), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
    XDestroyWindow(dpy, other);
    XCloseDisplay(dpy);
}

// A start on a desktop where nobody has the keyboard (the window manager keeps it
// on a hidden window of its own), or one the user asked for through a launcher
// (which hands kelo a startup id) while another program has it: the box takes the
// keyboard, so what the user types next reaches it.
TEST(X11StartKeyboardTest, AStartOnAnEmptyDesktopOrOneTheUserAskedForTakesTheKeyboard) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for while another program has the keyboard" : "on an empty desktop");
        kelo_test::TestHome home;
        kelo_test::Xvfb xvfb;
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        Display* dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        const Window root = DefaultRootWindow(dpy);
        kelo_test::ChildProcess wm("/usr/bin/openbox", {"--sm-disable"});
        ASSERT_TRUE(wm.Started());
        ASSERT_TRUE(kelo_test::WaitForWindowManager(dpy, root));
        Window other = 0;
        if (asked) {
            other = XCreateSimpleWindow(dpy, root, 20, 500, 300, 80, 0, 0, 0xFFFFFF);
            XMapWindow(dpy, other);
            XSync(dpy, False);
            ASSERT_TRUE(WaitFor([&] { return Viewable(dpy, other); }));
            ASSERT_TRUE(WaitFor([&] {
                XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
                XSync(dpy, False);
                return Focus(dpy) == other;
            }));
        }
        std::unique_ptr<kelo_test::ScopedEnv> id;
        if (asked) id = std::make_unique<kelo_test::ScopedEnv>("DESKTOP_STARTUP_ID", "installer-1_TIME0");
        KeloProcess kelo({});
        ASSERT_TRUE(kelo.Started());
        id.reset();
        Window box = 0;
        ASSERT_TRUE(WaitFor([&] { return Viewable(dpy, box = kelo_test::FindByClassDeep(dpy, root, "BoxWnd")); }));
        ASSERT_TRUE(WaitFor([&] { return kelo_test::GuideStepShows(dpy, root); }));
        EXPECT_TRUE(WaitFor([&] { return Focus(dpy) == box; })) << std::hex << Focus(dpy);
        {
            XWindowAttributes a;
            XGetWindowAttributes(dpy, root, &a);
            XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                    AllPlanes, ZPixmap);
            kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/x11_start_keyboard_taken" +
                                               (asked ? "_asked" : "_empty") + ".png");
            if (img) XDestroyImage(img);
        }
        EXPECT_EQ(KeloProcess({"quit"}).Wait(30), 0);
        EXPECT_EQ(kelo.Wait(30), 0);
        if (other) XDestroyWindow(dpy, other);
        XCloseDisplay(dpy);
    }
}

}  // namespace
