// Queues, sends across threads, timers on the injected clock, and the window
// messages that placement and focus produce.
#include "platform/win32/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/input.h"
#include "platform/win32/threads.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"

using namespace win;

namespace {

// One message as the window procedure received it. Sent and posted messages are logged alike, so a
// test that needs to tell them apart must also look at what the message loop returned.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Guards g_log, because window procedures run on whichever thread owns the window and some tests
// read the log while another thread is adding to it.
std::mutex g_logMutex;
std::vector<Logged> g_log;
// Messages a test wants to see (others, such as creation messages, are not logged).
bool Interesting(UINT m) {
    // The first test lets through all the private messages the tests use, since they are WM_USER
    // or above. WM_MOUSELEAVE and WM_NCHITTEST are not in the list, so a test about them can't
    // rely on the log.
    return m >= WM_USER || m == WM_MOVE || m == WM_SIZE || m == WM_SETFOCUS || m == WM_KILLFOCUS ||
           m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP ||
           m == WM_TIMER || m == WM_ACTIVATE || m == WM_HOTKEY || m == WM_DESTROY || m == WM_NCDESTROY ||
           m == WM_MOVING || m == WM_NCLBUTTONDOWN || m == WM_LBUTTONDOWN || m == WM_MOUSEACTIVATE ||
           m == WM_PARENTNOTIFY || m == WM_NCRBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK;
}

HWND g_sendBackTo = nullptr;  // where the handler of 0x500 sends 0x501
// The answer CALLBACK_Proc gives to WM_NCHITTEST. By changing it a test makes a press anywhere in
// the window count as one on the caption or on a sizing corner.
LRESULT g_hitTest = HTCLIENT;

// Logs a message before acting on it, so the log is in order of arrival even when a handler sends
// further messages. The lock is released before the nested SendMessageW: that send is handled and
// logged on another thread, which would otherwise wait for the lock while this thread waits for
// its answer.
LRESULT CALLBACK_Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (Interesting(m)) {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.push_back({h, m, w, l});
    }
    if (m == WM_USER + 0x100 && g_sendBackTo) return SendMessageW(g_sendBackTo, WM_USER + 0x101, 0, 0) + 1;
    if (m == WM_USER + 0x101) return 41;
    // The answer is the id of the thread running the handler, which lets a sender on another
    // thread learn where its message was handled.
    if (m == WM_USER + 0x102) return static_cast<LRESULT>(GetCurrentThreadId());
    if (m == WM_NCHITTEST) return g_hitTest;
    return DefWindowProcW(h, m, w, l);
}

// Empties the log as it reads it, so two calls in a row split the messages into those before and
// those after the first call. Tests also call it just to drop the messages of their setup.
std::vector<Logged> TakeLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<Logged> r;
    r.swap(g_log);
    return r;
}

std::vector<UINT> Messages(const std::vector<Logged>& log) {
    std::vector<UINT> r;
    for (auto& l : log) r.push_back(l.msg);
    return r;
}

// Registers the class once per process, as a second registration of the same name would fail. If
// the assertion fails, the function returns with done still false and the next call tries again.
// The flag has no lock, so the first calls must not come from two threads at once.
void RegisterTestClass() {
    static bool done = false;
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = L"MsgTestWnd";
    // Without this style Windows delivers the second press of a double click as another
    // WM_LBUTTONDOWN, and no WM_LBUTTONDBLCLK would appear.
    wc.style = CS_DBLCLKS;
    ASSERT_NE(RegisterClassExW(&wc), 0);
    done = true;
}

