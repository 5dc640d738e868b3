// The rows of the local program search as the box shows them: menu entries by
// their own names and pictures, typed through the software channel.
#include <algorithm>

#include <cairo.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/app.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/toolkit/label.h"
#include "platform/win32/input.h"
#include "platform/win32/paths.h"
#include "query/file_score.h"
#include "query/search_service.h"
#include "tests/programs/box_test_env.h"
#include "tests/support/reference_picture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

// A square picture of one colour with a lighter band, as an application icon.
void WriteIcon(const std::string& path, double r, double g, double b, int size = 32) {
    // A new ARGB32 surface starts fully transparent, so whatever the two rectangles leave
    // uncovered stays see-through in the PNG.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The shape is laid out on a 32-unit grid and scaled: at size 40, k is 1.25, so the margin is
    // 2.5 pixels and the band runs from y = 15 to y = 25.
    const double k = size / 32.0;
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, 2 * k, 2 * k, 28 * k, 28 * k);
    cairo_fill(cr);
    // White at 60 % is blended over the colour instead of replacing it, so a channel of 0.2
    // becomes 0.6 + 0.4 * 0.2 = 0.68 and the band keeps a tint of its icon.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_rectangle(cr, 2 * k, 12 * k, 28 * k, 8 * k);
    cairo_fill(cr);
    // The context holds its own reference to the surface; the surface must live until the PNG is
    // written, so its own reference is dropped last.
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

TEST(LocalSearchPictures, ProgramsListedByTheirMenuNamesAndPictures) {
    BoxTestEnv t;
    struct Menu {
        std::string root;
        std::string Sub(const std::string& name) const { return root + "/" + name; }
    } menu{t.env().home().DriveC() + "/menu"};
    kelo_test::MakeDirs(menu.root);
    const std::string program = menu.Sub("program");
    kelo_test::WriteFileBytes(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    // All three names contain "te" in some mix of case, so one query has to find them all; the
    // different colours make a swapped picture visible in the capture.
    const struct {
        const char* file;
        const char* name;
        double r, g, b;
    } entries[] = {
        {"org.example.TextEditor", "Text Editor", 0.2, 0.5, 0.9},
        {"texmaker", "TeXmaker {LaTeX}", 0.8, 0.3, 0.2},
        {"org.example.Terminal", "Terminal", 0.2, 0.2, 0.2},
    };
    for (const auto& e : entries) {
        const std::string icon = menu.Sub(std::string(e.file) + ".png");
        WriteIcon(icon, e.r, e.g, e.b);
        const std::string file = menu.Sub(std::string(e.file) + ".desktop");
        // All launchers run the same program and differ only in the argument, for example "program
        // texmaker", so rows merged by program alone would number fewer than three.
        kelo_test::WriteFileBytes(file, std::string("[Desktop Entry]\nType=Application\nName=") + e.name +
                                            "\nIcon=" + icon + "\nExec=" + program + " " + e.file + "\n");
        // Outside the menus' folders only the user's own executable launchers are programs.
        chmod(file.c_str(), 0755);
    }
    CSearchService& service = *t.app().GetSearchService();
    service.searchFolders = {win::ToWindowsPath(menu.root)};
    // With desktop as the only wanted extension, the PNG files beside the launchers, whose names
    // also contain the query, add no rows to the count awaited below.
    service.wantedExtensions.clear();
    AddWantedExtension(service.wantedExtensions, L"desktop");

    t.Summon();
    t.Type(L"rj te");
    ASSERT_TRUE(t.PumpUntil([&] { return t.ShownRows().size() == 3; }));
    std::vector<std::wstring> rows = t.ShownRows();
    // Sorting makes the check independent of the order shown. It compares character codes: X (88)
    // comes before r (114) and r before x (120), hence TeXmaker, Terminal, Text Editor.
    std::sort(rows.begin(), rows.end());
    // Only the opening brace is doubled in the row's text; the closing one stays single.
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"TeXmaker {{LaTeX}", L"Terminal", L"Text Editor"}));
    // One program started with other arguments is another program for the user;
    // the braces of a name are drawn as text.
    t.SteadyCaret();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_local_search.png")));
}

