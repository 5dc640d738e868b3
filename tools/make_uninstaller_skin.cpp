// Draws the uninstaller's pictures (buttons, check box, progress bar, end button and
// the two shadow frames) as PNG files into the folder given as the only argument.
// Every picture is drawn here; none is copied from anywhere.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>

// fontconfig and pango keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libpango\n"; }

namespace {

// Channels run from 0 to 1, as cairo takes them, so bytes are divided by 255.0: 0xA4 is 164, about
// 0.643. An integer 255 would truncate that to 0.
struct Rgb {
    double r, g, b;
};

constexpr Rgb kBlue{0x14 / 255.0, 0xA4 / 255.0, 0xDD / 255.0};
constexpr Rgb kBlueDark{0x0E / 255.0, 0x7F / 255.0, 0xAE / 255.0};
constexpr Rgb kGrey{0xB0 / 255.0, 0xB0 / 255.0, 0xB0 / 255.0};
constexpr Rgb kGreyLight{0xC8 / 255.0, 0xC8 / 255.0, 0xC8 / 255.0};
constexpr Rgb kGreyDark{0x90 / 255.0, 0x90 / 255.0, 0x90 / 255.0};
constexpr Rgb kWhite{1, 1, 1};

// Only builds the path; the caller fills or strokes it. The arcs go clockwise from the top right
// corner, and cairo joins each to the last with a straight side. Keep r within half the shorter
// side, or the corners overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Drops the current point, so no stray line runs from earlier drawing to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Takes over the surface and destroys it on success and failure alike, so callers must not touch
// it afterwards. A surface that could not be created also ends here as a failed write.
bool Save(cairo_surface_t* surface, const std::string& folder, int id) {
    const std::string path = folder + "/" + std::to_string(id) + ".png";
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    cairo_surface_destroy(surface);
    return ok;
}

cairo_surface_t* Surface(int w, int h) { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h); }

// A filled button face; with border, a white face ringed in the colour.
bool Button(const std::string& folder, int id, Rgb colour, bool outline) {
    cairo_surface_t* s = Surface(160, 36);
    cairo_t* cr = cairo_create(s);
    RoundedRect(cr, 0.5, 0.5, 159, 35, 5);
    if (outline) {
        cairo_set_source_rgb(cr, kWhite.r, kWhite.g, kWhite.b);
        // Keeps the path for the stroke, which comes second so that the white does not cover the
        // ring's inner half.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
        cairo_stroke(cr);
    } else {
        cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return Save(s, folder, id);
}

bool CheckBox(const std::string& folder, int id, bool checked) {
    cairo_surface_t* s = Surface(15, 15);
    cairo_t* cr = cairo_create(s);
    // The half-pixel offset puts a 1-wide stroke on whole pixels: centred on 0.5 it covers 0 to 1,
    // and on 14.5 it covers 14 to 15.
    RoundedRect(cr, 0.5, 0.5, 14, 14, 2);
    if (checked) {
        cairo_set_source_rgb(cr, kBlue.r, kBlue.g, kBlue.b);
        // A plain fill clears the path, so the later stroke draws the tick alone and not the box
        // edge.
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 3.5, 7.5);
        cairo_line_to(cr, 6.5, 10.5);
        cairo_line_to(cr, 11.5, 4.5);
        cairo_stroke(cr);
    } else {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, kGrey.r, kGrey.g, kGrey.b);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return Save(s, folder, id);
}

// A soft shadow frame for a window 8 pixels inside it on every side.
bool ShadowFrame(const std::string& folder, int id, int size, double radius) {
    cairo_surface_t* s = Surface(size, size);
    cairo_t* cr = cairo_create(s);
    // The layers blend over one another, so the shadow darkens inwards: the outermost ring has
    // alpha 0.018, the next about 0.053, and the middle, under all eight, about 0.5. The corner
    // radius shrinks with the inset, from radius + 8 to radius + 1, keeping the corners
    // concentric.
    for (int i = 0; i < 8; ++i) {
        const double inset = i;
        RoundedRect(cr, inset, inset, size - 2 * inset, size - 2 * inset, radius + 8 - i);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.018 * (i + 1));
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return Save(s, folder, id);
}

bool ProgressFore(const std::string& folder, int id) {
    cairo_surface_t* s = Surface(24, 38);
    cairo_t* cr = cairo_create(s);
    RoundedRect(cr, 0, 0, 24, 38, 6);
    // The gradient runs down the full height, so its 38 must change together with the surface's.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 38);
    cairo_pattern_add_color_stop_rgb(p, 0, 0x6C / 255.0, 0xCB / 255.0, 0xF0 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, kBlue.r, kBlue.g, kBlue.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the pattern until it is destroyed.
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    return Save(s, folder, id);
}

// Centres one text in the box by measuring it first. Text 130 wide in a box of 200 starts 35 in;
// text larger than the box spills evenly over both sides.
void Text(cairo_t* cr, const char* text, double x, double y, double w, double h, int px, Rgb colour) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei");
    // Absolute sizes are in Pango units, 1024 to a pixel, so 15 becomes 15360 and does not depend
    // on the font resolution.
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    // Pango draws from the layout's top left corner, not from the baseline.
    cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// The end button: its picture carries its words.
bool EndButton(const std::string& folder, int id) {
    cairo_surface_t* s = Surface(200, 22);
    cairo_t* cr = cairo_create(s);
    Text(cr, "卸载完成, 点击退出", 0, 0, 200, 22, 15, kBlueDark);
    cairo_destroy(cr);
    return Save(s, folder, id);
}

// Its hot form, drawn from (11,11) to (401,51): a pale face with the same words.
bool EndButtonHot(const std::string& folder, int id) {
    cairo_surface_t* s = Surface(412, 62);
    cairo_t* cr = cairo_create(s);
    // With its 1-wide stroke the face covers exactly 11 to 401 across and 11 to 51 down, leaving
    // 11 transparent pixels on each side.
    RoundedRect(cr, 11.5, 11.5, 389, 39, 12);
    cairo_set_source_rgb(cr, 0xE8 / 255.0, 0xF6 / 255.0, 0xFC / 255.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, kBlue.r, kBlue.g, kBlue.b);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Uses the same box as the face, so the words sit in its middle.
    Text(cr, "卸载完成, 点击退出", 11, 11, 390, 40, 15, kBlueDark);
    cairo_destroy(cr);
    return Save(s, folder, id);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_uninstaller_skin <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    // The &= does not short-circuit: after a failed picture the rest are still drawn, and ok stays
    // false. The number becomes the file name, here 103.png.
    ok &= Button(folder, 103, kBlue, false);
    ok &= Button(folder, 104, kBlueDark, false);
    ok &= Button(folder, 105, kBlue, true);
    ok &= CheckBox(folder, 106, true);
    ok &= CheckBox(folder, 107, false);
    ok &= ShadowFrame(folder, 108, 48, 12);
    ok &= Button(folder, 109, kGrey, false);
    ok &= Button(folder, 110, kGreyLight, false);
    ok &= Button(folder, 111, kGreyDark, false);
    ok &= ProgressFore(folder, 112);
    ok &= ShadowFrame(folder, 113, 40, 8);
    ok &= EndButton(folder, 116);
    ok &= EndButtonHot(folder, 117);
    return ok ? 0 : 1;
}