// The window belongs to the calling thread and is not recorded for TearDown. Worker threads use
// this directly, as does a test that destroys the window itself; the fixture's Make is for windows
// that should last until the test ends.
HWND MakeWindow(DWORD style = WS_POPUP, HWND parent = nullptr, int x = 100, int y = 100, int w = 200, int h = 100) {
    RegisterTestClass();
    return CreateWindowExW(0, L"MsgTestWnd", L"t", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// Handles everything queued now, without waiting.
void Pump() {
    MSG m;
    // The null window takes messages for any window of this thread. Sends waiting from other
    // threads are handled inside PeekMessageW itself, so calling Pump also releases blocked
    // senders.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// The log, the send-back window and the hit-test answer are globals that outlive a test, so the
// fixture resets them before each one and clears the log again afterwards.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TakeLog();
        g_sendBackTo = nullptr;
        g_hitTest = HTCLIENT;
    }
    void TearDown() override {
        // Destroying windows sends messages that get logged, so the log is cleared last. Windows
        // go in order of creation, a parent before its children, and the results are ignored.
        for (HWND h : made_) DestroyWindow(h);
        Pump();
        TakeLog();
    }
    HWND Make(DWORD style = WS_POPUP, HWND parent = nullptr, int x = 100, int y = 100, int w = 200, int h = 100) {
        HWND hwnd = MakeWindow(style, parent, x, y, w, h);
        // made_ has no lock, so Make is for the test's own thread.
        made_.push_back(hwnd);
        return hwnd;
    }
    kelo_test::TestHome home_;
    std::vector<HWND> made_;
};

// Waits (in real time, bounded) until another thread's send is queued for us.
bool WaitForIncomingSend() {
    // At least 1 ms per round gives the other thread 30 seconds or more. The status check does not
    // handle the send, so the sender is still blocked when this returns true.
    for (int i = 0; i < 30000; ++i) {
        if (GetQueueStatus(0) & 0x0040) return true;
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

TEST_F(MessagesTest, SentBeforePostedBeforeInputAndQuitAfterEarlierPosts) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE);
    // Key input goes to the window with the focus, so the key pressed below needs this to reach
    // hwnd.
    SetFocus(hwnd);
    Pump();
    TakeLog();

    headless::KeyDown('A');             // input
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessageW(hwnd, WM_USER + 2, 0, 0);  // posted after the quit: still before WM_QUIT
    // SendMessageW to another thread's window returns only when that thread has handled it, so the
    // send needs a thread of its own, joined after the loop below has pumped.
    std::thread sender([hwnd] { SendMessageW(hwnd, WM_USER + 3, 0, 0); });
    ASSERT_TRUE(WaitForIncomingSend());

    MSG m;
    std::vector<UINT> seen;
    // GetMessageW returns 0 for WM_QUIT, which ends the loop but still fills m; that is how the
    // exit code 7 can be read from m.wParam afterwards.
    while (GetMessageW(&m, nullptr, 0, 0)) {
        seen.push_back(m.message);
        DispatchMessageW(&m);
    }
    EXPECT_EQ(m.wParam, 7u);
    sender.join();
    // The send was handled inside GetMessageW, before anything it returned.
    EXPECT_EQ(Messages(TakeLog()), (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // Input waits behind the quit and is still there.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
    headless::KeyUp('A');
    Pump();
}

TEST_F(MessagesTest, CrossThreadSendBlocksUntilOwnerPumpsAndSenderHandlesSendsWhileWaiting) {
    HWND mine = Make();
    std::atomic<bool> finished{false};
    std::atomic<LRESULT> result{0};
    std::atomic<HWND> theirs{nullptr};
    std::atomic<DWORD> workerId{0};
    // The worker sends 0x500 to this thread and blocks. The handler here sends 0x501 to the
    // worker's window, which the worker answers with 41 from inside its own waiting SendMessageW.
    // The handler adds 1, so the worker gets 42. If a waiting sender did not handle incoming
    // sends, both threads would wait forever.
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        theirs = MakeWindow();
        // Written before the send, and read on the UI thread only while handling that send, so the
        // plain global needs no lock here.
        g_sendBackTo = theirs.load();
        // Handled on the UI thread, which sends back to this thread's window meanwhile.
        result = SendMessageW(mine, WM_USER + 0x100, 0, 0);
        finished = true;
        // Done on the worker because a window can be destroyed only by the thread that created it.
        DestroyWindow(theirs);
    });
    ASSERT_TRUE(WaitForIncomingSend());
    EXPECT_FALSE(finished.load());  // nothing pumped yet
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // pumping handles the send
    worker.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(result.load(), 42);
    // The worker's DestroyWindow adds messages such as WM_DESTROY to the log; keeping those from
    // WM_USER up leaves just the two sends.
    std::vector<Logged> log;
    for (auto& l : TakeLog())
        if (l.msg >= WM_USER) log.push_back(l);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msg, WM_USER + 0x100u);
    EXPECT_EQ(log[1].msg, WM_USER + 0x101u);
    EXPECT_EQ(log[1].hwnd, theirs.load());
}

