// Programs' icons as the desktop finds and draws them: a small icon theme tree
// of the test's own (PNG, SVG and XPM pictures, Inherits, a scalable directory,
// sizes on either side of the one wanted, damaged and oversized files), looked
// up and drawn through the desktop entries that name them.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/icon_decode.h"
#include "platform/win32/icon_files.h"
#include "platform/win32/icon_theme.h"
#include "platform/win32/icon_theme_name.h"
#include "platform/win32/paths.h"
#include "platform/win32/refusals.h"
#include "platform/win32/shell.h"
#include "platform/win32/xdg.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/xvfb.h"

namespace {

using namespace win;

std::vector<std::wstring> g_refusals;
void KeepRefusal(const std::wstring& message) { g_refusals.push_back(message); }

// A square of one colour (0xRRGGBB) on a transparent ground, side pixels wide.
std::string PngBytes(int side, std::uint32_t rgb) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_rectangle(cr, side / 8.0, side / 8.0, side * 0.75, side * 0.75);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(s);
    return bytes;
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
    return text;
}

std::string SvgBytes(std::uint32_t rgb, const std::string& extra = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='16' "
           "height='16' viewBox='0 0 16 16'><rect x='2' y='2' width='12' height='12' fill='" +
           Hex(rgb) + "'/>" + extra + "</svg>";
}

// side x side: a border of "None" around a square of the colour.
std::string XpmBytes(int side, std::uint32_t rgb) {
    std::string out = "/* XPM */\nstatic char * icon_xpm[] = {\n\"" + std::to_string(side) + " " +
                      std::to_string(side) + " 2 1\",\n\"  c None\",\n\". c " + Hex(rgb) + "\",\n";
    for (int y = 0; y < side; ++y) {
        out += '"';
        for (int x = 0; x < side; ++x) out += (x == 0 || y == 0 || x == side - 1 || y == side - 1) ? ' ' : '.';
        out += y + 1 < side ? "\",\n" : "\"};\n";
    }
    return out;
}

class IconThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine's file types, by which a picture drawn from another file
        // would be recognised: without them the test could not see one drawn.
        ASSERT_EQ(symlink("/usr/share/mime", (system.path() + "/mime").c_str()), 0);
        g_refusals.clear();
        SetRefusalHook(&KeepRefusal);
    }
    void TearDown() override { SetRefusalHook(nullptr); }

    void Write(const std::string& path, const std::string& bytes) {
        kelo_test::MakeDirs(path.substr(0, path.find_last_of('/')));
        ASSERT_TRUE(kelo_test::WriteFileBytes(path, bytes)) << path;
    }

    kelo_test::TestHome home;
    // The system's icon folders of this test: nothing of the machine's own themes.
    kelo_test::TempDir system;
    kelo_test::ScopedEnv dataDirs{"XDG_DATA_DIRS", system.path()};
};

