// Layout windows on the headless desktop: creation, typed input and the
// notifications it raises, focus, timers, list rows, and a rendered picture.
#include <gtest/gtest.h>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "platform/win32/input.h"
#include "platform/win32/monitors.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;
using Strings = std::vector<std::wstring>;

// The tests below depend on this geometry, not only on the names. With the inset of 10 and the
// padding of 6, the rows stand at y 10-30 (title), 36-64 (box), 70-98 (num), 104-134 (buttons) and
// 140-160 (hint), so the 30 pixel caption covers the title and none of the fields.
const wchar_t kForm[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,200" caption="0,0,0,30" sizebox="4,4,4,4">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFF0F0F0" inset="10,10,10,10" childpadding="6">
    <Label name="title" height="20" text="标题 Title"/>
    <Edit name="box" height="28" font="0" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FF888888"/>
    <Edit name="num" height="28" numberonly="true" maxchar="4"/>
    <HorizontalLayout height="30">
      <Button name="ok" width="80" text="确定" bkcolor="#FF3B89DC" textcolor="#FFFFFFFF"/>
      <CheckBox name="chk" width="80" text="选项"/>
      <Button name="closebtn" width="60" text="X"/>
    </HorizontalLayout>
    <Label name="hint" height="20" text="说明"/>
  </VerticalLayout>
</Window>)";

// Gives each test its own window made from kForm, with its top left corner at screen point
// 100,100. The fixed position lets tests use literal screen coordinates: client point 50,60 is
// 150,160 on the screen.
class FormTest : public testing::Test {
protected:
    void SetUp() override {
        wnd = new TestWnd(kForm);
        // The 100 by 100 passed here does not last: the layout's size attribute makes the window
        // 320 by 200, which the first test checks.
        ASSERT_NE(wnd->Create(nullptr, L"form", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 100, 100), nullptr);
        Pump();
    }
    // A test may have closed the window already, as the close button test does, so the handle is
    // checked first. The object is deleted after the pump, so that messages still queued find it
    // alive.
    void TearDown() override {
        if (win::IsWindow(wnd->GetHWND())) win::DestroyWindow(wnd->GetHWND());
        Pump();
        delete wnd;
    }
    // Clicks at the control's centre and returns once the queue has been dispatched, so
    // notifications put off until after the click's message are recorded too.
    void ClickOn(const wchar_t* name) {
        win::POINT p = wnd->Centre(name);
        win::headless::Click(p.x, p.y);
        Pump();
    }
    // The cast is unchecked: the name must belong to an Edit element. An unknown name gives null
    // if FindControl does.
    CEditUI* Edit(const wchar_t* name) { return static_cast<CEditUI*>(wnd->Find(name)); }
    TestWnd* wnd = nullptr;
};

TEST_F(FormTest, LayoutSizesTheWindowAndCallsInitWindowOnce) {
    RECT rc{};
    win::GetWindowRect(wnd->GetHWND(), &rc);
    EXPECT_EQ(rc.right - rc.left, 320);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    EXPECT_EQ(wnd->inits, 1);
    // Both counts matter: InitWindow is the virtual call, "windowinit" the notification, and each
    // must come exactly once.
    EXPECT_EQ(wnd->Types({L"windowinit"}).size(), 1u);
    // The title band is a caption; buttons in it stay buttons.
    EXPECT_EQ(win::SendMessageW(wnd->GetHWND(), win::WM_NCHITTEST, 0, win::MAKELPARAM(150, 115)), win::HTCAPTION);
    // Client y is 60 here, below the 30 pixel caption, where the point above had client y 15.
    EXPECT_EQ(win::SendMessageW(wnd->GetHWND(), win::WM_NCHITTEST, 0, win::MAKELPARAM(150, 160)), win::HTCLIENT);
    // The size box along the edges.
    const struct {
        // Screen coordinates. The window covers x 100 to 419 and y 100 to 299, so with a size box
        // of 4 the right strip is x 416-419 and the bottom strip y 296-299. Point 250,101 lies in
        // the caption band as well, and there the size box has to win.
        int x, y;
        win::LRESULT code;
    } edges[] = {{101, 101, win::HTTOPLEFT}, {418, 101, win::HTTOPRIGHT}, {250, 101, win::HTTOP},
                 {101, 298, win::HTBOTTOMLEFT}, {418, 298, win::HTBOTTOMRIGHT}, {250, 298, win::HTBOTTOM},
                 {101, 200, win::HTLEFT}, {418, 200, win::HTRIGHT}};
    for (const auto& e : edges)
        EXPECT_EQ(win::SendMessageW(wnd->GetHWND(), win::WM_NCHITTEST, 0, win::MAKELPARAM(e.x, e.y)), e.code)
            << e.x << "," << e.y;
}

