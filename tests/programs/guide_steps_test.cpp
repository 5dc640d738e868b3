// The first-run guide as a new user meets it, through real clicks and pointer moves on
// the real box, user panel and settings window: each step stands by the window it
// points at, moves with it, closes with it, and sets its FIRST_PROMPT bit.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/programs/windows_test_env.h"
#include "ui/dialog_openers.h"
#include "ui/settings_wnd.h"
#include "ui/user_settings_wnd.h"

namespace {

CGuidePrompt* Step(CApp& app, int i) { return GuideSlot(&app, i); }

bool Shown(CApp& app, int i) {
    CGuidePrompt* p = Step(app, i);
    return p != nullptr && p->IsPromptOpen() && win::IsWindowVisible(p->GetPromptHwnd());
}

int Bits(CApp& app) { return app.GetSettings().GetInt(L"FIRST_PROMPT"); }

// The guide bubbles' fill, as the desktop shows it.
bool Bubble(int x, int y) { return (win::headless::CapturePixel(x, y) & 0xFFFFFF) == 0x2F7FD8; }

win::POINT ScreenCentre(win::HWND hwnd, dui::CPaintManagerUI* pm, const wchar_t* control) {
    dui::CControlUI* c = pm->FindControl(control);
    EXPECT_NE(c, nullptr) << control;
    if (c == nullptr) return {};
    const win::RECT r = c->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(hwnd, &p);
    return p;
}

struct GuideRoad {
    WindowsTestEnv w;
    GuideRoad() {
        InstallDialogOpeners();
        w.app().GetSettings().SetInt(L"FIRST_PROMPT", 0);
    }
    win::HWND Panel() {
        auto found = WindowsOfClass(L"UserSettingWnd");
        return found.size() == 1 ? found[0] : nullptr;
    }
    CUserSettingsWnd* PanelObject() { return ObjectOf<CUserSettingsWnd>(Panel()); }
    void MoveTo(win::POINT p) {
        win::headless::MouseMove(p.x, p.y);
        w.t().Pump();
    }
};

TEST(GuideSteps, TheFirstRunRoadThroughTheBoxAndThePanel) {
    GuideRoad g;
    CApp& app = g.w.app();
    const win::HWND box = g.w.box().GetHWND();
    win::SendMessageW(box, UM_GUIDE_STEP, 1, 0);  // as the start asks for it
    g.w.t().Pump();
    ASSERT_TRUE(Shown(app, 0));
    // Its pointer reaches the box's right edge at the box's middle.
    const win::RECT bx = WindowsTestEnv::RectOf(box);
    EXPECT_TRUE(Bubble(bx.right + 5, bx.top + 21));
    WindowsTestEnv::Capture("guide_road_step0.png",
                            WindowsTestEnv::Union(WindowsTestEnv::RectOf(box), Step(app, 0)->GetPromptRect()));

    // A right click on the box opens the panel: step 0 is done and step 1 stands at the
    // panel's "more" button.
    const win::RECT b = WindowsTestEnv::RectOf(box);
    g.w.t().ClickAt(b.left + 30, (b.top + b.bottom) / 2, true);
    ASSERT_TRUE(g.w.t().PumpUntil([&] { return g.Panel() != nullptr; }));
    const win::HWND panel = g.Panel();
    EXPECT_TRUE(g.w.t().PumpUntil([&] { return !Step(app, 0)->IsPromptOpen(); }));
    ASSERT_TRUE(Shown(app, 1));
    EXPECT_EQ(Bits(app) & (1 | 2), 1 | 2);
    win::RECT pr = WindowsTestEnv::RectOf(panel);
    win::RECT s1 = WindowsTestEnv::RectOf(Step(app, 1)->GetPromptHwnd());
    EXPECT_EQ(s1.left, pr.right - 100 + 85);
    EXPECT_EQ(s1.top, pr.bottom - 40 + 10);
    EXPECT_EQ(Step(app, 1)->GetPromptWindow()->GetShadowImage(), L"skin/zq_new_prompt_more.png");
    WindowsTestEnv::Capture("guide_road_step1.png", pr);

    // The panel moves: its step goes along.
    win::SetWindowPos(panel, nullptr, pr.left - 200, pr.top + 20, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    g.w.t().Pump();
    pr = WindowsTestEnv::RectOf(panel);
    s1 = WindowsTestEnv::RectOf(Step(app, 1)->GetPromptHwnd());
    EXPECT_EQ(s1.left, pr.right - 100 + 85);
    EXPECT_EQ(s1.top, pr.bottom - 40 + 10);

    // The "more" view: step 2 replaces step 1.
    dui::CPaintManagerUI* pm = g.PanelObject()->GetPaintManager();
    const win::POINT more = ScreenCentre(panel, pm, L"moreItemBtn");
    g.w.t().ClickAt(more.x - 40, more.y);
    EXPECT_EQ(g.PanelObject()->GetViewCode(), VIEW_MORE);
    ASSERT_TRUE(Shown(app, 2));
    EXPECT_TRUE(g.w.t().PumpUntil([&] { return !Step(app, 1)->IsPromptOpen(); }));
    EXPECT_EQ(Bits(app) & 4, 4);
    const win::RECT s2 = WindowsTestEnv::RectOf(Step(app, 2)->GetPromptHwnd());
    EXPECT_EQ(s2.left, pr.left - 70 + 125);
    EXPECT_EQ(s2.top, pr.bottom);
    WindowsTestEnv::Capture("guide_road_step2.png", WindowsTestEnv::Union(pr, s2));

    // The user button's step shows while the pointer is over the button.
    const win::POINT userBtn = ScreenCentre(panel, pm, L"userBtn");
    g.MoveTo(userBtn);
    ASSERT_TRUE(Shown(app, 3));
    const win::RECT s3 = WindowsTestEnv::RectOf(Step(app, 3)->GetPromptHwnd());
    EXPECT_EQ(s3.left, pr.right + 8);
    EXPECT_EQ(s3.top, pr.top + 20);
    WindowsTestEnv::Capture("guide_road_step3.png", WindowsTestEnv::Union(pr, s3));
    g.MoveTo({pr.left + 150, pr.top + 300});
    EXPECT_FALSE(Shown(app, 3));
    g.MoveTo(userBtn);
    EXPECT_TRUE(Shown(app, 3));

    // The user label's step stands above the panel.
    g.MoveTo(ScreenCentre(panel, pm, L"userLbl"));
    ASSERT_TRUE(Shown(app, 4));
    const win::RECT s4 = WindowsTestEnv::RectOf(Step(app, 4)->GetPromptHwnd());
    EXPECT_EQ(s4.left, pr.left + 50);
    EXPECT_EQ(s4.top, pr.top - 70);
    // Its pointer reaches down to the panel's top band, nothing sticks out to its left.
    EXPECT_TRUE(Bubble(pr.left + 120, pr.top - 2));
    EXPECT_FALSE(Bubble(pr.left + 48, pr.top - 38));
    WindowsTestEnv::Capture("guide_road_step4.png", WindowsTestEnv::Union(pr, s4));
    EXPECT_EQ(Bits(app) & (8 | 16), 0);

    // A click on the user button: its step is done.
    g.w.t().ClickAt(userBtn.x, userBtn.y);
    EXPECT_EQ(Bits(app) & 8, 8);
    EXPECT_TRUE(g.w.t().PumpUntil([&] { return !Step(app, 3)->IsPromptOpen(); }));
    for (win::HWND menu : WindowsOfClass(L"TrayMenu")) win::DestroyWindow(menu);

    // The panel closes: the steps that point at it close with it.
    g.w.box().ShowUserPanel(-1, false, false);
    EXPECT_TRUE(g.w.t().PumpUntil([&] { return g.Panel() == nullptr; }));
    EXPECT_TRUE(g.w.t().PumpUntil([&] { return !Step(app, 2)->IsPromptOpen() && !Step(app, 4)->IsPromptOpen(); }));
    EXPECT_EQ(Bits(app) & 16, 0);  // closing a step sets no bit
}

TEST(GuideSteps, TheSettingsStepStandsBelowTheWindowMovesAndClosesWithIt) {
    GuideRoad g;
    CApp& app = g.w.app();
    g.w.box().ShowUserPanel(0, false, false);  // makes the panel's and the settings' steps
    g.w.t().Pump();
    g.w.box().ShowUserPanel(-1, false, false);
    g.w.t().PumpUntil([&] { return g.Panel() == nullptr; });

    g.w.box().ShowSettings(0);
    g.w.t().Pump();
    auto found = WindowsOfClass(L"SettingWnd");
    ASSERT_EQ(found.size(), 1u);
    const win::HWND settings = found[0];
    ASSERT_TRUE(Shown(app, 5));
    EXPECT_EQ(Bits(app) & 32, 32);
    win::RECT sr = WindowsTestEnv::RectOf(settings);
    win::RECT s5 = WindowsTestEnv::RectOf(Step(app, 5)->GetPromptHwnd());
    EXPECT_EQ(s5.left, sr.right - 200);
    EXPECT_EQ(s5.top, sr.bottom);
    WindowsTestEnv::Capture("guide_road_step5.png", WindowsTestEnv::Union(sr, s5));

    win::SetWindowPos(settings, nullptr, sr.left + 60, sr.top - 50, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    g.w.t().Pump();
    sr = WindowsTestEnv::RectOf(settings);
    s5 = WindowsTestEnv::RectOf(Step(app, 5)->GetPromptHwnd());
    EXPECT_EQ(s5.left, sr.right - 200);
    EXPECT_EQ(s5.top, sr.bottom);

    win::DestroyWindow(settings);
    EXPECT_TRUE(g.w.t().PumpUntil([&] { return !Step(app, 5)->IsPromptOpen(); }));
}

TEST(GuideSteps, EachStepChecksTheWindowThePartNames) {
    // Step 0 looks at the user panel, step 3 at the box: a covered one shows nothing.
    GuideRoad g;
    CApp& app = g.w.app();
    g.w.box().ShowUserPanel(0, false, false);
    g.w.t().Pump();
    const win::HWND panel = g.Panel();
    ASSERT_NE(panel, nullptr);
    auto coverOver = [](win::HWND h) {
        const win::RECT r = WindowsTestEnv::RectOf(h);
        win::HWND other = MakeOtherWindow(r.left - 10, r.top - 10);
        win::SetWindowPos(other, win::HWND_TOPMOST, r.left - 10, r.top - 10, r.right - r.left + 20,
                          r.bottom - r.top + 20, win::SWP_NOACTIVATE);
        return other;
    };
    win::HWND cover = coverOver(panel);
    win::SendMessageW(g.w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    g.w.t().Pump();
    EXPECT_FALSE(Step(app, 0)->IsPromptOpen());
    win::DestroyWindow(cover);
    win::SendMessageW(g.w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    g.w.t().Pump();
    EXPECT_TRUE(Step(app, 0)->IsPromptOpen());

    cover = coverOver(g.w.box().GetHWND());
    win::SendMessageW(g.w.box().GetHWND(), UM_GUIDE_STEP, 8, 0);
    g.w.t().Pump();
    EXPECT_FALSE(Step(app, 3)->IsPromptOpen());
    win::DestroyWindow(cover);
    win::SendMessageW(g.w.box().GetHWND(), UM_GUIDE_STEP, 8, 0);
    g.w.t().Pump();
    EXPECT_TRUE(Step(app, 3)->IsPromptOpen());
    win::DestroyWindow(panel);
}

TEST(GuideSteps, AClickOnTheFirstStepsPictureClosesItAndBesideItReachesWhatLiesThere) {
    // Step 0 never takes the keyboard, also not when it is clicked.
    // The picture: the body over the prompt window, and its pointer in the shadow band.
    for (const bool onPointer : {false, true}) {
        GuideRoad g;
        CApp& app = g.w.app();
        const win::RECT b = WindowsTestEnv::RectOf(g.w.box().GetHWND());
        // Another program's window where the invisible label window lies.
        const win::RECT label = [&] {
            SetGuideAnchor0(b);
            win::RECT p = GuideShape(0).prompt, l = GuideShape(0).label;
            OffsetByGuideAnchor(p, l);
            return l;
        }();
        win::HWND other = MakeOtherWindow(label.left, label.top - 5);
        const win::HWND before = win::GetForegroundWindow();
        win::SendMessageW(g.w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
        g.w.t().Pump();
        CGuidePrompt* step = Step(app, 0);
        ASSERT_TRUE(Shown(app, 0));
        ASSERT_EQ(win::GetForegroundWindow(), before);

        // Beside the picture a click reaches the window there and leaves the step.
        const win::POINT beside{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
        EXPECT_EQ(win::WindowFromPoint(beside), other);
        g.w.t().ClickAt(beside.x, beside.y);
        EXPECT_TRUE(step->IsPromptOpen());

        const win::RECT p = step->GetPromptRect();
        const win::POINT at = onPointer ? win::POINT{b.right + 3, b.top + 18}
                                        : win::POINT{(p.left + p.right) / 2, (p.top + p.bottom) / 2};
        g.w.t().ClickAt(at.x, at.y);
        EXPECT_TRUE(g.w.t().PumpUntil([] { return WindowsOfClass(L"Index").empty() && WindowsOfClass(L"IndexLabel").empty(); }))
            << (onPointer ? "pointer" : "body");
        EXPECT_NE(win::GetForegroundWindow(), step->GetPromptHwnd());
        EXPECT_EQ(Bits(app) & 1, 0);
        win::DestroyWindow(other);
    }
}

}  // namespace

namespace {

// The first step points at the box: it hides when the box hides (after a query),
// comes back with it, and stands beside it wherever the box went meanwhile.
TEST(GuideSteps, TheFirstStepHidesAndShowsWithTheBoxAndFollowsIt) {
    GuideRoad g;
    CApp& app = g.w.app();
    const win::HWND box = g.w.box().GetHWND();
    win::SendMessageW(box, UM_GUIDE_STEP, 1, 0);
    g.w.t().Pump();
    ASSERT_TRUE(Shown(app, 0));
    auto beside = [&] {
        const win::RECT b = WindowsTestEnv::RectOf(box), s = WindowsTestEnv::RectOf(Step(app, 0)->GetPromptHwnd());
        return s.left == b.right + 8 && s.top == b.top + 20;
    };
    EXPECT_TRUE(beside());
    g.w.t().Summon();
    g.w.t().Type(L"1+2");
    g.w.t().Press(win::VK_RETURN);
    ASSERT_FALSE(win::IsWindowVisible(box));  // HIDE_PER_TIME
    EXPECT_FALSE(Shown(app, 0));
    EXPECT_FALSE(win::IsWindowVisible(Step(app, 0)->GetLabelHwnd()));
    // Moved while hidden, then summoned: the step is back, beside it.
    win::RECT b = WindowsTestEnv::RectOf(box);
    win::SetWindowPos(box, nullptr, b.left - 300, b.top + 100, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    g.w.t().Summon();
    ASSERT_TRUE(win::IsWindowVisible(box));
    EXPECT_TRUE(Shown(app, 0));
    EXPECT_TRUE(win::IsWindowVisible(Step(app, 0)->GetLabelHwnd()));
    EXPECT_TRUE(beside());
    // Dragged while shown: it goes along.
    b = WindowsTestEnv::RectOf(box);
    win::SetWindowPos(box, nullptr, b.left + 120, b.top + 40, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    g.w.t().Pump();
    EXPECT_TRUE(beside());
    WindowsTestEnv::Capture("guide_step0_with_box.png",
                            WindowsTestEnv::Union(WindowsTestEnv::RectOf(box), Step(app, 0)->GetPromptRect()));
}

}  // namespace
