// Message boxes as the user meets them: a window of the toolkit with the caption,
// the wrapped text and the buttons the flags ask for, answered by Enter, Escape or
// a click, modal for its owner; on the headless desktop and on an X display.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/toolkit/message_box_wnd.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/input.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "tests/platform/toolkit/test_window.h"
#include "tests/support/child_process.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/test_home.h"
#include "tests/support/x_image_png.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::MessageBoxAnswerer;
using Way = MessageBoxAnswerer::Way;

using kelo_test::WaitFor;

// MessageBoxW blocks this thread until the box is answered, so each row sets up its answerer first
// and reads what it recorded after the call returns. Rows without a cancel button matter too: for
// MB_OK, Escape is expected to give IDOK, while for MB_OKCANCEL it gives IDCANCEL.
TEST(MessageBoxTest, TheFlagsChooseTheButtonsAndEnterEscapeOrAClickAnswers) {
    kelo_test::TestHome home;
    struct Case {
        win::UINT type;
        Way way;
        // The button to press for Way::Click; the keyboard rows hold 0.
        int button;
        // Compared as a whole vector, so the order of the buttons counts as well as their ids.
        std::vector<int> buttons;
        int answer;
    } cases[] = {
        {win::MB_OK, Way::Enter, 0, {win::IDOK}, win::IDOK},
        {win::MB_OK, Way::Escape, 0, {win::IDOK}, win::IDOK},
        {win::MB_OKCANCEL, Way::Enter, 0, {win::IDOK, win::IDCANCEL}, win::IDOK},
        {win::MB_OKCANCEL, Way::Escape, 0, {win::IDOK, win::IDCANCEL}, win::IDCANCEL},
        {win::MB_OKCANCEL, Way::Click, win::IDCANCEL, {win::IDOK, win::IDCANCEL}, win::IDCANCEL},
        {win::MB_YESNO, Way::Enter, 0, {win::IDYES, win::IDNO}, win::IDYES},
        {win::MB_YESNO, Way::Click, win::IDNO, {win::IDYES, win::IDNO}, win::IDNO},
        {win::MB_YESNOCANCEL, Way::Escape, 0, {win::IDYES, win::IDNO, win::IDCANCEL}, win::IDCANCEL},
        {win::MB_YESNOCANCEL, Way::Click, win::IDNO, {win::IDYES, win::IDNO, win::IDCANCEL}, win::IDNO},
    };
    int n = 0;
    for (const Case& c : cases) {
        MessageBoxAnswerer answer("message_box_kind_" + std::to_string(++n), c.way, c.button);
        EXPECT_EQ(win::MessageBoxW(nullptr, L"要继续吗?", L"提示", c.type), c.answer) << n;
        // An assertion that stops the test, because the lines below index the first entry.
        ASSERT_EQ(answer.Shown().size(), 1u) << n;
        EXPECT_EQ(answer.Shown()[0].buttons, c.buttons) << n;
        EXPECT_EQ(answer.Shown()[0].caption, L"提示");
        EXPECT_EQ(answer.Shown()[0].text, L"要继续吗?");
        // The box must be gone by the time MessageBoxW returns, or the next round could find the
        // old window by its class name.
        EXPECT_EQ(win::FindWindowW(dui::CMessageBoxWnd::kClassName, nullptr), nullptr) << n;
    }
}

