// The real kelo on a virtual X server, used as a user would through the server:
// the box shows where it is placed and drawn, the double Alt summons it, "1+2" and
// Enter put the answer on the CLIPBOARD selection for other programs, Alt chords
// do nothing, and `kelo quit` ends it.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "tests/programs/kelo_process.h"
#include "tests/support/input_method_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/x_image_png.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::KeloProcess;
using kelo_test::RunProgram;

constexpr unsigned long kDesktop = 0x3B6EA5;

using kelo_test::WaitFor;

// The box's size as the shipped settings give it to PlaceBox.
std::map<std::string, int> ShippedBoxSize() {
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
        // kelo's windows come and go while the test looks at them: a window gone
        // reads as not viewable, not as the end of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root = DefaultRootWindow(dpy);
        XSetWindowBackground(dpy, root, kDesktop);
        XClearWindow(dpy, root);
        XSync(dpy, False);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }

    Window FindByClass(const std::string& name) { return kelo_test::FindTopLevelByClass(dpy, root, name); }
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
        kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/" + png);
        return img;
    }
    // The CLIPBOARD selection's text as another program reads it; empty when none.
    std::string Clipboard() {
        Window w = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), utf8 = XInternAtom(dpy, "UTF8_STRING", False),
                   prop = XInternAtom(dpy, "TEST_CLIP", False);
        XConvertSelection(dpy, clipboard, utf8, prop, w, CurrentTime);
        XFlush(dpy);
        XEvent ev;
        std::string text;
        if (WaitFor([&] { return XCheckTypedWindowEvent(dpy, w, SelectionNotify, &ev); }) &&
            ev.xselection.property != None) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(dpy, w, prop, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count, &after, &data);
            if (data) {
                text.assign(reinterpret_cast<char*>(data), count);
                XFree(data);
            }
        }
        XDestroyWindow(dpy, w);
        return text;
    }
    // A first start: the box shows, then its guide's first step beside it.
    bool WaitForFirstStart(Window* box) {
        if (!WaitFor([&] { return Viewable(*box = FindByClass("BoxWnd")); })) return false;
        return WaitFor([&] { return kelo_test::GuideStepShows(dpy, root); });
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
    ASSERT_TRUE(WaitForFirstStart(&box));

    // Mapped where PlaceBox puts a box with no saved place, with the shipped size:
    // centred on the monitor, its bottom an eighth of the way down (this display is
    // 1280x800 with no panel).
    auto place = ShippedBoxSize();
    ASSERT_EQ(place.size(), 4u);
    ASSERT_EQ(place["BOX_SIZE_LEFT"], 0);  // no saved place
    ASSERT_EQ(place["BOX_SIZE_TOP"], 0);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, box, &a));
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, box, root, 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 640 + place["BOX_SIZE_WIDTH"] / 2 - place["BOX_SIZE_WIDTH"]);
    EXPECT_EQ(y, 800 / 8 - place["BOX_SIZE_HEIGHT"]);
    EXPECT_EQ(a.width, place["BOX_SIZE_WIDTH"]);
    EXPECT_EQ(a.height, place["BOX_SIZE_HEIGHT"]);
    EXPECT_EQ(a.depth, 32);  // per-pixel alpha where a compositor runs

    // Its pixels cover its rectangle (no desktop shows through near the corners,
    // inside the rounding, or in the middle), and the desktop shows right beside it;
    // looked at once its painting settled (its middle is neither unpainted black
    // nor the desktop).
    EXPECT_TRUE(WaitFor([&] {
        XImage* mid = XGetImage(dpy, root, x + a.width / 2, y + a.height / 2, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = mid ? XGetPixel(mid, 0, 0) & 0xFFFFFF : 0;
        if (mid) XDestroyImage(mid);
        return p != 0 && p != kDesktop;
    }));
    XImage* img = Screen("x11_display_box.png");
    ASSERT_NE(img, nullptr);
    const int w = a.width, h = a.height;
    for (auto [px, py] : {std::pair{x + 4, y + 4}, {x + w - 5, y + 4}, {x + 4, y + h - 5}, {x + w - 5, y + h - 5}, {x + w / 2, y + h / 2}})
        EXPECT_NE(XGetPixel(img, px, py) & 0xFFFFFF, kDesktop) << px << "," << py;
    EXPECT_EQ(XGetPixel(img, x + w + 2, y + h + 2) & 0xFFFFFF, kDesktop);
    XDestroyImage(img);

    // On a desktop where nobody has the keyboard, the start gives it to the box
    // (Alt pressed twice alone would now hide it; it summons it further on).
    ASSERT_TRUE(WaitFor([&] { return Focus() == box; }));
    // Typed and entered, the sum is copied for other programs, and the box goes.
    ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "30", "1+2"}), 0);
    // The answer row shows under the edit (drawn once the typing reached it).
    EXPECT_TRUE(WaitFor([&] {
        XWindowAttributes now;
        return XGetWindowAttributes(dpy, box, &now) && now.height > h;
    }));
    if (XImage* shot = Screen("x11_display_typed.png")) XDestroyImage(shot);
    ASSERT_EQ(RunProgram({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(WaitFor([&] { return Clipboard() == "3.0"; })) << Clipboard();  // the answer row as shown
    EXPECT_TRUE(WaitFor([&] { return !Viewable(box); }));
    // Alt chords are no Alt presses: after two of them a double Alt still shows it
    // (had they counted, the box would be showing and this would hide it).
    ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "30", "alt+Tab", "alt+x"}), 0);
    ASSERT_TRUE(DoubleAlt());
    EXPECT_TRUE(WaitFor([&] { return Viewable(box) && Focus() == box; }));
    if (XImage* shot = Screen("x11_display_summoned.png")) XDestroyImage(shot);
    // Twice again: it goes.
    ASSERT_TRUE(DoubleAlt());
    EXPECT_TRUE(WaitFor([&] { return !Viewable(box); }));

    EXPECT_EQ(KeloProcess({"quit"}).Wait(30), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
}

