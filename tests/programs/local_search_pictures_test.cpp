// The rows of the local program search as the box shows them: menu entries by
// their own names and pictures, typed through the software channel.
#include <algorithm>

#include <cairo.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/win32/paths.h"
#include "query/file_score.h"
#include "query/search_service.h"
#include "tests/programs/box_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

// A square picture of one colour with a lighter band, as an application icon.
void WriteIcon(const std::string& path, double r, double g, double b) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, 2, 2, 28, 28);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_rectangle(cr, 2, 12, 28, 8);
    cairo_fill(cr);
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
        kelo_test::WriteFileBytes(file, std::string("[Desktop Entry]\nType=Application\nName=") + e.name +
                                            "\nIcon=" + icon + "\nExec=" + program + " " + e.file + "\n");
        // Outside the menus' folders only the user's own executable launchers are programs.
        chmod(file.c_str(), 0755);
    }
    CSearchService& service = *t.app().GetSearchService();
    service.searchFolders = {win::ToWindowsPath(menu.root)};
    service.wantedExtensions.clear();
    AddWantedExtension(service.wantedExtensions, L"desktop");

    t.Summon();
    t.Type(L"rj te");
    ASSERT_TRUE(t.PumpUntil([&] { return t.ShownRows().size() == 3; }));
    std::vector<std::wstring> rows = t.ShownRows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"TeXmaker {{LaTeX}", L"Terminal", L"Text Editor"}));
    // One program started with other arguments is another program for the user;
    // the braces of a name are drawn as text.
    t.Capture("box_local_search.png");
}

}  // namespace
