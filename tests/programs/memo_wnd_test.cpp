// Memo windows: their ids, where new ones go, the saves after moves and typing on the
// injected clock, closing, the limit of ten, and the add button's flags.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/local_db.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/toolkit/scroll_bar.h"
#include "platform/win32/input.h"
#include "query/memo_opener.h"
#include "tests/programs/windows_test_env.h"
#include "tests/support/message_box_answerer.h"

namespace {

TEST(MemoIds, ThirtyTwoDigitsWithTheThirdGroupInLowerCase) {
    const std::string a = MakeGuidText(), b = MakeGuidText();
    ASSERT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i]))) << a;
        if (std::isalpha(static_cast<unsigned char>(a[i]))) {
            EXPECT_EQ(std::islower(static_cast<unsigned char>(a[i])) != 0, i >= 12 && i < 16) << a << " at " << i;
        }
    }
}

TEST(MemoPlace, FirstRowCascadeAndFallback) {
    const int cx = 1920, cy = 1080;
    const struct {
        const char* what;
        int n;
        bool hasPrevious;
        win::RECT previous;
        win::RECT cascade;
        win::POINT expected;
        win::RECT cascadeAfter;
    } cases[] = {
        {"the first memo", 0, false, {}, {}, {1640, 155}, {1640, 155, 1820, 315}},
        {"the row grows to the left", 1, true, {1640, 155, 1820, 315}, {1640, 155, 1820, 315}, {1440, 155},
         {1640, 155, 1820, 315}},
        {"no room left: the cascade column", 9, true, {40, 155, 220, 315}, {1640, 155, 1820, 315}, {1640, 335},
         {1640, 335, 1820, 495}},
        {"the column is full: a small step", 9, true, {40, 155, 220, 315}, {1640, 800, 1820, 960}, {1645, 805},
         {1640, 980, 1820, 1140}},
        {"off the screen: the fallback", 9, true, {40, 155, 220, 315}, {1640, 980, 1820, 1140}, {1640, 360},
         {1640, 1160, 1820, 1320}},
    };
    for (const auto& c : cases) {
        win::RECT cascade = c.cascade;
        const win::POINT at = CMemoManager::NewMemoPosition(c.n, c.hasPrevious ? &c.previous : nullptr, cascade, cx, cy);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
        EXPECT_EQ(cascade.top, c.cascadeAfter.top) << c.what;
        EXPECT_EQ(cascade.bottom, c.cascadeAfter.bottom) << c.what;
    }
}

class MemoTest : public ::testing::Test {
protected:
    MemoTest() { w.t().clock().SetAutoAdvance(false); }
    ~MemoTest() override {
        // Saves still pausing reach their time; the exit's stop then finds them ended
        // or ends them.
        w.t().clock().SetAutoAdvance(true);
        w.t().clock().Advance(5000);
    }
    std::vector<MemoRecord> Rows() {
        std::vector<MemoRecord> rows;
        w.app().localDb->LoadMemos(rows);
        return rows;
    }
    // Puts every stored memo back, as the start does; returns how many.
    int RestoreStored() {
        const std::vector<MemoRecord> rows = Rows();
        for (const MemoRecord& r : rows) GetUiHooks().restoreMemo(&w.app(), r);
        return static_cast<int>(rows.size());
    }
    bool RowOf(CMemoWnd* memo, MemoRecord& out) {
        for (const MemoRecord& r : Rows())
            if (r.id == memo->GetId()) {
                out = r;
                return true;
            }
        return false;
    }
    // Moves the clock; the saves count their delays from the events themselves.
    void Advance(win::DWORD ms) {
        w.t().clock().Advance(ms);
        w.t().Pump();
    }
    // Waits until the memo's row holds the text.
    bool RowTextBecomes(CMemoWnd* memo, const std::wstring& text) {
        MemoRecord row;
        return w.t().PumpUntil([&] { return RowOf(memo, row) && row.text == text; });
    }
    // Waits until every memo has been written as it was last moved and typed into.
    bool Settle() {
        return w.t().PumpUntil([&] {
            for (CMemoWnd* memo : w.memos().List())
                if (memo->SavePending()) return false;
            return true;
        });
    }
    CMemoWnd* NewMemo() {
        CMemoWnd* memo = w.memos().CreateMemo(nullptr);
        w.t().Pump();
        // The saves of the moves that placed it.
        Advance(200);
        EXPECT_TRUE(Settle());
        return memo;
    }

