// Pictures of an X display for looking at: an image read from the server
// (XGetImage, ZPixmap) written as a PNG.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace kelo_test {

// False when the image is null or the file cannot be written.
bool WriteXImagePng(XImage* image, const std::string& path);

}  // namespace kelo_test
