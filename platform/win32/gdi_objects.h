// Internal: the table behind GDI handles (bitmaps, fonts, brushes, regions, DCs,
// icons). Objects are shared, so a DC keeps its selected bitmap alive.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"

namespace win {
namespace detail {

struct GdiObject {
    virtual ~GdiObject() = default;
};

struct BitmapObject : GdiObject {
    int width = 0;
    int height = 0;
    bool topDown = false;  // row 0 in memory is the top row
    std::vector<std::uint32_t> pixels;
};

struct FontObject : GdiObject {
    LOGFONTW font{};
    std::string description;  // pango font description
    int pixelSize = 12;
};

struct BrushObject : GdiObject {
    COLORREF color = 0;
    bool null = false;
};

struct RegionObject : GdiObject {
    std::vector<RECT> rects;  // disjoint
};

struct IconObject : GdiObject {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // premultiplied BGRA, top row first
};

// What a window DC draws into: a copy of the window's surface taken as drawing
// starts, written back when the DC is released. The display copies surfaces from
// its own thread; it must never see (or outlive) pixels a painter is changing.
struct WindowPixels {
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint32_t> base;  // the surface as copied: only changed pixels go back
    int width = 0;
    int height = 0;
};

struct DcObject : GdiObject {
    // A DC may be measured with on a worker while its window's thread uses it.
    std::mutex mutex;
    HWND hwnd = nullptr;  // window DC: draws into the window's surface
    std::shared_ptr<WindowPixels> window;  // made on the first drawing
    bool memory = false;
    std::shared_ptr<BitmapObject> bitmap;
    HGDIOBJ bitmapHandle = nullptr;
    std::shared_ptr<FontObject> font;
    HGDIOBJ fontHandle = nullptr;
    HGDIOBJ brushHandle = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
};

void* AddGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindGdiObject(const void* handle);
template <class T>
std::shared_ptr<T> FindGdi(const void* handle) {
    return std::dynamic_pointer_cast<T>(FindGdiObject(handle));
}
bool RemoveGdiObject(const void* handle);

// Region kinds of a set of disjoint rectangles.
int RegionKind(const std::vector<RECT>& rects);

}  // namespace detail
}  // namespace win