TEST(MessageBoxTest, ABoxWithYesAndNoOnlyIsNotClosedFromOutsideAndALongTextWraps) {
    kelo_test::TestHome home;
    const std::wstring text =
        L"这是一段很长的提示文字，它应该在消息框里自动换行，而不是被截断在窗口的右边；"
        L"A long line of text wraps inside the box instead of running off its right edge.";
    // Stays -1 if the thread never found the box, which tells that case apart from 0, a box that
    // did close.
    std::atomic<int> stillThere{-1};
    win::RECT rc{};
    std::thread closer([&] {
        win::HWND box = nullptr;
        if (!WaitFor([&] { return (box = win::FindWindowW(dui::CMessageBoxWnd::kClassName, nullptr)) != nullptr; }))
            return;
        win::GetWindowRect(box, &rc);
        win::PostMessageW(box, win::WM_CLOSE, 0, 0);
        // PostMessageW returns before the message is handled, so the box's thread gets time to act
        // on WM_CLOSE. Checked at once, even a box about to close would still be there.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stillThere = win::IsWindow(box) && win::IsWindowVisible(box) ? 1 : 0;
        // Then a person answers.
        MessageBoxAnswerer answer("message_box_long_text", Way::Click, win::IDNO);
        // The answerer has to live until the box has gone, so the thread also waits for the window
        // itself to disappear before leaving the scope.
        answer.WaitForAnswered(1);
        while (win::IsWindow(box)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    EXPECT_EQ(win::MessageBoxW(nullptr, text.c_str(), L"请确认", win::MB_YESNO), win::IDNO);
    closer.join();
    EXPECT_EQ(stillThere, 1);
    // Lines of a readable width: several of them, in a box that fits the screen.
    EXPECT_LE(rc.right - rc.left, 480);
    // At least 131 pixels. If the box was never found, rc is still all zero: the width check
    // passes with 0, and this one fails.
    EXPECT_GE(rc.bottom - rc.top, 32 + 48 + 3 * 17);
}

// A plain window that counts the clicks it gets.
int g_ownerClicks = 0;
// Runs on the test's thread, which created the window, while that thread dispatches messages;
// hence the counter is a plain int.
win::LRESULT OwnerProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == win::WM_LBUTTONDOWN) ++g_ownerClicks;
    return win::DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(MessageBoxTest, TheOwnerTakesNoClickWhileItsBoxShowsAndIsUsableAgainAfter) {
    kelo_test::TestHome home;
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"BoxOwnerWnd";
    win::RegisterClassExW(&wc);
    win::HWND owner = win::CreateWindowExW(0, L"BoxOwnerWnd", L"owner", win::WS_POPUP | win::WS_VISIBLE, 100, 100,
                                           1200, 800, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    dui_test::Pump();
    g_ownerClicks = 0;
    std::atomic<int> ownerEnabled{-1};
    std::atomic<win::HWND> boxOwner{nullptr};
    std::thread person([&] {
        win::HWND box = nullptr;
        // Finding the window is not enough: it must be visible and have a non-zero top byte in its
        // pixel at 1,1, so that the input below meets a box that has been drawn.
        if (!WaitFor([&] {
                box = win::FindWindowW(dui::CMessageBoxWnd::kClassName, nullptr);
                return box && win::IsWindowVisible(box) && (win::headless::WindowPixel(box, 1, 1) >> 24);
            }))
            return;
        // Both values are read while the box is still up, since answering it enables the owner
        // again. They are checked on the test's thread after the join.
        boxOwner = win::GetWindow(box, win::GW_OWNER);
        ownerEnabled = win::IsWindowEnabled(owner) ? 1 : 0;
        // Beside the box, on the owner; then the box's answer.
        win::headless::MouseMove(120, 120);
        win::headless::Click(120, 120);
        // Sent after the click, so the click arrives while the box is still open.
        win::headless::PressKey(win::VK_RETURN);
    });
    EXPECT_EQ(win::MessageBoxW(owner, L"所有者在此期间不接受点击", L"提示", win::MB_OK), win::IDOK);
    person.join();
    EXPECT_EQ(boxOwner.load(), owner);
    EXPECT_EQ(ownerEnabled, 0);
    // Dispatches whatever is still queued for the owner, so a click that was merely delayed would
    // be counted before the check for 0.
    dui_test::Pump();
    EXPECT_EQ(g_ownerClicks, 0);
    EXPECT_TRUE(win::IsWindowEnabled(owner));
    // The same point as before, 20 pixels inside the owner's corner. That it counts now shows the
    // earlier click was held back by the box and did not simply miss the window.
    win::headless::Click(120, 120);
    dui_test::Pump();
    EXPECT_EQ(g_ownerClicks, 1);
    win::DestroyWindow(owner);
}

// The top-level X window whose class hint names it, or 0.
::Window FindXWindow(Display* dpy, const char* resName) {
    ::Window rootOut, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // Only direct children of the root are looked at, so a window reparented into a window
    // manager's frame would not be found.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootOut, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XClassHint hint{};
        XWindowAttributes a;
        // Xlib allocates both strings of the hint, so they are freed for every window, matching or
        // not. A window that is not yet viewable is passed over, which lets a polling caller wait
        // until it is mapped.
        if (XGetClassHint(dpy, children[i], &hint)) {
            if (hint.res_name && std::string(hint.res_name) == resName &&
                XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    if (children) XFree(children);
    return found;
}

// Takes the root window's image, so the picture shows the box as it lies on the screen. A failed
// capture writes no picture and does not fail the test.
void ScreenToPng(Display* dpy, const std::string& png) {
    XWindowAttributes a;
    const ::Window root = DefaultRootWindow(dpy);
    XGetWindowAttributes(dpy, root, &a);
    XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
    if (!img) return;
    kelo_test::WriteXImagePng(img, std::string(KELO_TEST_BIN_DIR) + "/" + png);
    XDestroyImage(img);
}

TEST(MessageBoxTest, OnAnXDisplayTheBoxTakesTheKeyboardAndClicksAsShown) {
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    // A second connection, separate from the backend's, to look at the display from outside. The
    // person thread alone uses it while a box is open; this thread touches it only before that
    // thread starts and after it is joined.
    Display* peer = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(peer, nullptr);
    win::backend::Backend* display = win::x11::OpenBackend();
    ASSERT_NE(display, nullptr);
    win::backend::Install(display);
    enum class Input { Escape, Return, ClickRightmost };
    struct Case {
        win::UINT type;
        Input input;
        int answer;
        const char* picture;
    } cases[] = {
        {win::MB_OKCANCEL, Input::Escape, win::IDCANCEL, "message_box_x11_okcancel.png"},
        {win::MB_YESNO, Input::Return, win::IDYES, "message_box_x11_yesno.png"},
        {win::MB_OKCANCEL, Input::ClickRightmost, win::IDCANCEL, "message_box_x11_click.png"},
    };
    for (const Case& c : cases) {
        std::atomic<bool> focused{false};
        std::thread person([&] {
            ::Window xw = 0;
            if (!WaitFor([&] { return (xw = FindXWindow(peer, "#32770")) != 0; })) return;
            // xdotool sends keys to whichever window has the focus, so the box must hold it before
            // Escape or Return is sent. The result is kept and checked after the join.
            focused = WaitFor([&] {
                ::Window f = 0;
                int revert = 0;
                XGetInputFocus(peer, &f, &revert);
                return f == xw;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ScreenToPng(peer, c.picture);
            if (c.input == Input::ClickRightmost) {
                ::Window child;
                int x = 0, y = 0;
                XWindowAttributes a;
                XGetWindowAttributes(peer, xw, &a);
                // Turns the window's own origin into root coordinates, which xdotool needs. For a
                // box 300 wide at x 100, bx becomes 100 + 300 - 20 - 38 = 342; the 38 and 14 lead
                // from the button's edge to its middle.
                XTranslateCoordinates(peer, xw, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
                // The rightmost button's middle: 20 pixels in from the right, 12 up from the bottom.
                const int bx = x + a.width - 20 - 38, by = y + a.height - 12 - 14;
                kelo_test::RunProgram(
                    {"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
            } else {
                kelo_test::RunProgram({"xdotool", "key", c.input == Input::Escape ? "Escape" : "Return"});
            }
        });
        EXPECT_EQ(win::MessageBoxW(nullptr, L"在 X 显示上也能回答", L"提示", c.type), c.answer) << c.picture;
        // The thread holds references to this round's locals and must end before they do.
        person.join();
        EXPECT_TRUE(focused) << c.picture;
    }
    // The backend is uninstalled before it is deleted, so no pointer to it stays installed. The
    // Xvfb object, declared earlier, outlives both connections.
    display->Close();
    win::backend::Install(nullptr);
    delete display;
    XCloseDisplay(peer);
}

}  // namespace
