// Z-order, show states, activation, monitors and destruction order.
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/messages.h"
#include "platform/win32/monitors.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"

using namespace win;

namespace {

// Messages Proc picked out, in the order they arrived. Tests clear it just before the step whose
// messages they look at, since creating and activating windows adds entries too.
std::vector<std::pair<HWND, UINT>> g_seen;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY || m == WM_NCDESTROY || m == WM_SIZE || m == WM_SYSCOMMAND || m == WM_DISPLAYCHANGE ||
        m == WM_ACTIVATE || m == WM_GETMINMAXINFO)
        g_seen.push_back({h, m});
    // The low four bits of a WM_SYSCOMMAND wParam belong to the system, hence the mask. The key
    // menu request is recorded above but goes no further than this procedure.
    if (m == WM_SYSCOMMAND && (w & 0xFFF0) == SC_KEYMENU) return 0;
    return DefWindowProcW(h, m, w, l);
}

// Gives each test an empty record and a list of the windows it made, and puts windows, monitors
// and message queue back afterwards, because all of these outlive a single test.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"ZWnd";
        RegisterClassExW(&wc);
        g_seen.clear();
    }
    void TearDown() override {
        // Newest first, so an owned window goes before its owner. The IsWindow check skips those a
        // test destroyed itself or that went along with their owner.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        headless::ResetMonitors();
        // Drained last, so that messages caused by the destruction and the monitor reset do not
        // stay queued for the next test.
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    // With the popup styles used here, parent becomes the window's owner; it does not turn the
    // window into a child, so it still shows up in Order().
    HWND Make(DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex = 0, HWND parent = nullptr, int x = 10, int y = 10) {
        HWND h = CreateWindowExW(ex, L"ZWnd", L"", style, x, y, 100, 50, parent, nullptr, nullptr, nullptr);
        made_.push_back(h);
        return h;
    }
    // Lists the top-level windows from the top down. The callback is a plain function pointer and
    // can capture nothing, so the vector travels through the LPARAM.
    std::vector<HWND> Order() {
        std::vector<HWND> order;
        EnumWindows([](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&order));
        return order;
    }
    kelo_test::TestHome home_;
    std::vector<HWND> made_;
};

}  // namespace

TEST_F(WindowsTest, ZOrderBandsInsertAfterAndOwnedWindows) {
    HWND a = Make();
    HWND b = Make();
    HWND top = Make(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    HWND c = Make();
    EXPECT_EQ(Order(), (std::vector<HWND>{top, c, b, a}));
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), c);
    EXPECT_EQ(GetWindow(top, GW_HWNDPREV), nullptr);
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(Order(), (std::vector<HWND>{a, top, c, b}));
    // Leaving the topmost band puts a at the head of the ordinary windows, not back at the bottom
    // where it stood before.
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(Order(), (std::vector<HWND>{top, a, c, b}));
    // A shadow goes directly below its window.
    HWND shadow = Make(WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    SetWindowPos(shadow, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(Order(), (std::vector<HWND>{top, a, c, shadow, b}));
    // An owned popup stays above its owner, also when the owner comes to the top.
    HWND menu = Make(WS_POPUP | WS_VISIBLE, 0, b);
    EXPECT_EQ(GetWindow(menu, GW_OWNER), b);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto order = Order();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], top);
    EXPECT_EQ(order[1], menu);
    EXPECT_EQ(order[2], b);
    // Destroying the owner destroys the owned window first.
    g_seen.clear();
    DestroyWindow(b);
    EXPECT_FALSE(IsWindow(menu));
    // Proc also records WM_NCDESTROY and other messages, so the order is judged on WM_DESTROY
    // alone.
    std::vector<std::pair<HWND, UINT>> destroys;
    for (auto& s : g_seen)
        if (s.second == WM_DESTROY) destroys.push_back(s);
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[0].first, menu);
    EXPECT_EQ(destroys[1].first, b);
}

