/*
 * Implements GDI-style device contexts, bitmaps, brushes, fonts, text and icons in memory, with
 * cairo and pango doing text and icon drawing. Handles are numbers in one locked table of shared
 * objects. Drawing calls resolve a DC to a pixel target: the selected bitmap, or for a window a
 * private copy of its surface made at first use. ReleaseDC or EndPaint merges that copy back and
 * announces the change, so window drawing is not visible before then. Where both are needed, the
 * window lock is taken before a DC's own.
 */
#include "platform/win32/gdi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/error.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/paths.h"
#include "platform/win32/regions.h"
#include "platform/win32/library_suppressions.h"
#include "platform/win32/resources.h"
#include "platform/win32/threads.h"
#include "platform/win32/text.h"
#include "platform/win32/window_model.h"

// Each thread that measures text gets pango's font map of its own; see
// library_suppressions.h for what the sanitizers are told about them.
// gcc says which sanitizer runs with __SANITIZE_*__, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELO_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define KELO_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KELO_ADDRESS_SANITIZER)
// LeakSanitizer looks this hook up by its exact C name at run time, hence the extern "C".
extern "C" const char* __lsan_default_suppressions() { return KELO_LIBRARY_LEAK_SUPPRESSIONS; }
#endif
#if defined(__SANITIZE_THREAD__) || defined(KELO_THREAD_SANITIZER)
// The same kind of hook for ThreadSanitizer, also found by its C name.
extern "C" const char* __tsan_default_suppressions() { return KELO_LIBRARY_RACE_SUPPRESSIONS; }
#endif

namespace win {

// May be called from any thread and as often as wanted: the first call does the work, and others
// arriving meanwhile wait until it is done. MakeLayout and TextOutW call it before they create a
// layout.
void InitTextEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        FcInit();
        // A first layout makes pango load fontconfig's configuration and font
        // list now, on this thread, rather than in whichever threads measure first.
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* context = pango_font_map_create_context(map);
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_text(layout, "kelo \xe6\x9f\xaf\xe6\xb4\x9b", -1);
        int w = 0, h = 0;
        // Pango lays text out lazily, so asking for the size is what forces the fonts to load; the
        // numbers themselves are not used.
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        g_object_unref(context);
    });
}

namespace detail {

namespace {

// Handles start at 0x1000 and go up by 4 with each object. A number is not given out again, so a
// stale handle finds nothing instead of somebody else's object.
struct GdiTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
    std::uintptr_t next = 0x1000;
};

GdiTable& Table() {
    // Allocated once and never destroyed, so handles can still be looked up while static objects
    // are being torn down at exit.
    static GdiTable* t = new GdiTable;
    return *t;
}

}  // namespace

void* AddGdiObject(std::shared_ptr<GdiObject> object) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t h = t.next;
    t.next += 4;
    t.objects[h] = std::move(object);
    return reinterpret_cast<void*>(h);
}

// Returns shared ownership: the object stays alive for the caller even if another thread removes
// its handle in the meantime.
std::shared_ptr<GdiObject> FindGdiObject(const void* handle) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveGdiObject(const void* handle) {
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the object's destructor runs with the table mutex already free.
    std::shared_ptr<GdiObject> released;
    GdiTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end()) return false;
    released = std::move(it->second);
    t.objects.erase(it);
    return true;
}

