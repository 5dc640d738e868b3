// What tests of a desktop with a window manager need: its loop running before
// windows are asked for, and windows found at any depth (it frames the windows it
// manages, a tray holds its icons).
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace kelo_test {

// Waits (bounded) until the window manager started on dpy's server takes windows
// in; false when it never did.
bool WaitForWindowManager(Display* dpy, Window root);
// Waits (bounded) until the window manager has handled what was asked of it
// before (an activation sent by another client): a request of frame extents it
// answers in turn; false when it never answered.
bool WaitForWindowManagerToCatchUp(Display* dpy, Window root);
// A viewable window whose WM_CLASS name is cls, at any depth under `under`; 0 when none.
Window FindByClassDeep(Display* dpy, Window under, const char* cls);
// The keyboard is in w or in a window inside it.
bool HoldsKeyboard(Display* dpy, Window w);
// Moves the pointer to x, y and clicks button there, as a user would (xdotool).
bool Click(int x, int y, int button);
// Clicks as Click does, then waits until the window manager has let the click
// through to the window under it. openbox holds each click on a window it
// manages until it has handled it, and keys typed meanwhile reach the window
// first, before the click that was to put them in a field; false when the click
// or the wait failed.
bool ClickPassedOn(Display* dpy, Window root, int x, int y, int button);
// Maps another program's window (grey, named "other") at x, y and activates it as
// a pager or a click does; the window once it holds the keyboard, 0 when it never did.
Window ShowOtherProgramsWindow(Display* dpy, Window root, int x, int y);
// The window manager's own popups shown (its list of windows, say): windows on
// the root outside its frames that are not kelo's.
std::vector<Window> WindowManagerPopups(Display* dpy, Window root);
// Types Alt+Tab as a user does, Alt let go once the window manager shows its
// list; false when it never showed one.
bool AltTab(Display* dpy, Window root);
// The place of a window on the screen (its top-left corner), and its size.
bool Place(Display* dpy, Window w, int* x, int* y, int* width = nullptr, int* height = nullptr);

}  // namespace kelo_test
