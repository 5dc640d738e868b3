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

// A window with rounded corners and no per-pixel alpha is shaped by its region: every
// pixel it shows is solid, none half covered along the arc (which would show as a dark
// speck), and the corner outside the arc shows the desktop.
TEST_F(LookTest, RoundedCornersOfAnOpaqueWindowShowNoSpecks) {
    TestWnd wnd(LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="120,60" roundcorner="8,8"><VerticalLayout bkcolor="#FFFFFFFF"/></Window>)");
    ASSERT_NE(wnd.Create(nullptr, L"round", win::WS_POPUP | win::WS_VISIBLE, 0, 20, 20, 0, 0), nullptr);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_round_corners.png")));
    const std::uint32_t desktop = win::headless::CapturePixel(5, 5) & 0xFFFFFF;
    int outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint32_t shown = win::headless::CapturePixel(20 + x, 20 + y) & 0xFFFFFF;
            if (shown == desktop) {
                ++outside;
                continue;
            }
            EXPECT_EQ(shown, 0xFFFFFFu) << x << "," << y;
        }
    EXPECT_GE(outside, 4 * 3);  // the four corners are cut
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


// The sign-in form's middle row: links that keep the buttons' own colours.
const wchar_t kLinks[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,45">
  <Font name="微软雅黑" size="12"/>
  <HorizontalLayout name="middleCtn" bkcolor="#FFFFFFFF" inset="5,0,0,5">
    <Button name="signupBtn" text="{l}注册帐号{/l}" showhtml="true" font="0" width="70" height="20" textcolor="#FFA9C2D6" hottextcolor="#FF147FFB"/>
    <Control width="100"/>
    <Label name="plainLink" text="{l}帮助{/l}" showhtml="true" font="0" width="60" height="20"/>
  </HorizontalLayout>
</Window>)";

// The darkest pixel of a control's picture: where the text shows in its full colour.
std::uint32_t Darkest(HWND hwnd, const RECT& rc) {
    std::uint32_t best = 0xFFFFFF;
    int bestSum = 3 * 255;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            std::uint32_t px = win::headless::WindowPixel(hwnd, x, y) & 0xFFFFFF;
            int sum = static_cast<int>((px >> 16) + ((px >> 8) & 0xFF) + (px & 0xFF));
            if (sum < bestSum) {
                bestSum = sum;
                best = px;
            }
        }
    return best;
}

// Colours equal but for rounding in drawing.
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -12 || d > 12) return false;
    }
    return true;
}

