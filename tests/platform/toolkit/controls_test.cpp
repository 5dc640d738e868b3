// The other controls the windows use: rich edit, combo, options in a group,
// progress, ActiveX, icons on labels, hover notes and asynchronous notes.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;
using Strings = std::vector<std::wstring>;

// The names are what Find() looks up and what the notes are matched by. Of the settings group only
// option a starts selected, and only the label hover has a tooltip.
const wchar_t kControls[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,260">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFFFFFFF">
    <RichEdit name="memo" height="60" vscrollbar="true" font="0"/>
    <Combo name="cmb" height="24">
      <ListLabelElement text="Alt+Space"/>
      <ListLabelElement text="Alt+Q"/>
      <ListLabelElement text="Ctrl+Q"/>
    </Combo>
    <HorizontalLayout height="24">
      <Option name="a" width="60" group="settings" selected="true" text="A"/>
      <Option name="b" width="60" group="settings" text="B"/>
      <Label name="icon" width="32"/>
      <Label name="hover" width="60" text="hover" tooltip="右键点击"/>
    </HorizontalLayout>
    <Progress name="progress" height="20" foreimage="file='missing.png'"/>
    <Control/>
  </VerticalLayout>
</Window>)";

// Gives each test a window of its own at screen point 100,100, with the note list emptied so that
// a test sees only what it causes itself.
class ControlsTest : public testing::Test {
protected:
    void SetUp() override {
        wnd = new TestWnd(kControls);
        ASSERT_NE(wnd->Create(nullptr, L"controls", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
        Pump();
        wnd->Clear();
    }
    // Destroying the window and pumping may still deliver messages to the object, so it is deleted
    // last. The IsWindow check covers a window that was never created.
    void TearDown() override {
        if (win::IsWindow(wnd->GetHWND())) win::DestroyWindow(wnd->GetHWND());
        Pump();
        delete wnd;
    }
    TestWnd* wnd = nullptr;
};

TEST_F(ControlsTest, RichEditReportsItsContentHeight) {
    auto* memo = static_cast<CRichEditUI*>(wnd->Find(L"memo"));
    memo->SetText(L"一行");
    // One line: the height was reported when the window was laid out.
    WPARAM one = static_cast<WPARAM>(memo->GetContentHeight());
    EXPECT_GT(one, 10u);
    EXPECT_FALSE(memo->GetVerticalScrollBar()->IsVisible());
    wnd->Clear();
    memo->SetText(L"一行\n二行\n三行\n四行\n五行");
    std::vector<WPARAM> heights;
    for (const auto& n : wnd->notes)
        if (n.type == L"scrollchanged") heights.push_back(n.wParam);
    ASSERT_FALSE(heights.empty());
    // Five lines must come out above three times the one-line height; the gap leaves room for any
    // part of the height that does not grow with each line.
    EXPECT_GT(heights.back(), one * 3);
    EXPECT_TRUE(memo->GetVerticalScrollBar()->IsVisible());
    // The same height again is not reported again.
    wnd->Clear();
    memo->SetText(L"一行\n二行\n三行\n四行\n五行");
    EXPECT_TRUE(wnd->Types({L"scrollchanged"}).empty());

    // Typing into it while focused.
    memo->SetFocus();
    // This puts the caret behind the last character, which is why the "!" typed next ends up after
    // the fifth line.
    memo->SetSel(-1, 0);
    EXPECT_EQ(wnd->Types({L"editsetfocus"}), (Strings{L"editsetfocus:memo"}));
    win::headless::TypeText(L"!");
    Pump();
    EXPECT_EQ(memo->GetText(), L"一行\n二行\n三行\n四行\n五行!");
    // The focus is not moved in between, so it is the read-only state that has to turn the "?"
    // away.
    memo->SetReadOnly(true);
    win::headless::TypeText(L"?");
    Pump();
    EXPECT_EQ(memo->GetText(), L"一行\n二行\n三行\n四行\n五行!");
}

TEST_F(ControlsTest, ComboSelectsThroughItsItemsAndReportsTheIndex) {
    auto* cmb = static_cast<CComboUI*>(wnd->Find(L"cmb"));
    EXPECT_EQ(cmb->GetCurSel(), -1);
    auto* item = static_cast<IListItemUI*>(cmb->GetItemAt(2)->GetInterface(L"ListItem"));
    ASSERT_NE(item, nullptr);
    item->Select(true);
    EXPECT_EQ(cmb->GetCurSel(), 2);
    ASSERT_EQ(wnd->Types({L"itemselect"}), (Strings{L"itemselect:cmb"}));
    EXPECT_EQ(wnd->notes.back().wParam, 2u);
    EXPECT_EQ(cmb->GetText(), L"Ctrl+Q");

    // A click opens the rows in a popup; choosing one closes it.
    wnd->Clear();
    win::POINT p = wnd->Centre(L"cmb");
    win::headless::Click(p.x, p.y);
    Pump();
    ASSERT_TRUE(cmb->IsDropped());
    // The combo is 24 high, so 12 below its centre is its lower edge and 12 more is inside the
    // first row. The index goes from 2 to 0, hence another note.
    win::headless::Click(p.x, p.y + 12 + 12);  // the first row of the drop-down
    Pump();
    EXPECT_FALSE(cmb->IsDropped());
    EXPECT_EQ(cmb->GetCurSel(), 0);
    EXPECT_EQ(wnd->Types({L"itemselect"}), (Strings{L"itemselect:cmb"}));
}

TEST_F(ControlsTest, OptionsOfAGroupSelectOneAtATime) {
    auto* a = static_cast<COptionUI*>(wnd->Find(L"a"));
    auto* b = static_cast<COptionUI*>(wnd->Find(L"b"));
    EXPECT_TRUE(a->IsSelected());
    win::POINT p = wnd->Centre(L"b");
    win::headless::Click(p.x, p.y);
    Pump();
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    // One click gives three notes in a fixed order: the click itself, then the option that loses
    // the selection, then the one that gains it.
    EXPECT_EQ(wnd->Types({L"click", L"selectchanged"}), (Strings{L"click:b", L"selectchanged:a", L"selectchanged:b"}));
    // Clicking the selected option of a group keeps it selected.
    wnd->Clear();
    win::headless::Click(p.x, p.y);
    Pump();
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(wnd->Types({L"selectchanged"}).empty());
}

TEST_F(ControlsTest, HoverNotesForAnyControlAndTooltips) {
    // Time stands still until Advance() is called, so the tooltip cannot appear early on a slow
    // machine and the test need not sleep.
    win::ScopedManualClock clock;
    win::POINT p = wnd->Centre(L"hover");
    win::headless::MouseMove(p.x, p.y);
    Pump();
    EXPECT_TRUE(wnd->GetPaintManager()->GetShownToolTip().empty());
    clock->Advance(CPaintManagerUI::kToolTipDelay + 10);
    Pump();
    EXPECT_EQ(wnd->GetPaintManager()->GetShownToolTip(), L"右键点击");
    win::POINT q = wnd->Centre(L"icon");
    win::headless::MouseMove(q.x, q.y);
    Pump();
    // The leave of the old control comes before the hot note of the new one. The label icon has no
    // tooltip, so the shown text goes empty.
    EXPECT_EQ(wnd->Types({L"controlhot", L"controlleave"}),
              (Strings{L"controlhot:hover", L"controlleave:hover", L"controlhot:icon"}));
    EXPECT_TRUE(wnd->GetPaintManager()->GetShownToolTip().empty());
}

TEST_F(ControlsTest, LeavingTheWindowEndsHoverAndTooltip) {
    // The pointer going from a control straight out of the window (onto the desktop or
    // another window) leaves the control as well.
    win::ScopedManualClock clock;
    win::POINT p = wnd->Centre(L"hover");
    win::headless::MouseMove(p.x, p.y);
    Pump();
    clock->Advance(CPaintManagerUI::kToolTipDelay + 10);
    Pump();
    ASSERT_EQ(wnd->GetPaintManager()->GetShownToolTip(), L"右键点击");
    wnd->Clear();
    // Screen point 5,5 lies outside, as the window starts at 100,100.
    win::headless::MouseMove(5, 5);
    Pump();
    EXPECT_EQ(wnd->Types({L"controlhot", L"controlleave"}), (Strings{L"controlleave:hover"}));
    EXPECT_EQ(wnd->GetPaintManager()->GetHot(), nullptr);
    EXPECT_TRUE(wnd->GetPaintManager()->GetShownToolTip().empty());
    // Coming back is a new visit, and so is the next leave.
    wnd->Clear();
    win::headless::MouseMove(p.x, p.y);
    Pump();
    win::headless::MouseMove(5, 5);
    Pump();
    EXPECT_EQ(wnd->Types({L"controlhot", L"controlleave"}), (Strings{L"controlhot:hover", L"controlleave:hover"}));
}

TEST_F(ControlsTest, ProgressFromAWorkerAndABackgroundIcon) {
    auto* progress = static_cast<CProgressUI*>(wnd->Find(L"progress"));
    // The main thread sits in join() without pumping, so a setter that waited for the window's
    // thread to answer would hang here.
    std::thread worker([progress] {
        for (int v = 0; v <= 150; v += 10) progress->SetValue(v);
        progress->SetText(L"100%");
    });
    worker.join();
    Pump();
    // The worker went on to 150 in steps of ten; the values from 110 up end at 100.
    EXPECT_EQ(progress->GetValue(), 100);
    EXPECT_EQ(progress->GetText(), L"100%");

    std::uint32_t red[16 * 16];
    for (auto& px : red) px = 0xFFFF0000;
    win::HICON icon = win::CreateIconFromPixels(16, 16, red);
    ASSERT_NE(icon, nullptr);
    auto* label = static_cast<CLabelUI*>(wnd->Find(L"icon"));
    label->SetBkIcon(icon);
    EXPECT_EQ(label->GetBkIcon(), icon);
    win::DestroyIcon(icon);  // the label drew it already and keeps its pixels
    Pump();
    RECT rc = label->GetPos();
    // GetPos() is relative to the window, so the midpoint goes in without the 100,100 screen
    // offset.
    EXPECT_EQ(win::headless::WindowPixel(wnd->GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2),
              0xFFFF0000u);
    label->SetBkIcon(nullptr);
    EXPECT_EQ(label->GetBkIcon(), nullptr);
}

std::vector<std::wstring> g_logged;
// Keeps Debug lines alone, so other levels cannot disturb the exact comparison. The list is global
// and outlives a test, so the test empties it first.
void Capture(LogLevel level, const std::wstring& line) {
    if (level == LogLevel::Debug) g_logged.push_back(line);
}

TEST_F(ControlsTest, ActiveXFailsCleanlyAndLogs) {
    g_logged.clear();
    SetLogHook(Capture);
    auto* host = static_cast<CContainerUI*>(wnd->GetPaintManager()->GetRoot());
    auto* flash = new CActiveXUI;
    flash->SetName(L"flash");
    flash->SetMouseEnabled(false);
    host->Add(flash);
    // The hook is on from before Add() until just after this call, so both expected lines must be
    // written in that span and not by GetControl() below.
    flash->SetAttribute(L"clsid", L"{D27CDB6E-AE6D-11CF-96B8-444553540000}");
    SetLogHook(nullptr);
    // A non-null start value shows that the failing call writes null itself.
    void* unknown = reinterpret_cast<void*>(1);
    EXPECT_FALSE(flash->GetControl(L"IUnknown", &unknown));
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(g_logged, (Strings{L"create instance of ole failed", L"query ole object failed"}));
    EXPECT_TRUE(wnd->Types({L"showactivex"}).empty());
}

TEST_F(ControlsTest, AsynchronousNotesArriveAfterTheCurrentMessage) {
    CControlUI* hover = wnd->Find(L"hover");
    // The last argument picks the way: true queues the note until messages are pumped, false
    // delivers it during the call. So the note sent first arrives second, with its wParam of 7
    // intact.
    wnd->GetPaintManager()->SendNotify(hover, L"later", 7, 0, true);
    wnd->GetPaintManager()->SendNotify(hover, L"now", 0, 0, false);
    EXPECT_EQ(wnd->Types({L"later", L"now"}), (Strings{L"now:hover"}));
    Pump();
    EXPECT_EQ(wnd->Types({L"later", L"now"}), (Strings{L"now:hover", L"later:hover"}));
    EXPECT_EQ(wnd->notes.back().wParam, 7u);
}

}  // namespace
}  // namespace dui
