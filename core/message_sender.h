// The window list that receives broadcasts and the one sender of the program's
// own messages. CApp holds a CWindowList and sends through SendToWindowList.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "core/window_messages.h"

namespace dui {
class CWindowWnd;
}  // namespace dui

class CWindowList {
public:
    // Appends the window (a null hwnd is ignored); one registered twice is listed twice.
    void Register(win::HWND hwnd, dui::CWindowWnd* window);
    // Removes every occurrence; an unknown hwnd changes nothing.
    void Unregister(win::HWND hwnd);
    dui::CWindowWnd* Find(win::HWND hwnd);
    // Posts to every listed window in the order of registration.
    void PostToAll(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    std::vector<win::HWND> Handles();

private:
    std::mutex mutex_;
    std::vector<win::HWND> list_;
    std::map<win::HWND, dui::CWindowWnd*> objects_;
};

// MSG_TARGET_MAIN: SendMessageW to mainHwnd, false when there is none;
// MSG_TARGET_NONE: nothing; MSG_TARGET_ALL: posted to every listed window;
// any other value: SendMessageW to that window handle. True otherwise, whatever
// the delivery gave.
bool SendToWindowList(int target, win::HWND mainHwnd, CWindowList& list, win::UINT message, win::WPARAM wParam,
                      win::LPARAM lParam);
