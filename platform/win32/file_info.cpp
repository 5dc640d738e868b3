/*
 * Reads the metadata of Linux paths and puts it in Win32 terms: attributes, size, times and the
 * fitting not-found error.
 */
#include "platform/win32/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/win32/files.h"

namespace win {

bool StatLinuxPath(const std::string& path, FileInfo& info) {
    struct stat lst;
    if (path.empty() || lstat(path.c_str(), &lst) != 0) return false;
    struct stat st = lst;
    bool link = S_ISLNK(lst.st_mode);
    // lst shows whether the name is a link, st describes the target; a dangling link falls back to
    // its own data.
    if (link && stat(path.c_str(), &st) != 0) st = lst;
    info = FileInfo();
    if (S_ISDIR(st.st_mode)) {
        info.attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        info.attributes = FILE_ATTRIBUTE_ARCHIVE;
        // Only the owner's write bit counts: 0444 is read-only, 0644 is not. Folders never get
        // this attribute.
        if (!(st.st_mode & S_IWUSR)) info.attributes |= FILE_ATTRIBUTE_READONLY;
        info.size = static_cast<std::uint64_t>(st.st_size);
    }
    if (link) info.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    info.accessSec = st.st_atim.tv_sec;
    info.accessNsec = st.st_atim.tv_nsec;
    info.writeSec = st.st_mtim.tv_sec;
    info.writeNsec = st.st_mtim.tv_nsec;
    // Linux keeps the birth time only through statx; the change time is the nearest.
    info.createSec = st.st_ctim.tv_sec;
    info.createNsec = st.st_ctim.tv_nsec;
    struct statx sx;
    // The mask is tested because a file system may keep no birth time, even when the call
    // succeeds.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        info.createSec = sx.stx_btime.tv_sec;
        info.createNsec = sx.stx_btime.tv_nsec;
    }
    return true;
}

bool IsReadOnlyLinuxPath(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

DWORD NotFoundErrorFor(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
    // For "/a/b" the parent is "/a", for "/b" it is "/". Testing the parent is enough, since stat
    // fails if a folder above it is missing.
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace win
