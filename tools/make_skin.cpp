// Draws the pictures of kelo's windows into the program folder's skin folder:
//     make_skin <default settings source> <shadow frame png> <skin folder>
// The box frames in five colours (plain and focused), the mode icons, one icon
// (and its small variant) for every "img" that the shipped settings name, the
// tray menu's icons, the buttons of the confirmation window, the guide bubbles, the
// memo buttons and the about window's mark. Every picture is
// drawn here from shapes and the channel's own name and colour; nothing is copied.
//     make_skin --uninstaller <picture folder>
// draws the uninstaller's pictures instead, named by their resource numbers.
#include <cairo.h>
#include <json/json.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

// The font libraries keep their caches until the process ends; in the sanitizer
// build that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libpango\n"; }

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
    // Shown in place of a picture whose name was refused.
    Write(skin / "img" / "default_s.png", 30, 30, [](cairo_t* cr) {
        Rgb c = FromHex(0x9AA4B1);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_set_line_width(cr, 2.2);
        cairo_arc(cr, 13, 13, 7, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 18, 18);
        cairo_line_to(cr, 25, 25);
        cairo_stroke(cr);
    });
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


// The guide's pictures: a blue speech bubble pointing left at what it explains, drawn
// at the size of its prompt window and the 8-pixel shadow band around it (the toolkit
// stretches it over the shadow).
void GuidePicture(const fs::path& path, int w, int h, const std::string& text) {
    Write(path, w, h, [&](cairo_t* cr) {
        const double arrow = 12, x = 4 + arrow, y = 4, bw = w - 8 - arrow, bh = h - 8;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
        RoundedRect(cr, x + 1, y + 2, bw, bh, 8);
        cairo_fill(cr);
        Rgb c = FromHex(0x2F7FD8);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        RoundedRect(cr, x, y, bw, bh, 8);
        cairo_fill(cr);
        cairo_move_to(cr, x + 1, y + bh / 2 - 8);
        cairo_line_to(cr, 4, y + bh / 2);
        cairo_line_to(cr, x + 1, y + bh / 2 + 8);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        CentredText(cr, text, x + 6, y, bw - 12, bh, bh > 40 ? 15 : 11, false);
    });
}

void WindowPictures(const fs::path& skin) {
    GuidePicture(skin / "zq_new_prompt_open.png", 268, 99, "右键点击搜索框，打开你的用户面板");
    GuidePicture(skin / "zq_new_prompt_choose.png", 203, 71, "点这里选择常用的网站");
    GuidePicture(skin / "zq_new_prompt_close.png", 319, 81, "右键点击面板的空白处即可关闭它");
    GuidePicture(skin / "zq_new_prompt_setclose.png", 165, 79, "设置完成后右键关闭");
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
    // The product's own mark: a rounded blue square with a white magnifier.
    auto logo = [&](const fs::path& path, int size) {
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
    };
    logo(skin / "img" / "default_l.png", 80);
    logo(skin / "img" / "default_ss.png", 15);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--uninstaller") {
        UninstallerPictures(argv[2]);
        return g_errors == 0 ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make_skin <default settings source> <shadow frame png> <skin folder>\n"
                     "       make_skin --uninstaller <picture folder>\n");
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
    DialogPictures(skin);
    PanelPictures(skin);
    ItemIcons(argv[1], skin);
    return g_errors == 0 ? 0 : 1;
}
