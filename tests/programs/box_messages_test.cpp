// The box's window messages on the headless desktop: WM_COPYDATA from real second
// processes and the quit order, double Alt on the manual clock, the triple click,
// dragging (the WM_MOVING clamp, click against drag on a monitor with negative
// coordinates), download progress, focus loss, tracking sizes and the frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/handles.h"
#include "platform/win32/threads.h"
#include "platform/win32/input.h"
#include "platform/win32/paths.h"
#include "platform/win32/tray.h"
#include "query/handover.h"
#include "tests/programs/box_test_env.h"
#include "ui/box_openers.h"

// Drives a box window with window messages, simulated mouse and key input and a hand-moved clock,
// then reads back its state, rectangle, labels and saved settings. Each test builds its own
// BoxTestEnv, and the tables of cases build a fresh one per pass where a grown or quit box would
// spoil the next. Input is first queued or sent, then the loop is pumped, and only then do most
// expectations look at the result; where a test checks before pumping, the effect has to happen
// inside the call itself. Messages from other processes need the same pumping, since their sender
// waits for this thread.
extern char** environ;

namespace {

// Runs a program while the test thread pumps, so that its sends to the box are handled.
int RunWhilePumping(BoxTestEnv& t, const std::vector<std::string>& arguments) {
    // posix_spawn takes pointers to writable characters, so the arguments are copied first. The
    // copies must not change after their data() is taken, or argv would point at freed text.
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    // The null pointer ends the argument list; without it the spawn would read past the vector.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    bool ended = false;
    t.PumpUntil([&] {
        // WNOHANG returns 0 while the child runs and its pid once it has ended. A blocking wait
        // here would hang both sides: the child waits for its message to be handled, and this
        // thread is the one that handles it.
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended;
    });
    // Pumping gave up before the child ended. It is killed and then waited for, so that neither a
    // running program nor a zombie is left for the next test.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    // Death by a signal also gives -1, so a caller that expects 0 accepts nothing but a normal
    // exit with that code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kSender = std::string(KELO_TEST_BIN_DIR) + "/copydata_sender";

TEST(BoxMessages, ASecondStartWithoutArgumentShowsTheBox) {
    BoxTestEnv t;
    // Hidden first, so that the active state checked below can only come from the second process.
    t.box().HideBox();
    // This process holds the instance mutex, as a running kelo does.
    win::HANDLE mutex = win::CreateMutexW(nullptr, FALSE, L"RUVudadave");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(RunWhilePumping(t, {KELO_PROGRAM}), 0);
    EXPECT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
    EXPECT_TRUE(win::IsWindowVisible(t.hwnd()));
    EXPECT_TRUE(t.env().SentNames().empty());
    // Released only after the second program has ended, so the mutex exists during its whole run.
    win::CloseHandle(mutex);
}

TEST(BoxMessages, EveryOtherCodeFromAnotherProcessQuitsInOrder) {
    for (const char* code : {"0", "100", "110", "4711"}) {
        SCOPED_TRACE(code);
        BoxTestEnv t;
        t.box().StartTray(nullptr);
        ASSERT_EQ(win::TrayIcons().size(), 1u);
        // Changed in memory only at this point; finding 70 in default.zq at the end shows that
        // quitting wrote the settings out.
        t.app().GetSettings().SetInt(L"BOX_TRANSPARENT", 70);
        win::headless::MouseMove(5, 5);
        std::vector<std::string> args = {kSender, code};
        if (std::string(code) == "0") args.push_back("bye");
        // The child is started by hand instead of through RunWhilePumping, because this test has
        // to take WM_QUIT from the queue itself and look at the window at that very moment.
        std::vector<std::string> all = args;
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // The send is handled while the loop runs; the box closes before the loop ends.
        bool quit = false;
        bool boxGoneAtQuit = false;
        ASSERT_TRUE(t.PumpUntil([&] {
            win::MSG msg{};
            while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
                if (msg.message == win::WM_QUIT) {
                    quit = true;
                    // Sampled when WM_QUIT comes out of the queue, not after the loop: a window
                    // that went away later would pass a check made afterwards and hide a wrong
                    // order.
                    boxGoneAtQuit = !win::IsWindow(t.hwnd());
                    break;
                }
                win::DispatchMessageW(&msg);
            }
            return quit;
        }));
        int status = 0;
        // A plain blocking wait will do here: the quit has been seen, so the sender's message has
        // been taken up, and this only reaps the process.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(boxGoneAtQuit);
        EXPECT_TRUE(win::TrayIcons().empty());
        EXPECT_EQ(t.env().SentNames().back(), L"QuitComm");
        EXPECT_TRUE(t.app().quitting);
        EXPECT_EQ(kelo_test::AppEnvironment::ReadZq(t.env().TarnelFolder() + "/user/default.zq")[L"BOX_TRANSPARENT"],
                  L"70");
    }
}

TEST(BoxMessages, DoubleAltTogglesAtTwoHundredNinetyNineButNotAtThreeHundred) {
    BoxTestEnv t;
    t.box().HideBox();
    t.Press(win::VK_MENU);
    t.clock().Advance(300);
    t.Press(win::VK_MENU);
    // The gap must be under 300 ms. Counting from the first press, the second comes at 300 and
    // starts a new pair; the third comes at 599, 299 after it, and toggles.
    EXPECT_EQ(t.box().GetState(), BOX_STATE_HIDDEN);  // a new first press
    t.clock().Advance(299);
    t.Press(win::VK_MENU);
    EXPECT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
    EXPECT_TRUE(win::IsWindowVisible(t.hwnd()));
    // A long pause keeps the next press from pairing with the one that just toggled. The presses
    // then fall at 1599 and 1898, again 299 apart, and hide the box.
    t.clock().Advance(1000);
    t.Press(win::VK_MENU);
    t.clock().Advance(299);
    t.Press(win::VK_MENU);
    EXPECT_EQ(t.box().GetState(), BOX_STATE_HIDDEN);
    EXPECT_FALSE(win::IsWindowVisible(t.hwnd()));
}

TEST(BoxMessages, ATripleClickSelectsUpToTheCaret) {
    // Clicks 100 ms apart count as one triple click, clicks 300 ms apart do not. For the slow case
    // it is only required that the whole word is not selected.
    for (int gap : {100, 300}) {
        SCOPED_TRACE(gap);
        BoxTestEnv t;
        t.Summon();
        t.Type(L"hello");
        // Puts the caret before the text, so that a selection end of 5, the length of "hello",
        // must come from the clicks.
        t.Press(win::VK_HOME);
        const win::POINT at = t.CentreOf(t.box().GetEdit());
        for (int i = 0; i < 3; ++i) {
            t.clock().Advance(static_cast<unsigned>(gap));
            // The clicks land 0, 40 and 80 pixels right of the centre: a triple click here does
            // not depend on hitting one spot, and the caret follows the last click.
            win::headless::MouseDown(at.x + i * 40, at.y);
            win::headless::MouseUp(at.x + i * 40, at.y);
            t.Pump();
        }
        long start = -1, end = -1;
        t.box().GetEdit()->GetSel(start, end);
        if (gap == 100) {
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 5);
        } else {
            EXPECT_FALSE(start == 0 && end == 5);
        }
    }
}

