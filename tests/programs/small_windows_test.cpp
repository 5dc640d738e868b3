// The item menu, the browser chooser and the about window: where they open, what they
// tell their owners, and how they close.
#include <gtest/gtest.h>

#include "platform/toolkit/button.h"
#include "platform/toolkit/list.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/shell.h"
#include "tests/programs/windows_test_env.h"
#include "ui/about_wnd.h"
#include "ui/browser_panel_wnd.h"
#include "ui/menu_wnd.h"

namespace {

// PlaceRect and ShrinkRect take plain numbers and need no window, so the edges of the work area
// can be tested exactly, here with a menu 100 wide and 73 high.
TEST(ItemMenuPlace, KeptInsideTheWorkArea) {
    const win::RECT work{0, 0, 1920, 1040};
    const struct {
        const char* what;
        int x, y;
        win::RECT expected;
    } cases[] = {
        {"with room", 300, 300, {298, 300, 398, 373}},
        {"40 px above the bottom: bottom on the work area's", 300, 1000, {298, 967, 398, 1040}},
        {"50 px left of the right edge: right edge on it", 1870, 300, {1820, 300, 1920, 373}},
    };
    for (const auto& c : cases) {
        // The left edge goes 2 pixels left of the point asked for, and the top stays on it. From y
        // 1000 the bottom would be 1073, past 1040, so the top becomes 1040 - 73 = 967. From x
        // 1870 the right edge would be 1968, so the left becomes 1920 - 100 = 1820.
        const win::RECT r = CMenuWnd::PlaceRect(c.x, c.y, 100, 73, work);
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
    // One entry less: at the bottom while the top is where it was asked, else at the top.
    EXPECT_EQ(CMenuWnd::ShrinkRect({298, 300, 398, 373}, 300).bottom, 351);
    // An entry is 22 pixels high. A top of 967 differs from the 1000 asked for, so the menu had
    // been moved up: its bottom stays and its top drops to 989. The menu above still had its top
    // at 300, so there the bottom rose from 373 to 351.
    const win::RECT movedUp = CMenuWnd::ShrinkRect({298, 967, 398, 1040}, 1000);
    EXPECT_EQ(movedUp.top, 989);
    EXPECT_EQ(movedUp.bottom, 1040);
}

// Keeps, in order of arrival, the menu notifications sent in the owner's name. Others passing
// through the same paint manager are left out, so whole sequences can be compared.
class Recorder : public dui::INotifyUI {
public:
    explicit Recorder(dui::CControlUI* owner) : owner_(owner) {}
    void Notify(dui::TNotifyUI& msg) override {
        if (msg.pSender == owner_ && msg.sType.compare(0, 5, L"menu_") == 0) seen.push_back(msg.sType);
    }
    std::vector<std::wstring> seen;

private:
    // Compared with the sender but not dereferenced.
    dui::CControlUI* owner_;
};

TEST(ItemMenu, TellsItsOwnerAndShrinksKeepingItsBottom) {
    WindowsTestEnv w;
    dui::CControlUI* owner = w.box().GetList();
    Recorder recorder(owner);
    // Registered before the menu exists, because menu_create is already expected when Create
    // returns.
    w.box().GetPaintManager()->AddNotifier(&recorder);
    auto* menu = new CMenuWnd(owner, 300, 1000);
    // The zeros give no place or size. The menu works them out from the point passed to its
    // constructor: at y 1000 its 73 pixels do not fit above 1040, so it sits on the bottom edge.
    win::HWND hwnd = menu->Create(nullptr, L"menu", 0x86C80000, 0x180, 0, 0, 0, 0);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(recorder.seen, std::vector<std::wstring>{L"menu_create"});
    win::RECT r = WindowsTestEnv::RectOf(hwnd);
    EXPECT_EQ(r.bottom, 1040);
    EXPECT_EQ(r.bottom - r.top, 73);
    // Removing one entry takes the height from 73 to 51. As the menu was moved up when it opened,
    // the bottom stays at 1040 and the top comes down.
    menu->RemoveItem(menu->GetPaintManager()->FindControl(L"menu_AddToList"));
    // Read again because the top has moved, and the click below adds the entry's position to this
    // corner.
    r = WindowsTestEnv::RectOf(hwnd);
    EXPECT_EQ(r.bottom, 1040);
    EXPECT_EQ(r.bottom - r.top, 51);
    menu->ShowWindow(true, true);
    w.t().Pump();
    // A click on "删除" tells the owner once, then the menu closes and says so.
    dui::CControlUI* del = menu->GetPaintManager()->FindControl(L"menu_Delete");
    const win::RECT& d = del->GetPos();
    w.t().ClickAt(r.left + (d.left + d.right) / 2, r.top + (d.top + d.bottom) / 2);
    // From here on only the handle is used, not the menu object, since the click closes the
    // window.
    EXPECT_TRUE(w.t().PumpUntil([&] { return !win::IsWindow(hwnd); }));
    EXPECT_EQ(recorder.seen, (std::vector<std::wstring>{L"menu_create", L"menu_Delete", L"menu_destroy"}));
    // The recorder is destroyed before w, being declared after it, so it has to be taken off the
    // paint manager first.
    w.box().GetPaintManager()->RemoveNotifier(&recorder);
}

TEST(ItemMenu, LosingTheFocusOnlyCloses) {
    WindowsTestEnv w;
    dui::CControlUI* owner = w.box().GetList();
    Recorder recorder(owner);
    w.box().GetPaintManager()->AddNotifier(&recorder);
    // Gives the click at 50, 50 another window to land on, well away from the menu at 300, 300.
    win::HWND other = MakeOtherWindow(0, 0);
    auto* menu = new CMenuWnd(owner, 300, 300);
    win::HWND hwnd = menu->Create(nullptr, L"menu", 0x86C80000, 0x180, 0, 0, 0, 0);
    menu->ShowWindow(true, true);
    w.t().Pump();
    w.t().ClickAt(50, 50);
    EXPECT_TRUE(w.t().PumpUntil([&] { return !win::IsWindow(hwnd); }));
    // No entry's name appears between the two: closing by loss of focus must not look like a
    // choice.
    EXPECT_EQ(recorder.seen, (std::vector<std::wstring>{L"menu_create", L"menu_destroy"}));
    w.box().GetPaintManager()->RemoveNotifier(&recorder);
    win::DestroyWindow(other);
}

// Row 0 is the browser in use and gets no button; the others stand five to a line. The height is
// 12 plus 55 for each line begun: 6 rows leave 5 buttons and 67, 7 rows leave 6 buttons and 122,
// 12 rows leave 11 buttons and 177.
TEST(BrowserChooser, HeightByRows) {
    const struct {
        size_t rows;
        int height;
    } cases[] = {{1, 12}, {2, 67}, {6, 67}, {7, 122}, {11, 122}, {12, 177}};
    for (const auto& c : cases) EXPECT_EQ(CBrowserPanelWnd::HeightFor(c.rows), c.height) << c.rows;
}

// Plays the window that opens the chooser: it supplies a real window to be placed against and
// keeps each row reported back. It owns that window and destroys it at the end of the test.
class OwnerStandIn : public IBrowserChooserOwner {
public:
    OwnerStandIn() : hwnd_(MakeOtherWindow(300, 200)) {}
    ~OwnerStandIn() override { win::DestroyWindow(hwnd_); }
    win::HWND GetChooserOwnerHwnd() const override { return hwnd_; }
    void OnBrowserChosen(int row) override { chosen.push_back(row); }
    std::vector<int> chosen;

private:
    win::HWND hwnd_;
};

// Makes n rows whose names carry their row number, starting with row 0 for the browser in use.
ResultList Browsers(int n) {
    ResultList rows;
    for (int i = 0; i < n; ++i) rows.emplace_back(L"浏览器" + std::to_wstring(i), L"", L"", 0);
    return rows;
}

// Fill comes before Place because the height depends on the number of rows, and the window is
// shown once it has its final place. The chooser is given the owner's address, so the owner must
// outlive it.
CBrowserPanelWnd* OpenChooser(OwnerStandIn& owner, int rows) {
    auto* chooser = new CBrowserPanelWnd(&owner);
    chooser->Create(owner.GetChooserOwnerHwnd(), L"browsers", 0x86C80000, 0x180, 0, 0, 0, 0);
    chooser->Fill(Browsers(rows));
    chooser->Place();
    chooser->ShowWindow(true, true);
    return chooser;
}

TEST(BrowserChooser, TheFirstCellChoosesRowOneAndTheChooserCloses) {
    WindowsTestEnv w;
    OwnerStandIn owner;
    CBrowserPanelWnd* chooser = OpenChooser(owner, 7);
    win::HWND hwnd = chooser->GetHWND();
    w.t().Pump();
    const win::RECT r = WindowsTestEnv::RectOf(hwnd);
    // The chooser opens 200 to the right of and 65 below the corner of its owner, which stands at
    // 300, 200.
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 265);
    EXPECT_EQ(r.right - r.left, 270);
    EXPECT_EQ(r.bottom - r.top, 122);
    // The first button holds tag 1.
    std::vector<dui::CControlUI*> buttons;
    // Uses the search as a walk: the callback returns null for every control, so nothing ends the
    // search early, and it collects the buttons on the way. It captures nothing, so the vector
    // comes in through data.
    chooser->GetPaintManager()->GetRoot()->FindControl(
        [](dui::CControlUI* c, dui::LPVOID data) -> dui::CControlUI* {
            if (std::wstring(c->GetClass()) == L"ButtonUI")
                static_cast<std::vector<dui::CControlUI*>*>(data)->push_back(c);
            return nullptr;
        },
        &buttons, dui::UIFIND_ALL);
    // Seven rows less row 0 leave six buttons.
    ASSERT_EQ(buttons.size(), 6u);
    dui::CControlUI* first = buttons[0];
    EXPECT_EQ(first->GetTag(), 1u);
    const win::RECT& b = first->GetPos();
    w.t().ClickAt(r.left + (b.left + b.right) / 2, r.top + (b.top + b.bottom) / 2);
    EXPECT_TRUE(w.t().PumpUntil([&] { return !win::IsWindow(hwnd); }));
    // The tag is the row number reported to the owner, so the first button gives 1 and not 0.
    EXPECT_EQ(owner.chosen, std::vector<int>{1});
}

// The chooser has a border of its own, and the browser in use (row 0's) is marked
// among the browsers it offers.
TEST(BrowserChooser, TheBrowserInUseIsMarked) {
    WindowsTestEnv w;
    OwnerStandIn owner;
    ResultList rows;
    // Rows 0 and 2 share a path but not a name, so the mark must come from comparing paths, and it
    // belongs on the button with tag 2.
    const wchar_t* paths[] = {L"c:\\b\\two.exe", L"c:\\b\\one.exe", L"c:\\b\\two.exe", L"c:\\b\\three.exe"};
    for (int i = 0; i < 4; ++i) rows.emplace_back(L"浏览器" + std::to_wstring(i), paths[i], L"", 0);
    auto* chooser = new CBrowserPanelWnd(&owner);
    chooser->Create(owner.GetChooserOwnerHwnd(), L"browsers", 0x86C80000, 0x180, 0, 0, 0, 0);
    chooser->Fill(rows);
    chooser->Place();
    chooser->ShowWindow(true, true);
    w.t().Pump();
    dui::CPaintManagerUI* pm = chooser->GetPaintManager();
    EXPECT_GT(pm->FindControl(L"browserCtn")->GetBorderSize(), 0);
    std::vector<dui::CControlUI*> buttons;
    pm->GetRoot()->FindControl(
        [](dui::CControlUI* c, dui::LPVOID data) -> dui::CControlUI* {
            if (std::wstring(c->GetClass()) == L"ButtonUI")
                static_cast<std::vector<dui::CControlUI*>*>(data)->push_back(c);
            return nullptr;
        },
        &buttons, dui::UIFIND_ALL);
    ASSERT_EQ(buttons.size(), 3u);
    for (dui::CControlUI* b : buttons) {
        // The mark sits on the control around the button and counts only if it has both a border
        // and a background colour.
        const bool marked = b->GetParent()->GetBorderSize() > 0 && b->GetParent()->GetBkColor() != 0;
        // Checked for every button, so a mark on a browser not in use fails as well as a missing
        // one.
        EXPECT_EQ(marked, b->GetTag() == 2u) << b->GetTag();
    }
    WindowsTestEnv::Capture("browser_chooser_current.png", WindowsTestEnv::RectOf(chooser->GetHWND()));
    win::DestroyWindow(chooser->GetHWND());
    w.t().Pump();
}

TEST(BrowserChooser, AClickOutsideClosesItWithoutAChoice) {
    WindowsTestEnv w;
    OwnerStandIn owner;
    CBrowserPanelWnd* chooser = OpenChooser(owner, 6);
    win::HWND hwnd = chooser->GetHWND();
    w.t().Pump();
    EXPECT_EQ(WindowsTestEnv::RectOf(hwnd).bottom - WindowsTestEnv::RectOf(hwnd).top, 67);
    // This point is on the owner but left of and above the chooser, which starts at 500, 265.
    w.t().ClickAt(350, 220);  // on the owner
    EXPECT_TRUE(w.t().PumpUntil([&] { return !win::IsWindow(hwnd); }));
    EXPECT_TRUE(owner.chosen.empty());
}

// Escape closes the chooser as it closes the menus and forms: nothing is chosen.
TEST(BrowserChooser, EscapeClosesItWithoutAChoice) {
    WindowsTestEnv w;
    OwnerStandIn owner;
    CBrowserPanelWnd* chooser = OpenChooser(owner, 6);
    win::HWND hwnd = chooser->GetHWND();
    w.t().Pump();
    // The key press goes to the window in front, so without this a failure could not be told from
    // a key that went elsewhere.
    ASSERT_EQ(win::GetForegroundWindow(), hwnd);
    win::headless::PressKey(win::VK_ESCAPE);
    EXPECT_TRUE(w.t().PumpUntil([&] { return !win::IsWindow(hwnd); }));
    EXPECT_TRUE(owner.chosen.empty());
}

TEST(AboutWindow, ItsLinkOpensTheSiteAndARightClickClosesIt) {
    WindowsTestEnv w;
    std::vector<win::ShellExecuteCall> calls;
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& c) {
        calls.push_back(c);
        return true;
    });
    // A known path here lets the test check which program the link starts.
    w.app().defaultBrowser = L"c:\\browsers\\web.exe";
    auto* about = new CAboutWnd;
    about->SetApp(&w.app());
    win::HWND hwnd = about->Create(nullptr, L"aboutWnd", 0x10CF0000, 0x100, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                   win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    about->ShowWindow(true, false);
    w.t().Pump();
    const win::RECT r = WindowsTestEnv::RectOf(hwnd);
    // The window sets its own size of 400 by 300, although Create was given the defaults.
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    dui::CControlUI* web = about->GetPaintManager()->FindControl(L"doWeb");
    const win::RECT& b = web->GetPos();
    w.t().ClickAt(r.left + (b.left + b.right) / 2, r.top + (b.top + b.bottom) / 2);
    // Checked without a pump, so the click must have been handled by the time ClickAt returns.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, L"c:\\browsers\\web.exe");
    EXPECT_EQ(calls[0].parameters, MakerSiteAddress(&w.app()));
    EXPECT_EQ(calls[0].parameters.find(L"/zq"), std::wstring::npos);
    EXPECT_TRUE(win::IsWindow(hwnd));
    // A double click on the window does nothing; a right click outside the button closes it.
    w.t().ClickAt(r.left + 30, r.top + 150);
    w.t().ClickAt(r.left + 30, r.top + 150);
    w.t().Pump();
    EXPECT_TRUE(win::IsWindow(hwnd));
    // The same point as the two left clicks, so the button used is the only difference.
    w.t().ClickAt(r.left + 30, r.top + 150, true);
    EXPECT_TRUE(w.t().PumpUntil([&] { return !win::IsWindow(hwnd); }));
    // The recorder refers to calls and must not stay installed after the test ends.
    win::SetShellExecuteRecorder(nullptr);
}

}  // namespace