    WindowsTestEnv w;
    kelo_test::MessageBoxAnswerer boxes{"memo_box"};
};

TEST_F(MemoTest, AMoveIsSavedTwoHundredMillisecondsAfterTheLastMove) {
    CMemoWnd* memo = NewMemo();
    MemoRecord row;
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.left, 1640);
    EXPECT_EQ(row.top, 155);
    win::SetWindowPos(memo->GetHWND(), nullptr, 500, 400, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    Advance(100);
    win::SetWindowPos(memo->GetHWND(), nullptr, 600, 450, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    Advance(199);  // 100 ms after the last move the first worker gives up
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.left, 1640);
    Advance(1);
    EXPECT_TRUE(w.t().PumpUntil([&] { return RowOf(memo, row) && row.left == 600; }));
    EXPECT_EQ(row.left, 600);
    EXPECT_EQ(row.top, 450);
    EXPECT_EQ(row.right, WindowsTestEnv::RectOf(memo->GetHWND()).right);
}

// A clock that moves on by a step right after the next worker made from now on
// has read it, before that worker gets to wait: the worker sees the time from
// before the step, as it does when a test's step lands between its read and its
// wait.
class StepAfterANewWorkersRead : public win::ManualClock {
public:
    StepAfterANewWorkersRead(std::uint64_t nowMs, std::int64_t wallMs, std::uint64_t step)
        : ManualClock(nowMs, wallMs), step_(step) {
        // Thread ids are handed out in order: any thread made after this one has a higher id.
        std::thread([this] { firstNew_ = win::GetCurrentThreadId() + 1; }).join();
    }
    ~StepAfterANewWorkersRead() override {
        if (stepper_.joinable()) stepper_.join();
    }
    std::uint64_t NowMs() override {
        const std::uint64_t read = ManualClock::NowMs();
        bool armed = true;
        if (win::GetCurrentThreadId() >= firstNew_ && armed_.compare_exchange_strong(armed, false)) {
            // From another thread: the reader may hold the lock of a wait that the
            // step wakes.
            stepper_ = std::thread([this] { Advance(step_); });
            // The step is in once the clock's own time moved; its waiters are told after that.
            while (ManualClock::NowMs() == read) std::this_thread::yield();
            stepped_ = true;
        }
        return read;
    }
    bool Stepped() const { return stepped_; }

private:
    const std::uint64_t step_;
    win::DWORD firstNew_ = 0;
    std::atomic<bool> armed_{true};
    std::atomic<bool> stepped_{false};
    std::thread stepper_;
};

// The save's wait follows the clock it was given: a step that came after the save
// read the time still ends its delay, and the move is saved without a further step.
TEST_F(MemoTest, AStepRightAfterTheSaveReadTheClockStillEndsItsDelay) {
    CMemoWnd* memo = NewMemo();
    win::ManualClock& before = w.t().clock();
    StepAfterANewWorkersRead clock(before.NowMs(), before.WallMs(), 200);
    win::InstallClock(&clock);
    win::SetWindowPos(memo->GetHWND(), nullptr, 500, 400, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    MemoRecord row;
    EXPECT_TRUE(w.t().PumpUntil([&] { return clock.Stepped() && RowOf(memo, row) && row.left == 500; }));
    EXPECT_TRUE(clock.Stepped());
    EXPECT_EQ(row.top, 400);
    // Saves still on their way reach their time and end, as at the exit, before
    // this clock goes.
    clock.SetAutoAdvance(true);
    clock.Advance(5000);
    w.app().StopWorkers();
    win::InstallClock(&before);
}

TEST_F(MemoTest, TypingIsSavedOnceAboutTwoPointTwoSecondsAfterTheLastChange) {
    CMemoWnd* memo = NewMemo();
    win::SetForegroundWindow(memo->GetHWND());
    memo->GetEdit()->SetFocus();
    w.t().Pump();
    for (wchar_t c : std::wstring(L"milk")) {
        w.t().Type(std::wstring(1, c));
        Advance(100);  // each key ends the wait of the one before
    }
    // A change that brings no typed character (as Delete or a paste) counts as well.
    memo->GetEdit()->SetSel(0, 1);
    memo->GetEdit()->ReplaceSel(L"s");
    w.t().Pump();
    EXPECT_EQ(memo->GetText(), L"silk");
    Advance(200);
    Advance(1999);
    MemoRecord row;
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.text, L"");
    Advance(1);
    EXPECT_TRUE(RowTextBecomes(memo, L"silk"));
}

