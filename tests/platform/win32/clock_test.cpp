/*
 * Checks that the Win32 tick counts, Sleep, wall time and the ClockWait calls follow one clock
 * that a test can take over. A ScopedManualClock holds time still until Advance moves it, so
 * deadlines can be tested to the millisecond. Where another thread blocks, WaitForWaiters has to
 * come before Advance, and the thread is joined before its result is read. The last test uses the
 * real clock and ends its wait by a signal alone.
 */
#include "platform/win32/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace win;

TEST(Clock, ManualTickCountWrapsAt32Bits) {
    ScopedManualClock clock(0xFFFFFFF0ull);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010: the 32-bit counts keep only 0x10, the 64-bit one keeps the
    // carry.
    clock->Advance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    EXPECT_EQ(timeGetTime(), 0x10u);
}

TEST(Clock, SleepBlocksUntilTheManualClockPassesItsDeadline) {
    ScopedManualClock clock;
    std::atomic<bool> woke{false};
    std::thread t([&] {
        Sleep(200);
        woke = true;
    });
    // Without this, Advance could run before the thread reads the time; its deadline would then
    // lie 200 ms after the new time and the join would hang.
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(199);
    // Still asleep one millisecond before its deadline: it counts as a waiter again.
    ASSERT_TRUE(clock->WaitForWaiters(1));
    EXPECT_FALSE(woke);
    clock->Advance(1);
    t.join();
    EXPECT_TRUE(woke);
}

TEST(Clock, TimedWaitEndsOnAdvanceOrOnSignal) {
    ScopedManualClock clock;
    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;
    bool result = true;
    std::thread t([&] {
        std::unique_lock<std::mutex> lock(m);
        // The plain bool result is written here and read only after join, which orders the two
        // accesses.
        result = ClockWaitUntil(lock, cv, ClockNowMs() + 500, [&] { return signalled; });
    });
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(500);
    t.join();
    EXPECT_FALSE(result);  // timed out

    std::thread t2([&] {
        std::unique_lock<std::mutex> lock(m);
        result = ClockWaitUntil(lock, cv, ClockNowMs() + 500, [&] { return signalled; });
    });
    ASSERT_TRUE(clock->WaitForWaiters(1));
    {
        // The flag changes under the waiter's mutex, so the change cannot fall between its check
        // of the predicate and its going to sleep.
        std::lock_guard<std::mutex> g(m);
        signalled = true;
    }
    cv.notify_all();
    t2.join();
    EXPECT_TRUE(result);
}

TEST(Clock, WallTimeAndLocalTimeFollowTheManualClock) {
    ScopedManualClock clock(1000, 1425719101000LL);  // 2015-03-07 09:05:01 UTC
    EXPECT_EQ(_time64(nullptr), 1425719101);
    clock->Advance(2000);
    __time64_t t = 0;
    _time64(&t);
    EXPECT_EQ(t, 1425719103);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2015);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 7);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wSecond, 3);
    std::tm tm{};
    EXPECT_EQ(_localtime64_s(&tm, &t), 0);
    EXPECT_EQ(_mktime64(&tm), t);
    __time64_t bad = -1;
    EXPECT_NE(_localtime64_s(&tm, &bad), 0);
}

// A timed wait and a sleep that end at the same instant: whichever leaves first,
// the other still finds an entry of its own to take away, and none is left over.
TEST(Clock, AWaitAndASleepSharingADeadlineBothLeaveCleanly) {
    ScopedManualClock clock(0);
    std::thread sleeper([] { Sleep(50); });
    ASSERT_TRUE(clock->WaitForWaiters(1));
    // A second entry for deadline 50 is added and removed by hand; only that one may go, as the
    // sleeper still needs its own.
    clock->EnterWait(50);
    clock->LeaveWait(50);
    clock->Advance(50);
    sleeper.join();
    EXPECT_EQ(clock->Waiters(), 0);
    EXPECT_EQ(clock->DueWaiters(), 0);
    // The clock still keeps deadlines after that.
    clock->EnterWait(60);
    // The time is 50 here, so deadline 60 falls due only after 10 more.
    EXPECT_EQ(clock->DueWaiters(), 0);
    clock->Advance(10);
    EXPECT_EQ(clock->DueWaiters(), 1);
    clock->LeaveWait(60);
    EXPECT_EQ(clock->DueWaiters(), 0);
}

TEST(Clock, AutoAdvanceLetsSleepsPassAtOnce) {
    ScopedManualClock clock(0);
    clock->SetAutoAdvance(true);
    // No other thread advances the clock, so without auto-advance this would block forever.
    Sleep(300);
    EXPECT_EQ(GetTickCount(), 300u);
}

TEST(Clock, RealClockWaitWithoutLimitEndsOnSignal) {
    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;
    std::thread t([&] {
        std::lock_guard<std::mutex> g(m);
        signalled = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    // The thread may set the flag before or after this lock is taken; the predicate covers both
    // orders.
    ClockWait(lock, cv, [&] { return signalled; });
    EXPECT_TRUE(signalled);
    lock.unlock();
    t.join();
}
