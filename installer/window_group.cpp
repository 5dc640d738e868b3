/*
 * Places the installer's panels: the origin is computed first, then each member window is moved to
 * that origin plus its own offset.
 */
#include "installer/window_group.h"

#include "platform/win32/monitors.h"

void WindowGroup::MoveOrigin(int x, int y) {
    left = x;
    top = y;
    right = left + width;
    bottom = top + height;
}

void ComputeGroupOrigin(WindowGroup& group) {
    win::MONITORINFO info{};
    info.cbSize = sizeof info;
    win::GetMonitorInfoW(win::MonitorFromWindow(nullptr, win::MONITOR_DEFAULTTONEAREST), &info);
    const win::RECT& work = info.rcWork;
    // 194 is half the default width of 388; a 1920 by 1040 work area gives left 960 - 194 = 766
    // and top 140 - 38 = 102.
    group.MoveOrigin(work.right * 50 / 100 - 194, work.bottom * 135 / 1000 - 38);
    group.linked = true;
}

void ArrangeGroup(WindowGroup& group) {
    for (const auto& [hwnd, offset] : group.members) {
        win::RECT rc{};
        win::GetWindowRect(hwnd, &rc);
        win::SetWindowPos(hwnd, win::HWND_TOPMOST, group.left + offset.first, group.top + offset.second,
                          rc.right - rc.left, rc.bottom - rc.top, win::SWP_NOSIZE);
    }
}
