// Pictures of this layer's windows as a user sees them: the tray menu with its help
// submenu open, the item menu, guide step 0 beside the box, two memos, the about
// window and the browser chooser.
#include <gtest/gtest.h>

#include <cstdlib>


#include "platform/toolkit/container.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "tests/support/reference_picture.h"
#include "tests/support/shown_text.h"
#include "tests/support/temp_dir.h"
#include "query/memo_opener.h"
#include "tests/programs/windows_test_env.h"
#include "ui/about_wnd.h"
#include "ui/browser_panel_wnd.h"
#include "ui/menu_wnd.h"
#include "ui/shadow_wnd.h"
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
    CTrayMenuWnd* help = menu->GetOpenSubmenu();
    const win::RECT both = WindowsTestEnv::Union(WindowsTestEnv::RectOf(menus[0]), WindowsTestEnv::RectOf(help->GetHWND()));
    EXPECT_TRUE(kelo_test::LooksLikeReference(WindowsTestEnv::Capture("tray_menu.png", both)));
    // The commands of a user not signed in, each its name in its row, the row under
    // the pointer lit; the help submenu beside that row with its two commands.
    const struct {
        CTrayMenuWnd* menu;
        std::vector<std::wstring> names;
    } menusShown[] = {{menu, {L"登录/注册", L"用户面板", L"帮助", L"设置", L"关于柯洛", L"退出"}},
                      {help, {L"帮助指南", L"反馈"}}};
    for (const auto& m : menusShown) {
        dui::CListUI* list = m.menu->GetList();
        ASSERT_EQ(list->GetCount(), static_cast<int>(m.names.size()));
        for (int i = 0; i < list->GetCount(); ++i) {
            dui::CControlUI* rowShown = list->GetItemAt(i);
            dui::CControlUI* name = m.menu->GetPaintManager()->FindSubControlByName(rowShown, L"nameLbl");
            EXPECT_TRUE(kelo_test::ShowsText(m.menu->GetHWND(), name, m.names[i], 0xFF000000)) << i;
            const win::RECT& pos = rowShown->GetPos();
            const std::uint32_t lit = m.menu == menu && i == 2 ? 0xE9F5FF : kWhite;
            EXPECT_EQ(PixelAt(m.menu->GetHWND(), pos.right - 3, (pos.top + pos.bottom) / 2), lit) << i;
        }
    }
    const win::RECT top = WindowsTestEnv::RectOf(menus[0]), beside = WindowsTestEnv::RectOf(help->GetHWND());
    win::RECT helpRow = menu->GetList()->GetItemAt(2)->GetPos();
    win::ClientToScreen(menus[0], reinterpret_cast<win::POINT*>(&helpRow));
    win::RECT firstHelpRow = help->GetList()->GetItemAt(0)->GetPos();
    win::ClientToScreen(help->GetHWND(), reinterpret_cast<win::POINT*>(&firstHelpRow));
    EXPECT_EQ(beside.left, top.right + 1);
    EXPECT_EQ(firstHelpRow.top, helpRow.top);
    EXPECT_EQ(beside.right - beside.left, top.right - top.left);
}

TEST(WindowsPictures, TheItemMenu) {
    WindowsTestEnv w;
    auto* menu = new CMenuWnd(w.box().GetList(), 600, 600);
    win::HWND hwnd = menu->Create(nullptr, L"menu", 0x86C80000, 0x180, 0, 0, 0, 0);
    menu->ShowWindow(true, true);
    w.t().Pump();
    EXPECT_TRUE(kelo_test::LooksLikeReference(WindowsTestEnv::Capture("item_menu.png", WindowsTestEnv::RectOf(hwnd))));
    // The menu stands at the point it was made for, with its three commands, each
    // showing its text on the menu's own background.
    const win::RECT r = WindowsTestEnv::RectOf(hwnd);
    EXPECT_TRUE(r.left <= 600 && r.right > 600 && r.top <= 600 && r.bottom > 600);
    EXPECT_LE(600 - r.left, 8);
    EXPECT_LE(600 - r.top, 8);
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } commands[] = {{L"menu_Modify", L"  修  改"}, {L"menu_AddToList", L"加入使用"}, {L"menu_Delete", L"  删  除"}};
    int lastTop = -1;
    for (const auto& item : commands) {
        auto* control = dynamic_cast<dui::CContainerUI*>(menu->GetPaintManager()->FindControl(item.name));
        ASSERT_NE(control, nullptr) << item.name;
        EXPECT_TRUE(control->IsVisible()) << item.name;
        const win::RECT& pos = control->GetPos();
        EXPECT_EQ(pos.bottom - pos.top, 22) << item.name;
        EXPECT_GT(pos.top, lastTop) << item.name;  // one below the other, in this order
        lastTop = pos.top;
        EXPECT_EQ(PixelAt(hwnd, pos.left + 1, pos.top + 1), kWhite) << item.name;
        ASSERT_EQ(control->GetCount(), 1) << item.name;
        EXPECT_TRUE(kelo_test::ShowsText(hwnd, control->GetItemAt(0), item.text, 0xFF000000)) << item.name;
    }
    win::DestroyWindow(hwnd);  // before its owner goes
}

