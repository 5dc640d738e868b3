// The one clock of the process: tick counts, sleeps, the current time and every
// timed wait go through it, so tests can replace it with a manual clock and drive
// time-dependent rules without waiting.
//
// How a waiter learns that a manual clock moved
// ---------------------------------------------
// Code that waits with a time-out (timers, WaitForSingleObject, message waits) must
// not use std::condition_variable::wait_for directly. It uses ClockWaitUntil below:
//   std::unique_lock<std::mutex> lock(m);
//   bool ok = win::ClockWaitUntil(lock, cv, win::ClockNowMs() + timeout, [&] { return signalled; });
// With the real clock this is cv.wait_until on the steady clock. With a manual clock
// the waiter registers itself with the clock (AddClockListener); ManualClock::Advance
// then locks the waiter's mutex and notifies its condition variable, so the waiter
// re-checks both its predicate and the (new) time. The waiter's own notifications
// (signalled = true; cv.notify_all()) work as usual.
// ClockNowMs is a 64-bit millisecond count that never wraps; GetTickCount is its low
// 32 bits, as on Windows.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "platform/win32/types.h"

namespace win {

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual std::uint64_t NowMs() = 0;
    // Milliseconds since 1970-01-01 UTC.
    virtual std::int64_t WallMs() = 0;
    // Blocks the calling thread for ms milliseconds of this clock's time.
    virtual void SleepMs(DWORD ms) = 0;
    virtual bool IsManual() const { return false; }
};

// A clock that moves only when the test says so. Sleep blocks until Advance has
// moved the clock past the sleeper's deadline (unless auto-advance is on, where a
// Sleep moves the clock itself by the time asked and returns at once).
class ManualClock : public Clock {
public:
    explicit ManualClock(std::uint64_t startMs = 1000000, std::int64_t wallMs = 1425719101000LL);
    std::uint64_t NowMs() override;
    std::int64_t WallMs() override;
    void SleepMs(DWORD ms) override;
    bool IsManual() const override { return true; }

    // Moves the tick count and the wall time forward and wakes every waiter.
    void Advance(std::uint64_t ms);
    void SetWallMs(std::int64_t wallMs);
    void SetAutoAdvance(bool on);
    // With auto-advance on, moves the clock on to ms when it is behind, as a sleep
    // until then would move it; with it off, nothing.
    void AutoAdvanceTo(std::uint64_t ms);

    // Threads currently blocked in Sleep, ClockWaitUntil or ClockWait on this clock
    // (waits without a limit count too, so a test can see a thread idle).
    int Waiters();
    // Of those, the ones whose time has come (the clock moved past their deadline)
    // but which have not run since: a thread just woken by Advance still counts as
    // waiting until it runs, so "every worker waits" alone does not mean every worker
    // has seen the new time.
    int DueWaiters();
    // Waits (in real time, at most realTimeoutMs) until at least n threads wait on
    // this clock and are not yet due; true when they do. Lets a test advance only
    // once a worker sleeps.
    bool WaitForWaiters(int n, int realTimeoutMs = 5000);
    // Waits (in real time, at most realTimeoutMs) until a thread waits on this clock
    // until deadlineMs; true when one does. Lets a test act only once a worker has
    // reached the wait it means, not merely some wait before it.
    bool WaitForWaitUntil(std::uint64_t deadlineMs, int realTimeoutMs = 5000);

    // Used by ClockWaitUntil: a wait until deadlineMs (UINT64_MAX: no limit).
    void EnterWait(std::uint64_t deadlineMs);
    void LeaveWait(std::uint64_t deadlineMs);

private:
    int DueLocked() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t now_;
    std::int64_t wall_;
    bool autoAdvance_ = false;
    int waiters_ = 0;
    std::multiset<std::uint64_t> deadlines_;
};

// The clock in use (the real one unless a test installed another).
Clock& CurrentClock();
// Installs a clock (null restores the real one). The caller keeps it alive while installed.
void InstallClock(Clock* clock);

// Installs a manual clock for the lifetime of the object.
class ScopedManualClock {
public:
    explicit ScopedManualClock(std::uint64_t startMs = 1000000, std::int64_t wallMs = 1425719101000LL);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& operator*() { return clock_; }
    ManualClock* operator->() { return &clock_; }

private:
    ManualClock clock_;
};

// Listeners are called (outside the clock's lock) after a manual clock moved.
int AddClockListener(std::function<void()> listener);
void RemoveClockListener(int id);

std::uint64_t ClockNowMs();

DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
void Sleep(DWORD ms);

__time64_t _time64(__time64_t* out);
// Local broken-down time of t (the TZ of the process); 0 on success, EINVAL otherwise.
errno_t _localtime64_s(std::tm* out, const __time64_t* t);
__time64_t _mktime64(std::tm* tm);
void GetLocalTime(SYSTEMTIME* out);
void GetSystemTime(SYSTEMTIME* out);

// Waits until pred() holds or the clock reaches deadlineMs (a ClockNowMs value).
// Returns pred() at the end, like condition_variable::wait_until with a predicate.
template <class Pred>
bool ClockWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadlineMs,
                    Pred pred) {
    Clock& clock = CurrentClock();
    if (!clock.IsManual()) {
        while (!pred()) {
            std::uint64_t now = clock.NowMs();
            if (now >= deadlineMs) return pred();
            // Waits of a day or more (INFINITE included) wake once a day to re-check.
            std::uint64_t left = deadlineMs - now;
            if (left > 86400000ull) left = 86400000ull;
            cv.wait_for(lock, std::chrono::milliseconds(static_cast<std::int64_t>(left)));
        }
        return true;
    }
    auto& manual = static_cast<ManualClock&>(clock);
    std::mutex* m = lock.mutex();
    int id = AddClockListener([m, &cv] {
        std::lock_guard<std::mutex> g(*m);
        cv.notify_all();
    });
    manual.EnterWait(deadlineMs);
    while (!pred() && manual.NowMs() < deadlineMs) cv.wait(lock);
    manual.LeaveWait(deadlineMs);
    bool result = pred();
    lock.unlock();
    RemoveClockListener(id);
    lock.lock();
    return result;
}

// Waits with no time limit, still counting as a waiter on a manual clock.
template <class Pred>
void ClockWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Pred pred) {
    ClockWaitUntil(lock, cv, UINT64_MAX, pred);
}

}  // namespace win
