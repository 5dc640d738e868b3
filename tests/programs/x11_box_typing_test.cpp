// The real box on a virtual X server, typed into key by key through the server as
// a user types: after every key the box on the display is the box's picture as the
// window layer composes it (its edit, a child window, included), and that picture
// holds the text the key gave.
// gtest and kelo's headers first: Xlib's macros (None, Bool) would break their names.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/input.h"
#include "platform/win32/text.h"
#include "tests/programs/box_test_env.h"
#include "tests/support/xvfb.h"
#include "ui/dialog_openers.h"
#include "ui/user_settings_wnd.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace {

using kelo_test::RunProgram;

constexpr unsigned long kDesktop = 0x3B6EA5;

struct Diff {
    int count = 0;
    int x = -1, y = -1;
    std::uint32_t shown = 0, expected = 0;
};

class X11BoxTypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        peer = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(peer, nullptr);
        XSetWindowBackground(peer, DefaultRootWindow(peer), kDesktop);
        XClearWindow(peer, DefaultRootWindow(peer));
        XSync(peer, False);
        display = win::x11::OpenBackend();
        ASSERT_NE(display, nullptr);
        win::backend::Install(display);
        env = std::make_unique<BoxTestEnv>();
    }
    void TearDown() override {
        env.reset();
        if (display) {
            display->Close();
            win::backend::Install(nullptr);
            delete display;
        }
        if (peer) XCloseDisplay(peer);
    }

    // The box's pixels as the display shows them against its picture in the window
    // layer; the corners outside its rounding are left out (no compositor here, so
    // they show black on the display and the desktop in the layer's picture).
    Diff Compare(const std::string& name, win::HWND window = nullptr) {
        Diff d;
        win::RECT r = env->Rect();
        if (window) win::GetWindowRect(window, &r);
        const std::string png = std::string(KELO_TEST_BIN_DIR) + "/x11_typing_" + name + ".png";
        if (!win::headless::CaptureToPng(png)) return Diff{-1};
        cairo_surface_t* model = cairo_image_surface_create_from_png(png.c_str());
        const int w = r.right - r.left, h = r.bottom - r.top;
        XImage* img = XGetImage(peer, DefaultRootWindow(peer), r.left, r.top, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!img || cairo_surface_status(model) != CAIRO_STATUS_SUCCESS) {
            if (img) XDestroyImage(img);
            cairo_surface_destroy(model);
            return Diff{-1};
        }
        const unsigned char* data = cairo_image_surface_get_data(model);
        const int stride = cairo_image_surface_get_stride(model);
        const int corner = 12;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if ((x < corner || x >= w - corner) && (y < corner || y >= h - corner)) continue;
                const std::uint32_t e =
                    *reinterpret_cast<const std::uint32_t*>(data + (r.top + y) * stride + (r.left + x) * 4) & 0xFFFFFF;
                const std::uint32_t s = static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
                if (e != s && ++d.count == 1) {
                    d.x = x;
                    d.y = y;
                    d.shown = s;
                    d.expected = e;
                }
            }
        // The box as the display shows it, for looking at.
        cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(shot) +
                                                 y * cairo_image_surface_get_stride(shot))[x] =
                    static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
        cairo_surface_mark_dirty(shot);
        cairo_surface_write_to_png(shot, (std::string(KELO_TEST_BIN_DIR) + "/x11_typing_" + name + "_shown.png").c_str());
        cairo_surface_destroy(shot);
        XDestroyImage(img);
        cairo_surface_destroy(model);
        return d;
    }
    // xdotool with its arguments; the test's home leaves no DISPLAY in the
    // environment, so it is named.
    int Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"env", "DISPLAY=" + xvfb.Name(), "xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(all);
    }
    // The window (the box when null) on the display is its picture in the window
    // layer, once the display had a moment to show it.
    void ExpectShown(const std::string& name, win::HWND window = nullptr) {
        Diff d;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        do {
            env->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            d = Compare(name, window);
        } while (d.count != 0 && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(d.count, 0) << "first at " << d.x << "," << d.y << std::hex << " shows " << d.shown << " not "
                              << d.expected;
    }
    // One key through the server; handled once the edit holds what it gives.
    void Key(const std::string& key, const std::wstring& text, const std::string& name) {
        SCOPED_TRACE(key);
        ASSERT_EQ(Xdotool({"key", key}), 0);
        std::string shown;
        EXPECT_TRUE(env->PumpUntil([&] { return env->Text() == text; }))
            << (win::WideToMultiByte(win::CP_UTF8, env->Text(), shown), shown);
        ExpectShown(name);
    }

    // The box comes forward with the keyboard.
    bool Summon() {
        env->Summon();
        return env->PumpUntil([&] {
            Window f = 0;
            int revert = 0;
            XGetInputFocus(peer, &f, &revert);
            XClassHint hint{};
            bool box = f > PointerRoot && XGetClassHint(peer, f, &hint) && hint.res_name &&
                       std::string(hint.res_name) == "BoxWnd";
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
            return box;
        });
    }
    // The box's pixels on the display, row by row.
    std::vector<unsigned long> Shown() {
        const win::RECT r = env->Rect();
        const int w = r.right - r.left, h = r.bottom - r.top;
        std::vector<unsigned long> px;
        XImage* img = XGetImage(peer, DefaultRootWindow(peer), r.left, r.top, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!img) return px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
        XDestroyImage(img);
        return px;
    }

    kelo_test::Xvfb xvfb;
    Display* peer = nullptr;
    win::backend::Backend* display = nullptr;
    std::unique_ptr<BoxTestEnv> env;
};

