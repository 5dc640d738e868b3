/*
 * Builds Win32-style threads, waits, mutexes, events and child-process handles on std::thread, one
 * process-wide mutex and one condition variable. Calls turn a HANDLE into a shared object through
 * the handle table, change its state under WaitMutex and then notify WaitCv, so that blocked waits
 * test their condition again. WaitForMultipleObjects is the other half: it asks its objects
 * IsSignaled and, once satisfied, calls Acquire before giving up the lock. A stop request takes
 * the same path, as TerminateThread only sets a flag and wakes the waits. Critical sections stand
 * apart as plain recursive mutexes.
 */
#include "platform/win32/threads.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/ipc.h"
#include "platform/win32/thread_state.h"
#include "platform/win32/window_model.h"

namespace win {

namespace {

// Every waitable object changes state under this one lock and wakes every waiter;
// the program waits on few objects at a time, so one lock is simplest and safe.
std::mutex& WaitMutex() {
    // Allocated once and never freed, so a detached thread can still lock it while static objects
    // are being destroyed at process exit.
    static std::mutex* m = new std::mutex;
    return *m;
}
std::condition_variable& WaitCv() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

// Starts at 1 because 0 is taken: it means "no id yet" in t_threadId and "no owner" in
// MutexObject.
std::atomic<DWORD> g_nextThreadId{1};

// start, param and id are set before the thread exists and then only read, so they need no lock.
// suspendCount, finished and exitCode belong to WaitMutex once it runs. stopRequested is atomic
// because ThreadStopRequested may read it without that lock.
class ThreadObject : public KernelObject {
public:
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID param = nullptr;
    DWORD id = 0;
    int suspendCount = 0;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    std::atomic<bool> stopRequested{false};

    bool IsSignaled(DWORD) const override { return finished; }
    void Acquire(DWORD) override {}
};

// owner is 0 exactly when count is 0. An owner that waits again passes IsSignaled and raises count
// to 2, and then needs two ReleaseMutex calls before another thread can get in.
class MutexObject : public KernelObject {
public:
    DWORD owner = 0;
    int count = 0;
    std::unique_ptr<NamedMutexHold> hold;  // the name's lock file, for named mutexes
    std::wstring name;

    bool IsSignaled(DWORD waiter) const override { return owner == 0 || owner == waiter; }
    void Acquire(DWORD waiter) override {
        owner = waiter;
        ++count;
    }
};

class EventObject : public KernelObject {
public:
    bool manualReset = false;
    bool signaled = false;
    bool IsSignaled(DWORD) const override { return signaled; }
    void Acquire(DWORD) override {
        // Runs under the lock of the wait that saw the signal, so one SetEvent lets one waiter
        // through an auto-reset event although notify_all wakes them all.
        if (!manualReset) signaled = false;
    }
};

class ProcessObject : public KernelObject {
public:
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    bool IsSignaled(DWORD) const override { return ended; }
    void Acquire(DWORD) override {}
};

// The cast gives null for a handle to another kind of object, so a thread handle given to
// GetExitCodeProcess fails instead of being misread.
std::shared_ptr<ProcessObject> ProcessFromHandle(HANDLE h) {
    return std::dynamic_pointer_cast<ProcessObject>(HandleObject(h));
}

// The id is trivially destructible, so it stays readable while other
// thread-local objects are destroyed at the thread's end.
thread_local DWORD t_threadId = 0;
thread_local std::shared_ptr<ThreadObject> t_self;  // set for threads made by CreateThread

std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE h) {
    return std::dynamic_pointer_cast<ThreadObject>(HandleObject(h));
}

// Named mutexes of this process, so a second create of a name gives the same object.
std::mutex g_namedMutex;
// Weak, so the map keeps no mutex alive. Once the last handle or waiter lets go, lock() gives null
// and CreateMutexW makes a new object for the name.
std::map<std::wstring, std::weak_ptr<MutexObject>> g_named;

}  // namespace

