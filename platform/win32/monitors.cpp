/*
 * Answers questions about monitors from the list the backend reports, fetched again for each
 * question. A monitor handle is no pointer but the list index plus one, so null stays free for
 * "none" and a handle keeps its meaning only while the list keeps its order. The first entry is
 * taken as the primary. Lookups by point, window and rectangle meet in FromRect, which prefers the
 * largest overlap and otherwise falls back as the flags say.
 */
#include "platform/win32/monitors.h"

#include <algorithm>
#include <climits>

#include "platform/win32/backend/backend.h"

namespace win {

namespace {

HMONITOR ToHandle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

// 0 inside r. The right and bottom edges are exclusive, hence the + 1: with right = 1920, x = 1919
// is inside and x = 1920 is 1 away.
long long DistanceSquared(const RECT& r, POINT p) {
    long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

long long Overlap(const RECT& a, const RECT& b) {
    long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both must be positive: rectangles apart in both directions have two negative sides, whose
    // product would look like an area.
    return (w > 0 && h > 0) ? w * h : 0;
}

HMONITOR FromRect(const RECT& r, DWORD flags) {
    auto mons = backend::Current().Monitors();
    long long best = 0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < mons.size(); ++i) {
        long long o = Overlap(mons[i].monitor, r);
        // Strictly greater, so of equal overlaps the earlier monitor wins.
        if (o > best) {
            best = o;
            bestIndex = i;
        }
    }
    if (best > 0) return ToHandle(bestIndex);
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return ToHandle(0);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    long long bestDist = LLONG_MAX;
    for (size_t i = 0; i < mons.size(); ++i) {
        long long d = DistanceSquared(mons[i].monitor, centre);
        if (d < bestDist) {
            bestDist = d;
            bestIndex = i;
        }
    }
    return ToHandle(bestIndex);
}

}  // namespace

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return flags == MONITOR_DEFAULTTONULL ? nullptr : ToHandle(0);
    return FromRect(*rect, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // One pixel in size, because an empty rectangle would overlap no monitor.
    RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return FromRect(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    if (!hwnd || !GetWindowRect(hwnd, &r)) {
        if (flags == MONITOR_DEFAULTTONULL) return nullptr;
        return ToHandle(0);
    }
    // A window without width or height is counted as one pixel, so that it still overlaps the
    // monitor it lies on.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return FromRect(r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    auto mons = backend::Current().Monitors();
    std::uintptr_t index = reinterpret_cast<std::uintptr_t>(monitor);
    // Handle 1 is entry 0. A handle beyond the present list, kept from when there were more
    // monitors, fails here.
    if (index == 0 || index > mons.size()) return FALSE;
    info->rcMonitor = mons[index - 1].monitor;
    info->rcWork = mons[index - 1].work;
    info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

int GetSystemMetrics(int index) {
    auto mons = backend::Current().Monitors();
    // The backend must report at least one monitor, since front() needs an entry.
    const backend::MonitorDesc& p = mons.front();
    // Grows to the box around all monitors: spans of 0 to 1920 and -1280 to 0 give left -1280 and
    // width 3200.
    RECT virt = p.monitor;
    for (auto& m : mons) {
        virt.left = std::min(virt.left, m.monitor.left);
        virt.top = std::min(virt.top, m.monitor.top);
        virt.right = std::max(virt.right, m.monitor.right);
        virt.bottom = std::max(virt.bottom, m.monitor.bottom);
    }
    const int caption = 23;
    switch (index) {
    case SM_CXSCREEN: return p.monitor.right - p.monitor.left;
    case SM_CYSCREEN: return p.monitor.bottom - p.monitor.top;
    case SM_CXFULLSCREEN: return p.work.right - p.work.left;
    // The caption comes off the height only: a work area 1040 high gives 1017.
    case SM_CYFULLSCREEN: return p.work.bottom - p.work.top - caption;
    case SM_CXMAXIMIZED: return p.work.right - p.work.left + 16;
    case SM_CYMAXIMIZED: return p.work.bottom - p.work.top + 16;
    case SM_CYCAPTION: return caption;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 8;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return static_cast<int>(mons.size());
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    case SM_SERVERR2: return 0;
    default: return 0;
    }
}

// Serves the primary monitor's work area alone, so pv must point to a RECT; other actions give
// FALSE.
BOOL SystemParametersInfoW(UINT action, UINT, LPVOID pv, UINT) {
    if (action != SPI_GETWORKAREA || !pv) return FALSE;
    *static_cast<RECT*>(pv) = backend::Current().Monitors().front().work;
    return TRUE;
}

}  // namespace win
