// The sign-in form against the loopback peer through the real login request.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/paths.h"
#include "platform/win32/regions.h"
#include "tests/net/net_env.h"
#include "tests/programs/box_test_env.h"
#include "ui/sign_wnd.h"

namespace {

struct SignForm {
    explicit SignForm(net_test::NetWorld& w) : world(w) {
        dui::CPaintManagerUI::SetResourcePath(win::ToWindowsPath(KELO_BINARY_DIR "/bin/"));
        form = new CSignWnd(nullptr, &world.app());
        hwnd = form->Create(nullptr, L"用户登录", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0);
        form->ShowWindow(true, false);
    }
    ~SignForm() {
        if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
        // Its requests end as at a quit, before the resources they may show go.
        world.StopWorkers();
        dui::CPaintManagerUI::SetResourcePath(L"");
    }
    dui::CControlUI* Find(const wchar_t* name) { return form->GetPaintManager()->FindControl(name); }
    dui::CEditUI* Edit(const wchar_t* name) { return static_cast<dui::CEditUI*>(Find(name)); }
    void Fill(const std::wstring& account, const std::wstring& password) {
        Find(L"accountEdit")->SetText(account.c_str());
        Find(L"pwdEdit")->SetText(password.c_str());
    }
    void Login() { Find(L"loginBtn")->Activate(); }
    // The form has been laid out for its window, and its prompt bubble as it was
    // last sized.
    bool LaidOut() {
        win::RECT client{};
        win::GetClientRect(hwnd, &client);
        const win::RECT root = form->GetPaintManager()->GetRoot()->GetPos();
        if (root.left != client.left || root.top != client.top || root.right != client.right ||
            root.bottom != client.bottom)
            return false;
        dui::CControlUI* bubble = Find(L"promptCtn");
        dui::CControlUI* label = Find(L"promptLbl");
        if (!bubble->IsVisible()) return true;
        const win::RECT b = bubble->GetPos(), l = label->GetPos();
        return b.bottom - b.top == bubble->GetFixedHeight() && b.right - b.left == bubble->GetFixedWidth() &&
               l.bottom - l.top == label->GetFixedHeight() && l.right - l.left == label->GetFixedWidth();
    }
    std::wstring Prompt() { return Find(L"promptCtn")->IsVisible() ? Find(L"promptLbl")->GetText() : L""; }
    bool Writable() {
        return Edit(L"accountEdit")->IsEnabled() && !Edit(L"accountEdit")->IsReadOnly() &&
               Edit(L"pwdEdit")->IsEnabled() && !Edit(L"pwdEdit")->IsReadOnly();
    }
    void Answer(const std::string& body) {
        std::string escaped;
        for (char ch : body) escaped += ch == '"' ? std::string("\\\"") : std::string(1, ch);
        world.peer().Script(std::string(R"({"/zq/user/login": {"body": ")") + escaped + "\"}}");
    }

    net_test::NetWorld& world;
    CSignWnd* form = nullptr;
    win::HWND hwnd = nullptr;
};

}  // namespace