TEST_F(FormTest, CenterWindowUsesTheWorkArea) {
    wnd->CenterWindow();
    RECT rc{}, work{};
    win::GetWindowRect(wnd->GetHWND(), &rc);
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(win::MonitorFromWindow(wnd->GetHWND(), win::MONITOR_DEFAULTTONEAREST), &mi);
    work = mi.rcWork;
    // 160 and 100 are half of the layout's 320 by 200. The work area is used rather than the whole
    // monitor, so a taskbar would shift the expected centre.
    EXPECT_EQ(rc.left, (work.left + work.right) / 2 - 160);
    EXPECT_EQ(rc.top, (work.top + work.bottom) / 2 - 100);
}

TEST(WindowLayout, SizeLimitsAndOpacityFromTheLayout) {
    TestWnd wnd(LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" mininfo="200,100" maxinfo="400,300" alpha="128">
  <VerticalLayout bkcolor="#FFFFFFFF"/>
</Window>)");
    // Width and height are passed as 0, so the 300 by 200 comes from the layout alone. The window
    // then covers 700-999 by 300-499, which puts 850,400 in its middle and leaves 5,5 as bare
    // desktop.
    ASSERT_NE(wnd.Create(nullptr, L"limits", win::WS_POPUP | win::WS_VISIBLE, 0, 700, 300, 0, 0), nullptr);
    Pump();
    win::MINMAXINFO mmi{};
    // A large maximum is filled in first, so that 400 by 300 can only come from the window's own
    // handling of the message.
    mmi.ptMaxTrackSize = POINT{100000, 100000};
    win::SendMessageW(wnd.GetHWND(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 200);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 100);
    EXPECT_EQ(mmi.ptMaxTrackSize.x, 400);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, 300);
    // Half opaque: the white window lets the desktop through.
    EXPECT_TRUE(win::GetWindowLongW(wnd.GetHWND(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
    // Only the lowest colour byte is compared. White at alpha 128 over a desktop value d gives
    // about 128 + d/2, for example 160 for d = 64: brighter than the desktop, yet short of full
    // white.
    uint32_t desktop = win::headless::CapturePixel(5, 5), shown = win::headless::CapturePixel(850, 400);
    EXPECT_GT(shown & 0xFF, desktop & 0xFF);
    EXPECT_LT(shown & 0xFF, 0xF0u);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}
TEST_F(FormTest, TypingRaisesTheEditNotificationsInOrder) {
    ClickOn(L"box");
    CEditUI* box = Edit(L"box");
    ASSERT_TRUE(box->IsEditing());
    // The edit's own note comes before the general focus note. Types keeps the order of arrival,
    // whatever the order of the filter, so the comparison checks the sequence.
    EXPECT_EQ(wnd->Types({L"editsetfocus", L"setfocus"}), (Strings{L"editsetfocus:box", L"setfocus:box"}));
    EXPECT_EQ(win::GetFocus(), box->GetNativeWindow());
    wnd->Clear();

    win::headless::TypeText(L"ab中文");
    Pump();
    EXPECT_EQ(box->GetText(), L"ab中文");
    // One change for each character typed, four in all. Types is called without a filter, so an
    // additional note of any kind would fail the test.
    EXPECT_EQ(wnd->Types(), (Strings{L"textchanged:box", L"textchanged:box", L"textchanged:box", L"textchanged:box"}));
    wnd->Clear();

    win::headless::PressKey(win::VK_RETURN);
    Pump();
    win::headless::PressKey(win::VK_DOWN);
    Pump();
    win::headless::PressKey(win::VK_UP);
    Pump();
    // Tab and Shift+Tab do not move the focus here; they are reported as "shiftdown" and
    // "shiftup", and the field goes on editing.
    win::headless::PressKey(win::VK_TAB);
    Pump();
    win::headless::PressKeys({win::VK_SHIFT}, win::VK_TAB);
    Pump();
    EXPECT_EQ(wnd->Types(), (Strings{L"return:box", L"arrowdown:box", L"arrowup:box", L"shiftdown:box", L"shiftup:box"}));
    EXPECT_EQ(box->GetText(), L"ab中文");  // Enter and Tab are keys, not text
    wnd->Clear();

    // Backspace takes the last character and leaves three, Shift+Home selects from the caret back
    // to the start, and the X replaces them all. The empty selection at 1,1 is the caret standing
    // after the X.
    win::headless::PressKey(win::VK_BACK);
    win::headless::PressKeys({win::VK_SHIFT}, win::VK_HOME);
    win::headless::TypeText(L"X");
    Pump();
    EXPECT_EQ(box->GetText(), L"X");
    long s = -1, e = -1;
    box->GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 1);

    // Setting the text while editing is a change too; selecting all is not.
    wnd->Clear();
    box->SetText(L"新的");
    box->SetSelAll();
    box->GetSel(s, e);
    EXPECT_EQ(e - s, 2);
    // A single note proves both halves: SetText raised one, SetSelAll none.
    EXPECT_EQ(wnd->Types(), (Strings{L"textchanged:box"}));

    // A click inside the native field reaches the window as WM_PARENTNOTIFY.
    ClickOn(L"box");
    // Clear empties only the notes, so parentNotifies has been counting since the window was made.
    // That is why the check asks for at least one and not for an exact number.
    EXPECT_GE(wnd->parentNotifies, 1);
}

TEST_F(FormTest, LeavingTheEditEndsItsNativeWindow) {
    ClickOn(L"box");
    CEditUI* box = Edit(L"box");
    // The handle is kept so that the window's end can be checked with IsWindow after the control
    // has stopped editing.
    HWND native = box->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    wnd->Clear();
    ClickOn(L"hint");
    // The native window ends after the click's message, once the clicked control has it.
    EXPECT_EQ(wnd->Types({L"editkillfocus", L"windowdestroy", L"killfocus", L"setfocus"}),
              (Strings{L"editkillfocus:box", L"killfocus:box", L"setfocus:hint", L"windowdestroy:box"}));
    EXPECT_FALSE(box->IsEditing());
    EXPECT_FALSE(win::IsWindow(native));

    // A null focus ends editing as well.
    ClickOn(L"box");
    ASSERT_TRUE(box->IsEditing());
    wnd->Clear();
    // No other control takes the focus this time, so the same three notes come without a
    // "setfocus" between them.
    wnd->GetPaintManager()->SetFocus(nullptr);
    Pump();
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(wnd->Types({L"editkillfocus", L"windowdestroy", L"killfocus"}),
              (Strings{L"editkillfocus:box", L"killfocus:box", L"windowdestroy:box"}));
}

// The caret's blink draws only the caret again: the rest of the field is left as
// it is, and the caret shows and goes where it stands.
TEST_F(FormTest, TheCaretsBlinkRedrawsOnlyTheCaret) {
    win::ScopedManualClock clock;  // the blinks are the test's own, no timer's
    ClickOn(L"box");
    CEditUI* box = Edit(L"box");
    box->SetText(L"柯洛 abc");
    // Paints the new text now, so that no update region is left over and the first blink is
    // measured alone.
    Pump();
    HWND native = box->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    // The rectangle is in the native window's client coordinates, the same that WindowPixel and
    // GetUpdateRect use below.
    const RECT caret = box->NativeCaretRect();
    const int x = (caret.left + caret.right) / 2, y = (caret.top + caret.bottom) / 2;
    const std::uint32_t shownWith = win::headless::WindowPixel(native, x, y) & 0xFFFFFF;
    // Two blinks make a full cycle: the first hides the caret and the second brings it back in the
    // colour sampled before.
    for (int blink = 0; blink < 2; ++blink) {
        box->OnCaretBlink();
        RECT update{};
        // The update region has to be read before the pump, because painting validates it. The
        // pump further down in turn leaves it empty for the next round.
        ASSERT_TRUE(win::GetUpdateRect(native, &update, FALSE));
        EXPECT_LE(update.right - update.left, 4);
        EXPECT_LT(update.bottom - update.top, box->GetHeight());
        EXPECT_EQ(update.left, caret.left);
        Pump();
        const std::uint32_t now = win::headless::WindowPixel(native, x, y) & 0xFFFFFF;
        if (blink == 0) EXPECT_EQ(now, 0xFFFFFFu);  // gone: the field's own white
        else EXPECT_EQ(now, shownWith);
    }
    // Without this the loop could pass with a caret that was never visible, since white would
    // equal white.
    EXPECT_NE(shownWith, 0xFFFFFFu);
}

TEST_F(FormTest, FocusLostToAnotherWindowEndsEditingAfterTheMessage) {
    ClickOn(L"box");
    CEditUI* box = Edit(L"box");
    ASSERT_TRUE(box->IsEditing());
    wnd->Clear();
    // At x 600 this window is clear of the first one, which ends at x 420, so it cannot cover the
    // points clicked later.
    TestWnd other(kForm);
    ASSERT_NE(other.Create(nullptr, L"other", win::WS_POPUP | win::WS_VISIBLE, 0, 600, 100, 100, 100), nullptr);
    win::SetFocus(other.GetHWND());
    Pump();
    EXPECT_EQ(wnd->Types({L"editkillfocus", L"windowdestroy", L"killfocus"}),
              (Strings{L"editkillfocus:box", L"killfocus:box", L"windowdestroy:box"}));
    EXPECT_FALSE(box->IsEditing());
    // The field no longer holds the window's focus: coming back starts editing again
    // with both focus notes, whether by a click or by the program.
    EXPECT_EQ(wnd->GetPaintManager()->GetFocus(), nullptr);
    wnd->Clear();
    win::POINT p = wnd->Centre(L"box");
    // The box is 300 wide, so 40 to the right of its centre is still well inside it.
    win::headless::Click(p.x + 40, p.y);  // away from the first click: no double click
    Pump();
    EXPECT_TRUE(box->IsEditing());
    EXPECT_EQ(wnd->Types({L"editsetfocus", L"setfocus"}), (Strings{L"editsetfocus:box", L"setfocus:box"}));
    win::SetFocus(other.GetHWND());
    Pump();
    win::SetFocus(wnd->GetHWND());
    // The window gets the native focus first, then the control asks for it. The last check shows
    // that it ends up in the field's native window, not in the form's.
    box->SetFocus();
    Pump();
    EXPECT_TRUE(box->IsEditing());
    EXPECT_EQ(win::GetFocus(), box->GetNativeWindow());
    win::DestroyWindow(other.GetHWND());
    Pump();
}

TEST_F(FormTest, NumberOnlyAndMaximumLength) {
    ClickOn(L"num");
    // The letter and the point are dropped, which leaves 123456, and maxchar="4" stops it after
    // 1234. Rejected characters do not use up the limit, or the result would be shorter.
    win::headless::TypeText(L"12a3.456");
    Pump();
    EXPECT_EQ(Edit(L"num")->GetText(), L"1234");
}

TEST_F(FormTest, PasswordAndReadOnly) {
    CEditUI* box = Edit(L"box");
    // Password mode is set before the click, thus before there is a native field. GetText must
    // still return the real characters, not the mask.
    box->SetPasswordMode(true);
    box->SetPasswordChar(L'\x25CF');
    ClickOn(L"box");
    win::headless::TypeText(L"pw");
    Pump();
    EXPECT_EQ(box->GetText(), L"pw");
    // Set while the field is being edited, so it has to reach the native window that already
    // exists. Both an insertion and a deletion are tried.
    box->SetReadOnly(true);
    win::headless::TypeText(L"x");
    win::headless::PressKey(win::VK_BACK);
    Pump();
    EXPECT_EQ(box->GetText(), L"pw");
}

TEST_F(FormTest, CheckBoxClickComesBeforeTheToggle) {
    auto* chk = static_cast<CCheckBoxUI*>(wnd->Find(L"chk"));
    // Starts as true, so the test also fails if the spy never sees the click.
    bool stateAtClick = true;
    struct Spy : INotifyUI {
        CCheckBoxUI* chk;
        bool* state;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType == L"click" && msg.pSender == chk) *state = chk->IsSelected();
        }
    } spy;
    spy.chk = chk;
    spy.state = &stateAtClick;
    wnd->GetPaintManager()->AddNotifier(&spy);
    ClickOn(L"chk");
    // The spy is a local object, while the window lives on until TearDown, so it has to be
    // unregistered before this test returns.
    wnd->GetPaintManager()->RemoveNotifier(&spy);
    EXPECT_FALSE(stateAtClick);
    EXPECT_TRUE(chk->IsSelected());
    EXPECT_EQ(wnd->Types({L"click", L"selectchanged"}), (Strings{L"click:chk", L"selectchanged:chk"}));
}

