// The real kelo's start on a virtual X server: the box is drawn before the
// program asks the desktop for its default browser (a program it starts and
// waits for, which may take long), not only once that answer came.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "tests/programs/kelo_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::KeloProcess;

constexpr unsigned long kDesktop = 0x3B6EA5;

using kelo_test::WaitFor;

// The middle of the window shows neither the desktop nor unpainted black.
bool Drawn(Display* dpy, Window root, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, w, root, a.width / 2, a.height / 2, &x, &y, &child);
    XImage* img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
    if (img) XDestroyImage(img);
    return p != 0 && p != kDesktop;
}

TEST(X11StartupTest, TheBoxIsDrawnWhileTheDesktopIsStillAskedForItsBrowser) {
    kelo_test::TestHome home;
    // The desktop's answer comes only once the test has looked at the screen.
    const std::string bin = home.Home() + "/bin", asked = home.Home() + "/asked", answer = home.Home() + "/answer";
    kelo_test::MakeDirs(bin);
    ASSERT_TRUE(kelo_test::WriteFileBytes(bin + "/xdg-settings", "#!/bin/sh\n: > '" + asked + "'\ni=0\nwhile [ ! -e '" +
                                                                   answer + "' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"));
    chmod((bin + "/xdg-settings").c_str(), 0755);
    kelo_test::ScopedEnv path("PATH", bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window root = DefaultRootWindow(dpy);
    XSetWindowBackground(dpy, root, kDesktop);
    XClearWindow(dpy, root);
    XSync(dpy, False);

    KeloProcess kelo({});
    ASSERT_TRUE(kelo.Started());
    ASSERT_TRUE(WaitFor([&] { return kelo_test::FileExists(asked); })) << "the browser was never asked for";
    Window box = 0;
    EXPECT_TRUE(WaitFor([&] {
        box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true);
        return box && Drawn(dpy, root, box);
    }));
    EXPECT_FALSE(kelo_test::FileExists(answer));
    ASSERT_TRUE(kelo_test::WriteFileBytes(answer, ""));
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(kelo.Wait(), 0);
    XCloseDisplay(dpy);
}

}  // namespace
