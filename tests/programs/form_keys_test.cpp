// The keys of the forms as a user presses them: Tab and Shift+Tab go round every
// field and button in reading order, Escape closes a dialog as its cancel button
// does, a menu without choosing; and a form's note goes once its field changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/programs/box_test_env.h"
#include "tests/programs/windows_test_env.h"
#include "ui/confirm_wnd.h"
#include "ui/feedback_wnd.h"
#include "ui/menu_wnd.h"
#include "ui/sign_wnd.h"
#include "ui/simple_setting_wnd.h"

namespace {

// A missing manager and a missing focus both give "(none)", which keeps a failed comparison
// readable.
std::wstring FocusName(dui::CPaintManagerUI* manager) {
    dui::CControlUI* focus = manager != nullptr ? manager->GetFocus() : nullptr;
    return focus != nullptr ? std::wstring(focus->GetName()) : L"(none)";
}

// One key press and the name of the control that must have the focus after it.
struct Step {
    bool back;  // Shift+Tab
    const wchar_t* focus;
};

// Presses Tab or Shift+Tab for each step and checks where the focus went.
void Walk(BoxTestEnv& t, dui::CPaintManagerUI* manager, const std::vector<Step>& steps) {
    // A wrong stop does not end the walk, and each press starts from wherever the focus really is.
    // One slip can therefore fail many later steps; the first failure is the one to read.
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].back) t.PressWith({win::VK_SHIFT}, win::VK_TAB);
        else t.Press(win::VK_TAB);
        EXPECT_EQ(FocusName(manager), steps[i].focus) << "step " << i << (steps[i].back ? " (Shift+Tab)" : " (Tab)");
    }
}

// The steps of going round forwards from the first name, then backwards from it.
std::vector<Step> RoundTrip(const std::vector<const wchar_t*>& order) {
    std::vector<Step> steps;
    // The focus must already be on the first name. For A, B, C this gives B, C, A: the remainder
    // brings the last step back to the start, and an empty list never gets as far as dividing.
    for (size_t i = 1; i <= order.size(); ++i) steps.push_back({false, order[i % order.size()]});
    // For A, B, C this gives C, B, A. The index is tested before it is lowered, so the unsigned
    // count ends at zero without wrapping.
    for (size_t i = order.size(); i-- > 0;) steps.push_back({true, order[i]});
    return steps;
}

// Returns the form with its own type, or null when the window could not be created.
template <class Form>
Form* Show(Form* form, const wchar_t* title, win::DWORD style) {
    // The visible bit is taken out so that the window is centred before it is shown.
    if (form->Create(nullptr, title, style & ~win::WS_VISIBLE, 0, 0, 0, 0, 0) == nullptr) return nullptr;
    form->CenterWindow();
    form->ShowWindow(true, true);
    return form;
}

TEST(FormKeysTest, TheItemEditorGoesRoundItsFieldsAndButtonsAndEscapeKeepsNothing) {
    BoxTestEnv t;
    auto* editor = new CSimpleSettingWnd(nullptr, ITEM_KIND_SITE, &t.app());
    ASSERT_NE(Show(editor, L"SimpleSettingWnd", 0x96C80080), nullptr);
    editor->SetAction(1);
    // The handle is kept apart because it is still asked about after Escape, when the editor
    // itself is no longer touched.
    const win::HWND hwnd = editor->GetHWND();
    dui::CPaintManagerUI* pm = editor->GetPaintManager();
    t.Pump();
    // The name field is not shown in this form: the keys pass it by.
    pm->FindControl(L"tagEdt")->SetFocus();
    t.Pump();
    // Six names make twelve steps: six Tabs that end on tagEdt again, then six times Shift+Tab,
    // the first of them landing on openHelp.
    Walk(t, pm, RoundTrip({L"tagEdt", L"addrRedt", L"abstractRedt", L"addEnterBtn", L"addCancelBtn", L"openHelp"}));

    // Typing goes where the keys took the focus: back from the address to the prompt.
    pm->FindControl(L"addrRedt")->SetFocus();
    t.Pump();
    t.PressWith({win::VK_SHIFT}, win::VK_TAB);
    t.Type(L"kw");
    EXPECT_EQ(pm->FindControl(L"tagEdt")->GetText(), L"kw");
    t.Press(win::VK_TAB);
    t.Type(L"example.com/x");
    EXPECT_EQ(pm->FindControl(L"addrRedt")->GetText(), L"example.com/x");

    // Escape, from a field and from a button alike, closes it as 取消 does: nothing is kept.
    t.Press(win::VK_ESCAPE);
    EXPECT_TRUE(t.PumpUntil([&] { return !win::IsWindow(hwnd); }));
    // The prompt typed above is not found in the settings, so closing saved nothing.
    EXPECT_EQ(t.app().settings->FindSiteShortByPrompt(L"kw"), nullptr);

    // A second editor, since the first is closed; this time Escape is pressed with the focus on a
    // button.
    auto* again = new CSimpleSettingWnd(nullptr, ITEM_KIND_SITE, &t.app());
    ASSERT_NE(Show(again, L"SimpleSettingWnd", 0x96C80080), nullptr);
    const win::HWND second = again->GetHWND();
    t.Pump();
    again->GetPaintManager()->FindControl(L"addCancelBtn")->SetFocus();
    t.Press(win::VK_ESCAPE);
    EXPECT_TRUE(t.PumpUntil([&] { return !win::IsWindow(second); }));
}

