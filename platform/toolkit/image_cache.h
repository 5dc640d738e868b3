#pragma once
// Pictures named by image strings, decoded once and shared by every window:
// PNG files below the resource folder (backslash paths, as the layouts write
// them) and PNG resources of the program ("res='108' restype='PNG'").
#include <cairo.h>

#include <cstdint>
#include <memory>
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
    // The picture stays valid as long as the answer is held, also when the cache
    // lets it go meanwhile.
    static std::shared_ptr<const TImageInfo> Get(const std::wstring& file, const std::wstring& restype, uint32_t mask,
                                                 const std::wstring& resourceFolder, HINSTANCE instance);
    // The path a picture file is read from: file, or file below resourceFolder when
    // it is relative.
    static std::wstring FilePath(const std::wstring& file, const std::wstring& resourceFolder);
    // Decodes PNG bytes (mask: a colour made fully transparent, 0 none); null for bytes that
    // are no PNG or a picture beyond these limits, with the reason in refusal when given.
    // The largest window is far smaller than a screen: a picture may hold a strip of
    // states on one side, and at most the pixels of a 2048 x 2048 square (16 MB
    // decoded), more than a full-screen window of 1920 x 1080 shows.
    static constexpr uint64_t kMaxPictureSide = 16384;
    static constexpr uint64_t kMaxPicturePixels = 2048u * 2048;
    // The largest picture file read; the pictures windows show compress far below it.
    static constexpr uint64_t kMaxPictureFileBytes = 16u * 1024 * 1024;
    // The most decoded pictures the cache keeps; beyond it the pictures used
    // longest ago are let go (and read again when asked for). Four of the largest.
    static constexpr uint64_t kMaxCacheBytes = 64u * 1024 * 1024;
    static cairo_surface_t* DecodePng(const std::string& bytes, uint32_t mask, std::wstring* refusal = nullptr);
    // The bytes of the decoded pictures the cache keeps now.
    static uint64_t HeldBytes();
    static void Clear();
};

}  // namespace dui
