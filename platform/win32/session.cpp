/*
 * Turns termination signals into an orderly end of the program's windows. InstallSessionEnd blocks
 * the signals and starts a thread that waits for them; that thread offers SIGINT to the console
 * handler and otherwise calls EndSession, which messages the windows and then quits their threads.
 * The handler pointer and the ended flag are atomic because different threads use them.
 */
#include "platform/win32/session.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/messages.h"
#include "platform/win32/window_model.h"

namespace win {

namespace {

std::atomic<PHANDLER_ROUTINE> g_ctrlHandler{nullptr};
std::atomic<bool> g_ended{false};
constexpr LPARAM ENDSESSION_LOGOFF = static_cast<LPARAM>(0x80000000u);

sigset_t SessionSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void EndSession() {
    if (g_ended.exchange(true)) return;
    // The windows are copied under the lock and messaged after its release, so window procedures
    // do not run while it is held.
    std::vector<std::pair<HWND, DWORD>> windows;
    {
        std::lock_guard<std::mutex> lock(detail::WindowsLock());
        for (HWND h : detail::TopLevelOrderLocked())
            if (const detail::Window* w = detail::FindWindowLocked(h); w && !w->remote && !w->destroying)
                windows.emplace_back(h, w->threadId);
    }
    // The answers are not looked at, so a window cannot stop the end of the session.
    for (auto& [h, t] : windows) SendMessageW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    for (auto& [h, t] : windows) SendMessageW(h, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    std::set<DWORD> threads;
    for (auto& [h, t] : windows) threads.insert(t);
    for (DWORD t : threads) detail::PostQuitToThread(t, 0);
}

void InstallSessionEnd() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    sigset_t set = SessionSignals();
    // Threads started later inherit this mask; in a thread that left the signals unblocked, their
    // default action could end the process before sigwait took them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (sig == SIGINT) {
                PHANDLER_ROUTINE h = g_ctrlHandler.load();
                if (h && h(CTRL_C_EVENT)) continue;
            }
            EndSession();
        }
    }).detach();
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (add)
        g_ctrlHandler = handler;
    else if (g_ctrlHandler.load() == handler)
        g_ctrlHandler = nullptr;
    return TRUE;
}

}  // namespace win
