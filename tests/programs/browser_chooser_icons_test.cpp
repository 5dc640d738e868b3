// The browser chooser shows each browser the scan stored with its own picture: that
// of the menu entry that starts the browser's program, found in the desktop's
// applications folders, else the generic one; and each with its name under it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

#include "core/local_db.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/icon_files.h"
#include "platform/win32/paths.h"
#include "query/search_service.h"
#include "tests/programs/windows_test_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/shown_text.h"
#include "tests/support/temp_dir.h"
#include "ui/browser_panel_wnd.h"

namespace {

// A 32 x 32 picture of our own: a rounded square with a disc, in two colours.
void DrawPicture(const std::string& png, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, 8, 2);
    cairo_arc(cr, 24, 8, 6, -1.5708, 0);
    cairo_arc(cr, 24, 24, 6, 0, 1.5708);
    cairo_arc(cr, 8, 24, 6, 1.5708, 3.1416);
    cairo_arc(cr, 8, 8, 6, 3.1416, 4.7124);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1 - r, 1 - g, 1 - b);
    cairo_arc(cr, 16, 16, 7, 0, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
}

void MakeProgram(const std::string& path) {
    kelo_test::MakeDirs(path.substr(0, path.find_last_of('/')));
    ASSERT_TRUE(kelo_test::WriteFileBytes(path, "#!/bin/sh\nexit 0\n"));
    chmod(path.c_str(), 0755);
}

std::uint32_t IconOf(win::HICON icon) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icon)); }

class Owner : public IBrowserChooserOwner {
public:
    Owner() : hwnd(MakeOtherWindow(300, 200)) {}
    ~Owner() override { win::DestroyWindow(hwnd); }
    win::HWND GetChooserOwnerHwnd() const override { return hwnd; }
    void OnBrowserChosen(int) override {}
    win::HWND hwnd;
};

CBrowserPanelWnd* OpenChooser(Owner& owner, const ResultList& rows) {
    auto* chooser = new CBrowserPanelWnd(&owner);
    chooser->Create(owner.hwnd, L"browsers", 0x86C80000, 0x180, 0, 0, 0, 0);
    chooser->Fill(rows);
    chooser->Place();
    chooser->ShowWindow(true, false);
    return chooser;
}

// The cell of the chooser whose button holds that row index; null when none.
dui::CContainerUI* CellOf(CBrowserPanelWnd* chooser, int row) {
    auto* ctn = static_cast<dui::CContainerUI*>(chooser->GetPaintManager()->FindControl(L"browserCtn"));
    for (int i = 0; ctn != nullptr && i < ctn->GetCount(); ++i) {
        auto* grid = dynamic_cast<dui::CContainerUI*>(ctn->GetItemAt(i));
        for (int j = 0; grid != nullptr && j < grid->GetCount(); ++j) {
            auto* cell = dynamic_cast<dui::CContainerUI*>(grid->GetItemAt(j));
            if (cell != nullptr && cell->GetCount() == 2 &&
                cell->GetItemAt(0)->GetTag() == static_cast<dui::UINT_PTR>(row))
                return cell;
        }
    }
    return nullptr;
}

// What a control shows, pixel by pixel, row by row.
std::vector<std::uint32_t> PixelsOf(win::HWND h, const dui::CControlUI* control) {
    std::vector<std::uint32_t> pixels;
    const win::RECT& r = control->GetPos();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(win::headless::WindowPixel(h, x, y));
    return pixels;
}