TEST(BoxMessages, DraggingStopsEightPixelsInsideTheWorkAreaExceptAtTheBottom) {
    BoxTestEnv t;
    const win::RECT before = t.Rect();
    auto drag = [&](int dx, int dy) {
        // Looked up anew for each drag, since the box, and its icon with it, has moved since the
        // last one.
        const win::POINT from = t.CentreOf(t.box().GetModeIconLabel());
        win::headless::MouseDown(from.x, from.y);
        win::headless::MouseMove(from.x + dx, from.y + dy);
        win::headless::MouseUp(from.x + dx, from.y + dy);
        t.Pump();
    };
    drag(-3000, 0);
    EXPECT_EQ(t.Rect().left, 8);
    // The limit shifts the whole rectangle; it must not cut the side that would stick out.
    EXPECT_EQ(t.Rect().right - t.Rect().left, before.right - before.left);
    drag(5000, 0);
    EXPECT_EQ(t.Rect().right, 1920 - 8);
    drag(0, -2000);
    EXPECT_EQ(t.Rect().top, 8);
    // From a top edge of 8 the box goes 1200 down, so its bottom edge passes 1040, the end of the
    // work area, with nothing holding it back.
    drag(0, 1200);
    EXPECT_GT(t.Rect().bottom, 1040);
}