TEST_F(IconThemeTest, EntriesShowThePictureTheDesktopWouldPick) {
    const std::string user = home.DataHome() + "/icons", shared = system.path() + "/icons";
    Write(home.ConfigHome() + "/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=Mine\n");
    // The user's theme: inherits Middle, which inherits Mine again (a loop).
    Write(shared + "/Mine/index.theme",
          "[Icon Theme]\nName=Mine\nInherits=Middle\n"
          "Directories=16x16/apps,22x22/apps,48x48/apps,64x64/apps,30x30/apps,scalable/apps\n"
          "[16x16/apps]\nSize=16\nType=Fixed\n[22x22/apps]\nSize=22\nType=Fixed\n"
          "[48x48/apps]\nSize=48\nType=Fixed\n[64x64/apps]\nSize=64\nType=Fixed\n"
          "[30x30/apps]\nSize=30\nType=Threshold\nThreshold=2\n"
          "[scalable/apps]\nSize=128\nType=Scalable\nMinSize=40\nMaxSize=512\n");
    Write(shared + "/Middle/index.theme",
          "[Icon Theme]\nName=Middle\nInherits=Mine\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\nType=Fixed\n");
    Write(shared + "/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,scalable/apps\n"
          "[32x32/apps]\nSize=32\nType=Fixed\n[scalable/apps]\nSize=48\nType=Scalable\nMinSize=1\nMaxSize=512\n");
    // Sizes on either side of the 32 pixels a row wants: the closest (22) wins,
    // also over a picture in the user's own icon folder of the same theme.
    Write(shared + "/Mine/16x16/apps/either.png", PngBytes(16, 0x101010));
    Write(user + "/Mine/22x22/apps/either.png", PngBytes(22, 0x220022));
    Write(shared + "/Mine/48x48/apps/either.png", PngBytes(48, 0x480048));
    // Only larger ones: the nearer larger one.
    Write(shared + "/Mine/64x64/apps/larger.png", PngBytes(64, 0x640064));
    Write(shared + "/Mine/48x48/apps/larger.xpm", XpmBytes(48, 0x004848));
    // A threshold directory takes sizes near its own, before any inherited exact one.
    Write(shared + "/Mine/30x30/apps/near.png", PngBytes(30, 0x300030));
    Write(shared + "/Middle/32x32/apps/near.png", PngBytes(32, 0x323232));
    // The scalable directory (40 to 512) is 8 away: a fixed 48 is 16 away.
    Write(shared + "/Mine/scalable/apps/drawn.svg", SvgBytes(0x0000C0));
    Write(shared + "/Mine/48x48/apps/drawn.png", PngBytes(48, 0x480000));
    // One directory with all three kinds: PNG first, then SVG, then XPM.
    Write(shared + "/Mine/22x22/apps/kinds.png", PngBytes(22, 0x00A000));
    Write(shared + "/Mine/22x22/apps/kinds.svg", SvgBytes(0xA00000));
    Write(shared + "/Mine/22x22/apps/kinds.xpm", XpmBytes(22, 0x0000A0));
    Write(shared + "/Mine/22x22/apps/svg-xpm.svg", SvgBytes(0xB00000));
    Write(shared + "/Mine/22x22/apps/svg-xpm.xpm", XpmBytes(22, 0x0000B0));
    // An XPM only in the inherited theme, then one only in hicolor's scalable folder.
    Write(shared + "/Middle/32x32/apps/inherited.xpm", XpmBytes(32, 0x00C0C0));
    Write(shared + "/hicolor/scalable/apps/plain.svg", SvgBytes(0xC0C000));
    // A file of that name in an icon folder itself, belonging to no theme.
    Write(user + "/loose.xpm", XpmBytes(12, 0x123456));
    // Damaged and oversized pictures: the generic icon, and one refusal each.
    Write(shared + "/Mine/scalable/apps/damaged.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
    Write(shared + "/Mine/22x22/apps/damaged-xpm.xpm", "/* XPM */\nstatic char * x[] = {\n\"4 4 1 1\",\n\". c #");
    Write(shared + "/Mine/22x22/apps/huge-xpm.xpm", XpmBytes(2000, 0x777777).substr(0, 2000));
    Write(shared + "/Mine/22x22/apps/oversized.png",
          PngBytes(22, 0x999999) + std::string(kMaxIconFileBytes, '\0'));
    // An SVG whose picture comes from other files: the file and the network are never read.
    Write(system.path() + "/outside.png", PngBytes(16, 0xFF0000));
    Write(shared + "/Mine/scalable/apps/reaching.svg",
          SvgBytes(0x00FF00, "<image x='0' y='0' width='16' height='16' xlink:href='file://" + system.path() +
                                 "/outside.png'/><image x='0' y='0' width='16' height='16' "
                                 "xlink:href='../../../../outside.png'/><image x='0' y='0' width='16' height='16' "
                                 "xlink:href='beside.png'/>"));
    Write(shared + "/Mine/scalable/apps/beside.png", PngBytes(16, 0xFF0000));

    // Pictures named by their own absolute paths.
    Write(home.Home() + "/pictures/own.svg", SvgBytes(0x00D0D0));
    Write(home.Home() + "/pictures/own.xpm", XpmBytes(20, 0xD000D0));
    const struct {
        std::string icon;
        std::string file;  // the file picked, empty for none
        int side;          // the icon drawn; 32 with the generic picture
        std::uint32_t centre;  // its middle pixel, 0xAARRGGBB
        bool refused;
    } cases[] = {
        {"either", user + "/Mine/22x22/apps/either.png", 22, 0xFF220022, false},
        {"larger", shared + "/Mine/48x48/apps/larger.xpm", 48, 0xFF004848, false},
        {"near", shared + "/Mine/30x30/apps/near.png", 30, 0xFF300030, false},
        {"drawn", shared + "/Mine/scalable/apps/drawn.svg", 32, 0xFF0000C0, false},
        {"kinds", shared + "/Mine/22x22/apps/kinds.png", 22, 0xFF00A000, false},
        {"svg-xpm", shared + "/Mine/22x22/apps/svg-xpm.svg", 32, 0xFFB00000, false},
        {"inherited", shared + "/Middle/32x32/apps/inherited.xpm", 32, 0xFF00C0C0, false},
        {"plain", shared + "/hicolor/scalable/apps/plain.svg", 32, 0xFFC0C000, false},
        {"loose", user + "/loose.xpm", 12, 0xFF123456, false},
        {"reaching", shared + "/Mine/scalable/apps/reaching.svg", 32, 0xFF00FF00, false},
        {"damaged", shared + "/Mine/scalable/apps/damaged.svg", 32, 0, true},
        {"damaged-xpm", shared + "/Mine/22x22/apps/damaged-xpm.xpm", 32, 0, true},
        {"huge-xpm", shared + "/Mine/22x22/apps/huge-xpm.xpm", 32, 0, true},
        {"oversized", shared + "/Mine/22x22/apps/oversized.png", 32, 0, true},
        {"nowhere", "", 32, 0, false},
        {home.Home() + "/pictures/own.svg", home.Home() + "/pictures/own.svg", 32, 0xFF00D0D0, false},
        {home.Home() + "/pictures/own.xpm", home.Home() + "/pictures/own.xpm", 20, 0xFFD000D0, false},
    };
    HICON generic = CreateGenericFileIcon(false);
    std::basic_string<std::uint32_t> genericPixels;
    ASSERT_TRUE(GetIconPixels(generic, nullptr, nullptr, &genericPixels));
    DestroyIcon(generic);
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.icon);
            EXPECT_EQ(xdg::FindThemeIcon(c.icon, 32), c.file);
            const std::string entry = home.Home() + "/entry.desktop";
            Write(entry, "[Desktop Entry]\nType=Application\nName=X\nIcon=" + c.icon + "\n");
            SHFILEINFOW info{};
            ASSERT_TRUE(SHGetFileInfoW(ToWindowsPath(entry).c_str(), 0, &info, sizeof info, SHGFI_ICON));
            int w = 0, h = 0;
            std::basic_string<std::uint32_t> pixels;
            ASSERT_TRUE(GetIconPixels(info.hIcon, &w, &h, &pixels));
            DestroyIcon(info.hIcon);
            EXPECT_EQ(w, c.side);
            EXPECT_EQ(h, c.side);
            if (c.centre != 0) {
                ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
                EXPECT_EQ(pixels[static_cast<size_t>(h / 2) * w + w / 2], c.centre) << std::hex << pixels[h / 2 * w + w / 2];
                EXPECT_EQ(pixels[0], 0u) << "the picture's transparent border";
            } else {
                EXPECT_EQ(pixels, genericPixels);
            }
        }
        // Each refused file is told once, by its name; it is not read again on
        // the next look-up (the next keystroke) while it stays as it is.
        size_t refusedCases = 0;
        for (const auto& c : cases) {
            if (!c.refused) continue;
            ++refusedCases;
            size_t told = 0;
            for (const std::wstring& r : g_refusals)
                if (r.find(std::wstring(c.file.begin(), c.file.end())) != std::wstring::npos) ++told;
            EXPECT_EQ(told, 1u) << c.icon;
        }
        EXPECT_EQ(g_refusals.size(), refusedCases);
    }
}

