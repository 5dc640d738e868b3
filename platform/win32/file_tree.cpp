#include "platform/win32/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace win {

int RemoveTreeAt(int parentFd, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
    struct stat st;
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return unlinkat(parentFd, name.c_str(), 0) == 0 ? 0 : errno;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Swapped for a link or a file since it was looked at: that one goes, not
        // what it leads to.
        if (errno == ELOOP || errno == ENOTDIR) return unlinkat(parentFd, name.c_str(), 0) == 0 ? 0 : errno;
        return errno;
    }
    struct stat opened;
    // Another folder put in its place is not walked.
    if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        close(fd);
        return EBUSY;
    }
    std::vector<std::string> names;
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
        if (err != 0 && err != ENOENT && first == 0) first = err;
    }
    close(fd);
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && first == 0) first = errno;
    return first;
}

int RemoveLinuxTree(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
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
