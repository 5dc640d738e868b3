// Hot keys: ids, Alt alone, one WM_HOTKEY per press, refusal when taken.
#include "platform/win32/input.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/error.h"
#include "platform/win32/messages.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"HotKeyTestWnd";
        RegisterClassExW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"HotKeyTestWnd", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 30, nullptr, nullptr, nullptr,
                           nullptr);
}

std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        out.push_back(m);
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return out;
}

std::vector<WPARAM> HotKeys(const std::vector<MSG>& msgs) {
    std::vector<WPARAM> ids;
    for (auto& m : msgs)
        if (m.message == WM_HOTKEY) ids.push_back(m.wParam);
    return ids;
}

}  // namespace

TEST(InputTest, HotKeysFireOncePerPressAndSwallowTheKey) {
    kelo_test::TestHome home;
    HWND box = MakeWindow();
    SetForegroundWindow(box);
    ASSERT_TRUE(RegisterHotKey(box, 10010, MOD_ALT, 0));
    ASSERT_TRUE(RegisterHotKey(box, 10003, MOD_SHIFT, VK_RETURN));
    ASSERT_TRUE(RegisterHotKey(box, 10001, MOD_CONTROL, 'Q'));
    Drain();

    headless::KeyDown(VK_MENU);
    headless::KeyDown(VK_MENU);  // key repeat: no second WM_HOTKEY
    headless::KeyUp(VK_MENU);
    headless::PressKey(VK_MENU);
    auto msgs = Drain();
    EXPECT_EQ(HotKeys(msgs), (std::vector<WPARAM>{10010, 10010}));
    // Alt with another key is no Alt-alone press.
    headless::PressKeys({VK_MENU}, 'X');
    EXPECT_EQ(HotKeys(Drain()), (std::vector<WPARAM>{10010}));

    headless::PressKeys({VK_SHIFT}, VK_RETURN);
    msgs = Drain();
    EXPECT_EQ(HotKeys(msgs), (std::vector<WPARAM>{10003}));
    for (auto& m : msgs) {
        EXPECT_FALSE(m.message == WM_KEYDOWN && m.wParam == VK_RETURN);  // swallowed
        if (m.message == WM_HOTKEY) {
            EXPECT_EQ(m.lParam, MAKELPARAM(MOD_SHIFT, VK_RETURN));
        }
    }
    headless::PressKey(VK_RETURN);  // without Shift: a plain key
    EXPECT_TRUE(HotKeys(Drain()).empty());
    headless::PressKeys({VK_CONTROL}, 'Q');
    EXPECT_EQ(HotKeys(Drain()), (std::vector<WPARAM>{10001}));

    EXPECT_TRUE(UnregisterHotKey(box, 10001));
    EXPECT_FALSE(UnregisterHotKey(box, 10001));
    headless::PressKeys({VK_CONTROL}, 'Q');
    EXPECT_TRUE(HotKeys(Drain()).empty());
    DestroyWindow(box);
}

TEST(InputTest, HotKeyIsRefusedWhenTakenOrFromAnotherThread) {
    kelo_test::TestHome home;
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    ASSERT_TRUE(RegisterHotKey(a, 1, MOD_ALT, VK_SPACE));
    EXPECT_FALSE(RegisterHotKey(b, 2, MOD_ALT, VK_SPACE));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_FALSE(RegisterHotKey(a, 1, MOD_ALT, VK_OEM_3));  // the id is in use on that window
    BOOL fromOther = TRUE;
    std::thread([&] { fromOther = RegisterHotKey(b, 3, MOD_ALT, 'X'); }).join();
    EXPECT_FALSE(fromOther);
    // Destroying the window frees its combinations.
    DestroyWindow(a);
    EXPECT_TRUE(RegisterHotKey(b, 2, MOD_ALT, VK_SPACE));
    DestroyWindow(b);
}

// Typing that comes right after a click, read together with it (the program was
// busy): the keys go to the window the click gave the keyboard to, as they would
// on the system, and none to the one that had it when they were typed; also when
// that one is gone by the time they are read.
TEST(InputTest, KeysGoWhereTheKeyboardIsWhenTheyAreReadAfterAClickBeforeThem) {
    kelo_test::TestHome home;
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    SetWindowPos(second, nullptr, 200, 0, 100, 30, SWP_NOZORDER);
    SetForegroundWindow(first);
    SetFocus(first);
    Drain();
    auto charsTo = [](const std::vector<MSG>& msgs, HWND h) {
        std::wstring typed;
        for (auto& m : msgs)
            if (m.message == WM_CHAR && m.hwnd == h) typed += static_cast<wchar_t>(m.wParam);
        return typed;
    };

    headless::Click(250, 10);
    headless::TypeText(L"ab");
    auto msgs = Drain();
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(charsTo(msgs, second), L"ab");
    EXPECT_EQ(charsTo(msgs, first), L"");

    headless::Click(50, 10);
    headless::TypeText(L"c");
    DestroyWindow(second);
    msgs = Drain();
    EXPECT_EQ(charsTo(msgs, first), L"c");
    DestroyWindow(first);
}
