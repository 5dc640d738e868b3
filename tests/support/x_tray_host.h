// A system tray of a test's own on an X display: it owns the tray selection of
// screen 0, so that a program's notification-area icon asks it to dock, and shows
// the first icon that asks at a place of the screen, where a click reaches it.
#pragma once

#include <X11/Xlib.h>

namespace kelo_test {

// Takes the tray selection of screen 0 for a window of dpy's own, and tells the
// root so (programs that started before the tray learn of it that way); the
// tray's manager window.
Window StartTestTray(Display* dpy);
// The icon window of the next dock request to that tray; 0 when none came (bounded).
Window WaitForDockRequest(Display* dpy, Window manager);

class XTrayHost {
public:
    explicit XTrayHost(Display* dpy);
    ~XTrayHost();
    XTrayHost(const XTrayHost&) = delete;
    XTrayHost& operator=(const XTrayHost&) = delete;

    // Waits (bounded) for an icon to ask to dock and shows it at x, y (side by
    // side pixels), in place of the one shown before; false when none asked.
    bool DockIconAt(int x, int y, int side = 24);

private:
    Display* dpy_;
    Window manager_ = 0;
    Window embedder_ = 0;
};

}  // namespace kelo_test