TEST(SignWnd, MissingOrUnsendableInputSendsNothing) {
    net_test::NetWorld world;
    SignForm f(world);
    const struct {
        const wchar_t* account;
        const wchar_t* password;
        const wchar_t* prompt;
    } cases[] = {
        {L"邮箱/手机号", L"secret", L"请输入用户名"}, {L"", L"secret", L"请输入用户名"},
        {L"a@b.cn", L"密码", L"请输入密码"},          {L"a@b.cn", L"", L"请输入密码"},
        // The server reads code page 936: Hangul or an emoji would reach it as "".
        {L"사용자@b.cn", L"secret", L"帐号或密码含有服务器不支持的字符"},
        {L"a@b.cn", L"비밀번호", L"帐号或密码含有服务器不支持的字符"},
        {L"a@b.cn", L"pw\U0001F600", L"帐号或密码含有服务器不支持的字符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.prompt));
        f.Fill(c.account, c.password);
        f.Login();
        EXPECT_EQ(f.Prompt(), c.prompt);
    }
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_EQ(world.peer().RequestCount(), 0);
}

TEST(SignWnd, RefusalsAndErrorsShowTheirPromptAndLeaveTheEditsWritable) {
    net_test::NetWorld world;
    SignForm f(world);
    const struct {
        const char* answer;
        const wchar_t* prompt;
        bool passwordEmptied;
    } cases[] = {
        {R"({"code": "UUnavailable"})", L"没有找到该用户", false},
        {R"({"code": "PUnavailable"})", L"密码不正确", true},
        {R"({"code": "Unvalidate"})", L"用户未进行验证", false},
        {R"({"code": "Error", "error": "busy"})", L"busy", false},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        f.Answer(c.answer);
        f.Fill(L" a@b.cn", L"秘密 pw");
        f.Login();
        ++sent;
        EXPECT_TRUE(f.Edit(L"accountEdit")->IsReadOnly());
        ASSERT_TRUE(world.PumpUntil([&] { return f.Prompt() == c.prompt; }));
        EXPECT_TRUE(f.Writable());
        EXPECT_EQ(f.Find(L"accountEdit")->GetText(), L" a@b.cn");
        EXPECT_EQ(f.Find(L"pwdEdit")->GetText().empty(), c.passwordEmptied);
    }
    // The account as typed and the digest of the password's code-page bytes, never the password.
    ASSERT_EQ(world.peer().RequestCount(), sent);
    const std::string data = world.SentData(1);
    EXPECT_NE(data.find("\"user\" : \" a@b.cn\""), std::string::npos);
    EXPECT_NE(data.find("\"pwd\" : \"" + Md5Hex(WideToNarrow(L"秘密 pw")) + "\""), std::string::npos);
    EXPECT_EQ(world.LogText().find(Md5Hex(WideToNarrow(L"秘密 pw"))), std::string::npos);
    // An error id that holds no text changes no prompt but makes the edits writable.
    f.Edit(L"accountEdit")->SetReadOnly(true);
    win::SendMessageW(f.hwnd, UM_SERVER_ERROR, static_cast<win::WPARAM>(-1), 0);
    EXPECT_EQ(f.Prompt(), L"busy");
    EXPECT_TRUE(f.Writable());
}

TEST(SignWnd, AnErrorPageSaysTheServerFailedAndIsLogged) {
    net_test::NetWorld world;
    SignForm f(world);
    world.peer().Script(R"({"/zq/user/login": {"status": 500, "body": "<html>{\"code\": \"OK\"}</html>",
                                              "content_type": "text/html"}})");
    f.Fill(L"a@b.cn", L"pw");
    f.Login();
    ASSERT_TRUE(world.PumpUntil([&] { return f.Prompt() == L"服务器错误"; })) << WideToUtf8(f.Prompt());
    EXPECT_TRUE(f.Writable());
    EXPECT_FALSE(world.app().loggedIn);
    EXPECT_TRUE(world.WaitForLog("Login communication get a local Error because:"));
    const std::string log = world.LogText();
    EXPECT_NE(log.find("Server answered HTTP 500: 127.0.0.1/zq/user/login"), std::string::npos) << log;
    EXPECT_NE(log.find("Login communication get a local Error because:"), std::string::npos) << log;
}

