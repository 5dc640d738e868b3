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


// The sign-in form's centred fields and the settings window's right-aligned number.
const wchar_t kAlignedFields[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,110">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFF4F4F4" inset="10,10,10,10" childpadding="6">
    <Edit name="accountEdit" height="24" font="0" align="center" text="邮箱/手机号" bkcolor="#FF6AB0FD" textcolor="#FFFFFFFF"/>
    <HorizontalLayout height="20">
      <Edit name="transEdt" width="65" height="20" font="0" numberonly="true" align="right" text="85" bkcolor="#FFFFFFFF"/>
      <Label width="20" text="%" font="0"/>
    </HorizontalLayout>
    <Edit name="plain" height="24" font="0" text="left" bkcolor="#FFFFFFFF"/>
  </VerticalLayout>
</Window>)";

TEST_F(LookTest, EditsHonourTheirAlignment) {
    TestWnd wnd(kAlignedFields);
    ASSERT_NE(wnd.Create(nullptr, L"aligned", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_aligned_fields.png")));
    auto ink = [&](const wchar_t* name, std::uint32_t bk) {
        RECT rc = wnd.Find(name)->GetPos();
        return InkColumns(wnd.GetHWND(), rc, bk);
    };
    RECT account = wnd.Find(L"accountEdit")->GetPos(), trans = wnd.Find(L"transEdt")->GetPos();
    auto a = ink(L"accountEdit", 0xFF6AB0FD), t = ink(L"transEdt", 0xFFFFFFFF), p = ink(L"plain", 0xFFFFFFFF);
    EXPECT_NEAR((a.first + a.second) / 2, (account.left + account.right) / 2, 3);
    EXPECT_GT(t.second, trans.right - 8);
    EXPECT_GT(t.first, trans.left + 30);
    EXPECT_LT(p.first, wnd.Find(L"plain")->GetPos().left + 8);

    // Editing keeps the place; a click on the right of the number puts the caret after it,
    // so typing adds there.
    auto* edit = static_cast<CEditUI*>(wnd.Find(L"transEdt"));
    win::POINT at{trans.right - 3, (trans.top + trans.bottom) / 2};
    win::ClientToScreen(wnd.GetHWND(), &at);
    win::headless::Click(at.x, at.y);
    Pump();
    ASSERT_TRUE(edit->IsEditing());
    win::headless::PressKey(win::VK_BACK);
    win::headless::TypeText(L"0");
    Pump();
    EXPECT_EQ(edit->GetText(), L"80");
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_aligned_fields_editing.png")));
    RECT native{0, 0, trans.right - trans.left, trans.bottom - trans.top};
    auto n = InkColumns(edit->GetNativeWindow(), native, 0xFFFFFFFF);
    EXPECT_GT(n.first, 30);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}


// The settings window's frame colour combo: rows 20 high, each a plain control of one colour.
const wchar_t kColourCombo[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,60">
  <Font name="微软雅黑" size="12"/>
  <HorizontalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <Combo name="selectBorderColor" width="80" height="20" bkcolor="#FF3B89DC" itemhotbkcolor="#FFEBEBEB">
      <ListContainerElement height="20"><Control bkcolor="#FF3B89DC" padding="2,2,2,2"/></ListContainerElement>
      <ListContainerElement height="20"><Control bkcolor="#FFE04040" padding="2,2,2,2"/></ListContainerElement>
      <ListContainerElement height="20"><Control bkcolor="#FFF0C020" padding="2,2,2,2"/></ListContainerElement>
      <ListContainerElement height="20"><Control bkcolor="#FF2060E0" padding="2,2,2,2"/></ListContainerElement>
      <ListContainerElement height="20"><Control bkcolor="#FF30B050" padding="2,2,2,2"/></ListContainerElement>
    </Combo>
  </HorizontalLayout>
</Window>)";

TEST_F(LookTest, ComboDropDownShowsItsItemsAtTheirHeights) {
    TestWnd wnd(kColourCombo);
    ASSERT_NE(wnd.Create(nullptr, L"colours", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    Pump();
    auto* combo = static_cast<CComboUI*>(wnd.Find(L"selectBorderColor"));
    win::POINT p = wnd.Centre(L"selectBorderColor");
    win::headless::Click(p.x, p.y);
    Pump();
    ASSERT_TRUE(combo->IsDropped());
    HWND popup = win::GetFocus();
    ASSERT_NE(popup, wnd.GetHWND());
    RECT rc{};
    win::GetWindowRect(popup, &rc);
    EXPECT_EQ(rc.bottom - rc.top, 5 * 20 + 2);
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_colour_combo.png")));
    const std::uint32_t colours[] = {0x3B89DC, 0xE04040, 0xF0C020, 0x2060E0, 0x30B050};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(win::headless::WindowPixel(popup, 40, 1 + i * 20 + 10) & 0xFFFFFF, colours[i]) << i;
    // No scroll bar: everything fits, and the rows reach the frame.
    EXPECT_EQ(win::headless::WindowPixel(popup, rc.right - rc.left - 2, 1 + 2 * 20 + 10) & 0xFFFFFF, colours[2]);

    // A click on the third colour chooses it and closes the drop-down; the items are the combo's again.
    wnd.Clear();
    win::headless::Click(rc.left + 40, rc.top + 1 + 2 * 20 + 10);
    Pump();
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 2);
    ASSERT_EQ(wnd.Types({L"itemselect"}).size(), 1u);
    EXPECT_EQ(combo->GetItemAt(2)->GetManager(), wnd.GetPaintManager());
    EXPECT_EQ(combo->GetItemAt(2)->GetParent(), combo);
    // Opened again and closed with the window while open: nothing is left behind.
    wnd.Clear();
    win::headless::Click(p.x + 5, p.y);
    Pump();
    ASSERT_TRUE(combo->IsDropped());
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
