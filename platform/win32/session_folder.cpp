/*
 * Builds the per-user and per-display folders, checking each level before use. SessionFolder first
 * obtains RuntimeFolder and then makes its own folder inside, an order it needs because mkdir
 * creates a single level; an empty path from either step means failure.
 */
#include "platform/win32/session_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace win {

std::string DisplayKey() {
    const char* env = std::getenv("DISPLAY");
    std::string display = env ? env : "";
    const size_t colon = display.rfind(':');
    // The search starts at the last colon, so dots in a host name stay: "my.host:0.1" becomes
    // "my.host:0".
    const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
    if (display.empty()) return "nodisplay";
    // Bytes outside a plain set are escaped, so that any DISPLAY makes one file name.
    static const char hex[] = "0123456789abcdef";
    std::string key = "display-";
    for (unsigned char c : display) {
        if (std::isalnum(c) || c == ':' || c == '.' || c == '-') {
            key += static_cast<char>(c);
        } else {
            // A slash (0x2f) becomes "_2f"; the underscore itself is escaped too, as "_5f", so it
            // cannot be mistaken for an escape.
            key += '_';
            key += hex[c >> 4];
            key += hex[c & 15];
        }
    }
    if (key.size() > 64) key.resize(64);
    return key;
}

std::string OwnFolder(const std::string& folder, int& err) {
    auto refused = [&err](int why) {
        err = why;
        return std::string();
    };
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refused(errno);
    struct stat st;
    // lstat looks at a symbolic link itself, not its target, so a link in the folder's place is
    // refused with ENOTDIR.
    if (lstat(folder.c_str(), &st) != 0) return refused(errno);
    if (!S_ISDIR(st.st_mode)) return refused(ENOTDIR);
    if (st.st_uid != getuid()) return refused(EPERM);
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return refused(errno);
    return folder;
}

std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    int err = 0;
    return OwnFolder((xdg && *xdg) ? std::string(xdg) + "/kelo" : "/tmp/kelo-" + std::to_string(getuid()), err);
}

std::string SessionFolder() {
    const std::string runtime = RuntimeFolder();
    int err = 0;
    return runtime.empty() ? std::string() : OwnFolder(runtime + "/" + DisplayKey(), err);
}

}  // namespace win
