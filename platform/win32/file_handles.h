// Files opened as handles (CreateFileW), closed with CloseHandle.
#pragma once

#include "platform/win32/types.h"

namespace win {

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Share modes, security, flags and the template are accepted and not used. A
// read-only file cannot be opened for writing (ERROR_ACCESS_DENIED), as on
// Windows; CREATE_ALWAYS and OPEN_ALWAYS on an existing file set ERROR_ALREADY_EXISTS.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, const void* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// A new file for writing, with the Unix permission bits mode (0777 at most) less
// the process's umask. It never opens what is already there, a link included:
// ERROR_FILE_EXISTS then.
HANDLE CreateNewFileWithMode(LPCWSTR path, unsigned mode);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD high);
BOOL FlushFileBuffers(HANDLE file);
// Null times stay as they are. The creation time cannot be set on Linux and is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

}  // namespace win
