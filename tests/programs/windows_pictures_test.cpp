// Pictures of this layer's windows as a user sees them: the tray menu with its help
// submenu open, the item menu, guide step 0 beside the box, two memos, the about
// window and the browser chooser.
#include <gtest/gtest.h>

#include "platform/toolkit/container.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "tests/support/temp_dir.h"
#include "query/memo_opener.h"
#include "tests/programs/windows_test_env.h"
#include "ui/about_wnd.h"
#include "ui/browser_panel_wnd.h"
#include "ui/menu_wnd.h"
#include "ui/tray_menu.h"

namespace {

// What a window itself shows at a point of its client area, opaque (0xRRGGBB), or
// 0xFF000000 and more where it shows nothing of its own.
std::uint32_t PixelAt(win::HWND h, int x, int y) {
    const std::uint32_t pixel = win::headless::WindowPixel(h, x, y);
    return (pixel >> 24) == 0xFF ? pixel & 0xFFFFFF : pixel | 0xFF000000u;
}

// How many pixels of a control's area differ from colour: something is drawn there.
int PixelsOtherThan(win::HWND h, const dui::CControlUI* control, std::uint32_t colour) {
    const win::RECT& r = control->GetPos();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += PixelAt(h, x, y) != colour;
    return n;
}

constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST(WindowsPictures, TheTrayMenuWithItsHelpSubmenu) {
    WindowsTestEnv w;
    win::SetCursorPos(1500, 600);
    win::SendMessageW(w.box().GetHWND(), UM_TRAY_NOTIFY, 128, win::WM_RBUTTONDOWN);
    w.t().Pump();
    auto menus = WindowsOfClass(L"TrayMenu");
    ASSERT_EQ(menus.size(), 1u);
    auto* menu = ObjectOf<CTrayMenuWnd>(menus[0]);
    const win::RECT& row = menu->GetList()->GetItemAt(2)->GetPos();
    win::POINT p{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    win::ClientToScreen(menus[0], &p);
    win::headless::MouseMove(p.x, p.y);
    w.t().Pump();
    ASSERT_NE(menu->GetOpenSubmenu(), nullptr);
    WindowsTestEnv::Capture("tray_menu.png", WindowsTestEnv::Union(WindowsTestEnv::RectOf(menus[0]),
                                                                    WindowsTestEnv::RectOf(menu->GetOpenSubmenu()->GetHWND())));
}

TEST(WindowsPictures, TheItemMenu) {
    WindowsTestEnv w;
    auto* menu = new CMenuWnd(w.box().GetList(), 600, 600);
    win::HWND hwnd = menu->Create(nullptr, L"menu", 0x86C80000, 0x180, 0, 0, 0, 0);
    menu->ShowWindow(true, true);
    w.t().Pump();
    WindowsTestEnv::Capture("item_menu.png", WindowsTestEnv::RectOf(hwnd));
    // The menu stands at the point it was made for, with its three commands, each
    // showing its text on the menu's own background.
    const win::RECT r = WindowsTestEnv::RectOf(hwnd);
    EXPECT_TRUE(r.left <= 600 && r.right > 600 && r.top <= 600 && r.bottom > 600);
    EXPECT_LE(600 - r.left, 8);
    EXPECT_LE(600 - r.top, 8);
    int lastTop = -1;
    for (const wchar_t* item : {L"menu_Modify", L"menu_AddToList", L"menu_Delete"}) {
        dui::CControlUI* control = menu->GetPaintManager()->FindControl(item);
        ASSERT_NE(control, nullptr) << item;
        EXPECT_TRUE(control->IsVisible()) << item;
        const win::RECT& pos = control->GetPos();
        EXPECT_GT(pos.bottom, pos.top) << item;
        EXPECT_GT(pos.top, lastTop) << item;  // one below the other, in this order
        lastTop = pos.top;
        EXPECT_EQ(PixelAt(hwnd, pos.left + 1, pos.top + 1), kWhite) << item;
        EXPECT_GT(PixelsOtherThan(hwnd, control, kWhite), 20) << item;  // its text is drawn
    }
    win::DestroyWindow(hwnd);  // before its owner goes
}

TEST(WindowsPictures, GuideStepZeroBesideTheBox) {
    WindowsTestEnv w;
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.t().Pump();
    CGuidePrompt* step = w.app().guidePrompts[0]->prompt;
    ASSERT_TRUE(step->IsPromptOpen());
    WindowsTestEnv::Capture("guide_step0.png", WindowsTestEnv::Union(WindowsTestEnv::RectOf(w.box().GetHWND()),
                                                                      WindowsTestEnv::RectOf(step->GetPromptHwnd())));
}

TEST(WindowsPictures, TwoMemos) {
    WindowsTestEnv w;
    ASSERT_TRUE(OpenMemoWithText(&w.app(), L"买牛奶\n周五交报告"));
    ASSERT_TRUE(OpenMemoWithText(&w.app(), L"kelo: double Alt opens the box"));
    w.t().Pump();
    const auto& list = w.memos().List();
    ASSERT_EQ(list.size(), 2u);
    WindowsTestEnv::Capture("memos.png", WindowsTestEnv::Union(WindowsTestEnv::RectOf(list[0]->GetHWND()),
                                                                WindowsTestEnv::RectOf(list[1]->GetHWND())));
}

TEST(WindowsPictures, TheAboutWindow) {
    WindowsTestEnv w;
    auto* about = new CAboutWnd;
    about->SetApp(&w.app());
    win::HWND hwnd = about->Create(nullptr, L"aboutWnd", 0x10CF0000, 0x100, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                   win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    about->ShowWindow(true, false);
    w.t().Pump();
    WindowsTestEnv::Capture("about.png", WindowsTestEnv::RectOf(hwnd));
    // A white window of 400 x 300 with the product's name, the version and its
    // edition mark, the link to the site and the logo drawn.
    const win::RECT r = WindowsTestEnv::RectOf(hwnd);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_EQ(PixelAt(hwnd, 380, 150), kWhite);
    dui::CPaintManagerUI* pm = about->GetPaintManager();
    ASSERT_NE(pm->FindControl(L"aboutLabel"), nullptr);
    EXPECT_EQ(pm->FindControl(L"aboutLabel")->GetText(), L"0.8.1.1051 K");
    EXPECT_GT(PixelsOtherThan(hwnd, pm->FindControl(L"aboutLabel"), kWhite), 0);
    ASSERT_NE(pm->FindControl(L"doWeb"), nullptr);
    EXPECT_EQ(pm->FindControl(L"doWeb")->GetText(), L"访问官网");
    EXPECT_GT(PixelsOtherThan(hwnd, pm->FindControl(L"doWeb"), kWhite), 0);
    // The logo: 80 x 80 at 150 from the left below the caption band.
    int logo = 0;
    for (int y = 40; y < 110; y += 2)
        for (int x = 155; x < 225; x += 2) logo += PixelAt(hwnd, x, y) != kWhite;
    EXPECT_GT(logo, 100);
    win::DestroyWindow(hwnd);
}

class Owner : public IBrowserChooserOwner {
public:
    win::HWND GetChooserOwnerHwnd() const override { return hwnd; }
    void OnBrowserChosen(int) override {}
    win::HWND hwnd = nullptr;
};

TEST(WindowsPictures, TheBrowserChooser) {
    WindowsTestEnv w;
    Owner owner;
    owner.hwnd = MakeOtherWindow(300, 200);
    ResultList rows;
    // Icons drawn by the skin tool stand in for the browsers' own.
    const wchar_t* names[] = {L"默认", L"火狐", L"谷歌", L"网页", L"猎豹", L"遨游", L"极速"};
    const char* pictures[] = {"app_browser_s.png", "app_browser_s.png", "baidu_s.png", "12306_s.png", "app_files_s.png", "app_editor_s.png", "app_terminal_s.png"};
    std::vector<win::HICON> icons;
    for (int i = 0; i < 7; ++i) {
        const std::string png = kelo_test::ReadFileBytes(std::string(KELO_BINARY_DIR "/bin/skin/img/") + pictures[i]);
        icons.push_back(win::CreateIconFromPngData(png.data(), png.size()));
        rows.emplace_back(names[i], L"", L"", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icons.back())));
    }
    auto* chooser = new CBrowserPanelWnd(&owner);
    chooser->Create(owner.hwnd, L"browsers", 0x86C80000, 0x180, 0, 0, 0, 0);
    chooser->Fill(rows);
    chooser->Place();
    chooser->ShowWindow(true, true);
    w.t().Pump();
    WindowsTestEnv::Capture("browser_chooser.png", WindowsTestEnv::RectOf(chooser->GetHWND()));
    // Beside its owner, 270 wide and high enough for two rows of cells; the six
    // browsers other than the default, each its icon over its name, five in a row,
    // on a white panel.
    const win::HWND h = chooser->GetHWND();
    const win::RECT r = WindowsTestEnv::RectOf(h), o = WindowsTestEnv::RectOf(owner.hwnd);
    EXPECT_EQ(r.left, o.left + 200);
    EXPECT_EQ(r.top, o.top + 65);
    EXPECT_EQ(r.right - r.left, 270);
    EXPECT_EQ(r.bottom - r.top, 122);
    dui::CPaintManagerUI* pm = chooser->GetPaintManager();
    std::vector<dui::CControlUI*> buttons;
    for (int tag = 1; tag <= 6; ++tag) {
        dui::CControlUI* found = nullptr;
        auto* ctn = static_cast<dui::CContainerUI*>(pm->FindControl(L"browserCtn"));
        ASSERT_NE(ctn, nullptr);
        for (int row = 0; row < ctn->GetCount(); ++row) {
            auto* grid = dynamic_cast<dui::CContainerUI*>(ctn->GetItemAt(row));
            for (int cell = 0; grid != nullptr && cell < grid->GetCount(); ++cell) {
                auto* c = static_cast<dui::CContainerUI*>(grid->GetItemAt(cell));
                if (c->GetItemAt(0)->GetTag() == static_cast<dui::UINT_PTR>(tag)) {
                    found = c->GetItemAt(0);
                    EXPECT_EQ(c->GetItemAt(1)->GetText(), names[tag]);
                    EXPECT_GT(PixelsOtherThan(h, c->GetItemAt(1), kWhite), 0) << tag;  // the name is drawn
                }
            }
        }
        ASSERT_NE(found, nullptr) << tag;
        EXPECT_GT(PixelsOtherThan(h, found, kWhite), 200) << tag;  // the icon is drawn
        buttons.push_back(found);
    }
    EXPECT_EQ(buttons[0]->GetPos().top, buttons[4]->GetPos().top);
    EXPECT_GT(buttons[5]->GetPos().top, buttons[0]->GetPos().top);
    // The panel's own background, between and beside the cells and below the last row.
    for (const win::POINT p : {win::POINT{4, 4}, win::POINT{265, 60}, win::POINT{150, 100}, win::POINT{4, 117}})
        EXPECT_EQ(PixelAt(h, p.x, p.y), kWhite) << p.x << "," << p.y;
    win::DestroyWindow(chooser->GetHWND());
    win::DestroyWindow(owner.hwnd);
    for (win::HICON icon : icons) win::DestroyIcon(icon);
}

}  // namespace
