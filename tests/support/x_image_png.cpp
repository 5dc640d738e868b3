/*
 * Turns an X image into a PNG through a cairo surface, and searches the root's direct children by
 * WM_CLASS name. The search runs with a handler that ignores X errors, so a window that vanishes
 * during the walk is passed over. GuideStepShows is that search for one fixed name.
 */
#include "tests/support/x_image_png.h"

#include <cairo.h>

#include <cstdint>

namespace kelo_test {

bool WriteXImagePng(XImage* image, const std::string& path) {
    if (!image) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Rows may be padded, so a row starts at y * stride rather than at y * width * 4.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    // cairo has to be told that the pixels were written directly.
    cairo_surface_mark_dirty(s);
    const bool written = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return written;
}

Window FindTopLevelByClass(Display* dpy, Window root, const std::string& name, bool viewableOnly) {
    // A window listed may be gone by the time it is asked about (programs make and
    // end windows all the while); Xlib's own handler would end the test for that.
    XSync(dpy, False);
    // The handler belongs to the whole process, so both ways out put the old one back.
    const XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window rootOut, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(dpy, root, &rootOut, &parent, &children, &count)) {
        XSetErrorHandler(old);
        return 0;
    }
    // XQueryTree lists children from bottom to top, so of two matches the lower one is found.
    for (unsigned i = 0; i < count && !found; ++i) {
        XClassHint hint{};
        if (XGetClassHint(dpy, children[i], &hint)) {
            XWindowAttributes a;
            if (hint.res_name && name == hint.res_name &&
                (!viewableOnly || (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)))
                found = children[i];
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    if (children) XFree(children);
    // Brings in late errors of this walk while the ignoring handler still stands.
    XSync(dpy, False);
    XSetErrorHandler(old);
    return found;
}

bool GuideStepShows(Display* dpy, Window root) { return FindTopLevelByClass(dpy, root, "Index", true) != 0; }

}  // namespace kelo_test