// An input method really running (fcitx5 with its pinyin engine, on its own
// message bus): what it commits reaches the box as typed text.
TEST_F(X11DisplayTest, TextAnInputMethodCommitsReachesTheBox) {
    if (!kelo_test::InputMethodServer::Installed())
        GTEST_SKIP() << "fcitx5 and dbus-daemon (tools/install-deps) are not installed";
    // kelo opens its input method once its start is over: a method that takes
    // connections before kelo starts is the one it opens.
    kelo_test::InputMethodServer method(home, dpy);
    ASSERT_TRUE(method.Ready());
    KeloProcess kelo({});
    ASSERT_TRUE(kelo.Started());
    Window box = 0;
    ASSERT_TRUE(WaitForFirstStart(&box));
    // fcitx may still be taking up kelo's windows when the first Alt comes (a press
    // can then go unseen): a user presses the pair again.
    ASSERT_TRUE(WaitFor([&] {
        if (Focus() == box) return true;
        return DoubleAlt() && WaitFor([&] { return Focus() == box; }, 1);
    }));
    // The method loads its dictionaries after it registered: until it has, "nihao"
    // stays letters; typed again into the emptied edit once it has, Space commits
    // its first candidate, and copied out of the edit the text is that one.
    std::string copied;
    EXPECT_TRUE(WaitFor([&] {
        RunProgram({"xdotool", "key", "--delay", "30", "ctrl+a", "BackSpace"});
        RunProgram({"xdotool", "type", "--delay", "60", "nihao"});
        RunProgram({"xdotool", "key", "--delay", "60", "space"});
        RunProgram({"xdotool", "key", "--delay", "30", "ctrl+a", "ctrl+c"});
        copied = Clipboard();
        return copied == "\xe4\xbd\xa0\xe5\xa5\xbd";  // 你好
    })) << copied;
    if (XImage* shot = Screen("x11_display_input_method.png")) XDestroyImage(shot);
    EXPECT_EQ(KeloProcess({"quit"}).Wait(30), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
}

}  // namespace
