/*
 * Holds one Win32 error number per thread and maps errno values onto such numbers.
 */
#include "platform/win32/error.h"

#include <cerrno>

namespace win {

namespace {
// Thread-local, so a failure on one thread cannot overwrite the number another is about to read; a
// new thread starts at ERROR_SUCCESS.
thread_local DWORD g_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return g_lastError; }

void SetLastError(DWORD error) { g_lastError = error; }

DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case EIO: return ERROR_GEN_FAILURE;
    // An errno without a case of its own looks the same to callers as EIO.
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace win
