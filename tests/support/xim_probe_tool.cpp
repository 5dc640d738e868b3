// Whether an input method server takes connections: opens its method on the
// display and exits 0 when it opened. A process of its own, because Xlib's locale
// modifiers belong to the whole process, where the program under test opens its
// own; and one that waits for a server that never answers is simply killed.
//
//   xim_probe <display> <modifiers, e.g. @im=fcitx>
#include <X11/Xlib.h>

#include <clocale>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ::Display* dpy = XOpenDisplay(argv[1]);
    if (!dpy) return 3;
    if (!XSetLocaleModifiers(argv[2])) return 4;
    XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im) return 1;
    XCloseIM(im);
    XCloseDisplay(dpy);
    return 0;
}