TEST(SignWnd, AnAcceptedLoginLogsInTellsEveryWindowAndCloses) {
    const struct {
        const char* answer;
        long long lParam;
    } cases[] = {{R"({"code": "OK", "status": 1})", 0}, {R"({"code": "OK", "status": 5, "settings": "A=1"})", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        net_test::NetWorld world;
        SignForm f(world);
        f.Answer(c.answer);
        f.Fill(L"a@b.cn", L"pw");
        f.Login();
        ASSERT_TRUE(world.PumpUntil([&] { return !win::IsWindow(f.hwnd); }));
        EXPECT_TRUE(world.app().loggedIn);
        EXPECT_EQ(world.app().GetLoggedInUser(), L"a@b.cn");
        ASSERT_TRUE(world.PumpUntil([&] { return !world.box().Of(UM_LOGIN_DONE).empty(); }));
        EXPECT_EQ(world.box().Of(UM_LOGIN_DONE)[0].lParam, c.lParam);
    }
}

TEST(SignWnd, TheDigestGoesOnlyOverHttpsOrToThisMachine) {
    net_test::NetWorld world;
    SignForm f(world);
    const std::wstring peer = world.app().settings->serverBaseUrl;
    for (const wchar_t* server : {L"http://example.com", L"http://127.0.0.1.example.com", L"ftp://127.0.0.1"}) {
        SCOPED_TRACE(WideToUtf8(server));
        world.app().settings->serverBaseUrl = server;
        f.Fill(L"a@b.cn", L"pw");
        f.Login();
        EXPECT_EQ(f.Prompt(), L"服务器错误");
    }
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_EQ(world.peer().RequestCount(), 0);
    // The loopback peer itself is reached over http.
    world.app().settings->serverBaseUrl = peer;
    f.Answer(R"({"code": "Unvalidate"})");
    f.Login();
    ASSERT_TRUE(world.PumpUntil([&] { return f.Prompt() == L"用户未进行验证"; }));
    EXPECT_EQ(world.peer().RequestCount(), 1);
}

TEST(SignWnd, ALongServerErrorWrapsWithinTheForm) {
    net_test::NetWorld world;
    SignForm f(world);
    const std::wstring error = L"服务器正在维护，请在十分钟之后再试一次登录，给您带来不便敬请谅解";
    f.Answer(R"({"code": "Error", "error": ")" + WideToUtf8(error) + "\"}");
    f.Fill(L"a@b.cn", L"pw");
    f.Login();
    ASSERT_TRUE(world.PumpUntil([&] { return f.Prompt() == error; }));
    ASSERT_TRUE(world.PumpUntil([&] { return f.LaidOut(); }));
    win::RECT client{};
    win::GetClientRect(f.hwnd, &client);
    const win::RECT bubble = f.Find(L"promptCtn")->GetPos(), label = f.Find(L"promptLbl")->GetPos();
    EXPECT_GE(bubble.left, client.left);
    EXPECT_LE(bubble.right, client.right);
    // The whole text shows: the label holds its wrapped lines, inside the bubble.
    const win::SIZE wrapped = dui::CRenderEngine::GetTextSize(f.form->GetPaintManager(), error.c_str(), 1, dui::kTextWordBreak,
                                                         label.right - label.left);
    EXPECT_GT(wrapped.cy, 20);  // more than one line
    EXPECT_GE(label.bottom - label.top, wrapped.cy);
    EXPECT_LE(label.bottom, bubble.bottom);
    // A short one afterwards makes the bubble small again.
    f.form->ShowPrompt(L"密码不正确");
    ASSERT_TRUE(world.PumpUntil([&] { return f.LaidOut(); }));
    EXPECT_EQ(f.Find(L"promptCtn")->GetFixedHeight(), 50);
}