namespace {

std::shared_ptr<DcObject> Dc(HDC hdc) { return FindGdi<DcObject>(hdc); }

// Where a DC draws: pixels, size, stride and row order.
struct Target {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool topDown = true;
    // Set for window DCs only. For a bitmap the target holds a bare pointer, and the bitmap has to
    // be kept alive by its handle or by the DC it is selected into.
    std::shared_ptr<void> keep;  // what owns the pixels
};

// A window DC's drawing goes to its window: the pixels it changed, when the
// surface still has the size they were drawn for (a resized window is painted
// anew anyway). Window lock held.
void PublishLocked(DcObject& dc, Window& w) {
    std::lock_guard<std::mutex> lock(dc.mutex);
    if (!dc.window) return;
    const WindowPixels& p = *dc.window;
    // Only pixels that differ from the copy taken at first use are written. Two DCs open on one
    // window therefore keep each other's work: if one changes pixel 3 and the other pixel 7, both
    // changes arrive, whichever DC is released first. A pixel redrawn in its old colour counts as
    // untouched.
    if (p.width == w.surfaceWidth && p.height == w.surfaceHeight && w.surface.size() == p.pixels.size())
        for (size_t i = 0; i < p.pixels.size(); ++i)
            if (p.pixels[i] != p.base[i]) w.surface[i] = p.pixels[i];
    // Dropping the copy makes a later drawing call on the same DC start from the window's current
    // surface.
    dc.window.reset();
}

void WindowTargetLocked(DcObject& dc, Target* t) {
    t->pixels = dc.window->pixels.data();
    t->width = dc.window->width;
    t->height = dc.window->height;
    t->topDown = true;
    t->keep = dc.window;
}

// Finds the pixels a DC draws on; false when there are none, such as a window that is gone or has
// an empty surface, or a DC with no bitmap selected. It may take the window lock itself, so it
// must not be called with that lock held.
bool TargetOf(DcObject& dc, Target* t) {
    if (dc.hwnd) {
        {
            std::lock_guard<std::mutex> lock(dc.mutex);
            if (dc.window) {
                WindowTargetLocked(dc, t);
                return true;
            }
        }
        // The window lock goes before the DC's, in the order ReleaseWindowDc takes them.
        std::lock_guard<std::mutex> windows(WindowsLock());
        std::lock_guard<std::mutex> lock(dc.mutex);
        // Checked again because another thread may have made the copy between the release of the
        // DC lock above and this point; replacing it would lose what was already drawn.
        if (!dc.window) {
            Window* w = FindWindowLocked(dc.hwnd);
            if (!w || w->surface.empty()) return false;
            auto p = std::make_shared<WindowPixels>();
            // Two copies are made: one to draw on, and one left as it was so that PublishLocked
            // can tell which pixels changed.
            p->pixels = w->surface;
            p->base = w->surface;
            p->width = w->surfaceWidth;
            p->height = w->surfaceHeight;
            dc.window = std::move(p);
        }
        WindowTargetLocked(dc, t);
        return true;
    }
    std::lock_guard<std::mutex> lock(dc.mutex);
    if (!dc.bitmap || dc.bitmap->pixels.empty()) return false;
    t->pixels = dc.bitmap->pixels.data();
    t->width = dc.bitmap->width;
    t->height = dc.bitmap->height;
    t->topDown = dc.bitmap->topDown;
    return true;
}

std::uint32_t* PixelAt(const Target& t, int x, int y) {
    // Maps a DC row to a stored row. In a bottom-up bitmap of height 10, row 0 is stored as row 9
    // and row 9 as row 0. The coordinates must already lie inside the target.
    int row = t.topDown ? y : t.height - 1 - y;
    return t.pixels + static_cast<size_t>(row) * t.width + x;
}

// Used when a DC has no font or a font handle is unknown. One shared object serves all callers, so
// it must not be modified.
std::shared_ptr<FontObject> DefaultFont() {
    static std::shared_ptr<FontObject> font = [] {
        auto f = std::make_shared<FontObject>();
        f->pixelSize = 12;
        f->description = "Sans";
        f->font.lfHeight = -12;
        f->font.lfWeight = FW_NORMAL;
        return f;
    }();
    return font;
}

// The caller frees the description. Size and weight are set after parsing, so they override
// anything the name may have implied.
PangoFontDescription* MakeDescription(const FontObject& f) {
    PangoFontDescription* d = pango_font_description_from_string(f.description.c_str());
    // An absolute size is in device units and not points; pango counts in 1/1024 of a unit, so 12
    // pixels are passed as 12288.
    pango_font_description_set_absolute_size(d, f.pixelSize * PANGO_SCALE);
    // Weights collapse to two: from FW_BOLD upwards is bold, everything lighter is normal.
    pango_font_description_set_weight(d, f.font.lfWeight >= FW_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (f.font.lfItalic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    return d;
}

std::string Utf8(const wchar_t* text, int length, std::vector<int>* offsets = nullptr) {
    // A negative length counts as empty text. The offsets, when asked for, relate characters of
    // the wide text to byte positions in the result.
    return ToDrawnUtf8(std::wstring(text, text + std::max(0, length)), offsets);
}

// Lays out one line of text in the font; the caller frees the layout and context.
struct Layout {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    // Frees in reverse order of creation, and only what was made, so a Layout that was never
    // filled can be destroyed too.
    ~Layout() {
        if (layout) g_object_unref(layout);
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

void MakeLayout(Layout& l, const FontObject& font, const std::string& utf8) {
    InitTextEngine();
    // Measuring needs a cairo context but no room to draw, so a surface of one pixel is enough.
    l.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    l.cr = cairo_create(l.surface);
    l.layout = pango_cairo_create_layout(l.cr);
    PangoFontDescription* d = MakeDescription(font);
    pango_layout_set_font_description(l.layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(l.layout, utf8.c_str(), static_cast<int>(utf8.size()));
}

std::shared_ptr<FontObject> FontOfDc(HDC hdc) {
    auto dc = Dc(hdc);
    if (dc) {
        std::lock_guard<std::mutex> lock(dc->mutex);
        // The font is returned as a shared pointer, so it can be used after the lock is gone and
        // even after its handle is deleted.
        if (dc->font) return dc->font;
    }
    return DefaultFont();
}

// Makes each stock brush at its first use and then returns the same object again. NULL_BRUSH gets
// the null flag, which makes FillRect succeed without painting.
std::shared_ptr<BrushObject> StockBrush(int which) {
    static std::map<int, std::shared_ptr<BrushObject>> brushes;
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    auto& b = brushes[which];
    if (!b) {
        b = std::make_shared<BrushObject>();
        b->color = which == BLACK_BRUSH ? RGB(0, 0, 0) : RGB(255, 255, 255);
        b->null = which == NULL_BRUSH;
    }
    return b;
}

}  // namespace
}  // namespace detail

using namespace detail;

// A null window is accepted: such a DC can measure text, but has nothing to draw on until a bitmap
// is selected into it. An unknown window gives null. No pixels are copied yet; TargetOf does that
// at the first drawing call.
HDC GetDC(HWND hwnd) {
    if (hwnd && !FindWindowShared(hwnd)) return nullptr;
    auto dc = std::make_shared<DcObject>();
    dc->hwnd = hwnd;
    return static_cast<HDC>(AddGdiObject(dc));
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

namespace {
// Ends a window DC; ending a paint also marks the window's picture whole, in the
// same step as its pixels arrive, so a display never shows it half-drawn.
int ReleaseWindowDc(HDC hdc, bool endPaint) {
    auto dc = Dc(hdc);
    // Memory DCs are refused here and belong to DeleteDC.
    if (!dc || dc->memory) return 0;
    if (dc->hwnd) {
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            // The window may have been destroyed since GetDC; the drawing is then dropped, but the
            // handle is still released below.
            if (Window* w = FindWindowLocked(dc->hwnd)) {
                PublishLocked(*dc, *w);
                if (endPaint) {
                    w->painting = false;
                    w->painted = true;
                }
            }
        }
        // Called after the window lock has been released by the end of the block above.
        NotifyChanged(dc->hwnd);
    }
    RemoveGdiObject(hdc);
    return 1;
}
}  // namespace

int ReleaseDC(HWND, HDC hdc) { return ReleaseWindowDc(hdc, false); }

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<DcObject>();
    dc->memory = true;
    return static_cast<HDC>(AddGdiObject(dc));
}

// Removes the handle without merging a window DC's pixels into its window; that is done by
// ReleaseDC and EndPaint.
BOOL DeleteDC(HDC hdc) {
    auto dc = Dc(hdc);
    if (!dc) return FALSE;
    return RemoveGdiObject(hdc) ? TRUE : FALSE;
}

// Puts an object into a DC according to its actual type and returns the one it replaces. At the
// first selection there is no earlier handle, so the new one is returned: callers still see a
// non-null success, and selecting the result again later does no harm.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = Dc(hdc);
    auto obj = FindGdiObject(object);
    if (!dc || !obj) return nullptr;
    std::lock_guard<std::mutex> lock(dc->mutex);
    if (auto bmp = std::dynamic_pointer_cast<BitmapObject>(obj)) {
        HGDIOBJ old = dc->bitmapHandle;
        // The DC shares ownership, so the bitmap's pixels stay valid while selected, even if its
        // handle is deleted.
        dc->bitmap = bmp;
        dc->bitmapHandle = object;
        return old ? old : object;
    }
    if (auto font = std::dynamic_pointer_cast<FontObject>(obj)) {
        HGDIOBJ old = dc->fontHandle;
        dc->font = font;
        dc->fontHandle = object;
        return old ? old : object;
    }
    if (std::dynamic_pointer_cast<BrushObject>(obj)) {
        HGDIOBJ old = dc->brushHandle;
        // Only the handle is remembered for a brush; FillRect is given its brush directly and does
        // not consult the DC.
        dc->brushHandle = object;
        return old ? old : object;
    }
    if (std::dynamic_pointer_cast<RegionObject>(obj)) return reinterpret_cast<HGDIOBJ>(SIMPLEREGION);
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = Dc(hdc);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(dc->mutex);
    if (type == OBJ_BITMAP) return dc->bitmapHandle;
    if (type == OBJ_FONT) return dc->fontHandle;
    return nullptr;
}

HWND WindowFromDC(HDC hdc) {
    auto dc = Dc(hdc);
    return dc ? dc->hwnd : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto obj = FindGdiObject(object);
    // DCs and icons share the table with the other objects but have their own calls to end them,
    // DeleteDC and DestroyIcon, so they are turned away here.
    if (!obj || std::dynamic_pointer_cast<DcObject>(obj) || std::dynamic_pointer_cast<IconObject>(obj)) return FALSE;
    return RemoveGdiObject(object) ? TRUE : FALSE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    // Cleared first, so a failed call does not leave the caller with an old pointer.
    if (bits) *bits = nullptr;
    // Only uncompressed 32-bit pictures are taken, which is the one layout the drawing functions
    // work on. The height may be negative but not zero.
    if (!info || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biCompression != BI_RGB ||
        info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    long long w = info->bmiHeader.biWidth;
    // Widened before negating, because the smallest 32-bit value has no positive counterpart in 32
    // bits.
    long long h = info->bmiHeader.biHeight < 0 ? -static_cast<long long>(info->bmiHeader.biHeight)
                                               : info->bmiHeader.biHeight;
    // The limit is 67108864 pixels, or 256 MiB at four bytes each: 8192 by 8192 just passes, one
    // more row does not. The product is computed in 64 bits and cannot wrap.
    if (w * h > 64LL * 1024 * 1024) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bmp = std::make_shared<BitmapObject>();
    bmp->width = static_cast<int>(w);
    bmp->height = static_cast<int>(h);
    // A negative height means that the first stored row is the top one; a positive height means
    // bottom-up rows.
    bmp->topDown = info->bmiHeader.biHeight < 0;
    bmp->pixels.assign(static_cast<size_t>(w * h), 0);
    // The caller writes straight into the bitmap's own storage, so the vector must not be resized
    // afterwards. The pointer lasts as long as the bitmap object.
    if (bits) *bits = bmp->pixels.data();
    return static_cast<HBITMAP>(AddGdiObject(bmp));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto bmp = std::make_shared<BitmapObject>();
    bmp->width = width;
    bmp->height = height;
    bmp->topDown = true;
    bmp->pixels.assign(static_cast<size_t>(width) * height, 0);
    return static_cast<HBITMAP>(AddGdiObject(bmp));
}

// With a null buffer it returns the size needed, with a buffer too small it returns 0, and
// otherwise the number of bytes written. Bitmaps and fonts are the types it knows.
int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    if (auto bmp = FindGdi<BitmapObject>(object)) {
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP b{};
        b.bmWidth = bmp->width;
        b.bmHeight = bmp->height;
        b.bmWidthBytes = bmp->width * 4;
        b.bmPlanes = 1;
        b.bmBitsPixel = 32;
        // Points at the live pixels and not at a copy; it is valid only while the bitmap exists.
        b.bmBits = bmp->pixels.data();
        std::memcpy(out, &b, sizeof b);
        return sizeof b;
    }
    if (auto font = FindGdi<FontObject>(object)) {
        if (!out) return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
        std::memcpy(out, &font->font, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    return 0;
}

// Copies pixels unchanged, alpha included; the raster operation is not used. Parts outside either
// side are skipped pixel by pixel, so negative or oversized coordinates are allowed. Since each
// side goes through PixelAt, a bottom-up source lands the right way up on a top-down target.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD) {
    auto d = Dc(dest);
    auto s = Dc(src);
    Target td, ts;
    if (!d || !s || !TargetOf(*d, &td) || !TargetOf(*s, &ts)) return FALSE;
    for (int j = 0; j < height; ++j) {
        int dy = y + j, sy = srcY + j;
        if (dy < 0 || dy >= td.height || sy < 0 || sy >= ts.height) continue;
        for (int i = 0; i < width; ++i) {
            int dx = x + i, sx = srcX + i;
            if (dx < 0 || dx >= td.width || sx < 0 || sx >= ts.width) continue;
            *PixelAt(td, dx, dy) = *PixelAt(ts, sx, sy);
        }
    }
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, const POINT* pptDst, const SIZE* psize, HDC hdcSrc, const POINT* pptSrc,
                         COLORREF, const BLENDFUNCTION* blend, DWORD flags) {
    {
        // The lock covers only this check. The calls that follow, TargetOf among them, may need it
        // themselves, and the mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    RECT r;
    GetWindowRect(hwnd, &r);
    int x = pptDst ? pptDst->x : r.left, y = pptDst ? pptDst->y : r.top;
    int cx = psize ? psize->cx : r.right - r.left, cy = psize ? psize->cy : r.bottom - r.top;
    // Moving and resizing come before the copy, so that the pixels are written to a surface
    // fetched after the change.
    if (pptDst || psize)
        SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Target ts;
    auto s = Dc(hdcSrc);
    bool haveSource = s && TargetOf(*s, &ts);
    int sx0 = pptSrc ? pptSrc->x : 0, sy0 = pptSrc ? pptSrc->y : 0;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        // Looked up afresh, since the window may have been destroyed while the lock was free.
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        // Without a usable source the old picture stays, and the call changes only how it is
        // blended.
        if (haveSource) {
            for (int j = 0; j < w->surfaceHeight; ++j)
                for (int i = 0; i < w->surfaceWidth; ++i) {
                    int sx = sx0 + i, sy = sy0 + j;
                    // Window pixels the source does not cover become fully transparent, or opaque
                    // black with ULW_OPAQUE, which forces the alpha byte to 255.
                    std::uint32_t px = 0;
                    if (sx >= 0 && sy >= 0 && sx < ts.width && sy < ts.height) px = *PixelAt(ts, sx, sy);
                    if (flags & ULW_OPAQUE) px |= 0xFF000000u;
                    w->surface[static_cast<size_t>(j) * w->surfaceWidth + i] = px;
                }
        }
        w->layeredShown = true;
        // The alpha of single pixels counts only when the blend function and the flags both ask
        // for it; the constant alpha is stored either way and is 255 without a blend function.
        w->layeredPerPixel = blend && (blend->AlphaFormat & AC_SRC_ALPHA) && (flags & ULW_ALPHA);
        w->constantAlpha = blend ? blend->SourceConstantAlpha : 255;
    }
    NotifyChanged(hwnd);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags) {
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
        w->layeredShown = true;
        // Switches the window back from per-pixel alpha, which UpdateLayeredWindow may have turned
        // on, to one alpha for all of it.
        w->layeredPerPixel = false;
        if (flags & LWA_ALPHA) w->constantAlpha = alpha;
    }
    NotifyChanged(hwnd);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || w->remote) return FALSE;
    InvalidateLocked(*w, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    ValidateLocked(*w);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    Window* w = FindWindowLocked(hwnd);
    // With nothing to repaint the rectangle is emptied as well, so a caller that ignores the
    // result does not use old values.
    if (!w || !w->invalid) {
        if (rect) *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (rect) *rect = w->invalidRect;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool invalid;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        // The window procedure is run only on the window's own thread. From another thread the
        // call returns TRUE without painting, and the window stays invalid.
        invalid = w->invalid && w->threadId == GetCurrentThreadId();
    }
    // Called without the window lock, because a WM_PAINT handler goes on to BeginPaint, which
    // takes it.
    if (invalid) CallProc(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Takes over the pending update area, marks the window valid and opens a DC for it. Each call
// needs an EndPaint, which merges the drawing into the window and ends the painting state.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    bool erase = false;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return nullptr;
        // Read before ValidateLocked below. A window with nothing pending still gets a DC, with an
        // empty rectangle.
        ps->rcPaint = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
        erase = w->invalid && w->erase;
        ValidateLocked(*w);
        w->painting = true;
    }
    ps->hdc = GetDC(hwnd);
    // The handler draws its background into the same DC as the paint that follows, so both arrive
    // together. A zero answer means it did not erase, and fErase then tells the painter to do so:
    // answer 1 gives FALSE, answer 0 gives TRUE.
    if (erase) ps->fErase = CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // Merges the pixels and sets the painted flag under one hold of the window lock.
    if (ReleaseWindowDc(ps->hdc, true)) return TRUE;
    // No DC to end (BeginPaint found none): the paint is over all the same.
    std::lock_guard<std::mutex> lock(WindowsLock());
    if (Window* w = FindWindowLocked(hwnd)) {
        w->painting = false;
        w->painted = true;
    }
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    auto dc = Dc(hdc);
    // An unknown DC is answered with 0xFFFFFFFF, which no RGB colour equals, as its top byte is
    // zero.
    if (!dc) return 0xFFFFFFFF;
    COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    auto dc = Dc(hdc);
    return dc ? dc->textColor : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    auto dc = Dc(hdc);
    if (!dc) return 0xFFFFFFFF;
    COLORREF old = dc->bkColor;
    dc->bkColor = color;
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    auto dc = Dc(hdc);
    return dc ? dc->bkColor : 0;
}

int SetBkMode(HDC hdc, int mode) {
    auto dc = Dc(hdc);
    if (!dc) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    auto dc = Dc(hdc);
    return dc ? dc->bkMode : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->color = color;
    return static_cast<HBRUSH>(AddGdiObject(b));
}

// Gives the same handle for the same stock object at every call, and null for anything but the
// three brushes. The lock is held from lookup to insertion, so two threads cannot register one
// brush twice.
HGDIOBJ GetStockObject(int object) {
    static std::map<int, HGDIOBJ> handles;
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    auto it = handles.find(object);
    if (it != handles.end()) return it->second;
    if (object != WHITE_BRUSH && object != BLACK_BRUSH && object != NULL_BRUSH) return nullptr;
    HGDIOBJ h = AddGdiObject(StockBrush(object));
    handles[object] = h;
    return h;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = Dc(hdc);
    auto b = FindGdi<BrushObject>(brush);
    Target t;
    if (!dc || !b || !rect || !TargetOf(*dc, &t)) return 0;
    if (b->null) return 1;
    // A COLORREF keeps red in its lowest byte, while the pixels keep blue there, so the channels
    // are rearranged and alpha is set to full. RGB(255, 128, 0) becomes 0xFFFF8000.
    std::uint32_t px = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(b->color)) << 16) |
                       (static_cast<std::uint32_t>(GetGValue(b->color)) << 8) | GetBValue(b->color);
    // The right and bottom edges are excluded and the rectangle is clipped to the target: left 10
    // and right 20 on a DC 15 wide fill columns 10 to 14.
    for (int y = std::max<LONG>(0, rect->top); y < std::min<LONG>(t.height, rect->bottom); ++y)
        for (int x = std::max<LONG>(0, rect->left); x < std::min<LONG>(t.width, rect->right); ++x) *PixelAt(t, x, y) = px;
    return 1;
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return nullptr;
    auto f = std::make_shared<FontObject>();
    f->font = *lf;
    // The length is bounded because a face name that fills the whole array has no terminator.
    std::wstring face(lf->lfFaceName, lf->lfFaceName + wcsnlen(lf->lfFaceName, LF_FACESIZE));
    std::string faceUtf8;
    if (face.empty() || !WideToMultiByte(CP_UTF8, face, faceUtf8) || faceUtf8.empty()) faceUtf8 = "Sans";
    // Commas and digits would be read as sizes or families by pango.
    for (char& c : faceUtf8)
        if (c == ',') c = ' ';
    // Sans is added as a fallback family, so "Arial" becomes "Arial,Sans" and text still appears
    // where Arial is not installed.
    f->description = faceUtf8 + ",Sans";
    LONG h = lf->lfHeight;
    // A negative height is the character size itself, so -16 gives 16 pixels. A positive one is a
    // cell height that includes leading, of which four fifths are taken: 20 gives 16, and 1 would
    // give 0 but is raised to 1. Zero selects 12.
    f->pixelSize = h < 0 ? -h : (h > 0 ? std::max<LONG>(1, h * 4 / 5) : 12);
    return static_cast<HFONT>(AddGdiObject(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies at most LF_FACESIZE - 1 characters; the last one stays zero from the initialisation,
    // so the name is always terminated.
    if (faceName)
        for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i) lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirectW(&lf);
}

// Returns pango's text form of the very description used for drawing, so that other pango users
// can match it. An unknown handle gives the default font's.
std::string FontDescription(HFONT font) {
    auto f = FindGdi<FontObject>(font);
    if (!f) f = DefaultFont();
    PangoFontDescription* d = MakeDescription(*f);
    char* s = pango_font_description_to_string(d);
    std::string r = s ? s : "";
    g_free(s);
    pango_font_description_free(d);
    return r;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    if (!tm) return FALSE;
    auto font = FontOfDc(hdc);
    Layout l;
    // The text itself is irrelevant; the layout is made for its pango context, and the metrics
    // come from the font.
    MakeLayout(l, *font, "Xg");
    PangoContext* ctx = pango_layout_get_context(l.layout);
    PangoFontDescription* d = MakeDescription(*font);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, d, nullptr);
    pango_font_description_free(d);
    *tm = TEXTMETRICW{};
    tm->tmAscent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
    tm->tmDescent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
    // Added up from the rounded parts, so that height equals ascent plus descent exactly.
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
    // An estimate of twice the average width, not measured from the font.
    tm->tmMaxCharWidth = tm->tmAveCharWidth * 2;
    tm->tmWeight = font->font.lfWeight;
    pango_font_metrics_unref(m);
    return TRUE;
}