TEST(WindowsPictures, GuideStepZeroBesideTheBox) {
    WindowsTestEnv w;
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.t().Pump();
    CGuidePrompt* step = w.app().guidePrompts[0]->prompt;
    ASSERT_TRUE(step->IsPromptOpen());
    const win::RECT both =
        WindowsTestEnv::Union(WindowsTestEnv::RectOf(w.box().GetHWND()), WindowsTestEnv::RectOf(step->GetPromptHwnd()));
    EXPECT_TRUE(kelo_test::LooksLikeReference(WindowsTestEnv::Capture("guide_step0.png", both)));
    // The bubble that says where the panel opens (its picture is the prompt's shadow,
    // drawn around it) at its size, just right of the box and a little below its top;
    // its words and its pointer show in the reference.
    const win::HWND promptHwnd = step->GetPromptHwnd();
    auto* promptWnd = ObjectOf<CGuideWnd>(promptHwnd);
    ASSERT_TRUE(promptWnd != nullptr && promptWnd->GetShadow() != nullptr);
    const win::HWND prompt = promptWnd->GetShadow()->GetHWND();
    const win::RECT box = WindowsTestEnv::RectOf(w.box().GetHWND()), p = WindowsTestEnv::RectOf(promptHwnd);
    const win::RECT r = WindowsTestEnv::RectOf(prompt);
    EXPECT_EQ(p.left, box.right + 8);
    EXPECT_EQ(p.top, box.top + 20);
    EXPECT_EQ(p.left - r.left, r.right - p.right);
    EXPECT_EQ(p.top - r.top, r.bottom - p.bottom);
    EXPECT_EQ(r.right - r.left, 268);
    EXPECT_EQ(r.bottom - r.top, 99);
}

TEST(WindowsPictures, TwoMemos) {
    WindowsTestEnv w;
    ASSERT_TRUE(OpenMemoWithText(&w.app(), L"买牛奶\n周五交报告"));
    ASSERT_TRUE(OpenMemoWithText(&w.app(), L"kelo: double Alt opens the box"));
    w.t().Pump();
    const auto& list = w.memos().List();
    ASSERT_EQ(list.size(), 2u);
    const win::RECT both =
        WindowsTestEnv::Union(WindowsTestEnv::RectOf(list[0]->GetHWND()), WindowsTestEnv::RectOf(list[1]->GetHWND()));
    EXPECT_TRUE(kelo_test::LooksLikeReference(WindowsTestEnv::Capture("memos.png", both)));
    // Side by side, the newer one left of the older; each a pale yellow note with a
    // darker band on top and its own text in it.
    const win::RECT first = WindowsTestEnv::RectOf(list[0]->GetHWND()), second = WindowsTestEnv::RectOf(list[1]->GetHWND());
    EXPECT_EQ(first.top, second.top);
    EXPECT_EQ(second.left, first.left - 200);
    const wchar_t* texts[] = {L"买牛奶\n周五交报告", L"kelo: double Alt opens the box"};
    for (int i = 0; i < 2; ++i) {
        CMemoWnd* memo = list[i];
        const win::HWND h = memo->GetHWND();
        const win::RECT r = WindowsTestEnv::RectOf(h);
        EXPECT_EQ(r.right - r.left, 181) << i;
        EXPECT_EQ(PixelAt(h, 90, 12), 0xF8F7B6u) << i;
        EXPECT_EQ(PixelAt(h, r.right - r.left - 8, r.bottom - r.top - 8), 0xFCFBB2u) << i;
        // The text field keeps no caret for this check: the keyboard goes elsewhere.
        memo->GetPaintManager()->SetFocus(nullptr);
        dui::CControlUI* edit = memo->GetEdit();
        const win::RECT& e = edit->GetPos();
        kelo_test::TextPlace place;
        place.rect = {e.left + 2, e.top + 2, e.right - 2, e.bottom - 2};
        place.font = 0;
        place.style = dui::kTextWordBreak;
        EXPECT_TRUE(kelo_test::ShowsText(h, edit, texts[i], 0xFF000000, place)) << i;
    }
}

