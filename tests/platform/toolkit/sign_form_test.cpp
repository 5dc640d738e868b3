// The sign-in form's layout and handlers, embedded as a child of a panel, driven by
// clicks and keys on the headless desktop: disabled fields that a click enables,
// placeholders that the focus notes swap, Tab to the password, links in their colours.
#include <gtest/gtest.h>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;

const wchar_t kPanelLayout[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="330,560">
  <VerticalLayout bkcolor="#FF3B89DC"><Control name="addingCtn"/></VerticalLayout>
</Window>)";

// The text of each edit doubles as its placeholder. SignForm::Notify compares against the same two
// strings to tell an untouched field from a filled one, so a change here must be made there too.
const wchar_t kSignLayout[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="330,510" caption="0,0,0,36">
  <Font name="微软雅黑" size="13"/>
  <Font name="微软雅黑" size="14"/>
  <VerticalLayout bkcolor="#FFFFFFFF">
    <HorizontalLayout name="titleCtl" height="32" bkcolor="#FFFF6600"><Label name="titleLbl" text="用户登录" font="1"/></HorizontalLayout>
    <Control name="logoCtn" height="153"/>
    <VerticalLayout height="55" inset="20,10,20,5">
      <HorizontalLayout name="accountCtn" height="26" bkcolor="#FF6AB0FD" inset="2,0,2,0">
        <Edit name="accountEdit" height="26" bkcolor="#FF6AB0FD" textcolor="#FFFFFFFF" text="邮箱/手机号" font="1" align="center"/>
      </HorizontalLayout>
      <Control height="2" bkcolor="#FF6AB0FD"/>
    </VerticalLayout>
    <VerticalLayout height="55" inset="20,10,20,5">
      <HorizontalLayout name="pwdCtn" height="26" bkcolor="#FF6AB0FD" inset="2,0,2,0">
        <Edit name="pwdEdit" height="26" bkcolor="#FF6AB0FD" textcolor="#FFFFFFFF" text="密码" font="1" align="center"/>
      </HorizontalLayout>
      <Control height="2" bkcolor="#FF6AB0FD"/>
    </VerticalLayout>
    <HorizontalLayout name="middleCtn" height="45" inset="5,0,0,5">
      <Button name="signupBtn" text="{l}注册帐号{/l}" showhtml="true" font="1" width="70" height="20" textcolor="#FFA9C2D6" hottextcolor="#FF147FFB"/>
      <Control width="180"/>
      <Button name="pwdLostBtn" text="{l}忘记密码{/l}" showhtml="true" font="1" width="70" height="20" textcolor="#FFA9C2D6" hottextcolor="#FF147FFB"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

// The form's own handling, as its window does it.
class SignForm : public TestWnd {
public:
    SignForm() : TestWnd(kSignLayout) {}
    // Both fields start disabled and are enabled only by a press on them or, for the password, by
    // Tab from the account field.
    void InitWindow() override {
        for (const wchar_t* name : {L"accountEdit", L"pwdEdit"}) {
            Edit(name)->SetEnabled(false);
            // Matches the fields' normal white textcolor, so a placeholder looks the same whether
            // its field is disabled or not.
            Edit(name)->SetAttribute(L"disabledtextcolor", L"#ffffffff");
        }
        // The account field is already disabled here, so this request leaves nothing focused; the
        // test checks that before its first click.
        Edit(L"accountEdit")->SetFocus();
        Find(L"titleCtl")->SetVisible(false);
    }
    // The cast is unchecked: the name must belong to an Edit element of the layout, and callers
    // use the result without a null test.
    CEditUI* Edit(const wchar_t* name) { return static_cast<CEditUI*>(Find(name)); }
    void Notify(TNotifyUI& msg) override {
        // Runs first because the early return below would otherwise skip the base class's
        // handling.
        TestWnd::Notify(msg);
        const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
        bool account = name == L"accountEdit";
        // Any sender other than accountEdit, even none, gets the password field's values here; the
        // name and account tests below keep them from being used for a control that is not a
        // field.
        const wchar_t* placeholder = account ? L"邮箱/手机号" : L"密码";
        CControlUI* ctn = Find(account ? L"accountCtn" : L"pwdCtn");
        if (msg.sType == L"editsetfocus" && name.find(L"Edit") != std::wstring::npos) {
            auto* edit = static_cast<CEditUI*>(msg.pSender);
            // Text other than the placeholder was typed by the user, so a field that regains focus
            // keeps its text, colours and password mode.
            if (edit->GetText() != placeholder) return;
            edit->SetTextColor(0xFF000000);
            edit->SetText(L"");
            edit->SetBkColor(0xFFFFFFFF);
            if (!account) edit->SetPasswordMode(true), edit->SetPasswordChar(L'\x25CF');
            ctn->SetBkColor(0xFFFFFFFF);
        } else if (msg.sType == L"editkillfocus" && name.find(L"Edit") != std::wstring::npos) {
            auto* edit = static_cast<CEditUI*>(msg.pSender);
            if (edit->GetText().empty()) {
                edit->SetTextColor(0xFFFFFFFF);
                edit->SetBkColor(0xFF6AB0FD);
                // Masking ends before the placeholder goes back in, so that it reads as plain
                // words. The account field never enters password mode.
                if (!account) edit->SetPasswordMode(false);
                edit->SetText(placeholder);
                ctn->SetBkColor(0xFF6AB0FD);
            }
            m_PaintManager.SetFocus(nullptr);
        } else if (msg.sType == L"shiftdown" && account) {
            // Tab arrives while the password field may still be disabled. It has to be enabled
            // before the paint manager's SetFocus, since a disabled field takes no focus.
            CEditUI* pwd = Edit(L"pwdEdit");
            pwd->SetFocus();
            pwd->SetEnabled(true);
            pwd->SetReadOnly(false);
            m_PaintManager.SetFocus(pwd);
        }
    }
    // Enables the field under the pointer before the base class sees the press, so the same click
    // can also focus it and start editing. A press elsewhere changes neither field.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == win::WM_LBUTTONDOWN) {
            POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
            for (const wchar_t* name : {L"accountEdit", L"pwdEdit"}) {
                if (!PtInRectUI(Find(name)->GetPos(), pt)) continue;
                Edit(name)->SetEnabled(true);
                Edit(name)->SetReadOnly(false);
                break;
            }
        }
        return TestWnd::HandleMessage(msg, wParam, lParam);
    }
};

