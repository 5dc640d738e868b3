// What tests read of an X display: pictures for looking at (an image read from
// the server, XGetImage ZPixmap, written as a PNG) and the top-level windows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace kelo_test {

// False when the image is null or the file cannot be written.
bool WriteXImagePng(XImage* image, const std::string& path);

// The first child of root whose WM_CLASS name is name (and, when asked, that is
// viewable), or 0.
Window FindTopLevelByClass(Display* dpy, Window root, const std::string& name, bool viewableOnly = false);

// Whether the first step of kelo's guide (shown beside the box at a start until
// the user has opened the panel) is viewable: it comes after the box, so a start is
// over for a user only then. It never takes the keyboard.
bool GuideStepShows(Display* dpy, Window root);

}  // namespace kelo_test
