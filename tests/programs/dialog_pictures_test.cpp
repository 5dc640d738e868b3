// Pictures of the settings window on each page, the sign-in form with a refusal
// note and the feedback window with its note and its thank-you page, each checked
// for what it must show.
#include <gtest/gtest.h>

#include "platform/toolkit/layouts.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/headless/desktop.h"
#include "tests/programs/box_test_env.h"
#include "ui/dialog_openers.h"
#include "ui/feedback_wnd.h"
#include "ui/settings_wnd.h"
#include "ui/sign_wnd.h"
#include "ui/simple_setting_wnd.h"
#include "ui/user_settings_wnd.h"

namespace {

// Whether something is drawn over a control's area: more than its background colour.
bool Drawn(win::HWND h, const dui::CControlUI* control) {
    const win::RECT& r = control->GetPos();
    auto at = [h](int x, int y) { return win::headless::WindowPixel(h, x, y); };
    const std::uint32_t background = at(r.left, r.top);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (at(x, y) != background) return true;
    return false;
}

template <class Window>
win::HWND Show(Window* w, const wchar_t* title) {
    win::HWND h = w->Create(nullptr, title, 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0);
    w->CenterWindow();
    w->ShowWindow(true, false);
    return h;
}

}  // namespace

TEST(DialogPictures, SettingsOnEachPage) {
    BoxTestEnv t;
    InstallDialogOpeners();
    t.box().ShowSettings(0);
    t.Pump();
    auto found = WindowsOfClass(L"SettingWnd");
    ASSERT_EQ(found.size(), 1u);
    auto* w = dynamic_cast<CSettingsWnd*>(t.app().FindWindowObject(found[0]));
    ASSERT_NE(w, nullptr);
    const char* names[] = {"settings_general.png", "settings_account.png", "settings_look.png",
                           "settings_browser.png"};
    for (int tab = 0; tab < 4; ++tab) {
        w->SelectTab(tab);
        t.Pump();
        t.Capture(names[tab], found[0]);
    }
    win::DestroyWindow(found[0]);
    t.Pump();
}

TEST(DialogPictures, SignInWithARefusal) {
    BoxTestEnv t;
    auto* w = new CSignWnd(&t.box(), &t.app());
    win::HWND h = Show(w, L"用户登录");
    w->GetPaintManager()->FindControl(L"accountEdit")->SetText(L"someone@example.cn");
    w->ShowPrompt(L"密码不正确");
    t.Pump();
    t.Capture("sign_refused.png", h);
    // The refusal stands in its bubble over the form, which keeps the account typed.
    dui::CPaintManagerUI* pm = w->GetPaintManager();
    ASSERT_NE(pm->FindControl(L"promptCtn"), nullptr);
    EXPECT_TRUE(pm->FindControl(L"promptCtn")->IsVisible());
    dui::CControlUI* prompt = pm->FindControl(L"promptLbl");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetText(), L"密码不正确");
    EXPECT_GT(prompt->GetPos().right, prompt->GetPos().left);
    EXPECT_TRUE(Drawn(h, prompt));
    EXPECT_EQ(pm->FindControl(L"accountEdit")->GetText(), L"someone@example.cn");
    EXPECT_TRUE(Drawn(h, pm->FindControl(L"accountEdit")));
    win::DestroyWindow(h);
    t.Pump();
}

TEST(DialogPictures, FeedbackWithItsNoteAndThanks) {
    BoxTestEnv t;
    auto* w = new CFeedbackWnd(&t.box(), &t.app());
    win::HWND h = Show(w, L"反馈");
    w->GetPaintManager()->FindControl(L"contactEdt")->SetText(L"12ab");
    w->GetPaintManager()->FindControl(L"feedbackRedt")->SetText(L"希望增加更多搜索引擎");
    w->GetPaintManager()->FindControl(L"enterBtn")->Activate();
    t.Pump();
    t.Capture("feedback_note.png", h);
    // The contact is no telephone number, QQ number or address: the note says so
    // and the form stays.
    dui::CPaintManagerUI* pm = w->GetPaintManager();
    auto* pages = static_cast<dui::CTabLayoutUI*>(pm->FindControl(L"feedCtn"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetCurSel(), 0);
    dui::CControlUI* hint = pm->FindControl(L"hintLbl");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsVisible());
    EXPECT_EQ(hint->GetText(), L"请输入正确电话号码，QQ，电子邮箱");
    EXPECT_TRUE(Drawn(h, hint));
    EXPECT_TRUE(t.env().SentNames().empty());
    // A good contact sends it and shows the thank-you page.
    w->GetPaintManager()->FindControl(L"contactEdt")->SetText(L"12345");
    w->GetPaintManager()->FindControl(L"enterBtn")->Activate();
    t.Pump();
    t.Capture("feedback_thanks.png", h);
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_EQ(t.env().SentNames(), std::vector<std::wstring>{L"FeedbackComm"});
    EXPECT_TRUE(Drawn(h, pages->GetItemAt(1)));
    win::DestroyWindow(h);
    t.Pump();
}

TEST(DialogPictures, ThePanelInBothViewsAndTheEditor) {
    BoxTestEnv t;
    InstallDialogOpeners();
    t.box().ShowUserPanel(0, false, false);
    t.Pump();
    auto found = WindowsOfClass(L"UserSettingWnd");
    ASSERT_EQ(found.size(), 1u);
    auto* p = dynamic_cast<CUserSettingsWnd*>(t.app().FindWindowObject(found[0]));
    ASSERT_NE(p, nullptr);
    t.Capture("panel_in_use.png", found[0]);
    p->GetPaintManager()->FindControl(L"moreItemBtn")->Activate();
    // The veil fades on the panel's timer; the picture shows the list after it.
    ASSERT_TRUE(t.PumpUntil([&] {
        t.clock().Advance(30);
        return (p->GetPaintManager()->FindControl(L"bodyCtn")->GetForeColor() >> 24) == 0;
    }));
    p->GetList()->EnsureVisible(p->GetList()->GetCount() - 1);
    t.Pump();
    t.Capture("panel_more_with_add_row.png", found[0]);
    p->ShowEmbeddedWindow(0x211, 2, 2);
    t.Pump();
    t.Capture("editor_embedded.png", found[0]);
    t.box().ShowUserPanel(0x111, false, false);
    t.Pump();
    t.Capture("sign_embedded.png", found[0]);
    win::DestroyWindow(found[0]);
    t.Pump();
}

TEST(DialogPictures, TheStandaloneEditorWithItsNote) {
    BoxTestEnv t;
    InstallDialogOpeners();
    t.Summon();
    t.Type(L"http://site.example/");
    t.box().ShowSimpleSetting();
    t.Pump();
    auto found = WindowsOfClass(L"SimpleSettingWnd");
    ASSERT_EQ(found.size(), 1u);
    auto* e = dynamic_cast<CSimpleSettingWnd*>(t.app().FindWindowObject(found[0]));
    ASSERT_NE(e, nullptr);
    e->GetPaintManager()->FindControl(L"addEnterBtn")->Activate();
    t.Pump();
    t.Capture("editor_standalone_note.png", found[0]);
    win::DestroyWindow(found[0]);
    t.Pump();
}
