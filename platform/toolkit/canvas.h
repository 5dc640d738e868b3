#pragma once
// A drawing context over a 32-bit premultiplied BGRA pixel buffer (the layout
// of a 32-bit DIB section). Bottom-up buffers (a DIB with a positive height)
// are drawn through a flipped transform, so callers always use top-down
// coordinates.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "platform/toolkit/image_string.h"
#include "platform/toolkit/markup_text.h"

namespace dui {

// Text styles; the values are those of DrawText.
enum : unsigned {
    kTextLeft = 0x0000,
    kTextCenter = 0x0001,
    kTextRight = 0x0002,
    kTextVCenter = 0x0004,
    kTextBottom = 0x0008,
    kTextWordBreak = 0x0010,
    kTextSingleLine = 0x0020,
    kTextCalcRect = 0x0400,
    kTextNoPrefix = 0x0800,
    kTextEndEllipsis = 0x8000,
};

// The background of selected text in the text fields.
constexpr uint32_t kTextSelectionColour = 0xFF99C9EF;

// A font as the toolkit draws it: a family (resolved through fontconfig) and
// a pixel height.
// The largest font size, in pixels, that anything (a layout, markup) may ask for.
constexpr int kMaxFontSize = 256;

struct FontSpec {
    std::wstring name;
    int size = 12;  // pixels, 1 to kMaxFontSize when drawn
    bool bold = false, underline = false, italic = false;
};

// Returns an installed family for `name`: the name itself when fontconfig
// knows it, otherwise an installed font that covers Chinese, else "sans-serif".
std::string ResolveFontFamily(const std::wstring& name);
// That family as the face name of a GDI font (ResolveFontFamily gives UTF-8), so
// that what is measured through GDI is measured in the font that is drawn.
std::wstring ResolveFontFace(const std::wstring& name);

struct CanvasRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

class CCanvas {
public:
    // bits: width*height*4 bytes, rows of width*4 bytes; bottomUp for DIB order.
    CCanvas(void* bits, int width, int height, bool bottomUp);
    // Takes over a context that draws in top-down coordinates (a DC's).
    CCanvas(cairo_t* cr, int width, int height);
    ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    bool IsValid() const { return cr_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    cairo_t* Cairo() const { return cr_; }

    // Clip further drawing to r (intersected with the current clip) until Restore.
    void PushClip(const CanvasRect& r);
    void PushRoundClip(const CanvasRect& r, int rx, int ry);
    void Pop();

    void FillRect(const CanvasRect& r, uint32_t argb);
    void FrameRect(const CanvasRect& r, int size, uint32_t argb);
    void FrameRoundRect(const CanvasRect& r, int size, int rx, int ry, uint32_t argb);
    void Line(int x1, int y1, int x2, int y2, int size, uint32_t argb);

    // Draws `image` (a cairo image surface) into `item` the way the parsed image string asks.
    void DrawImage(cairo_surface_t* image, const CanvasRect& item, const ImageSpec& spec);

    // Plain text.
    void DrawText(const CanvasRect& r, const std::wstring& text, uint32_t argb,
                  const FontSpec& font, unsigned style);
    // Measures text laid out in width (or unbounded when width <= 0).
    static void MeasureText(const std::wstring& text, const FontSpec& font, unsigned style,
                            int width, int* outWidth, int* outHeight);

    // Markup text; fontAt resolves "{f N}".
    using FontLookup = FontSpec (*)(void* ctx, int index);
    void DrawMarkup(const CanvasRect& r, const MarkupText& text, uint32_t argb,
                    const FontSpec& font, unsigned style, FontLookup lookup, void* ctx,
                    uint32_t linkColour);

    // Caret x offsets: pixel x of the boundary before character `index` of a
    // single-line text.
    static int CaretX(const std::wstring& text, const FontSpec& font, size_t index);
    // Character boundary nearest to pixel x in a single-line text.
    static size_t HitTest(const std::wstring& text, const FontSpec& font, int x);
    // Caret place (top-left and height) before character `index` of text laid
    // out with the style in `width` pixels.
    static void CaretPos(const std::wstring& text, const FontSpec& font, unsigned style, int width, size_t index,
                         int* x, int* y, int* height);
    // Character boundary nearest to the point in such a layout.
    static size_t HitTestPoint(const std::wstring& text, const FontSpec& font, unsigned style, int width, int x,
                               int y);

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace dui
