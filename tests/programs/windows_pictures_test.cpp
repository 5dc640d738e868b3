// Pictures of this layer's windows as a user sees them: the tray menu with its help
// submenu open, the item menu, guide step 0 beside the box, two memos, the about
// window and the browser chooser.
#include <gtest/gtest.h>

#include "platform/toolkit/list.h"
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
    win::DestroyWindow(chooser->GetHWND());
    win::DestroyWindow(owner.hwnd);
    for (win::HICON icon : icons) win::DestroyIcon(icon);
}

}  // namespace