TEST_F(MessagesTest, SendToOtherThreadRunsThereAndDeadWindowsGiveZero) {
    HWND hwnd = Make();
    DWORD handledOn = 0;
    std::thread t([&] { handledOn = static_cast<DWORD>(SendMessageW(hwnd, WM_USER + 0x102, 0, 0)); });
    ASSERT_TRUE(WaitForIncomingSend());
    Pump();
    t.join();
    EXPECT_EQ(handledOn, GetCurrentThreadId());

    // Made with MakeWindow rather than Make, since it is destroyed right here and TearDown need
    // not know of it.
    HWND dead = MakeWindow();
    DestroyWindow(dead);
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_EQ(SendMessageW(dead, WM_USER + 0x101, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(dead, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(nullptr, WM_USER + 0x101, 0, 0), 0);
    HWND next = Make();
    EXPECT_NE(next, dead);  // handles are not reused
    auto v = reinterpret_cast<std::uintptr_t>(next);
    // These values have meanings of their own in the Windows API: 0 is no window, 0xFFFF is
    // HWND_BROADCAST and -1 is HWND_TOPMOST. A real handle equal to one of them would be misread.
    EXPECT_TRUE(v != 0 && v != 0xFFFF && v != static_cast<std::uintptr_t>(-1));
}

TEST_F(MessagesTest, SendToThreadThatEndsWithoutPumpingGivesZero) {
    std::atomic<HWND> theirs{nullptr};
    // The thread ends only once the send waits in its queue, and never pumps it.
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        *static_cast<std::atomic<HWND>*>(p) = MakeWindow();
        while (!(GetQueueStatus(0) & 0x0040)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }, &theirs, 0, nullptr);
    while (!theirs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Starts at -1 so that the 0 expected below can only come from SendMessageW. The window's
    // handler would have answered 41.
    LRESULT answer = -1;
    std::thread sender([&] { answer = SendMessageW(theirs, WM_USER + 0x101, 0, 0); });
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    sender.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(IsWindow(theirs));
    CloseHandle(h);
}

TEST_F(MessagesTest, TimersFireOnTheInjectedClock) {
    // Time moves only through Advance, so the 200 ms period can be tested to the millisecond:
    // nothing is due at 199, and the timer is due at 200.
    ScopedManualClock clock;
    HWND hwnd = Make();
    ASSERT_EQ(SetTimer(hwnd, 1001, 200, nullptr), 1001u);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    clock->Advance(199);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    clock->Advance(1);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 1001u);
    EXPECT_EQ(m.hwnd, hwnd);
    // Several periods later there is still only one WM_TIMER.
    clock->Advance(1000);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // The 1000 ms advance covers five periods of 200, but a timer that is already due is not
    // queued again, so a slow loop gets one WM_TIMER and no backlog.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    // GetMessageW waits for the clock.
    std::thread advancer([&] {
        // Advancing only once there is a waiter makes the clock's move wake a blocked GetMessageW,
        // instead of the timer being due before the call.
        clock->WaitForWaiters(1);
        clock->Advance(200);
    });
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    advancer.join();
    EXPECT_EQ(m.message, WM_TIMER);

    EXPECT_TRUE(KillTimer(hwnd, 1001));
    EXPECT_FALSE(KillTimer(hwnd, 1001));
    clock->Advance(5000);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, PlacementSendsMoveOnlyWhenSomethingMoved) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE);
    Pump();
    TakeLog();
    // Both calls repeat the rectangle the window was created with, so neither may produce WM_MOVE
    // or WM_SIZE.
    SetWindowPos(hwnd, nullptr, 100, 100, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(hwnd, 100, 100, 200, 100, FALSE);
    EXPECT_TRUE(TakeLog().empty());
    MoveWindow(hwnd, -300, 20, 200, 100, FALSE);  // negative coordinates (a monitor on the left)
    auto log = TakeLog();
    ASSERT_EQ(Messages(log), (std::vector<UINT>{WM_MOVE}));
    // GET_X_LPARAM reads the low 16 bits as signed. LOWORD would give 65236 for -300.
    EXPECT_EQ(GET_X_LPARAM(log[0].lParam), -300);
    // SWP_NOMOVE makes the 0, 0 position ignored, so the left edge stays at -300 and the top at
    // 20. With the new size the right edge is -300 + 300 = 0 and the bottom 20 + 120 = 140.
    SetWindowPos(hwnd, nullptr, 0, 0, 300, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Messages(TakeLog()), (std::vector<UINT>{WM_SIZE}));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{-300, 20, 0, 140}));
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{0, 0, 300, 120}));
}