TEST_F(LookTest, LinksKeepTheControlsColours) {
    TestWnd wnd(kLinks);
    ASSERT_NE(wnd.Create(nullptr, L"links", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_links.png")));
    EXPECT_PRED2(Near, Darkest(wnd.GetHWND(), wnd.Find(L"signupBtn")->GetPos()), 0xA9C2D6u);
    // A control without colours of its own shows the window's link colour.
    EXPECT_PRED2(Near, Darkest(wnd.GetHWND(), wnd.Find(L"plainLink")->GetPos()), 0x0000FFu);
    win::POINT p = wnd.Centre(L"signupBtn");
    win::headless::MouseMove(p.x, p.y);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_links_hot.png")));
    EXPECT_PRED2(Near, Darkest(wnd.GetHWND(), wnd.Find(L"signupBtn")->GetPos()), 0x147FFBu);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}


// The box: a 38-pixel edit in its 36-pixel row, the separator and the first result row below.
const wchar_t kBoxRow[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,68">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout name="boxFrame" bkcolor="#FFFFFFFF">
    <HorizontalLayout name="boxCtr" height="36">
      <Edit name="box" height="38" font="0" nativebkcolor="#FFFFFFFF" bkcolor="#FFFFFFFF"/>
    </HorizontalLayout>
    <Control name="dlineCtr" height="1" bkcolor="#FFB7B7B7"/>
    <Label name="firstRow" height="30" bkcolor="#FFDBDBDB" text="第一行" font="0"/>
  </VerticalLayout>
</Window>)";

TEST_F(LookTest, TheEditingWindowShowsOnlyTheFieldsVisiblePart) {
    TestWnd wnd(kBoxRow);
    ASSERT_NE(wnd.Create(nullptr, L"box", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    Pump();
    auto* edit = static_cast<CEditUI*>(wnd.Find(L"box"));
    ASSERT_EQ(edit->GetPos().bottom - edit->GetPos().top, 38);
    win::POINT p = wnd.Centre(L"box");
    win::headless::Click(p.x, p.y - 6);
    Pump();
    win::headless::TypeText(L"kelo 柯洛");
    Pump();
    ASSERT_TRUE(edit->IsEditing());
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_box_row_editing.png")));
    RECT rc{};
    win::GetWindowRect(edit->GetNativeWindow(), &rc);
    EXPECT_EQ(rc.bottom - rc.top, 36);
    // The separator and the first row's top line show, not the field's overhang.
    RECT line = wnd.Find(L"dlineCtr")->GetPos();
    win::POINT at{150, line.top};
    win::ClientToScreen(wnd.GetHWND(), &at);
    EXPECT_EQ(win::headless::CapturePixel(at.x, at.y) & 0xFFFFFF, 0xB7B7B7u);
    EXPECT_EQ(win::headless::CapturePixel(at.x, at.y + 1) & 0xFFFFFF, 0xDBDBDBu);
    // A click still lands on the character under it: at the end, typing adds there.
    win::POINT end{p.x + 140, p.y};
    win::headless::Click(end.x, end.y);
    win::headless::TypeText(L"!");
    Pump();
    EXPECT_EQ(edit->GetText(), L"kelo 柯洛!");
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}


TEST_F(LookTest, AHalfTransparentBoxShowsItsEditHalfTransparentToo) {
    // BOX_TRANSPARENT at 50: the box and everything in it let the desktop through.
    TestWnd wnd(kBoxRow);
    ASSERT_NE(wnd.Create(nullptr, L"box", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    wnd.GetPaintManager()->SetTransparent(127);
    Pump();
    auto* edit = static_cast<CEditUI*>(wnd.Find(L"box"));
    win::POINT p = wnd.Centre(L"box");
    win::headless::Click(p.x, p.y - 6);
    Pump();
    ASSERT_TRUE(edit->IsEditing());
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_box_half_transparent.png")));
    std::uint32_t desktop = win::headless::CapturePixel(400, 300) & 0xFFFFFF;
    RECT rc{};
    win::GetWindowRect(edit->GetNativeWindow(), &rc);
    std::uint32_t inEdit = win::headless::CapturePixel(rc.right - 5, rc.top + 3) & 0xFFFFFF;
    std::uint32_t beside = win::headless::CapturePixel(rc.right - 5, rc.bottom + 10) & 0xFFFFFF;  // the row below
    // Half way between the desktop and the field's white, as the rest of the box.
    for (int shift = 0; shift <= 16; shift += 8) {
        int want = (static_cast<int>((desktop >> shift) & 0xFF) + 255) / 2;
        EXPECT_NEAR(static_cast<int>((inEdit >> shift) & 0xFF), want, 4) << shift;
    }
    EXPECT_NE(beside, 0xDBDBDBu);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}


// The settings window's rows: a number field without a height in a 20-pixel row, the
// hot-key combo with centred items, and the feedback window's rich edit.
const wchar_t kSettingsRows[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,140">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFF4F4F4" inset="10,10,10,10" childpadding="6">
    <HorizontalLayout name="transRow" height="20">
      <Edit name="transEdt" width="65" font="0" numberonly="true" text="85" bkcolor="#FFFFFFFF"/>
    </HorizontalLayout>
    <Combo name="shortKeyCmb" width="120" height="20" itemalign="center" bkcolor="#FFFFFFFF" itemfont="0">
      <ListLabelElement text="Alt +Space"/>
      <ListLabelElement text="Ctrl+    Q"/>
    </Combo>
    <RichEdit name="feedbackRedt" height="60" font="0" bkcolor="#FFFFFFFF"/>
  </VerticalLayout>
</Window>)";

TEST_F(LookTest, FieldHeightsComboTextAndRichEditSelection) {
    TestWnd wnd(kSettingsRows);
    ASSERT_NE(wnd.Create(nullptr, L"settings", win::WS_POPUP | win::WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    Pump();
    RECT trans = wnd.Find(L"transEdt")->GetPos(), row = wnd.Find(L"transRow")->GetPos();
    EXPECT_EQ(trans.bottom - trans.top, row.bottom - row.top);

    auto* combo = static_cast<CComboUI*>(wnd.Find(L"shortKeyCmb"));
    combo->SelectItem(0);
    auto* memo = static_cast<CRichEditUI*>(wnd.Find(L"feedbackRedt"));
    memo->SetText(L"第一行 first line\nsecond 第二行");
    win::POINT m = wnd.Centre(L"feedbackRedt");
    win::headless::Click(m.x, m.y);
    win::headless::PressKeys({win::VK_CONTROL}, 'A');
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_settings_rows.png")));
    // The drop arrow at the right (a combo without pictures of its own) and the text
    // centred in the room left of it.
    RECT c = combo->GetPos();
    const RECT arrow{c.right - 14, c.top, c.right, c.bottom}, room{c.left, c.top, c.right - 14, c.bottom};
    auto arrowInk = InkColumns(wnd.GetHWND(), arrow, 0xFFFFFFFF);
    ASSERT_GE(arrowInk.first, 0);
    EXPECT_LE(arrowInk.second - arrowInk.first, 8);
    auto ink = InkColumns(wnd.GetHWND(), room, 0xFFFFFFFF);
    EXPECT_NEAR((ink.first + ink.second) / 2, (room.left + room.right) / 2, 3);
    // Both lines of the selected text show the selection.
    RECT mr = memo->GetPos();
    int selected[2] = {0, 0};
    for (int y = mr.top; y < mr.bottom; ++y)
        for (int x = mr.left; x < mr.left + 40; ++x)
            if ((win::headless::WindowPixel(wnd.GetHWND(), x, y) & 0xFFFFFF) == (kTextSelectionColour & 0xFFFFFF))
                ++selected[y < (mr.top + mr.bottom) / 2 - 8 ? 0 : 1];
    EXPECT_GT(selected[0], 0);
    EXPECT_GT(selected[1], 0);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}


// The box as its layout builds it, with the list opened on three result rows.
const wchar_t kBoxLayout[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,38" sizebox="4,4,4,4" roundcorner="10,10">
  <Font name="微软雅黑" size="12"/><Font name="微软雅黑" size="14"/><Font name="微软雅黑" size="16"/>
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout name="boxFrame" bkcolor="#FFFFFFFF">
    <VerticalLayout>
      <Control name="ulineCtr" height="1"/>
      <VerticalLayout inset="5,0,0,0">
        <HorizontalLayout name="boxCtr">
          <Label name="preBox" visible="false" width="50" align="center"/>
          <HorizontalLayout><Edit name="box" tooltip="柯洛" font="3"/></HorizontalLayout>
          <Label name="firstLbl" tooltip="柯洛" width="300" visible="false" text="输入网址或搜索内容..." textcolor="#FFB7B7B7" align="center"/>
          <Label name="postBox" tooltip="右键点击" width="38" bkcolor="#FF3B89DC"/>
        </HorizontalLayout>
      </VerticalLayout>
      <Control name="dlineCtr" height="1" bkcolor="#FFFFFFFF"/>
    </VerticalLayout>
    <List name="downList" visible="false" header="hidden" bkcolor="#FFFFFFFF" itemshowhtml="false" vscrollbar="false" hscrollbar="false" itemalign="center" menu="true"/>
  </VerticalLayout>
</Window>)";

const wchar_t kResultRow[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<VerticalLayout>
  <HorizontalLayout inset="5,2,2,2">
    <VerticalLayout width="5" align="center" inset="0,5,0,0"><Label name="headPicLbl"/></VerticalLayout>
    <HorizontalLayout>
      <Label name="itemLbl" align="vcenter left" showhtml="true" singleline="false"/>
      <Label name="affLbl" textcolor="#FF808080" endellipsis="true" align="vcenter left" visible="false"/>
    </HorizontalLayout>
  </HorizontalLayout>
</VerticalLayout>)";

TEST_F(LookTest, TheBoxWithItsResultList) {
    TestWnd wnd(kBoxLayout);
    ASSERT_NE(wnd.Create(nullptr, L"柯洛", win::WS_POPUP | win::WS_VISIBLE, 0, 40, 40, 0, 0), nullptr);
    Pump();
    CPaintManagerUI* pm = wnd.GetPaintManager();
    auto* list = static_cast<CListUI*>(wnd.Find(L"downList"));
    list->GetListInfo()->dwHotBkColor = 0xFFEBEBEB;
    list->GetListInfo()->dwSelectedBkColor = 0xFFDBDBDB;
    win::POINT e = wnd.Centre(L"box");
    win::headless::Click(e.x, e.y);
    win::headless::TypeText(L"ke");
    Pump();
    // Opening the list as the box does: rows from the row layout, 30 pixels each.
    const wchar_t* texts[] = {L"kelo 柯洛", L"{c #FF7A77C8}keyboard{/c} 键盘", L"ke.example.org"};
    std::vector<CControlUI*> labels;
    for (const wchar_t* text : texts) {
        CDialogBuilder builder;
        CControlUI* row = builder.Create(kResultRow, L"xml", nullptr, pm);
        ASSERT_NE(row, nullptr) << std::string(builder.GetLastErrorMessage().begin(), builder.GetLastErrorMessage().end());
        auto* element = new CListContainerElementUI;
        element->SetOwner(list);
        element->Add(row);
        element->SetFixedHeight(30);
        list->Add(element);
        CControlUI* item = pm->FindSubControlByName(row, L"itemLbl");
        ASSERT_NE(item, nullptr);
        static_cast<CLabelUI*>(item)->SetFont(3);
        item->SetText(text);
        labels.push_back(item);
    }
    list->SetVisible(true);
    list->SetFixedHeight(90);
    wnd.Find(L"dlineCtr")->SetBkColor(0xFFB7B7B7);
    RECT r{};
    win::GetWindowRect(wnd.GetHWND(), &r);
    win::MoveWindow(wnd.GetHWND(), r.left, r.top, 300, 38 + 90, TRUE);
    Pump();
    RECT second = labels[1]->GetPos();
    win::POINT hot{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
    win::ClientToScreen(wnd.GetHWND(), &hot);
    win::headless::MouseMove(hot.x, hot.y);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("toolkit_box_list.png")));
    // Rows left-aligned; the hovered row shows the hot colour; the edit still has the text.
    auto ink = InkColumns(wnd.GetHWND(), labels[0]->GetPos(), 0xFFFFFFFF);
    EXPECT_LT(ink.first, labels[0]->GetPos().left + 6);
    EXPECT_EQ(win::headless::WindowPixel(wnd.GetHWND(), 290, (second.top + second.bottom) / 2) & 0xFFFFFF, 0xEBEBEBu);
    EXPECT_EQ(static_cast<CEditUI*>(wnd.Find(L"box"))->GetText(), L"ke");
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
