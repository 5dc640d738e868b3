#pragma once
// Pictures named by image strings, decoded once and shared by every window:
// PNG files below the resource folder (backslash paths, as the layouts write
// them) and PNG resources of the program ("res='108' restype='PNG'").
#include <cairo.h>

#include <cstdint>
#include <string>

#include "platform/toolkit/ui_types.h"

namespace dui {

struct TImageInfo {
    cairo_surface_t* surface = nullptr;  // premultiplied ARGB32
    int nX = 0, nY = 0;
    bool alpha = false;                  // has partly transparent pixels
};

// Reads the bytes of a program resource (name: a number as text or a name).
bool ReadResourceBytes(HINSTANCE instance, const std::wstring& name, const std::wstring& type, std::string* bytes);

class CImageCache {
public:
    // The picture, loading it on first use; null (and logged) when it cannot be read.
    // file: relative to resourceFolder unless absolute; restype non-empty: a resource.
    static const TImageInfo* Get(const std::wstring& file, const std::wstring& restype, uint32_t mask,
                                 const std::wstring& resourceFolder, HINSTANCE instance);
    // Decodes PNG bytes (mask: a colour made fully transparent, 0 none); null for bytes that
    // are no PNG or a picture beyond these limits, with the reason in refusal when given.
    // No window is larger than a screen: a picture may hold a strip of states on one
    // side, and at most the pixels of the largest screens (4096 x 4096, 64 MB decoded).
    static constexpr uint64_t kMaxPictureSide = 16384;
    static constexpr uint64_t kMaxPicturePixels = 4096u * 4096;
    // The largest picture file read; the pictures windows show compress far below it.
    static constexpr uint64_t kMaxPictureFileBytes = 16u * 1024 * 1024;
    static cairo_surface_t* DecodePng(const std::string& bytes, uint32_t mask, std::wstring* refusal = nullptr);
    static void Clear();
};

}  // namespace dui