// Program rows in the user's language, and a plug-in channel with its own
// picture from the plug-in folder.
TEST(LocalSearchPictures, LocalisedProgramRowsAndAPluginsOwnPicture) {
    // The locale is set before the test environment is made and, as locals are destroyed in
    // reverse order, is restored only after that environment has gone.
    kelo_test::ScopedEnv lang("LANG", "zh_CN.UTF-8");
    kelo_test::ScopedEnv all("LC_ALL");
    kelo_test::ScopedEnv messages("LC_MESSAGES");
    BoxTestEnv t;
    // These launchers lie in the user's own applications folder, so unlike those of the first test
    // they are not made executable.
    const std::string menu = t.env().home().DriveC() + "/home/.local/share/applications";
    kelo_test::MakeDirs(menu);
    const std::string program = menu + "/program";
    kelo_test::WriteFileBytes(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    const struct {
        const char* file;
        const char* name;
        const char* localised;
        double r, g, b;
    } entries[] = {
        {"org.example.Files", "Files", "文件管理器", 0.9, 0.6, 0.1},
        {"org.example.Writer", "Writer", "文字处理", 0.2, 0.5, 0.9},
        {"org.example.Calc", "Calculator", "计算器", 0.3, 0.7, 0.3},
    };
    for (const auto& e : entries) {
        const std::string icon = menu + "/" + e.file + ".png";
        WriteIcon(icon, e.r, e.g, e.b);
        // None of the names contains 中文, so the query typed below can find these entries only
        // through their localised keywords.
        kelo_test::WriteFileBytes(menu + "/" + e.file + ".desktop",
                                  std::string("[Desktop Entry]\nType=Application\nName=") + e.name + "\nName[zh_CN]=" +
                                      e.localised + "\nKeywords[zh_CN]=中文;\nIcon=" + icon + "\nExec=" + program + " " +
                                      e.file + "\n");
    }
    CSearchService& service = *t.app().GetSearchService();
    service.searchFolders = {win::ToWindowsPath(menu)};
    service.wantedExtensions.clear();
    AddWantedExtension(service.wantedExtensions, L"desktop");

    // A plug-in with its own picture (40 x 40, and the 30 x 30 one the box shows).
    const std::string plugins = win::ToLinuxPath(BuildPath(&t.app(), L"%appdata%\\Tarnel\\plugin\\"));
    kelo_test::MakeDirs(plugins);
    WriteIcon(plugins + "/mine.png", 0.85, 0.1, 0.45, 40);
    WriteIcon(plugins + "/mine_s.png", 0.85, 0.1, 0.45, 30);
    // Only the large picture is named here; the wait at the end expects the box to pick mine_s.png
    // by itself.
    kelo_test::WriteFileBytes(plugins + "/mine.sou", R"({"id": "my-plugin", "prompt": "wd", "name": "Mine", "img": "mine.png",
                                                         "api": "http://127.0.0.1:9/?q=%1", "stype": "q"})");
    // The plug-in file was written after the environment started, so the plug-ins are loaded
    // explicitly before the lookup.
    t.app().GetSettings().LoadPlugins();
    channel_info* plugin = t.app().GetSettings().FindWebShortById(L"my-plugin");
    ASSERT_NE(plugin, nullptr);
    plugin->flag = L"1";  // a hand-made plug-in loads switched off; the user switched it on

    t.Summon();
    t.Type(L"rj 中文");
    ASSERT_TRUE(t.PumpUntil([&] { return t.ShownRows().size() == 3; }));
    std::vector<std::wstring> rows = t.ShownRows();
    std::sort(rows.begin(), rows.end());
    std::vector<std::wstring> expected{L"文件管理器", L"文字处理", L"计算器"};
    // Both lists go through the same sort, so the expected names need not be written in code
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    t.SteadyCaret();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_local_search_localised.png")));

    // The text "rj 中文" is five characters, so five presses empty the box before the plug-in's
    // prompt is typed.
    for (int i = 0; i < 5; ++i) t.Press(win::VK_BACK);
    t.Type(L"wd ");
    // The picture is awaited because it need not have changed when Type returns; on failure the
    // message shows which image the label still has.
    ASSERT_TRUE(t.PumpUntil([&] {
        const std::wstring image = t.box().GetModeIconLabel()->GetBkImage();
        return image.find(L"mine_s.png") != std::wstring::npos;
    })) << WideToUtf8(t.box().GetModeIconLabel()->GetBkImage());
    t.SteadyCaret();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_plugin_picture.png")));
}

}  // namespace