// The user's settings file is named after the account: an account too long for
// that file name is refused at the form, where the user can still do something
// about it, and the longest one that fits logs in.
TEST(SignWnd, AnAccountTooLongForItsSettingsFileIsRefusedAtTheForm) {
    net_test::NetWorld world;
    SignForm f(world);
    const struct {
        std::wstring account;
        bool refused;
    } cases[] = {
        {std::wstring(253, L'a'), true},
        {std::wstring(85, L'\x8d26'), true},
        {std::wstring(252, L'a'), false},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account.size());
        f.form->ShowPrompt(L"");
        f.Answer(R"({"code": "Unvalidate"})");
        f.Fill(c.account, L"pw");
        f.Login();
        if (c.refused) {
            EXPECT_EQ(f.Prompt(), L"帐号太长，无法保存该帐号的设置");
            EXPECT_FALSE(f.Edit(L"accountEdit")->IsReadOnly());
        } else {
            ++sent;
            ASSERT_TRUE(world.PumpUntil([&] { return f.Prompt() == L"用户未进行验证"; }));
        }
        ASSERT_TRUE(world.WaitForAnswersHandled());
        EXPECT_EQ(world.peer().RequestCount(), sent);
    }
}

// A server error of 170 characters keeps the bubble inside the room its form has:
// the buttons and both links stay where they are, uncovered, and the whole text
// stays readable as the bubble's tooltip.
TEST(SignWnd, AVeryLongServerErrorLeavesTheButtonsAndLinksUncovered) {
    net_test::NetWorld world;
    SignForm f(world);
    std::wstring error;
    while (error.size() < 170) error += L"服务器正在维护请稍后再试一次登录 ";
    error.resize(170);
    ASSERT_TRUE(world.PumpUntil([&] { return f.LaidOut(); }));
    const char* const names[] = {"loginBtn", "cancelBtn", "signupBtn", "pwdLostBtn"};
    std::vector<win::RECT> before;
    for (const char* n : names) before.push_back(f.Find(Utf8ToWide(n).c_str())->GetPos());
    f.form->ShowPrompt(error);
    ASSERT_TRUE(world.PumpUntil([&] { return f.LaidOut(); }));
    win::RECT client{};
    win::GetClientRect(f.hwnd, &client);
    const win::RECT bubble = f.Find(L"promptCtn")->GetPos();
    EXPECT_TRUE(f.Find(L"promptCtn")->IsVisible());
    EXPECT_GT(bubble.bottom - bubble.top, 50);  // it grew into the free room
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // The buttons may move down into the free room; the links at the bottom stay.
        const win::RECT now = f.Find(Utf8ToWide(names[i]).c_str())->GetPos();
        EXPECT_EQ(now.bottom - now.top, before[i].bottom - before[i].top);
        if (i >= 2) {
            EXPECT_EQ(now.top, before[i].top);
        }
        EXPECT_LE(now.bottom, client.bottom);
        win::RECT over{};
        EXPECT_FALSE(win::IntersectRect(&over, &now, &bubble));
    }
    EXPECT_EQ(std::wstring(f.Find(L"promptLbl")->GetToolTip()), error);
    win::RECT r{};
    win::GetWindowRect(f.hwnd, &r);
    CaptureAround("sign_long_error.png", r, 10);
}

// The peer's login answers carry no settings. A user who signs in again gets the
// channel she chose before she signed out, not the one in use when she signed in.
TEST(SignWnd, SigningInAgainBringsBackTheUsersOwnSettings) {
    net_test::NetWorld world;
    CApp& app = world.app();
    CSettings& settings = app.GetSettings();
    const std::wstring signedOut = settings.webShortCurrent;
    const std::wstring chosen = signedOut + L"_chosen";
    auto signIn = [&](const wchar_t* user) {
        SignForm f(world);
        f.Fill(user, L"pw");
        f.Login();
        EXPECT_TRUE(world.PumpUntil([&] { return !win::IsWindow(f.hwnd) && app.GetLoggedInUser() == user; }));
    };
    signIn(L"alice");
    settings.SetCurrentWebShort(chosen.c_str());
    app.Logout();
    EXPECT_EQ(settings.webShortCurrent, signedOut);
    signIn(L"bob");
    EXPECT_EQ(settings.webShortCurrent, signedOut);
    app.Logout();
    signIn(L"alice");
    EXPECT_EQ(settings.webShortCurrent, chosen);
    app.Logout();
}