// The exit saves every memo itself: a save still waiting out the typing pause is
// asked to stop and ends at once, without a save, instead of holding the exit for
// the rest of the pause.
TEST_F(MemoTest, TheExitsStopEndsASaveStillWaitingForTheTypingPause) {
    CMemoWnd* memo = NewMemo();
    win::SetForegroundWindow(memo->GetHWND());
    memo->GetEdit()->SetFocus();
    w.t().Pump();
    w.t().Type(L"m");
    const std::uint64_t typedAt = w.t().clock().NowMs();
    Advance(200);  // past the first pause: the worker goes on to wait for the typing pause
    ASSERT_TRUE(memo->SavePending());
    // Once it waits there: a clock that moves by itself before that would carry it
    // through the pause, stop or no stop.
    ASSERT_TRUE(w.t().clock().WaitForWaitUntil(typedAt + 2200));
    // The exit's stop asks at once; from then on every pause moves the clock by itself,
    // so a worker that waited out the rest of its pause would reach its end and save
    // long before the stop gives up on it.
    w.t().clock().SetAutoAdvance(true);
    w.app().StopWorkers();
    w.t().Pump();
    EXPECT_TRUE(memo->SavePending());
    MemoRecord row;
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.text, L"");  // the worker left the save to the exit
    // ... and the exit's own save writes it.
    GetUiHooks().saveMemoWindows(&w.app());
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.text, L"m");
}

