// Internal: the keys the X server counts as held, for the window layer's key state.
// The server owns the keyboard: a window manager that grabs it (Alt+Tab cycling
// until Alt is released, Alt+F4) takes presses and releases we never see, so what
// the program counts as held is brought in line with the server whenever our
// windows get the keyboard (every focus change, grabs included, and the keymap
// that follows it) and with each key or button event's own modifier state.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace win {
namespace x11 {

class HeldKeys {
public:
    // The work (for after the display's lock) that makes the window layer's key
    // state the server's: from a keymap vector (KeymapNotify's), or as the server
    // has it now.
    static std::function<void()> FromKeymap(::Display* dpy, const char keymap[32]);
    static std::function<void()> Now(::Display* dpy);
    // From the modifiers a key or button event says were held as it came. Caps
    // Lock's own events leave its light alone: the server puts it out on the
    // release, which still says it is lit.
    static std::function<void()> FromEventState(unsigned state, bool capsLockKey = false);
};

}  // namespace x11
}  // namespace win
