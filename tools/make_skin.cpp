// Draws the pictures of kelo's windows into the program folder's skin folder:
//     make_skin <default settings source> <shadow frame png> <skin folder>
// The box frames in five colours (plain and focused), the mode icons, one icon
// (and its small variant) for every "img" that the shipped settings name, the
// tray menu's icons, the buttons of the confirmation window, the guide bubbles, the
// memo buttons and the about window's mark. Every picture is
// drawn here from shapes and the channel's own name and colour; nothing is copied.
//     make_skin --uninstaller <picture folder>
// draws the uninstaller's pictures instead, named by their resource numbers, and
//     make_skin --installer <picture folder>
// the installer's (its frames, buttons, check boxes, progress, mark and the
// program's icon), named as its resource manifest names them.
#include <cairo.h>
#include <json/json.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/library_suppressions.h"

// The font libraries' caches and their own once-only set-up are not ours to
// answer for in the sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return KELO_LIBRARY_LEAK_SUPPRESSIONS; }
extern "C" const char* __tsan_default_suppressions() { return KELO_LIBRARY_RACE_SUPPRESSIONS; }

namespace {

namespace fs = std::filesystem;

int g_errors = 0;

struct Rgb {
    double r, g, b;
};

Rgb FromHex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Write(const fs::path& path, int w, int h, const std::function<void(cairo_t*)>& draw) {
    fs::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    if (cairo_surface_write_to_png(s, path.string().c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "make_skin: cannot write %s\n", path.string().c_str());
        ++g_errors;
    }
    cairo_surface_destroy(s);
}

// Text centred in the rectangle, in the given pixel size.
void CentredText(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h, double px,
                 bool bold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, utf8.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    cairo_move_to(cr, x + (w - ink.width) / 2.0 - ink.x, y + (h - ink.height) / 2.0 - ink.y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// The box frame: the shadow window is 8 pixels larger than the box on every side
// and stretches this nine-slice picture (corners 12) over itself. A soft shade
// outside, a line of the frame colour where the box's edge lies.
void BoxFrame(const fs::path& path, Rgb line, bool focused) {
    // Drawn stretched from 12-pixel corners around the box, which lies 8 pixels in
    // and rounds its corners by 5: every curve stays inside the corners, so the
    // stretched edges are straight and the frame goes all the way round.
    const int size = 40, margin = 8;
    const double radius = 5;
    Write(path, size, size, [&](cairo_t* cr) {
        const int shade = focused ? 8 : 6;
        for (int i = shade; i >= 1; --i) {
            double a = (focused ? 0.11 : 0.07) * (shade - i + 1) / shade;
            RoundedRect(cr, margin - i, margin - i, size - 2 * (margin - i), size - 2 * (margin - i), radius + i);
            if (focused) cairo_set_source_rgba(cr, line.r, line.g, line.b, a);
            else cairo_set_source_rgba(cr, 0, 0, 0, a);
            cairo_fill(cr);
        }
        // The box itself covers the inside; the line sits on its edge.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        RoundedRect(cr, margin, margin, size - 2 * margin, size - 2 * margin, radius);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        const double width = focused ? 2.0 : 1.0;
        RoundedRect(cr, margin - width / 2, margin - width / 2, size - 2 * margin + width, size - 2 * margin + width,
                    radius + width / 2);
        cairo_set_source_rgba(cr, line.r, line.g, line.b, 1.0);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    });
}

// A channel or program icon: a rounded square in the item's colour with the first
// character of its name.
void ItemIcon(const fs::path& path, int size, Rgb colour, const std::string& glyph) {
    Write(path, size, size, [&](cairo_t* cr) {
        double inset = size / 12.0;
        RoundedRect(cr, inset, inset, size - 2 * inset, size - 2 * inset, size / 5.0);
        cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        CentredText(cr, glyph, 0, 0, size, size, size * 0.5, true);
    });
}

// The first character of a UTF-8 text.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return "?";
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    return text.substr(0, std::min(n, text.size()));
}

// A colour for items that name none: stable per name.
Rgb ColourOf(const std::string& name, const std::string& colour) {
    if (colour.size() == 9 && colour[0] == '#') return FromHex(std::stoul(colour.substr(3), nullptr, 16));
    static const unsigned kPalette[] = {0x3B89DC, 0x2E9E5B, 0xE07B39, 0x8A5CC7, 0xD0463C, 0x1E9FA8, 0x6B7A8F};
    unsigned h = 0;
    for (unsigned char c : name) h = h * 31 + c;
    return FromHex(kPalette[h % (sizeof kPalette / sizeof kPalette[0])]);
}

std::string SmallName(const std::string& img) {
    size_t dot = img.rfind('.');
    return dot == std::string::npos ? img + "_s" : img.substr(0, dot) + "_s" + img.substr(dot);
}

void Globe(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, 1.6);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 0.45, 1.0);
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - r, cy);
    cairo_line_to(cr, cx + r, cy);
    cairo_move_to(cr, cx - r * 0.85, cy - r * 0.5);
    cairo_line_to(cr, cx + r * 0.85, cy - r * 0.5);
    cairo_move_to(cr, cx - r * 0.85, cy + r * 0.5);
    cairo_line_to(cr, cx + r * 0.85, cy + r * 0.5);
    cairo_stroke(cr);
}

