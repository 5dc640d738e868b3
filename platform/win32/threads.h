// Threads, waits, critical sections, mutexes and events. Kernel objects are
// reached through HANDLE values of the handle table (handles.h); waits with a
// time limit count on the injectable clock.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace win {

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// The thread gets a non-zero id at once; with CREATE_SUSPENDED it runs only after
// ResumeThread. The handle is signalled when the thread function has returned.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags, LPDWORD threadId);
// Returns the previous suspend count, or (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetThreadId(HANDLE thread);
// A child process started through this layer (ShellExecuteExW): its handle is
// signalled when the process has ended; until then its exit code is STILL_ACTIVE.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
namespace detail {
// A handle for a child process just started; ProcessEnded records its end.
HANDLE NewProcessHandle();
void ProcessEnded(HANDLE process, DWORD exitCode);
}  // namespace detail
// Non-zero and stable for the calling thread; also for threads not made by
// CreateThread. Ids are never reused in a run.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// POSIX gives no safe way to kill a thread: this asks the thread to stop (see
// ThreadStopRequested), lets it run on to its end, and returns at once. The
// exit code is what the thread function returns.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
// True once TerminateThread was called for the calling thread; long-running
// workers check it and end.
bool ThreadStopRequested();
// Blocks the calling thread until the clock reaches deadlineMs (a ClockNowMs
// value), or less once the thread is asked to stop; true when the time came. The
// deadline is on the clock itself, so a test's clock moved after the caller read
// it is not overslept.
bool SleepUntilUnlessStopped(std::uint64_t deadlineMs);

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
// Priorities are accepted and have no effect.
BOOL SetThreadPriority(HANDLE thread, int priority);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();

// Waits. A thread handle is signalled at the thread's end; an event while set
// (an auto-reset event is reset by the wait that sees it); a mutex while it is
// free or owned by the waiter (the wait then owns it once more).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Mutexes are recursive. A named mutex also exists for other processes of this
// user (ipc.h): when it did already, the handle is still given and GetLastError
// answers ERROR_ALREADY_EXISTS.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Critical sections are recursive.
struct CRITICAL_SECTION {
    void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

}  // namespace win