TEST_F(X11BoxTypingTest, EveryKeyReachesTheDisplayAsTheBoxDrawsIt) {
    ASSERT_TRUE(Summon());
    Key("a", L"a", "a");
    Key("b", L"ab", "ab");
    Key("c", L"abc", "abc");
    Key("BackSpace", L"ab", "backspace");
    Key("Home", L"ab", "home");
    Key("d", L"dab", "home_d");
    Key("End", L"dab", "end");
    Key("e", L"dabe", "end_e");
    Key("ctrl+a", L"dabe", "select_all");
    Key("x", L"x", "select_all_x");

    // Rows under the edit: the arrows walk them, the edit showing each row's text.
    env->SendRows({L"first row", L"second row", L"third row"}, env->box().GetStamp());
    ASSERT_EQ(env->ShownRows().size(), 3u);
    Key("Down", L"first row", "down1");
    Key("Down", L"second row", "down2");
    Key("Up", L"first row", "up");
    Key("Down", L"second row", "down3");
    Key("Down", L"third row", "down4");
}

// The sign-in form embedded into the user panel (a child window of the panel) shows
// at once, without a hover to repaint the panel.
TEST_F(X11BoxTypingTest, TheSignInFormInThePanelShowsAtOnce) {
    InstallDialogOpeners();
    env->box().ShowUserPanel(0x111, false, false);
    env->Pump();
    auto panels = WindowsOfClass(L"UserSettingWnd");
    ASSERT_EQ(panels.size(), 1u);
    auto* panel = dynamic_cast<CUserSettingsWnd*>(env->app().FindWindowObject(panels[0]));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetSignWindow(), nullptr);
    ExpectShown("panel_sign", panels[0]);
    win::DestroyWindow(panels[0]);
    env->Pump();
}

