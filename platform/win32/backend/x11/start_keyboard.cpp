// Whether a start may take the keyboard: the user asked for it (a launcher handed
// a startup id), or nobody's window has the keyboard (the desktop, or a window
// manager's own hidden window it parks the focus on). A program the user types in
// keeps it. And the id handed on to a program started for the user.
#include <unistd.h>

#include <string>

#include "platform/win32/backend/x11/x11_display.h"

namespace win {
namespace x11 {

bool Display::KeyboardWithAnotherProgram() {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == root) return false;
    if (WindowOf(focus)) return false;
    // The focus window and its top-level window (a frame, under a window manager)
    // must show on the screen: an unmapped, input-only or off-screen window is no
    // place anybody types in.
    lastErrorCode = 0;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, focus, &a) || SyncAndTakeError() != 0) return false;
    if (a.c_class == InputOnly || a.map_state != IsViewable) return false;
    Window top = focus;
    for (;;) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, top, &r, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    if (!XGetWindowAttributes(dpy, top, &a) || a.map_state != IsViewable) return false;
    const int sw = DisplayWidth(dpy, screen), sh = DisplayHeight(dpy, screen);
    return a.x + a.width > 0 && a.y + a.height > 0 && a.x < sw && a.y < sh;
}

bool Display::TakeStartRequest() {
    std::lock_guard<std::mutex> lock(mutex);
    if (startRequestTaken || startupId.empty()) return false;
    startRequestTaken = true;
    return true;
}

std::string Display::StartupIdForChild() {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return std::string();
    // The time of the user's last input here (the click that starts the program),
    // which a window manager weighs against later input before it lets the new
    // program's window take the keyboard.
    const Time t = lastTime != CurrentTime ? lastTime : ServerTime();
    return "kelo-" + std::to_string(getpid()) + "-" + std::to_string(++startupIdsHanded) + "_TIME" +
           std::to_string(t);
}

}  // namespace x11
}  // namespace win
