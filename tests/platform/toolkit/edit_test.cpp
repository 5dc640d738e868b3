// Edits and rich edits driven by keys and clicks on the headless desktop: the
// clipboard keys, alignment, disabled fields, what their pictures show, and the
// window a right click in a field being edited goes to.
#include <gtest/gtest.h>

#include "platform/toolkit/clipboard_text.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;
using Strings = std::vector<std::wstring>;

const wchar_t kFields[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,240">
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFF4F4F4" inset="10,10,10,10" childpadding="6">
    <Edit name="text" height="28" bkcolor="#FFFFFFFF"/>
    <Edit name="transEdt" width="65" height="20" numberonly="true" maxchar="3" align="right" bkcolor="#FFFFFFFF"/>
    <Edit name="pwd" height="28" password="true"/>
    <RichEdit name="memo" height="60" font="0"/>
    <Label name="hint" height="20" text="说明"/>
  </VerticalLayout>
</Window>)";

class EditTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(wnd.Create(nullptr, L"fields", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
        Pump();
    }
    void TearDown() override {
        win::DestroyWindow(wnd.GetHWND());
        Pump();
    }
    void ClickOn(const wchar_t* name, int dx = 0) {
        win::POINT p = wnd.Centre(name);
        win::headless::Click(p.x + dx, p.y);
        Pump();
    }
    void Keys(const std::vector<UINT>& modifiers, UINT vk) {
        win::headless::PressKeys(modifiers, vk);
        Pump();
    }
    TestWnd wnd{kFields};
};

TEST_F(EditTest, ClipboardKeysCopyCutAndPaste) {
    auto* text = static_cast<CEditUI*>(wnd.Find(L"text"));
    ClickOn(L"text");
    win::headless::TypeText(L"柯洛 box");
    Pump();
    Keys({win::VK_CONTROL}, 'A');
    Keys({win::VK_CONTROL}, 'C');
    EXPECT_EQ(win::headless::ClipboardText(), L"柯洛 box");
    Keys({win::VK_CONTROL}, 'X');
    EXPECT_EQ(text->GetText(), L"");
    Keys({win::VK_SHIFT}, win::VK_INSERT);
    Keys({win::VK_CONTROL}, 'V');
    EXPECT_EQ(text->GetText(), L"柯洛 box柯洛 box");
    // A one-line field takes the first line of a pasted text.
    ASSERT_TRUE(PutClipboardText(wnd.GetHWND(), L"http://a.example/\r\nsecond"));
    Keys({win::VK_CONTROL}, 'A');
    Keys({win::VK_CONTROL}, 'V');
    EXPECT_EQ(text->GetText(), L"http://a.example/");
    wnd.Clear();
    Keys({win::VK_SHIFT}, win::VK_HOME);
    Keys({win::VK_SHIFT}, win::VK_DELETE);
    EXPECT_EQ(text->GetText(), L"");
    EXPECT_EQ(win::headless::ClipboardText(), L"http://a.example/");
    EXPECT_EQ(wnd.Types({L"textchanged"}), (Strings{L"textchanged:text"}));

    // A password is not copied or cut.
    ClickOn(L"pwd");
    win::headless::TypeText(L"secret");
    Pump();
    Keys({win::VK_CONTROL}, 'A');
    Keys({win::VK_CONTROL}, 'C');
    Keys({win::VK_CONTROL}, 'X');
    EXPECT_EQ(win::headless::ClipboardText(), L"http://a.example/");
    EXPECT_EQ(static_cast<CEditUI*>(wnd.Find(L"pwd"))->GetText(), L"secret");

    // The rich edit pastes every line.
    auto* memo = static_cast<CRichEditUI*>(wnd.Find(L"memo"));
    ASSERT_TRUE(PutClipboardText(wnd.GetHWND(), L"一\r\ntwo"));
    ClickOn(L"memo");
    Keys({win::VK_CONTROL}, 'V');
    EXPECT_EQ(memo->GetText(), L"一\ntwo");
    Keys({win::VK_CONTROL}, 'A');
    Keys({win::VK_CONTROL}, 'X');
    EXPECT_EQ(memo->GetText(), L"");
    EXPECT_EQ(win::headless::ClipboardText(), L"一\ntwo");
}

