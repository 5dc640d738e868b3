/*
 * Offers CRT-style and Win32-style file calls on top of POSIX ones. Paths are mapped first: by
 * ToLinuxPathExact where a name is created, replaced or removed, by ToLinuxPath where an existing
 * file is read or its attributes or times change. The Win32 functions report through the last
 * error, the CRT ones through errno values; _wremove and _wrename call the Win32 side and
 * translate back. Copies and moves between file systems share CopyContents. Read-only follows the
 * owner's write bit throughout.
 */
#include "platform/win32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/win32/error.h"
#include "platform/win32/file_info.h"

namespace win {

namespace {

constexpr std::int64_t kEpochDiff = 11644473600LL;  // seconds from 1601 to 1970

// NotFoundErrorFor calls stat and may change errno, so the value is passed in rather than read
// here.
DWORD ErrorFor(int err, const std::string& path) {
    if (err == ENOENT || err == ENOTDIR) return NotFoundErrorFor(path);
    return ErrorFromErrno(err);
}

// Returns bool, which also converts to FALSE in the functions that return BOOL.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Parses a CRT mode into open(2) flags; false for a mode the CRT would reject.
bool ParseMode(const wchar_t* mode, int& flags, bool& writes) {
    if (!mode || !*mode) return false;
    int access;
    switch (mode[0]) {
    case L'r': access = 0; flags = 0; break;
    case L'w': access = 1; flags = O_CREAT | O_TRUNC; break;
    case L'a': access = 1; flags = O_CREAT | O_APPEND; break;
    default: return false;
    }
    bool plus = false;
    // The plus may stand anywhere among the modifiers: "r+b" and "rb+" both end as O_RDWR. The
    // other accepted letters change nothing.
    for (const wchar_t* p = mode + 1; *p; ++p) {
        if (*p == L'+') plus = true;
        else if (*p == L'b' || *p == L't' || *p == L'N' || *p == L'S' || *p == L'R' || *p == L'D' || *p == L'T') continue;
        else if (*p == L',') break;  // ",ccs=..." is not supported: text is converted by the callers
        else return false;
    }
    if (plus) flags |= O_RDWR;
    else flags |= access == 0 ? O_RDONLY : O_WRONLY;
    // "r+" counts as writing too, so _wfopen_s maps its path exactly and refuses a read-only file.
    writes = plus || access == 1;
    return true;
}

// The fdopen mode has to agree with the access of the descriptor. O_RDONLY is 0 on Linux, so the
// access is compared under O_ACCMODE rather than tested as a bit.
const char* StdioMode(int flags) {
    bool app = flags & O_APPEND;
    if ((flags & O_ACCMODE) == O_RDONLY) return "r";
    if ((flags & O_ACCMODE) == O_WRONLY) return app ? "a" : "w";
    if (app) return "a+";
    return (flags & O_TRUNC) ? "w+" : "r+";
}

// Writes the copy to a temporary file and renames it over the target, so the target holds either
// its old content or the complete new one. error is set only when the result is false.
bool CopyContents(const std::string& from, const std::string& to, DWORD& error) {
    struct stat st;
    // O_NONBLOCK matters only for the open; it is cleared below before the first read.
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0 || fstat(in, &st) != 0) {
        error = ErrorFor(errno, from);
        if (in >= 0) close(in);
        return false;
    }
    // Only a regular file is copied: a named pipe would be waited on for good.
    if (!S_ISREG(st.st_mode) || fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(in);
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    // Placed beside the target, so the rename stays within one file system. mkostemp writes the
    // chosen name back into tmp, which the rename and the unlink need.
    std::string tmp = to + ".kelo-copy-XXXXXX";
    int out = mkostemp(&tmp[0], O_CLOEXEC);
    if (out < 0) {
        error = ErrorFor(errno, to);
        close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = ERROR_READ_FAULT;
            ok = false;
            break;
        }
        if (n == 0) break;
        // write may take fewer bytes than given, so the rest of the chunk is sent again from done.
        // The break on an error leaves only this inner loop, hence the test of ok after it.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (ok) {
        // mkostemp creates the file for its owner alone, so the source's mode is applied here. The
        // times come after the last write, which would change them. A failure of either is ignored
        // and the copy still counts.
        fchmod(out, st.st_mode & 07777);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    // close can report a delayed write error, so it is checked before the rename. An earlier error
    // is not overwritten.
    if (close(out) != 0 && ok) {
        error = ERROR_WRITE_FAULT;
        ok = false;
    }
    close(in);
    if (ok && rename(tmp.c_str(), to.c_str()) != 0) {
        error = ErrorFor(errno, to);
        ok = false;
    }
    if (!ok) unlink(tmp.c_str());
    return ok;
}

}  // namespace

errno_t _wfopen_s(FILE** file, const wchar_t* path, const wchar_t* mode) {
    if (!file) return EINVAL;
    *file = nullptr;
    int flags = 0;
    bool writes = false;
    if (!path || !*path || !ParseMode(mode, flags, writes)) return EINVAL;
    std::string p = writes ? ToLinuxPathExact(path) : ToLinuxPath(path);
    if (p.empty()) return ENOENT;
    struct stat st;
    // Applies the read-only rule even to a process that the system would let write. A missing file
    // is left to the open, which creates it or reports the error.
    if (stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EACCES;
        if (writes && !(st.st_mode & S_IWUSR)) return EACCES;
    }
    // Opened without waiting, and a named pipe or a socket is refused: put at a
    // file's name, it would hold the caller in the open or in its first read,
    // where Windows has no such files. Devices open, as Windows' own do.
    int fd = open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        // ENXIO is what a non-blocking open for writing gives on a named pipe without a reader,
        // and what opening a socket gives; both count as refused.
        int e = errno == ENXIO ? EACCES : errno;
        SetLastError(e == EACCES ? ERROR_ACCESS_DENIED : ErrorFor(e, p));
        return e;
    }
    // The kind is checked again on the descriptor, because the name may lead elsewhere since the
    // stat. Clearing O_NONBLOCK lets later reads of a device wait as usual.
    if (fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return EACCES;
    }
    FILE* f = fdopen(fd, StdioMode(flags));
    if (!f) {
        // fdopen takes over the descriptor only on success, so it is closed here, after errno is
        // saved.
        int e = errno;
        close(fd);
        return e;
    }
    *file = f;
    return 0;
}

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
    FILE* f = nullptr;
    errno_t e = _wfopen_s(&f, path, mode);
    if (e != 0) errno = e;
    return f;
}

