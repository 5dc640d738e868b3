/*
 * Draws fills, frames, images and text through Cairo, and lays out text with Pango. The drawing
 * methods share one context, cr_, and do nothing when it is null. Text is converted by ToUtf8 and
 * laid out by MakeLayout with a font from ResolveFontFamily; then ShowLayout paints it, or the
 * static measuring methods read sizes and positions from a layout made on a scratch context.
 * Sharing MakeLayout gives plain text the same fonts and line breaks when measured as when drawn,
 * provided font, style and width are the same.
 */
#include "platform/toolkit/canvas.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/text.h"

namespace dui {
namespace {

// UTF-32 to UTF-8 as the engine takes it; offsets[i] is the byte offset of
// character i (size()+1 entries).
std::string ToUtf8(const std::wstring& text, std::vector<int>* offsets = nullptr) {
    return win::ToDrawnUtf8(text, offsets);
}

// Lists the fonts that match instead of asking for the best match, because a best match would
// offer a substitute for a missing family.
bool FamilyInstalled(const std::string& family) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
}

// Picks a family that covers zh-cn, or "sans-serif" when there is none.
std::string InstalledChineseFamily() {
    std::string result = "sans-serif";
    FcPattern* pat = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    if (set) {
        // Prefer a proportional face over a monospaced one.
        std::vector<std::string> names;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam)
                names.emplace_back(reinterpret_cast<const char*>(fam));
        }
        // Sorting makes the choice independent of the order in which fontconfig lists the fonts.
        // From "B Sans" and "A Mono" the loop skips "A Mono" and takes "B Sans".
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            if (n.find("Mono") == std::string::npos) { result = n; break; }
        }
        // Still the default here means that each name contains "Mono", so the first of them has to
        // do.
        if (result == "sans-serif" && !names.empty()) result = names.front();
        // The names were copied into strings above, because the pointers fontconfig gave belong to
        // this set.
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pat);
    return result;
}