void ModeIcons(const fs::path& skin) {
    // The web address mode: a globe.
    Write(skin / "box" / "zq_web.png", 30, 30, [](cairo_t* cr) { Globe(cr, 15, 15, 10.5, FromHex(0x3B89DC)); });
    // Local search: a folder.
    Write(skin / "img" / "bendi.png", 30, 30, [](cairo_t* cr) {
        Rgb c = FromHex(0xE8A33C);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        RoundedRect(cr, 4, 7, 10, 6, 1.5);
        cairo_fill(cr);
        RoundedRect(cr, 4, 9, 22, 15, 2);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_rectangle(cr, 5, 12, 20, 1.5);
        cairo_fill(cr);
    });
    // The calculator: a body with a display and keys. The calculator channel names
    // the same picture, so it also gets its small variant below.
    auto calculator = [](cairo_t* cr, double s) {
        cairo_scale(cr, s / 30.0, s / 30.0);
        Rgb c = FromHex(0x5B6B7F);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        RoundedRect(cr, 7, 3, 16, 24, 2.5);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.85, 0.95, 0.85);
        cairo_rectangle(cr, 9.5, 5.5, 11, 5);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                cairo_rectangle(cr, 9.5 + col * 4, 13 + row * 4.5, 3, 3);
                cairo_fill(cr);
            }
    };
    Write(skin / "img" / "calc.png", 48, 48, [&](cairo_t* cr) { calculator(cr, 48); });
    Write(skin / "img" / "calc_s.png", 30, 30, [&](cairo_t* cr) { calculator(cr, 30); });
    // The picture of the items a user adds (default.png in the list rows,
    // default_s.png by the box), also shown in place of one whose name was refused.
    auto magnifier = [](cairo_t* cr, double size) {
        const double k = size / 30;
        Rgb c = FromHex(0x9AA4B1);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_set_line_width(cr, 2.2 * k);
        cairo_arc(cr, 13 * k, 13 * k, 7 * k, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 18 * k, 18 * k);
        cairo_line_to(cr, 25 * k, 25 * k);
        cairo_stroke(cr);
    };
    Write(skin / "img" / "default.png", 48, 48, [&](cairo_t* cr) { magnifier(cr, 48); });
    Write(skin / "img" / "default_s.png", 30, 30, [&](cairo_t* cr) { magnifier(cr, 30); });
}

void MenuIcons(const fs::path& skin) {
    Write(skin / "zq_menu_user.png", 16, 16, [](cairo_t* cr) {
        Rgb c = FromHex(0x3B89DC);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_arc(cr, 8, 5.5, 3.2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, 8, 16, 6.5, M_PI, 2 * M_PI);
        cairo_fill(cr);
    });
    Write(skin / "zq_menu_setting.png", 16, 16, [](cairo_t* cr) {
        Rgb c = FromHex(0x6B7A8F);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        for (int i = 0; i < 8; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 8, 8);
            cairo_rotate(cr, i * M_PI / 4);
            cairo_rectangle(cr, -1.5, -7.5, 3, 3);
            cairo_restore(cr);
            cairo_fill(cr);
        }
        cairo_arc(cr, 8, 8, 5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 8, 8, 2, 0, 2 * M_PI);
        cairo_fill(cr);
    });
}

// A 160×36 button face in one colour; outlined, a white face ringed in it.
void ButtonFace(const fs::path& path, unsigned colour, bool outlined = false) {
    Write(path, 160, 36, [&](cairo_t* cr) {
        Rgb c = FromHex(colour);
        RoundedRect(cr, 0.5, 0.5, 159, 35, 5);
        if (outlined) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.5);
        }
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        if (outlined)
            cairo_stroke(cr);
        else
            cairo_fill(cr);
    });
}