errno_t _waccess_s(const wchar_t* path, int mode) {
    // Bit 2 asks for writing, bit 4 for reading, and 0 only whether the path exists; a mode such
    // as 1 or 8 is rejected.
    if (!path || (mode & ~6) != 0) return EINVAL;
    std::string p = ToLinuxPath(path);
    struct stat st;
    if (p.empty() || stat(p.c_str(), &st) != 0) return ENOENT;
    if ((mode & 2) && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) return EACCES;
    int how = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
    // access adds what the mode bit cannot show, such as a read-only mount or a file of another
    // user. Mode 0 skips it, since stat has already found the path.
    if (how && access(p.c_str(), how) != 0) return EACCES;
    return 0;
}

int _waccess(const wchar_t* path, int mode) {
    errno_t e = _waccess_s(path, mode);
    if (e == 0) return 0;
    errno = e;
    return -1;
}

int _wmkdir(const wchar_t* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string p = ToLinuxPathExact(path);
    if (p.empty()) {
        errno = ENOENT;
        return -1;
    }
    return mkdir(p.c_str(), 0777);
}

int _wrmdir(const wchar_t* path) {
    std::string p = path ? ToLinuxPathExact(path) : std::string();
    if (p.empty()) {
        errno = ENOENT;
        return -1;
    }
    return rmdir(p.c_str());
}

int _wremove(const wchar_t* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    if (DeleteFileW(path)) return 0;
    DWORD e = GetLastError();
    // Everything but a refusal becomes ENOENT, whatever the last error says in detail.
    errno = e == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return -1;
}

