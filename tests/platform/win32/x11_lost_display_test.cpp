// A display connection that goes away (the X server ends, the session closes)
// ends the program through its normal exit: its windows are asked to end the
// session and the loop ends, instead of Xlib ending the process on the spot.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/messages.h"
#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

using namespace win;

namespace {

std::vector<UINT> g_seen;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) g_seen.push_back(msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(X11LostDisplayTest, ALostConnectionEndsTheSessionAndTheLoop) {
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started());
    backend::Backend* display = x11::OpenBackend();
    ASSERT_NE(display, nullptr);
    backend::Install(display);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"LostTestWnd";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"LostTestWnd", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);

    // The server closes the backend's connection, as when the display ends.
    Display* peer = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(peer, nullptr);
    ::Window found = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!found && std::chrono::steady_clock::now() < end) {
        MSG pending;
        while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&pending);  // it paints, then shows
        ::Window r, p, *children = nullptr;
        unsigned n = 0;
        XQueryTree(peer, DefaultRootWindow(peer), &r, &p, &children, &n);
        for (unsigned i = 0; i < n; ++i) {
            XClassHint hint{};
            if (XGetClassHint(peer, children[i], &hint)) {
                if (hint.res_name && std::strcmp(hint.res_name, "LostTestWnd") == 0) found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (children) XFree(children);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(found, 0u);
    XKillClient(peer, found);
    XSync(peer, False);

    MSG m;
    BOOL got;
    while ((got = GetMessageW(&m, nullptr, 0, 0)) > 0) DispatchMessageW(&m);
    EXPECT_EQ(got, FALSE);  // WM_QUIT
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_QUERYENDSESSION, WM_ENDSESSION}));
    DestroyWindow(hwnd);
    display->Close();
    backend::Install(nullptr);
    XCloseDisplay(peer);
}

}  // namespace