// The theme a desktop without a settings daemon names in settings.ini; hicolor
// when it names none, or something that is no theme name.
TEST_F(IconThemeTest, TheThemeComesFromSettingsIniElseHicolor) {
    const std::string shared = system.path() + "/icons";
    Write(shared + "/Named/index.theme", "[Icon Theme]\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\n");
    Write(shared + "/hicolor/index.theme", "[Icon Theme]\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\n");
    Write(shared + "/Named/32x32/apps/app.png", PngBytes(32, 0x010101));
    Write(shared + "/hicolor/32x32/apps/app.png", PngBytes(32, 0x020202));
    const std::string ini = home.ConfigHome() + "/gtk-3.0/settings.ini";
    const struct {
        const char* settings;  // null: no file
        const char* theme;
    } cases[] = {
        {"[Settings]\ngtk-icon-theme-name = Named\n", "Named"},
        {"[Settings]\ngtk-icon-theme-name=\"Named\"\n", "Named"},
        {"[Other]\ngtk-icon-theme-name=Named\n", "hicolor"},
        {"[Settings]\ngtk-icon-theme-name=../Named\n", "hicolor"},
        {nullptr, "hicolor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(none)");
        std::remove(ini.c_str());
        if (c.settings) Write(ini, c.settings);
        EXPECT_EQ(xdg::UserIconThemeName(), c.theme);
    }
    // The look-up itself, with the first file in place.
    Write(ini, cases[0].settings);
    EXPECT_EQ(xdg::LookupThemeIcon("app", 32), shared + "/Named/32x32/apps/app.png");
}