// The caller frees the result with pango_font_description_free.
PangoFontDescription* MakeFont(const FontSpec& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, ResolveFontFamily(font.name).c_str());
    // An absolute size is in pixels, not points, so screen resolution does not change it. Pango
    // counts in units of 1/1024: size 12 becomes 12288, and size 0 is raised to 1 first.
    pango_font_description_set_absolute_size(d, std::clamp(font.size, 1, kMaxFontSize) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Takes plain, not premultiplied, ARGB: 0x80FF0000 gives red 1.0 and alpha 128/255, about 0.5.
// Cairo does the premultiplying.
void SetSource(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

// Lays out text for a box of `width` pixels (<= 0: unbounded) with the style.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& utf8, const FontSpec& font,
                        unsigned style, int width) {
    // Comes before any Pango work in this function, here and in ResolveFontFamily.
    win::InitTextEngine();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = MakeFont(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    // Line breaks in the text no longer start new lines.
    if (style & kTextSingleLine) pango_layout_set_single_paragraph_mode(layout, TRUE);
    // The width reaches Pango only for an ellipsis or for wrapping, and the ellipsis wins when
    // both are asked for. Other text keeps its natural width, and ShowLayout relies on that
    // difference to align it.
    if (width > 0) {
        if (style & kTextEndEllipsis) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        } else if ((style & kTextWordBreak) && !(style & kTextSingleLine)) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
    }
    PangoAttrList* attrs = pango_attr_list_new();
    // A line broken inside a word (a long address) shows the text as it is, with
    // no hyphen that is not part of it.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list. The layout itself goes to the caller, who
    // must g_object_unref it.
    pango_attr_list_unref(attrs);
    return layout;
}

// Places the layout in r by the alignment bits; clipping is left to the caller.
void ShowLayout(cairo_t* cr, PangoLayout* layout, const CanvasRect& r, unsigned style) {
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // A layout with a width is aligned line by line by Pango inside that width, so the block
    // counts as being as wide as the box and x comes out as r.left. Without a width the block is
    // moved instead: 40 pixels of text centred in 100 start at r.left + 30.
    if (pango_layout_get_width(layout) > 0) {
        PangoAlignment a = PANGO_ALIGN_LEFT;
        if (style & kTextCenter) a = PANGO_ALIGN_CENTER;
        else if (style & kTextRight) a = PANGO_ALIGN_RIGHT;
        pango_layout_set_alignment(layout, a);
        tw = r.Width();
    }
    int x = r.left, y = r.top;
    if (style & kTextCenter) x = r.left + (r.Width() - tw) / 2;
    else if (style & kTextRight) x = r.right - tw;
    // Text taller than the box starts above it: a height of 14 in a box of 10 gives r.top - 2, so
    // both ends are cut evenly by the clip.
    if (style & kTextVCenter) y = r.top + (r.Height() - th) / 2;
    else if (style & kTextBottom) y = r.bottom - th;
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

// A one-pixel surface that exists only because Pango needs a Cairo context to lay out text;
// nothing is painted on it. The surface must stay declared before cr, whose initializer uses it.
struct MeasureContext {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~MeasureContext() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

cairo_t* MeasureCairo() {
    // One context per thread, so measuring needs no lock; it is freed when the thread ends.
    thread_local MeasureContext ctx;
    return ctx.cr;
}

}  // namespace

std::string ResolveFontFamily(const std::wstring& name) {
    win::InitTextEngine();
    static std::mutex lock;
    static std::map<std::wstring, std::string> cache;
    // Held during the font lookup as well, so threads asking for the same new name do not search
    // twice.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string utf8 = ToUtf8(name);
    std::string family = (!utf8.empty() && FamilyInstalled(utf8)) ? utf8 : InstalledChineseFamily();
    // Fallbacks are cached too. A font installed while the program runs is not picked up for a
    // name already looked up.
    cache[name] = family;
    return family;
}

std::wstring ResolveFontFace(const std::wstring& name) {
    std::wstring face;
    // When the name cannot be converted, the requested one is returned unchanged.
    if (!win::MultiByteToWide(win::CP_UTF8, ResolveFontFamily(name), face) || face.empty()) return name;
    return face;
}

CCanvas::CCanvas(void* bits, int width, int height, bool bottomUp) : width_(width), height_(height) {
    // A null buffer or an empty size leaves cr_ null; IsValid reports it and the drawing methods
    // return early.
    if (!bits || width <= 0 || height <= 0) return;
    // Cairo draws straight into bits without copying, so the buffer must outlive the canvas.
    surface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32,
                                                   width, height, width * 4);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    cr_ = cairo_create(surface_);
    if (bottomUp) {
        // Maps y to height - y, so the caller's top row lands in the last row of memory, where a
        // bottom-up bitmap keeps it.
        cairo_translate(cr_, 0, height);
        cairo_scale(cr_, 1, -1);
    }
}

// Only the context is owned here. surface_ stays null, so the destructor leaves the surface alone.
CCanvas::CCanvas(cairo_t* cr, int width, int height) : cr_(cr), width_(width), height_(height) {}

CCanvas::~CCanvas() {
    // The context goes before the surface it draws on; the flush then completes pending drawing in
    // the pixel buffer.
    if (cr_) cairo_destroy(cr_);
    if (surface_) {
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
}

void CCanvas::PushClip(const CanvasRect& r) {
    if (!cr_) return;
    // This save is undone by Pop, so pushes and pops must pair up and nest. It also means that Pop
    // brings back the other context state, not just the clip.
    cairo_save(cr_);
    // A negative size becomes zero, which clips everything away; Cairo would otherwise accept it
    // as a rectangle drawn backwards.
    cairo_rectangle(cr_, r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    cairo_clip(cr_);
}

void CCanvas::PushRoundClip(const CanvasRect& r, int rx, int ry) {
    if (!cr_) return;
    cairo_save(cr_);
    double w = r.Width(), h = r.Height();
    // rx and ry are the full width and height of the corner ellipse, hence the halves, limited so
    // that opposite corners do not overlap.
    double ax = std::min<double>(rx / 2.0, w / 2), ay = std::min<double>(ry / 2.0, h / 2);
    if (ax <= 0 || ay <= 0) {
        cairo_rectangle(cr_, r.left, r.top, w, h);
    } else {
        cairo_new_path(cr_);
        cairo_save(cr_);
        cairo_translate(cr_, r.left, r.top);
        // With the axes scaled by the radii, each corner is a unit circle. A 100 by 40 box with rx
        // 20 and ry 10 has radii 10 and 5, and measures 10 by 8 in these units.
        cairo_scale(cr_, ax, ay);
        double W = w / ax, H = h / ay;
        cairo_arc(cr_, W - 1, 1, 1, -G_PI / 2, 0);
        cairo_arc(cr_, W - 1, H - 1, 1, 0, G_PI / 2);
        cairo_arc(cr_, 1, H - 1, 1, G_PI / 2, G_PI);
        cairo_arc(cr_, 1, 1, 1, G_PI, 3 * G_PI / 2);
        cairo_close_path(cr_);
        // Undoes only the scaling. The path is not part of what Cairo saves, so it survives for
        // the clip below.
        cairo_restore(cr_);
    }
    cairo_clip(cr_);
}

void CCanvas::Pop() {
    if (cr_) cairo_restore(cr_);
}

void CCanvas::FillRect(const CanvasRect& r, uint32_t argb) {
    // A colour with zero alpha draws nothing, so 0 can serve as "no colour".
    if (!cr_ || r.IsEmpty() || (argb >> 24) == 0) return;
    cairo_save(cr_);
    SetSource(cr_, argb);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CCanvas::FrameRect(const CanvasRect& r, int size, uint32_t argb) {
    if (!cr_ || size <= 0 || r.IsEmpty() || (argb >> 24) == 0) return;
    FillRect({r.left, r.top, r.right, std::min(r.bottom, r.top + size)}, argb);
    FillRect({r.left, std::max(r.top, r.bottom - size), r.right, r.bottom}, argb);
    // The side strips leave out the top and bottom rows, so a translucent colour is not blended
    // twice at the corners. In a box no taller than two strips they are empty and FillRect drops
    // them.
    FillRect({r.left, r.top + size, std::min(r.right, r.left + size), r.bottom - size}, argb);
    FillRect({std::max(r.left, r.right - size), r.top + size, r.right, r.bottom - size}, argb);
}

void CCanvas::FrameRoundRect(const CanvasRect& r, int size, int rx, int ry, uint32_t argb) {
    if (!cr_ || size <= 0 || r.IsEmpty() || (argb >> 24) == 0) return;
    // Without a radius the frame is made of plain filled strips.
    if (rx <= 0 || ry <= 0) return FrameRect(r, size, argb);
    cairo_save(cr_);
    // A stroke lies half on each side of its path, so the path moves in by half the width to keep
    // the frame inside r. With size 2 it runs 1 pixel in and is 2 pixels shorter each way.
    double inset = size / 2.0;
    CanvasRect in{r.left, r.top, r.right, r.bottom};
    double x = in.left + inset, y = in.top + inset, w = in.Width() - size, h = in.Height() - size;
    double ax = std::min(rx / 2.0, w / 2), ay = std::min(ry / 2.0, h / 2);
    cairo_new_path(cr_);
    cairo_move_to(cr_, x + ax, y);
    cairo_line_to(cr_, x + w - ax, y);
    // Both control points sit on the corner itself, so the curve bends closer to the corner than
    // an ellipse arc would.
    cairo_curve_to(cr_, x + w, y, x + w, y, x + w, y + ay);
    cairo_line_to(cr_, x + w, y + h - ay);
    cairo_curve_to(cr_, x + w, y + h, x + w, y + h, x + w - ax, y + h);
    cairo_line_to(cr_, x + ax, y + h);
    cairo_curve_to(cr_, x, y + h, x, y + h, x, y + h - ay);
    cairo_line_to(cr_, x, y + ay);
    cairo_curve_to(cr_, x, y, x, y, x + ax, y);
    cairo_close_path(cr_);
    cairo_set_line_width(cr_, size);
    SetSource(cr_, argb);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CCanvas::Line(int x1, int y1, int x2, int y2, int size, uint32_t argb) {
    if (!cr_ || size <= 0) return;
    cairo_save(cr_);
    SetSource(cr_, argb);
    cairo_set_line_width(cr_, size);
    // An odd width is centred on the middle of a pixel; otherwise a one-pixel line would smear
    // over two rows at half strength.
    double off = (size % 2) ? 0.5 : 0.0;
    cairo_move_to(cr_, x1 + off, y1 + off);
    cairo_line_to(cr_, x2 + off, y2 + off);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

namespace {

// Paints one part s of the picture into d, stretched or repeated. An empty rectangle is skipped,
// which also keeps the scale from dividing by zero.
void DrawPiece(cairo_t* cr, cairo_surface_t* image, const CanvasRect& d, const CanvasRect& s,
               double alpha, bool tiled) {
    if (d.IsEmpty() || s.IsEmpty()) return;
    // A surface of just this part keeps repeating and smoothing from taking in neighbouring pixels
    // of the picture.
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(image, s.left, s.top, s.Width(), s.Height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(sub);
    cairo_save(cr);
    cairo_rectangle(cr, d.left, d.top, d.Width(), d.Height());
    cairo_clip(cr);
    cairo_translate(cr, d.left, d.top);
    if (tiled) {
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        // Tiles keep their original size, starting at the top left of d; the clip cuts the last
        // ones.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    } else {
        double sx = static_cast<double>(d.Width()) / s.Width();
        double sy = static_cast<double>(d.Height()) / s.Height();
        cairo_scale(cr, sx, sy);
        // Repeats the edge pixels outwards, so a smoothed stretch does not fade to transparent at
        // its borders.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        // At a scale of exactly 1 the pixels are copied without smoothing and stay sharp.
        cairo_pattern_set_filter(pattern, (sx == 1.0 && sy == 1.0) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    }
    cairo_set_source(cr, pattern);
    if (alpha >= 1.0) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(sub);
}

}  // namespace

void CCanvas::DrawImage(cairo_surface_t* image, const CanvasRect& item, const ImageSpec& spec) {
    if (!cr_ || !image) return;
    int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    CanvasRect src{0, 0, iw, ih};
    if (spec.hasSource) {
        // The source is cut to the picture; one wholly outside it becomes empty and nothing is
        // drawn.
        src = {std::max(0, spec.source.left), std::max(0, spec.source.top), std::min(iw, spec.source.right),
               std::min(ih, spec.source.bottom)};
    }
    CanvasRect dst = item;
    if (spec.hasDest) {
        // The destination is given relative to the item's top left corner, then cut at the item's
        // right and bottom.
        dst = {item.left + spec.dest.left, item.top + spec.dest.top, item.left + spec.dest.right,
               item.top + spec.dest.bottom};
        dst.right = std::min(dst.right, item.right);
        dst.bottom = std::min(dst.bottom, item.bottom);
    }
    if (dst.IsEmpty() || src.IsEmpty()) return;
    double alpha = spec.fade / 255.0;
    // Borders that do not fit the picture are cut to it: a piece may never reach outside the pixels.
    ImageRect c = spec.corner;
    // Left and top are served first, and right and bottom get what remains: on a picture 10 wide,
    // borders of 8 and 6 become 8 and 2.
    c.left = std::min(std::max(0, c.left), src.Width());
    c.right = std::min(std::max(0, c.right), src.Width() - c.left);
    c.top = std::min(std::max(0, c.top), src.Height());
    c.bottom = std::min(std::max(0, c.bottom), src.Height() - c.top);
    if (c.IsEmpty()) {
        DrawPiece(cr_, image, dst, src, alpha, spec.xtiled || spec.ytiled);
        return;
    }
    // Cut lines of a three by three grid. A destination from 0 to 100 with borders of 4 is cut at
    // 0, 4, 96 and 100, so corners keep their size while edges and centre stretch. The source is
    // cut by the same borders.
    int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // A hole leaves the centre unpainted, so what is behind shows through.
            if (spec.hole && row == 1 && col == 1) continue;
            DrawPiece(cr_, image, {dx[col], dy[row], dx[col + 1], dy[row + 1]},
                      {sx[col], sy[row], sx[col + 1], sy[row + 1]}, alpha,
                      row == 1 && col == 1 && (spec.xtiled || spec.ytiled));
        }
    }
}

void CCanvas::DrawText(const CanvasRect& r, const std::wstring& text, uint32_t argb, const FontSpec& font,
                       unsigned style) {
    if (!cr_ || text.empty() || r.IsEmpty()) return;
    std::string utf8 = ToUtf8(text);
    PangoLayout* layout = MakeLayout(cr_, utf8, font, style, r.Width());
    cairo_save(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    // ShowLayout does not cut text larger than the box, so the clip has to.
    cairo_clip(cr_);
    SetSource(cr_, argb);
    ShowLayout(cr_, layout, r, style);
    cairo_restore(cr_);
    g_object_unref(layout);
}

void CCanvas::MeasureText(const std::wstring& text, const FontSpec& font, unsigned style, int width,
                          int* outWidth, int* outHeight) {
    // Empty text is measured as one space to obtain the height of a line; its width is set back to
    // 0 below.
    std::string utf8 = ToUtf8(text.empty() ? std::wstring(L" ") : text);
    PangoLayout* layout = MakeLayout(MeasureCairo(), utf8, font, style, width);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    if (text.empty()) w = 0;
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

void CCanvas::DrawMarkup(const CanvasRect& r, const MarkupText& text, uint32_t argb, const FontSpec& font,
                         unsigned style, FontLookup lookup, void* ctx, uint32_t linkColour) {
    if (!cr_ || text.plain.empty() || r.IsEmpty()) return;
    std::vector<int> offsets;
    std::string utf8 = ToUtf8(text.plain, &offsets);
    PangoLayout* layout = MakeLayout(cr_, utf8, font, style, r.Width());
    PangoAttrList* attrs = pango_attr_list_new();
    // This list will replace the one MakeLayout set, so the hyphen setting has to be given again.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    auto add = [&](PangoAttribute* a, const MarkupSpan& s) {
        // Spans count characters and Pango counts bytes; offsets translates. The end is exclusive,
        // and the list takes ownership of the attribute.
        a->start_index = static_cast<guint>(offsets[s.start]);
        a->end_index = static_cast<guint>(offsets[s.end]);
        pango_attr_list_insert(attrs, a);
    };
    for (const MarkupSpan& s : text.spans) {
        // Skips empty spans and those past the text, which also keeps both indexes within offsets.
        if (s.end > text.plain.size() || s.start >= s.end) continue;
        if (s.fontIndex >= 0 || !s.fontName.empty()) {
            FontSpec f = font;
            if (s.fontIndex >= 0 && lookup) f = lookup(ctx, s.fontIndex);
            // A named font overrides the name from the indexed one, but its size only when
            // positive: index size 14 with span size 0 stays 14.
            if (!s.fontName.empty()) {
                f.name = s.fontName;
                if (s.fontSize > 0) f.size = s.fontSize;
            }
            PangoFontDescription* d = MakeFont(f);
            add(pango_attr_font_desc_new(d), s);
            pango_font_description_free(d);
        }
        // Added after the font description, which itself sets weight and slant, because the later
        // attribute wins.
        if (s.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD), s);
        if (s.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC), s);
        if (s.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), s);
        // An explicit colour beats the link colour, and a link colour of 0 leaves links in the
        // text's own colour.
        uint32_t colour = s.hasColour ? s.colour : (s.link ? linkColour : 0);
        if (s.hasColour || (s.link && linkColour)) {
            // Pango's channels have 16 bits, and 257 spreads 8 bits over the full range: 255
            // becomes 65535.
            add(pango_attr_foreground_new(static_cast<guint16>(((colour >> 16) & 0xFF) * 257),
                                          static_cast<guint16>(((colour >> 8) & 0xFF) * 257),
                                          static_cast<guint16>((colour & 0xFF) * 257)),
                s);
            add(pango_attr_foreground_alpha_new(static_cast<guint16>(((colour >> 24) & 0xFF) * 257)), s);
        }
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    cairo_save(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr_);
    SetSource(cr_, argb);
    ShowLayout(cr_, layout, r, style);
    cairo_restore(cr_);
    g_object_unref(layout);
}

int CCanvas::CaretX(const std::wstring& text, const FontSpec& font, size_t index) {
    if (text.empty() || index == 0) return 0;
    std::vector<int> offsets;
    std::string utf8 = ToUtf8(text, &offsets);
    // An index past the end is treated as the end, which has its own entry in offsets.
    index = std::min(index, text.size());
    PangoLayout* layout = MakeLayout(MeasureCairo(), utf8, font, kTextSingleLine, 0);
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, offsets[index], &pos);
    g_object_unref(layout);
    return PANGO_PIXELS(pos.x);
}

size_t CCanvas::HitTest(const std::wstring& text, const FontSpec& font, int x) {
    if (text.empty() || x <= 0) return 0;
    std::vector<int> offsets;
    std::string utf8 = ToUtf8(text, &offsets);
    PangoLayout* layout = MakeLayout(MeasureCairo(), utf8, font, kTextSingleLine, 0);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
    g_object_unref(layout);
    // Pango answers with the byte where a character starts, and lower_bound turns that into its
    // number. With offsets 0, 2, 3 byte 2 is character 1. trailing is above 0 when x lies in the
    // far half, which moves the boundary past the character.
    size_t ch = static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), index) - offsets.begin());
    return std::min(text.size(), ch + static_cast<size_t>(trailing));
}

void CCanvas::CaretPos(const std::wstring& text, const FontSpec& font, unsigned style, int width, size_t index,
                       int* x, int* y, int* height) {
    // Empty text needs no special case: offsets then has one entry, and the layout still has a
    // line to give the caret its height.
    std::vector<int> offsets;
    std::string utf8 = ToUtf8(text, &offsets);
    index = std::min(index, text.size());
    PangoLayout* layout = MakeLayout(MeasureCairo(), utf8, font, style, width);
    PangoRectangle strong;
    // The place is relative to the layout's top left; the shifts ShowLayout adds for centring or
    // right alignment are not included.
    pango_layout_get_cursor_pos(layout, offsets[index], &strong, nullptr);
    if (x) *x = PANGO_PIXELS(strong.x);
    if (y) *y = PANGO_PIXELS(strong.y);
    if (height) *height = std::max(1, PANGO_PIXELS(strong.height));
    g_object_unref(layout);
}

size_t CCanvas::HitTestPoint(const std::wstring& text, const FontSpec& font, unsigned style, int width, int x,
                             int y) {
    if (text.empty()) return 0;
    std::vector<int> offsets;
    std::string utf8 = ToUtf8(text, &offsets);
    PangoLayout* layout = MakeLayout(MeasureCairo(), utf8, font, style, width);
    int index = 0, trailing = 0;
    // Points left of or above the text count as on its edge. The style and width must be those
    // used for drawing, or the lines break elsewhere.
    pango_layout_xy_to_index(layout, std::max(0, x) * PANGO_SCALE, std::max(0, y) * PANGO_SCALE, &index, &trailing);
    g_object_unref(layout);
    size_t ch = static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), index) - offsets.begin());
    return std::min(text.size(), ch + static_cast<size_t>(trailing));
}

}  // namespace dui