void ConfirmPictures(const fs::path& skin) {
    auto button = [&](const char* name, unsigned colour) { ButtonFace(skin / name, colour); };
    button("zq_confirm_enter.png", 0x3B89DC);
    button("zq_confirm_enter_hot.png", 0x2F74BF);
    button("zq_confirm_enter_hit.png", 0x2862A3);
    button("zq_confirm_cancel.png", 0xB7B7B7);
    button("zq_confirm_cancel_hot.png", 0xA3A3A3);
    button("zq_confirm_cancel_hit.png", 0x8F8F8F);
    auto close = [&](const char* name, unsigned colour, bool disc) {
        Write(skin / "user_settings" / name, 20, 20, [&](cairo_t* cr) {
            Rgb c = FromHex(colour);
            if (disc) {
                cairo_set_source_rgb(cr, c.r, c.g, c.b);
                cairo_arc(cr, 10, 10, 9, 0, 2 * M_PI);
                cairo_fill(cr);
                c = FromHex(0xFFFFFF);
            }
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_set_line_width(cr, 1.8);
            cairo_move_to(cr, 6, 6);
            cairo_line_to(cr, 14, 14);
            cairo_move_to(cr, 14, 6);
            cairo_line_to(cr, 6, 14);
            cairo_stroke(cr);
        });
    };
    close("zq_close_btn.png", 0x9F9F9F, false);
    close("zq_close_btn_hover.png", 0xE05A4F, true);
    close("zq_close_btn_hit.png", 0xB8433A, true);
}

// A soft shade for a shadow window 8 pixels larger than its window on every side.
void ShadeFrame(const fs::path& path, int size, double radius) {
    Write(path, size, size, [&](cairo_t* cr) {
        for (int i = 0; i < 8; ++i) {
            RoundedRect(cr, i, i, size - 2.0 * i, size - 2.0 * i, radius + 8 - i);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.018 * (i + 1));
            cairo_fill(cr);
        }
    });
}

// The uninstaller's pictures, named by their resource numbers: its buttons, check
// box, shadow frames, progress bar and end button (whose picture carries its words).
void UninstallerPictures(const fs::path& folder) {
    const unsigned blue = 0x14A4DD, blueDark = 0x0E7FAE;
    ButtonFace(folder / "103.png", blue);
    ButtonFace(folder / "104.png", blueDark);
    ButtonFace(folder / "105.png", blue, true);
    ButtonFace(folder / "109.png", 0xB0B0B0);
    ButtonFace(folder / "110.png", 0xC8C8C8);
    ButtonFace(folder / "111.png", 0x909090);
    auto check = [&](const char* name, bool checked) {
        Write(folder / name, 15, 15, [&](cairo_t* cr) {
            RoundedRect(cr, 0.5, 0.5, 14, 14, 2);
            Rgb c = FromHex(checked ? blue : 0xB0B0B0);
            if (checked) {
                cairo_set_source_rgb(cr, c.r, c.g, c.b);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, 3.5, 7.5);
                cairo_line_to(cr, 6.5, 10.5);
                cairo_line_to(cr, 11.5, 4.5);
            } else {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, c.r, c.g, c.b);
                cairo_set_line_width(cr, 1);
            }
            cairo_stroke(cr);
        });
    };
    check("106.png", true);
    check("107.png", false);
    ShadeFrame(folder / "108.png", 48, 12);
    ShadeFrame(folder / "113.png", 40, 8);
    Write(folder / "112.png", 24, 38, [&](cairo_t* cr) {
        RoundedRect(cr, 0, 0, 24, 38, 6);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 38);
        Rgb top = FromHex(0x6CCBF0), bottom = FromHex(blue);
        cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    });
    const std::string words = "卸载完成, 点击退出";
    const Rgb ink = FromHex(blueDark);
    Write(folder / "116.png", 200, 22, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
        CentredText(cr, words, 0, 0, 200, 22, 15, false);
    });
    // The hot form is drawn from (11,11) to (401,51).
    Write(folder / "117.png", 412, 62, [&](cairo_t* cr) {
        RoundedRect(cr, 11.5, 11.5, 389, 39, 12);
        Rgb face = FromHex(0xE8F6FC), line = FromHex(blue);
        cairo_set_source_rgb(cr, face.r, face.g, face.b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, line.r, line.g, line.b);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
        CentredText(cr, words, 11, 11, 390, 40, 15, false);
    });
}