TEST(BoxMessages, AClickFocusesTheEditAndADragDoesNotOnANegativeMonitor) {
    // Each entry is a monitor's rectangle followed by its work area. The second monitor lies up
    // and to the left of the first, so each point inside it has negative coordinates, which breaks
    // code that reads them as unsigned.
    win::headless::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                {{-1600, -900, 0, 0}, {-1600, -900, 0, -40}}});
    {
        BoxTestEnv t({{L"BOX_SIZE_LEFT", L"-1200"}, {L"BOX_SIZE_TOP", L"-600"}});
        ASSERT_EQ(t.Rect().left, -1200);
        ASSERT_EQ(t.Rect().top, -600);
        ASSERT_NE(t.box().GetState(), BOX_STATE_ACTIVE);
        const win::POINT icon = t.CentreOf(t.box().GetModeIconLabel());
        win::headless::MouseDown(icon.x, icon.y);
        win::headless::MouseMove(icon.x + 60, icon.y + 30);
        win::headless::MouseUp(icon.x + 60, icon.y + 30);
        t.Pump();
        // The box follows the mouse by 60: -1200 + 60 = -1140. Having moved, the press counts as a
        // drag and must not activate the box.
        EXPECT_EQ(t.Rect().left, -1140);
        EXPECT_NE(t.box().GetState(), BOX_STATE_ACTIVE);
        const win::POINT placeholder = t.CentreOf(t.box().GetPlaceholderLabel());
        // The placeholder has to be showing for the click to land on it; the click then starts
        // editing, which hides it.
        ASSERT_TRUE(t.box().GetPlaceholderLabel()->IsVisible());
        t.ClickAt(placeholder.x, placeholder.y);
        EXPECT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
        EXPECT_TRUE(t.box().GetEdit()->IsEditing());
        EXPECT_FALSE(t.box().GetPlaceholderLabel()->IsVisible());
    }
    // The box's environment ends with the inner scope, so the box is gone before the monitor
    // layout is put back for the tests that follow.
    win::headless::ResetMonitors();
}

TEST(BoxMessages, DownloadProgressWithAnUnknownOrAHugeLength) {
    BoxTestEnv t;
    t.Summon();
    struct Step {
        win::WPARAM done;
        win::LPARAM expected;
        const wchar_t* text;
    };
    // The percentage is done * 100 / expected, with 0 expected giving 0% instead of a division by
    // zero. 3000000000 of 6000000000 gives 50 only if neither number is cut to 32 bits, and
    // 50000000 * 100 is 5000000000, above the 32-bit limit of 4294967295.
    const Step steps[] = {
        {5000, 0, L"0%"},                                     // length not known
        {1, 4, L"25%"},                                       // the shown strip takes the next percentage
        {3000000000ull, static_cast<win::LPARAM>(6000000000ll), L"50%"},  // past 4 GB
        {50000000, 50000000, L"100%"},                        // past 43 MB, where 32 bits overflow
    };
    for (const Step& s : steps) {
        win::SendMessageW(t.hwnd(), UM_DOWNLOAD_PROGRESS, s.done, s.expected);
        t.Pump();
        EXPECT_TRUE(t.box().GetHintLabel()->IsVisible());
        EXPECT_EQ(t.box().GetHintLabel()->GetText(), s.text);
    }
}

