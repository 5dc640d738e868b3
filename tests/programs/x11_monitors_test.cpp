// The real kelo on a virtual X server with two monitors side by side, as RandR
// lists them when a client sets them over one output (that output's own monitor
// stays listed, spanning both): the work area is the primary monitor's, the
// desktop's work area clipped to it, and the box with no saved place lands
// centred on that one monitor, never across the seam; a memo on a monitor that is
// unplugged while kelo runs comes onto the one left.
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

#include "core/sqlite_helper.h"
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

// A monitor of no output (or of the screen's output, which then lists no monitor of
// its own); RandR keeps it while the connection that set it lives.
void SetMonitor(Display* dpy, Window root, const char* name, int x, int width, int height, bool primary,
                RROutput output = 0) {
    XRRMonitorInfo* m = XRRAllocateMonitor(dpy, output != 0 ? 1 : 0);
    if (output != 0) m->outputs[0] = output;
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

// A monitor unplugged while kelo runs takes no memo with it: the memo on it comes
// onto the nearest monitor's work area, as near its place as fits, as it would at a
// start.
TEST(X11MonitorsTest, AMemoOnAMonitorUnpluggedWhileKeloRunsComesOntoTheOneLeft) {
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb(1280, 800);
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);  // the first start makes the user's database
    const std::string dbPath = home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite";
    CSqliteHelper db;
    ASSERT_TRUE(db.Open(dbPath, SqliteOpenMode::ReadWrite));
    ASSERT_TRUE(db.Exec(
                     "insert into ZQ_MEMO (ZQ_ID, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, ZQ_BOOL_HEAD, "
                     "ZQ_BOOL_SET, ZQ_SAVE_TEXT) values ('0123456789ABCDEF0123456789ABCDEF', 900, 200, 1081, 400, 0, 0, "
                     "'牛奶')"));
    db.Close();
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window root = DefaultRootWindow(dpy);
    // The screen's output shows the left monitor; a second one stands right of it.
    XRRScreenResources* res = XRRGetScreenResources(dpy, root);
    ASSERT_TRUE(res && res->noutput > 0);
    const RROutput output = res->outputs[0];
    XRRFreeScreenResources(res);
    SetMonitor(dpy, root, "LEFT", 0, 512, 800, true, output);
    SetMonitor(dpy, root, "RIGHT", 512, 768, 800, false);
    XSync(dpy, False);
    int n = 0;
    XRRFreeMonitors(XRRGetMonitors(dpy, root, True, &n));
    ASSERT_EQ(n, 2);

    KeloProcess kelo({});
    ASSERT_TRUE(kelo.Started());
    auto placeOfMemo = [&](int* x, int* y, int* width) {
        const Window memo = kelo_test::FindTopLevelByClass(dpy, root, "memo", true);
        XWindowAttributes a;
        if (!memo || !XGetWindowAttributes(dpy, memo, &a)) return false;
        Window child;
        XTranslateCoordinates(dpy, memo, root, 0, 0, x, y, &child);
        *width = a.width;
        return true;
    };
    int x = 0, y = 0, width = 0;
    ASSERT_TRUE(WaitFor([&] { return placeOfMemo(&x, &y, &width) && x == 900; })) << x;
    EXPECT_EQ(y, 200);

    // Unplugged. This server tells nobody of a monitor a client deletes: the
    // desktop's new work area (as the window manager sets it once the monitors
    // changed, a panel of 40 at the bottom) is the news.
    XRRDeleteMonitor(dpy, root, XInternAtom(dpy, "RIGHT", False));
    long area[4] = {0, 0, 1280, 760};
    XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(dpy, False);
    EXPECT_TRUE(WaitFor([&] { return placeOfMemo(&x, &y, &width) && x + width <= 512; })) << x;
    EXPECT_EQ(x, 512 - width);
    EXPECT_EQ(y, 200);
    if (XImage* img = XGetImage(dpy, root, 0, 0, 1280, 800, AllPlanes, ZPixmap)) {
        kelo_test::WriteXImagePng(img, KELO_TEST_BIN_DIR "/memo_after_unplug.png");
        XDestroyImage(img);
    }
    EXPECT_EQ(KeloProcess({"quit"}).Wait(), 0);
    EXPECT_EQ(kelo.Wait(), 0);
    XCloseDisplay(dpy);
}

}  // namespace