TEST(FormKeysTest, TheSignInFormGoesRoundAndShiftTabTakesTheTypingBack) {
    BoxTestEnv t;
    auto* form = Show(new CSignWnd(nullptr, &t.app()), L"用户登录", 0x96C80000);
    ASSERT_NE(form, nullptr);
    const win::HWND hwnd = form->GetHWND();
    dui::CPaintManagerUI* pm = form->GetPaintManager();
    t.Pump();
    // The fields are writable once the keys reach them, as after a click.
    t.Press(win::VK_TAB);
    EXPECT_EQ(FocusName(pm), L"accountEdit");
    t.Type(L"ab");
    t.Press(win::VK_TAB);
    t.Type(L"x");
    t.PressWith({win::VK_SHIFT}, win::VK_TAB);
    // The result "abc" shows that coming back by key neither selects the old text, which typing
    // would replace, nor puts the caret before it.
    t.Type(L"c");
    EXPECT_EQ(pm->FindControl(L"accountEdit")->GetText(), L"abc");
    EXPECT_EQ(pm->FindControl(L"pwdEdit")->GetText(), L"x");
    // The focus is on accountEdit from the Shift+Tab above, where the round has to begin.
    Walk(t, pm, RoundTrip({L"accountEdit", L"pwdEdit", L"loginBtn", L"cancelBtn", L"signupBtn", L"pwdLostBtn"}));

    t.Press(win::VK_ESCAPE);
    EXPECT_TRUE(t.PumpUntil([&] { return !win::IsWindow(hwnd); }));
}

TEST(FormKeysTest, FeedbackGoesRoundToItsContactFieldAndEscapeClosesIt) {
    BoxTestEnv t;
    auto* form = Show(new CFeedbackWnd(nullptr, &t.app()), L"反馈", 0x96C80000);
    ASSERT_NE(form, nullptr);
    const win::HWND hwnd = form->GetHWND();
    dui::CPaintManagerUI* pm = form->GetPaintManager();
    t.Pump();
    // The round is counted from this field, so the focus is put there first.
    pm->FindControl(L"feedbackRedt")->SetFocus();
    t.Pump();
    Walk(t, pm, RoundTrip({L"feedbackRedt", L"contactEdt", L"enterBtn", L"cancelBtn"}));
    pm->FindControl(L"contactEdt")->SetFocus();
    t.Press(win::VK_ESCAPE);
    EXPECT_TRUE(t.PumpUntil([&] { return !win::IsWindow(hwnd); }));
}

// Global because a window procedure is a plain function and has no test object to write to. It is
// emptied before the dialog opens, so answers from an earlier run do not count.
std::vector<win::LPARAM> g_answers;

