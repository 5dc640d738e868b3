// Monitors from RandR (the primary first) and their work areas: the desktop's
// _NET_WORKAREA intersected with each monitor. A change is announced to every
// top-level window as WM_DISPLAYCHANGE.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/messages.h"

namespace win {
namespace x11 {

bool ReadCardinals(::Display* dpy, Window w, Atom prop, std::vector<long>* out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data) {
        return false;
    }
    if (format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        out->assign(v, v + count);
    }
    XFree(data);
    return format == 32;
}

void Display::ReadMonitors(bool announce) {
    std::vector<backend::MonitorDesc> mons;
    int n = 0;
    XRRMonitorInfo* info = randrEvent >= 0 ? XRRGetMonitors(dpy, root, True, &n) : nullptr;
    std::vector<RECT> found;
    int primary = -1;
    for (int i = 0; i < n; ++i) {
        found.push_back(RECT{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height});
        if (info[i].primary && primary < 0) primary = i;
    }
    if (info) XRRFreeMonitors(info);
    // Monitors that a client set over parts of an output leave the output's own
    // monitor listed, spanning them: that one goes, so that, as on Windows,
    // monitors never overlap and a window centred on one stays on one. A primary
    // that goes hands the part to the first monitor within it.
    auto within = [](const RECT& inner, const RECT& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    std::vector<bool> spans(found.size(), false);
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = 0; j < found.size() && !spans[i]; ++j)
            spans[i] = j != i && within(found[j], found[i]) && !within(found[i], found[j]);
    if (primary >= 0 && spans[primary]) {
        const RECT whole = found[primary];
        primary = -1;
        for (size_t i = 0; i < found.size() && primary < 0; ++i)
            if (!spans[i] && within(found[i], whole)) primary = static_cast<int>(i);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        if (spans[i]) continue;
        backend::MonitorDesc m{found[i], found[i]};
        if (static_cast<int>(i) == primary)
            mons.insert(mons.begin(), m);
        else
            mons.push_back(m);
    }
    if (mons.empty()) {
        RECT r{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
        mons.push_back(backend::MonitorDesc{r, r});
    }
    std::vector<long> area, desktop;
    if (ReadCardinals(dpy, root, atoms.netWorkarea, &area) && area.size() >= 4) {
        size_t index = 0;
        if (ReadCardinals(dpy, root, atoms.netCurrentDesktop, &desktop) && !desktop.empty() &&
            area.size() >= static_cast<size_t>(desktop[0] + 1) * 4)
            index = static_cast<size_t>(desktop[0]) * 4;
        RECT work{static_cast<LONG>(area[index]), static_cast<LONG>(area[index + 1]),
                  static_cast<LONG>(area[index] + area[index + 2]), static_cast<LONG>(area[index + 1] + area[index + 3])};
        for (auto& m : mons) {
            RECT r{std::max(m.monitor.left, work.left), std::max(m.monitor.top, work.top),
                   std::min(m.monitor.right, work.right), std::min(m.monitor.bottom, work.bottom)};
            // A work area spanning the monitors says nothing about one it misses.
            if (r.right > r.left && r.bottom > r.top) m.work = r;
        }
    }
    const auto old = Monitors();
    bool same = old.size() == mons.size();
    for (size_t i = 0; same && i < mons.size(); ++i)
        same = std::equal(reinterpret_cast<const LONG*>(&old[i]), reinterpret_cast<const LONG*>(&old[i] + 1),
                          reinterpret_cast<const LONG*>(&mons[i]));
    SetMonitorsCache(mons);
    if (!announce || same) return;
    const RECT p = mons.front().monitor;
    actions.push_back([p] {
        PostMessageW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(p.right - p.left, p.bottom - p.top));
    });
}

}  // namespace x11
}  // namespace win
