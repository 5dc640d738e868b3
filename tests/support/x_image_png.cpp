#include "tests/support/x_image_png.h"

#include <cairo.h>

#include <cstdint>

namespace kelo_test {

bool WriteXImagePng(XImage* image, const std::string& path) {
    if (!image) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    cairo_surface_mark_dirty(s);
    const bool written = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return written;
}

}  // namespace kelo_test
