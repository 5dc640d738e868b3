/*
 * Gives POSIX file descriptors the shape of Win32 handles. The two creating functions open a
 * descriptor, wrap it in a FileObject and register that with AddHandle; the others turn the handle
 * back into its descriptor through FdOf and work on that. Failures show in the return value, with
 * the reason left in the thread's last error.
 */
#include "platform/win32/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/win32/error.h"
#include "platform/win32/file_info.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace win {

namespace {

// Owns its descriptor: the file is closed when the last shared_ptr to the object goes.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd) : fd_(fd) {}
    ~FileObject() override {
        if (fd_ >= 0) close(fd_);
    }
    bool IsSignaled(DWORD) const override { return true; }
    void Acquire(DWORD) override {}
    int fd() const { return fd_; }

private:
    int fd_;
};

// Gives -1 for a handle whose object is not a file. The reference is dropped on return, so the
// descriptor is good only while something else keeps the object alive.
int FdOf(HANDLE h) {
    auto f = std::dynamic_pointer_cast<FileObject>(HandleObject(h));
    return f ? f->fd() : -1;
}

BOOL Fail(DWORD e) {
    SetLastError(e);
    return FALSE;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, const void*, DWORD disposition, DWORD, HANDLE) {
    const bool onlyReads = disposition == OPEN_EXISTING && !(access & GENERIC_WRITE);
    std::string p = path ? (onlyReads ? ToLinuxPath(path) : ToLinuxPathExact(path)) : std::string();
    if (p.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool wantWrite = access & GENERIC_WRITE;
    int flags = O_CLOEXEC;
    if (wantWrite && (access & GENERIC_READ)) flags |= O_RDWR;
    else if (wantWrite) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    struct stat st;
    // Taken before the open for the checks below, and to tell afterwards whether the file was
    // already there.
    bool exists = stat(p.c_str(), &st) == 0;
    switch (disposition) {
    case CREATE_NEW:
        if (exists) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        // O_EXCL makes the open itself fail if the name has appeared since the stat.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!wantWrite) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // The mode bit is tested here because open would let a privileged process write to a read-only
    // file, and a folder opens without complaint for reading.
    if (exists && (S_ISDIR(st.st_mode) || ((wantWrite || (flags & O_TRUNC)) && !(st.st_mode & S_IWUSR)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_ALWAYS with GENERIC_READ alone arrives as O_RDONLY with O_TRUNC, a pair POSIX leaves
    // undefined, so the access becomes O_RDWR.
    if ((flags & O_TRUNC) && !wantWrite) flags = (flags & ~O_ACCMODE) | O_RDWR;
    int fd = open(p.c_str(), flags, 0666);
    if (fd < 0) {
        int e = errno;
        SetLastError(e == ENOENT || e == ENOTDIR ? NotFoundErrorFor(p) : ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = AddHandle(std::make_shared<FileObject>(fd));
    // The handle is valid either way; the last error is the only sign that the file existed
    // before.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return h;
}

HANDLE CreateNewFileWithMode(LPCWSTR path, unsigned mode) {
    std::string p = path ? ToLinuxPathExact(path) : std::string();
    if (p.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // No stat comes first: O_CREAT with O_EXCL tests and creates in one step. The mask drops
    // set-id and sticky bits, so 04755 becomes 0755.
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode & 0777));
    if (fd < 0) {
        int e = errno;
        // Picked out because ErrorFromErrno would turn EEXIST into ERROR_ALREADY_EXISTS.
        SetLastError(e == EEXIST ? ERROR_FILE_EXISTS
                                 : (e == ENOENT || e == ENOTDIR ? NotFoundErrorFor(p) : ErrorFromErrno(e)));
        return INVALID_HANDLE_VALUE;
    }
    return AddHandle(std::make_shared<FileObject>(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void*) {
    if (read) *read = 0;
    int fd = FdOf(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && toRead) return Fail(ERROR_INVALID_PARAMETER);
    // Only an interrupted read is repeated. A short read is returned as it is, and the end of the
    // file is TRUE with a count of 0.
    ssize_t n;
    do n = ::read(fd, buffer, toRead);
    while (n < 0 && errno == EINTR);
    // FdOf has already found the descriptor, so EBADF means it was not opened for reading.
    if (n < 0) return Fail(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
    if (read) *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void*) {
    if (written) *written = 0;
    int fd = FdOf(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && toWrite) return Fail(ERROR_INVALID_PARAMETER);
    const char* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    // write may take only part: if 4 of 10 bytes went out, the next call starts at p + 4 with 6
    // left. The count so far is reported on failure too.
    while (done < toWrite) {
        ssize_t n = ::write(fd, p + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return Fail(errno == ENOSPC ? ERROR_DISK_FULL : (errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT));
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
    int fd = FdOf(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // A size of 5 GiB, 0x140000000, gives a high half of 1 and a low half of 0x40000000.
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so callers need a cleared last error to
    // tell such a size from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE file) {
    int fd = FdOf(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    if (fsync(fd) != 0) return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    int fd = FdOf(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    // futimens expects the access time first and the modification time second.
    struct timespec times[2] = {TimespecFromFileTime(lastAccess), TimespecFromFileTime(lastWrite)};
    if (futimens(fd, times) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    int fd = FdOf(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
    if (creation) *creation = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    if (lastAccess) *lastAccess = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (lastWrite) *lastWrite = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}

}  // namespace win
