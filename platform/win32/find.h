// Wildcard searches of a folder ("*" and "?", matched without regard to case;
// "*.*" matches every name). Only the last component may hold wildcards. Entries
// come in name order (case folded), "." and ".." first (not at a drive's root).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace win {

struct _wfinddata64i32_t {
    unsigned attrib;
    __time64_t time_create;
    __time64_t time_access;
    __time64_t time_write;
    _fsize_t size;
    wchar_t name[260];
};

// -1 (errno ENOENT) when nothing matches; the handle is closed with _findclose.
intptr_t _wfindfirst64i32(const wchar_t* spec, _wfinddata64i32_t* data);
// 0, or -1 (errno ENOENT) when there are no more entries.
int _wfindnext64i32(intptr_t handle, _wfinddata64i32_t* data);
int _findclose(intptr_t handle);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[260];
    WCHAR cAlternateFileName[14];
};

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when
// nothing matches; FindNextFileW fails with ERROR_NO_MORE_FILES at the end.
HANDLE FindFirstFileW(LPCWSTR spec, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

// Whether name matches pattern ("*", "?"), without regard to case.
bool MatchWildcard(const std::wstring& pattern, const std::wstring& name);

}  // namespace win
