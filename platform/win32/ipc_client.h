// The asking end of the session's window sockets (see ipc_wire.h): what a
// process needs to reach another's windows, with no window of its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/messages.h"

namespace win {
namespace ipc {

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
