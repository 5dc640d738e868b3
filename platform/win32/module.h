// The running program's own file (GetModuleFileNameW), in Windows form.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace win {

// The module handle of the program itself (never null); other names give null.
HMODULE GetModuleHandleW(LPCWSTR name);

// The program's path (/proc/self/exe mapped by ToWindowsPathOfFile, or the override).
// As on Windows: the length copied without the NUL; when the buffer is too small
// the text is cut to size - 1 characters, the result is size and GetLastError is
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Tests (and tools that run on behalf of an installed program) may set the path
// the program believes it has: a Windows path or a Linux path. Empty removes it.
void SetModuleFileNameOverride(const std::wstring& path);

}  // namespace win
