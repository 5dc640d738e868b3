// The real installer run twice in a home of its own, the second time over the
// kelo it installed while that kelo runs on a virtual X server: the install
// replaces the program, and the installed kelo then shows its pictures (the
// box's focus frame, no "image not found" in its log). Last the installed
// uninstaller, clicked on the same screen, makes kelo quit and removes what the
// installs made, and only that.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/key_value_file.h"
#include "platform/win32/paths.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::ChildProcess;

using kelo_test::WaitFor;

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class InstalledKeloTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        // A window may go between finding it and asking about it: not an end of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root = DefaultRootWindow(dpy);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    // The installer clicked through with its defaults, on its own headless desktop.
    int Install() {
        ChildProcess installer("/usr/bin/env",
                               {"-u", "DISPLAY", std::string(KELO_TEST_BIN_DIR) + "/install_by_clicks"});
        return installer.Wait(60);
    }
    std::string Log(const char* name) const {
        return kelo_test::ReadFileBytes(home.ConfigHome() + "/Tarnel/log/" + name);
    }
    Window FindByClass(const std::string& name) { return kelo_test::FindTopLevelByClass(dpy, root, name); }
    // Clicks at x, y of window w.
    bool ClickAt(Window w, int x, int y) {
        Window child;
        int left = 0, top = 0;
        if (!XTranslateCoordinates(dpy, w, root, 0, 0, &left, &top, &child)) return false;
        return kelo_test::RunProgram({"xdotool", "mousemove", std::to_string(left + x), std::to_string(top + y),
                                      "click", "1"}) == 0;
    }
    bool Viewable(Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    // The screen, written beside the tests for looking at.
    void SaveScreen(const std::string& png) {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, root, &a);
        XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                AllPlanes, ZPixmap);
        if (!img) return;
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
        XDestroyImage(img);
    }
    // Whether the box's left edge, half-way down, shows the blue of the focus
    // frame picture, which the frame window around the box draws a little outside
    // of it (a box without its pictures has no frame there).
    bool FocusFrameShows(Window box) {
        XWindowAttributes a;
        Window child;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(dpy, box, &a) || !XTranslateCoordinates(dpy, box, root, 0, 0, &x, &y, &child))
            return false;
        XImage* img = XGetImage(dpy, root, x - 6, y + a.height / 2, 12, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        bool blue = false;
        for (int i = 0; i < 12; ++i) {
            const unsigned long p = XGetPixel(img, i, 0);
            const int r = static_cast<int>((p >> 16) & 0xFF), b = static_cast<int>(p & 0xFF);
            blue |= b > 150 && b - r > 80;
        }
        XDestroyImage(img);
        return blue;
    }

    kelo_test::TestHome home;
    peers::MakerPeer peer;
    kelo_test::Xvfb xvfb;
    Display* dpy = nullptr;
    Window root = 0;
};