TEST_F(EditTest, ANumberOnlyFieldJudgesAPastedTextWhole) {
    auto* trans = static_cast<CEditUI*>(wnd.Find(L"transEdt"));
    ClickOn(L"transEdt");
    const struct {
        const wchar_t* pasted;
        const wchar_t* shown;
    } cases[] = {
        {L"-5", L"-5"},      // a number, sign and all: the form stores it as 0
        {L" 42\r\n", L"42"}, // blanks around it do not count
        {L"12a", L""},       // not a number: nothing of it
        {L"1234", L""},      // longer than the field: not cut into another number
        {L"-", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        trans->SetText(L"");
        ASSERT_TRUE(PutClipboardText(wnd.GetHWND(), c.pasted));
        Keys({win::VK_CONTROL}, 'V');
        EXPECT_EQ(trans->GetText(), c.shown);
    }
    // Typed text is still filtered character by character.
    trans->SetText(L"");
    win::headless::TypeText(L"-7x8");
    Pump();
    EXPECT_EQ(trans->GetText(), L"78");
}


TEST_F(EditTest, DisabledFieldsTakeNeitherFocusNorText) {
    auto* pwd = static_cast<CEditUI*>(wnd.Find(L"pwd"));
    auto* memo = static_cast<CRichEditUI*>(wnd.Find(L"memo"));
    pwd->SetEnabled(false);
    memo->SetEnabled(false);
    wnd.Clear();
    // By the program (the sign-in form focuses its disabled account field) and by clicks.
    pwd->SetFocus();
    memo->SetFocus();
    ClickOn(L"pwd");
    ClickOn(L"memo");
    win::headless::TypeText(L"typed");
    Pump();
    EXPECT_EQ(wnd.GetPaintManager()->GetFocus(), nullptr);
    EXPECT_FALSE(pwd->IsEditing());
    EXPECT_EQ(pwd->GetText(), L"");
    EXPECT_EQ(memo->GetText(), L"");
    EXPECT_TRUE(wnd.Types({L"editsetfocus", L"setfocus"}).empty());
    // Enabled, the next click gets them going.
    pwd->SetEnabled(true);
    ClickOn(L"pwd", 30);
    EXPECT_TRUE(pwd->IsEditing());
    win::headless::TypeText(L"ok");
    Pump();
    EXPECT_EQ(pwd->GetText(), L"ok");
}

// A window whose left half is its caption, as the box's row is, and that records
// the right clicks it is given.
class CaptionWnd : public TestWnd {
public:
    using TestWnd::TestWnd;
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled) override {
        handled = TRUE;
        win::POINT p{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
        win::ScreenToClient(hwnd_, &p);
        return p.x < 150 ? win::HTCAPTION : win::HTCLIENT;
    }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == win::WM_NCRBUTTONDOWN || msg == win::WM_NCRBUTTONUP || msg == win::WM_RBUTTONDOWN ||
            msg == win::WM_RBUTTONUP)
            rights.push_back(win::MSG{hwnd_, msg, wParam, lParam, 0, {0, 0}});
        return TestWnd::HandleMessage(msg, wParam, lParam);
    }
    std::vector<win::MSG> rights;
};

// A field being edited has no right click of its own: the window gets it as it
// does over the field when it is not edited, on its caption as a non-client click
// at the screen point, elsewhere at its client point.
TEST(EditRightClickTest, ARightClickInAFieldBeingEditedIsItsWindows) {
    CaptionWnd wnd{kFields};
    ASSERT_NE(wnd.Create(nullptr, L"caption", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    Pump();
    auto* text = static_cast<CEditUI*>(wnd.Find(L"text"));
    const win::POINT centre = wnd.Centre(L"text");
    win::headless::Click(centre.x + 100, centre.y);  // on its client half: editing starts
    Pump();
    ASSERT_TRUE(text->IsEditing());
    const struct {
        int x;
        win::UINT down, up;
        win::WPARAM hit;
        int lx;  // the point the window is given
    } cases[] = {// far apart: the second is no double click
                 {100 + 50, win::WM_NCRBUTTONDOWN, win::WM_NCRBUTTONUP, win::HTCAPTION, 100 + 50},
                 {100 + 250, win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, 0, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        wnd.rights.clear();
        win::headless::Click(c.x, centre.y, true);
        Pump();
        ASSERT_EQ(wnd.rights.size(), 2u);
        EXPECT_EQ(wnd.rights[0].message, c.down);
        EXPECT_EQ(wnd.rights[1].message, c.up);
        if (c.hit) {
            EXPECT_EQ(wnd.rights[0].wParam, c.hit);
        }
        EXPECT_EQ(win::GET_X_LPARAM(wnd.rights[0].lParam), c.lx);
    }
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
