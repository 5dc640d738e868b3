/*
 * Keeps a locked list of windows and delivers messages to one window or to all of them. Broadcasts
 * are posted, so they do not wait for the receivers; a single target is sent its message, which
 * returns only once that window has handled it.
 */
#include "core/message_sender.h"

#include <algorithm>

void CWindowList::Register(win::HWND hwnd, dui::CWindowWnd* window) {
    if (!hwnd) return;
    std::lock_guard<std::mutex> lock(mutex_);
    list_.push_back(hwnd);
    // Registering a window again replaces its object here, while list_ gains another entry, so
    // each broadcast then reaches it twice.
    objects_[hwnd] = window;
}

void CWindowList::Unregister(win::HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    list_.erase(std::remove(list_.begin(), list_.end(), hwnd), list_.end());
    objects_.erase(hwnd);
}

dui::CWindowWnd* CWindowList::Find(win::HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(hwnd);
    return it == objects_.end() ? nullptr : it->second;
}

void CWindowList::PostToAll(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A window that is gone but still listed gets nothing: the post fails quietly.
    for (win::HWND h : list_) win::PostMessageW(h, message, wParam, lParam);
}

std::vector<win::HWND> CWindowList::Handles() {
    std::lock_guard<std::mutex> lock(mutex_);
    return list_;
}

bool SendToWindowList(int target, win::HWND mainHwnd, CWindowList& list, win::UINT message, win::WPARAM wParam,
                      win::LPARAM lParam) {
    if (target == MSG_TARGET_MAIN) {
        if (!mainHwnd) return false;
        win::SendMessageW(mainHwnd, message, wParam, lParam);
        return true;
    }
    if (target == MSG_TARGET_NONE) return true;
    if (target == MSG_TARGET_ALL) {
        list.PostToAll(message, wParam, lParam);
        return true;
    }
    // The special targets must be ruled out first. The int is widened with its sign to pointer
    // size before it becomes a handle.
    win::SendMessageW(reinterpret_cast<win::HWND>(static_cast<std::intptr_t>(target)), message, wParam, lParam);
    return true;
}
