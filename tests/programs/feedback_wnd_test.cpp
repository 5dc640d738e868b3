// The feedback window: the contact check and the form against the loopback peer.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/string_utils.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/paths.h"
#include "tests/net/net_env.h"
#include "ui/contact_check.h"
#include "ui/feedback_wnd.h"
#include "net/report_comm.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "tests/programs/box_test_env.h"

// The rows pin the edges of the check. Digits alone pass at lengths five to ten and fail at four
// and twelve; at eleven the leading digits decide, so 13, 15, 17 and 18 pass where 14, 16 and 19
// fail. An address needs two to seven letters after its last dot. Spaces are not trimmed, and
// full-width digits or letters do not count as plain ones.
TEST(FeedbackWnd, ValidContacts) {
    const struct {
        const wchar_t* contact;
        bool valid;
    } cases[] = {
        {L"12345678901", true},  {L"13912345678", true},  {L"15912345678", true},   {L"17912345678", true},
        {L"18912345678", true},  {L"14912345678", false}, {L"16912345678", false},   {L"19912345678", false},
        {L"12345", true},        {L"1234567890", true},   {L"1234", false},         {L"123456789012", false},
        {L"a@b.cn", true},       {L"a.b-c@mail.example.museum", true},              {L"x_y@host.co", true},
        {L"a@b.c", false},       {L"a@b.abcdefg", true},  {L"a@b.abcdefgh", false}, {L" a@b.cn", false},
        {L"12345 ", false},      {L"", false},            {L"１２３４５６", false}, {L"ａ@b.cn", false},
        {L"a@@b.cn", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidContact(c.contact), c.valid) << WideToUtf8(c.contact);
}

namespace {

struct FeedbackForm {
    explicit FeedbackForm(net_test::NetWorld& w) : world(w) {
        // The path is a static setting shared by all forms, so it is in place before Create builds
        // the window.
        dui::CPaintManagerUI::SetResourcePath(win::ToWindowsPath(KELO_BINARY_DIR "/bin/"));
        form = new CFeedbackWnd(nullptr, &world.app());
        hwnd = form->Create(nullptr, L"反馈", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0);
        form->ShowWindow(true, false);
    }
    ~FeedbackForm() {
        // The window may be gone already when the test ends, hence the check.
        if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
        // Its requests end as at a quit, before the resources they may show go.
        world.StopWorkers();
        dui::CPaintManagerUI::SetResourcePath(L"");
    }
    // Callers use the result unchecked, so the name must be one the form has.
    dui::CControlUI* Find(const wchar_t* name) { return form->GetPaintManager()->FindControl(name); }
    // A hidden label reads as empty even if it still holds a text, so one comparison checks both
    // the wording and that it is in sight.
    std::wstring Hint() { return Find(L"hintLbl")->IsVisible() ? Find(L"hintLbl")->GetText() : L""; }
    bool Thanked() { return Find(L"complCtn")->IsVisible(); }

    net_test::NetWorld& world;
    // Held as a plain pointer and not deleted here; closing goes through the handle.
    CFeedbackWnd* form = nullptr;
    win::HWND hwnd = nullptr;
};

}  // namespace

TEST(FeedbackWnd, NotesBeforeSendingThenTheReportAndTheTenMinuteRefusal) {
    net_test::NetWorld world;
    // The answer's body is itself JSON kept in a string, hence the escaped quotes.
    world.peer().Script(R"({"/zq/user/feedback": {"body": "{\"code\": \"OK\"}"}})");
    FeedbackForm f(world);
    // The second row lacks both contact and text and gets the contact's hint, so the contact is
    // checked first. The suggested wordings count as nothing typed. The last row differs from the
    // good 12345 by its leading space alone.
    const struct {
        const wchar_t* contact;
        const wchar_t* text;
        const wchar_t* hint;
    } cases[] = {
        {L"手机/邮箱/QQ(无验证信息)", L"好", L"请输入联系方式"},
        {L"", L"请输入您的建议或反馈！", L"请输入联系方式"},
        {L"12345", L"请输入您的建议或反馈！", L"请输入您宝贵的问题和建议"},
        {L" 12345", L"好", L"请输入正确电话号码，QQ，电子邮箱"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.hint));
        f.Find(L"contactEdt")->SetText(c.contact);
        f.Find(L"feedbackRedt")->SetText(c.text);
        f.Find(L"enterBtn")->Activate();
        EXPECT_EQ(f.Hint(), c.hint);
        EXPECT_FALSE(f.Thanked());
    }
    // Anything sent by mistake gets time to arrive before the count is taken; otherwise zero would
    // prove little.
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_EQ(world.peer().RequestCount(), 0);

    f.Find(L"contactEdt")->SetText(L"a@b.cn");
    f.Find(L"feedbackRedt")->SetText(L"很好用");
    f.Find(L"enterBtn")->Activate();
    // The thanks come within the click itself, before the peer has been waited for.
    EXPECT_TRUE(f.Thanked());
    ASSERT_TRUE(world.peer().WaitForRequests(1)) << world.LogText();
    // The text looked for includes the spaces around the colon, so it depends on how the report is
    // written out, not just on its values.
    EXPECT_NE(world.SentData(1).find("\"contact\" : \"a@b.cn\""), std::string::npos);
    // Answered 1: the form leaves the window list and stays on its thank-you page.
    ASSERT_TRUE(world.PumpUntil([&] { return world.app().FindWindowObject(f.hwnd) == nullptr; }));
    EXPECT_TRUE(f.Thanked());

    // A second feedback at once, from a new form, is refused; the form returns with the texts kept.
    FeedbackForm g(world);
    g.Find(L"contactEdt")->SetText(L"13912345678");
    g.Find(L"feedbackRedt")->SetText(L"再来");
    g.Find(L"enterBtn")->Activate();
    EXPECT_TRUE(g.Thanked());
    ASSERT_TRUE(world.PumpUntil([&] { return !g.Thanked(); }));
    EXPECT_EQ(g.Hint(), L"您反馈次数过于频繁，请稍后再试");
    EXPECT_EQ(std::wstring(g.Find(L"feedbackRedt")->GetText()), L"再来");
    EXPECT_EQ(std::wstring(g.Find(L"contactEdt")->GetText()), L"13912345678");
    // Still one request in all: the second feedback was turned down without reaching the peer.
    EXPECT_EQ(world.peer().RequestCount(), 1);
}

