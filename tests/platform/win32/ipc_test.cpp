// Two real processes: window look-up and WM_COPYDATA between them, a named mutex
// that exists while its holder lives (also when only asked about), and a hot key
// held by the other process.
#include "platform/win32/ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/input.h"
#include "platform/win32/mutex_files.h"
#include "platform/win32/threads.h"
#include "tests/platform/win32/peer_process.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

// A second process that asks this one's window, over the raw socket, to take a
// WM_COPYDATA, as the given user. Exit code 0: answered; 1: refused unanswered.
pid_t CopyDataFrom(uid_t uid, const std::string& socketPath, HWND target) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (uid != getuid() && setuid(uid) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    char request[1 + 8 * 3 + 4] = {'C'};
    std::uint64_t id = reinterpret_cast<std::uintptr_t>(target), zero = 0;
    std::memcpy(request + 1, &id, 8);
    std::memcpy(request + 9, &zero, 8);
    std::memcpy(request + 17, &zero, 8);
    std::memset(request + 25, 0, 4);  // no data
    // A refusing receiver may close before the request is even written.
    if (send(fd, request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) _exit(1);
    char answer[9];
    ssize_t n = read(fd, answer, sizeof answer);
    _exit(n > 0 ? 0 : 1);
}

int PumpUntilEnded(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 10000; ++i) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

int g_copyDataCalls = 0;

}  // namespace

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
    for (const std::string& folder : {RuntimeFolder(), SessionFolder()}) {
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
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
    // Asked without taking it: the other process's hold is seen and stays.
    EXPECT_TRUE(NamedMutexHeldInSession(L"RUVudadave"));
    EXPECT_FALSE(NamedMutexHeldInSession(L"RUVudadave-other"));
    m = CreateMutexW(nullptr, FALSE, L"RUVudadave");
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
    EXPECT_FALSE(NamedMutexHeldInSession(L"RUVudadave"));
    // The question took nothing: the name is free for the next hold.
    m = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(NamedMutexHeldInSession(L"RUVudadave"));
    // A second create in this process sees this process's hold.
    HANDLE again = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);
    CloseHandle(m);
    m = CreateMutexW(nullptr, FALSE, L"RUVudadave");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(m);
}

TEST(IpcTest, CopyDataFromAnotherUserIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs to act as another user";
    kelo_test::TestHome home;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COPYDATA) return ++g_copyDataCalls;
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"IpcUserWnd";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, L"IpcUserWnd", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    std::string folder = SessionFolder();
    std::string socketPath = folder + "/win-" + std::to_string(getpid()) + ".sock";
    // Only the check of the peer is left between the other user and the window:
    // the folders on the way can be passed and the socket written by anyone.
    std::vector<std::pair<std::string, mode_t>> opened;
    for (std::string d = folder; d.size() > 1; d = d.substr(0, d.rfind('/'))) {
        struct stat st;
        ASSERT_EQ(stat(d.c_str(), &st), 0);
        if ((st.st_mode & 0001) == 0) {
            opened.emplace_back(d, st.st_mode & 07777);
            ASSERT_EQ(chmod(d.c_str(), (st.st_mode & 07777) | 0011), 0);
        }
    }
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    g_copyDataCalls = 0;
    EXPECT_EQ(PumpUntilEnded(CopyDataFrom(getuid(), socketPath, hwnd)), 0);
    EXPECT_EQ(g_copyDataCalls, 1);
    EXPECT_EQ(PumpUntilEnded(CopyDataFrom(65534, socketPath, hwnd)), 1);
    EXPECT_EQ(g_copyDataCalls, 1);
    chmod(socketPath.c_str(), 0600);
    for (auto& [d, mode] : opened) chmod(d.c_str(), mode);
    DestroyWindow(hwnd);
}
