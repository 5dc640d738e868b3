// The tray menu: its description grammar, its placement on the monitor, and the real
// menu opened from the tray icon, hovered, clicked and left on the headless desktop.
#include <gtest/gtest.h>

#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/input.h"
#include "tests/programs/windows_test_env.h"
#include "platform/toolkit/container.h"
#include "ui/box_openers.h"
#include "ui/tray_menu.h"

namespace {

// Flattens a parsed tree into one string so that a single comparison covers labels, ids, icons,
// order and nesting, as in "B=2{C=3}". The braces depend on hasSubmenu rather than on the
// submenu's size, so an item with an empty submenu would still show as "{}".
std::wstring Shape(const std::vector<TrayMenuItem>& items) {
    std::wstring out;
    for (const TrayMenuItem& i : items) {
        if (!out.empty()) out += L",";
        out += i.label + L"=" + std::to_wstring(i.id);
        if (!i.icon.empty()) out += L"(" + i.icon + L")";
        if (i.hasSubmenu) out += L"{" + Shape(i.submenu) + L"}";
    }
    return out;
}

TEST(TrayMenuParse, Descriptions) {
    // 129 characters is the longest label that comes through whole. The case with "xyz" appended
    // must yield these same 129.
    const std::wstring long129(129, L'长');
    const struct {
        std::wstring text;
        bool ok;
        std::wstring shape;
    } cases[] = {
        {L"{[A]=1,[B]={[C]=3}2}", true, L"A=1,B=2{C=3}"},
        {L"{[帮助]={[帮助指南]=21,[反馈]=22}2}", true, L"帮助=2{帮助指南=21,反馈=22}"},
        {L"{[A]1,[B]=2}", true, L"B=2"},                       // no "=": A is dropped
        {L"{[A]=1(skin\\a.png),[B]=x}", true, L"A=1(skin\\a.png),B=0"},
        {L"{[A]=1,[B]", false, L"A=1"},                        // ends in a label
        {L"{[A]=1,[B]=2", false, L"A=1"},                      // ends in an id
        {L"{[A]=1,[B]={[C]=3", false, L"A=1"},                 // a submenu never closed
        {L"{[" + long129 + L"]=7}", true, long129 + L"=7"},
        {L"{[" + long129 + L"xyz]=7}", true, long129 + L"=7"},  // cut at the limit
        {L"{[say \"<b>&amp;\"]=5}", true, L"say \"<b>&amp;\"=5"},
        {L"", true, L""},
    };
    // The items are compared even when parsing returns false, because what was finished before the
    // break is kept: "{[A]=1,[B]=2" fails but still leaves A=1, and the unfinished B is not added.
    for (const auto& c : cases) {
        std::vector<TrayMenuItem> items;
        EXPECT_EQ(CTrayMenuWnd::ParseItems(c.text, items), c.ok) << c.text;
        EXPECT_EQ(Shape(items), c.shape) << c.text;
    }
}

// The user's name goes into the description: whatever it holds, the menu keeps its
// seven items and no name adds a command.
TEST(TrayMenuParse, AUserNameAddsNoItems) {
    // The names try the grammar's own characters: brackets, "=", commas, braces and an icon in
    // parentheses. The last one, 300 characters long, tests the length limit instead.
    for (const std::wstring& name : std::vector<std::wstring>{L"alice", L"x]=4", L"a,[b]=4", L"{evil}(skin\\x)", std::wstring(300, L'n')}) {
        const std::wstring d = L"{[" + MenuSafeLabel(name) +
                               L"]=8(skin\\zq_menu_user.png),[注销用户]=7,[用户面板]=5,[帮助]={[帮助指南]=21,[反馈]=22}2,"
                               L"[设置]=3(skin\\zq_menu_setting.png),[关于柯洛]=23,[退出]=4}";
        std::vector<TrayMenuItem> items;
        // These two checks have to stop the test, since items[0] and items[6] are read below.
        ASSERT_TRUE(CTrayMenuWnd::ParseItems(d, items)) << name;
        ASSERT_EQ(items.size(), 7u) << name;
        // The user's row must keep id 8 and the last row id 4. Together with the count, this shows
        // that the name neither replaced its own id nor pushed the later items along.
        EXPECT_EQ(items[0].id, 8);
        EXPECT_LE(items[0].label.size(), kMenuTextLimit);
        EXPECT_EQ(items[6].id, 4);
    }
    // The characters that carry meaning in a description are dropped and the rest is kept in
    // order.
    EXPECT_EQ(MenuSafeLabel(L"x]=4"), L"x4");
}

TEST(TrayMenuPlace, TopMenusAndSubmenusOnTheMonitor) {
    // The expected rectangles follow from a width of 120 and 26 per row. Seven rows are 182 high,
    // so a menu at y 980 would reach 1162, past 1080, and ends at 980 instead, starting at 798.
    const win::RECT monitor{0, 0, 1920, 1080};
    // Row 3 of this parent starts at 500 + 3 * 26 = 578, and its submenu at 1120 + 1 = 1121. For
    // row 6 with 30 items, 780 high, the bottom is the row's own, 682, so the top becomes -98: it
    // is not held to the monitor's edge.
    const win::RECT parent{1000, 500, 1120, 682};
    // A submenu to the right would span 1911 to 2031, past 1920, so it ends at 1790 - 1 = 1789.
    const win::RECT nearRight{1790, 500, 1910, 682};
    const struct {
        const char* what;
        bool submenu;
        int index;
        const win::RECT* parent;
        win::POINT cursor;
        size_t count;
        win::RECT expected;
    } cases[] = {
        {"top menu with room", false, -1, nullptr, {100, 100}, 7, {100, 100, 220, 282}},
        {"7 items 100 px above the bottom open upwards", false, -1, nullptr, {500, 980}, 7, {500, 798, 620, 980}},
        {"past the right edge opens left of the point", false, -1, nullptr, {1900, 100}, 2, {1780, 100, 1900, 152}},
        {"submenu beside its row", true, 3, &parent, {0, 0}, 2, {1121, 578, 1241, 630}},
        {"submenu past the right edge: left of its parent, 1 px apart", true, 3, &nearRight, {0, 0}, 2,
         {1669, 578, 1789, 630}},
        {"submenu past the bottom ends on its row's bottom", true, 6, &parent, {0, 0}, 30, {1121, -98, 1241, 682}},
    };
    for (const auto& c : cases) {
        const win::RECT r = CTrayMenuWnd::PlaceRect(c.submenu, c.index, c.parent, c.cursor, c.count, monitor);
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
}

class TrayMenuTest : public ::testing::Test {
protected:
    // The cursor is moved first because the menu opens where it stands. The result is null when no
    // menu appeared, so callers check it before using the rows.
    win::HWND OpenMenu(win::POINT at = {1500, 700}) {
        win::SetCursorPos(at.x, at.y);
        win::SendMessageW(w.box().GetHWND(), UM_TRAY_NOTIFY, 128, win::WM_RBUTTONDOWN);
        w.t().Pump();
        const auto menus = WindowsOfClass(L"TrayMenu");
        return menus.empty() ? nullptr : menus.front();
    }
    static CTrayMenuWnd* MenuOf(win::HWND h) {
        return ObjectOf<CTrayMenuWnd>(h);
    }
    // The screen centre of row i of the menu.
    static win::POINT RowCentre(win::HWND h, int i) {
        // Row positions are relative to the menu's window, while the mouse functions take screen
        // coordinates, hence the conversion. The row must exist.
        const win::RECT& r = MenuOf(h)->GetList()->GetItemAt(i)->GetPos();
        win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        win::ClientToScreen(h, &p);
        return p;
    }
    void Hover(win::POINT p) {
        // Pumping here lets the menu react to the move before the caller looks at its submenu.
        win::headless::MouseMove(p.x, p.y);
        w.t().Pump();
    }

    WindowsTestEnv w;
};

TEST_F(TrayMenuTest, TheTrayMenuOpensAtTheCursorWithItsSevenRows) {
    win::HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    const win::RECT r = WindowsTestEnv::RectOf(menu);
    EXPECT_EQ(r.left, 1500);
    EXPECT_EQ(r.top, 700);
    EXPECT_EQ(r.right - r.left, 120);
    // Six rows of 26.
    EXPECT_EQ(r.bottom - r.top, 156);
    EXPECT_EQ(MenuOf(menu)->GetList()->GetCount(), 6);  // nobody is logged in
    EXPECT_EQ(win::GetFocus(), menu);
    // A second right click while it is open opens no second menu.
    OpenMenu();
    EXPECT_EQ(WindowsOfClass(L"TrayMenu").size(), 1u);
}

TEST_F(TrayMenuTest, HoveringHelpOpensItsSubmenuAndAnotherRowClosesIt) {
    win::HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // Row numbers in these tests count from 0 in the six-row menu shown without a login; a user's
    // row would shift them.
    Hover(RowCentre(menu, 2));  // 帮助
    CTrayMenuWnd* sub = MenuOf(menu)->GetOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    const win::RECT mr = WindowsTestEnv::RectOf(menu), sr = WindowsTestEnv::RectOf(sub->GetHWND());
    EXPECT_EQ(sr.left, mr.right + 1);
    EXPECT_EQ(sr.top, mr.top + 2 * 26);
    EXPECT_EQ(sr.bottom - sr.top, 52);
    // Into the submenu: both stay open.
    Hover({sr.left + 30, sr.top + 13});
    EXPECT_EQ(MenuOf(menu)->GetOpenSubmenu(), sub);
    // Back over another row of the menu: the submenu closes.
    Hover(RowCentre(menu, 4));
    // A submenu is a TrayMenu window too, so a count of one means that only the top menu is left.
    // From here on sub must not be used.
    EXPECT_TRUE(w.t().PumpUntil([&] { return WindowsOfClass(L"TrayMenu").size() == 1; }));
    EXPECT_EQ(MenuOf(menu)->GetOpenSubmenu(), nullptr);
}

TEST_F(TrayMenuTest, AClickOnHelpItselfKeepsTheMenuOpen) {
    win::HWND menu = OpenMenu();
    // The point is worked out while the menu is open, since it is read from the live row.
    const win::POINT help = RowCentre(menu, 2);
    w.t().ClickAt(help.x, help.y);
    w.t().Pump();
    EXPECT_TRUE(win::IsWindow(menu));
}

TEST_F(TrayMenuTest, AClickElsewhereClosesTheMenuAndItsSubmenu) {
    win::HWND other = MakeOtherWindow(200, 200);
    win::HWND menu = OpenMenu();
    Hover(RowCentre(menu, 2));
    ASSERT_NE(MenuOf(menu)->GetOpenSubmenu(), nullptr);
    EXPECT_EQ(win::GetFocus(), menu);  // the submenu did not take it
    w.t().ClickAt(300, 300);
    // Both menus share the class, so an empty result covers the submenu as well.
    EXPECT_TRUE(w.t().PumpUntil([] { return WindowsOfClass(L"TrayMenu").empty(); }));
    win::DestroyWindow(other);
}

TEST_F(TrayMenuTest, TheAboutItemOpensTheAboutWindowAndCloses) {
    win::HWND menu = OpenMenu();
    const win::POINT about = RowCentre(menu, 4);
    w.t().ClickAt(about.x, about.y);
    EXPECT_TRUE(w.t().PumpUntil([] { return WindowsOfClass(L"TrayMenu").empty(); }));
    const auto abouts = WindowsOfClass(L"About");
    ASSERT_EQ(abouts.size(), 1u);
    // The cast leaves a null pointer null, so the check below still catches a missing label.
    auto* label = static_cast<dui::CLabelUI*>(
        ObjectOf<dui::WindowImplBase>(abouts[0])->GetPaintManager()->FindControl(L"aboutLabel"));
    ASSERT_NE(label, nullptr);
    // This text has to change together with the version the About window shows.
    EXPECT_EQ(label->GetText(), L"0.8.1.1051 K");
    win::DestroyWindow(abouts[0]);
}

TEST_F(TrayMenuTest, TheExitItemEndsTheProgram) {
    win::HWND menu = OpenMenu();
    const win::POINT exit = RowCentre(menu, 5);
    win::headless::Click(exit.x, exit.y);
    bool quit = false;
    // The quit is remembered once a Pump reports it, and the short circuit then keeps the loop
    // from pumping again.
    EXPECT_TRUE(w.t().PumpUntil([&] { return (quit = quit || w.t().Pump()); }));
    EXPECT_FALSE(win::IsWindow(w.box().GetHWND()));
}

}  // namespace

namespace {

// Rows are controls with their texts set, so a label of any length or characters is
// shown as it stands and every item gets its row.
TEST_F(TrayMenuTest, LabelsWithMarkupCharactersOrAtTheLimitKeepTheirRows) {
    const std::wstring long129(129, L'长');
    const std::wstring description = L"{[a \"quoted\" <b>&amp; label]=1,[" + long129 + L"]=2,[plain]=3}";
    // Opened directly rather than through the tray icon, so that the test can supply its own
    // description.
    win::HWND menu = GetBoxOpeners().trayMenu->Open(&w.box(), &w.app(), description, {400, 400});
    ASSERT_NE(menu, nullptr);
    w.t().Pump();
    dui::CListUI* list = MenuOf(menu)->GetList();
    ASSERT_EQ(list->GetCount(), 3);
    const std::wstring expected[] = {L"a \"quoted\" <b>&amp; label", long129, L"plain"};
    for (int i = 0; i < 3; ++i) {
        // The search by name needs the row as a container, and it starts from the row because each
        // row has its own nameLbl.
        auto* row = static_cast<dui::CContainerUI*>(list->GetItemAt(i)->GetInterface(L"Container"));
        dui::CControlUI* name = MenuOf(menu)->GetPaintManager()->FindSubControlByName(row, L"nameLbl");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetText(), expected[i]);
        // A row's tag holds its item's id; the ids here are 1, 2 and 3, hence i + 1.
        EXPECT_EQ(list->GetItemAt(i)->GetTag(), static_cast<dui::UINT_PTR>(i + 1));
    }
    win::DestroyWindow(menu);
}

}  // namespace
