/*
 * Finds installer windows, reads their controls and clicks them from a thread that need not own
 * them. ClickControl polls through WaitFor; each round looks the window up again and asks
 * ControlPoint for a screen point, which reads the control through OnWindowThread. On its first
 * use for a window, that call puts RunnerProc in front of the window's procedure, and the two
 * share g_procs under g_procsLock.
 */
#include "tests/installer/installer_driver.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/messages.h"
#include "platform/win32/windows.h"

namespace installer_test {

dui::WindowImplBase* FindInstallerWindow(const wchar_t* className) {
    win::HWND hwnd = win::FindWindowW(className, nullptr);
    if (!hwnd || !win::IsWindowVisible(hwnd)) return nullptr;
    // The user data is taken as a CWindowWnd pointer, so className must name a toolkit window;
    // zero user data ends as null.
    auto* wnd = reinterpret_cast<dui::CWindowWnd*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
    return dynamic_cast<dui::WindowImplBase*>(wnd);
}

namespace {

// The installer's windows belong to its own thread, which lays their controls
// out while the test looks: what the test reads of them is read on that thread,
// through a message its window procedure answers.
constexpr win::UINT kRunOnWindowThread = win::WM_APP + 0x3A7;

std::mutex g_procsLock;
// A window's entry also marks it as hooked, so RunnerProc is not stored as its own original and
// made to call itself endlessly.
std::map<win::HWND, win::WNDPROC> g_procs;

win::LRESULT RunnerProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == kRunOnWindowThread) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 1;
    }
    win::WNDPROC original = nullptr;
    {
        // Released before the original procedure runs, because that may send messages which
        // re-enter RunnerProc, and this mutex is not recursive.
        std::lock_guard<std::mutex> guard(g_procsLock);
        auto it = g_procs.find(hwnd);
        if (it != g_procs.end()) original = it->second;
    }
    return win::CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

}  // namespace

bool OnWindowThread(win::HWND hwnd, const std::function<void()>& work) {
    {
        std::lock_guard<std::mutex> guard(g_procsLock);
        if (!g_procs.count(hwnd)) {
            auto original = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtrW(hwnd, win::GWLP_WNDPROC));
            if (!original) return false;
            // Stored before the swap, under the lock, so the first message reaching RunnerProc
            // finds its original.
            g_procs[hwnd] = original;
            win::SetWindowLongPtrW(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&RunnerProc));
        }
    }
    // SendMessageW blocks until the work is done, so work and the locals it captures by reference
    // stay alive.
    return win::SendMessageW(hwnd, kRunOnWindowThread, 0, reinterpret_cast<win::LPARAM>(&work)) == 1;
}

bool ControlPoint(dui::WindowImplBase* window, const wchar_t* name, win::POINT* pt, int fromLeft) {
    if (!window) return false;
    win::RECT rc{};
    bool shown = false;
    const win::HWND hwnd = window->GetHWND();
    OnWindowThread(hwnd, [&] {
        dui::CControlUI* c = window->GetPaintManager()->FindControl(name);
        shown = c && c->IsVisible();
        if (shown) rc = c->GetPos();
    });
    if (!shown) return false;
    // A window can be visible before its first layout; until then its controls sit at
    // an empty rectangle, and a click there would land beside them.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return false;
    // With left 10 and right 50, the default gives x 30 and fromLeft 5 gives 15.
    win::POINT p{fromLeft < 0 ? (rc.left + rc.right) / 2 : rc.left + fromLeft, (rc.top + rc.bottom) / 2};
    win::ClientToScreen(window->GetHWND(), &p);
    *pt = p;
    return true;
}

bool ClickControl(const wchar_t* className, const wchar_t* name, int fromLeft) {
    win::POINT pt{};
    if (!WaitFor([&] { return ControlPoint(FindInstallerWindow(className), name, &pt, fromLeft); })) return false;
    win::headless::MouseMove(pt.x, pt.y);
    win::headless::Click(pt.x, pt.y);
    return true;
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        // Checked only between calls, so a condition that itself waits can stretch the 30 s.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Pump() {
    win::MSG msg{};
    // The cap ends the loop even if handlers keep posting messages.
    for (int guard = 0; guard < 10000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

std::string Capture(const std::string& name) {
    const std::string path = std::string(KELO_TEST_BIN_DIR) + "/installer_" + name + ".png";
    return win::headless::CaptureToPng(path) ? path : std::string();
}

}  // namespace installer_test
