/*
 * Owns the installer's window objects from registration until release, which closes those still
 * open, drains the message queue and only then destroys the objects.
 */
#include "installer/window_keeper.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/messages.h"

namespace {

std::mutex g_mutex;
std::vector<std::unique_ptr<CBaseShadowWnd>> g_windows;

void RunQueue() {
    win::MSG msg{};
    for (int guard = 0; guard < 10000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        // Skipped rather than obeyed, so a leftover quit does not end the drain early.
        if (msg.message == win::WM_QUIT) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

}  // namespace

void KeepInstallerWindowObject(CBaseShadowWnd* window) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_windows.emplace_back(window);
}

void ReleaseInstallerWindows() {
    std::vector<std::unique_ptr<CBaseShadowWnd>> windows;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        // Window procedures run below without the mutex held; the local vector deletes the objects
        // on return.
        windows.swap(g_windows);
    }
    for (auto& w : windows)
        if (w->GetHWND() && win::IsWindow(w->GetHWND())) win::SendMessageW(w->GetHWND(), win::WM_CLOSE, 1, 0);
    // The shadows close on posted messages and free themselves.
    RunQueue();
}