// Measures text as one layout and derives the position after each character from it, so kerning
// and ligatures count. The size always covers the whole text; maxExtent affects only the number of
// characters that fit.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int length, int maxExtent, int* fit, int* dx, SIZE* size) {
    if (!text || length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto font = FontOfDc(hdc);
    std::vector<int> offsets;
    std::string utf8 = Utf8(text, length, &offsets);
    Layout l;
    MakeLayout(l, *font, utf8);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l.layout, &w, &h);
    // Empty text has no width but still reports the height of a line, which callers may need for a
    // caret or an empty row.
    if (length == 0) {
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(l.layout, &ink, &logical);
        h = logical.height;
        w = 0;
    }
    if (size) *size = SIZE{w, h};
    if (fit || dx) {
        int fitted = 0;
        for (int i = 0; i < length; ++i) {
            // Byte offset just after character i.
            const int byte = offsets[static_cast<size_t>(i) + 1];
            int x;
            if (i == length - 1) {
                // The end of the last character is the full width, so the last dx value agrees
                // with the returned size.
                x = w;
            } else {
                int xPos = 0;
                // Asks for the leading edge of the character that starts at this byte, which in
                // left-to-right text is where character i ends.
                pango_layout_index_to_line_x(l.layout, static_cast<int>(byte), FALSE, nullptr, &xPos);
                x = PANGO_PIXELS(xPos);
            }
            if (dx) dx[i] = x;
            // Counts only an unbroken run from the start. With ends at 7, 14 and 21 and a limit of
            // 15, the count goes 1, 2 and stays there.
            if (x <= maxExtent && fitted == i) fitted = i + 1;
        }
        if (fit) *fit = fitted;
    }
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
    // Without fit and dx the loop over the characters is skipped, so the limit of 0 has no effect.
    return GetTextExtentExPointW(hdc, text, length, 0, nullptr, nullptr, size);
}

