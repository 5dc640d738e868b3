// The program rows of the real box on a virtual X server show each program's
// own picture from the icon theme: XTerm's (a scalable picture of the machine's
// hicolor theme), one of a program whose only icon is a scalable picture in the
// user's data folder, and the input method's hicolor PNG.
// gtest and kelo's headers first: Xlib's macros (None, Bool) would break their names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/backend/x11/x11_backend.h"
#include "platform/win32/gdi.h"
#include "platform/win32/icon_files.h"
#include "platform/win32/input.h"
#include "platform/win32/paths.h"
#include "query/file_score.h"
#include "query/search_service.h"
#include "tests/programs/box_test_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class X11ProgramIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        peer = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(peer, nullptr);
        display = win::x11::OpenBackend();
        ASSERT_NE(display, nullptr);
        win::backend::Install(display);
        env = std::make_unique<BoxTestEnv>();
    }
    void TearDown() override {
        env.reset();
        if (display) {
            display->Close();
            win::backend::Install(nullptr);
            delete display;
        }
        if (peer) XCloseDisplay(peer);
    }

    // The picture label of the shown row with that text; null when none shows.
    dui::CLabelUI* RowPicture(const std::wstring& text) {
        dui::CListUI* list = env->box().GetList();
        if (list == nullptr || !list->IsVisible()) return nullptr;
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* element = static_cast<dui::CContainerUI*>(list->GetItemAt(i)->GetInterface(L"Container"));
            if (!element) continue;
            dui::CPaintManagerUI* pm = env->box().GetPaintManager();
            dui::CControlUI* label = pm->FindSubControlByName(element, L"itemLbl");
            if (label && label->GetText() == text)
                return static_cast<dui::CLabelUI*>(pm->FindSubControlByName(element, L"headPicLbl"));
        }
        return nullptr;
    }

    // The label's place on the display holds what the window layer drew there.
    bool DisplayShowsLayer(const dui::CLabelUI* label, const std::string& png) {
        const win::RECT box = env->Rect();
        const win::RECT pos = label->GetPos();
        const int w = pos.right - pos.left, h = pos.bottom - pos.top;
        if (w <= 0 || h <= 0 || !win::headless::CaptureToPng(png)) return false;
        cairo_surface_t* layer = cairo_image_surface_create_from_png(png.c_str());
        XImage* img = XGetImage(peer, DefaultRootWindow(peer), box.left + pos.left, box.top + pos.top,
                                static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        bool same = img && cairo_surface_status(layer) == CAIRO_STATUS_SUCCESS;
        const unsigned char* data = same ? cairo_image_surface_get_data(layer) : nullptr;
        const int stride = same ? cairo_image_surface_get_stride(layer) : 0;
        for (int y = 0; same && y < h; ++y)
            for (int x = 0; same && x < w; ++x) {
                const std::uint32_t drawn = *reinterpret_cast<const std::uint32_t*>(
                                                data + (box.top + pos.top + y) * stride + (box.left + pos.left + x) * 4) &
                                            0xFFFFFF;
                same = drawn == (XGetPixel(img, x, y) & 0xFFFFFF);
            }
        if (img) XDestroyImage(img);
        cairo_surface_destroy(layer);
        return same;
    }

    kelo_test::Xvfb xvfb;
    // The machine's own themes and menus, as a desktop session sees them.
    kelo_test::ScopedEnv dataDirs{"XDG_DATA_DIRS"};
    Display* peer = nullptr;
    win::backend::Backend* display = nullptr;
    std::unique_ptr<BoxTestEnv> env;
};

TEST_F(X11ProgramIconsTest, ProgramRowsShowTheirOwnPictures) {
    const std::string xterm = "/usr/share/icons/hicolor/scalable/apps/mini.xterm.svg";
    const std::string fcitx = "/usr/share/icons/hicolor/32x32/apps/fcitx.png";
    if (!IsFile("/usr/share/applications/debian-xterm.desktop") || !IsFile(xterm) || !IsFile(fcitx))
        GTEST_SKIP() << "xterm and fcitx5 (tools/install-deps) are not installed";
    // A program whose only icon is a scalable picture of the user's own.
    const std::string data = env->env().home().DataHome();
    const std::string vector = data + "/icons/hicolor/scalable/apps/kelo-test-vector.svg";
    kelo_test::MakeDirs(data + "/icons/hicolor/scalable/apps");
    kelo_test::MakeDirs(data + "/applications");
    ASSERT_TRUE(kelo_test::WriteFileBytes(
        vector, "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
                "<rect x='4' y='4' width='40' height='40' rx='8' fill='#C02090'/>"
                "<circle cx='24' cy='24' r='11' fill='#FFE040'/></svg>"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(data + "/applications/kelo-test-vector.desktop",
                                          "[Desktop Entry]\nType=Application\nName=Vector Only Tool\n"
                                          "Exec=/bin/true\nIcon=kelo-test-vector\n"));
    CSearchService& service = *env->app().GetSearchService();
    service.searchFolders = {win::ToWindowsPath("/usr/share/applications"), win::ToWindowsPath(data + "/applications")};
    service.wantedExtensions.clear();
    AddWantedExtension(service.wantedExtensions, L"desktop");

    const struct {
        const wchar_t* typed;
        const wchar_t* row;
        std::string picture;
        const char* png;
    } cases[] = {
        {L"rj xterm", L"XTerm", xterm, "x11_icons_xterm.png"},
        {L"rj vector", L"Vector Only Tool", vector, "x11_icons_vector.png"},
        {L"rj fcitx", L"Fcitx 5", fcitx, "x11_icons_fcitx.png"},
    };
    env->Summon();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.png);
        env->PressWith({win::VK_CONTROL}, 'A');
        env->Type(c.typed);
        dui::CLabelUI* label = nullptr;
        ASSERT_TRUE(env->PumpUntil([&] { return (label = RowPicture(c.row)) != nullptr && label->GetBkIcon(); }));
        // The row holds the program's own picture, drawn for a row.
        win::HICON expected = win::LoadIconFile(c.picture, 32);
        ASSERT_NE(expected, nullptr);
        int ew = 0, eh = 0, sw = 0, sh = 0;
        std::basic_string<std::uint32_t> want, shown;
        ASSERT_TRUE(win::GetIconPixels(expected, &ew, &eh, &want));
        win::DestroyIcon(expected);
        ASSERT_TRUE(win::GetIconPixels(label->GetBkIcon(), &sw, &sh, &shown));
        EXPECT_EQ(sw, ew);
        EXPECT_EQ(sh, eh);
        EXPECT_TRUE(shown == want);
        // And the display shows it where the row draws it.
        const std::string png = std::string(KELO_TEST_BIN_DIR) + "/x11_icons_layer.png";
        EXPECT_TRUE(env->PumpUntil([&] { return DisplayShowsLayer(label, png); }));
        env->Capture(c.png);
    }
}

}  // namespace