TEST_F(MessagesTest, FocusMessagesNameTheOtherWindow) {
    HWND a = Make(WS_POPUP | WS_VISIBLE);
    HWND child = Make(WS_CHILD | WS_VISIBLE, a, 10, 10, 50, 20);
    HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, 400, 100);
    SetForegroundWindow(a);
    SetFocus(a);
    Pump();
    TakeLog();
    SetFocus(child);
    // Read without pumping: focus messages are sent during SetFocus, not posted. In each, wParam
    // names the other side: the window gaining the focus for WM_KILLFOCUS, the one losing it for
    // WM_SETFOCUS.
    auto log = TakeLog();
    ASSERT_EQ(Messages(log), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
    EXPECT_EQ(log[0].hwnd, a);
    EXPECT_EQ(reinterpret_cast<HWND>(log[0].wParam), child);
    EXPECT_EQ(log[1].hwnd, child);
    EXPECT_EQ(reinterpret_cast<HWND>(log[1].wParam), a);

    SetForegroundWindow(b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    log = TakeLog();
    // a is deactivated, child loses the focus to b.
    bool sawKill = false;
    for (auto& l : log)
        if (l.msg == WM_KILLFOCUS && l.hwnd == child && reinterpret_cast<HWND>(l.wParam) == b) sawKill = true;
    EXPECT_TRUE(sawKill);
}

TEST_F(MessagesTest, KeysTranslateAsWindowsDoes) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE);
    SetForegroundWindow(hwnd);
    Pump();
    TakeLog();
    struct Case {
        std::vector<UINT> mods;
        UINT vk;
        std::vector<UINT> messages;
        std::vector<WPARAM> chars;
    };
    // Modifiers are pressed before the key and released after it, so Shift with Return gives two
    // downs, one character and two ups. Alt alone arrives as the WM_SYSKEY pair, and the arrow key
    // yields no WM_CHAR.
    const Case cases[] = {
        {{}, VK_RETURN, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {13}},
        {{VK_SHIFT}, VK_RETURN, {WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}, {13}},
        {{}, VK_TAB, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {9}},
        {{}, VK_DOWN, {WM_KEYDOWN, WM_KEYUP}, {}},
        {{VK_SHIFT}, 'A', {WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}, {'A'}},
        {{}, 'A', {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {'a'}},
        {{}, VK_MENU, {WM_SYSKEYDOWN, WM_SYSKEYUP}, {}},
    };
    for (const Case& c : cases) {
        headless::PressKeys(c.mods, c.vk);
        Pump();
        auto log = TakeLog();
        EXPECT_EQ(Messages(log), c.messages) << "vk " << c.vk;
        std::vector<WPARAM> chars;
        for (auto& l : log)
            if (l.msg == WM_CHAR) chars.push_back(l.wParam);
        EXPECT_EQ(chars, c.chars) << "vk " << c.vk;
    }
    headless::TypeText(L"中文");
    Pump();
    auto log = TakeLog();
    ASSERT_EQ(Messages(log), (std::vector<UINT>{WM_CHAR, WM_CHAR}));
    EXPECT_EQ(log[0].wParam, static_cast<WPARAM>(L'中'));
    EXPECT_EQ(log[1].wParam, static_cast<WPARAM>(L'文'));
}

TEST_F(MessagesTest, CaptionDragMovesTheWindowThroughWmMoving) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 100);
    SetForegroundWindow(hwnd);
    Pump();
    TakeLog();
    // All the input is queued before Pump, and the move loop started by the caption press consumes
    // it there. The pointer goes from (150, 110) to (250, 160), so the window shifts by (100, 50),
    // with one WM_MOVING and one WM_MOVE for each of the two mouse moves.
    g_hitTest = HTCAPTION;
    headless::MouseDown(150, 110);
    headless::MouseMove(170, 130);
    headless::MouseMove(250, 160);
    headless::MouseUp(250, 160);
    Pump();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{200, 150, 400, 250}));
    auto seen = Messages(TakeLog());
    EXPECT_EQ(seen.front(), WM_NCLBUTTONDOWN);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_MOVING), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_MOVE), 2);

    // The bottom-right corner sizes it.
    g_hitTest = HTBOTTOMRIGHT;
    // The press is one pixel inside the corner at (400, 250). The pointer moves by (21, 51), so
    // the corner lands on (421, 301) while the top left stays put, hence no WM_MOVE.
    headless::MouseDown(399, 249);
    headless::MouseMove(420, 300);
    headless::MouseUp(420, 300);
    Pump();
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{200, 150, 421, 301}));
    seen = Messages(TakeLog());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_SIZE), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_MOVE), 0);
}