// Wraps the DC's pixels, without copying them, in a cairo context that the caller must destroy;
// null when the DC has nothing to draw on. On a window DC the drawing reaches the window at
// ReleaseDC. On a memory DC nothing is held, so the bitmap must outlive the context.
cairo_t* CreateCairoForDC(HDC hdc) {
    auto dc = Dc(hdc);
    Target t;
    if (!dc || !TargetOf(*dc, &t)) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(t.pixels),
                                                             CAIRO_FORMAT_ARGB32, t.width, t.height, t.width * 4);
    // A context kept past ReleaseDC draws into pixels nobody shows, never into freed ones.
    static cairo_user_data_key_t keepKey;
    // The surface carries its own reference to the pixel owner and deletes it when cairo frees the
    // surface.
    if (t.keep)
        cairo_surface_set_user_data(s, &keepKey, new std::shared_ptr<void>(t.keep),
                                    [](void* p) { delete static_cast<std::shared_ptr<void>*>(p); });
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s);  // the context holds it
    if (!t.topDown) {
        // Bottom-up rows: draw in DC coordinates, store flipped.
        cairo_matrix_t m;
        // Maps y to height - y. At height 10 the band from 0 to 1 falls on 9 to 10, which is
        // stored row 9, the same row PixelAt picks.
        cairo_matrix_init(&m, 1, 0, 0, -1, 0, t.height);
        cairo_set_matrix(cr, &m);
    }
    return cr;
}