// A settings list as a settings daemon publishes it, in either byte order: an
// integer, a colour and then each string setting.
std::string SettingsList(bool bigEndian, const std::vector<std::pair<std::string, std::string>>& strings) {
    std::string out;
    auto card = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            const int shift = 8 * (bigEndian ? n - 1 - i : i);
            out += static_cast<char>((v >> shift) & 0xFF);
        }
    };
    auto pad = [&] {
        while (out.size() % 4) out += '\0';
    };
    auto head = [&](int type, const std::string& name) {
        out += static_cast<char>(type);
        out += '\0';
        card(static_cast<std::uint32_t>(name.size()), 2);
        out += name;
        pad();
        card(7, 4);  // last change
    };
    out += static_cast<char>(bigEndian ? 1 : 0);
    out += std::string(3, '\0');
    card(42, 4);  // serial
    card(static_cast<std::uint32_t>(2 + strings.size()), 4);
    head(0, "Net/DoubleClickTime");
    card(400, 4);
    head(2, "Gtk/Colour");
    for (int i = 0; i < 4; ++i) card(0xFFFF, 2);
    for (const auto& [name, value] : strings) {
        head(1, name);
        card(static_cast<std::uint32_t>(value.size()), 4);
        out += value;
        pad();
    }
    return out;
}

TEST(XSettingsTest, TheThemeNameIsReadFromEitherByteOrder) {
    const std::vector<std::pair<std::string, std::string>> strings{{"Net/ThemeName", "Look"},
                                                                   {"Net/IconThemeName", "Pictures"}};
    for (bool bigEndian : {false, true}) {
        const std::string list = SettingsList(bigEndian, strings);
        EXPECT_EQ(xdg::XSettingsString(list, "Net/IconThemeName"), "Pictures");
        EXPECT_EQ(xdg::XSettingsString(list, "Net/ThemeName"), "Look");
        EXPECT_EQ(xdg::XSettingsString(list, "Net/CursorThemeName"), "");
        // Cut anywhere inside the wanted value or before it: no answer, no read past the end.
        for (size_t cut = 0; cut + 4 < list.size(); cut += 3)
            EXPECT_EQ(xdg::XSettingsString(list.substr(0, cut), "Net/IconThemeName"), "") << cut;
    }
    std::string unknownOrder = SettingsList(false, strings);
    unknownOrder[0] = 2;
    EXPECT_EQ(xdg::XSettingsString(unknownOrder, "Net/IconThemeName"), "");
}