TEST(BoxMessages, TheHintStripGrowsTheBoxWithinTheWorkAreaAndKeepsTheEditsWidth) {
    struct Case {
        const char* name;
        const char* left;
        const char* width;
        long grownLeft;  // the box's left edge once the strip is shown
    };
    // The strip is 50 wide and is added on the left: 500 - 50 = 450. Where that would leave the
    // screen, as with 5 - 50 = -45 or 30 - 50 = -20, the left edge stops at 0 and the rest of the
    // growth goes to the right.
    const Case cases[] = {
        {"a narrow box in the middle", "500", "300", 450},
        {"the shipped box in the middle", "500", "480", 450},
        {"at the left edge", "5", "480", 0},
        {"near the left edge", "30", "480", 0},
        {"the shipped box with its list open", "500", "480", 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wide = [](const char* s) { return std::wstring(s, s + std::strlen(s)); };
        BoxTestEnv t({{L"BOX_SIZE_LEFT", wide(c.left)}, {L"BOX_SIZE_TOP", L"300"}, {L"BOX_SIZE_WIDTH", wide(c.width)}});
        t.Summon();
        // GetPos is relative to the window, whose left edge moves when the strip appears. Screen
        // coordinates make the places before and after comparable.
        auto screenRect = [&](const dui::CControlUI* control) {
            win::RECT r = control->GetPos();
            win::POINT origin{0, 0};
            win::ClientToScreen(t.hwnd(), &origin);
            return win::RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
        };
        // The case's name decides whether the list is opened; renaming the case without "list
        // open" in it would silently drop that part of the test.
        const bool listOpen = std::strstr(c.name, "list open") != nullptr;
        if (listOpen) {
            t.Type(L"o");
            t.SendRows({L"one", L"two", L"three"}, t.box().GetStamp());
            ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
        }
        const win::RECT before = t.Rect();
        ASSERT_EQ(before.left, std::atol(c.left));
        const win::RECT editBefore = screenRect(t.box().GetEdit());
        win::SendMessageW(t.hwnd(), UM_DOWNLOAD_PROGRESS, 42, 100);
        t.Pump();
        ASSERT_TRUE(t.box().GetHintLabel()->IsVisible());
        const win::RECT after = t.Rect();
        EXPECT_EQ(after.left, c.grownLeft);
        // The window widens by the full strip even at the left edge: a box from 5 to 485 becomes
        // one from 0 to 530.
        EXPECT_EQ(after.right - after.left, before.right - before.left + 50);
        const win::RECT strip = screenRect(t.box().GetHintLabel());
        EXPECT_GE(strip.left, 0);
        EXPECT_EQ(strip.right - strip.left, 50);
        const win::RECT editAfter = screenRect(t.box().GetEdit());
        EXPECT_EQ(editAfter.right - editAfter.left, editBefore.right - editBefore.left);
        EXPECT_GE(editAfter.left, strip.right);
        // Holds only where the window could give way by the whole 50. At 5 it moves by just 5, so
        // the edit has to shift right to make room for the strip.
        if (c.grownLeft == before.left - 50) {
            EXPECT_EQ(editAfter.left, editBefore.left);  // nothing moved but the strip
        }
        // Two cases share the left edge 500 and the width 480; the "_list" suffix keeps the second
        // from overwriting the first one's picture.
        t.Capture(std::string("box_hint_at_") + c.left + "_" + c.width + (listOpen ? "_list" : "") + ".png");
        if (listOpen) {
            // The list goes, the strip and the edit's width stay.
            t.Press(win::VK_BACK);
            // Deleting the one typed letter leaves the edit empty, which closes the list. The
            // height returns to 38, that of the box alone, while the extra width of 50 stays.
            ASSERT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
            EXPECT_EQ(t.Rect().right - t.Rect().left, before.right - before.left + 50);
            EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
            const win::RECT editClosed = screenRect(t.box().GetEdit());
            EXPECT_EQ(editClosed.right - editClosed.left, editBefore.right - editBefore.left);
        }
    }
}

TEST(BoxMessages, AQuitWhileTheBoxIsGrownSavesItsOwnPlace) {
    // Says when the strip appears relative to the list, since each of them changes the rectangle
    // and the second one starts from a box already grown.
    enum Hint { kNoHint, kHintFirst, kHintOverTheList };
    struct Case {
        const char* name;
        const wchar_t* left;
        const wchar_t* top;
        bool list;
        Hint hint;
    };
    // A top of 950 leaves too little room under the box within the work area, so the list opens
    // upwards and moves the top edge; at 300 only the bottom edge moves.
    const Case cases[] = {
        {"list below", L"500", L"300", true, kNoHint},
        {"list above", L"700", L"950", true, kNoHint},
        {"hint strip", L"500", L"300", false, kHintFirst},
        {"hint strip at the left edge", L"5", L"300", false, kHintFirst},
        {"hint strip, then the list above", L"5", L"950", true, kHintFirst},
        {"list below, then the hint strip", L"500", L"300", true, kHintOverTheList},
        {"nothing grown", L"500", L"300", false, kNoHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxTestEnv t({{L"BOX_SIZE_LEFT", c.left}, {L"BOX_SIZE_TOP", c.top}});
        // Taken before anything grows: this is the place that has to be saved, whatever the
        // window's rectangle is at the moment of quitting.
        const win::RECT own = t.Rect();
        auto hint = [&] {
            win::SendMessageW(t.hwnd(), UM_DOWNLOAD_PROGRESS, 42, 100);
            t.Pump();
        };
        t.Summon();
        if (c.hint == kHintFirst) hint();
        if (c.list) {
            t.Type(L"o");
            t.SendRows({L"one", L"two", L"three"}, t.box().GetStamp());
            ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
        }
        if (c.hint == kHintOverTheList) hint();
        const win::RECT grown = t.Rect();
        const bool moved = grown.left != own.left || grown.top != own.top || grown.right != own.right ||
                           grown.bottom != own.bottom;
        // Makes sure that the case really changed the rectangle. Otherwise the comparison with the
        // saved values would pass without testing anything.
        ASSERT_EQ(moved, c.list || c.hint != kNoHint);
        // The case's index in the table numbers the picture; the subtraction needs c to be a
        // reference into the array, not a copy.
        t.Capture("box_grown_" + std::to_string(&c - cases) + ".png");
        // A second start with an argument quits the running one.
        win::COPYDATASTRUCT data{};
        data.dwData = COPYDATA_COMMAND_LINE;
        win::SendMessageW(t.hwnd(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
        t.Pump();
        auto saved = kelo_test::AppEnvironment::ReadZq(t.env().TarnelFolder() + "/user/default.zq");
        // With the strip at the left edge the window stands at 0 while the box's own left edge is
        // 5; the file has to hold 5, or the box would creep at each start.
        EXPECT_EQ(saved[L"BOX_SIZE_LEFT"], std::to_wstring(own.left));
        EXPECT_EQ(saved[L"BOX_SIZE_TOP"], std::to_wstring(own.top));
        EXPECT_EQ(saved[L"BOX_SIZE_WIDTH"], std::to_wstring(own.right - own.left));
        EXPECT_EQ(saved[L"BOX_SIZE_HEIGHT"], std::to_wstring(own.bottom - own.top));
    }
}

TEST(BoxMessages, AClickOnAnotherProgramKeepsItsFocusAndTheListGoes) {
    // At once after the results, and once they settled.
    for (const win::DWORD after : {0u, 100u, 600u}) {
        SCOPED_TRACE(testing::Message() << after << " ms after the results");
        BoxTestEnv t;
        // Made before the box is summoned, so that the box is in front and has the focus until the
        // click at (100, 700) lands on this window.
        win::HWND other = MakeOtherWindow(0, 600);
        t.Summon();
        t.Type(L"3*3");
        ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
        // At 0 the clock does not move at all, so the click comes in the same instant as the
        // results; the focus loss must count even then.
        t.clock().Advance(after);
        t.ClickAt(100, 700);
        t.Pump();
        EXPECT_EQ(win::GetForegroundWindow(), other);
        EXPECT_NE(t.box().GetState(), BOX_STATE_ACTIVE);
        EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
        EXPECT_FALSE(t.box().GetList()->IsVisible());
        EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
        // Keys go to the program clicked, not into the box.
        t.Type(L"x");
        // The text is still the one typed before the click: the x did not reach the edit.
        EXPECT_EQ(t.Text(), L"3*3");
        win::DestroyWindow(other);
    }
}

TEST(BoxMessages, AClickIntoTheEditAtOnceAfterTheResultsKeepsTheBoxAndItsList) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"3*3");
    ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
    const win::POINT at = t.CentreOf(t.box().GetEdit());
    t.ClickAt(at.x, at.y);
    t.Pump();
    // The counterpart of the click on another program: the clock again stands still, but a click
    // inside the box must not be taken for a loss of focus.
    EXPECT_EQ(win::GetForegroundWindow(), t.hwnd());
    EXPECT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
}

TEST(BoxMessages, TheCollapsedBoxKeepsItsHeightLimits) {
    BoxTestEnv t;
    win::HWND other = MakeOtherWindow(0, 600);
    t.Summon();
    t.Type(L"3*3");
    t.clock().Advance(600);
    t.ClickAt(100, 700);
    ASSERT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
    // Dragging its bottom edge does nothing.
    const win::RECT r = t.Rect();
    // Grabs the window two pixels inside its lower edge and pulls 102 down. The height has to stay
    // at 38, as if its smallest and largest values were the same.
    win::headless::MouseDown((r.left + r.right) / 2, r.bottom - 2);
    win::headless::MouseMove((r.left + r.right) / 2, r.bottom + 100);
    win::headless::MouseUp((r.left + r.right) / 2, r.bottom + 100);
    t.Pump();
    EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
    win::DestroyWindow(other);
}

TEST(BoxMessages, TrackingSizesPerListState) {
    BoxTestEnv t;
    auto dragRightEdge = [&](int dx) {
        const win::RECT r = t.Rect();
        win::headless::MouseDown(r.right - 2, (r.top + r.bottom) / 2);
        win::headless::MouseMove(r.right - 2 + dx, (r.top + r.bottom) / 2);
        win::headless::MouseUp(r.right - 2 + dx, (r.top + r.bottom) / 2);
        t.Pump();
    };
    // Pulling 450 off the shipped width of 480 would leave 30, so the lower limit of 80 takes
    // hold. The next drag asks for 80 + 900 = 980 and is held at the upper limit of 480.
    dragRightEdge(-450);
    EXPECT_EQ(t.Rect().right - t.Rect().left, 80);
    dragRightEdge(900);
    EXPECT_EQ(t.Rect().right - t.Rect().left, 480);
    t.Summon();
    t.Type(L"4*4");
    ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
    const win::RECT open = t.Rect();
    // The box's own 38 plus 30 for the list that this one sum opens.
    EXPECT_EQ(open.bottom - open.top, 38 + 30);
    win::headless::MouseDown(open.right - 2, open.bottom - 10);
    // Pulls the edge 198 inwards and 60 down at once; with the list open neither the width nor the
    // height may follow.
    win::headless::MouseMove(open.right - 200, open.bottom + 50);
    win::headless::MouseUp(open.right - 200, open.bottom + 50);
    t.Pump();
    EXPECT_EQ(t.Rect().right - t.Rect().left, open.right - open.left);
    EXPECT_EQ(t.Rect().bottom - t.Rect().top, open.bottom - open.top);
}

TEST(BoxMessages, BorderColoursOutsideTheFramesAreColourZero) {
    BoxTestEnv t;
    // Values on both sides of the valid range fall back to colour 0 and the plain frame, instead
    // of being used as an index.
    for (int value : {5, -1, 1000, -7}) {
        t.box().SetBorderSkin(value);
        EXPECT_EQ(t.box().GetColourIndex(), 0) << value;
        EXPECT_EQ(t.box().GetShadowImage(), L"file='skin\\box\\zq_box_bk.png' corner='12,12,12,12'") << value;
    }
    t.box().SetBorderSkin(3);
    EXPECT_EQ(t.box().GetShadowImage(), L"file='skin\\box\\zq_box_bk_blue.png' corner='12,12,12,12'");
    // Summoning alone swaps the frame for the "_hit" picture of the same colour, without another
    // call of SetBorderSkin.
    t.Summon();
    EXPECT_EQ(t.box().GetShadowImage(), L"file='skin\\box\\zq_box_bk_hit_blue.png' corner='12,12,12,12'");
}

TEST(BoxMessages, ChannelImagesThatLeaveTheSkinFolderAreRefused) {
    BoxTestEnv t;
    // The pointer leads into the settings' own record, so a change to img is what SetModeIcon
    // finds when it looks up the same id.
    channel_info* channel = t.app().GetSettings().FindWebShortById(L"WS_S_3");
    ASSERT_NE(channel, nullptr);
    // The first name carries a quote that would close the file attribute and add a corner of its
    // own; the other two climb out of the skin folder, one with backslashes, one with slashes. All
    // get the default picture.
    for (const wchar_t* name : {L"x.png' corner='1,1,1,1", L"..\\..\\secret.png", L"a/../../b.png"}) {
        channel->img = name;
        t.box().SetModeIcon(L"WS_S_3");
        EXPECT_EQ(t.box().GetModeIconLabel()->GetBkImage(), L"file='skin\\img\\default_s.png' dest='0,3,30,33'")
            << name;
    }
    // A plain name still works after the refusals. The picture used has "_s" put before the
    // extension: baidu.png becomes baidu_s.png.
    channel->img = L"baidu.png";
    t.box().SetModeIcon(L"WS_S_3");
    EXPECT_EQ(t.box().GetModeIconLabel()->GetBkImage(), L"file='skin\\img\\baidu_s.png' dest='0,3,30,33'");

    // A plug-in's picture, as loading makes it: the full path in the plug-in
    // folder. Paths that leave that folder, or lie elsewhere, stay refused.
    std::wstring folder = BuildPath(&t.app(), L"%appdata%\\Tarnel\\plugin\\");
    // Expands the folder in place; the result is the prefix that the accepted path and three of
    // the refused ones below are built on.
    t.app().ExpandPathPlaceholders(folder);
    channel->img = folder + L"taobao.jpg";
    t.box().SetModeIcon(L"WS_S_3");
    EXPECT_EQ(t.box().GetModeIconLabel()->GetBkImage(), L"file='" + folder + L"taobao_s.jpg' dest='0,3,30,33'");
    // Starting with the plug-in folder is not enough: the rest may not climb out, contain a quote
    // or name a drive again. The third path lies outside the folder altogether.
    for (const std::wstring& name : {folder + L"..\\..\\secret.png", folder + L"x.png' corner='1,1,1,1",
                                     std::wstring(L"c:\\pics\\a.png"), folder + L"c:\\b.png"}) {
        channel->img = name;
        t.box().SetModeIcon(L"WS_S_3");
        EXPECT_EQ(t.box().GetModeIconLabel()->GetBkImage(), L"file='skin\\img\\default_s.png' dest='0,3,30,33'")
            << name;
    }
    // The log names a refused full path as the user knows it, a bare name as given.
    channel->img = win::ToWindowsPath(std::string(std::getenv("HOME")) + "/Pictures/a.png");
    t.box().SetModeIcon(L"WS_S_3");
    channel->img = L"..\\..\\secret.png";
    t.box().SetModeIcon(L"WS_S_3");
    const std::string log = t.env().LogText();
    // The home folder is shortened to ~ and the path written with slashes, while the bare name
    // keeps its backslashes. The line end in the search text makes sure that nothing follows the
    // name.
    EXPECT_NE(log.find("[WARN ] Channel WS_S_3 names an image that is refused: ~/Pictures/a.png\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[WARN ] Channel WS_S_3 names an image that is refused: ..\\..\\secret.png\r\n"),
              std::string::npos)
        << log;
}

}  // namespace

namespace {

TEST(BoxMessages, TheBoxsOwnFocusLossCollapsesTheListBeforeItCountsAsClosed) {
    BoxTestEnv t;
    win::HWND other = MakeOtherWindow(0, 600);
    t.Summon();
    t.Type(L"5*5");
    ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
    // The box window itself holds the focus (as after a triple click), then loses it.
    win::SetFocus(t.hwnd());
    t.clock().Advance(600);
    win::SetActiveWindow(other);
    win::SetFocus(other);
    // Checked before any pumping, so the collapse has to happen inside the focus change itself and
    // not in a message handled later.
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
    EXPECT_FALSE(t.box().GetList()->IsVisible());
    EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
    t.Pump();
    win::DestroyWindow(other);
}

TEST(BoxMessages, EachRowIconHasOneOwner) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"note");
    const std::uint32_t pixels[4] = {0xFF3B89DC, 0xFF3B89DC, 0xFF3B89DC, 0xFF3B89DC};
    // This icon stays the test's own until DestroyIcon at the end; the box may copy it but must
    // not free it.
    win::HICON produced = win::CreateIconFromPixels(2, 2, pixels);
    ASSERT_NE(produced, nullptr);
    auto send = [&] {
        // The list is handed over with the message and not deleted here. The row carries the
        // icon's handle as a 32-bit number, which is turned back into a handle below.
        auto* rows = new ResultList;
        rows->emplace_back(L"notes.txt", L"c:\\notes.txt", L"", static_cast<std::uint32_t>(
                                                                     reinterpret_cast<std::uintptr_t>(produced)));
        CApp::SendToWindows(MSG_TARGET_MAIN, &t.app(), UM_SEARCH_RESULTS, HandOverRows(&t.app(), rows),
                            t.box().GetStamp());
        t.Pump();
    };
    send();
    ASSERT_EQ(t.box().GetRows().size(), 1u);
    const auto shown = reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(t.box().GetRows()[0]->GetIcon()));
    ASSERT_NE(shown, nullptr);
    // A different handle shows that the row holds a copy of its own; the label must show that same
    // copy, not a third icon.
    EXPECT_NE(shown, produced);
    EXPECT_EQ(t.box().GetRows()[0]->GetHeadPicLabel()->GetBkIcon(), shown);
    int w = 0, h = 0;
    std::basic_string<std::uint32_t> bits;
    // The collapse leaves both icons alone: the producer's rows and the shown row still hold them.
    t.box().CollapseList(true);
    EXPECT_TRUE(win::GetIconPixels(produced, &w, &h, &bits));
    EXPECT_TRUE(win::GetIconPixels(shown, &w, &h, &bits));
    // New rows free the old row's own copy, never the producer's icon.
    send();
    // GetIconPixels doubles as a test of life: it fails for the old row's copy, freed when the
    // second send replaced the row, and still succeeds for the producer's icon.
    EXPECT_FALSE(win::GetIconPixels(shown, &w, &h, &bits));
    EXPECT_TRUE(win::GetIconPixels(produced, &w, &h, &bits));
    win::DestroyIcon(produced);
}

