/*
 * Tells whether a process holds a named mutex, and can join the holders, by means of flock. The
 * kernel drops a lock when its last descriptor closes, so a process that dies leaves the files
 * behind but no hold.
 */
#include "platform/win32/mutex_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/session_folder.h"
#include "platform/win32/text.h"

namespace win {

namespace {

int OpenLockFile(const std::string& path) {
    // O_CLOEXEC keeps a program started later from inheriting the descriptor, and the hold with
    // it.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string MutexFilesBase(const std::string& folder, const std::wstring& name) {
    std::string utf8;
    if (!WideToMultiByte(CP_UTF8, name, utf8)) utf8.clear();
    static const char hex[] = "0123456789abcdef";
    std::string key;
    // Hex keeps a slash in the name from splitting the path: "a/b" becomes "612f62".
    for (unsigned char c : utf8) {
        key += hex[c >> 4];
        key += hex[c & 15];
    }
    if (key.size() > 200) key.resize(200);  // file names stay short; the tail still differs rarely
    return folder + "/mutex-" + key;
}

bool QueryMutexFiles(const std::string& base, bool* held, int* kept, std::string* failedPath) {
    auto fail = [failedPath](const std::string& path) {
        if (failedPath) *failedPath = path;
        return false;
    };
    const int guard = OpenLockFile(base + ".guard");
    if (guard < 0) return fail(base + ".guard");
    while (flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }
    const int fd = OpenLockFile(base + ".lock");
    if (fd < 0) {
        // close may change errno, which the caller reads for the reason.
        const int err = errno;
        close(guard);
        errno = err;
        return fail(base + ".lock");
    }
    // Holders keep a shared lock, so an exclusive one is granted only when there are none.
    const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (held) *held = !alone;
    if (kept) {
        flock(fd, LOCK_SH);
        *kept = fd;
    } else {
        close(fd);
    }
    flock(guard, LOCK_UN);
    close(guard);
    return true;
}

bool NamedMutexHeldInSession(const std::wstring& name) {
    const std::string folder = SessionFolder();
    bool held = false;
    return !folder.empty() && QueryMutexFiles(MutexFilesBase(folder, name), &held, nullptr, nullptr) && held;
}

}  // namespace win