TEST_F(WindowsTest, ShowStatesAndActivation) {
    HWND a = Make();
    HWND b = Make(WS_POPUP);
    SetForegroundWindow(a);
    ShowWindow(b, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsWindowVisible(b));
    EXPECT_EQ(GetActiveWindow(), a);
    ShowWindow(b, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    // Hiding the active window has to pass the activation back to a, the window active before it.
    ShowWindow(b, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_EQ(GetActiveWindow(), a);

    // The left monitor keeps 40 pixels free at its bottom, the primary one 30 at its top, so the
    // maximized rectangle shows whose work area was used.
    headless::SetMonitors({{RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 984}},
                           {RECT{0, 0, 1920, 1080}, RECT{0, 30, 1920, 1080}}});
    g_seen.clear();
    // At x = -900 the window lies on the left monitor. Maximizing must fill that one's work area,
    // and restoring must return to this place: -900 + 100 = -800 and 100 + 50 = 150.
    MoveWindow(a, -900, 100, 100, 50, FALSE);
    ShowWindow(a, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(a));
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r, (RECT{-1280, 0, 0, 984}));
    bool maximizedSize = false;
    for (auto& s : g_seen)
        if (s.first == a && s.second == WM_SIZE) maximizedSize = true;
    EXPECT_TRUE(maximizedSize);
    ShowWindow(a, SW_RESTORE);
    GetWindowRect(a, &r);
    EXPECT_EQ(r, (RECT{-900, 100, -800, 150}));
    ShowWindow(a, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    ShowWindow(a, SW_SHOWNORMAL);
    EXPECT_FALSE(IsIconic(a));
}

// Another thread (the display's, following the window manager) activates one of
// this thread's windows; before this thread reads the messages that activation
// sends, it activates a third window itself. Read late, the older activation's
// messages leave the newer one in place, with the focus.
TEST_F(WindowsTest, AnActivationFromAnotherThreadReadLateLeavesANewerOneInPlace) {
    HWND a = Make();
    HWND b = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, 200, 10);
    HWND c = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, 400, 10);
    SetForegroundWindow(a);
    ASSERT_EQ(GetActiveWindow(), a);
    std::atomic<bool> done{false};
    std::thread other([&] {
        SetActiveWindow(b);
        done = true;
    });
    // Its messages wait for this thread, which pumps nothing yet.
    ASSERT_TRUE(kelo_test::WaitFor([&] { return GetActiveWindow() == b; }));
    SetActiveWindow(c);
    ASSERT_EQ(GetFocus(), c);
    // The other thread's SetActiveWindow may be waiting for this thread to handle what it sent, so
    // the queue is pumped until done is set; joining first could block for good.
    const bool read = kelo_test::WaitFor([&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        return done.load();
    });
    other.join();
    ASSERT_TRUE(read);
    EXPECT_EQ(GetActiveWindow(), c);
    EXPECT_EQ(GetFocus(), c);
}

TEST_F(WindowsTest, MonitorsAndWorkAreas) {
    headless::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                           {RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 984}}});
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, -700, 200);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi));
    EXPECT_EQ(mi.rcWork, (RECT{-1280, 0, 0, 984}));
    EXPECT_EQ(mi.dwFlags, 0u);
    // Without a window there is nothing to be nearest to, and the answer is the primary monitor.
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONEAREST), &mi));
    EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
    MoveWindow(w, 5000, 5000, 10, 10, FALSE);  // off every monitor
    EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), nullptr);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &mi));
    EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
    // The screen metrics describe the primary monitor alone, not the 3200 pixels both span
    // together.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    g_seen.clear();
    // Going back to the default layout is a display change too. The window stands off both
    // monitors at this point and must be told all the same.
    headless::ResetMonitors();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    bool told = false;
    for (auto& s : g_seen)
        if (s.first == w && s.second == WM_DISPLAYCHANGE) told = true;
    EXPECT_TRUE(told);
}

TEST_F(WindowsTest, AltReleaseAsksForTheKeyMenu) {
    HWND w = Make();
    SetForegroundWindow(w);
    g_seen.clear();
    // The key goes to the window brought to the foreground above. Its messages must pass through
    // Proc to DefWindowProcW, which turns the release of Alt into a WM_SYSCOMMAND that comes back
    // to Proc.
    headless::PressKey(VK_MENU);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // The record keeps no wParam, so this counts system commands of every kind: a second one of
    // any sort fails the test as well.
    int keyMenu = 0;
    for (auto& s : g_seen)
        if (s.second == WM_SYSCOMMAND) ++keyMenu;
    EXPECT_EQ(keyMenu, 1);
}
