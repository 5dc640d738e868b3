// Mouse input between windows on the headless desktop: capture, clicks on layered
// windows and the wheel, driven by real presses, moves and wheel turns.
#include <gtest/gtest.h>

#include "platform/win32/backend/headless/desktop.h"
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

}  // namespace
}  // namespace dui