// As the display's thread delivers it: each move comes while the loop waits for
// the next, and the window follows the pointer to where the button is let go. A
// click before it is one nothing captures. The layer's locks are taken in one
// order by every thread (the thread sanitizer tells, at the end of the run).
TEST_F(MessagesTest, ADragDeliveredFromAnotherThreadMoveByMoveMovesTheWindow) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 100);
    headless::Click(150, 110);
    Pump();
    ASSERT_EQ(GetActiveWindow(), hwnd);
    TakeLog();
    // Counts under the lock without emptying the log, because the test still checks the complete
    // log at the end.
    auto logged = [](UINT msg, int count) {
        std::lock_guard<std::mutex> lock(g_logMutex);
        return std::count_if(g_log.begin(), g_log.end(), [&](const Logged& l) { return l.msg == msg; }) >= count;
    };
    const int moves = 10;
    std::thread display([&] {
        // The button is released even when the press was never seen, and a break in the loop below
        // also reaches a release. Otherwise the test thread could stay in the move loop and
        // display.join() would never be reached.
        if (!kelo_test::WaitFor([&] { return logged(WM_NCLBUTTONDOWN, 1); })) return headless::MouseUp(150, 110);
        for (int i = 1; i <= moves; ++i) {
            headless::MouseMove(150 + 10 * i, 110 + 5 * i);
            if (!kelo_test::WaitFor([&] { return logged(WM_MOVE, i); })) break;
        }
        headless::MouseUp(150 + 10 * moves, 110 + 5 * moves);
    });
    // Set only after the first click, which had to land in the client area and start no drag.
    g_hitTest = HTCAPTION;
    headless::MouseDown(150, 110);
    Pump();  // in the move loop until the release
    display.join();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{200, 150, 400, 250}));
    auto seen = Messages(TakeLog());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_MOVING), moves);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_MOVE), moves);
}

TEST_F(MessagesTest, ClicksActivateNotifyParentsAndDoubleClick) {
    // With a manual clock the gap between the two clicks is exactly the 100 ms advanced below,
    // however slowly the test runs, so they count as a double click.
    ScopedManualClock clock;
    HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, a, 10, 10, 50, 20);
    HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, 500, 100, 200, 100);
    SetForegroundWindow(b);
    Pump();
    TakeLog();
    // The child's corner is at (110, 110) on the screen, 10 right of and below its parent's, so
    // this point is at 5, 5 in the child's client area.
    headless::Click(115, 115);  // inside the child
    Pump();
    auto log = TakeLog();
    EXPECT_EQ(GetActiveWindow(), a);
    for (auto& l : log)
        if (l.msg == WM_ACTIVATE && l.hwnd == a) {
            EXPECT_EQ(LOWORD(l.wParam), WA_CLICKACTIVE);
        }
    // WM_MOUSEACTIVATE comes twice because the child's DefWindowProcW passes it on to the parent.
    // The parent is then told of the press before the child gets it.
    std::vector<UINT> expect{WM_MOUSEACTIVATE, WM_MOUSEACTIVATE, WM_PARENTNOTIFY, WM_LBUTTONDOWN};
    std::vector<UINT> got;
    for (auto& l : log)
        if (l.msg == WM_MOUSEACTIVATE || l.msg == WM_PARENTNOTIFY || l.msg == WM_LBUTTONDOWN) got.push_back(l.msg);
    EXPECT_EQ(got, expect);
    for (auto& l : log) {
        if (l.msg == WM_PARENTNOTIFY) {
            EXPECT_EQ(l.hwnd, a);
            EXPECT_EQ(LOWORD(l.wParam), WM_LBUTTONDOWN);
        }
        if (l.msg == WM_LBUTTONDOWN) {
            EXPECT_EQ(l.hwnd, child);
            EXPECT_EQ(GET_X_LPARAM(l.lParam), 5);
        }
    }
    clock->Advance(100);
    headless::Click(115, 115);
    Pump();
    log = TakeLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const Logged& l) { return l.msg == WM_LBUTTONDBLCLK; }), 1);
}

TEST_F(MessagesTest, TrackedWindowHearsTheMouseLeave) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 100);
    HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, 400, 100, 200, 100);
    // The pointer must already be over a, because asking to track a window the mouse is not in
    // produces WM_MOUSELEAVE at once.
    headless::MouseMove(150, 150);
    Pump();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    headless::MouseMove(160, 150);  // still inside
    MSG m;
    int leaves = 0;
    // Leaves are counted as they come out of the queue, since Interesting keeps WM_MOUSELEAVE out
    // of the log.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_MOUSELEAVE) ++leaves;
    EXPECT_EQ(leaves, 0);
    headless::MouseMove(450, 150);  // over b
    // A leave notice is given once per TrackMouseEvent call, so this second move outside a must
    // not add another.
    headless::MouseMove(460, 150);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_MOUSELEAVE) {
            EXPECT_EQ(m.hwnd, a);
            ++leaves;
        }
    EXPECT_EQ(leaves, 1);
    (void)b;
}
