// Coverage by the windows above, top-window search, and the message sender.
#include "core/window_utils.h"

#include <gtest/gtest.h>

#include "core/message_sender.h"
#include "platform/win32/messages.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

std::vector<UINT> g_got;

// Only messages from WM_USER up are recorded, so the system messages a window gets on creation or
// showing stay out of g_got.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER) g_got.push_back(m);
    return DefWindowProcW(h, m, w, l);
}

// Registering the same class twice fails in Win32; the result is ignored because the first
// registration, with the same Proc, still serves. Each new window starts on top of the z-order,
// which the coverage test relies on.
HWND Make(const wchar_t* cls, int x, int y, int w, int h, HWND owner = nullptr, DWORD style = WS_POPUP | WS_VISIBLE) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, cls, L"", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
}

// Posted messages reach Proc only when this runs; it returns once the queue is empty.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

}  // namespace

TEST(WindowUtilsTest, CoverageFollowsTheZOrderAbove) {
    kelo_test::TestHome home;
    HWND box = Make(L"BoxWnd", 100, 100, 200, 100);
    EXPECT_FALSE(IsWindowCovered(box, true));
    EXPECT_FALSE(IsWindowCovered(box, false));
    EXPECT_FALSE(IsWindowCovered(nullptr, false));
    // An L-shaped cover from two windows leaves a corner of the box free; any
    // overlap counts when full coverage is not asked for.
    HWND top = Make(L"CoverWnd", 50, 50, 300, 100);      // covers the top half
    HWND left = Make(L"CoverWnd", 50, 140, 100, 100);    // and a corner below it
    // The box spans x 100..300 and y 100..200. top covers it down to y 150, and left covers it up
    // to x 150 below that, which leaves x 150..300, y 150..200 free.
    EXPECT_FALSE(IsWindowCovered(box, true));
    EXPECT_TRUE(IsWindowCovered(box, false));
    // Filling the rest covers it fully; the overlap is the box itself.
    HWND rest = Make(L"CoverWnd", 140, 140, 200, 100);
    // rest covers x 140..300, y 140..200 of the box. The covers overlap each other, so adding up
    // their areas would not give the covered part.
    EXPECT_TRUE(IsWindowCovered(box, true));
    EXPECT_TRUE(IsWindowCovered(box, false));
    // Windows below or hidden do not count.
    ShowWindow(rest, SW_HIDE);
    EXPECT_FALSE(IsWindowCovered(box, true));
    // The flags keep position and size, so only the z-order changes: both windows still overlap
    // the box but now lie under it.
    SetWindowPos(top, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(left, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(IsWindowCovered(box, false));
    HWND one = Make(L"CoverWnd", 150, 120, 20, 20);  // one rectangle of overlap
    EXPECT_FALSE(IsWindowCovered(box, true));
    EXPECT_TRUE(IsWindowCovered(box, false));
    HWND child = Make(L"CoverWnd", 0, 0, 10, 10, box, WS_CHILD | WS_VISIBLE);
    EXPECT_FALSE(IsWindowCovered(child, false));
    // The child goes before the box, as destroying a parent destroys its children and would leave
    // a dead handle in this list.
    for (HWND h : {child, one, rest, left, top, box}) DestroyWindow(h);
}

TEST(WindowUtilsTest, TopWindowSearchSkipsOwnedTaskbarAndDesktop) {
    kelo_test::TestHome home;
    HWND tray = Make(L"Shell_TrayWnd", 0, 1040, 1920, 40);
    HWND desk = Make(L"Progman", 0, 0, 1920, 1080);
    // Both windows exist and are visible, so the search itself has to leave these classes out.
    EXPECT_FALSE(FindTopWindowByClass(L"Shell_TrayWnd"));
    EXPECT_FALSE(FindTopWindowByClass(L"Progman"));
    HWND owner = Make(L"MozillaWindowClass", 0, 0, 10, 10);
    HWND owned = Make(L"OwnedOnly", 0, 0, 10, 10, owner);
    EXPECT_TRUE(FindTopWindowByClass(L"MozillaWindowClass"));
    EXPECT_FALSE(FindTopWindowByClass(L"mozillawindowclass"));  // exact
    EXPECT_FALSE(FindTopWindowByClass(L"OwnedOnly"));
    for (HWND h : {owned, owner, desk, tray}) DestroyWindow(h);
}

TEST(MessageSenderTest, TargetsAndBroadcastOrder) {
    kelo_test::TestHome home;
    CWindowList list;
    g_got.clear();
    EXPECT_FALSE(SendToWindowList(MSG_TARGET_MAIN, nullptr, list, WM_USER + 1, 0, 0));
    EXPECT_TRUE(SendToWindowList(MSG_TARGET_NONE, nullptr, list, WM_USER + 1, 0, 0));
    EXPECT_TRUE(SendToWindowList(MSG_TARGET_ALL, nullptr, list, WM_USER + 1, 0, 0));
    HWND a = Make(L"SenderWnd", 0, 0, 10, 10);
    HWND b = Make(L"SenderWnd", 0, 0, 10, 10);
    list.Register(nullptr, nullptr);
    list.Register(a, nullptr);
    list.Register(b, nullptr);
    list.Register(a, nullptr);
    // A null handle is not stored, and a repeated one is stored again rather than merged.
    EXPECT_EQ(list.Handles(), (std::vector<HWND>{a, b, a}));
    EXPECT_TRUE(SendToWindowList(MSG_TARGET_MAIN, a, list, WM_USER + 2, 0, 0));
    EXPECT_EQ(g_got, (std::vector<UINT>{WM_USER + 2}));  // sent: handled at once
    g_got.clear();
    EXPECT_TRUE(SendToWindowList(MSG_TARGET_ALL, a, list, WM_USER + 3, 0, 0));
    EXPECT_TRUE(g_got.empty());  // posted
    Pump();
    // a is listed twice and b once, so three messages arrive; the main window argument adds no
    // extra copy.
    EXPECT_EQ(g_got.size(), 3u);
    // Unregister removes both entries of a, and an unknown handle changes nothing.
    list.Unregister(a);
    list.Unregister(reinterpret_cast<HWND>(0x12345));
    EXPECT_EQ(list.Handles(), (std::vector<HWND>{b}));
    DestroyWindow(b);
    g_got.clear();
    // The window a still exists but is no longer listed, so being passed as the main window does
    // not bring it a broadcast.
    EXPECT_TRUE(SendToWindowList(MSG_TARGET_ALL, a, list, WM_USER + 4, 0, 0));  // b is gone: nothing
    Pump();
    EXPECT_TRUE(g_got.empty());
    DestroyWindow(a);
}

namespace {

struct FakeManager {
    SIZE GetInitSize() const { return SIZE{320, 240}; }
};
// The shape of a toolkit control as far as the size helpers look at it.
struct FakeControl {
    int height = 0;
    int width = 0;
    FakeControl* parent = nullptr;
    FakeManager* manager = nullptr;
    int GetFixedHeight() const { return height; }
    int GetFixedWidth() const { return width; }
    FakeControl* GetParent() const { return parent; }
    FakeManager* GetManager() const { return manager; }
};

}  // namespace

TEST(WindowUtilsTest, ControlSizesComeFromTheNearestFixedAncestorOrTheWindow) {
    FakeManager manager;
    FakeControl root{0, 0, nullptr, &manager};
    FakeControl parent{30, 0, &root, &manager};
    FakeControl child{0, 0, &parent, &manager};
    EXPECT_EQ(GetControlHeight(&child), 30);
    // No control in the chain has a fixed width, so the window's 320 is used.
    EXPECT_EQ(GetControlWidth(&child), 320);
    child.height = 12;
    EXPECT_EQ(GetControlHeight(&child), 12);
    EXPECT_EQ(GetControlHeight(&root), 240);
    EXPECT_EQ(GetControlHeight(static_cast<FakeControl*>(nullptr)), 0);
}

TEST(WindowUtilsTest, FileIconTriesProgramFilesWhenTheX86FolderIsMissing) {
    kelo_test::TestHome home;
    ASSERT_EQ(system(("mkdir -p '" + home.DriveC() + "/Program Files/App' && touch '" + home.DriveC() +
                      "/Program Files/App/a.exe'").c_str()),
              0);
    HICON icon = nullptr;
    wchar_t path[MAX_PATH] = {};
    GetFileIcon(nullptr, L"C:\\Program Files (x86)\\App\\a.exe", &icon, path);
    EXPECT_NE(icon, nullptr);
    // Only the Program Files copy exists, yet the path returned is the one asked for.
    EXPECT_STREQ(path, L"C:\\Program Files (x86)\\App\\a.exe");
    DestroyIcon(icon);
    // The non-null start value shows that a failed lookup writes null; the path argument may be
    // null.
    icon = reinterpret_cast<HICON>(1);
    GetFileIcon(nullptr, L"C:\\Nowhere\\b.exe", &icon, nullptr);
    EXPECT_EQ(icon, nullptr);
}