namespace {

// Keys become characters as in the program's loop.
void PumpInput() {
    win::MSG msg{};
    // Runs until the queue is empty and does not wait for more. The toolkit sees each message
    // first; a key it leaves alone is translated, and the character that posts is picked up by
    // this same loop.
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE))
        if (!dui::CPaintManagerUI::TranslateMessage(&msg)) {
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
}

// Clicks a point on the screen, not the control itself, so the form must lie uncovered there. A
// control from 10 to 110 across and 20 to 50 down is clicked at (60, 35) of the window's client
// area.
void ClickOn(FeedbackForm& f, const wchar_t* name) {
    const win::RECT& r = f.Find(name)->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(f.hwnd, &p);
    win::headless::Click(p.x, p.y);
    PumpInput();
}

// The text goes to whatever has the focus, so the click is fully handled before the first key.
void TypeInto(FeedbackForm& f, const wchar_t* name, const std::wstring& text) {
    ClickOn(f, name);
    win::headless::TypeText(text);
    PumpInput();
}

}  // namespace

// A feedback whose connection the server closed is not thanked: the form comes back
// saying so with the texts kept, and sending again at once goes out.
TEST(FeedbackWnd, AFeedbackThatNeverArrivedSaysSoAndMayBeSentAgainAtOnce) {
    // Past any feedback before, also one of a test on the real clock.
    const win::DWORD realNow = win::GetTickCount();
    win::ScopedManualClock clock;
    clock->Advance(realNow + 3 * FeedbackComm::kIntervalMs);
    net_test::NetWorld world;
    world.peer().Script(R"({"/zq/user/feedback": {"fault": "close"}})");
    FeedbackForm f(world);
    // The form in front, as the box opens it when asked.
    win::SetForegroundWindow(f.hwnd);
    PumpInput();
    TypeInto(f, L"contactEdt", L"a@b.cn");
    TypeInto(f, L"feedbackRedt", L"很好用");
    ClickOn(f, L"enterBtn");
    ASSERT_TRUE(world.peer().WaitForRequests(1)) << WideToUtf8(f.Hint()) << " / "
                                                 << WideToUtf8(f.Find(L"contactEdt")->GetText());
    // The request seen above shows that the form had passed its own checks, so leaving the
    // thank-you page means the failure came back.
    ASSERT_TRUE(world.PumpUntil([&] { return !f.Thanked(); }));
    EXPECT_EQ(f.Hint(), L"反馈发送失败，请检查网络后重试");
    EXPECT_EQ(std::wstring(f.Find(L"contactEdt")->GetText()), L"a@b.cn");
    EXPECT_EQ(std::wstring(f.Find(L"feedbackRedt")->GetText()), L"很好用");
    // Unlike after a success, the form stays in the window list.
    EXPECT_NE(world.app().FindWindowObject(f.hwnd), nullptr);
    CaptureAround("feedback_failed.png", [&] {
        win::RECT r{};
        win::GetWindowRect(f.hwnd, &r);
        return r;
    }(), 20);

    // The peer stops closing connections. The clock is not advanced between the two sends, so the
    // second goes out only because a failed one does not start the waiting time.
    world.peer().Script("{}");
    ClickOn(f, L"enterBtn");
    ASSERT_TRUE(world.peer().WaitForRequests(2)) << world.LogText();
    ASSERT_TRUE(world.PumpUntil([&] { return world.app().FindWindowObject(f.hwnd) == nullptr; }));
    EXPECT_TRUE(f.Thanked());
}
