#pragma once
// Where the keyboard is on the benchmarks' virtual display.
#include <X11/Xlib.h>

// Whether the keyboard is in w or one of its windows.
inline bool HoldsKeyboard(Display* dpy, Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    while (focus != 0 && focus != PointerRoot && focus != None) {
        if (focus == w) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, focus, &root, &parent, &children, &n)) return false;
        if (children != nullptr) XFree(children);
        if (parent == root) return false;
        focus = parent;
    }
    return false;
}
