// Pictures of the settings window on each page, the sign-in form with a refusal
// note and the feedback window with its note and its thank-you page.
#include <gtest/gtest.h>

#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "tests/programs/box_test_env.h"
#include "ui/dialog_openers.h"
#include "ui/feedback_wnd.h"
#include "ui/settings_wnd.h"
#include "ui/sign_wnd.h"
#include "ui/simple_setting_wnd.h"
#include "ui/user_settings_wnd.h"

namespace {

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
    w->GetPaintManager()->FindControl(L"contactEdt")->SetText(L"12345");
    t.Pump();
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