// One icon and its small variant for every item of the settings source that names a picture.
void ItemIcons(const std::string& source, const fs::path& skin) {
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "make_skin: cannot read %s\n", source.c_str());
        ++g_errors;
        return;
    }
    std::map<std::string, std::pair<std::string, std::string>> images;  // img -> name, colour
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] != '{') continue;
        Json::Value item;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream text(line);
        if (!Json::parseFromStream(builder, text, &item, &errors) || !item.isObject()) {
            std::fprintf(stderr, "%s:%d: not a JSON object\n", source.c_str(), number);
            ++g_errors;
            continue;
        }
        const std::string img = item.get("img", "").asString();
        if (img.empty() || images.count(img)) continue;
        images[img] = {item.get("name", img).asString(), item.get("color", "").asString()};
    }
    for (const auto& [img, info] : images) {
        if (img == "calc.png") continue;  // drawn with the mode icons
        Rgb colour = ColourOf(info.first, info.second);
        std::string glyph = FirstCharacter(info.first);
        ItemIcon(skin / "img" / img, 48, colour, glyph);
        ItemIcon(skin / "img" / SmallName(img), 30, colour, glyph);
    }
}


// The guide's pictures. Each is the shadow of its step's prompt window, which the
// toolkit stretches over the prompt window and the 8-pixel band around it: drawn at
// exactly that size, the bubble's body covers the prompt window and its pointer
// reaches through the band to what the step points at.
enum class Pointer { Left, Up, Down };

void GuideBubble(const fs::path& path, int promptW, int promptH, Pointer side, double tip,
                 const std::vector<std::string>& lines, double px) {
    const int w = promptW + 16, h = promptH + 16;
    Write(path, w, h, [&](cairo_t* cr) {
        const double x = 8, y = 8, bw = promptW, bh = promptH, radius = std::min(9.0, bh / 3);
        auto shape = [&] {
            RoundedRect(cr, x, y, bw, bh, radius);
            // tip: the y of a left pointer's point, else its x.
            if (side == Pointer::Left) {
                cairo_move_to(cr, 0.5, tip);
                cairo_line_to(cr, x + 9, std::max(y + 1, tip - 5));
                cairo_line_to(cr, x + 9, std::max(y + 1, tip - 5) + 14);
            } else if (side == Pointer::Up) {
                cairo_move_to(cr, tip, 0.5);
                cairo_line_to(cr, tip + 7, y + 9);
                cairo_line_to(cr, tip - 7, y + 9);
            } else {
                cairo_move_to(cr, tip, h - 0.5);
                cairo_line_to(cr, tip - 7, y + bh - 9);
                cairo_line_to(cr, tip + 7, y + bh - 9);
            }
            cairo_close_path(cr);
        };
        // A white rim keeps the bubble apart from dark and blue things behind it.
        shape();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        shape();
        Rgb c = FromHex(0x2F7FD8);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        const double lineH = bh / static_cast<double>(lines.size() + 1);
        const double top = y + (bh - lineH * static_cast<double>(lines.size())) / 2;
        for (size_t i = 0; i < lines.size(); ++i)
            CentredText(cr, lines[i], x + 2, top + lineH * static_cast<double>(i), bw - 4, lineH, px, promptW < 60);
    });
}

// One picture per step, each sized to its step's prompt window and pointing at what
// the step is about: the box's right edge (step 0), the panel's "more" button (1), the
// list of more sites (2), the user button (3), the panel's top band (4) and the
// settings window (5).
void GuidePictures(const fs::path& skin) {
    GuideBubble(skin / "zq_new_prompt_open.png", 252, 83, Pointer::Left, 7, {"在搜索框上点鼠标右键", "打开你的用户面板"}, 15);
    GuideBubble(skin / "zq_new_prompt_more.png", 34, 34, Pointer::Left, 16, {"更多", "网站"}, 11);
    GuideBubble(skin / "zq_new_prompt_add.png", 34, 34, Pointer::Up, 25, {"右键", "添加"}, 11);
    GuideBubble(skin / "zq_new_prompt_choose.png", 187, 55, Pointer::Left, 10, {"点这里登录、设置", "查看帮助与反馈"}, 13);
    GuideBubble(skin / "zq_new_prompt_close.png", 303, 65, Pointer::Down, 78, {"在面板顶部点鼠标右键", "即可关闭面板"}, 14);
    GuideBubble(skin / "zq_new_prompt_setclose.png", 149, 63, Pointer::Up, 40, {"设置完成后", "在空白处点右键关闭"}, 12);
}

