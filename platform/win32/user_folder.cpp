#include "platform/win32/user_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win32/paths.h"
#include "platform/win32/session_folder.h"

namespace win {

namespace {

// The folder that holds folder: the nearest one that exists above it.
bool OthersMayWriteAbove(std::string folder) {
    for (;;) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) return false;
        folder.resize(slash == 0 ? 1 : slash);
        struct stat st;
        if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) != 0;
        if (folder == "/") return false;
    }
}

}  // namespace

BOOL MakeUsersOwnFolder(LPCWSTR path) {
    std::string folder = path && *path ? ToLinuxPathExact(path) : std::string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // No such drive: nothing anyone could have put there.
    if (folder.empty()) return TRUE;
    if (OthersMayWriteAbove(folder)) {
        int err = 0;
        if (!OwnFolder(folder, err).empty()) return TRUE;
        errno = err;
        return FALSE;
    }
    // Elsewhere the folder is the one the setting names; one that cannot be made
    // is found out where it is used.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) mkdir(folder.c_str(), 0777);
    return TRUE;
}

}  // namespace win
