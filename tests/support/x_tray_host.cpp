/*
 * Plays the tray's side of the docking protocol: a window of its own holds the selection, dock
 * requests reach it as client messages, and the icon a request names is moved into a plain window
 * at the wanted place. StartTestTray comes first, since WaitForDockRequest listens on the window
 * it returns; XTrayHost ties both to one lifetime.
 */
#include "tests/support/x_tray_host.h"

#include "tests/support/wait_for.h"

namespace kelo_test {

Window StartTestTray(Display* dpy) {
    const Window root = DefaultRootWindow(dpy);
    const Window manager = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(dpy, selection, manager, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = root;
    e.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = static_cast<long>(selection);
    e.xclient.data.l[2] = static_cast<long>(manager);
    XSendEvent(dpy, root, False, StructureNotifyMask, &e);
    XSync(dpy, False);
    return manager;
}

Window WaitForDockRequest(Display* dpy, Window manager) {
    const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    // Declared outside the lambda because the accepted request is read from it after the wait.
    XEvent ev;
    // Operation 0 of the tray protocol: dock the window in data.l[2].
    if (!WaitFor([&] {
            // Each check takes at most one client message off the queue; one with another type or
            // opcode is dropped.
            return XCheckTypedWindowEvent(dpy, manager, ClientMessage, &ev) && ev.xclient.message_type == opcode &&
                   ev.xclient.data.l[1] == 0;
        }))
        return 0;
    return static_cast<Window>(ev.xclient.data.l[2]);
}

XTrayHost::XTrayHost(Display* dpy) : dpy_(dpy), manager_(StartTestTray(dpy)) {}

XTrayHost::~XTrayHost() {
    if (embedder_) XDestroyWindow(dpy_, embedder_);
    XDestroyWindow(dpy_, manager_);
    XSync(dpy_, False);
}

bool XTrayHost::DockIconAt(int x, int y, int side) {
    const Window icon = WaitForDockRequest(dpy_, manager_);
    if (!icon) return false;
    // Reached only with a new icon in hand, so a wait that fails leaves the earlier one shown.
    if (embedder_) XDestroyWindow(dpy_, embedder_);
    const unsigned s = static_cast<unsigned>(side);
    embedder_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, s, s, 0, 0, 0xFFFFFF);
    XMapWindow(dpy_, embedder_);
    XReparentWindow(dpy_, icon, embedder_, 0, 0);
    XResizeWindow(dpy_, icon, s, s);
    XMapWindow(dpy_, icon);
    XSync(dpy_, False);
    return true;
}

}  // namespace kelo_test
