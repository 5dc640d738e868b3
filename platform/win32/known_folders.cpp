/*
 * Maps shell folder numbers to Linux folders of the current user and hands them out in Windows
 * form. SpecialFolderLinuxPath makes the choice: a registered override first, then the XDG
 * variables, then defaults below the home folder. SHGetSpecialFolderPathW builds on it, makes the
 * folder if asked and converts the result into the caller's buffer. The overrides are the only
 * state kept between calls, guarded by one mutex.
 */
#include "platform/win32/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win32/error.h"
#include "platform/win32/paths.h"
#include "platform/win32/xdg.h"

namespace win {

namespace {

std::mutex g_overrideMutex;
std::map<int, std::string> g_overrides;

// A variable set to nothing counts as unset, so callers test only for an empty string.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string();
}

// HOME wins over the password database, and "/" is the last resort, so the result is never empty.
std::string Home() {
    std::string h = Env("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "/";
    return "/";
}

// A relative value is ignored: XDG_DATA_HOME=data gives the fallback below the home folder.
std::string XdgOr(const char* var, const char* fallback) {
    std::string v = Env(var);
    if (!v.empty() && v[0] == '/') return v;
    return Home() + fallback;
}

// Stops at one character, so "/" itself survives.
std::string StripSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Makes each prefix in turn: "/a/b" gives "" (skipped), "/a" and "/a/b". EEXIST is accepted even
// where a plain file has the name, so the closing stat decides whether a folder is really there.
bool MakeTree(const std::string& path) {
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SpecialFolderLinuxPath(int csidl) {
    // 0x801a and 0x001a must find the same override and the same case below.
    csidl &= ~CSIDL_FLAG_CREATE;
    {
        std::lock_guard<std::mutex> g(g_overrideMutex);
        auto it = g_overrides.find(csidl);
        if (it != g_overrides.end()) return StripSlash(it->second);
    }
    std::string config = StripSlash(XdgOr("XDG_CONFIG_HOME", "/.config"));
    std::string data = StripSlash(XdgOr("XDG_DATA_HOME", "/.local/share"));
    std::string home = StripSlash(Home());
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: {
        // The user's desktop as the desktop environment names it (a translated
        // name such as "桌面"); a folder that is not there is not taken.
        const std::string configured = StripSlash(xdg::ConfiguredUserDir("XDG_DESKTOP_DIR"));
        struct stat st;
        if (!configured.empty() && stat(configured.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return configured;
        return home + "/Desktop";
    }
    case CSIDL_PERSONAL:
    case CSIDL_PROFILE: return home;
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
    case CSIDL_COMMON_PROGRAMS:
    case CSIDL_COMMON_STARTMENU: return data + "/applications";
    case CSIDL_STARTUP: return config + "/autostart";
    case CSIDL_FAVORITES: return home + "/Favorites";
    case CSIDL_APPDATA: return config;
    case CSIDL_LOCAL_APPDATA: return data;
    case CSIDL_WINDOWS: return "/usr";
    case CSIDL_SYSTEM: return "/usr/bin";
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86: return home + "/.local/opt";
    case CSIDL_PROGRAM_FILES_COMMON: return home + "/.local/opt/Common Files";
    // The empty string is what SHGetSpecialFolderPathW takes as an unknown number.
    default: return std::string();
    }
}

// The key is compared with a number whose CSIDL_FLAG_CREATE bit was removed, so pass csidl without
// it.
void SetSpecialFolderOverride(int csidl, const std::string& linuxPath) {
    std::lock_guard<std::mutex> g(g_overrideMutex);
    if (linuxPath.empty()) g_overrides.erase(csidl);
    else g_overrides[csidl] = linuxPath;
}

void ClearSpecialFolderOverrides() {
    std::lock_guard<std::mutex> g(g_overrideMutex);
    g_overrides.clear();
}

BOOL SHGetSpecialFolderPathW(const void*, LPWSTR path, int csidl, BOOL create) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every later failure leaves the caller an empty string instead of old buffer contents.
    path[0] = L'\0';
    std::string p = SpecialFolderLinuxPath(csidl);
    if (p.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    // A folder that does not exist yet is still named (the callers make their own
    // folders below it); with create it is made first.
    if ((create || (csidl & CSIDL_FLAG_CREATE)) && stat(p.c_str(), &st) != 0) {
        if (!MakeTree(p)) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
    }
    std::wstring w = ToWindowsPath(p);
    // A result of three characters, such as a drive root, keeps its backslash.
    if (w.size() > 3 && w.back() == L'\\') w.pop_back();
    // The terminator needs a place too, so the longest path that fits has MAX_PATH - 1 characters.
    if (w.size() >= static_cast<size_t>(MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::copy(w.begin(), w.end(), path);
    path[w.size()] = L'\0';
    return TRUE;
}

std::vector<std::wstring> ApplicationFolderPaths() {
    std::vector<std::wstring> out;
    for (const std::string& folder : xdg::ApplicationFolders()) out.push_back(ToWindowsPath(folder));
    return out;
}

}  // namespace win