TEST_F(FormTest, CloseButtonClosesAndControlsOutliveTheWindow) {
    HWND hwnd = wnd->GetHWND();
    // This destroys the native window only; the object stays with the fixture until TearDown
    // deletes it.
    ClickOn(L"closebtn");
    EXPECT_FALSE(win::IsWindow(hwnd));
    // The object and its controls are still there to be read.
    EXPECT_EQ(wnd->Find(L"ok")->GetText(), L"确定");
}

TEST_F(FormTest, ControlTimersRaiseTimerAndLeaveTimer1001Alone) {
    // Comes before the timers are set, so that they run on the test's clock and fall due only
    // through Advance.
    win::ScopedManualClock clock;
    CControlUI* ok = wnd->Find(L"ok");
    ASSERT_TRUE(wnd->GetPaintManager()->SetTimer(ok, 1000, 5000));
    ASSERT_TRUE(wnd->GetPaintManager()->SetTimer(ok, 2, 500));
    win::SetTimer(wnd->GetHWND(), 1001, 500, nullptr);
    wnd->Clear();
    // At 600 ms the two 500 ms timers are due. The next step goes to 5600 ms, where the 5000 ms
    // timer is due as well.
    clock->Advance(600);
    Pump();
    clock->Advance(5000);
    Pump();
    std::vector<WPARAM> notes;
    for (const auto& n : wnd->notes)
        if (n.type == L"timer") notes.push_back(n.wParam);
    ASSERT_GE(notes.size(), 2u);
    EXPECT_NE(std::find(notes.begin(), notes.end(), 2u), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), 1000u), notes.end());
    // Native timer 1001 is the program's: it arrives as WM_TIMER and is no toolkit timer.
    EXPECT_EQ(std::count(wnd->timers.begin(), wnd->timers.end(), 1001u), 2);
    // The toolkit's own timers reach the window under native ids from kFirstTimerId upwards, while
    // the "timer" notes carry the ids the caller chose, 2 and 1000.
    for (WPARAM id : wnd->timers) {
        EXPECT_TRUE(id == 1001u || id >= CPaintManagerUI::kFirstTimerId) << id;
    }
    EXPECT_EQ(std::count(notes.begin(), notes.end(), 1001u), 0);

    EXPECT_TRUE(wnd->GetPaintManager()->KillTimer(ok, 2));
    wnd->Clear();
    // The clock goes from 5600 to 6200 ms. Timer 2 would have fired again by then, while timer
    // 1000, still set, is not due, so no "timer" note may come.
    clock->Advance(600);
    Pump();
    EXPECT_TRUE(wnd->Types({L"timer"}).empty());
    win::KillTimer(wnd->GetHWND(), 1001);
}

