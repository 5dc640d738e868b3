// Internal: opening an X input method with the locale modifiers it is to use.
// Xlib keeps one set of modifiers for the whole process: XSetLocaleModifiers frees
// the set in force, and every XOpenIM reads it as it starts, on whatever thread
// and connection. So the set changes only while no open is under way, and no
// open starts while it changes.
#pragma once

#include <X11/Xlib.h>

namespace win {
namespace x11 {

// The method a server serves (fcitx, ibus), as XMODIFIERS names it.
extern const char kServerMethodModifiers[];
// The locale's own method, which asks no server even while one is named.
extern const char kLocalMethodModifiers[];

// XOpenIM on `dpy` with `modifiers` (to XSetLocaleModifiers, with XMODIFIERS as
// it is now). Null when the method does not open; then `heldUp`, when given, says
// whether that was because another open, held up by its server, still uses
// modifiers other than these.
XIM OpenInputMethodWith(::Display* dpy, const char* modifiers, bool* heldUp = nullptr);
// The open under way on this thread, if any, never goes on (its connection broke
// and the thread stops for good): it no longer holds the modifiers in force.
void EndOpenOfThisThread();

}  // namespace x11
}  // namespace win