TEST_F(InstalledKeloTest, AnInstallOverTheRunningKeloReplacesItAndTheInstalledKeloShowsItsPictures) {
    ASSERT_TRUE(peer.Running());
    const std::string program = home.Home() + "/.local/opt/Tarnel";
    // The user's file in a folder of the product's name, and another program's
    // folder whose name differs only in case.
    kelo_test::MakeDirs(program);
    ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/mythesis.txt", "years of work"));
    kelo_test::MakeDirs(home.ConfigHome() + "/TARNEL");
    ASSERT_TRUE(kelo_test::WriteFileBytes(home.ConfigHome() + "/TARNEL/other.conf", "another program's"));
    ASSERT_EQ(Install(), 0);
    ChildProcess running(program + "/kelo", {});
    ASSERT_TRUE(WaitFor([&] { return Log("zq.log").find("[INFO ] Started") != std::string::npos; })) << Log("zq.log");
    // kelo has become the box program: the file the running process was started from.
    const ino_t before = Inode(program + "/kelo"), boxBefore = Inode(program + "/kelo-box");
    ASSERT_NE(before, 0u);
    ASSERT_NE(boxBefore, 0u);

    // The second install meets the running kelo: every program file is replaced.
    ASSERT_EQ(Install(), 0) << Log("install.log");
    const std::string installLog = Log("install.log");
    EXPECT_EQ(installLog.find("[ERROR]"), std::string::npos) << installLog;
    EXPECT_NE(Inode(program + "/kelo"), before);
    EXPECT_NE(Inode(program + "/kelo-box"), boxBefore);
    // Compared as a whole: the text diff of two programs that differ would take
    // gigabytes to make.
    EXPECT_TRUE(kelo_test::ReadFileBytes(program + "/kelo") == kelo_test::ReadFileBytes(KELO_PROGRAM))
        << "the installed kelo is not the one built";
    EXPECT_TRUE(kelo_test::ReadFileBytes(program + "/kelo-box") == kelo_test::ReadFileBytes(KELO_BOX_PROGRAM))
        << "the installed kelo-box is not the one built";
    // The installer leaves the running kelo alone; it ends when asked.
    ChildProcess quit(program + "/kelo", {"quit"});
    EXPECT_EQ(quit.Wait(), 0);
    EXPECT_EQ(running.Wait(), 0);

    // The installation's reports go to the loopback peer.
    {
        const std::wstring settings = win::ToWindowsPath(program + "/default.zq");
        CKeyValueFile file(settings, true);
        file.Set(L"SERVER_ADDRESS", peer.WideOrigin());
        ASSERT_TRUE(file.Save(settings));
    }

    // The new kelo, started where nobody has the keyboard, shows the box with the
    // keyboard and its focus frame.
    ASSERT_TRUE(kelo_test::WriteFileBytes(home.ConfigHome() + "/Tarnel/log/zq.log", ""));
    ChildProcess kelo(program + "/kelo", {});
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return Viewable(box = FindByClass("BoxWnd")); }));
    // Its guide's first step comes after the box.
    ASSERT_TRUE(WaitFor([&] { return kelo_test::GuideStepShows(dpy, root); }));
    EXPECT_TRUE(WaitFor([&] { return FocusFrameShows(box); }));
    SaveScreen("installed_kelo_box.png");
    const std::string log = Log("zq.log");
    EXPECT_NE(log.find("[INFO ] Started"), std::string::npos) << log;
    EXPECT_EQ(log.find("image not found"), std::string::npos) << log;

    // The installed uninstaller: "同时删除个人配置" ticked, then "卸 载", then the end button.
    ChildProcess uninstaller(program + "/uninstall", {});
    Window choice = 0;
    ASSERT_TRUE(WaitFor([&] { return Viewable(choice = FindByClass("卸载窗口")); }));
    SaveScreen("installed_uninstall_choice.png");
    ASSERT_TRUE(ClickAt(choice, 32, 240));
    ASSERT_TRUE(ClickAt(choice, 105, 280));
    EXPECT_EQ(kelo.Wait(30), 0);  // asked to quit by the uninstaller
    Window progress = 0;
    ASSERT_TRUE(WaitFor([&] { return Viewable(progress = FindByClass("更新窗口")); }));
    ASSERT_TRUE(peer.WaitForRequests(1));
    ASSERT_TRUE(WaitFor([&] {
        ClickAt(progress, 194, 19);
        return !Viewable(progress);
    }));
    SaveScreen("installed_uninstall_done.png");
    EXPECT_EQ(uninstaller.Wait(30), 0);
    // Of the program folder only the user's file is left; the other program's
    // folder spelled in capitals keeps its file.
    EXPECT_EQ(kelo_test::ReadFileBytes(program + "/mythesis.txt"), "years of work");
    EXPECT_EQ(std::system(("test \"$(ls -A '" + program + "')\" = mythesis.txt").c_str()), 0);
    EXPECT_FALSE(kelo_test::FileExists(home.ConfigHome() + "/Tarnel"));
    EXPECT_EQ(kelo_test::ReadFileBytes(home.ConfigHome() + "/TARNEL/other.conf"), "another program's");
}

}  // namespace
