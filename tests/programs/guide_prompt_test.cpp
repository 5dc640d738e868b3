// The first-run guide: its anchors, step 0 beside the box at the first start, the
// FIRST_PROMPT bits, following the box, and a click closing a step for good.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "ui/about_wnd.h"
#include "ui/box_openers.h"
#include "tests/programs/windows_test_env.h"

namespace {

TEST(GuideAnchors, OnePerStepFromItsWindow) {
    const win::RECT r{100, 200, 500, 600};
    const struct {
        int step;
        long x, y;
    } cases[] = {{0, 508, 220}, {1, 400, 560}, {2, 30, 600}, {3, 508, 220}, {4, 150, 130}, {5, 300, 600}};
    for (const auto& c : cases) {
        SetGuideAnchor(c.step, r);
        EXPECT_EQ(GetGuideAnchor().x, c.x) << c.step;
        EXPECT_EQ(GetGuideAnchor().y, c.y) << c.step;
    }
    SetGuideAnchor0(r);
    win::RECT prompt = GuideShape(0).prompt, label = GuideShape(0).label;
    OffsetByGuideAnchor(prompt, label);
    EXPECT_EQ(prompt.left, 508);
    EXPECT_EQ(prompt.top, 220);
    EXPECT_EQ(prompt.right, 760);
    EXPECT_EQ(prompt.bottom, 303);
    EXPECT_EQ(label.top, 340);
    EXPECT_EQ(label.bottom, 359);
}

CGuidePrompt* Step(CApp& app, int i) { return app.guidePrompts[i] ? app.guidePrompts[i]->prompt : nullptr; }

// Step 0 stands beside the box and leaves the keyboard where it was: a picture takes
// no text, so it never holds the keyboard, also not when shown again on hover.
TEST(Guide, StepZeroStandsBesideTheBoxAndLeavesTheKeyboardWhereItWas) {
    WindowsTestEnv w;
    const win::HWND before = win::GetForegroundWindow();
    const win::HWND focus = win::GetFocus();
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.t().Pump();
    CGuidePrompt* step = Step(w.app(), 0);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(step->IsPromptOpen());
    const win::RECT box = WindowsTestEnv::RectOf(w.box().GetHWND());
    const win::RECT p = WindowsTestEnv::RectOf(step->GetPromptHwnd());
    EXPECT_EQ(p.left, box.right + 8);
    EXPECT_EQ(p.top, box.top + 20);
    EXPECT_EQ(p.right - p.left, 252);
    EXPECT_EQ(p.bottom - p.top, 83);
    EXPECT_EQ(win::GetForegroundWindow(), before);
    EXPECT_EQ(win::GetFocus(), focus);
    EXPECT_EQ(step->GetPromptWindow()->GetShadowImage(), L"skin/zq_new_prompt_open.png");
    GetBoxOpeners().guide->HoverModeIcon(&w.app(), true);
    w.t().Pump();
    EXPECT_EQ(win::GetForegroundWindow(), before);
    EXPECT_EQ(win::GetFocus(), focus);
    EXPECT_EQ(w.app().activeGuideStep, step);

    // Moving the box drags the picture along.
    win::SetWindowPos(w.box().GetHWND(), nullptr, box.left + 50, box.top + 30, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    w.t().Pump();
    const win::RECT moved = WindowsTestEnv::RectOf(step->GetPromptHwnd());
    EXPECT_EQ(moved.left, p.left + 50);
    EXPECT_EQ(moved.top, p.top + 30);
    // A box at the screen's left edge leaves it where it is.
    win::SetWindowPos(w.box().GetHWND(), nullptr, 0, box.top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    w.t().Pump();
    EXPECT_EQ(WindowsTestEnv::RectOf(step->GetPromptHwnd()).left, moved.left);
}

// Where a window stands in the z-order, top first; -1 when it is not there.
int ZIndex(win::HWND hwnd) {
    int i = 0;
    for (win::HWND h = win::GetTopWindow(nullptr); h != nullptr; h = win::GetWindow(h, win::GW_HWNDNEXT), ++i)
        if (h == hwnd) return i;
    return -1;
}

bool Topmost(win::HWND hwnd) { return (win::GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0; }

// Step 0 stands just above the box and no higher: it is no topmost window, so a
// memo or the about window opened later (and any other program's window) comes over
// it as over the box, also once the pointer brought it back on hover.
TEST(Guide, AMemoOrTheAboutWindowOpenedLaterComesAboveStepZero) {
    WindowsTestEnv w;
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.t().Pump();
    CGuidePrompt* step = Step(w.app(), 0);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(step->IsPromptOpen());
    const win::HWND picture = step->GetPromptWindow()->GetShadow()->GetHWND();
    for (win::HWND h : {step->GetPromptHwnd(), step->GetLabelHwnd(), picture}) {
        EXPECT_FALSE(Topmost(h));
        EXPECT_LT(ZIndex(h), ZIndex(w.box().GetHWND()));
    }

    CMemoWnd* memo = w.memos().CreateMemo(nullptr);
    ASSERT_NE(memo, nullptr);
    auto* about = new CAboutWnd;
    about->SetApp(&w.app());
    const win::HWND aboutHwnd = about->Create(nullptr, L"aboutWnd", 0x10CF0000, 0x100, win::CW_USEDEFAULT,
                                              win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    about->ShowWindow(true, false);
    w.t().Pump();
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "shown again on hover" : "as first shown");
        if (hovered) {
            GetBoxOpeners().guide->HoverModeIcon(&w.app(), true);
            w.t().Pump();
        }
        for (win::HWND later : {memo->GetHWND(), aboutHwnd})
            for (win::HWND h : {step->GetPromptHwnd(), step->GetLabelHwnd(), picture})
                EXPECT_LT(ZIndex(later), ZIndex(h));
        EXPECT_LT(ZIndex(step->GetPromptHwnd()), ZIndex(w.box().GetHWND()));
    }
    win::DestroyWindow(aboutHwnd);
}

TEST(Guide, AllBitsSetOrNoUserPanelYetShowNothing) {
    WindowsTestEnv w;
    w.app().GetSettings().SetInt(L"FIRST_PROMPT", 63);
    for (int bit : {1, 2, 4, 8, 16, 32}) win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, bit, 0);
    w.t().Pump();
    EXPECT_TRUE(WindowsOfClass(L"Index").empty());
    w.app().GetSettings().SetInt(L"FIRST_PROMPT", 1);
    for (int bit : {2, 4, 8, 16, 32}) win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, bit, 0);
    w.t().Pump();
    EXPECT_TRUE(WindowsOfClass(L"Index").empty());
    EXPECT_EQ(w.app().GetSettings().GetInt(L"FIRST_PROMPT"), 1);
}

TEST(Guide, AClickClosesTheStepLeavesItsBitClearAndItsWindowsGo) {
    WindowsTestEnv w;
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.t().Pump();
    CGuidePrompt* step = Step(w.app(), 0);
    ASSERT_TRUE(step->IsPromptOpen());
    // Something else is active, so the click activates the picture's window.
    win::HWND other = MakeOtherWindow(0, 900);
    const win::RECT p = WindowsTestEnv::RectOf(step->GetPromptHwnd());
    w.t().ClickAt((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    EXPECT_TRUE(w.t().PumpUntil([&] { return WindowsOfClass(L"Index").empty() && WindowsOfClass(L"IndexLabel").empty(); }));
    EXPECT_EQ(w.app().GetSettings().GetInt(L"FIRST_PROMPT") & 1, 0);
    // The ended windows are let go of; hovering the mode icon brings nothing back.
    EXPECT_EQ(step->GetPromptWindow(), nullptr);
    EXPECT_EQ(step->GetLabelWindow(), nullptr);
    EXPECT_TRUE(step->WasClosed());
    GetBoxOpeners().guide->HoverModeIcon(&w.app(), true);
    w.t().Pump();
    EXPECT_TRUE(WindowsOfClass(L"Index").empty());
    win::DestroyWindow(other);
}

TEST(Guide, TheCloseMessageClosesTheOpenSteps) {
    WindowsTestEnv w;
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.t().Pump();
    ASSERT_EQ(WindowsOfClass(L"Index").size(), 1u);
    win::SendMessageW(w.box().GetHWND(), UM_CLOSE_GUIDE, 1, 0);
    EXPECT_TRUE(w.t().PumpUntil([] { return WindowsOfClass(L"Index").empty(); }));
}

}  // namespace

namespace {

// A stand-in for the user panel (built elsewhere): a plain window where the panel would be.
class PanelStandIn : public IUserPanelOpener {
public:
    win::HWND Open(CBoxWnd*, CApp*) override { return MakeOtherWindow(600, 300); }
    void ShowEmbeddedWindow(win::HWND, int) override {}
    void ShowList(win::HWND, int) override {}
};

TEST(Guide, ThePanelsStepsCloseTheOneBeforeAndKeepTheirBits) {
    WindowsTestEnv w;
    GetBoxOpeners().userPanel = std::make_unique<PanelStandIn>();
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 1, 0);
    w.box().ShowUserPanel(0, false, false);
    w.app().CreateGuidePrompts();
    w.t().Pump();
    ASSERT_TRUE(Step(w.app(), 0)->IsPromptOpen());
    const win::RECT panel = WindowsTestEnv::RectOf(w.app().userPanelHwnd);

    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 2, 0);
    w.t().Pump();
    ASSERT_TRUE(Step(w.app(), 1)->IsPromptOpen());
    EXPECT_FALSE(Step(w.app(), 0)->IsPromptOpen());
    const win::RECT p1 = WindowsTestEnv::RectOf(Step(w.app(), 1)->GetPromptHwnd());
    EXPECT_EQ(p1.left, panel.right - 100 + 85);
    EXPECT_EQ(p1.top, panel.bottom - 40 + 10);
    EXPECT_EQ(w.app().GetSettings().GetInt(L"FIRST_PROMPT") & 2, 2);
    EXPECT_EQ(w.app().activeGuideStep, Step(w.app(), 1));

    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 4, 0);
    w.t().Pump();
    EXPECT_TRUE(Step(w.app(), 2)->IsPromptOpen());
    EXPECT_FALSE(Step(w.app(), 1)->IsPromptOpen());
    EXPECT_EQ(Step(w.app(), 2)->GetPromptWindow()->GetShadowImage(), L"skin/zq_new_prompt_add.png");

    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 8, 0);
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 16, 0);
    w.t().Pump();
    EXPECT_TRUE(Step(w.app(), 3)->IsPromptOpen());
    EXPECT_TRUE(Step(w.app(), 4)->IsPromptOpen());  // step 4 leaves step 3 open
    EXPECT_EQ(w.app().GetSettings().GetInt(L"FIRST_PROMPT") & (8 | 16), 0);

    // Asked again, a step whose bit is set shows nothing.
    win::SendMessageW(w.box().GetHWND(), UM_CLOSE_GUIDE, 1, 0);
    w.t().PumpUntil([] { return WindowsOfClass(L"Index").empty(); });
    win::SendMessageW(w.box().GetHWND(), UM_GUIDE_STEP, 2, 0);
    w.t().Pump();
    EXPECT_TRUE(WindowsOfClass(L"Index").empty());
    win::DestroyWindow(w.app().userPanelHwnd);
}

}  // namespace
