/*
 * Puts new content in place of a file through a temporary neighbour: the caller's function fills
 * it, the handle is closed, and a rename gives it the final name. The variant for bytes in memory
 * only supplies such a function. A failure on the way deletes the temporary file and leaves an
 * error code for the caller.
 */
#include "core/file_replace.h"

#include "platform/win32/error.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace {

// Beside the file, so the rename stays on one file system.
std::wstring TemporaryName(const std::wstring& path) { return path + L".new~"; }

}  // namespace

bool ReplaceFileByRename(const std::wstring& path, unsigned mode, const std::function<bool(win::HANDLE file)>& write) {
    const std::wstring temporary = TemporaryName(path);
    win::HANDLE file = win::CreateNewFileWithMode(temporary.c_str(), mode);
    if (file == win::INVALID_HANDLE_VALUE && win::GetLastError() == win::ERROR_FILE_EXISTS) {
        // Left by a run that ended half-way (or put there): removed, not opened.
        win::DeleteFileW(temporary.c_str());
        // One retry only: a second failure, whatever its cause, ends at the check below.
        file = win::CreateNewFileWithMode(temporary.c_str(), mode);
    }
    if (file == win::INVALID_HANDLE_VALUE) return false;
    const bool written = write(file);
    // Taken before CloseHandle and DeleteFileW, which may put an error of their own over the one
    // write left.
    const win::DWORD writeError = win::GetLastError();
    win::CloseHandle(file);
    bool moved = written && win::MoveFileExW(temporary.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING);
    if (written && !moved && win::GetLastError() == win::ERROR_ACCESS_DENIED) {
        // A read-only file in the way is replaced all the same.
        const win::DWORD old = win::GetFileAttributesW(path.c_str());
        if (old != win::INVALID_FILE_ATTRIBUTES && (old & win::FILE_ATTRIBUTE_DIRECTORY) == 0)
            win::SetFileAttributesW(path.c_str(), old & ~win::FILE_ATTRIBUTE_READONLY);
        moved = win::MoveFileExW(temporary.c_str(), path.c_str(), win::MOVEFILE_REPLACE_EXISTING);
    }
    if (moved) return true;
    const win::DWORD error = written ? win::GetLastError() : writeError;
    win::DeleteFileW(temporary.c_str());
    win::SetLastError(error);
    return false;
}

bool ReplaceFileWithBytes(const std::wstring& path, unsigned mode, const void* bytes, size_t size) {
    return ReplaceFileByRename(path, mode, [&](win::HANDLE file) {
        const char* at = static_cast<const char*>(bytes);
        while (size > 0) {
            // WriteFile takes a 32-bit length, so a large size goes in pieces of at most 1 GiB:
            // 2.5 GiB is written as 1, 1 and 0.5. A size of 0 skips the loop and leaves an empty
            // file.
            const win::DWORD chunk = static_cast<win::DWORD>(size > 0x40000000u ? 0x40000000u : size);
            win::DWORD written = 0;
            if (!win::WriteFile(file, at, chunk, &written, nullptr) || written != chunk) return false;
            at += chunk;
            size -= chunk;
        }
        return true;
    });
}
