// The real kelo on a virtual X server: the box shows where it is placed and
// drawn, the double Alt (pressed as a user would, through the server) shows and
// hides it while Alt chords do nothing, and `kelo quit` ends it.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "tests/programs/kelo_process.h"
#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::KeloProcess;
using kelo_test::RunProgram;

constexpr unsigned long kDesktop = 0x3B6EA5;

bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The box's place as the shipped settings give it to PlaceBox.
std::map<std::string, int> ShippedBoxPlace() {
    std::map<std::string, int> place;
    std::ifstream in(std::string(KELO_SOURCE_DIR) + "/data/default_settings.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("BOX_SIZE_", 0) != 0) continue;
        const size_t eq = line.find('=');
        if (eq != std::string::npos) place[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
    return place;
}

class X11DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        root = DefaultRootWindow(dpy);
        XSetWindowBackground(dpy, root, kDesktop);
        XClearWindow(dpy, root);
        XSync(dpy, False);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }

    Window FindByClass(const std::string& name) {
        Window rootOut, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(dpy, root, &rootOut, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(dpy, children[i], &hint)) {
                if (hint.res_name && name == hint.res_name) found = children[i];
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
        }
        if (children) XFree(children);
        return found;
    }
    bool Viewable(Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    Window Focus() {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(dpy, &f, &revert);
        return f;
    }
    // The screen as the user sees it, written beside the tests for looking at.
    XImage* Screen(const std::string& png) {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, root, &a);
        XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                AllPlanes, ZPixmap);
        if (!img) return nullptr;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) =
                    static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
        cairo_surface_mark_dirty(s);
        cairo_surface_write_to_png(s, (std::string(KELO_TEST_BIN_DIR) + "/" + png).c_str());
        cairo_surface_destroy(s);
        return img;
    }
    static bool DoubleAlt() { return RunProgram({"xdotool", "key", "--delay", "30", "alt", "alt"}) == 0; }

    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    Display* dpy = nullptr;
    Window root = 0;
};

TEST_F(X11DisplayTest, TheBoxShowsWherePlacedAndTheDoubleAltSummonsAndHidesIt) {
    KeloProcess kelo({});
    ASSERT_TRUE(kelo.Started());
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return Viewable(box = FindByClass("BoxWnd")); }));

    // Mapped where PlaceBox put it, with the size it was given.
    auto place = ShippedBoxPlace();
    ASSERT_EQ(place.size(), 4u);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, box, &a));
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, box, root, 0, 0, &x, &y, &child);
    EXPECT_EQ(x, place["BOX_SIZE_LEFT"]);
    EXPECT_EQ(y, place["BOX_SIZE_TOP"]);
    EXPECT_EQ(a.width, place["BOX_SIZE_WIDTH"]);
    EXPECT_EQ(a.height, place["BOX_SIZE_HEIGHT"]);
    EXPECT_EQ(a.depth, 32);  // per-pixel alpha where a compositor runs

    // Its pixels cover its whole rectangle (no desktop shows through at the corners
    // or the middle), and the desktop shows right beside it.
    XImage* img = Screen("x11_display_box.png");
    ASSERT_NE(img, nullptr);
    const int w = a.width, h = a.height;
    for (auto [px, py] : {std::pair{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}, {x + w / 2, y + h / 2}})
        EXPECT_NE(XGetPixel(img, px, py) & 0xFFFFFF, kDesktop) << px << "," << py;
    EXPECT_EQ(XGetPixel(img, x + w + 2, y + h + 2) & 0xFFFFFF, kDesktop);
    XDestroyImage(img);

    // Alt pressed twice alone: the box comes forward with the keyboard.
    ASSERT_TRUE(DoubleAlt());
    EXPECT_TRUE(WaitFor([&] { return Focus() == box; }));
    // Twice again: it goes.
    ASSERT_TRUE(DoubleAlt());
    EXPECT_TRUE(WaitFor([&] { return !Viewable(box); }));
    // Alt chords are no Alt presses: after two of them a double Alt still shows it
    // (had they counted, this one would hide it again).
    ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "30", "alt+Tab", "alt+x"}), 0);
    ASSERT_TRUE(DoubleAlt());
    EXPECT_TRUE(WaitFor([&] { return Viewable(box) && Focus() == box; }));
    if (XImage* shot = Screen("x11_display_summoned.png")) XDestroyImage(shot);

    EXPECT_EQ(KeloProcess({"quit"}).Wait(30), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
}

}  // namespace