// A memo emptied by typing is stored empty, as any other change of its text is:
// key by key, and all of it at once (the whole text selected, one key).
TEST_F(MemoTest, AMemoEmptiedByTypingIsStoredEmpty) {
    const struct {
        const char* how;
        std::function<void(CMemoWnd*)> empty;
    } cases[] = {
        {"key by key", [&](CMemoWnd*) { for (int i = 0; i < 3; ++i) w.t().Press(win::VK_BACK); }},
        {"at once",
         [&](CMemoWnd* memo) {
             memo->GetEdit()->SetSel(0, -1);
             w.t().Press(win::VK_BACK);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CMemoWnd* memo = NewMemo();
        win::SetForegroundWindow(memo->GetHWND());
        memo->GetEdit()->SetFocus();
        w.t().Pump();
        // The keys are in the text before the clock moves: the pauses count from them.
        w.t().Type(L"tea");
        ASSERT_TRUE(w.t().PumpUntil([&] { return memo->GetText() == L"tea"; }));
        Advance(200);
        Advance(2000);
        ASSERT_TRUE(RowTextBecomes(memo, L"tea"));
        c.empty(memo);
        ASSERT_TRUE(w.t().PumpUntil([&] { return memo->GetText().empty(); }));
        Advance(200);
        Advance(2000);
        EXPECT_TRUE(RowTextBecomes(memo, L""));
        EXPECT_TRUE(Settle());
    }
}

TEST_F(MemoTest, ClosingAMemoWhileItsSaveIsPendingLeavesNoRow) {
    CMemoWnd* memo = NewMemo();
    ASSERT_EQ(Rows().size(), 1u);
    memo->SetText(L"to be gone");
    win::SetWindowPos(memo->GetHWND(), nullptr, 700, 300, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    ASSERT_TRUE(memo->SavePending());
    memo->Close(1);
    w.t().Pump();
    EXPECT_TRUE(Rows().empty());
    Advance(200);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(w.memos().GetCount(), 0);
    EXPECT_TRUE(w.memos().List().empty());
}

TEST_F(MemoTest, TheEleventhMemoShowsTheLimitAndTouchesNoOtherMemo) {
    w.t().clock().SetAutoAdvance(true);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(OpenMemoWithText(&w.app(), L"note " + std::to_wstring(i)));
    w.t().Pump();
    ASSERT_EQ(w.memos().List().size(), 10u);
    CMemoWnd* newest = w.memos().Newest();
    EXPECT_TRUE(boxes.Shown().empty());
    OpenMemoWithText(&w.app(), L"eleventh");
    w.t().Pump();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, L"提示");
    EXPECT_EQ(boxes.Shown()[0].text, L"您最多可以创建10个便笺!!!");
    EXPECT_EQ(w.memos().List().size(), 10u);
    EXPECT_EQ(newest->GetText(), L"note 9");
    EXPECT_TRUE(Settle());
    MemoRecord row;
    ASSERT_TRUE(RowOf(newest, row));
    EXPECT_EQ(row.text, L"note 9");
    // One closed: a new one can be made.
    newest->Close(1);
    w.t().Pump();
    EXPECT_TRUE(OpenMemoWithText(&w.app(), L"again"));
    w.t().Pump();
    EXPECT_EQ(w.memos().List().size(), 10u);
    EXPECT_EQ(w.memos().Newest()->GetText(), L"again");
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(MemoTest, TheAddButtonMakesAHeadMemoWhoseFirstChildSetsItsFlag) {
    w.t().clock().SetAutoAdvance(true);
    CMemoWnd* memo = w.memos().CreateMemo(nullptr);
    w.t().Pump();
    dui::CControlUI* add = memo->GetPaintManager()->FindControl(L"add");
    ASSERT_NE(add, nullptr);
    for (int i = 0; i < 2; ++i) {
        const win::RECT& r = add->GetPos();
        win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        win::ClientToScreen(memo->GetHWND(), &p);
        w.t().ClickAt(p.x, p.y);
        w.t().Pump();
    }
    EXPECT_EQ(w.memos().List().size(), 3u);
    EXPECT_TRUE(memo->HeadFlag());
    EXPECT_TRUE(memo->SetFlag());
    // The second memo went left of the first, 200 pixels apart.
    EXPECT_EQ(WindowsTestEnv::RectOf(w.memos().List()[1]->GetHWND()).left,
              WindowsTestEnv::RectOf(memo->GetHWND()).left - 200);
}

}  // namespace

namespace {

// Restored memos come back where they were and count towards the limit, so ten of
// them leave room for no eleventh.
TEST_F(MemoTest, TenRestoredMemosComeBackAndLeaveRoomForNone) {
    w.t().clock().SetAutoAdvance(true);
    CLocalDb& db = *w.app().localDb;
    for (int i = 0; i < 10; ++i)
        db.SaveMemo(L"stored " + std::to_wstring(i), 100 + 10 * i, 200, 281 + 10 * i, 360, "RESTORED" + std::to_string(i),
                    i == 0, false);
    const int count = RestoreStored();
    ASSERT_EQ(count, 10);
    GetUiHooks().setMemoCount(&w.memos(), count);
    w.t().Pump();
    ASSERT_EQ(w.memos().List().size(), 10u);
    EXPECT_EQ(w.memos().Newest(), nullptr);
    bool found = false;
    for (CMemoWnd* memo : w.memos().List()) {
        if (memo->GetId() != "RESTORED3") continue;
        found = true;
        EXPECT_EQ(memo->GetText(), L"stored 3");
        EXPECT_EQ(WindowsTestEnv::RectOf(memo->GetHWND()).left, 130);
        EXPECT_EQ(WindowsTestEnv::RectOf(memo->GetHWND()).top, 200);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(w.memos().CreateMemo(nullptr), nullptr);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace

namespace {

// A memo restored at a size of its own keeps it, also when it is written back at the
// end; only text that needs more room makes it grow.
TEST_F(MemoTest, ARestoredMemoKeepsItsStoredSizeUntilItsTextNeedsMore) {
    w.t().clock().SetAutoAdvance(true);
    CLocalDb& db = *w.app().localDb;
    db.SaveMemo(L"short", 300, 200, 481, 400, "TALL", false, false);
    ASSERT_EQ(RestoreStored(), 1);
    w.t().Pump();
    ASSERT_EQ(w.memos().List().size(), 1u);
    CMemoWnd* memo = w.memos().List()[0];
    win::RECT r = WindowsTestEnv::RectOf(memo->GetHWND());
    EXPECT_EQ(r.right - r.left, 181);
    EXPECT_EQ(r.bottom - r.top, 200);
    WindowsTestEnv::Capture("memo_restored.png", r);
    GetUiHooks().saveMemoWindows(&w.app());
    MemoRecord row;
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.bottom - row.top, 200);

    // Lines typed into it: at first they fit, then it grows with them.
    const win::POINT at{r.left + 90, r.top + 60};
    w.t().ClickAt(at.x, at.y);
    w.t().Type(L"a");
    w.t().Press(win::VK_RETURN);
    EXPECT_EQ(WindowsTestEnv::RectOf(memo->GetHWND()).bottom - r.top, 200);
    for (int i = 0; i < 8; ++i) {
        w.t().Type(L"line");
        w.t().Press(win::VK_RETURN);
    }
    EXPECT_GT(WindowsTestEnv::RectOf(memo->GetHWND()).bottom - r.top, 200);
}

}  // namespace

namespace {

// A memo resized at an edge that does not move it (its bottom) is saved as a moved
// one is: 200 ms after the last change.
TEST_F(MemoTest, AResizeThatMovesNothingIsSavedAsAMoveIs) {
    CMemoWnd* memo = NewMemo();
    const win::RECT r = WindowsTestEnv::RectOf(memo->GetHWND());
    win::SetWindowPos(memo->GetHWND(), nullptr, 0, 0, r.right - r.left, 272,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    Advance(199);
    MemoRecord row;
    ASSERT_TRUE(RowOf(memo, row));
    EXPECT_EQ(row.bottom - row.top, r.bottom - r.top);
    Advance(1);
    EXPECT_TRUE(w.t().PumpUntil([&] { return RowOf(memo, row) && row.bottom - row.top == 272; }));
    EXPECT_EQ(row.left, r.left);
    EXPECT_EQ(row.top, r.top);
    EXPECT_EQ(row.bottom - row.top, 272);
}

// Partly off the left or the top edge (as on a monitor left of or above the primary
// one), a memo is still saved by its move and by its typing.
TEST_F(MemoTest, AMemoPartlyOffTheLeftOrTopIsSavedByItsMoveAndItsTyping) {
    const struct {
        const char* what;
        int left, top;
        const wchar_t* typed;
    } cases[] = {{"off the left", -60, 300, L"l"}, {"off the top", 400, -40, L"t"}};
    CMemoWnd* memo = NewMemo();
    w.t().clock().SetAutoAdvance(true);
    std::wstring text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        win::SetWindowPos(memo->GetHWND(), nullptr, c.left, c.top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
        MemoRecord row;
        EXPECT_TRUE(w.t().PumpUntil([&] { return RowOf(memo, row) && row.left == c.left && row.top == c.top; }));
        memo->TakeKeyboard();
        w.t().Type(c.typed);
        text += c.typed;
        ASSERT_EQ(memo->GetText(), text);
        EXPECT_TRUE(w.t().PumpUntil([&] { return RowOf(memo, row) && row.text == text; }));
        EXPECT_EQ(row.left, c.left);
        EXPECT_EQ(row.top, c.top);
    }
}

// Putting the stored memos back at the start is neither typing nor moving: no save
// starts (the end would wait for it), and no memo takes the keyboard from anyone.
TEST_F(MemoTest, PuttingStoredMemosBackStartsNoSaveAndTakesNoKeyboard) {
    CLocalDb& db = *w.app().localDb;
    for (int i = 0; i < 10; ++i)
        db.SaveMemo(L"stored text " + std::to_wstring(i), 100 + 30 * i, 200, 281 + 30 * i, 360,
                    "BACK" + std::to_string(i), false, false);
    const win::HWND activeBefore = win::GetActiveWindow();
    ASSERT_EQ(RestoreStored(), 10);
    w.t().Pump();
    ASSERT_EQ(w.memos().List().size(), 10u);
    // The rows are marked now: a save started by putting them back would write its
    // memo's text over the mark once both delays are over.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(db.SaveMemo(L"mark", 100 + 30 * i, 200, 281 + 30 * i, 360, "BACK" + std::to_string(i), false, false));
    Advance(200);
    Advance(2000);
    EXPECT_TRUE(Settle());
    for (const MemoRecord& r : Rows()) EXPECT_EQ(r.text, L"mark") << r.id;
    EXPECT_EQ(win::GetActiveWindow(), activeBefore);
    for (CMemoWnd* memo : w.memos().List()) {
        EXPECT_NE(win::GetFocus(), memo->GetHWND()) << memo->GetId();
        EXPECT_EQ(memo->GetPaintManager()->GetFocus(), nullptr) << memo->GetId();
    }
    // Moved by the user afterwards, a restored memo is saved as any other.
    CMemoWnd* memo = w.memos().List()[3];
    win::SetWindowPos(memo->GetHWND(), nullptr, 500, 500, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    Advance(200);
    MemoRecord row;
    EXPECT_TRUE(w.t().PumpUntil([&] { return RowOf(memo, row) && row.left == 500; }));
    EXPECT_EQ(row.left, 500);
    EXPECT_EQ(row.text, L"stored text 3");
    EXPECT_EQ(Rows().size(), 10u);
}

// A memo made by the note keyword or the add button takes the keyboard into its
// text: the next keys go there, and the memo that had it draws no caret any more.
TEST_F(MemoTest, ANewMemoTakesTheKeyboardIntoItsTextAndTheOldOneLetsItGo) {
    w.t().clock().SetAutoAdvance(true);
    ASSERT_TRUE(OpenMemoWithText(&w.app(), L"first"));
    w.t().Pump();
    CMemoWnd* first = w.memos().Newest();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(OpenMemoWithText(&w.app(), L"second"));
    w.t().Pump();
    CMemoWnd* second = w.memos().Newest();
    ASSERT_NE(second, first);
    auto holds = [](CMemoWnd* m) {
        return win::GetFocus() == m->GetHWND() && m->GetPaintManager()->GetFocus() == m->GetEdit();
    };
    EXPECT_TRUE(holds(second));
    EXPECT_EQ(first->GetPaintManager()->GetFocus(), nullptr);
    w.t().Press(win::VK_END);
    w.t().Type(L" typed");
    EXPECT_EQ(second->GetText(), L"second typed");
    EXPECT_EQ(first->GetText(), L"first");
    WindowsTestEnv::Capture("memo_new_has_keyboard.png",
                            WindowsTestEnv::Union(WindowsTestEnv::RectOf(first->GetHWND()),
                                                  WindowsTestEnv::RectOf(second->GetHWND())));

    // The add button of the first: the third memo has it.
    dui::CControlUI* add = first->GetPaintManager()->FindControl(L"add");
    ASSERT_NE(add, nullptr);
    const win::RECT& r = add->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(first->GetHWND(), &p);
    w.t().ClickAt(p.x, p.y);
    w.t().Pump();
    CMemoWnd* third = w.memos().Newest();
    ASSERT_NE(third, second);
    EXPECT_TRUE(holds(third));
    EXPECT_EQ(first->GetPaintManager()->GetFocus(), nullptr);
    EXPECT_EQ(second->GetPaintManager()->GetFocus(), nullptr);
    w.t().Type(L"x");
    EXPECT_EQ(third->GetText(), L"x");
}

}  // namespace

namespace {

// A memo stored on a monitor that is gone comes back onto the work area of the
// nearest monitor, as near its old place as fits; one that a monitor still shows
// part of stays exactly where it was.
TEST_F(MemoTest, AMemoStoredOnAMonitorThatIsGoneComesBackOnTheNearestWorkArea) {
    w.t().clock().SetAutoAdvance(true);
    // The right-hand monitor of two has gone: one is left, its taskbar at the bottom.
    struct OneMonitor {
        OneMonitor() { win::headless::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}); }
        ~OneMonitor() { win::headless::ResetMonitors(); }
    } oneMonitor;
    const struct {
        const char* what;
        win::RECT stored, restored;
    } cases[] = {
        {"on the gone monitor", {2300, 300, 2481, 460}, {1739, 300, 1920, 460}},
        {"below every monitor", {400, 1500, 581, 1660}, {400, 880, 581, 1040}},
        {"above and left of every monitor", {-900, -700, -719, -540}, {0, 0, 181, 160}},
        {"partly on the screen", {1850, 1000, 2031, 1160}, {1850, 1000, 2031, 1160}},
    };
    CLocalDb& db = *w.app().localDb;
    for (size_t i = 0; i < std::size(cases); ++i)
        db.SaveMemo(L"memo", cases[i].stored.left, cases[i].stored.top, cases[i].stored.right, cases[i].stored.bottom,
                    "PLACED" + std::to_string(i), false, false);
    RestoreStored();
    w.t().Pump();
    ASSERT_EQ(w.memos().List().size(), std::size(cases));
    for (CMemoWnd* memo : w.memos().List()) {
        const auto& c = cases[std::stoul(memo->GetId().substr(6))];
        SCOPED_TRACE(c.what);
        const win::RECT r = WindowsTestEnv::RectOf(memo->GetHWND());
        EXPECT_EQ(r.left, c.restored.left);
        EXPECT_EQ(r.top, c.restored.top);
        EXPECT_EQ(r.right, c.restored.right);
        EXPECT_EQ(r.bottom, c.restored.bottom);
    }
}

// A monitor that goes while kelo runs takes no memo with it: the memos on it come
// onto the nearest work area as at a start (and that place is stored); the others
// stay where they are.
TEST_F(MemoTest, AMemoOnAMonitorThatGoesWhileItRunsComesOntoTheNearestWorkArea) {
    w.t().clock().SetAutoAdvance(true);
    struct Monitors {
        ~Monitors() { win::headless::ResetMonitors(); }
    } restore;
    win::headless::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                {{1920, 0, 3200, 800}, {1920, 0, 3200, 768}}});
    w.t().Pump();
    CMemoWnd* gone = NewMemo();
    CMemoWnd* kept = NewMemo();
    win::SetWindowPos(gone->GetHWND(), nullptr, 2300, 300, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::SetWindowPos(kept->GetHWND(), nullptr, 600, 200, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    ASSERT_TRUE(Settle());
    const win::RECT before = WindowsTestEnv::RectOf(gone->GetHWND());
    const long width = before.right - before.left, height = before.bottom - before.top;

    win::headless::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
    EXPECT_TRUE(w.t().PumpUntil([&] { return WindowsTestEnv::RectOf(gone->GetHWND()).left == 1920 - width; }))
        << WindowsTestEnv::RectOf(gone->GetHWND()).left;
    const win::RECT r = WindowsTestEnv::RectOf(gone->GetHWND());
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(WindowsTestEnv::RectOf(kept->GetHWND()).left, 600);
    EXPECT_EQ(WindowsTestEnv::RectOf(kept->GetHWND()).top, 200);
    ASSERT_TRUE(Settle());
    MemoRecord row;
    ASSERT_TRUE(RowOf(gone, row));
    EXPECT_EQ(row.left, 1920 - width);
    EXPECT_EQ(row.top, 300);
}

// A memo grows with its text only down to the bottom of the work area of the
// monitor it is on (above a tray strip there, whatever the primary monitor's
// height); the rest of a long text scrolls in it.
TEST_F(MemoTest, AMemoGrowsOnlyWithinItsMonitorsWorkAreaAndScrollsBeyondIt) {
    w.t().clock().SetAutoAdvance(true);
    // The primary monitor, and a lower one to its right with a strip at its bottom.
    struct Monitors {
        ~Monitors() { win::headless::ResetMonitors(); }
    } restore;
    win::headless::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                {{1920, 0, 3200, 800}, {1920, 0, 3200, 768}}});
    struct Case {
        const char* where;
        int left, top;
        long workBottom;
    } cases[] = {{"the primary monitor", 300, 155, 1040}, {"the lower monitor", 2300, 155, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CMemoWnd* memo = NewMemo();
        win::SetWindowPos(memo->GetHWND(), nullptr, c.left, c.top, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        memo->SetText(std::wstring(5000, L'字'));
        w.t().Pump();
        const win::RECT r = WindowsTestEnv::RectOf(memo->GetHWND());
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.workBottom);
        dui::CScrollBarUI* bar = memo->GetEdit()->GetVerticalScrollBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsVisible());
        EXPECT_GT(memo->GetEdit()->GetScrollRange().cy, 0);
        WindowsTestEnv::Capture(std::string("memo_long_") + (c.left > 1920 ? "lower" : "primary") + ".png", r);
        // A short text makes it small again.
        memo->SetText(L"short");
        w.t().Pump();
        EXPECT_LT(WindowsTestEnv::RectOf(memo->GetHWND()).bottom, c.top + 200);
    }
}

}  // namespace
