// Pictures of the settings window on each page, the sign-in form with a refusal
// note and the feedback window with its note and its thank-you page, each checked
// for what it must show.
#include <gtest/gtest.h>

#include "platform/toolkit/container.h"
#include "platform/toolkit/layouts.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/option.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/backend/headless/desktop.h"
#include "tests/programs/box_test_env.h"
#include "tests/programs/windows_test_env.h"
#include "tests/support/reference_picture.h"
#include "tests/support/shown_text.h"
#include "ui/dialog_openers.h"
#include "ui/feedback_wnd.h"
#include "ui/settings_wnd.h"
#include "ui/sign_wnd.h"
#include "ui/simple_setting_wnd.h"
#include "ui/user_settings_wnd.h"

namespace {

// The one control among those below parent that shows text (none when no control
// or more than one does).
dui::CControlUI* WithText(dui::CControlUI* parent, const std::wstring& text) {
    dui::CControlUI* found = nullptr;
    int n = 0;
    std::vector<dui::CControlUI*> open{parent};
    while (!open.empty()) {
        dui::CControlUI* c = open.back();
        open.pop_back();
        if (c->GetText() == text) {
            found = c;
            ++n;
        }
        if (auto* ctn = dynamic_cast<dui::CContainerUI*>(c))
            for (int i = 0; i < ctn->GetCount(); ++i) open.push_back(ctn->GetItemAt(i));
    }
    return n == 1 ? found : nullptr;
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
    // Each page: its option lit on the left, its own controls with their texts.
    const struct {
        const char* picture;
        const wchar_t* option;
        const wchar_t* page;
        std::vector<std::pair<std::wstring, std::uint32_t>> texts;
    } pages[] = {
        {"settings_general.png", L"normalOpt", L"normalCtn",
         {{L"自动更新", 0xFF000000}, {L"开机时自动启动", 0xFF000000}, {L"每次使用后自动隐藏", 0xFF000000}}},
        {"settings_account.png", L"customOpt", L"customCtn", {{L"修改登录密码", 0xFFFFFFFF}}},
        {"settings_look.png", L"individuationOpt", L"individuationCtn",
         {{L"边框颜色:", 0xFF000000}, {L"输入框透明度:", 0xFF000000}, {L"打开输入框默认logo提示", 0xFF000000}}},
        // No browser is known yet: the change button waits, greyed.
        {"settings_browser.png", L"browserOpt", L"broserOpt",
         {{L"默认浏览器", 0xFF000000}, {L"正在查找", 0xFFA7A6AA}, {L"打开浏览器主页设置：", 0xFF000000}}},
    };
    dui::CPaintManagerUI* pm = w->GetPaintManager();
    auto* tabs = static_cast<dui::CTabLayoutUI*>(pm->FindControl(L"tabSettings"));
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(pages[tab].picture);
        w->SelectTab(tab);
        t.Pump();
        EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture(pages[tab].picture, found[0])));
        dui::CControlUI* page = pm->FindControl(pages[tab].page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(tabs->GetItemAt(tabs->GetCurSel()), page);
        EXPECT_TRUE(page->IsVisible());
        for (const wchar_t* option : {L"normalOpt", L"customOpt", L"individuationOpt", L"browserOpt"}) {
            auto* o = dynamic_cast<dui::COptionUI*>(pm->FindControl(option));
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->IsSelected(), option == std::wstring(pages[tab].option)) << std::wstring(option).size();
        }
        for (const auto& [text, colour] : pages[tab].texts)
            EXPECT_TRUE(kelo_test::ShowsText(found[0], WithText(page, text), text, colour)) << text.size();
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
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("sign_refused.png", h)));
    // The refusal stands in its bubble over the form, which keeps the account typed.
    dui::CPaintManagerUI* pm = w->GetPaintManager();
    ASSERT_NE(pm->FindControl(L"promptCtn"), nullptr);
    EXPECT_TRUE(pm->FindControl(L"promptCtn")->IsVisible());
    dui::CControlUI* prompt = pm->FindControl(L"promptLbl");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetText(), L"密码不正确");
    EXPECT_GT(prompt->GetPos().right, prompt->GetPos().left);
    EXPECT_TRUE(kelo_test::ShowsText(h, prompt, L"密码不正确", 0xFFFF6668));
    EXPECT_EQ(pm->FindControl(L"accountEdit")->GetText(), L"someone@example.cn");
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
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("feedback_note.png", h)));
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
    EXPECT_TRUE(kelo_test::ShowsText(h, hint, L"请输入正确电话号码，QQ，电子邮箱", 0xFFAC0000));
    EXPECT_TRUE(t.env().SentNames().empty());
    // A good contact sends it and shows the thank-you page.
    w->GetPaintManager()->FindControl(L"contactEdt")->SetText(L"12345");
    w->GetPaintManager()->FindControl(L"enterBtn")->Activate();
    t.Pump();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("feedback_thanks.png", h)));
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_EQ(t.env().SentNames(), std::vector<std::wstring>{L"FeedbackComm"});
    EXPECT_TRUE(kelo_test::ShowsText(h, WithText(pages->GetItemAt(1), L"感谢您的反馈"), L"感谢您的反馈", 0xFF555555));
    EXPECT_FALSE(pages->GetItemAt(0)->IsVisible());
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
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("panel_in_use.png", found[0])));
    dui::CPaintManagerUI* pm = p->GetPaintManager();
    // The rows in sight, top to bottom, each its prompt in black over its note in
    // grey; the option of the view shown is the one lit.
    using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
    auto rowsShown = [&](const wchar_t* option, const wchar_t* other, const Rows& rows) {
        auto* lit = dynamic_cast<dui::COptionUI*>(pm->FindControl(option));
        auto* unlit = dynamic_cast<dui::COptionUI*>(pm->FindControl(other));
        ASSERT_TRUE(lit != nullptr && unlit != nullptr);
        EXPECT_TRUE(lit->IsSelected());
        EXPECT_FALSE(unlit->IsSelected());
        dui::CListUI* list = p->GetList();
        const win::RECT& view = list->GetPos();
        size_t seen = 0;
        for (int i = 0; i < list->GetCount(); ++i) {
            dui::CControlUI* row = list->GetItemAt(i);
            dui::CControlUI* prompt = pm->FindSubControlByName(row, L"colorLbl");
            dui::CControlUI* note = pm->FindSubControlByName(row, L"nameLbl");
            ASSERT_TRUE(prompt != nullptr && note != nullptr) << i;
            if (!prompt->IsVisible() || row->GetPos().top < view.top || row->GetPos().bottom > view.bottom) continue;
            ASSERT_LT(seen, rows.size()) << i;
            EXPECT_TRUE(kelo_test::ShowsText(found[0], prompt, rows[seen].first, 0xFF000000)) << i;
            EXPECT_TRUE(kelo_test::ShowsText(found[0], note, rows[seen].second, 0xFFA0A0A0)) << i;
            EXPECT_LE(prompt->GetPos().bottom, note->GetPos().top) << i;
            ++seen;
        }
        EXPECT_EQ(seen, rows.size());
    };
    rowsShown(L"existBtn", L"moreItemBtn",
              {{L"sc", L"查找浏览器收藏夹中的网址"}, {L"js", L"计算算式并复制结果"}, {L"bq", L"把文字记在桌面便签上"},
               {L"fy", L"英语和汉语互译"}, {L"ry", L"日语和汉语互译"}, {L"tq", L"查看城市的天气"},
               {L"by", L"必应网页搜索"}, {L"gp", L"查看股票行情"}, {L"yy", L"搜索音乐"}, {L"bd", L"百度网页搜索"}});
    p->GetPaintManager()->FindControl(L"moreItemBtn")->Activate();
    // The veil fades on the panel's timer; the picture shows the list after it.
    ASSERT_TRUE(t.PumpUntil([&] {
        t.clock().Advance(30);
        return (p->GetPaintManager()->FindControl(L"bodyCtn")->GetForeColor() >> 24) == 0;
    }));
    p->GetList()->EnsureVisible(p->GetList()->GetCount() - 1);
    t.Pump();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("panel_more_with_add_row.png", found[0])));
    rowsShown(L"moreItemBtn", L"existBtn",
              {{L"gp", L"查看股票行情"}, {L"yy", L"搜索音乐"}, {L"bd", L"百度网页搜索"}, {L"sg", L"搜狗网页搜索"},
               {L"tb", L"淘宝商品搜索"}, {L"jd", L"京东商品搜索"}, {L"ymx", L"亚马逊商品搜索"},
               {L"dd", L"当当图书搜索"}, {L"yx", L"易迅商品搜索"}});
    // The add row last, its button in place of the texts.
    dui::CControlUI* addRow = p->GetList()->GetItemAt(p->GetList()->GetCount() - 1);
    dui::CControlUI* add = pm->FindSubControlByName(addRow, L"imgBtn");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->IsVisible());
    EXPECT_LE(addRow->GetPos().bottom, p->GetList()->GetPos().bottom);
    p->ShowEmbeddedWindow(0x211, 2, 2);
    t.Pump();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("editor_embedded.png", found[0])));
    // A window over the list, with its label and its help link; the list is gone.
    auto embedded = [&]() -> dui::WindowImplBase* {
        const win::HWND child = win::GetWindow(found[0], win::GW_CHILD);
        return child != nullptr ? ObjectOf<dui::WindowImplBase>(child) : nullptr;
    };
    EXPECT_FALSE(pm->FindControl(L"showCtn")->IsVisible());
    dui::WindowImplBase* editor = embedded();
    ASSERT_NE(editor, nullptr);
    {
        const win::HWND h = editor->GetHWND();
        win::RECT r{}, panel{};
        win::GetWindowRect(h, &r);
        win::GetWindowRect(found[0], &panel);
        // Below the panel's caption, as wide as the panel (a child, it is cut at the
        // panel's bottom).
        EXPECT_EQ(r.top, panel.top + 50);
        EXPECT_EQ(r.left, panel.left);
        EXPECT_EQ(r.right, panel.right);
        dui::CControlUI* root = editor->GetPaintManager()->GetRoot();
        EXPECT_TRUE(kelo_test::ShowsText(h, WithText(root, L"简要说明："), L"简要说明：", 0xFF606060));
        EXPECT_TRUE(kelo_test::ShowsText(h, editor->GetPaintManager()->FindControl(L"openHelp"), L"查看帮助", 0xFF009FFF));
    }
    t.box().ShowUserPanel(0x111, false, false);
    t.Pump();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("sign_embedded.png", found[0])));
    // The sign-in form in its place (no title bar of its own there) with its two links.
    dui::WindowImplBase* sign = embedded();
    ASSERT_NE(sign, nullptr);
    {
        dui::CPaintManagerUI* spm = sign->GetPaintManager();
        EXPECT_TRUE(kelo_test::ShowsText(sign->GetHWND(), spm->FindControl(L"signupBtn"), L"{l}注册帐号{/l}", 0xFFA9C2D6));
        EXPECT_TRUE(kelo_test::ShowsText(sign->GetHWND(), spm->FindControl(L"pwdLostBtn"), L"{l}忘记密码{/l}", 0xFFA9C2D6));
    }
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
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("editor_standalone_note.png", found[0])));
    // The note says what is missing (the prompt) in its bubble, and the window stays.
    dui::CPaintManagerUI* pm = e->GetPaintManager();
    ASSERT_NE(pm->FindControl(L"noteCtn"), nullptr);
    EXPECT_TRUE(pm->FindControl(L"noteCtn")->IsVisible());
    EXPECT_TRUE(kelo_test::ShowsText(found[0], pm->FindControl(L"noteLbl"), L"请输入引导符", 0xFFFF6668));
    EXPECT_TRUE(win::IsWindowVisible(found[0]));
    win::DestroyWindow(found[0]);
    t.Pump();
}
