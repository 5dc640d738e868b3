// The pointer: where it is (the server's answer: it moves over other programs'
// windows, where no event of ours follows it), mouse capture as a pointer grab on
// the capturing window's X window (so the drag goes on outside it), and the cursor
// shape as the X cursor of that shape on every window of ours.
#include <X11/cursorfont.h>

#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/input.h"
#include "platform/win32/windows.h"

namespace win {
namespace x11 {

namespace {

unsigned FontShape(HCURSOR cursor) {
    const auto id = reinterpret_cast<std::uintptr_t>(cursor);
    const auto is = [id](LPWSTR name) { return id == reinterpret_cast<std::uintptr_t>(name); };
    if (is(IDC_IBEAM)) return XC_xterm;
    if (is(IDC_WAIT)) return XC_watch;
    if (is(IDC_HAND)) return XC_hand2;
    if (is(IDC_SIZEALL)) return XC_fleur;
    if (is(IDC_SIZENWSE)) return XC_bottom_right_corner;
    if (is(IDC_SIZENESW)) return XC_bottom_left_corner;
    if (is(IDC_SIZEWE)) return XC_sb_h_double_arrow;
    if (is(IDC_SIZENS)) return XC_sb_v_double_arrow;
    return XC_left_ptr;
}

}  // namespace

void Display::CaptureChanged(HWND capture) {
    const HWND top = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return;
    auto it = top ? windows.find(top) : windows.end();
    if (it != windows.end() && it->second.mapped) {
        XGrabPointer(dpy, it->second.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, lastTime);
    } else {
        XUngrabPointer(dpy, lastTime);
    }
    XFlush(dpy);
}

bool Display::CursorPos(POINT* point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return false;
    Window under = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // False only when the pointer is on another screen's root: no place on ours.
    if (!XQueryPointer(dpy, root, &under, &child, &x, &y, &wx, &wy, &mask)) return false;
    *point = POINT{x, y};
    return true;
}

bool Display::MoveCursor(POINT point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return false;
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, point.x, point.y);
    // Done once it returns: a GetCursorPos right after asks the server.
    XSync(dpy, False);
    return true;
}

void Display::CursorChanged(HCURSOR cursor) {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return;
    const unsigned shape = FontShape(cursor);
    auto found = cursors.find(shape);
    if (found == cursors.end()) found = cursors.emplace(shape, XCreateFontCursor(dpy, shape)).first;
    for (auto& [h, w] : windows) XDefineCursor(dpy, w.xid, found->second);
    XFlush(dpy);
}

}  // namespace x11
}  // namespace win
