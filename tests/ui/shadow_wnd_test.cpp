// The shadow window layer on the headless desktop: geometry, z-order, drawing,
// opacity, focus, close order and the differences between the three programs.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/toolkit/toolkit.h"
#include "platform/win32/backend/headless/desktop.h"
#include "tests/support/temp_dir.h"
#include "ui/base_shadow_wnd.h"

namespace {

using win::HWND;
using win::RECT;

// Drains the message queue without blocking, so that what a step has posted takes effect before
// the test looks. The limit of 10000 messages keeps a window that goes on posting to itself from
// hanging the test.
void Pump() {
    win::MSG msg{};
    for (int guard = 0; guard < 10000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

// The pixel checks rest on this layout: its opaque white background is what
// DrawsTheFrameAndTheWindowOverIt expects inside the window, and 300 by 120 is the size Make
// creates.
const wchar_t kSample[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120" roundcorner="10,10" caption="0,0,0,-1">
  <Font name="微软雅黑" size="14"/>
  <Font name="微软雅黑" size="18" bold="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="12,10,12,10" childpadding="8">
    <Label name="title" height="24" text="柯洛 · 示例窗口" font="1" textcolor="#FF3B89DC"/>
    <Edit name="box" height="30" text="输入网址或搜索内容..." textcolor="#FFB7B7B7" bordersize="1" bordercolor="#FFCCCCCC"/>
    <HorizontalLayout height="24">
      <Control/>
      <Button name="ok" width="80" text="确定" bkcolor="#FF3B89DC" textcolor="#FFFFFFFF"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// The window under test: the sample layout on the shadow base, with a note taken at its
// destruction.
class SampleWnd : public CBaseShadowWnd {
public:
    using CBaseShadowWnd::CBaseShadowWnd;
    const wchar_t* GetWindowClassName() const override { return L"SampleWnd"; }
    dui::CDuiString GetSkinFile() override { return kSample; }
    dui::LRESULT OnDestroy(dui::UINT msg, dui::WPARAM w, dui::LPARAM l, dui::BOOL& handled) override {
        // Read before the base's handler runs, so it tells whether the shadow's object and its
        // window both still exist when the owner's destruction begins.
        shadowAliveAtDestroy = GetShadow() != nullptr && win::IsWindow(GetShadow()->GetHWND());
        return CBaseShadowWnd::OnDestroy(msg, w, l, handled);
    }
    bool shadowAliveAtDestroy = false;
};

// The sign-in form and the item editor embedded into the user panel: they drop their shadow
// as they start.
class EmbeddedWnd : public SampleWnd {
public:
    using SampleWnd::SampleWnd;
    // Runs within Create: AnEmbeddedFormDropsItsShadowAtOnce expects no shadow as soon as Create
    // returns.
    void InitWindow() override { DropShadow(); }
};

// Gives each test a fresh program folder holding the shadow's picture, and afterwards resets the
// resource path and the shadow program. Both are set on classes, not on objects, so a value left
// by one test would hold for the tests after it.
class ShadowTest : public testing::Test {
protected:
    void SetUp() override {
        // The program folder holds skin\zq_wnd_bk.png.
        kelo_test::MakeDirs(dir.Sub("skin"));
        std::string png = kelo_test::ReadFileBytes(std::string(KELO_SOURCE_DIR) + "/skin/common/zq_wnd_bk.png");
        // ReadFileBytes gives an empty string for a file it cannot open, so a wrong source folder
        // stops the test here and not at some later pixel check.
        ASSERT_FALSE(png.empty());
        ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("skin/zq_wnd_bk.png"), png));
        dui::CPaintManagerUI::SetResourcePath(dir.Win());
    }
    void TearDown() override {
        dui::CPaintManagerUI::SetResourcePath(L"");
        CShadowWnd::SetProgram(ShadowProgram::Kelo);
    }
    // The caller owns the window and ends it with Destroy, or closes and deletes it itself. EXPECT
    // is used because a fatal ASSERT cannot stand in a function that returns a value.
    SampleWnd* Make(ShadowProgram program, int x = 200, int y = 200) {
        auto* w = new SampleWnd(program);
        EXPECT_NE(w->Create(nullptr, L"样例", 0x96C80000, 0x80, x, y, 300, 120), nullptr);
        Pump();
        return w;
    }
    // Closed as the programs close their windows: WM_CLOSE, which closes the shadow too.
    void Destroy(SampleWnd* w) {
        // Skipped when the test has already ended the window. The object is deleted only after the
        // pump, since the messages of the close are still delivered to it.
        if (win::IsWindow(w->GetHWND())) w->Close(1);
        Pump();
        EXPECT_EQ(w->GetShadow(), nullptr);
        delete w;
    }
    static RECT Rect(HWND h) {
        RECT rc{};
        win::GetWindowRect(h, &rc);
        return rc;
    }
    kelo_test::TempDir dir;
};

TEST_F(ShadowTest, LiesEightPixelsAroundDirectlyBelowItsWindow) {
    SampleWnd* w = Make(ShadowProgram::Kelo);
    CShadowWnd* shadow = w->GetShadow();
    ASSERT_NE(shadow, nullptr);
    wchar_t cls[64] = {};
    win::GetClassNameW(shadow->GetHWND(), cls, 64);
    EXPECT_STREQ(cls, L"UISHADOW");
    // GetWindowLongW returns a signed value; the cast keeps the comparison of the style bits
    // unsigned.
    EXPECT_EQ(static_cast<win::DWORD>(win::GetWindowLongW(shadow->GetHWND(), win::GWL_EXSTYLE)) &
                  (win::WS_EX_LAYERED | win::WS_EX_TOOLWINDOW),
              win::WS_EX_LAYERED | win::WS_EX_TOOLWINDOW);
    EXPECT_EQ(shadow->GetOwnerHwnd(), w->GetHWND());
    // The shadow is made along with the window but stays hidden until the window is shown.
    EXPECT_FALSE(shadow->IsShown());

    w->ShowWindow(true, true);
    Pump();
    RECT wr = Rect(w->GetHWND()), sr = Rect(shadow->GetHWND());
    EXPECT_EQ(sr.left, wr.left - 8);
    EXPECT_EQ(sr.top, wr.top - 8);
    EXPECT_EQ(sr.right, wr.right + 8);
    EXPECT_EQ(sr.bottom, wr.bottom + 8);
    // GW_HWNDNEXT is the next window below in the z-order, so this holds only when nothing lies
    // between the two.
    EXPECT_EQ(win::GetWindow(w->GetHWND(), win::GW_HWNDNEXT), shadow->GetHWND());
    EXPECT_TRUE(shadow->IsShown());
    EXPECT_TRUE(win::IsWindowVisible(shadow->GetHWND()));
    EXPECT_EQ(shadow->GetImage(), kKeloShadowImage);

    // Moving and resizing the window takes the shadow along.
    win::SetWindowPos(w->GetHWND(), nullptr, 400, 300, 320, 150, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    Pump();
    sr = Rect(shadow->GetHWND());
    // The window now lies at 400, 300 and measures 320 by 150. Eight pixels on each side give 400
    // - 8 = 392, 300 - 8 = 292, 320 + 16 = 336 and 150 + 16 = 166.
    EXPECT_EQ(sr.left, 392);
    EXPECT_EQ(sr.top, 292);
    EXPECT_EQ(sr.right - sr.left, 336);
    EXPECT_EQ(sr.bottom - sr.top, 166);
    EXPECT_EQ(win::GetWindow(w->GetHWND(), win::GW_HWNDNEXT), shadow->GetHWND());

    // Hiding the window hides the shadow.
    w->ShowWindow(false, false);
    Pump();
    EXPECT_FALSE(win::IsWindowVisible(shadow->GetHWND()));
    EXPECT_FALSE(win::IsWindowVisible(w->GetHWND()));
    Destroy(w);
}

TEST_F(ShadowTest, DrawsTheFrameAndTheWindowOverIt) {
    SampleWnd* w = Make(ShadowProgram::Kelo, 100, 100);
    w->ShowWindow(true, true);
    Pump();
    std::string path = std::string(KELO_TEST_BIN_DIR) + "/shadow_sample.png";
    ASSERT_TRUE(win::headless::CaptureToPng(path));
    // The window starts at 100, 100 and its shadow at 92, 92, so this point shows the bare
    // desktop.
    uint32_t desktop = win::headless::CapturePixel(20, 20);
    uint32_t shadowEdge = win::headless::CapturePixel(97, 160);   // 3 px left of the window
    // The window ends at y = 220 and the layout keeps 10 pixels free at the bottom, so y = 215
    // meets the background and no control.
    uint32_t inside = win::headless::CapturePixel(250, 215);      // window background
    EXPECT_NE(shadowEdge, desktop);
    EXPECT_LT(shadowEdge & 0xFF, desktop & 0xFF);  // darker than the desktop
    EXPECT_EQ(inside & 0xFFFFFF, 0xFFFFFFu);
    // The shadow's own picture is transparent under the window and partly opaque at the border.
    HWND sh = w->GetShadow()->GetHWND();
    // These positions count from the shadow's own corner. Its picture is 316 by 136 here: x = 5
    // falls in the 8-pixel band, while 150, 60 is the window's 142, 52 and has to be clear.
    EXPECT_GT(win::headless::WindowPixel(sh, 5, 60) >> 24, 0u);
    EXPECT_EQ(win::headless::WindowPixel(sh, 150, 60) >> 24, 0u);
    Destroy(w);
}

TEST_F(ShadowTest, AnEmbeddedFormDropsItsShadowAtOnce) {
    auto* w = new EmbeddedWnd(ShadowProgram::Kelo);
    ASSERT_NE(w->Create(nullptr, L"用户登录", 0x96C80000, 0x80, 100, 100, 300, 120), nullptr);
    // Before the posted close has run: no shadow to draw around the form.
    EXPECT_EQ(w->GetShadow(), nullptr);
    // Showing the form, asking for the shadow and moving the form are occasions on which a shadow
    // would appear. With the shadow dropped, none of them may draw beside the form.
    w->ShowWindow(true, false);
    w->ShowShadow(nullptr);
    ::win::SetWindowPos(w->GetHWND(), nullptr, 110, 100, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    uint32_t desktop = win::headless::CapturePixel(20, 20);
    // Checked before the pump and again after it, so neither the calls themselves nor the messages
    // they posted may bring the band back. The form's left edge is at 110, which puts x = 107
    // inside the band.
    EXPECT_EQ(win::headless::CapturePixel(107, 160), desktop);  // where the shadow's band would lie
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(std::string(KELO_TEST_BIN_DIR) + "/shadow_dropped.png"));
    // The search goes by class alone, so any shadow window still on the desktop would be found,
    // whoever owned it.
    EXPECT_EQ(win::FindWindowW(L"UISHADOW", nullptr), nullptr);
    EXPECT_EQ(win::headless::CapturePixel(107, 160), desktop);
    Destroy(w);
}

TEST_F(ShadowTest, OpacityOfTheWindowAndItsShadow) {
    SampleWnd* w = Make(ShadowProgram::Kelo);
    w->ShowWindow(true, false);
    Pump();
    // The alpha is percent * 255 / 100 rounded down: 50 gives 12750 / 100 = 127 and 33 gives 8415
    // / 100 = 84. As 33 follows 0, the window also has to come back from full transparency.
    const struct {
        int percent, alpha;
    } cases[] = {{50, 127}, {100, 255}, {0, 0}, {33, 84}};
    for (const auto& c : cases) {
        w->SetOpacity(c.percent);
        EXPECT_EQ(w->GetShadow()->GetAlpha(), c.alpha) << c.percent;
        EXPECT_EQ(w->GetPaintManager()->GetTransparent(), c.alpha) << c.percent;
    }
    // Fully transparent: the shadow's border shows the desktop.
    w->SetOpacity(0);
    Pump();
    RECT wr = Rect(w->GetHWND());
    // Three pixels left of the window is within the shadow's band; 10, 10 lies well away from
    // both.
    EXPECT_EQ(win::headless::CapturePixel(wr.left - 3, wr.top + 50), win::headless::CapturePixel(10, 10));
    Destroy(w);
}

TEST_F(ShadowTest, ClicksOnTheShadowAndFocusLostToItReturnToTheWindow) {
    SampleWnd* w = Make(ShadowProgram::Kelo);
    w->ShowWindow(true, true);
    Pump();
    HWND sh = w->GetShadow()->GetHWND();
    // Takes the focus away first, so that only the click can have brought it to the window.
    win::SetFocus(nullptr);
    // Sent rather than posted, so it has been handled when the call returns and needs no pump. The
    // point 2, 2 lies in the band.
    win::SendMessageW(sh, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(2, 2));
    EXPECT_EQ(win::GetFocus(), w->GetHWND());
    // Here the pump comes before the check, so the shadow may hand the focus back through a posted
    // message.
    win::SetFocus(sh);
    Pump();
    EXPECT_EQ(win::GetFocus(), w->GetHWND());
    Destroy(w);
}

TEST_F(ShadowTest, WindowEndsBeforeItsShadow) {
    SampleWnd* w = Make(ShadowProgram::Kelo);
    w->ShowWindow(true, true);
    Pump();
    // Kept now, because after the close GetShadow() is null and the handles could no longer be
    // asked for.
    HWND hwnd = w->GetHWND(), sh = w->GetShadow()->GetHWND();
    w->Close(1);
    Pump();
    // The flag was taken in OnDestroy: the shadow's window outlived the start of its owner's
    // destruction, and after the pump both are gone.
    EXPECT_TRUE(w->shadowAliveAtDestroy);
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_FALSE(win::IsWindow(sh));
    // The shadow object went with its window; the base no longer hands it out.
    EXPECT_EQ(w->GetShadow(), nullptr);
    // Both calls act on the shadow when there is one; after the close they have to come through
    // without it.
    w->ShowShadow(nullptr);
    w->SetOpacity(50);
    delete w;
}

// A window with a close step of its own (the memo deletes its record there):
// the destruction that follows the close closes the shadow without running that step again.
class OwnCloseWnd : public SampleWnd {
public:
    using SampleWnd::SampleWnd;
    dui::LRESULT OnClose(dui::UINT msg, dui::WPARAM w, dui::LPARAM l, dui::BOOL& handled) override {
        // Counts, then passes the message on, so the close itself goes its usual way.
        ++closes;
        return CBaseShadowWnd::OnClose(msg, w, l, handled);
    }
    int closes = 0;
};

TEST_F(ShadowTest, DestructionClosesTheShadowWithoutTheWindowsOwnCloseStep) {
    // Ends the window in both ways, through WM_CLOSE and by direct destruction; the trace names
    // the pass that failed.
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "closed" : "destroyed");
        auto* w = new OwnCloseWnd(ShadowProgram::Kelo);
        ASSERT_NE(w->Create(nullptr, L"样例", 0x96C80000, 0x80, 200, 200, 300, 120), nullptr);
        w->ShowWindow(true, false);
        Pump();
        HWND sh = w->GetShadow()->GetHWND();
        if (byClose) w->Close(1);
        else win::DestroyWindow(w->GetHWND());
        Pump();
        // Close(1) leads through OnClose once, and the destruction after it must not add a second
        // call. DestroyWindow brings no WM_CLOSE, so there the count stays 0.
        EXPECT_EQ(w->closes, byClose ? 1 : 0);
        EXPECT_FALSE(win::IsWindow(sh));
        delete w;
    }
}

TEST_F(ShadowTest, ShadowImageChangesOnlyWhileVisible) {
    SampleWnd* w = Make(ShadowProgram::Kelo);
    // Names the picture that SetUp copies, and has to differ from kKeloShadowImage or the checks
    // could not tell a change from none.
    const wchar_t red[] = L"file='skin\\zq_wnd_bk.png' corner='11,11,11,11'";
    w->ShowWindow(true, false);
    w->ShowWindow(false, false);
    Pump();
    // Hidden shadow: nothing changes and the text is not kept.
    w->SetShadowImage(red);
    EXPECT_EQ(w->GetShadowImage(), kKeloShadowImage);
    // Shows the window again to make sure that the refused text does not turn up late.
    w->ShowWindow(true, false);
    Pump();
    EXPECT_EQ(w->GetShadow()->GetImage(), kKeloShadowImage);

    // With the shadow visible the new text reaches it at once, without a pump.
    w->SetShadowImage(red);
    EXPECT_EQ(w->GetShadow()->GetImage(), red);
    // Null hides it and keeps both texts.
    w->SetShadowImage(nullptr);
    EXPECT_FALSE(win::IsWindowVisible(w->GetShadow()->GetHWND()));
    EXPECT_EQ(w->GetShadowImage(), red);
    // Null means the kept picture here, whereas for SetShadowImage it means hiding the shadow.
    w->ShowShadow(nullptr);
    EXPECT_TRUE(win::IsWindowVisible(w->GetShadow()->GetHWND()));
    EXPECT_EQ(w->GetShadow()->GetImage(), red);
    Destroy(w);
}

TEST_F(ShadowTest, KeloFallbackAndZeroWidthOwner) {
    SampleWnd* w = Make(ShadowProgram::Kelo);
    CShadowWnd* sh = w->GetShadow();
    // An empty text is not refused when it is set; the redraw puts the fallback in its place.
    sh->SetImage(L"");
    sh->Redraw();
    EXPECT_EQ(sh->GetImage(), kKeloShadowFallback);

    // An owner rectangle of zero width is replaced by the shadow's client rectangle.
    sh->SetShown();
    // Left and right are both 50, so the width is 0 although the height is 30.
    sh->SetOwnerRect(dui::RECT{50, 50, 50, 80});
    sh->Redraw();
    RECT client{};
    win::GetClientRect(sh->GetHWND(), &client);
    EXPECT_TRUE(sh->GetOwnerRect() == client);
    Destroy(w);
}

TEST_F(ShadowTest, InstallerAndUninstallerVariants) {
    SampleWnd* inst = Make(ShadowProgram::Installer);
    wchar_t cls[64] = {};
    win::GetClassNameW(inst->GetShadow()->GetHWND(), cls, 64);
    EXPECT_STREQ(cls, L"Shadow window");
    // The installer's shadow starts without a picture, so the test gives it one directly before
    // showing it.
    EXPECT_TRUE(inst->GetShadow()->GetImage().empty());
    inst->GetShadow()->SetImage(L"file='skin\\zq_wnd_bk.png' corner='12,12,12,12'");
    inst->ShowShadow();
    Pump();
    EXPECT_TRUE(win::IsWindowVisible(inst->GetShadow()->GetHWND()));
    RECT wr = Rect(inst->GetHWND()), sr = Rect(inst->GetShadow()->GetHWND());
    EXPECT_EQ(sr.left, wr.left - 8);
    // Placing never copies a window picture in the installer.
    inst->SetShadowImage(L"other");
    EXPECT_NE(inst->GetShadow()->GetImage(), L"other");
    Destroy(inst);

    auto* un = new SampleWnd(ShadowProgram::Uninstaller);
    // A shadow object that never gets a window is enough to read the uninstaller's default
    // picture.
    EXPECT_EQ(CShadowWnd(ShadowProgram::Uninstaller).GetImage(), kUninstallerShadowImage);
    // Set before Create, when there is no shadow window yet: the window has to keep the text and
    // hand it on, as the check after the pump shows.
    un->SetShadowImage(L"res='109' restype='PNG' corner='12,12,12,12'");
    // This form of Create takes no title, so the one read below comes from the uninstaller variant
    // itself.
    ASSERT_NE(un->Create(0x96C80000, 0x80, 300), nullptr);
    Pump();
    EXPECT_EQ(un->GetShadow()->GetImage(), L"res='109' restype='PNG' corner='12,12,12,12'");
    wchar_t title[32] = {};
    win::GetWindowTextW(un->GetHWND(), title, 32);
    EXPECT_STREQ(title, L"卸载程序");
    Destroy(un);
}

}  // namespace