// Gives direct access to what the DC draws on. For a window DC that is its private copy: changes
// show only after the release, and the pointer must not be used past it. Rows are tightly packed,
// and topDown tells whether row 0 is the top one.
bool GetDCPixels(HDC hdc, std::uint8_t** pixels, int* width, int* height, int* stride, bool* topDown) {
    auto dc = Dc(hdc);
    Target t;
    if (!dc || !TargetOf(*dc, &t)) return false;
    if (pixels) *pixels = reinterpret_cast<std::uint8_t*>(t.pixels);
    if (width) *width = t.width;
    if (height) *height = t.height;
    if (stride) *stride = t.width * 4;
    if (topDown) *topDown = t.topDown;
    return true;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    auto dc = Dc(hdc);
    if (!dc || !text) return FALSE;
    cairo_t* cr = CreateCairoForDC(hdc);
    if (!cr) return FALSE;
    auto font = FontOfDc(hdc);
    InitTextEngine();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = MakeDescription(*font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    std::string utf8 = Utf8(text, length);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    // In opaque mode the text's box is filled with the background colour first; the glyphs then
    // blend over it. Otherwise they go over the existing pixels.
    if (dc->bkMode == OPAQUE) {
        int w, h;
        pango_layout_get_pixel_size(layout, &w, &h);
        cairo_set_source_rgb(cr, GetRValue(dc->bkColor) / 255.0, GetGValue(dc->bkColor) / 255.0,
                             GetBValue(dc->bkColor) / 255.0);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, GetRValue(dc->textColor) / 255.0, GetGValue(dc->textColor) / 255.0,
                         GetBValue(dc->textColor) / 255.0);
    // The point is the top left corner of the layout and not the baseline, so it matches the
    // corner of the box above.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    return TRUE;
}

// Icons.

HICON CreateIconFromPixels(int width, int height, const std::uint32_t* pixels) {
    if (width <= 0 || height <= 0 || !pixels) return nullptr;
    auto icon = std::make_shared<IconObject>();
    icon->width = width;
    icon->height = height;
    icon->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    return static_cast<HICON>(AddGdiObject(icon));
}

namespace {

struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

// Feeds cairo from memory. Asking for more than is left is an error rather than a short read, so a
// truncated PNG ends up as a surface with an error status, which IconFromSurface turns into null.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->pos + length > r->size) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Takes over the surface and destroys it on every path, also when it is in an error state.
HICON IconFromSurface(cairo_surface_t* s) {
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    // Painting onto an ARGB32 surface converts whatever format the PNG was decoded to, such as one
    // without alpha.
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    std::vector<std::uint32_t> px(static_cast<size_t>(w) * h);
    int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    // Copied row by row, because the surface's stride is cairo's choice, while icon rows are
    // packed without gaps.
    for (int y = 0; y < h; ++y) std::memcpy(&px[static_cast<size_t>(y) * w], data + y * stride, static_cast<size_t>(w) * 4);
    cairo_surface_destroy(argb);
    cairo_surface_destroy(s);
    return CreateIconFromPixels(w, h, px.data());
}

// The icon the system shows for programs and documents without one of their own.
HICON GenericIcon(std::uint32_t colour) {
    std::vector<std::uint32_t> px(32 * 32, 0);
    // Draws a box over columns 6 to 25 and rows 4 to 27 with a dark border, thicker at the top;
    // the rest of the 32 by 32 pixels stays transparent.
    for (int y = 4; y < 28; ++y)
        for (int x = 6; x < 26; ++x) px[y * 32 + x] = (y < 8 || x < 8 || x > 23 || y > 25) ? 0xFF404040u : colour;
    return CreateIconFromPixels(32, 32, px.data());
}

}  // namespace

HICON CreateIconFromPngData(const void* data, size_t size) {
    // The 24 bytes are the 8-byte signature, the length and type of the first chunk, and the width
    // and height that are read below.
    if (!data || size < 24 || std::memcmp(data, "\x89PNG", 4) != 0) return nullptr;
    // The picture's size is read from its header before anything is decoded: a
    // small file may stand for a huge picture, and an icon is never that big.
    const unsigned char* b = static_cast<const unsigned char*>(data);
    if (std::memcmp(b + 12, "IHDR", 4) != 0) return nullptr;
    // PNG numbers are stored with the highest byte first, so the bytes 0, 0, 1, 0 give 256.
    auto be32 = [](const unsigned char* q) {
        return (std::uint32_t{q[0]} << 24) | (std::uint32_t{q[1]} << 16) | (std::uint32_t{q[2]} << 8) | q[3];
    };
    const std::uint32_t kMaxIconSide = 1024;
    std::uint32_t w = be32(b + 16), h = be32(b + 20);
    // At the limit of 1024 by 1024 the decoded pixels take 4 MiB.
    if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide) return nullptr;
    PngReader r{static_cast<const unsigned char*>(data), size, 0};
    return IconFromSurface(cairo_image_surface_create_from_png_stream(ReadPng, &r));
}