// Captures go beside the test binaries; they are written but not compared with anything.
std::string Picture(const char* name) { return std::string(KELO_TEST_BIN_DIR) + "/" + name; }

TEST(SignFormTest, EmbeddedFormTakesAnAccountAndAPassword) {
    TestWnd panel(kPanelLayout);
    ASSERT_NE(panel.Create(nullptr, L"用户面板", win::WS_POPUP | win::WS_VISIBLE, 0, 100, 60, 0, 0), nullptr);
    Pump();
    SignForm form;
    // Placed 50 below the panel's top: 50 + 510 = 560, the height of the panel's layout.
    ASSERT_NE(form.Create(panel.GetHWND(), L"用户登录", 0x40000080, 0, 0, 50, 330, 510), nullptr);
    win::ShowWindow(form.GetHWND(), win::SW_SHOWNOACTIVATE);
    // The panel hands the form a click to start with; no release follows it.
    win::PostMessageW(form.GetHWND(), win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(30, 50));
    // The posted point (30,50) falls in the 153-high logo area whether or not the 32-high title
    // takes up room, so the press enables no field.
    Pump();
    CEditUI* account = form.Edit(L"accountEdit");
    CEditUI* pwd = form.Edit(L"pwdEdit");
    EXPECT_EQ(form.GetPaintManager()->GetFocus(), nullptr);  // disabled fields took no focus
    EXPECT_TRUE(form.Types({L"editsetfocus"}).empty());
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("sign_form.png")));

    // A click on the account field enables it and starts typing there.
    win::POINT a = form.Centre(L"accountEdit");
    win::headless::Click(a.x, a.y);
    Pump();
    ASSERT_TRUE(account->IsEditing());
    // The placeholder is gone because the editsetfocus branch of Notify cleared it.
    EXPECT_EQ(account->GetText(), L"");
    win::headless::TypeText(L"user@example.org");
    Pump();
    // Tab goes to the password field, which hides what is typed.
    win::headless::PressKey(win::VK_TAB);
    Pump();
    ASSERT_TRUE(pwd->IsEditing());
    EXPECT_FALSE(account->IsEditing());
    win::headless::TypeText(L"secret");
    Pump();
    EXPECT_EQ(account->GetText(), L"user@example.org");
    EXPECT_EQ(pwd->GetText(), L"secret");
    EXPECT_TRUE(pwd->IsPasswordMode());
    // The pointer rests on the link while the second picture is taken.
    win::POINT s = form.Centre(L"signupBtn");
    win::headless::MouseMove(s.x, s.y);
    Pump();
    ASSERT_TRUE(win::headless::CaptureToPng(Picture("sign_form_typed.png")));

    // Back to the account field with a click: it edits again, keeping its text.
    win::headless::Click(a.x + 30, a.y);
    Pump();
    EXPECT_TRUE(account->IsEditing());
    EXPECT_FALSE(pwd->IsEditing());
    EXPECT_EQ(account->GetText(), L"user@example.org");
    // The form was created as the panel's child, so only the panel is destroyed here; the last
    // Pump runs while both objects still exist.
    win::DestroyWindow(panel.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