// The rows lie below the 20 pixel box at y 20-50, 50-80 and 80-110. Their labels are 100 wide in a
// window of 200, so x 150 shows a row's own background. Only lbl0 has mouse="true".
const wchar_t kListForm[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,140">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Edit name="box" height="20"/>
    <List name="list" header="hidden" vscrollbar="false" menu="true" itemhotbkcolor="#FFEBEBEB" itemselectedbkcolor="#FFDBDBDB">
      <ListContainerElement name="row0" height="30"><Label name="lbl0" width="100" mouse="true"/></ListContainerElement>
      <ListContainerElement name="row1" height="30"><Label name="lbl1" width="100"/></ListContainerElement>
      <ListContainerElement name="row2" height="30"><Label name="lbl2" width="100"/></ListContainerElement>
    </List>
  </VerticalLayout>
</Window>)";

TEST(ListTest, HotSelectedAndClickedRows) {
    TestWnd wnd(kListForm);
    ASSERT_NE(wnd.Create(nullptr, L"list", win::WS_POPUP | win::WS_VISIBLE, 0, 300, 300, 0, 0), nullptr);
    Pump();
    auto* list = static_cast<CListUI*>(wnd.Find(L"list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCurSel(), -1);

    // Entering a row and moving between its parts reports one "itemhot".
    win::POINT inLabel = wnd.Centre(L"lbl1");
    win::headless::MouseMove(inLabel.x, inLabel.y);
    Pump();
    win::headless::MouseMove(inLabel.x + 70, inLabel.y);  // the row, beside its label
    Pump();
    win::headless::MouseMove(inLabel.x, inLabel.y + 2);
    Pump();
    EXPECT_EQ(wnd.Types({L"itemhot", L"itemleave"}), (Strings{L"itemhot:row1"}));
    // y 65 is the middle of row1, and x 150 is beside its label; the colour is the list's
    // itemhotbkcolor.
    EXPECT_EQ(win::headless::WindowPixel(wnd.GetHWND(), 150, 20 + 45) & 0xFFFFFF, 0xEBEBEBu);
    wnd.Clear();

    win::POINT row2 = wnd.Centre(L"row2");
    win::headless::MouseMove(row2.x, row2.y);
    Pump();
    EXPECT_EQ(wnd.Types({L"itemhot", L"itemleave"}), (Strings{L"itemleave:row1", L"itemhot:row2"}));
    wnd.Clear();
    // Out of the window and back: the row is left and entered again.
    win::headless::MouseMove(5, 5);
    Pump();
    EXPECT_EQ(wnd.Types({L"itemhot", L"itemleave"}), (Strings{L"itemleave:row2"}));
    EXPECT_EQ(win::headless::WindowPixel(wnd.GetHWND(), 150, 20 + 75) & 0xFFFFFF, 0xFFFFFFu);
    // Makes row2 hot again and drops the notes of that, so the click below starts from a row
    // already entered.
    win::headless::MouseMove(row2.x, row2.y);
    Pump();
    wnd.Clear();

    win::headless::Click(row2.x, row2.y);
    Pump();
    EXPECT_EQ(list->GetCurSel(), 2);
    // The selection is reported by the list and comes first; the click is reported by the row
    // itself.
    EXPECT_EQ(wnd.Types({L"itemselect", L"itemclick"}), (Strings{L"itemselect:list", L"itemclick:row2"}));
    ASSERT_FALSE(wnd.notes.empty());
    for (const auto& n : wnd.notes) {
        EXPECT_TRUE(n.type != L"itemclick" || n.wParam != 0u);
    }
    // The pointer is moved off the row first, so that the pixel shows the selected colour and not
    // the hot one.
    win::headless::MouseMove(10, 10);
    Pump();
    EXPECT_EQ(win::headless::WindowPixel(wnd.GetHWND(), 150, 20 + 75) & 0xFFFFFF, 0xDBDBDBu);
    wnd.Clear();

    // A program selecting a row with a key-0xFFFF button-down gets no "itemclick".
    TEventUI ev;
    ev.Type = UIEVENT_BUTTONDOWN;
    ev.pSender = wnd.Find(L"box");
    ev.chKey = 0xFFFF;
    ev.dwTimestamp = win::GetTickCount();
    // The event goes straight to row 0, without the window's input path. The selection still moves
    // from 2 to 0 and is reported.
    list->GetItemAt(0)->Event(ev);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_TRUE(wnd.Types({L"itemclick"}).empty());
    EXPECT_EQ(wnd.Types({L"itemselect"}), (Strings{L"itemselect:list"}));

    // A double click activates; a right click asks for the menu with the point.
    wnd.Clear();
    win::POINT row1 = wnd.Centre(L"row1");
    // Two presses at one point make the double click: the first gives "itemclick", the second
    // "itemactivate" in place of another click. The earlier click was 30 pixels lower, on row2.
    win::headless::Click(row1.x + 50, row1.y);
    win::headless::Click(row1.x + 50, row1.y);
    Pump();
    EXPECT_EQ(wnd.Types({L"itemclick", L"itemactivate"}), (Strings{L"itemclick:row1", L"itemactivate:row1"}));
    EXPECT_EQ(list->GetCurSel(), 1);
    wnd.Clear();
    win::POINT row0 = wnd.Centre(L"row0");
    // The last argument selects the right button. The "menu" note comes from the list, not from
    // the row under the pointer.
    win::headless::MouseDown(row0.x, row0.y, true);
    win::headless::MouseUp(row0.x, row0.y, true);
    Pump();
    EXPECT_EQ(wnd.Types({L"menu"}), (Strings{L"menu:list"}));

    // Row 1 was selected until now, so this also checks that the selection goes back to -1 with
    // the rows.
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

TEST(ListTest, AClickMayEmptyTheListThatRaisedIt) {
    // The box collapses its list (and frees the rows) while it handles a row's click.
    TestWnd wnd(kListForm);
    ASSERT_NE(wnd.Create(nullptr, L"list", win::WS_POPUP | win::WS_VISIBLE, 0, 300, 300, 0, 0), nullptr);
    Pump();
    auto* list = static_cast<CListUI*>(wnd.Find(L"list"));
    // Removes the rows from inside the notification, so the row that raised "itemclick" is gone
    // when control returns to the toolkit's code.
    struct Collapse : INotifyUI {
        CListUI* list;
        int clicks = 0;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType != L"itemclick") return;
            ++clicks;
            list->RemoveAll();
        }
    } collapse;
    collapse.list = list;
    wnd.GetPaintManager()->AddNotifier(&collapse);
    win::POINT row = wnd.Centre(L"lbl1");
    // The pointer enters, presses, moves while pressed and releases over the same row, so the
    // toolkit has it as hot and pressed control when the list is emptied.
    win::headless::MouseMove(row.x, row.y);
    win::headless::MouseDown(row.x, row.y);
    win::headless::MouseMove(row.x + 3, row.y);
    win::headless::MouseUp(row.x + 3, row.y);
    Pump();
    EXPECT_EQ(collapse.clicks, 1);
    EXPECT_EQ(list->GetCount(), 0);
    // The freed rows are no longer the hot or pressed control (the sanitizer build checks the rest).
    EXPECT_STRNE(wnd.GetPaintManager()->GetHot() ? wnd.GetPaintManager()->GetHot()->GetClass() : L"",
                 L"ListContainerElementUI");
    // Declared after wnd, the notifier is destroyed before it, so it must be taken out of the
    // window's list here.
    wnd.GetPaintManager()->RemoveNotifier(&collapse);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui

namespace dui {
namespace {

TEST(Picture, FormRendersToPng) {
    TestWnd wnd(kForm);
    ASSERT_NE(wnd.Create(nullptr, L"picture", win::WS_POPUP | win::WS_VISIBLE, 0, 40, 40, 0, 0), nullptr);
    Pump();
    static_cast<CEditUI*>(wnd.Find(L"box"))->SetText(L"柯洛 search 搜索");
    static_cast<CCheckBoxUI*>(wnd.Find(L"chk"))->Selected(true);
    Pump();
    std::string path = std::string(KELO_TEST_BIN_DIR) + "/toolkit_form.png";
    ASSERT_TRUE(win::headless::CaptureToPng(path));
    // The button's colour and its white text are both there.
    win::POINT ok = wnd.Centre(L"ok");
    // The button is 80 wide, so 35 left of its centre is 5 pixels inside the edge, clear of the
    // centred text. The colour is the layout's bkcolor without its alpha byte.
    EXPECT_EQ(win::headless::CapturePixel(ok.x - 35, ok.y) & 0xFFFFFF, 0x3B89DCu);
    // Centred white text on the button.
    RECT rc = wnd.Find(L"ok")->GetPos();
    // GetPos is relative to the client area, which suits WindowPixel; CapturePixel above needed
    // the screen point from Centre.
    int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    bool whiteText = false;
    // Where the strokes fall depends on the font, so an area of 25 by 13 pixels is searched and
    // one fully white pixel is enough.
    for (int dx = -12; dx <= 12 && !whiteText; ++dx)
        for (int dy = -6; dy <= 6 && !whiteText; ++dy)
            whiteText = (win::headless::WindowPixel(wnd.GetHWND(), cx + dx, cy + dy) & 0xFFFFFF) == 0xFFFFFFu;
    EXPECT_TRUE(whiteText);

    // While editing, the native field shows the text, the selection and the caret.
    win::POINT box = wnd.Centre(L"box");
    win::headless::Click(box.x, box.y);
    Pump();
    // Selects from the caret back to the start of the text, so the highlight begins at the left
    // edge, where the scan below looks.
    win::headless::PressKeys({win::VK_SHIFT}, win::VK_HOME);
    Pump();
    auto* edit = static_cast<CEditUI*>(wnd.Find(L"box"));
    ASSERT_TRUE(edit->IsEditing());
    ASSERT_TRUE(win::headless::CaptureToPng(std::string(KELO_TEST_BIN_DIR) + "/toolkit_form_editing.png"));
    RECT er = edit->GetPos();
    bool selection = false;
    // Scans a line at half the field's height, from 6 to 59 pixels in. Subtracting er.left turns
    // the control's position into the native window's own coordinates. A single pixel of the
    // highlight colour suffices, since glyphs cover some of them.
    for (int x = er.left + 6; x < er.left + 60 && !selection; ++x)
        selection = (win::headless::WindowPixel(edit->GetNativeWindow(), x - er.left, (er.bottom - er.top) / 2) & 0xFFFFFF) ==
                    0x99C9EFu;
    EXPECT_TRUE(selection);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui

namespace dui {
namespace {

TEST(Lifetime, DeletingTheObjectWhileEditingLeavesNothingBehind) {
    auto* wnd = new TestWnd(kForm);
    ASSERT_NE(wnd->Create(nullptr, L"gone", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    Pump();
    win::POINT p = wnd->Centre(L"box");
    win::headless::Click(p.x, p.y);
    Pump();
    // Both handles are read now, because after the delete there is no object left to ask.
    HWND hwnd = wnd->GetHWND();
    HWND native = static_cast<CEditUI*>(wnd->Find(L"box"))->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    delete wnd;  // the window itself stays, without its object
    // Messages still queued for the window are dispatched with its object gone, which must do no
    // harm.
    Pump();
    EXPECT_FALSE(win::IsWindow(native));
    EXPECT_TRUE(win::IsWindow(hwnd));
    win::DestroyWindow(hwnd);
    Pump();
}

}  // namespace
}  // namespace dui

namespace dui {
namespace {

// Has no caption, size box, inset or padding, so taking out a control shifts its neighbours by
// exactly its own size.
const wchar_t kRemovable[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,200">
  <VerticalLayout name="frame" bkcolor="#FFF0F0F0">
    <Edit name="box" height="28"/>
    <HorizontalLayout name="row" height="30">
      <Option name="opt" width="80" text="选"/>
      <CheckBox name="chk" width="80" text="框"/>
      <Button name="btn" width="80" text="按"/>
    </HorizontalLayout>
    <Label name="hint" height="20" text="说明"/>
  </VerticalLayout>
</Window>)";

// Runs each case in a fresh window: a notifier removes the sender of one chosen note, the action
// provokes that note, and a click on another control then shows that the window still works.
TEST(Lifetime, AControlMayBeRemovedByAHandlerOfItsOwnNote) {
    // Windows take controls out of their layout while they handle what those controls report.
    enum Action { ClickIt, ClickItThenHint, ClickItThenOtherWindow, ClickItThenReturn };
    // Each entry names the note to react to, its sender, and the input needed to raise it. The
    // notes for losing focus appear with two causes, a click on another control and the focus
    // going to another window.
    const struct {
        const wchar_t* note;
        const wchar_t* name;
        Action action;
    } cases[] = {
        {L"click", L"opt", ClickIt},
        {L"selectchanged", L"opt", ClickIt},
        {L"click", L"chk", ClickIt},
        {L"editsetfocus", L"box", ClickIt},
        {L"setfocus", L"box", ClickIt},
        {L"editkillfocus", L"box", ClickItThenHint},
        {L"windowdestroy", L"box", ClickItThenHint},
        {L"killfocus", L"box", ClickItThenHint},
        {L"editkillfocus", L"box", ClickItThenOtherWindow},
        {L"windowdestroy", L"box", ClickItThenOtherWindow},
        {L"return", L"box", ClickItThenReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.note) + L" of " + c.name + L", action " + std::to_wstring(c.action));
        TestWnd wnd(kRemovable);
        ASSERT_NE(wnd.Create(nullptr, L"removable", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
        Pump();
        struct Remover : INotifyUI {
            const wchar_t* note;
            const wchar_t* name;
            int hits = 0;
            void Notify(TNotifyUI& msg) override {
                // Other controls raise notes of the same type, for example "setfocus" from the
                // hint, so the name is compared too.
                if (msg.sType != note || !msg.pSender || msg.pSender->GetName() != name) return;
                // Counted before the removal; the sender is not used again after Remove.
                ++hits;
                static_cast<CContainerUI*>(msg.pSender->GetParent())->Remove(msg.pSender);
            }
        } remover;
        remover.note = c.note;
        remover.name = c.name;
        wnd.GetPaintManager()->AddNotifier(&remover);
        // Taken before the click, because in the ClickIt cases the control is gone once the click
        // has been handled.
        win::POINT p = wnd.Centre(c.name);
        win::headless::Click(p.x, p.y);
        Pump();
        // Constructed in every case but given a native window in only one of them, hence the check
        // of its handle at the end.
        TestWnd other(kRemovable);
        if (c.action == ClickItThenHint) {
            win::POINT h = wnd.Centre(L"hint");
            win::headless::Click(h.x, h.y);
        } else if (c.action == ClickItThenOtherWindow) {
            ASSERT_NE(other.Create(nullptr, L"other", win::WS_POPUP | win::WS_VISIBLE, 0, 600, 100, 0, 0), nullptr);
            win::SetFocus(other.GetHWND());
        } else if (c.action == ClickItThenReturn) {
            // The text is typed first, so that Return arrives in a field with content and a
            // running edit.
            win::headless::TypeText(L"中");
            win::headless::PressKey(win::VK_RETURN);
        }
        Pump();
        // Exactly one: the note was raised, and it was not repeated for the control after its
        // removal.
        EXPECT_EQ(remover.hits, 1);
        EXPECT_EQ(wnd.Find(c.name), nullptr);
        wnd.GetPaintManager()->RemoveNotifier(&remover);
        // The window goes on working.
        wnd.Clear();
        // Brings the focus back in the cases where it went to the other window.
        win::SetFocus(wnd.GetHWND());
        // The position is worked out anew, as the layout has closed the gap: without opt or chk,
        // btn starts at x 80 instead of 160, and without the box the whole row is 28 higher.
        win::POINT b = wnd.Centre(L"btn");
        win::headless::Click(b.x, b.y);
        Pump();
        EXPECT_EQ(wnd.Types({L"click"}), (Strings{L"click:btn"}));
        if (other.GetHWND()) win::DestroyWindow(other.GetHWND());
        win::DestroyWindow(wnd.GetHWND());
        Pump();
    }
}

}  // namespace
}  // namespace dui
