// The table behind HANDLE values: kernel objects (threads, mutexes, events, and
// whatever else a part of this layer registers) shared by reference, so an object
// lives while any handle or waiter still uses it. Handle values are small, never
// reused in a run, and never 0 or INVALID_HANDLE_VALUE.
#pragma once

#include <memory>

#include "platform/win32/types.h"

namespace win {

class KernelObject {
public:
    virtual ~KernelObject();
    // Called with the wait lock held (see handles.h users in threads.cpp).
    virtual bool IsSignaled(DWORD waiterThread) const = 0;
    // The wait on this object succeeded (auto-reset events reset, mutexes are taken).
    virtual void Acquire(DWORD waiterThread) = 0;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> HandleObject(HANDLE handle);

BOOL CloseHandle(HANDLE handle);

constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;
// Within this process only: a second handle to the same object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);

}  // namespace win