// On a display where a settings daemon runs, its theme comes before settings.ini;
// one that names no usable theme does not hide the file's.
TEST_F(IconThemeTest, ARunningSettingsDaemonNamesTheTheme) {
    Write(home.ConfigHome() + "/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=FromFile\n");
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    EXPECT_EQ(xdg::UserIconThemeName(), "FromFile");
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window daemon = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(dpy, ("_XSETTINGS_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    const Atom settings = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
    XSetSelectionOwner(dpy, selection, daemon, CurrentTime);
    const struct {
        std::string value;
        const char* theme;
    } cases[] = {{"FromDaemon", "FromDaemon"}, {"../FromDaemon", "FromFile"}, {"", "FromFile"}};
    for (const auto& c : cases) {
        const std::string list = SettingsList(false, {{"Net/IconThemeName", c.value}});
        XChangeProperty(dpy, daemon, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        XSync(dpy, False);
        EXPECT_EQ(xdg::UserIconThemeName(), c.theme) << c.value;
    }
    XDestroyWindow(dpy, daemon);
    XCloseDisplay(dpy);
}

// A theme the settings daemon switches to while the program runs is the one its
// pictures come from once the themes are checked again.
TEST_F(IconThemeTest, AThemeChangedThroughTheSettingsDaemonIsFollowed) {
    const std::string shared = system.path() + "/icons";
    for (const char* theme : {"First", "Second"}) {
        Write(shared + "/" + theme + "/index.theme", "[Icon Theme]\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\n");
        Write(shared + "/" + theme + "/32x32/apps/app.png", PngBytes(32, 0x030303));
    }
    win::ScopedManualClock clock;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    Display* dpy = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window daemon = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(dpy, ("_XSETTINGS_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    const Atom settings = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
    XSetSelectionOwner(dpy, selection, daemon, CurrentTime);
    for (const char* theme : {"First", "Second"}) {
        const std::string list = SettingsList(false, {{"Net/IconThemeName", theme}});
        XChangeProperty(dpy, daemon, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        XSync(dpy, False);
        clock->Advance(60000);
        EXPECT_EQ(xdg::LookupThemeIcon("app", 32), shared + "/" + theme + "/32x32/apps/app.png") << theme;
    }
    XDestroyWindow(dpy, daemon);
    XCloseDisplay(dpy);
}

// Colour names in an XPM picture are the X server's, asked of the display.
TEST(XpmColoursTest, NamedColoursAreTheDisplaysAndAnUnknownNameIsRefused) {
    auto picture = [](const std::string& colour) {
        return "/* XPM */\nstatic char * p[] = {\n\"2 1 2 1\",\n\"a c None\",\n\"b c " + colour + "\",\n\"ab\"};\n";
    };
    auto decode = [](const std::string& bytes, std::uint32_t* second, std::wstring* refusal) {
        HICON icon = CreateIconFromXpmData(bytes.data(), bytes.size(), refusal);
        std::basic_string<std::uint32_t> pixels;
        const bool ok = icon && GetIconPixels(icon, nullptr, nullptr, &pixels) && pixels.size() == 2;
        if (icon) DestroyIcon(icon);
        if (ok) *second = pixels[1];
        return ok;
    };
    kelo_test::TestHome home;
    kelo_test::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
    const struct {
        const char* colour;
        bool drawn;
        std::uint32_t pixel;
    } cases[] = {
        {"red", true, 0xFFFF0000}, {"NavyBlue", true, 0xFF000080}, {"#0f0", true, 0xFF00FF00},
        {"#00000000FFFF", true, 0xFF0000FF}, {"no-such-colour", false, 0}, {"#12345", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t pixel = 0;
        std::wstring refusal;
        EXPECT_EQ(decode(picture(c.colour), &pixel, &refusal), c.drawn) << c.colour;
        if (c.drawn) EXPECT_EQ(pixel, c.pixel) << c.colour << std::hex << " " << pixel;
        else EXPECT_FALSE(refusal.empty()) << c.colour;
    }
}

}  // namespace
