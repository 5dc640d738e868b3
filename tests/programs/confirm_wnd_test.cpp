// The confirmation window on the headless desktop: a notice's one centred button
// and a question's two, clicked with the mouse; each answer goes to its owner
// with its own id, once, and never to an owner that is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/paths.h"
#include "query/handover.h"
#include "tests/programs/box_test_env.h"
#include "ui/confirm_wnd.h"

namespace {

std::vector<win::LPARAM> g_answers;

win::LRESULT OwnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == UM_CONFIRM_OK) g_answers.push_back(lParam);
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

win::HWND MakeOwner() {
    static const bool registered = [] {
        win::WNDCLASSW wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = L"QuestionOwner";
        return win::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return win::CreateWindowExW(0, L"QuestionOwner", L"owner", win::WS_POPUP | win::WS_VISIBLE, 10, 10, 50, 50,
                                nullptr, nullptr, nullptr, nullptr);
}

// The open confirmation windows, newest first.
std::vector<ConfirmWnd*> OpenConfirms() {
    std::vector<ConfirmWnd*> out;
    for (win::HWND h : WindowsOfClass(L"ConfirmDlg")) {
        auto* window = reinterpret_cast<dui::CWindowWnd*>(win::GetWindowLongPtrW(h, win::GWLP_USERDATA));
        if (auto* confirm = dynamic_cast<ConfirmWnd*>(window)) out.push_back(confirm);
    }
    return out;
}

ConfirmWnd* ConfirmWithId(int id) {
    for (ConfirmWnd* c : OpenConfirms())
        if (c->GetConfirmId() == id) return c;
    return nullptr;
}

win::POINT ButtonPoint(ConfirmWnd* confirm, const wchar_t* name) {
    dui::CControlUI* button = confirm->GetPaintManager()->FindControl(name);
    const win::RECT& r = button->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(confirm->GetHWND(), &p);
    return p;
}

class ConfirmTest : public ::testing::Test {
protected:
    void SetUp() override { g_answers.clear(); }
    void Click(ConfirmWnd* confirm, const wchar_t* button) {
        const win::POINT p = ButtonPoint(confirm, button);
        t.ClickAt(p.x, p.y);
        t.Pump();
    }
    BoxTestEnv t;
};

TEST_F(ConfirmTest, ANoticeHasOneCentredButtonAndAQuestionTwo) {
    const win::HWND owner = MakeOwner();
    CBoxWnd::ShowConfirm(owner, 1139, L"文件未找到", 1, L"文件没有找到，请注意检查:C:\\a.txt");
    CBoxWnd::ShowConfirm(owner, 2, nullptr, 2, L"是否将该网址收藏为常用网址？");
    t.Pump();
    ConfirmWnd* notice = ConfirmWithId(1139);
    ConfirmWnd* question = ConfirmWithId(2);
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(question, nullptr);
    dui::CPaintManagerUI* n = notice->GetPaintManager();
    EXPECT_TRUE(n->FindControl(L"confirm")->IsVisible());
    EXPECT_FALSE(n->FindControl(L"cancel")->IsVisible());
    const win::RECT ok = n->FindControl(L"confirm")->GetPos();
    EXPECT_EQ(ok.left + ok.right, 400);  // centred in its band
    EXPECT_EQ(n->FindControl(L"captionLbl")->GetText(), L"文件未找到");
    dui::CPaintManagerUI* q = question->GetPaintManager();
    EXPECT_TRUE(q->FindControl(L"cancel")->IsVisible());
    EXPECT_EQ(q->FindControl(L"confirm")->GetText(), L"确定");
    EXPECT_EQ(q->FindControl(L"cancel")->GetText(), L"取消");
    EXPECT_EQ(q->FindControl(L"captionLbl")->GetText(), L"");
    // Centred on the work area, above all normal windows, without the focus.
    win::RECT r{};
    win::GetWindowRect(question->GetHWND(), &r);
    EXPECT_EQ(r.left, 1920 / 2 - 200);
    EXPECT_EQ(r.top, 1040 / 2 - 150);
    EXPECT_NE(win::GetWindowLongW(question->GetHWND(), win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
    EXPECT_NE(win::GetActiveWindow(), question->GetHWND());
    // The newer window lies over the older one.
    Click(question, L"cancel");
    Click(notice, L"confirm");
    EXPECT_TRUE(OpenConfirms().empty());
    EXPECT_EQ(g_answers, std::vector<win::LPARAM>{1139});
    win::DestroyWindow(owner);
}

TEST_F(ConfirmTest, EachAnswerCarriesItsOwnIdOnce) {
    const win::HWND owner = MakeOwner();
    CBoxWnd::ShowConfirm(owner, 1170, nullptr, 2, L"当前输入的网站引导符已有推荐网站");
    CBoxWnd::ShowConfirm(owner, 1214, L"软件更新", 2, L"更新会重新启动软件");
    t.Pump();
    ConfirmWnd* update = ConfirmWithId(1214);
    ASSERT_NE(update, nullptr);
    const win::POINT p = ButtonPoint(update, L"confirm");
    // Pressed twice before the window could close.
    for (int i = 0; i < 2; ++i) {
        win::headless::MouseDown(p.x, p.y);
        win::headless::MouseUp(p.x, p.y);
    }
    t.Pump();
    EXPECT_EQ(g_answers, std::vector<win::LPARAM>{1214});
    EXPECT_EQ(ConfirmWithId(1214), nullptr);
    ASSERT_NE(ConfirmWithId(1170), nullptr);
    Click(ConfirmWithId(1170), L"confirm");
    EXPECT_EQ(g_answers, (std::vector<win::LPARAM>{1214, 1170}));
    win::DestroyWindow(owner);
}

TEST_F(ConfirmTest, AnOwnerThatIsGoneGetsNothing) {
    win::HWND owner = MakeOwner();
    CBoxWnd::ShowConfirm(owner, 0, nullptr, 1, L"当前没有登录");
    t.Pump();
    win::DestroyWindow(owner);
    ConfirmWnd* notice = ConfirmWithId(0);
    ASSERT_NE(notice, nullptr);
    Click(notice, L"confirm");
    EXPECT_TRUE(g_answers.empty());
    EXPECT_TRUE(OpenConfirms().empty());
}

TEST_F(ConfirmTest, TheBoxsQuestionsAnswerTheBox) {
    // Asked through the box's own messages, the answer comes back to the box.
    win::SendMessageW(t.hwnd(), UM_UPDATE_READY, 0, 0);
    t.Pump();
    ConfirmWnd* update = ConfirmWithId(1214);
    ASSERT_NE(update, nullptr);
    kelo_test::MakeDirs(t.env().TarnelFolder());
    Click(update, L"confirm");
    t.Pump();
    EXPECT_TRUE(t.app().updateSettled);
}

}  // namespace

namespace {

TEST_F(ConfirmTest, TheBoxsNoticesAndQuestions) {
    struct Case {
        win::UINT message;
        win::WPARAM wParam;
        win::LPARAM lParam;
        int id;
        bool question;
        const wchar_t* caption;
        std::wstring text;
    };
    const std::wstring launcher = win::ToWindowsPath(std::string(std::getenv("HOME")) + "/Desktop/tool.desktop");
    const std::wstring gone = win::ToWindowsPath(std::string(std::getenv("HOME")) + "/Documents/gone.txt");
    const wchar_t site[] = L"知乎";
    const wchar_t appId[] = L"APP_S_9";
    const Case cases[] = {
        // The missing file's path as the user knows it.
        {UM_FILE_NOT_FOUND, static_cast<win::WPARAM>(HandOverText(&t.app(), gone)), 0, 1139, false, L"文件未找到",
         L"文件没有找到，请注意检查:~/Documents/gone.txt"},
        {UM_FILE_NOT_FOUND, static_cast<win::WPARAM>(-1), 0, 1139, false, L"文件未找到", L"文件没有找到，请注意检查:"},
        // The launcher's path as the user knows it.
        {UM_LAUNCHER_UNTRUSTED, static_cast<win::WPARAM>(HandOverText(&t.app(), launcher)), 0, 1140, false,
         L"启动器未被信任", L"该启动器还没有被允许运行，请在文件管理器中将其设为可执行或信任后再试:~/Desktop/tool.desktop"},
        {UM_NO_DEFAULT_ENGINE, 0, 0, 1167, false, L"请添加默认引擎",
         L"当前没有默认搜索，请打开用户界面设置或引导符+空格设置"},
        {UM_ASK_SAVE_SITE, 0, 2, 2, true, L"", L"是否将该网址收藏为常用网址？"},
        {UM_SUGGEST_SITE, 0, reinterpret_cast<win::LPARAM>(site), 1170, true, L"",
         L"当前输入的网站引导符已有推荐网站，是否将其加入使用列表？网站为：\n知乎"},
        {UM_DOWNLOAD_URL_MISSING, 0, reinterpret_cast<win::LPARAM>(appId), 513, false, L"",
         L"没有找到下载地址，请在输入框中配置"},
        {UM_UPDATE_READY, 0, 0, 1214, true, L"软件更新", L"更新会重新启动软件，可能会短暂影响您的使用。是否确认更新？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        win::SendMessageW(t.hwnd(), c.message, c.wParam, c.lParam);
        t.Pump();
        ConfirmWnd* confirm = ConfirmWithId(c.id);
        ASSERT_NE(confirm, nullptr);
        dui::CPaintManagerUI* m = confirm->GetPaintManager();
        EXPECT_EQ(m->FindControl(L"cancel")->IsVisible(), c.question);
        EXPECT_EQ(m->FindControl(L"captionLbl")->GetText(), c.caption);
        EXPECT_EQ(m->FindControl(L"textArea")->GetText(), c.text);
        Click(confirm, L"cancel");
        if (!c.question) Click(confirm, L"confirm");
        EXPECT_TRUE(OpenConfirms().empty());
    }
    // Asking for a download address also empties the box, shows the hint and keeps the app's id.
    EXPECT_EQ(t.box().GetHintLabel()->GetText(), L"请输入URL");
    EXPECT_EQ(t.app().currentInput.keyword, L"APP_S_9");
}

// The same question asked again while it is open is that one question, brought
// over what covered it meanwhile, without the keyboard. Another question stays a
// window of its own.
TEST_F(ConfirmTest, AQuestionAskedAgainWhileOpenIsTheOpenOneRaised) {
    t.box().GetEdit()->SetText(L"www.one.example");
    win::SendMessageW(t.hwnd(), UM_ASK_SAVE_SITE, 0, 2);
    t.Pump();
    ASSERT_EQ(OpenConfirms().size(), 1u);
    ConfirmWnd* question = ConfirmWithId(2);
    ASSERT_NE(question, nullptr);
    // A window kept on top opens over it.
    const win::HWND cover = MakeOwner();
    win::SetWindowPos(cover, win::HWND_TOPMOST, 0, 0, 1920, 1080, win::SWP_NOACTIVATE);
    t.Pump();
    ASSERT_TRUE(IsWindowCovered(question->GetHWND(), false));
    for (const wchar_t* site : {L"www.two.example", L"www.three.example"}) {
        t.box().GetEdit()->SetText(site);
        win::SendMessageW(t.hwnd(), UM_ASK_SAVE_SITE, 0, 2);
        t.Pump();
    }
    EXPECT_EQ(OpenConfirms().size(), 1u);
    EXPECT_EQ(ConfirmWithId(2), question);
    EXPECT_FALSE(IsWindowCovered(question->GetHWND(), false));
    EXPECT_NE(win::GetActiveWindow(), question->GetHWND());
    // Another question opens beside it.
    win::SendMessageW(t.hwnd(), UM_UPDATE_READY, 0, 0);
    t.Pump();
    EXPECT_EQ(OpenConfirms().size(), 2u);
    Click(ConfirmWithId(1214), L"cancel");
    win::DestroyWindow(cover);
    t.Pump();
    Click(question, L"cancel");
    EXPECT_TRUE(OpenConfirms().empty());
}

TEST_F(ConfirmTest, TheBoxsShadowIsClosedOnceWhicheverWayTheBoxEnds) {
    const win::HWND shadow = t.box().GetShadow()->GetHWND();
    t.box().Close();
    t.Pump();
    EXPECT_FALSE(win::IsWindow(t.hwnd()));
    EXPECT_FALSE(win::IsWindow(shadow));
    EXPECT_EQ(t.box().GetShadow(), nullptr);
}

// The notice of a hot key that another program holds, still open, ends with the
// box and its shadow with it, whether the box closes in the loop (a quit) or is
// ended after the loop (a session's end), when a posted close is never handled.
TEST(ConfirmEnd, AnOpenNoticeEndsWithTheBoxWhicheverWayTheBoxEnds) {
    for (bool inTheLoop : {true, false}) {
        SCOPED_TRACE(inTheLoop ? "closed in the loop" : "ended after the loop");
        BoxTestEnv t;
        const win::HWND other = MakeOtherWindow(0, 600);
        win::UnregisterHotKey(t.hwnd(), HOTKEY_DOUBLE_ALT);
        ASSERT_TRUE(win::RegisterHotKey(other, 1, win::MOD_ALT, 0));
        t.app().RegisterSummonHotKey(t.app().GetSettings().GetInt(L"SHORT_KEY"));
        t.Pump();
        ConfirmWnd* notice = ConfirmWithId(CONFIRM_ID_HOTKEY_TAKEN);
        ASSERT_NE(notice, nullptr);
        ASSERT_NE(notice->GetShadow(), nullptr);
        const win::HWND shadow = notice->GetShadow()->GetHWND();
        if (inTheLoop) {
            t.box().Close();
            t.Pump();
        } else {
            win::DestroyWindow(t.hwnd());
        }
        EXPECT_TRUE(OpenConfirms().empty());
        EXPECT_FALSE(win::IsWindow(shadow));
        win::DestroyWindow(other);
    }
}

}  // namespace
