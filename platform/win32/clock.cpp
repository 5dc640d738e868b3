/*
 * Answers every time query and sleep through one replaceable clock, g_clock, which is either the
 * real clock or a manual one. A manual clock keeps its time, waiter count and deadlines under its
 * own mutex; moving it first wakes its sleepers, then, with that mutex released, calls the
 * listeners through which timed waits elsewhere learn of the move. The Windows-style time
 * functions at the end only convert what the current clock reports.
 */
#include "platform/win32/clock.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <thread>

namespace win {

namespace {

class RealClock : public Clock {
public:
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    std::uint64_t NowMs() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    std::int64_t WallMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(DWORD ms) override {
        if (ms == 0) {
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};

// Listeners: the list has its own lock (taken while a waiter holds its mutex), and
// calls happen under a dispatch lock that a removal waits for, so a listener never
// runs after RemoveClockListener returned.
std::mutex g_listMutex;
std::mutex g_dispatchMutex;
std::map<int, std::function<void()>> g_listeners;
int g_nextListener = 1;

// Works from a copy so that no callback runs under g_listMutex: a callback locks its waiter's
// mutex, while a waiter holding that mutex may be inside AddClockListener wanting the list, and
// the two would deadlock. g_dispatchMutex is not recursive, so a listener must neither move the
// clock nor remove a listener.
void NotifyListeners() {
    std::lock_guard<std::mutex> dispatch(g_dispatchMutex);
    std::map<int, std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> g(g_listMutex);
        copy = g_listeners;
    }
    for (auto& [id, fn] : copy) {
        // An earlier callback or another thread may have let a listener go since the copy was
        // made; checking again skips it.
        bool still;
        {
            std::lock_guard<std::mutex> g(g_listMutex);
            still = g_listeners.count(id) != 0;
        }
        if (still) fn();
    }
}

// std::tm counts years from 1900 and months from 0, so 115 and 2 become 2015 and March (3).
void ToSystemTime(const std::tm& tm, int ms, SYSTEMTIME* out) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

ManualClock::ManualClock(std::uint64_t startMs, std::int64_t wallMs) : now_(startMs), wall_(wallMs) {}

std::uint64_t ManualClock::NowMs() {
    std::lock_guard<std::mutex> g(mutex_);
    return now_;
}

std::int64_t ManualClock::WallMs() {
    std::lock_guard<std::mutex> g(mutex_);
    return wall_;
}

void ManualClock::SleepMs(DWORD ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (autoAdvance_) {
        // Advance locks mutex_ itself, so it must be free by then.
        lock.unlock();
        if (ms > 0) Advance(ms);
        return;
    }
    if (ms == 0) return;
    // At 1000, a sleep of 50 waits for 1050: Advance(30) leaves it blocked at 1030, and a further
    // 20 releases it.
    const std::uint64_t deadline = now_ + ms;
    ++waiters_;
    deadlines_.insert(deadline);
    // Wakes tests blocked in WaitForWaiters or WaitForWaitUntil, which share this condition
    // variable with the sleepers.
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= deadline; });
    // By value, as a timed wait leaves: a wait that shared this deadline may have
    // taken the very entry this sleep put in, so an iterator kept from the insert
    // could name a freed node.
    deadlines_.erase(deadlines_.find(deadline));
    --waiters_;
    changed_.notify_all();
}

void ManualClock::Advance(std::uint64_t ms) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        now_ += ms;
        wall_ += static_cast<std::int64_t>(ms);
        changed_.notify_all();
    }
    // Must come after mutex_ is released: a listener locks its waiter's mutex, and that waiter may
    // hold it while asking NowMs for mutex_.
    NotifyListeners();
}

// Leaves the tick count alone, so no deadline falls due; waiters merely wake and check again.
void ManualClock::SetWallMs(std::int64_t wallMs) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        wall_ = wallMs;
        changed_.notify_all();
    }
    NotifyListeners();
}

// Affects later sleeps only. A thread already blocked in SleepMs stays there until the clock
// moves.
void ManualClock::SetAutoAdvance(bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    autoAdvance_ = on;
}

// The target is a point in time, not an amount, so several threads asking for the same one move
// the clock once. From 1000 to 1250 the wall time also gains 250; a second call for 1250 does
// nothing.
void ManualClock::AutoAdvanceTo(std::uint64_t ms) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!autoAdvance_ || ms <= now_) return;
        wall_ += static_cast<std::int64_t>(ms - now_);
        now_ = ms;
        changed_.notify_all();
    }
    NotifyListeners();
}

int ManualClock::Waiters() {
    std::lock_guard<std::mutex> g(mutex_);
    return waiters_;
}

