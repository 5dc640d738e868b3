// The real kelo on a virtual X server with two monitors side by side, as RandR
// lists them when a client sets them over one output (that output's own monitor
// stays listed, spanning both): the work area is the primary monitor's, the
// desktop's work area clipped to it, and the box with no saved place lands
// centred on that one monitor, never across the seam.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "tests/programs/kelo_process.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::KeloProcess;

using kelo_test::WaitFor;

int ShippedBoxSize(const std::string& key) {
    std::ifstream in(std::string(KELO_SOURCE_DIR) + "/data/default_settings.txt");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return std::stoi(line.substr(key.size() + 1));
    return -1;
}

// A monitor of no output; RandR keeps it while the connection that set it lives.
void SetMonitor(Display* dpy, Window root, const char* name, int x, int width, int height, bool primary) {
    XRRMonitorInfo* m = XRRAllocateMonitor(dpy, 0);
    m->name = XInternAtom(dpy, name, False);
    m->primary = primary;
    m->x = x;
    m->y = 0;
    m->width = width;
    m->height = height;
    m->mwidth = width / 4;
    m->mheight = height / 4;
    XRRSetMonitor(dpy, root, m);
    XRRFreeMonitors(m);
}

TEST(X11MonitorsTest, TheBoxWithNoSavedPlaceLandsCentredOnThePrimaryMonitor) {
    // Left 512 wide, right of it 768 wide; the primary is the right one, or the
    // output (whose own monitor spans both): then the first monitor within it.
    const struct {
        bool rightIsPrimary;
        int left, right;  // the monitor the box lands on
    } cases[] = {{true, 512, 1280}, {false, 0, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rightIsPrimary);
        kelo_test::TestHome home;
        kelo_test::Xvfb xvfb(1280, 800);
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        Display* dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        const Window root = DefaultRootWindow(dpy);
        SetMonitor(dpy, root, "LEFT", 0, 512, 800, false);
        SetMonitor(dpy, root, "RIGHT", 512, 768, 800, c.rightIsPrimary);
        if (!c.rightIsPrimary) {
            XRRScreenResources* res = XRRGetScreenResources(dpy, root);
            ASSERT_TRUE(res && res->noutput > 0);
            XRRSetOutputPrimary(dpy, root, res->outputs[0]);
            XRRFreeScreenResources(res);
        }
        // A panel of 40 at the bottom, as the desktop reports it over the whole screen.
        long area[4] = {0, 0, 1280, 760};
        XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(area), 4);
        XSync(dpy, False);
        int n = 0;
        XRRMonitorInfo* listed = XRRGetMonitors(dpy, root, True, &n);
        XRRFreeMonitors(listed);
        ASSERT_EQ(n, 3);  // the two and the output's own

        KeloProcess kelo({});
        ASSERT_TRUE(kelo.Started());
        Window box = 0;
        ASSERT_TRUE(WaitFor([&] {
            XWindowAttributes a;
            box = kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd");
            return box && XGetWindowAttributes(dpy, box, &a) && a.map_state == IsViewable;
        }));
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(dpy, box, &a));
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(dpy, box, root, 0, 0, &x, &y, &child);
        const int width = ShippedBoxSize("BOX_SIZE_WIDTH"), height = ShippedBoxSize("BOX_SIZE_HEIGHT");
        ASSERT_GT(width, 0);
        EXPECT_EQ(a.width, width);
        EXPECT_EQ(x, (c.left + c.right) / 2 + width / 2 - width);
        EXPECT_EQ(y, 760 * 125 / 1000 - height);
        EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
        EXPECT_EQ(kelo.Wait(), 0);
        XCloseDisplay(dpy);
    }
}

}  // namespace