// Notes the value sent with each UM_CONFIRM_OK and leaves the handling of every message to the
// default procedure.
win::LRESULT OwnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == UM_CONFIRM_OK) g_answers.push_back(lParam);
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(FormKeysTest, TheConfirmDialogGoesRoundItsButtonsAndEscapeAnswersNothing) {
    BoxTestEnv t;
    win::WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = L"KeysQuestionOwner";
    win::RegisterClassW(&wc);
    const win::HWND owner = win::CreateWindowExW(0, L"KeysQuestionOwner", L"owner", win::WS_POPUP | win::WS_VISIBLE,
                                                 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
    g_answers.clear();
    auto* question = new ConfirmWnd(owner, 2);
    // Created by hand and not through Show, as this dialog needs its owner passed to Create and
    // its texts set before it is centred and shown.
    ASSERT_NE(question->Create(owner, L"确认", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0), nullptr);
    question->SetConfirmId(77);
    question->SetTexts(L"删除默认引擎", L"是否删除默认搜索？删除后需要重新设置默认搜索");
    question->CenterOnScreen();
    question->ShowWindow(true, true);
    const win::HWND hwnd = question->GetHWND();
    t.Pump();
    // Written out because no focus is set beforehand: the first Tab must land on confirm. With two
    // buttons, Shift+Tab from confirm goes round to cancel.
    Walk(t, question->GetPaintManager(), {{false, L"confirm"}, {false, L"cancel"}, {false, L"confirm"},
                                          {true, L"cancel"}, {true, L"confirm"}});
    t.Press(win::VK_ESCAPE);
    EXPECT_TRUE(t.PumpUntil([&] { return !win::IsWindow(hwnd); }));
    // An answer posted while the dialog closed would still be in the queue; it is delivered here
    // before the list is checked.
    t.Pump();
    EXPECT_TRUE(g_answers.empty());
    win::DestroyWindow(owner);
}

// A button's pixels as its window last drew them.
std::vector<std::uint32_t> PixelsOf(win::HWND hwnd, dui::CControlUI* button) {
    // Row by row, with the right and bottom edges left out as usual for a RECT. A button without
    // area gives an empty list, and two such lists would compare equal.
    std::vector<std::uint32_t> pixels;
    const win::RECT r = button->GetPos();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(win::headless::WindowPixel(hwnd, x, y));
    return pixels;
}

// Tab shows where the keyboard is: a button it reaches looks otherwise than
// before, and looks as before once Tab has gone on (Space would press it).
TEST(FormKeysTest, TheButtonTabReachesShowsItHasTheKeyboard) {
    BoxTestEnv t;
    const win::HWND owner = MakeOtherWindow(10, 10);
    // The common base class lets one loop serve three kinds of window. The buttons must stand in
    // Tab order, because each step also looks at the one before.
    struct Form {
        const char* what;
        const char* picture;
        CBaseShadowWnd* window;
        std::vector<const wchar_t*> buttons;
    };
    auto* question = new ConfirmWnd(owner, 2);
    ASSERT_NE(question->Create(owner, L"确认", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0), nullptr);
    question->SetTexts(L"删除默认引擎", L"是否删除默认搜索？删除后需要重新设置默认搜索");
    question->CenterOnScreen();
    question->ShowWindow(true, true);
    auto* editor = new CSimpleSettingWnd(nullptr, ITEM_KIND_SITE, &t.app());
    ASSERT_NE(Show(editor, L"SimpleSettingWnd", 0x96C80080), nullptr);
    editor->SetAction(1);
    auto* sign = Show(new CSignWnd(nullptr, &t.app()), L"用户登录", 0x96C80000);
    ASSERT_NE(sign, nullptr);
    const Form forms[] = {
        {"confirm", "confirm", question, {L"confirm", L"cancel"}},
        {"item editor", "editor", editor, {L"addEnterBtn", L"addCancelBtn", L"openHelp"}},
        {"sign-in", "sign", sign, {L"loginBtn", L"cancelBtn", L"signupBtn", L"pwdLostBtn"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const win::HWND hwnd = f.window->GetHWND();
        dui::CPaintManagerUI* pm = f.window->GetPaintManager();
        // All three forms are open at once, so each is brought to the front before it gets keys.
        win::SetForegroundWindow(hwnd);
        t.Pump();
        // The looks to compare with, taken before any Tab. This holds only while none of the
        // listed buttons has the focus yet.
        std::vector<std::vector<std::uint32_t>> plain;
        for (const wchar_t* name : f.buttons) plain.push_back(PixelsOf(hwnd, pm->FindControl(name)));
        for (size_t i = 0; i < f.buttons.size(); ++i) {
            // Narrows the name character by character, which is enough because these names are
            // plain ASCII.
            SCOPED_TRACE(std::string(f.buttons[i], f.buttons[i] + std::wcslen(f.buttons[i])));
            // Tabs past the fields that lie between, such as pwdEdit on the way from accountEdit
            // to loginBtn. The limit of ten ends the loop if the button is never reached, and the
            // assertion after it then reports that.
            for (int presses = 0; presses < 10 && FocusName(pm) != f.buttons[i]; ++presses) t.Press(win::VK_TAB);
            ASSERT_EQ(FocusName(pm), f.buttons[i]);
            t.Pump();
            EXPECT_NE(PixelsOf(hwnd, pm->FindControl(f.buttons[i])), plain[i]);
            // The first button has none before it in the list, so that turn is used to take the
            // form's one picture.
            if (i > 0) {
                EXPECT_EQ(PixelsOf(hwnd, pm->FindControl(f.buttons[i - 1])), plain[i - 1]);
            } else {
                WindowsTestEnv::Capture(std::string("focused_button_") + f.picture + ".png",
                                        WindowsTestEnv::RectOf(hwnd));
            }
        }
        win::DestroyWindow(hwnd);
        t.Pump();
    }
    win::DestroyWindow(owner);
    t.Pump();
}

TEST(FormKeysTest, EscapeClosesTheRowMenuWithoutChoosing) {
    BoxTestEnv t;
    auto* menu = new CMenuWnd(nullptr, 300, 300);
    ASSERT_NE(menu->Create(nullptr, L"用户面板", 0x86C80000, 0x180, 0, 0, 0, 0), nullptr);
    menu->ShowWindow(true, true);
    // Read while the menu is open; after Escape only the handle is asked about.
    const win::HWND hwnd = menu->GetHWND();
    t.Pump();
    t.Press(win::VK_ESCAPE);
    EXPECT_TRUE(t.PumpUntil([&] { return !win::IsWindow(hwnd); }));
}

// A note says what to mend: it goes once its field changes, and taking a
// placeholder away on focus is no change.
TEST(FormKeysTest, ANoteGoesOnceItsFieldChanges) {
    BoxTestEnv t;
    {
        auto* editor = new CSimpleSettingWnd(nullptr, ITEM_KIND_WEB, &t.app());
        ASSERT_NE(Show(editor, L"SimpleSettingWnd", 0x96C80080), nullptr);
        editor->SetAction(1);
        dui::CPaintManagerUI* pm = editor->GetPaintManager();
        t.Pump();
        pm->FindControl(L"tagEdt")->SetFocus();
        t.Pump();
        // This prompt is already taken by an entry present from the start, so Return brings up the
        // note instead of saving.
        t.Type(L"bd");
        t.Press(win::VK_RETURN);
        EXPECT_TRUE(pm->FindControl(L"noteCtn")->IsVisible());
        EXPECT_EQ(pm->FindControl(L"noteLbl")->GetText(), L"该项目已经被百度占用");
        t.Type(L"x");
        EXPECT_FALSE(pm->FindControl(L"noteCtn")->IsVisible());
        win::DestroyWindow(editor->GetHWND());
    }
    {
        auto* form = Show(new CFeedbackWnd(nullptr, &t.app()), L"反馈", 0x96C80000);
        ASSERT_NE(form, nullptr);
        dui::CPaintManagerUI* pm = form->GetPaintManager();
        t.Pump();
        // Nothing has been filled in, so the contact's hint is the one that appears.
        pm->FindControl(L"enterBtn")->Activate();
        t.Pump();
        dui::CControlUI* hint = pm->FindControl(L"hintLbl");
        EXPECT_TRUE(hint->IsVisible());
        EXPECT_EQ(hint->GetText(), L"请输入联系方式");
        pm->FindControl(L"contactEdt")->SetFocus();
        t.Pump();
        EXPECT_TRUE(hint->IsVisible());
        // One changed character is enough: the hint goes without enterBtn being pressed again.
        t.Type(L"1");
        EXPECT_FALSE(hint->IsVisible());
        win::DestroyWindow(form->GetHWND());
    }
    {
        auto* form = Show(new CSignWnd(nullptr, &t.app()), L"用户登录", 0x96C80000);
        ASSERT_NE(form, nullptr);
        dui::CPaintManagerUI* pm = form->GetPaintManager();
        t.Pump();
        pm->FindControl(L"loginBtn")->Activate();
        t.Pump();
        EXPECT_TRUE(pm->FindControl(L"promptCtn")->IsVisible());
        EXPECT_EQ(pm->FindControl(L"promptLbl")->GetText(), L"请输入用户名");
        // Tab brings the focus to a field. The prompt must outlast that and go only with the
        // letter typed next.
        t.Press(win::VK_TAB);
        t.Pump();
        EXPECT_TRUE(pm->FindControl(L"promptCtn")->IsVisible());
        t.Type(L"a");
        EXPECT_FALSE(pm->FindControl(L"promptCtn")->IsVisible());
        win::DestroyWindow(form->GetHWND());
    }
    // Handles what closing the three windows left in the queue before the environment goes.
    t.Pump();
}

}  // namespace
