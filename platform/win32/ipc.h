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
#pragma once

#include <memory>
#include <string>

#include "platform/win32/messages.h"

namespace win {

// The runtime folder (made on first use); empty when it cannot be made safely.
std::string RuntimeFolder();
// The session's folder below it, for the display this process shows on (made on
// first use); empty when it cannot be made safely.
std::string SessionFolder();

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
// Top-level window of another process of this user with that class (and title
// when given); returns the remote window's id and the peer's process id, or 0.
std::uintptr_t FindRemoteWindow(const std::wstring& className, const std::wstring* title, int* pid);
// Sends WM_COPYDATA to a window of another process and waits for its answer.
// False when the peer is gone.
bool SendRemoteCopyData(int pid, std::uintptr_t remoteHwnd, std::uintptr_t senderHwnd,
                        const COPYDATASTRUCT& data, LRESULT* result);
// Whether the peer still has that window.
bool RemoteWindowExists(int pid, std::uintptr_t remoteHwnd);

}  // namespace ipc
}  // namespace win
