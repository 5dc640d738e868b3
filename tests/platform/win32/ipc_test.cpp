// Two real processes: window look-up and WM_COPYDATA between them, a named mutex
// that exists while its holder lives, and a hot key held by the other process.
#include "platform/win32/ipc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/input.h"
#include "platform/win32/threads.h"
#include "tests/platform/win32/peer_process.h"
#include "tests/support/test_home.h"

using namespace win;

TEST(IpcTest, FindWindowAndCopyDataReachThePeerSynchronously) {
    kelo_test::TestHome home;
    PeerProcess peer("ipc_peer", {"copydata-test-mutex"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.ReadLine(), "ready 0 1");

    HWND box = FindWindowW(L"BoxWnd", nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(FindWindowW(L"NoSuchClass", nullptr), nullptr);

    std::wstring text = L"-show 中文";
    COPYDATASTRUCT cds{111, static_cast<DWORD>(text.size() * sizeof(wchar_t)), const_cast<wchar_t*>(text.c_str())};
    EXPECT_EQ(SendMessageW(box, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 112);
    // The answer came after the peer handled it, so its report is already written.
    EXPECT_EQ(peer.ReadLine(1000), "copydata 111 " + std::to_string(text.size() * sizeof(wchar_t)) + " -show 中文");

    COPYDATASTRUCT quit{0, 0, nullptr};
    EXPECT_EQ(SendMessageW(box, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit)), 1);
    EXPECT_EQ(peer.ReadLine(), "copydata 0 0 ");
    EXPECT_EQ(peer.ReadLine(), "quit");
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(SendMessageW(box, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(FindWindowW(L"BoxWnd", nullptr), nullptr);

    struct stat st;
    ASSERT_EQ(stat(RuntimeFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(IpcTest, ASenderWaitingForAnotherProcessHandlesWhatThatProcessSendsBack) {
    kelo_test::TestHome home;
    PeerProcess peer("ipc_peer", {"copydata-back-mutex"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.ReadLine(), "ready 0 1");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COPYDATA) return static_cast<LRESULT>(reinterpret_cast<COPYDATASTRUCT*>(l)->dwData * 10);
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"IpcBackWnd";
    RegisterClassExW(&wc);
    HWND back = CreateWindowExW(0, L"IpcBackWnd", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    HWND box = FindWindowW(L"BoxWnd", nullptr);
    ASSERT_NE(box, nullptr);
    COPYDATASTRUCT ask{333, 0, nullptr};
    // The peer's send back is handled here, on this thread, while it waits.
    EXPECT_EQ(SendMessageW(box, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ask)), 1050);
    EXPECT_EQ(peer.ReadLine(), "copydata 333 0 ");
    COPYDATASTRUCT quit{0, 0, nullptr};
    EXPECT_EQ(SendMessageW(box, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit)), 1);
    EXPECT_EQ(peer.ReadLine(), "copydata 0 0 ");
    EXPECT_EQ(peer.ReadLine(), "quit");
    EXPECT_EQ(peer.Wait(), 0);
    DestroyWindow(back);
}

TEST(IpcTest, NamedMutexExistsWhileHeldAndIsFreedWhenTheHolderIsKilled) {
    kelo_test::TestHome home;
    PeerProcess peer("ipc_peer", {"RUVudadave"});
    ASSERT_EQ(peer.ReadLine(), "ready 0 1");

    HANDLE m = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(m);
    // A hot key the other process holds is refused here; another one is free.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"HotKeyOwner";
    RegisterClassExW(&wc);
    HWND mine = CreateWindowExW(0, L"HotKeyOwner", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(RegisterHotKey(mine, 10001, MOD_ALT, 'Q'));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_TRUE(RegisterHotKey(mine, 10001, MOD_ALT, 'X'));
    DestroyWindow(mine);

    peer.Kill();
    m = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A second create in this process sees this process's hold.
    HANDLE again = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);
    CloseHandle(m);
    m = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(m);
}