TEST(WindowsPictures, TheAboutWindow) {
    WindowsTestEnv w;
    auto* about = new CAboutWnd;
    about->SetApp(&w.app());
    win::HWND hwnd = about->Create(nullptr, L"aboutWnd", 0x10CF0000, 0x100, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                   win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    about->ShowWindow(true, false);
    w.t().Pump();
    EXPECT_TRUE(kelo_test::LooksLikeReference(WindowsTestEnv::Capture("about.png", WindowsTestEnv::RectOf(hwnd))));
    // A white window of 400 x 300 with its title, the logo, one row with the
    // product's name, the version and its edition mark and the link to the site
    // (a link's blue), and the line on how to call the box, pale, below it.
    const win::RECT r = WindowsTestEnv::RectOf(hwnd);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_EQ(PixelAt(hwnd, 380, 150), kWhite);
    dui::CPaintManagerUI* pm = about->GetPaintManager();
    dui::CControlUI* version = pm->FindControl(L"aboutLabel");
    ASSERT_NE(version, nullptr);
    auto* row = dynamic_cast<dui::CContainerUI*>(version->GetParent());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetCount(), 3);
    auto* root = dynamic_cast<dui::CContainerUI*>(pm->GetRoot());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetCount(), 4);
    auto* titleRow = dynamic_cast<dui::CContainerUI*>(root->GetItemAt(0));
    auto* lineRow = dynamic_cast<dui::CContainerUI*>(root->GetItemAt(3));
    ASSERT_TRUE(titleRow != nullptr && titleRow->GetCount() == 2 && lineRow != nullptr && lineRow->GetCount() == 1);
    const struct {
        const char* what;
        dui::CControlUI* control;
        const wchar_t* text;
        std::uint32_t colour;
    } texts[] = {
        {"the title", titleRow->GetItemAt(1), L"关于", 0xFF000000},
        {"the name", row->GetItemAt(0), L"柯洛", 0xFF333333},
        {"the version", version, L"0.8.1.1051 K", 0xFF333333},
        {"the link", row->GetItemAt(2), L"访问官网", 0xFF0000CC},
        {"the line below", lineRow->GetItemAt(0), L"柯洛 · 按两下 Alt 键即可随时唤出搜索框", 0xFFCCCCCC},
    };
    for (const auto& t : texts) EXPECT_TRUE(kelo_test::ShowsText(hwnd, t.control, t.text, t.colour)) << t.what;
    // The name, the version and the link one after the other on one line, below the
    // logo and about the middle of the window.
    const win::RECT& name = row->GetItemAt(0)->GetPos();
    const win::RECT& link = row->GetItemAt(2)->GetPos();
    EXPECT_EQ(name.top, version->GetPos().top);
    EXPECT_EQ(link.top, version->GetPos().top);
    EXPECT_LE(name.right, version->GetPos().left);
    EXPECT_LE(version->GetPos().right, link.left);
    EXPECT_GE(name.top, 120);
    EXPECT_LT(std::abs((name.left + link.right) / 2 - 200), 40);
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
    EXPECT_TRUE(
        kelo_test::LooksLikeReference(WindowsTestEnv::Capture("browser_chooser.png", WindowsTestEnv::RectOf(chooser->GetHWND()))));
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
                    // The name drawn in black under its icon.
                    EXPECT_TRUE(kelo_test::ShowsText(h, c->GetItemAt(1), names[tag], 0xFF000000)) << tag;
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
