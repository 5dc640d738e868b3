// Mouse input between windows on the headless desktop: capture, clicks on layered
// windows and the wheel, driven by real presses, moves and wheel turns.
#include <gtest/gtest.h>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;
using Strings = std::vector<std::wstring>;

const wchar_t kButtons[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,100">
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <Button name="btn" height="30" text="按钮" bkcolor="#FF3B89DC"/>
    <Edit name="edit" height="28"/>
  </VerticalLayout>
</Window>)";

TEST(InputTest, APostedButtonDownDoesNotTakeTheNextClickElsewhere) {
    // The user panel posts a button-down to the sign-in form it opens; no release follows.
    TestWnd form(kButtons), other(kButtons);
    ASSERT_NE(form.Create(nullptr, L"form", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    ASSERT_NE(other.Create(nullptr, L"other", win::WS_POPUP | win::WS_VISIBLE, 0, 400, 100, 0, 0), nullptr);
    Pump();
    win::PostMessageW(form.GetHWND(), win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(40, 60));
    Pump();
    EXPECT_EQ(form.GetPaintManager()->GetFocus(), form.Find(L"edit"));
    form.Clear();
    other.Clear();
    win::POINT b = other.Centre(L"btn");
    win::headless::MouseMove(b.x, b.y);
    win::headless::Click(b.x, b.y);
    Pump();
    EXPECT_EQ(other.Types({L"click"}), (Strings{L"click:btn"}));
    EXPECT_TRUE(form.Types({L"click"}).empty());
    EXPECT_EQ(win::GetCapture(), nullptr);

    // While the button is down the press keeps the mouse: a drag out of the button and its
    // release land with the window that was pressed.
    other.Clear();
    win::headless::MouseDown(b.x, b.y);
    win::headless::MouseMove(b.x - 300, b.y);
    Pump();
    EXPECT_EQ(win::GetCapture(), other.GetHWND());
    win::headless::MouseUp(b.x - 300, b.y);
    Pump();
    EXPECT_EQ(win::GetCapture(), nullptr);
    EXPECT_TRUE(other.Types({L"click"}).empty());  // released outside the button
    EXPECT_TRUE(form.Types({L"click"}).empty());
    win::DestroyWindow(form.GetHWND());
    win::DestroyWindow(other.GetHWND());
    Pump();
}


int g_bandClicks = 0;
LRESULT BandProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_LBUTTONDOWN) ++g_bandClicks;
    return win::DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(InputTest, ClicksPassThroughTheTransparentPixelsOfALayeredWindow) {
    TestWnd form(kButtons);
    ASSERT_NE(form.Create(nullptr, L"form", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    Pump();
    // A shadow-like window over the form: a 6-pixel opaque frame around a transparent middle.
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BandProc;
    wc.lpszClassName = L"BandTestWnd";
    win::RegisterClassExW(&wc);
    HWND band = win::CreateWindowExW(win::WS_EX_LAYERED | win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST, L"BandTestWnd", L"",
                                     win::WS_POPUP | win::WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(band, nullptr);
    const int w = 200, h = 100;
    win::HDC screen = win::GetWindowDC(band);
    win::HDC mem = win::CreateCompatibleDC(screen);
    win::BITMAPINFO bi{};
    bi.bmiHeader = {40, w, -h, 1, 32, win::BI_RGB, w * h * 4, 0, 0, 0, 0};
    void* bits = nullptr;
    win::HBITMAP dib = win::CreateDIBSection(mem, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    win::SelectObject(mem, dib);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * w + x] = (x < 6 || y < 6 || x >= w - 6 || y >= h - 6) ? 0xC0000000u : 0;
    win::POINT dst{100, 100};
    win::SIZE size{w, h};
    win::POINT src{0, 0};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    ASSERT_TRUE(win::UpdateLayeredWindow(band, screen, &dst, &size, mem, &src, 0, &blend, win::ULW_ALPHA));
    ASSERT_TRUE(win::headless::CaptureToPng(std::string(KELO_TEST_BIN_DIR) + "/toolkit_layered_band.png"));

    form.Clear();
    g_bandClicks = 0;
    win::POINT b = form.Centre(L"btn");
    win::headless::Click(b.x, b.y);
    Pump();
    EXPECT_EQ(form.Types({L"click"}), (Strings{L"click:btn"}));
    EXPECT_EQ(g_bandClicks, 0);
    // Where the band shows, it takes the click.
    form.Clear();
    EXPECT_EQ(win::WindowFromPoint(win::POINT{b.x, 102}), band);
    win::headless::Click(b.x, 102);
    Pump();
    EXPECT_EQ(g_bandClicks, 1);
    EXPECT_TRUE(form.Types({L"click"}).empty());

    win::DeleteDC(mem);
    win::DeleteObject(dib);
    win::DestroyWindow(band);
    win::DestroyWindow(form.GetHWND());
    Pump();
}


// The user panel: a filter edit over a list longer than its room.
const wchar_t kPanel[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,140">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Edit name="queryEdt" height="24"/>
    <List name="userSettingList" header="hidden" vscrollbar="true">
      <ListContainerElement height="30"><Label text="0"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="1"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="2"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="3"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="4"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="5"/></ListContainerElement>
    </List>
  </VerticalLayout>
</Window>)";

TEST(InputTest, TheWheelOverAListScrollsItWhileTheFilterEditIsActive) {
    TestWnd panel(kPanel);
    ASSERT_NE(panel.Create(nullptr, L"panel", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    Pump();
    auto* list = static_cast<CListUI*>(panel.Find(L"userSettingList"));
    auto* edit = static_cast<CEditUI*>(panel.Find(L"queryEdt"));
    win::POINT e = panel.Centre(L"queryEdt");
    win::headless::Click(e.x, e.y);
    Pump();
    ASSERT_TRUE(edit->IsEditing());
    ASSERT_EQ(win::GetFocus(), edit->GetNativeWindow());
    win::POINT l = panel.Centre(L"userSettingList");
    win::headless::MouseMove(l.x, l.y);
    win::headless::Wheel(l.x, l.y, -120);
    Pump();
    EXPECT_GT(list->GetScrollPos().cy, 0);
    EXPECT_TRUE(edit->IsEditing());  // the filter stays active
    win::DestroyWindow(panel.GetHWND());
    Pump();
}

// Rows that each name themselves in a tooltip, in a list longer than its room.
const wchar_t kNamedRows[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,100">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <List name="rows" header="hidden" vscrollbar="true">
      <ListContainerElement height="30"><Label text="0" tooltip="row 0"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="1" tooltip="row 1"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="2" tooltip="row 2"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="3" tooltip="row 3"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="4" tooltip="row 4"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="5" tooltip="row 5"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="6" tooltip="row 6"/></ListContainerElement>
    </List>
  </VerticalLayout>
</Window>)";

// After the wheel scrolls a list under a pointer that stays, the tooltip names the
// row now under the pointer, not the one that scrolled away.
TEST(InputTest, AfterAScrollTheTooltipNamesTheRowUnderThePointer) {
    win::ScopedManualClock clock;
    TestWnd wnd(kNamedRows);
    ASSERT_NE(wnd.Create(nullptr, L"rows", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    Pump();
    auto* list = static_cast<CListUI*>(wnd.Find(L"rows"));
    const win::POINT at{100 + 60, 100 + 27};  // over the first row, near its bottom
    win::headless::MouseMove(at.x, at.y);
    Pump();
    clock->Advance(CPaintManagerUI::kToolTipDelay + 10);
    Pump();
    ASSERT_EQ(wnd.GetPaintManager()->GetShownToolTip(), L"row 0");
    for (int notch = 0; notch < 3; ++notch) win::headless::Wheel(at.x, at.y, -120);
    Pump();
    ASSERT_GT(list->GetScrollPos().cy, 0);
    clock->Advance(CPaintManagerUI::kToolTipDelay + 10);
    Pump();
    win::POINT client = at;
    win::ScreenToClient(wnd.GetHWND(), &client);
    CControlUI* under = wnd.GetPaintManager()->FindControl(client);
    ASSERT_NE(under, nullptr);
    EXPECT_NE(under->GetToolTip(), L"row 0");
    EXPECT_EQ(wnd.GetPaintManager()->GetShownToolTip(), under->GetToolTip());
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
