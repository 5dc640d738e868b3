/*
 * Removes files and folders relative to open directory descriptors. RemoveLinuxTree opens the
 * folder that holds the last name and hands over to RemoveTreeAt, which recurses with each opened
 * folder as the next parent. HeldFolder instead walks down a list of names with OpenHolder and
 * removes the single entry at its end, so it never empties a folder. Errors come back as errno
 * values and the thread's last error is not set.
 */
#include "platform/win32/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/win32/paths.h"

namespace win {

int RemoveTreeAt(int parentFd, const std::string& name) {
    // The name must be a single component: "a/b" or ".." would take the removal out of the folder
    // parentFd stands for.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
    struct stat st;
    // Without following, a link to a folder is seen as a link and takes the unlink branch below.
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return unlinkat(parentFd, name.c_str(), 0) == 0 ? 0 : errno;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Swapped for a link or a file since it was looked at: that one goes, not
        // what it leads to.
        if (errno == ELOOP || errno == ENOTDIR) return unlinkat(parentFd, name.c_str(), 0) == 0 ? 0 : errno;
        return errno;
    }
    // Device and inode together identify a folder, so equal pairs show that the one opened is the
    // one examined above.
    struct stat opened;
    // Another folder put in its place is not walked.
    if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        close(fd);
        return EBUSY;
    }
    // All names are gathered and the listing closed before anything is removed, so removals cannot
    // disturb readdir, and each level of recursion holds only one descriptor.
    std::vector<std::string> names;
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // fd stays usable for the removals.
    const int listFd = dup(fd);
    if (listFd >= 0) {
        if (DIR* d = fdopendir(listFd)) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        } else {
            close(listFd);
        }
    }
    int first = 0;
    for (const std::string& n : names) {
        const int err = RemoveTreeAt(fd, n);
        // ENOENT means the entry is already gone, which is the aim, so it does not count as a
        // failure.
        if (err != 0 && err != ENOENT && first == 0) first = err;
    }
    close(fd);
    // Tried even after a failed entry; first then keeps the cause instead of the ENOTEMPTY that
    // follows from it.
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && first == 0) first = errno;
    return first;
}

int RemoveLinuxTree(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" is looked up in the
    // current folder.
    const size_t slash = p.rfind('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    if (name.empty() || name == "." || name == ".." || p == "/") return EINVAL;
    const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno;
    const int err = RemoveTreeAt(parent, name);
    close(parent);
    return err;
}

}  // namespace win

namespace win {

namespace {

// Empty parts are dropped, so "a//b/" gives "a" and "b".
std::vector<std::string> Names(const std::wstring& relative) {
    std::vector<std::string> names;
    const std::string utf8 = PathToUtf8(relative);
    for (size_t start = 0; start < utf8.size();) {
        size_t end = utf8.find('/', start);
        if (end == std::string::npos) end = utf8.size();
        if (end > start) names.push_back(utf8.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Nothing of the kind asked for is there: a name on the way is missing, a link or a file.
int Unreachable(int err) { return err == ENOENT || err == ELOOP || err == ENOTDIR ? ENOENT : err; }

}  // namespace

HeldFolder::HeldFolder(const std::wstring& folder) {
    const std::string path = ToLinuxPathExact(folder);
    fd_ = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) error_ = path.empty() ? ENOENT : errno;
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) close(fd_);
}

// Opens every name but the last: for a, b, c it returns the descriptor of b. It starts from a
// duplicate, so the caller closes the result even when no step was taken. On failure it returns -1
// with errno set.
int HeldFolder::OpenHolder(const std::vector<std::string>& names) const {
    int fd = dup(fd_);
    for (size_t i = 0; fd >= 0 && i + 1 < names.size(); ++i) {
        const int next = openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Kept across close, which may change errno, because callers turn it into their result.
        const int err = errno;
        close(fd);
        fd = next;
        errno = err;
    }
    return fd;
}

int HeldFolder::RemoveFile(const std::wstring& relative) const {
    const std::vector<std::string> names = Names(relative);
    // An empty relative path gives ENOENT, so the held folder itself cannot be removed this way.
    if (fd_ < 0 || names.empty()) return fd_ < 0 ? error_ : ENOENT;
    const int holder = OpenHolder(names);
    if (holder < 0) return Unreachable(errno);
    // unlinkat would also take a link, pipe or socket, so the kind is checked first.
    struct stat st;
    int err = 0;
    if (fstatat(holder, names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) err = Unreachable(errno);
    else if (!S_ISREG(st.st_mode)) err = ENOENT;
    else if (unlinkat(holder, names.back().c_str(), 0) != 0) err = errno;
    close(holder);
    return err;
}

int HeldFolder::RemoveFolder(const std::wstring& relative) const {
    const std::vector<std::string> names = Names(relative);
    if (fd_ < 0 || names.empty()) return fd_ < 0 ? error_ : ENOENT;
    const int holder = OpenHolder(names);
    if (holder < 0) return Unreachable(errno);
    // A link in the folder's place is no folder: the removal refuses it.
    const int err = unlinkat(holder, names.back().c_str(), AT_REMOVEDIR) == 0 ? 0 : Unreachable(errno);
    close(holder);
    return err;
}

int RemoveEmptyFolder(const std::wstring& folder) {
    std::string path = ToLinuxPathExact(folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t cut = path.find_last_of('/');
    // Refuses "/", where nothing follows the slash, and a path without any slash.
    if (path.empty() || cut == std::string::npos || cut + 1 == path.size()) return EINVAL;
    const int holder = open(cut == 0 ? "/" : path.substr(0, cut).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (holder < 0) return Unreachable(errno);
    const int err = unlinkat(holder, path.substr(cut + 1).c_str(), AT_REMOVEDIR) == 0 ? 0 : Unreachable(errno);
    close(holder);
    return err;
}

}  // namespace win