int _wrename(const wchar_t* from, const wchar_t* to) {
    if (MoveFileW(from, to)) return 0;
    DWORD e = GetLastError();
    // An existing target gives EACCES, since MoveFileW does not ask for replacement.
    errno = e == ERROR_ALREADY_EXISTS ? EACCES : (e == ERROR_ACCESS_DENIED ? EACCES : ENOENT);
    return -1;
}

BOOL CreateDirectoryW(LPCWSTR path, const void*) {
    if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
    std::string p = ToLinuxPathExact(path);
    if (p.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(p.c_str(), 0777) != 0) {
        int e = errno;
        // When a folder is created, ENOENT can only concern the way to it, so there is no need to
        // examine the parent as ErrorFor does.
        return Fail(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e));
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    std::string p = path ? ToLinuxPathExact(path) : std::string();
    if (p.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    // lstat looks at the name itself, so a link to a folder is refused here. A missing path goes
    // on to rmdir for its error.
    if (lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (rmdir(p.c_str()) != 0) return Fail(ErrorFor(errno, p));
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    std::string p = path ? ToLinuxPathExact(path) : std::string();
    if (p.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return Fail(ErrorFor(errno, p));
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // unlink asks for write permission on the folder, not on the file, so the Windows rule is
    // applied by hand: a 0444 file is refused. A link's own mode says nothing about its target and
    // is not tested.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(p.c_str()) != 0) return Fail(ErrorFor(errno, p));
    return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR newFile, BOOL failIfExists) {
    if (!existing || !newFile) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = ToLinuxPath(existing);
    std::string to = ToLinuxPathExact(newFile);
    if (from.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return Fail(ErrorFor(errno, from));
    struct stat dst;
    if (stat(to.c_str(), &dst) == 0) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        // Both stats follow links, so this also catches a target that is a link to the source or
        // another hard link of it.
        if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return Fail(ERROR_SHARING_VIOLATION);
    }
    DWORD error = ERROR_SUCCESS;
    if (!CopyContents(from, to, error)) return Fail(error);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newFile, DWORD flags) {
    if (!existing || !newFile) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = ToLinuxPathExact(existing);
    std::string to = ToLinuxPathExact(newFile);
    if (from.empty() || to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    // lstat, because a rename moves a link itself and not what it points to.
    if (lstat(from.c_str(), &st) != 0) return Fail(ErrorFor(errno, from));
    struct stat dst;
    if (lstat(to.c_str(), &dst) == 0) {
        // Two names of one file need no permission to replace; rename then succeeds without doing
        // anything.
        bool same = dst.st_dev == st.st_dev && dst.st_ino == st.st_ino;
        if (!same) {
            if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
            if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        }
    }
    if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
    int e = errno;
    // rename cannot cross file systems, so a file is copied and then removed if the caller allows
    // it. A folder ends with ERROR_NOT_SAME_DEVICE.
    if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
        DWORD error = ERROR_SUCCESS;
        if (!CopyContents(from, to, error)) return Fail(error);
        // The source goes only once the copy is in place; a failure here leaves both files.
        if (unlink(from.c_str()) != 0) return Fail(ErrorFor(errno, from));
        return TRUE;
    }
    return Fail(e == EXDEV ? ERROR_NOT_SAME_DEVICE : ErrorFor(e, to));
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR newFile) { return MoveFileExW(existing, newFile, MOVEFILE_COPY_ALLOWED); }

DWORD GetFileAttributesW(LPCWSTR path) {
    std::string p = path ? ToLinuxPath(path) : std::string();
    FileInfo info;
    if (!StatLinuxPath(p, info)) {
        // StatLinuxPath returns false for an empty path without setting errno, so that case is
        // told apart first.
        SetLastError(p.empty() ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, p));
        return INVALID_FILE_ATTRIBUTES;
    }
    return info.attributes;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    std::string p = path ? ToLinuxPath(path) : std::string();
    struct stat st;
    if (p.empty() || stat(p.c_str(), &st) != 0) return Fail(p.empty() ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, p));
    // Folders report success and stay unchanged.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Read-only takes all three write bits, but its removal gives back only the owner's: 0664
    // becomes 0444, then 0644. Other attributes have no effect.
    if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    if (chmod(p.c_str(), mode) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

namespace {

// Links are followed, so the target's kind and owner decide. The owner is compared with the
// effective user, and a path that cannot be reached gives false.
bool IsOwn(LPCWSTR path, mode_t kind) {
    const std::string p = path ? ToLinuxPath(path) : std::string();
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind && st.st_uid == geteuid();
}

}  // namespace

bool IsOwnRegularFile(LPCWSTR path) { return IsOwn(path, S_IFREG); }

bool IsOwnFolder(LPCWSTR path) { return IsOwn(path, S_IFDIR); }

BOOL CopyFileOwnerAndMode(LPCWSTR from, LPCWSTR to) {
    const std::string source = from ? ToLinuxPath(from) : std::string();
    const std::string target = to ? ToLinuxPathExact(to) : std::string();
    if (source.empty() || target.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return Fail(ErrorFor(errno, source));
    // Owner first: a change of owner may clear the set-id bits the mode then gives.
    struct stat now;
    if (stat(target.c_str(), &now) != 0) return Fail(ErrorFor(errno, target));
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid) {
        // An ordinary user may not give a file away but may set a group they belong to, so a
        // refused change is tried again for the group alone, with -1 leaving the owner as it is. A
        // failure of that too is ignored.
        if (chown(target.c_str(), st.st_uid, st.st_gid) != 0 && now.st_gid != st.st_gid)
            (void)!chown(target.c_str(), static_cast<uid_t>(-1), st.st_gid);
    }
    if (chmod(target.c_str(), st.st_mode & 07777) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

struct timespec TimespecFromFileTime(const FILETIME* ft) {
    struct timespec ts;
    if (!ft) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    std::uint64_t v = (static_cast<std::uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    // A FILETIME counts units of 100 ns since 1601. For 116444736000000005 the division gives
    // 11644473600 seconds and a rest of 5, so tv_sec is 0 and tv_nsec 500. The subtraction is
    // signed, because times before 1970 are negative.
    ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(v / 10000000ULL) - kEpochDiff);
    ts.tv_nsec = static_cast<long>((v % 10000000ULL) * 100);
    return ts;
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    // The reverse: 1 s and 250 ns give 116444736010000002, the odd 50 ns being lost. Seconds must
    // not lie before 1601, or the unsigned value wraps.
    std::uint64_t v = static_cast<std::uint64_t>((seconds + kEpochDiff) * 10000000LL + nanoseconds / 100);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

std::int64_t UnixFromFileTime(const FILETIME& ft) {
    std::uint64_t v = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // The fraction is cut off before the shift to 1970, so times round down: half a second before
    // 1970 gives -1.
    return static_cast<std::int64_t>(v / 10000000ULL) - kEpochDiff;
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, void* out) {
    if (level != GetFileExInfoStandard || !out) return Fail(ERROR_INVALID_PARAMETER);
    std::string p = path ? ToLinuxPath(path) : std::string();
    FileInfo info;
    if (!StatLinuxPath(p, info)) return Fail(p.empty() ? ERROR_PATH_NOT_FOUND : ErrorFor(errno, p));
    // out is untyped, so the caller must pass a WIN32_FILE_ATTRIBUTE_DATA; the level check above
    // admits no other layout.
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(out);
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = FileTimeFromUnix(info.createSec, info.createNsec);
    data->ftLastAccessTime = FileTimeFromUnix(info.accessSec, info.accessNsec);
    data->ftLastWriteTime = FileTimeFromUnix(info.writeSec, info.writeNsec);
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL SetFileTimesW(LPCWSTR path, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    std::string p = path ? ToLinuxPath(path) : std::string();
    if (p.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct timespec times[2] = {TimespecFromFileTime(lastAccess), TimespecFromFileTime(lastWrite)};
    // With flags of 0 a link is followed and its target gets the times.
    if (utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) return Fail(ErrorFor(errno, p));
    return TRUE;
}

}  // namespace win