int ManualClock::DueWaiters() {
    std::lock_guard<std::mutex> g(mutex_);
    return DueLocked();
}

// Call with mutex_ held. upper_bound counts a deadline equal to now as due: at 1000, deadlines
// 900, 1000 and 1200 give 2.
int ManualClock::DueLocked() const {
    return static_cast<int>(std::distance(deadlines_.begin(), deadlines_.upper_bound(now_)));
}

bool ManualClock::WaitForWaiters(int n, int realTimeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A waiter whose time has come is about to run: it is not waiting any more.
    return changed_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] {
        // With three waiters of which one is due, only two count.
        return waiters_ - DueLocked() >= n;
    });
}

bool ManualClock::WaitForWaitUntil(std::uint64_t deadlineMs, int realTimeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                             [&] { return deadlines_.count(deadlineMs) != 0; });
}

// The multiset keeps one entry per waiter, so threads sharing a deadline are counted separately.
void ManualClock::EnterWait(std::uint64_t deadlineMs) {
    std::lock_guard<std::mutex> g(mutex_);
    ++waiters_;
    deadlines_.insert(deadlineMs);
    changed_.notify_all();
}

void ManualClock::LeaveWait(std::uint64_t deadlineMs) {
    std::lock_guard<std::mutex> g(mutex_);
    --waiters_;
    const auto it = deadlines_.find(deadlineMs);
    // Erasing by iterator removes one entry; erasing by value would also drop those of other
    // threads waiting for the same time.
    if (it != deadlines_.end()) deadlines_.erase(it);
    changed_.notify_all();
}

Clock& CurrentClock() { return *g_clock.load(); }

// A wait already in progress keeps using the clock it began with, so that clock must outlive it.
void InstallClock(Clock* clock) { g_clock.store(clock ? clock : &g_realClock); }

ScopedManualClock::ScopedManualClock(std::uint64_t startMs, std::int64_t wallMs) : clock_(startMs, wallMs) {
    InstallClock(&clock_);
}

// Goes back to the real clock, whichever clock was installed before.
ScopedManualClock::~ScopedManualClock() { InstallClock(nullptr); }

// Takes only the list lock, so a waiter may call it while holding its own mutex. A listener added
// during a dispatch is not called in that round.
int AddClockListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> g(g_listMutex);
    int id = g_nextListener++;
    g_listeners.emplace(id, std::move(listener));
    return id;
}

// The caller must not hold a mutex the listener locks, or the wait for the dispatch would never
// end; ClockWaitUntil unlocks first for this reason.
void RemoveClockListener(int id) {
    {
        std::lock_guard<std::mutex> g(g_listMutex);
        g_listeners.erase(id);
    }
    // Waits for a dispatch in progress, which may still be calling this listener.
    std::lock_guard<std::mutex> dispatch(g_dispatchMutex);
}

std::uint64_t ClockNowMs() { return CurrentClock().NowMs(); }

// Wraps to 0 after about 49.7 days of clock time.
DWORD GetTickCount() { return static_cast<DWORD>(CurrentClock().NowMs() & 0xFFFFFFFFu); }

ULONGLONG GetTickCount64() { return CurrentClock().NowMs(); }

DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD ms) { CurrentClock().SleepMs(ms); }

__time64_t _time64(__time64_t* out) {
    std::int64_t ms = CurrentClock().WallMs();
    // Rounds down before 1970 too: -1 ms gives -1 and -1001 ms gives -2, where plain division
    // would give 0 and -1.
    __time64_t t = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (out) *out = t;
    return t;
}

errno_t _localtime64_s(std::tm* out, const __time64_t* t) {
    if (!out || !t || *t < 0) return 22;  // EINVAL
    std::time_t tt = static_cast<std::time_t>(*t);
    if (!localtime_r(&tt, out)) return 22;
    return 0;
}

// Reads the fields as local time, and mktime also normalizes them in place.
__time64_t _mktime64(std::tm* tm) {
    if (!tm) return -1;
    return static_cast<__time64_t>(std::mktime(tm));
}

void GetLocalTime(SYSTEMTIME* out) {
    if (!out) return;
    std::int64_t ms = CurrentClock().WallMs();
    std::time_t tt = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // The seconds go through the calendar conversion and the remainder is passed beside them:
    // 1425719101250 splits into 1425719101 and 250.
    ToSystemTime(tm, static_cast<int>(ms % 1000), out);
}

void GetSystemTime(SYSTEMTIME* out) {
    if (!out) return;
    std::int64_t ms = CurrentClock().WallMs();
    std::time_t tt = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    ToSystemTime(tm, static_cast<int>(ms % 1000), out);
}

}  // namespace win
