#include "tests/support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"

namespace kelo_test {

// Until the window manager's loop runs, it loses the requests to map a window
// (openbox owns WM_S0 and takes the requests over before it reads its config,
// and maps nothing asked for meanwhile): a probe window is asked again until the
// manager has taken it in (WM_STATE set).
bool WaitForWindowManager(Display* dpy, Window root) {
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    // It never takes the keyboard: its end then moves no focus the test looks at.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(dpy, probe, &hints);
    const long never = 0;
    XChangeProperty(dpy, probe, XInternAtom(dpy, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&never), 1);
    auto managed = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool set = XGetWindowProperty(dpy, probe, wmState, 0, 2, False, AnyPropertyType, &type, &format,
                                            &count, &after, &data) == Success &&
                         type != 0;
        if (data) XFree(data);
        return set;
    };
    const bool ready = WaitFor([&] {
        // mapped before the manager took the requests over, or asked in vain
        XUnmapWindow(dpy, probe);
        XMapWindow(dpy, probe);
        XSync(dpy, False);
        for (int i = 0; i < 20; ++i) {
            if (managed()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    });
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return ready;
}

bool WaitForWindowManagerToCatchUp(Display* dpy, Window root) {
    const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
    Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(dpy, probe, PropertyChangeMask);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(dpy, False);
    const bool answered = WaitFor([&] {
        XEvent ev;
        while (XCheckTypedWindowEvent(dpy, probe, PropertyNotify, &ev))
            if (ev.xproperty.atom == extents) return true;
        return false;
    });
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return answered;
}

bool HoldsKeyboard(Display* dpy, Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    while (focus != 0 && focus != PointerRoot) {
        if (focus == w) return true;
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, focus, &rootOut, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == rootOut) return false;
        focus = parent;
    }
    return false;
}

namespace {

Window FindByClassDeepIn(Display* dpy, Window under, const char* cls) {
    Window r, p, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy, under, &r, &p, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XClassHint hint{};
        XWindowAttributes a;
        if (XGetClassHint(dpy, children[i], &hint)) {
            if (hint.res_name && std::strcmp(hint.res_name, cls) == 0 && XGetWindowAttributes(dpy, children[i], &a) &&
                a.map_state == IsViewable)
                found = children[i];
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        if (!found) found = FindByClassDeepIn(dpy, children[i], cls);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

Window FindByClassDeep(Display* dpy, Window under, const char* cls) {
    // A window listed may be gone by the time it is asked about (programs make and
    // end windows all the while); Xlib's own handler would end the test for that.
    XSync(dpy, False);
    const XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window found = FindByClassDeepIn(dpy, under, cls);
    XSync(dpy, False);
    XSetErrorHandler(old);
    return found;
}

bool Click(int x, int y, int button) {
    return RunProgram({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                       std::to_string(button)}) == 0;
}

bool ClickPassedOn(Display* dpy, Window root, int x, int y, int button) {
    // It handles its events in turn: once it answered a request sent after the
    // click, it has passed the click on.
    return Click(x, y, button) && WaitForWindowManagerToCatchUp(dpy, root);
}

bool Place(Display* dpy, Window w, int* x, int* y, int* width, int* height) {
    XWindowAttributes a;
    Window child;
    if (!w || !XGetWindowAttributes(dpy, w, &a)) return false;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
    if (width) *width = a.width;
    if (height) *height = a.height;
    return true;
}

// Activated explicitly: openbox gives a new window the keyboard only when it
// judges the user is not busy elsewhere, which on a busy machine it may not.
Window ShowOtherProgramsWindow(Display* dpy, Window root, int x, int y) {
    Window other = XCreateSimpleWindow(dpy, root, x, y, 240, 160, 0, 0, 0x808080);
    XStoreName(dpy, other, "other");
    XMapWindow(dpy, other);
    XSync(dpy, False);
    const bool viewable = WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, other, &a) && a.map_state == IsViewable;
    });
    if (!viewable || RunProgram({"xdotool", "windowactivate", std::to_string(other)}) != 0 ||
        !WaitFor([&] { return HoldsKeyboard(dpy, other); }))
        return 0;
    return other;
}

// kelo's tooltip comes and goes beside the manager's popups: it is not one.
std::vector<Window> WindowManagerPopups(Display* dpy, Window root) {
    std::vector<Window> shown;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &r, &parent, &children, &n)) return shown;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || !a.override_redirect || a.map_state != IsViewable)
            continue;
        XClassHint hint{};
        const bool kelos =
            XGetClassHint(dpy, children[i], &hint) && hint.res_class && std::string(hint.res_class) == "kelo";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (!kelos) shown.push_back(children[i]);
    }
    if (children) XFree(children);
    return shown;
}

// Alt is let go only once the list shows, that is once the manager holds the
// keyboard for the switch. Let go sooner, on a busy machine the release can pass
// before the manager has taken the keyboard (its hold on Tab ends with Tab's
// release), and it then keeps the keyboard, waiting for a release that is gone.
// And now and then on a busy machine the manager lets the Tab through to the
// window that has the keyboard (it comes with Alt held, and no list shows): as a
// user would, Alt is let go and the switch typed again.
bool AltTab(Display* dpy, Window root) {
    const std::vector<Window> before = WindowManagerPopups(dpy, root);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (RunProgram({"xdotool", "keydown", "alt"}) != 0) return false;
        const bool listed = RunProgram({"xdotool", "key", "Tab"}) == 0 && WaitFor([&] {
            for (Window w : WindowManagerPopups(dpy, root))
                if (std::find(before.begin(), before.end(), w) == before.end()) return true;
            return false;
        }, 5);
        if (RunProgram({"xdotool", "keyup", "alt"}) != 0) return false;
        if (listed) return true;
    }
    return false;
}

}  // namespace kelo_test