// The product's own mark: a rounded blue square with a white magnifier.
void ProductMark(const fs::path& path, int size) {
    Write(path, size, size, [&](cairo_t* cr) {
        const double k = size / 80.0;
        Rgb c = FromHex(0x2F7FD8);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        RoundedRect(cr, 0, 0, size, size, 16 * k);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 8 * k);
        cairo_arc(cr, 34 * k, 34 * k, 17 * k, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 10 * k);
        cairo_move_to(cr, 47 * k, 47 * k);
        cairo_line_to(cr, 62 * k, 62 * k);
        cairo_stroke(cr);
    });
}

// The program's icon resources: 128 the windows' icon (also the fallback of files
// and browsers without one), 131 the notification-area icon.
void ProgramIcons(const fs::path& skin) {
    ProductMark(skin / "icons" / "kelo_128.png", 48);
    ProductMark(skin / "icons" / "kelo_131.png", 32);
}

void WindowPictures(const fs::path& skin) {
    auto memoButton = [&](const char* name, bool cross) {
        Write(skin / name, 15, 15, [&](cairo_t* cr) {
            Rgb c = FromHex(0x9A8A3A);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_set_line_width(cr, 1.8);
            if (cross) {
                cairo_move_to(cr, 3.5, 3.5);
                cairo_line_to(cr, 11.5, 11.5);
                cairo_move_to(cr, 11.5, 3.5);
                cairo_line_to(cr, 3.5, 11.5);
            } else {
                cairo_move_to(cr, 7.5, 2.5);
                cairo_line_to(cr, 7.5, 12.5);
                cairo_move_to(cr, 2.5, 7.5);
                cairo_line_to(cr, 12.5, 7.5);
            }
            cairo_stroke(cr);
        });
    };
    memoButton("zq_memo_add.png", false);
    memoButton("zq_memo_cancel.png", true);
    // The memo's scroll thumbs are the panel's (PanelPictures).
    ProductMark(skin / "img" / "default_l.png", 80);
    ProductMark(skin / "img" / "default_ss.png", 15);
}
// The settings, sign-in and feedback windows: page options with their names,
// check boxes, radio buttons, the update button, the enter and cancel buttons,
// the prompt bubble and the sign-in form's word mark.
void DialogPictures(const fs::path& skin) {
    auto plate = [&](const fs::path& path, int w, int h, unsigned fill, unsigned text, const std::string& label,
                     double px, double radius) {
        Write(path, w, h, [&](cairo_t* cr) {
            if (fill != 0) {
                Rgb c = FromHex(fill);
                RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
                cairo_set_source_rgb(cr, c.r, c.g, c.b);
                cairo_fill(cr);
            }
            Rgb t = FromHex(text);
            cairo_set_source_rgb(cr, t.r, t.g, t.b);
            CentredText(cr, label, 0, 0, w, h, px, false);
        });
    };
    const struct {
        const char* name;
        const char* label;
    } pages[] = {{"zq_c", "常规"}, {"zq_user", "帐号"}, {"zq_g", "外观"}, {"zq_b", "浏览器"}};
    for (const auto& p : pages) {
        const fs::path folder = skin / "zq_ui_settings";
        plate(folder / (std::string(p.name) + ".png"), 78, 27, 0, 0x505050, p.label, 13, 5);
        plate(folder / (std::string(p.name) + "_hover.png"), 78, 27, 0xDDE9F7, 0x2F74BF, p.label, 13, 5);
        plate(folder / (std::string(p.name) + "_hit.png"), 78, 27, 0x3B89DC, 0xFFFFFF, p.label, 13, 5);
    }
    plate(skin / "zq_ui_settings" / "zq_u.png", 90, 27, 0x3B89DC, 0xFFFFFF, "检查更新", 13, 5);
    plate(skin / "zq_ui_settings" / "zq_u_hover.png", 90, 27, 0x2F74BF, 0xFFFFFF, "检查更新", 13, 5);
    auto box = [&](const char* name, bool checked) {
        Write(skin / name, 13, 13, [&](cairo_t* cr) {
            Rgb c = FromHex(checked ? 0x3B89DC : 0x9A9A9A);
            cairo_rectangle(cr, 0.5, 0.5, 12, 12);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (!checked) return;
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, 3, 6.5);
            cairo_line_to(cr, 5.5, 9.5);
            cairo_line_to(cr, 10, 3.5);
            cairo_stroke(cr);
        });
    };
    box("zq_unchecked.png", false);
    box("zq_checked.png", true);
    auto radio = [&](const char* name, bool selected) {
        Write(skin / name, 13, 13, [&](cairo_t* cr) {
            Rgb c = FromHex(selected ? 0x3B89DC : 0x9A9A9A);
            cairo_arc(cr, 6.5, 6.5, 5.8, 0, 2 * M_PI);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (!selected) return;
            cairo_arc(cr, 6.5, 6.5, 3, 0, 2 * M_PI);
            cairo_fill(cr);
        });
    };
    radio("RadioBtnSel.png", true);
    radio("RadioBtnNon.png", false);
    const fs::path user = skin / "user_settings";
    const struct {
        const char* suffix;
        unsigned enter, cancel;
    } states[] = {{"", 0x3B89DC, 0xB7B7B7}, {"_hot", 0x2F74BF, 0xA3A3A3}, {"_hit", 0x2862A3, 0x8F8F8F}};
    for (const auto& st : states) {
        plate(user / (std::string("zq_sign_enter") + st.suffix + ".png"), 165, 22, st.enter, 0xFFFFFF, "确定", 13, 4);
        plate(user / (std::string("zq_sign_cancel") + st.suffix + ".png"), 165, 22, st.cancel, 0xFFFFFF, "取消", 13,
              4);
    }
    Write(skin / "zq_sign_ebk.png", 60, 50, [](cairo_t* cr) {
        // A bubble with its point at the top middle, drawn for nine-slice corners 14,12,14,12.
        Rgb line = FromHex(0xF2B8B9), fill = FromHex(0xFFF3F3);
        RoundedRect(cr, 1.5, 8.5, 57, 40, 6);
        cairo_move_to(cr, 24, 9);
        cairo_line_to(cr, 30, 2);
        cairo_line_to(cr, 36, 9);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, line.r, line.g, line.b);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    Write(user / "zq_sign_logo_kelo.png", 217, 53, [](cairo_t* cr) {
        Rgb c = FromHex(0x3B89DC);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_arc(cr, 26, 26, 20, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        CentredText(cr, "k", 6, 4, 40, 44, 30, true);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        CentredText(cr, "kelo 柯洛", 52, 0, 165, 53, 28, true);
    });
}

// The user panel and the item editor: the caption's logo button, the two view
// options, the "added" mark, the add row's button, the scroll thumb and the
// framed field of the editor.
void PanelPictures(const fs::path& skin) {
    const fs::path user = skin / "user_settings";
    auto logo = [&](const char* name, unsigned colour) {
        Write(user / name, 13, 26, [&](cairo_t* cr) {
            Rgb c = FromHex(colour);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            for (int i = 0; i < 3; ++i) {
                cairo_arc(cr, 6.5, 6 + i * 7, 2.2, 0, 2 * M_PI);
                cairo_fill(cr);
            }
        });
    };
    logo("zq_logo.png", 0x8A8A8A);
    logo("zq_logo_hover.png", 0x3B89DC);
    logo("zq_logo_hit.png", 0x2862A3);
    auto option = [&](const std::string& base, const std::string& label) {
        const struct {
            const char* suffix;
            unsigned fill, text;
        } states[] = {{"", 0xF1F3F6, 0x606060}, {"_hover", 0xDDE9F7, 0x2F74BF}, {"_hit", 0x6AB0FD, 0xFFFFFF}};
        for (const auto& st : states)
            Write(user / (base + st.suffix + ".png"), 150, 27, [&](cairo_t* cr) {
                Rgb f = FromHex(st.fill), t = FromHex(st.text);
                RoundedRect(cr, 0.5, 0.5, 149, 26, 5);
                cairo_set_source_rgb(cr, f.r, f.g, f.b);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, t.r, t.g, t.b);
                CentredText(cr, label, 0, 0, 150, 27, 13, false);
            });
    };
    option("zq_list_item_opt", "已有列表");
    option("zq_list_more_opt", "更多推荐");
    Write(user / "zq_added.png", 20, 20, [](cairo_t* cr) {
        Rgb c = FromHex(0x3BB64C);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_arc(cr, 10, 10, 8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 6, 10);
        cairo_line_to(cr, 9, 13);
        cairo_line_to(cr, 14, 7);
        cairo_stroke(cr);
    });
    auto add = [&](const char* name, unsigned colour) {
        Write(user / name, 200, 30, [&](cairo_t* cr) {
            Rgb c = FromHex(colour);
            RoundedRect(cr, 1, 1, 198, 28, 6);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_set_line_width(cr, 1.5);
            const double dash[] = {4, 3};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
            CentredText(cr, "+ 添加自定义搜索", 0, 0, 200, 30, 13, false);
        });
    };
    add("zq_add_btn.png", 0x6AB0FD);
    add("zq_add_btn_hit.png", 0x2F74BF);
    auto thumb = [&](const char* name, unsigned colour) {
        Write(user / name, 8, 40, [&](cairo_t* cr) {
            Rgb c = FromHex(colour);
            RoundedRect(cr, 1, 0.5, 6, 39, 3);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_fill(cr);
        });
    };
    thumb("zq_scroll_hot.png", 0xC8CDD4);
    thumb("zq_scroll_hit.png", 0x9AA3AE);
    Write(skin / "zq_ctn.png", 313, 213, [](cairo_t* cr) {
        Rgb line = FromHex(0xDADDE2), fill = FromHex(0xF4F4F4);
        RoundedRect(cr, 0.5, 0.5, 312, 212, 12);
        cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, line.r, line.g, line.b);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

// ---- the installer's pictures, named as its resource manifest names them ----

struct Rgba {
    int r, g, b, a;
};

// A picture given pixel by pixel (straight alpha; stored premultiplied).
void WritePixels(const fs::path& path, int w, int h, const std::function<Rgba(int, int)>& pixel) {
    Write(path, w, h, [&](cairo_t* cr) {
        cairo_surface_t* s = cairo_get_target(cr);
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba p = pixel(x, y);
                const auto pre = [&](int c) { return static_cast<std::uint32_t>((c * p.a + 127) / 255); };
                *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) =
                    (static_cast<std::uint32_t>(p.a) << 24) | (pre(p.r) << 16) | (pre(p.g) << 8) | pre(p.b);
            }
        cairo_surface_mark_dirty(s);
    });
}

