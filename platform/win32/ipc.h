// Between processes of this user's session: named mutexes as flock'd lock files,
// window look-up and WM_COPYDATA over Unix sockets. All three share one scope, the
// session: the runtime folder ($XDG_RUNTIME_DIR/kelo, or /tmp/kelo-<uid> when the
// variable is unset) and, below it, one folder per display. So a second start
// finds exactly the process whose lock it could not take, and processes on
// another display or with another runtime folder never see each other. Where the
// runtime folder cannot be used, the lock files go below the application-data
// folder (kelo-locks, one folder per display) and nothing else is shared. The
// folders are made with mode 0700 and refused when they belong to another user.
// A receiver answers only peers whose socket credentials name this user.
// What needs no window of its own stands apart, for programs that have none: the
// folders (session_folder.h), the lock files (mutex_files.h), the wire
// (ipc_wire.h) and the asking end (ipc_client.h).
#pragma once

#include <memory>
#include <string>

#include "platform/win32/ipc_client.h"
#include "platform/win32/messages.h"
#include "platform/win32/session_folder.h"

namespace win {

// One process's hold on a named mutex: while any process holds one, the name
// exists. Released when the object is destroyed or the process dies.
class NamedMutexHold {
public:
    virtual ~NamedMutexHold() = default;
};
// existed: another hold (in any process) was there already. Null when the lock
// file cannot be made.
std::unique_ptr<NamedMutexHold> HoldNamedMutex(const std::wstring& name, bool* existed);
// Why the last HoldNamedMutex (or CreateMutexW of a name) of this thread failed:
// the path and the system's reason.
std::wstring NamedMutexFailure();

namespace ipc {

// Starts this process's listener (once); called when the first top-level window
// is made, so that other processes can find it.
void EnsureListener();

}  // namespace ipc
}  // namespace win