BOOL DestroyIcon(HICON icon) {
    if (!FindGdi<IconObject>(icon)) return FALSE;
    return RemoveGdiObject(icon) ? TRUE : FALSE;
}

// The copy has its own pixels and handle, so each of the two must be destroyed separately.
HICON CopyIcon(HICON icon) {
    auto i = FindGdi<IconObject>(icon);
    return i ? CreateIconFromPixels(i->width, i->height, i->pixels.data()) : nullptr;
}

bool GetIconPixels(HICON icon, int* width, int* height, std::basic_string<std::uint32_t>* pixels) {
    auto i = FindGdi<IconObject>(icon);
    if (!i) return false;
    if (width) *width = i->width;
    if (height) *height = i->height;
    if (pixels) pixels->assign(i->pixels.begin(), i->pixels.end());
    return true;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
    auto i = FindGdi<IconObject>(icon);
    // The context is made before the checks, so the failure path has to destroy it when only the
    // icon is missing.
    cairo_t* cr = CreateCairoForDC(hdc);
    if (!i || !cr) {
        if (cr) cairo_destroy(cr);
        return FALSE;
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(i->pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, i->width, i->height, i->width * 4);
    // A size of zero or less means the icon's own size in that direction.
    if (cx <= 0) cx = i->width;
    if (cy <= 0) cy = i->height;
    // Moved first and scaled second, so that the position is not scaled along: a 32-pixel icon
    // drawn 16 wide at x 100 starts at 100, not at 50.
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(cx) / i->width, static_cast<double>(cy) / i->height);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The surface refers to the icon's pixels directly, which the shared pointer above keeps alive
    // until the function returns.
    cairo_surface_destroy(s);
    return TRUE;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int, int, UINT flags) {
    if (type != IMAGE_ICON || !name) return nullptr;
    // Without LR_LOADFROMFILE the name is a resource and LoadIconW takes over. The requested size
    // is not used: icons keep the size of their picture.
    if (!(flags & LR_LOADFROMFILE)) return LoadIconW(instance, name);
    // A number packed into the pointer is no string and must not be read as a path.
    if (IS_INTRESOURCE(name)) return nullptr;
    std::string path = ToLinuxPath(name);
    if (path.empty()) return nullptr;
    return IconFromSurface(cairo_image_surface_create_from_png(path.c_str()));
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
    if (!name) return nullptr;
    // The program's icons are PNG resources (of type ICON, RT_ICON or PNG) under their number or name.
    for (LPCWSTR type : {static_cast<LPCWSTR>(L"ICON"), static_cast<LPCWSTR>(RT_ICON), static_cast<LPCWSTR>(L"PNG")}) {
        HRSRC res = FindResourceW(nullptr, name, type);
        if (!res) continue;
        HGLOBAL data = LoadResource(nullptr, res);
        HICON icon = CreateIconFromPngData(LockResource(data), SizeofResource(nullptr, res));
        // A resource that exists but does not decode as a PNG is passed over, and the next type is
        // tried under the same name.
        if (icon) return icon;
    }
    // Reached only when no resource supplied an icon, so the program's own icon under such a
    // number wins over the generic one.
    if (IS_INTRESOURCE(name) && reinterpret_cast<std::uintptr_t>(name) >= 32512) return GenericIcon(0xFFE0E0E0u);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HICON CreateGenericFileIcon(bool folder) { return GenericIcon(folder ? 0xFFE8C060u : 0xFFF0F0F0u); }

}  // namespace win