// How much of pixel (x, y) a w x h rectangle with corner radius r covers (0..1).
double RoundedCoverage(int x, int y, double w, double h, double r) {
    const double cx = std::min(std::max(x + 0.5, r), w - r), cy = std::min(std::max(y + 0.5, r), h - r);
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return std::max(0.0, std::min(1.0, r - d + 0.5));
}

// A soft grey shade around a window: strongest at its edge, fading outwards over border pixels.
void InstallerShadowFrame(const fs::path& path, int size, int border) {
    WritePixels(path, size, size, [=](int x, int y) {
        const int dx = std::max({border - x, x - (size - 1 - border), 0});
        const int dy = std::max({border - y, y - (size - 1 - border), 0});
        if (dx == 0 && dy == 0) return Rgba{0, 0, 0, 0};
        const double fade = std::max(0.0, 1.0 - std::hypot(dx, dy) / border);
        return Rgba{40, 40, 40, static_cast<int>(fade * fade * 70)};
    });
}

void InstallerRounded(const fs::path& path, int w, int h, double r, Rgba colour) {
    WritePixels(path, w, h, [=](int x, int y) {
        return Rgba{colour.r, colour.g, colour.b, static_cast<int>(RoundedCoverage(x, y, w, h, r) * colour.a)};
    });
}