TEST(BrowserChooserIcons, EachBrowserShowsThePictureOfItsMenuEntry) {
    WindowsTestEnv w;
    kelo_test::TempDir shared;
    // The machine's menus play no part: only the user's folder and one of our own.
    kelo_test::ScopedEnv dataDirs("XDG_DATA_DIRS", shared.path());
    const std::string c = w.t().env().home().DriveC();
    const std::string data = w.t().env().home().DataHome();
    kelo_test::MakeDirs(data + "/applications");
    kelo_test::MakeDirs(shared.Sub("applications"));
    kelo_test::MakeDirs(data + "/icons/hicolor/32x32/apps");
    ASSERT_TRUE(kelo_test::WriteFileBytes(data + "/icons/hicolor/index.theme",
                                          "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                                          "[32x32/apps]\nSize=32\nType=Fixed\n"));
    const std::string webonePicture = c + "/opt/pictures/webone.png";
    const std::string webtwoPicture = data + "/icons/hicolor/32x32/apps/kelo-test-webtwo.png";
    kelo_test::MakeDirs(c + "/opt/pictures");
    DrawPicture(webonePicture, 0.8, 0.1, 0.5);
    DrawPicture(webtwoPicture, 0.1, 0.5, 0.9);
    // One entry names the program itself; the other starts it through a launcher of
    // the same name in a bin folder, with a variable set first.
    const std::string webone = c + "/usr/lib/webone/webone";
    const std::string webtwo = c + "/opt/webtwo/webtwo";
    const std::string plain = c + "/opt/webthree/webthree";
    for (const std::string& p : {webone, webtwo, plain, c + "/usr/bin/webtwo"}) MakeProgram(p);
    ASSERT_TRUE(kelo_test::WriteFileBytes(
        data + "/applications/webone.desktop",
        "[Desktop Entry]\nType=Application\nName=Web One\nExec=" + webone + " %u\nIcon=" + webonePicture + "\n"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(shared.Sub("applications/org.example.WebTwo.desktop"),
                                          "[Desktop Entry]\nType=Application\nName=Web Two\nExec=env WEBTWO_MODE=1 " +
                                              c + "/usr/bin/webtwo %U\nIcon=kelo-test-webtwo\n"));

    const struct {
        const wchar_t* name;
        std::string program;
        std::string picture;  // empty: the generic picture
    } cases[] = {
        {L"网一", webone, webonePicture},
        {L"网二", webtwo, webtwoPicture},
        {L"网三", plain, ""},
    };
    std::vector<std::wstring> paths, names;
    for (const auto& k : cases) {
        paths.push_back(win::ToWindowsPath(k.program));
        names.push_back(k.name);
    }
    ASSERT_TRUE(w.app().localDb->SaveBrowsers(L"c:\\other\\browser", paths.data(), names.data(),
                                              static_cast<int>(paths.size())));
    ResultList rows;
    w.app().GetSearchService()->GetBrowserResults(rows);
    ASSERT_EQ(rows.size(), 4u);

    // Each expected picture drawn alone, in a chooser that offers only it (a
    // chooser closes when another takes the focus: one at a time).
    std::vector<std::vector<std::uint32_t>> expected;
    for (const auto& k : cases) {
        win::HICON icon = k.picture.empty() ? win::CreateGenericFileIcon(false) : win::LoadIconFile(k.picture, 32);
        ASSERT_NE(icon, nullptr);
        Owner owner;
        CBrowserPanelWnd* alone =
            OpenChooser(owner, {ResultEntry(L"", L"", L"", 0), ResultEntry(k.name, L"", L"", IconOf(icon))});
        w.t().Pump();
        dui::CContainerUI* cell = CellOf(alone, 1);
        ASSERT_NE(cell, nullptr);
        expected.push_back(PixelsOf(alone->GetHWND(), cell->GetItemAt(0)));
        win::DestroyWindow(alone->GetHWND());
        w.t().Pump();
        win::DestroyIcon(icon);
    }
    Owner owner;
    CBrowserPanelWnd* chooser = OpenChooser(owner, rows);
    w.t().Pump();
    WindowsTestEnv::Capture("browser_chooser_icons.png", WindowsTestEnv::RectOf(chooser->GetHWND()));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].program);
        dui::CContainerUI* cell = CellOf(chooser, static_cast<int>(i + 1));
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(kelo_test::ShowsText(chooser->GetHWND(), cell->GetItemAt(1), cases[i].name, 0xFF000000));
        EXPECT_TRUE(PixelsOf(chooser->GetHWND(), cell->GetItemAt(0)) == expected[i]);
    }
    win::DestroyWindow(chooser->GetHWND());
    w.t().Pump();
    for (const ResultEntry& row : rows) win::DestroyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(row.icon)));
}

}  // namespace
