// PNG decoding of skin pictures and pushed images: any bytes decode to a
// picture within the bounds or to nothing.
#include <cstdlib>

#include "platform/toolkit/image_cache.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks whether a mask colour is made transparent.
    uint32_t mask = size > 0 && (data[0] & 1) ? 0xFFFF00FFu : 0;
    cairo_surface_t* picture = dui::CImageCache::DecodePng(kelo_fuzz::Bytes(data, size), mask);
    if (!picture) return 0;
    int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) > dui::CImageCache::kMaxPictureSide ||
        static_cast<uint64_t>(height) > dui::CImageCache::kMaxPictureSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > dui::CImageCache::kMaxPicturePixels)
        std::abort();
    cairo_surface_destroy(picture);
    return 0;
}