DWORD GetCurrentThreadId() {
    // Threads made by CreateThread arrive here with their id already set; another thread takes its
    // number on its first call.
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto obj = std::make_shared<ThreadObject>();
    obj->start = start;
    obj->param = param;
    // Taken here and not in the new thread, so that the id is known even while the thread is
    // suspended.
    obj->id = g_nextThreadId.fetch_add(1);
    obj->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = AddHandle(obj);
    try {
        // The lambda holds its own reference, so the object outlives a caller that closes the
        // handle while the thread runs.
        std::thread([obj] {
            t_threadId = obj->id;
            t_self = obj;
            {
                // A suspended thread does exist, but is parked here until ResumeThread or
                // TerminateThread brings the count to 0.
                std::unique_lock<std::mutex> lock(WaitMutex());
                WaitCv().wait(lock, [&] { return obj->suspendCount == 0; });
            }
            DWORD code = obj->start(obj->param);
            // Windows and queues of this thread end with it, before waiters wake.
            detail::EndThreadState();
            {
                // Both fields change under one lock, so a waiter that sees finished also finds the
                // final exit code.
                std::lock_guard<std::mutex> lock(WaitMutex());
                obj->exitCode = code;
                obj->finished = true;
            }
            WaitCv().notify_all();
            t_self.reset();
        }).detach();
    } catch (const std::exception&) {
        // std::thread throws when the system can start no more threads. The error is set after
        // CloseHandle so that the close cannot overwrite it.
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The thread may be running already, so its function must not count on *threadId being filled
    // in; GetCurrentThreadId gives it the same value.
    if (threadId) *threadId = obj->id;
    return handle;
}

DWORD ResumeThread(HANDLE thread) {
    auto obj = ThreadFromHandle(thread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // A thread made with CREATE_SUSPENDED gives 1 and starts; a second call gives 0 and
        // changes nothing.
        previous = static_cast<DWORD>(obj->suspendCount);
        if (obj->suspendCount > 0) --obj->suspendCount;
    }
    WaitCv().notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto obj = ThreadFromHandle(thread);
    if (!obj || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // STILL_ACTIVE is the plain number 259, so a thread function that returns 259 looks unfinished
    // here; a wait on the handle tells the two apart.
    std::lock_guard<std::mutex> lock(WaitMutex());
    *exitCode = obj->finished ? obj->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto obj = ProcessFromHandle(process);
    if (!obj || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(WaitMutex());
    *exitCode = obj->ended ? obj->exitCode : STILL_ACTIVE;
    return TRUE;
}

namespace detail {

HANDLE NewProcessHandle() { return AddHandle(std::make_shared<ProcessObject>()); }

// Does nothing when the handle leads to no process object.
void ProcessEnded(HANDLE process, DWORD exitCode) {
    auto obj = ProcessFromHandle(process);
    if (!obj) return;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        obj->ended = true;
        obj->exitCode = exitCode;
    }
    WaitCv().notify_all();
}

}  // namespace detail

DWORD GetThreadId(HANDLE thread) {
    auto obj = ThreadFromHandle(thread);
    return obj ? obj->id : 0;
}

BOOL TerminateThread(HANDLE thread, DWORD) {
    auto obj = ThreadFromHandle(thread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Set before WaitMutex is taken: a waiter holding the lock either sees the flag in its test or
    // is already blocked when the notify comes, so the wake-up is not lost.
    obj->stopRequested = true;
    {
        // A suspended thread that is told to stop still runs to its end.
        std::lock_guard<std::mutex> lock(WaitMutex());
        obj->suspendCount = 0;
    }
    WaitCv().notify_all();
    return TRUE;
}

bool ThreadStopRequested() { return t_self && t_self->stopRequested.load(); }

bool SleepUntilUnlessStopped(std::uint64_t deadlineMs) {
    // A test's clock that moves by itself goes on to the deadline, as its sleeps do.
    Clock& clock = CurrentClock();
    if (clock.IsManual()) static_cast<ManualClock&>(clock).AutoAdvanceTo(deadlineMs);
    // TerminateThread wakes the waits, so a stop is seen at once.
    std::unique_lock<std::mutex> lock(WaitMutex());
    // The condition waited for is the stop, so a true result means "stopped early" and is turned
    // round for the caller.
    return !ClockWaitUntil(lock, WaitCv(), deadlineMs, [] { return ThreadStopRequested(); });
}

BOOL SetThreadPriority(HANDLE, int) { return TRUE; }
BOOL SetPriorityClass(HANDLE, DWORD) { return TRUE; }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive if another thread closes a handle during the wait.
    std::vector<std::shared_ptr<KernelObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto obj = HandleObject(handles[i]);
        if (!obj) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(obj));
    }
    DWORD me = GetCurrentThreadId();
    DWORD which = WAIT_TIMEOUT;
    // Only tests and takes nothing, since a wait for all must not hold one object while another is
    // still missing. In a wait for any the lowest index wins: with handles 1 and 2 of three
    // signalled, which becomes WAIT_OBJECT_0 + 1.
    auto ready = [&] {
        if (waitAll) {
            for (auto& o : objects)
                if (!o->IsSignaled(me)) return false;
            which = WAIT_OBJECT_0;
            return true;
        }
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->IsSignaled(me)) {
                which = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(WaitMutex());
    bool ok;
    if (milliseconds == INFINITE) {
        // Given ready alone, so a stop request does not satisfy an unlimited wait.
        detail::WaitNoLimit(lock, WaitCv(), ready);
        ok = true;
    } else {
        // A thread told to stop has its bounded waits end at once, so that it gets
        // to its next check of the request instead of sitting the wait out.
        bool stopped = false;
        // The test may run many times, so stopped is cleared on each pass. ready comes first: an
        // object that is signalled wins over a stop request.
        ok = ClockWaitUntil(lock, WaitCv(), ClockNowMs() + milliseconds, [&] {
            stopped = false;
            if (ready()) return true;
            stopped = ThreadStopRequested();
            return stopped;
        });
        // A stop also makes the test true, but no object was obtained, so it is reported as a
        // timeout.
        if (stopped) ok = false;
    }
    if (!ok) return WAIT_TIMEOUT;
    // Still under the lock of the successful test, so no other waiter can take an object in
    // between. A mutex listed twice in a wait for all is acquired twice and needs two releases.
    if (waitAll) {
        for (auto& o : objects) o->Acquire(me);
    } else {
        objects[which - WAIT_OBJECT_0]->Acquire(me);
    }
    return which;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    std::shared_ptr<MutexObject> obj;
    bool existed = false;
    if (name && *name) {
        // Held over both lookup and creation, so two threads asking for one name cannot each make
        // an object.
        std::lock_guard<std::mutex> lock(g_namedMutex);
        obj = g_named[name].lock();
        if (obj) {
            existed = true;
        } else {
            obj = std::make_shared<MutexObject>();
            obj->name = name;
            obj->hold = HoldNamedMutex(name, &existed);
            // The last error tells why (HoldNamedMutex set it).
            if (!obj->hold) return nullptr;
            g_named[name] = obj;
        }
    } else {
        obj = std::make_shared<MutexObject>();
    }
    // With a name that existed already, initialOwner is ignored and the caller must wait for the
    // mutex to own it.
    if (initialOwner && !existed) {
        std::lock_guard<std::mutex> lock(WaitMutex());
        obj->Acquire(GetCurrentThreadId());
    }
    HANDLE h = AddHandle(obj);
    // Set last, and on plain success too, because callers tell a new mutex from an existing one by
    // this value alone.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto obj = std::dynamic_pointer_cast<MutexObject>(HandleObject(mutex));
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        if (obj->owner != GetCurrentThreadId() || obj->count == 0) {
            SetLastError(288);  // ERROR_NOT_OWNER
            return FALSE;
        }
        // Only the release that matches the first acquire frees the mutex: count 2 goes to 1 and
        // the owner stays.
        if (--obj->count == 0) obj->owner = 0;
    }
    WaitCv().notify_all();
    return TRUE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    auto obj = std::make_shared<EventObject>();
    obj->manualReset = manualReset != FALSE;
    obj->signaled = initialState != FALSE;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(obj);
}

// Setting an event that is already set changes nothing, so two SetEvent calls before a wait count
// as one.
static BOOL SetEventState(HANDLE event, bool state) {
    auto obj = std::dynamic_pointer_cast<EventObject>(HandleObject(event));
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        obj->signaled = state;
    }
    WaitCv().notify_all();
    return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

// The structure owns the mutex made here. Call this once before the first Enter; a second call
// without a Delete would lose the first mutex.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    delete static_cast<std::recursive_mutex*>(cs->impl);
    // Cleared so that a second Delete is harmless. Enter, TryEnter and Leave do not check for null
    // and need an initialised section.
    cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    // Also succeeds for the thread that already holds the section; each success needs its own
    // Leave.
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

}  // namespace win
