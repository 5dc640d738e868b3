// The per-thread "last error" of the Win32-shaped layer.
#pragma once

#include "platform/win32/types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD error);

// Translates a POSIX errno value into the nearest Win32 error number.
DWORD ErrorFromErrno(int err);

}  // namespace win
