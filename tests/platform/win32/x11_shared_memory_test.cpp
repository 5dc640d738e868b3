// A window's picture reaches the X server through a shared memory segment where
// the server offers one; when the system refuses this process the segment's
// mapping, the picture goes by plain requests instead. A test binary of its own:
// the refusal (a seccomp filter) stays with the process.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"

using namespace win;

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;
#endif

// From now on, for this process and the threads it starts (not for programs
// already running, the X server among them), shmat fails with ENOMEM.
bool RefuseSharedMemoryMapping() {
    if (kArch == 0) return false;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_shmat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOMEM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

unsigned long PixelAt(Display* dpy, int x, int y) {
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

TEST(X11SharedMemoryTest, AWindowIsDrawnByPlainRequestsWhenTheSegmentCannotBeMapped) {
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    Display* peer = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(peer, nullptr);
    if (!RefuseSharedMemoryMapping()) GTEST_SKIP() << "no seccomp filter on this system";
    // The refusal is real: a segment of our own cannot be mapped.
    const int id = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    EXPECT_EQ(shmat(id, nullptr, 0), reinterpret_cast<void*>(-1));
    EXPECT_EQ(errno, ENOMEM);
    shmctl(id, IPC_RMID, nullptr);

    backend::Backend* display = x11::OpenBackend();
    ASSERT_NE(display, nullptr);
    backend::Install(display);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"ShmTestWnd";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"ShmTestWnd", L"", WS_POPUP | WS_VISIBLE, 100, 120, 200, 50,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Paints the window in one colour and waits until the screen shows it there.
    auto paintAndSee = [&](int w, int h, COLORREF colour, int x, int y, unsigned long seen) {
        HDC dc = GetDC(hwnd);
        RECT all{0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        ReleaseDC(hwnd, dc);
        DeleteObject(brush);
        return kelo_test::WaitFor([&] {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            return PixelAt(peer, x, y) == seen;
        });
    };
    EXPECT_TRUE(paintAndSee(200, 50, RGB(220, 30, 40), 150, 140, 0xDC1E28));
    // Drawn again (the window's size changes, and with it the picture's).
    MoveWindow(hwnd, 100, 120, 240, 60, TRUE);
    EXPECT_TRUE(paintAndSee(240, 60, RGB(20, 200, 60), 330, 175, 0x14C83C));
    DestroyWindow(hwnd);
    display->Close();
    backend::Install(nullptr);
    delete display;
    XCloseDisplay(peer);
}

}  // namespace