void InstallerCheckBox(const fs::path& path, bool checked) {
    WritePixels(path, 14, 14, [=](int x, int y) {
        const bool inside = x >= 1 && x <= 12 && y >= 1 && y <= 12;
        if (!inside) return Rgba{0, 0, 0, 0};
        if (checked) {
            // A white tick on blue.
            const bool tick = (y == x + 4 && x >= 3 && x <= 5) || (y == 14 - x && x >= 5 && x <= 10);
            return tick ? Rgba{255, 255, 255, 255} : Rgba{14, 131, 255, 255};
        }
        const bool edge = x == 1 || x == 12 || y == 1 || y == 12;
        return edge ? Rgba{160, 160, 160, 255} : Rgba{255, 255, 255, 255};
    });
}

void InstallerPictures(const fs::path& folder) {
    InstallerShadowFrame(folder / "panel_frame.png", 32, 8);  // 149
    InstallerShadowFrame(folder / "bar_frame.png", 48, 8);    // 159
    InstallerRounded(folder / "invitation_btn.png", 5, 24, 2, {14, 131, 255, 255});  // 150
    InstallerRounded(folder / "confirm_normal.png", 30, 20, 4, {14, 131, 255, 255});  // 151
    InstallerRounded(folder / "confirm_pushed.png", 30, 20, 4, {8, 90, 190, 255});    // 152
    InstallerRounded(folder / "confirm_hot.png", 30, 20, 4, {90, 170, 255, 255});     // 153
    InstallerRounded(folder / "progress_fore.png", 24, 38, 6, {190, 222, 255, 255});  // 157
    // 161: the hot image of the big buttons, used at source 11,11,401,51.
    WritePixels(folder / "button_hot.png", 412, 62, [](int x, int y) {
        return Rgba{230, 241, 255, static_cast<int>(255 * RoundedCoverage(x - 11, y - 11, 390, 40, 12))};
    });
    InstallerCheckBox(folder / "check_on.png", true);    // 111
    InstallerCheckBox(folder / "check_off.png", false);  // 112
    // 165: four rounded squares and a bar, an abstract mark without lettering.
    WritePixels(folder / "logo.png", 214, 44, [](int x, int y) {
        const Rgba squares[] = {{14, 131, 255, 255}, {80, 170, 255, 255}, {255, 160, 40, 255}, {60, 190, 120, 255}};
        for (int i = 0; i < 4; ++i) {
            const double c = RoundedCoverage(x - (4 + (i % 2) * 20), y - (2 + (i / 2) * 20), 18, 18, 5);
            if (c > 0) return Rgba{squares[i].r, squares[i].g, squares[i].b, static_cast<int>(255 * c)};
        }
        if (x >= 54 && x <= 206 && y >= 16 && y <= 27)
            return Rgba{14, 131, 255, static_cast<int>(200 * RoundedCoverage(x - 54, y - 16, 153, 12, 6))};
        return Rgba{0, 0, 0, 0};
    });
    // The program's icon for its links: a white magnifier on blue.
    WritePixels(folder / "kelo.png", 64, 64, [](int x, int y) {
        const double c = RoundedCoverage(x, y, 64, 64, 14);
        if (c == 0) return Rgba{0, 0, 0, 0};
        const double d = std::hypot(x - 27, y - 27);
        const bool ring = d >= 12 && d <= 18;
        const bool handle = x >= 38 && x <= 50 && y >= 38 && y <= 50 && std::abs(x - y) <= 3;
        const int a = static_cast<int>(255 * c);
        return ring || handle ? Rgba{255, 255, 255, a} : Rgba{14, 131, 255, a};
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--uninstaller") {
        UninstallerPictures(argv[2]);
        return g_errors == 0 ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--installer") {
        InstallerPictures(argv[2]);
        return g_errors == 0 ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make_skin <default settings source> <shadow frame png> <skin folder>\n"
                     "       make_skin --uninstaller <picture folder>\n"
                     "       make_skin --installer <picture folder>\n");
        return 2;
    }
    const fs::path skin = argv[3];
    fs::create_directories(skin);
    std::error_code ec;
    fs::copy_file(argv[2], skin / "zq_wnd_bk.png", fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "make_skin: cannot copy %s: %s\n", argv[2], ec.message().c_str());
        ++g_errors;
    }
    const struct {
        const char* suffix;
        unsigned plain;
        unsigned focused;
    } frames[] = {{"", 0xC4C4C4, 0x3B89DC},
                  {"_red", 0xE08A84, 0xD9443A},
                  {"_yellow", 0xE6C36A, 0xE0A800},
                  {"_blue", 0x8DB8E8, 0x2F7FD8},
                  {"_green", 0x8ACB9A, 0x2EA34F}};
    for (const auto& f : frames) {
        BoxFrame(skin / "box" / (std::string("zq_box_bk") + f.suffix + ".png"), FromHex(f.plain), false);
        BoxFrame(skin / "box" / (std::string("zq_box_bk_hit") + f.suffix + ".png"), FromHex(f.focused), true);
    }
    ModeIcons(skin);
    MenuIcons(skin);
    ConfirmPictures(skin);
    WindowPictures(skin);
    GuidePictures(skin);
    ProgramIcons(skin);
    DialogPictures(skin);
    PanelPictures(skin);
    ItemIcons(argv[1], skin);
    return g_errors == 0 ? 0 : 1;
}