// Takes the guide's place and notes the calls the box makes to it. It owns neither vector; the one
// for steps may be null, in which case steps are dropped.
class HoverRecorder : public IGuideOpener {
public:
    explicit HoverRecorder(std::vector<bool>* hovers, std::vector<int>* steps = nullptr)
        : hovers_(hovers), steps_(steps) {}
    void ShowStep(CApp*, int bit) override {
        if (steps_ != nullptr) steps_->push_back(bit);
    }
    void CloseAll(CApp*, bool) override {}
    void HoverModeIcon(CApp*, bool hot) override { hovers_->push_back(hot); }
    void FollowBox(CApp*) override {}

private:
    std::vector<bool>* hovers_;
    std::vector<int>* steps_;
};

TEST(BoxMessages, SetUpAgainAfterALoginTheBoxGetsEachBroadcastOnce) {
    BoxTestEnv t;
    std::vector<bool> hovers;
    std::vector<int> steps;
    GetBoxOpeners().guide = std::make_unique<HoverRecorder>(&hovers, &steps);
    // Sets up a box that is already set up. If that registered the window a second time, the one
    // broadcast below would be recorded twice, as {4, 4}.
    t.box().InitWindow();
    CApp::SendToWindows(MSG_TARGET_ALL, &t.app(), UM_GUIDE_STEP, 4, 0);
    t.Pump();
    EXPECT_EQ(steps, std::vector<int>{4});
}

TEST(BoxMessages, TheCollapsedBoxIsDraggedFromItsModeIconWhichStillTakesTheHover) {
    BoxTestEnv t;
    std::vector<bool> hovers;
    GetBoxOpeners().guide = std::make_unique<HoverRecorder>(&hovers);
    const win::POINT icon = t.CentreOf(t.box().GetModeIconLabel());
    // HTCAPTION lets the window be dragged by the icon, but the system then reports mouse moves
    // there as moves over the frame; the hover has to work all the same.
    EXPECT_EQ(t.box().HitTest(icon), win::HTCAPTION);
    win::headless::MouseMove(icon.x, icon.y);
    t.Pump();
    EXPECT_EQ(hovers, std::vector<bool>{true});
    // The tooltip waits on the manual clock, so the time is moved on by hand and a pump lets it
    // appear.
    t.clock().Advance(1000);
    t.Pump();
    EXPECT_EQ(t.box().GetPaintManager()->GetShownToolTip(), L"右键点击");
    // 200 pixels down is well outside the 38 pixel high box, so the hover ends and exactly one
    // false follows the true.
    win::headless::MouseMove(icon.x, icon.y + 200);
    t.Pump();
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

}  // namespace
