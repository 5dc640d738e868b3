// CRT-style and Win32-style file functions on Windows paths (mapped by paths.h).
// The read-only attribute is a file without owner write permission; it is honoured
// even when the process runs as root, as Windows would.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/win32/find.h"
#include "platform/win32/paths.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/types.h"

namespace win {

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// CRT attribute bits (_wfinddata64i32_t::attrib).
constexpr unsigned _A_NORMAL = 0x00;
constexpr unsigned _A_RDONLY = 0x01;
constexpr unsigned _A_HIDDEN = 0x02;
constexpr unsigned _A_SYSTEM = 0x04;
constexpr unsigned _A_SUBDIR = 0x10;
constexpr unsigned _A_ARCH = 0x20;

// Opens a file. Modes: "r", "w", "a" with optional "+" and "b"/"t" ("rb", "wb+",
// "ab+", "a+", ...). Returns 0 or an errno value (ENOENT, EACCES, EINVAL, ...);
// *file is null on failure. Opening a folder fails with EACCES.
errno_t _wfopen_s(FILE** file, const wchar_t* path, const wchar_t* mode);
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);

// mode 0 existence, 2 write, 4 read, 6 both. 0 or an errno value.
errno_t _waccess_s(const wchar_t* path, int mode);
int _waccess(const wchar_t* path, int mode);

// One level; 0, or -1 with errno (EEXIST, ENOENT).
int _wmkdir(const wchar_t* path);
int _wrmdir(const wchar_t* path);
int _wremove(const wchar_t* path);
int _wrename(const wchar_t* from, const wchar_t* to);

BOOL CreateDirectoryW(LPCWSTR path, const void* securityAttributes);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL DeleteFileW(LPCWSTR path);
// Copies contents, permissions and the last-write time. The copy goes to a
// temporary file next to the destination first, so a failed copy never leaves a
// half-written destination.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR newFile, BOOL failIfExists);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR newFile);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newFile, DWORD flags);

DWORD GetFileAttributesW(LPCWSTR path);
// Only FILE_ATTRIBUTE_READONLY has an effect; the other bits are accepted.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

// Whether path, its links followed, is a regular file (or a folder) that the
// process's own user owns: what a write through a link may replace or put a file in.
bool IsOwnRegularFile(LPCWSTR path);
bool IsOwnFolder(LPCWSTR path);
// Gives the file to the owner, group and permission bits of the file from (links
// followed), as far as the process may: the owner only as root, the group one of
// the user's. A file written in another's place keeps who may read it. FALSE when
// from cannot be reached or the permission bits could not be set.
BOOL CopyFileOwnerAndMode(LPCWSTR from, LPCWSTR to);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, void* info);
// Sets the last-access and last-write times of a file (null leaves one unchanged).
BOOL SetFileTimesW(LPCWSTR path, const FILETIME* lastAccess, const FILETIME* lastWrite);

// FILETIME <-> seconds since 1970 (UTC) and 100 ns units.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0);
std::int64_t UnixFromFileTime(const FILETIME& ft);
// A FILETIME as utimensat takes it; null leaves that time unchanged (UTIME_OMIT).
struct timespec TimespecFromFileTime(const FILETIME* ft);

}  // namespace win
