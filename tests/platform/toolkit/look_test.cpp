// What forms show on the headless desktop: alignment of labels, list rows and
// fields, and the pictures of the forms the coming windows are made of. Each
// test writes its picture next to the test programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;

// The columns of a control's rectangle where its picture differs from the background
// colour: {first, last}, {-1, -1} when it shows nothing else.
std::pair<int, int> InkColumns(HWND hwnd, const RECT& rc, std::uint32_t background) {
    int first = -1, last = -1;
    for (int x = rc.left; x < rc.right; ++x)
        for (int y = rc.top; y < rc.bottom; ++y)
            if ((win::headless::WindowPixel(hwnd, x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

std::string Picture(const char* name) { return std::string(KELO_TEST_BIN_DIR) + "/" + name; }

// A small desktop keeps the pictures readable.
class LookTest : public testing::Test {
protected:
    void SetUp() override { win::headless::SetMonitors({{{0, 0, 480, 320}, {0, 0, 480, 320}}}); }
    void TearDown() override {
        win::headless::ResetMonitors();
        Pump();
    }
};

// A result row and a menu row as the box and the tray menu lay them out.
const wchar_t kRows[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Label name="itemLbl" height="30" text="柯洛 row" font="0" align="vcenter left" showhtml="true"/>
    <Label name="menuLbl" height="30" text="设置" font="0" align="vcenter right"/>
    <Label name="centred" height="30" text="中" font="0" align="center"/>
  </VerticalLayout>
</Window>)";

TEST_F(LookTest, VcenterLeftIsLeftAligned) {
    TestWnd wnd(kRows);
    ASSERT_NE(wnd.Create(nullptr, L"rows", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_rows.png")));
    auto ink = [&](const wchar_t* name) { return InkColumns(wnd.GetHWND(), wnd.Find(name)->GetPos(), 0xFFFFFFFF); };
    auto left = ink(L"itemLbl"), right = ink(L"menuLbl"), centred = ink(L"centred");
    ASSERT_GE(left.first, 0);
    EXPECT_LT(left.first, 4);
    EXPECT_GT(right.second, 295);
    EXPECT_NEAR((centred.first + centred.second) / 2, 150, 3);
    // Centred vertically, all three.
    auto label = static_cast<CLabelUI*>(wnd.Find(L"itemLbl"));
    EXPECT_TRUE(label->GetTextStyle() & kTextVCenter);
    EXPECT_FALSE(label->GetTextStyle() & kTextCenter);
    EXPECT_TRUE(static_cast<CLabelUI*>(wnd.Find(L"centred"))->GetTextStyle() & kTextVCenter);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