// The caret blinks on the display at the system's pace while the box shows, and
// its timer ends while the box is hidden (nothing wakes the program then).
TEST_F(X11BoxTypingTest, TheCaretBlinksWhileTheBoxShowsAndRestsWhileItIsHidden) {
    ASSERT_TRUE(Summon());
    Key("k", L"k", "blink_on");
    // What the key started (its search, the rows) settles over a first blink.
    for (int i = 0; i < 2; ++i) {
        env->clock().Advance(win::GetCaretBlinkTime());
        env->Pump();
    }
    ASSERT_TRUE(env->PumpUntil([&] { return Compare("blink_on").count == 0; }));
    const std::vector<unsigned long> on = Shown();
    const int w = env->Rect().right - env->Rect().left;
    // Each blink changes the caret's column only, and the display follows the box.
    std::vector<unsigned long> now;
    for (int phase = 1; phase <= 4; ++phase) {
        SCOPED_TRACE(phase);
        env->clock().Advance(win::GetCaretBlinkTime());
        env->Pump();
        const bool hidden = phase % 2 == 1;
        EXPECT_TRUE(env->PumpUntil([&] { return ((now = Shown()) != on) == hidden; }));
        EXPECT_TRUE(env->PumpUntil([&] { return Compare(hidden ? "blink_off" : "blink_on_again").count == 0; }));
        now = Shown();
        int left = w, right = -1;
        for (size_t i = 0; i < now.size() && i < on.size(); ++i)
            if (now[i] != on[i]) {
                left = std::min(left, static_cast<int>(i % w));
                right = std::max(right, static_cast<int>(i % w));
            }
        if (hidden) {
            EXPECT_GE(right, 0) << "no caret went";
            EXPECT_LE(right - left, 1) << left << ".." << right;
        } else {
            EXPECT_EQ(now, on);
        }
    }

    // Hidden, nothing of the box's edit blinks on (its editing ends with the box).
    win::HWND edit = nullptr;
    win::EnumChildWindows(
        env->hwnd(),
        [](win::HWND h, win::LPARAM out) -> win::BOOL {
            wchar_t cls[64] = {};
            win::GetClassNameW(h, cls, 64);
            if (std::wstring(cls) == L"DuiNativeEdit") *reinterpret_cast<win::HWND*>(out) = h;
            return TRUE;
        },
        reinterpret_cast<win::LPARAM>(&edit));
    ASSERT_NE(edit, nullptr);
    env->Summon();
    ASSERT_TRUE(env->PumpUntil([&] { return !win::IsWindowVisible(env->hwnd()); }));
    for (int i = 0; i < 3; ++i) {
        env->clock().Advance(win::GetCaretBlinkTime());
        env->Pump();
    }
    env->clock().Advance(60 * 1000);
    win::MSG m{};
    EXPECT_FALSE(win::IsWindow(edit) && win::PeekMessageW(&m, edit, win::WM_TIMER, win::WM_TIMER, win::PM_NOREMOVE));
}

// The frame is the box's shadow window, drawn from its picture stretched around the
// box; without a compositor it shows as the picture's solid pixels. Its line runs
// right round the box, along the whole length of each side.
TEST_F(X11BoxTypingTest, TheFrameGoesAllRoundTheBox) {
    const win::RECT r = env->Rect();
    ASSERT_TRUE(env->PumpUntil([&] {
        XImage* mid = XGetImage(peer, DefaultRootWindow(peer), r.left + 100, r.top - 1, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = mid ? XGetPixel(mid, 0, 0) & 0xFFFFFF : kDesktop;
        if (mid) XDestroyImage(mid);
        return p != kDesktop;
    }));
    const int w = r.right - r.left, h = r.bottom - r.top;
    XImage* img = XGetImage(peer, DefaultRootWindow(peer), r.left - 8, r.top - 8, static_cast<unsigned>(w + 16),
                            static_cast<unsigned>(h + 16), AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    // Inside the screen picture the box's top-left is at (8, 8).
    auto line = [&](int x, int y) {
        const unsigned long p = XGetPixel(img, x + 8, y + 8) & 0xFFFFFF;
        return p != kDesktop && p != 0;
    };
    std::vector<std::string> gaps;
    for (int x = 6; x < w - 6; ++x) {
        if (!line(x, -1)) gaps.push_back("top " + std::to_string(x));
        if (!line(x, h)) gaps.push_back("bottom " + std::to_string(x));
    }
    for (int y = 6; y < h - 6; ++y) {
        if (!line(-1, y)) gaps.push_back("left " + std::to_string(y));
        if (!line(w, y)) gaps.push_back("right " + std::to_string(y));
    }
    // Nothing lighter lies beyond the line.
    for (int x = 0; x < w; x += 7) {
        if (line(x, -3)) gaps.push_back("above " + std::to_string(x));
        if (line(x, h + 2)) gaps.push_back("below " + std::to_string(x));
    }
    XDestroyImage(img);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " gaps, first " << gaps.front();
}

}  // namespace
