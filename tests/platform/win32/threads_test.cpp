// Threads, waits on the injected clock, recursive locks, events, cooperative stops.
#include "platform/win32/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/handles.h"

using namespace win;

namespace {

std::atomic<int> g_runs{0};

DWORD CountRun(LPVOID p) {
    ++g_runs;
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
}

DWORD UntilStopped(LPVOID p) {
    auto* loops = static_cast<std::atomic<int>*>(p);
    while (!ThreadStopRequested()) {
        ++*loops;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 9;
}

struct StopWaits {
    HANDLE never = nullptr;   // an event nobody sets
    HANDLE later = nullptr;   // set by the test once the thread was told to stop
    std::atomic<DWORD> bounded{0}, unbounded{0};
};

DWORD WaitTwice(LPVOID p) {
    auto* w = static_cast<StopWaits*>(p);
    w->bounded = WaitForSingleObject(w->never, 10000);
    w->unbounded = WaitForSingleObject(w->later, INFINITE);
    return 0;
}

struct SleepUntil {
    std::uint64_t deadline = 0;
    std::atomic<int> result{-1};
};

DWORD SleepsUntil(LPVOID p) {
    auto* s = static_cast<SleepUntil*>(p);
    s->result = SleepUntilUnlessStopped(s->deadline) ? 1 : 0;
    return 0;
}

// Runs a sleep until deadline on a thread of its own; the thread's handle.
HANDLE StartSleepUntil(SleepUntil& s, std::uint64_t deadline) {
    s.deadline = deadline;
    return CreateThread(nullptr, 0, SleepsUntil, &s, 0, nullptr);
}

// Whether the thread ends within ten seconds of real time (a wait on a manual
// clock that nobody moves would never time out).
bool Ends(HANDLE h) {
    for (int i = 0; i < 10000; ++i) {
        if (WaitForSingleObject(h, 0) == WAIT_OBJECT_0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

// A sleep until a time of the clock ends once the clock is there, however far it
// moved since the sleeper read it, and at once when the thread is asked to stop.
TEST(ThreadsTest, ASleepUntilATimeEndsWhenTheClockIsThereOrAtAStop) {
    ScopedManualClock clock;
    const std::uint64_t start = ClockNowMs();
    SleepUntil onTime;
    HANDLE h = StartSleepUntil(onTime, start + 300);
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(299);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    clock->Advance(1);
    EXPECT_TRUE(Ends(h));
    EXPECT_EQ(onTime.result, 1);
    CloseHandle(h);
    // A time the clock has passed already: no wait for a further step.
    SleepUntil passed;
    h = StartSleepUntil(passed, start + 100);
    EXPECT_TRUE(Ends(h));
    EXPECT_EQ(passed.result, 1);
    CloseHandle(h);
    // A stop ends it without the clock moving.
    SleepUntil stopped;
    h = StartSleepUntil(stopped, start + 10000);
    ASSERT_TRUE(clock->WaitForWaiters(1));
    EXPECT_TRUE(TerminateThread(h, 0));
    EXPECT_TRUE(Ends(h));
    EXPECT_EQ(stopped.result, 0);
    EXPECT_EQ(ClockNowMs(), start + 300);
    CloseHandle(h);
    // A clock that moves by itself goes on to the time, as it does for a sleep.
    clock->SetAutoAdvance(true);
    SleepUntil automatic;
    h = StartSleepUntil(automatic, start + 700);
    EXPECT_TRUE(Ends(h));
    EXPECT_EQ(automatic.result, 1);
    EXPECT_EQ(ClockNowMs(), start + 700);
    CloseHandle(h);
}

// A thread told to stop gets to its next check at once: its bounded waits end
// (as timed out) without the clock moving, while a wait without a limit still
// waits for its object (what it guards must not go while it is in use).
TEST(ThreadsTest, AStoppedThreadsBoundedWaitsEndAndItsUnboundedOnesStillWait) {
    ScopedManualClock clock;
    StopWaits w;
    w.never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    w.later = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(nullptr, 0, WaitTwice, &w, 0, nullptr);
    ASSERT_TRUE(clock->WaitForWaiters(1));
    EXPECT_TRUE(TerminateThread(h, 0));
    for (int i = 0; i < 5000 && w.bounded == 0u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(w.bounded, WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // still in its unbounded wait
    SetEvent(w.later);
    std::thread joiner([&] { EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0); });
    joiner.join();
    EXPECT_EQ(w.unbounded, WAIT_OBJECT_0);
    CloseHandle(h);
    CloseHandle(w.never);
    CloseHandle(w.later);
}

TEST(ThreadsTest, SuspendedThreadRunsOnlyAfterResumeAndSignalsItsEnd) {
    g_runs = 0;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, CountRun, reinterpret_cast<LPVOID>(std::uintptr_t{77}), CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(h), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_runs.load(), 0);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

TEST(ThreadsTest, TimedWaitsCountOnTheInjectedClock) {
    ScopedManualClock clock;
    std::atomic<int> loops{0};
    HANDLE h = CreateThread(nullptr, 0, UntilStopped, &loops, 0, nullptr);
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(h, 500); });
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(499);
    EXPECT_EQ(result, 0u);
    clock->Advance(1);
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // The stop is cooperative: the thread ends by itself once asked.
    EXPECT_TRUE(TerminateThread(h, 0));
    std::thread stopWaiter([&] { result = WaitForSingleObject(h, INFINITE); });
    stopWaiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 9u);
    CloseHandle(h);
}

TEST(ThreadsTest, MutexesAndCriticalSectionsAreRecursive) {
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    DWORD other = WAIT_OBJECT_0;
    std::thread t([&] { other = WaitForSingleObject(m, 0); });
    t.join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    std::thread t2([&] {
        other = WaitForSingleObject(m, 0);
        ReleaseMutex(m);
    });
    t2.join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(m);

    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    bool got = true;
    std::thread t3([&] { got = TryEnterCriticalSection(&cs); });
    t3.join();
    EXPECT_FALSE(got);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(ThreadsTest, EventsResetAsTheirKindSays) {
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    HANDLE both[2] = {autoEvent, manual};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(autoEvent);
    CloseHandle(manual);
}
