/*
 * Translates between Windows and Linux paths through a table of drive letters and their root
 * folders, and answers the drive and current-directory calls. MapPath goes to Linux: it picks a
 * root, turns backslashes into slashes, folds dots and lets Resolve match the names with the disk.
 * WindowsForm goes back, choosing the drive with the deepest matching root. Bytes and backslashes
 * that would not survive in a Windows path travel as reserved characters, which PathToUtf8 turns
 * back into bytes. A path that cannot be mapped to Linux gives an empty string.
 */
#include "platform/win32/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "platform/win32/error.h"
#include "platform/win32/text.h"

namespace win {

namespace {

std::shared_mutex g_driveMutex;
std::vector<DriveInfo> g_drives{{L'C', "/", DRIVE_FIXED}};

wchar_t UpperLetter(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// Copies the entry out under the lock, so the result stays valid when SetDriveTable replaces the
// table.
bool FindDrive(wchar_t letter, DriveInfo& out) {
    std::shared_lock<std::shared_mutex> g(g_driveMutex);
    for (const DriveInfo& d : g_drives) {
        if (UpperLetter(d.letter) == UpperLetter(letter)) {
            out = d;
            return true;
        }
    }
    return false;
}

// Empty pieces are dropped, so "//a///b/" gives "a" and "b". A caller that cares about a leading
// or trailing slash must note it beforehand.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Folds "." and ".." of an absolute component list (".." at the root stays at the root).
void FoldDots(std::vector<std::string>& parts, bool absolute) {
    std::vector<std::string> out;
    for (auto& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            // A relative path keeps each ".." it cannot fold: "a/../../b" becomes "../b", while
            // the same list taken as absolute becomes "b". Folding goes by the text alone and does
            // not look at symbolic links.
            if (!out.empty() && out.back() != "..") out.pop_back();
            else if (!absolute) out.push_back(p);
            continue;
        }
        out.push_back(p);
    }
    parts.swap(out);
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow the last link, so a symbolic link whose target is gone still counts as
    // an entry.
    return lstat(path.c_str(), &st) == 0;
}

// Finds an entry of folder dir whose name equals name without regard to case.
bool FindCaseless(const std::string& dir, const std::string& name, std::string& found) {
    std::wstring want = FoldCase(PathFromUtf8(name));
    // A name that cannot be converted ends up empty here and must match nothing.
    if (want.empty()) return false;
    // Relative paths are resolved from an empty base, which stands for the current folder.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    std::vector<std::string> matches;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::wstring w;
        if (!MultiByteToWide(CP_UTF8, e->d_name, w)) continue;
        if (FoldCase(w) == want) matches.emplace_back(e->d_name);
    }
    closedir(d);
    if (matches.empty()) return false;
    // Several names may differ only by case on Linux; take a stable choice.
    std::sort(matches.begin(), matches.end());
    found = matches.front();
    return true;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

// Resolves components under base (which exists), case-insensitively where needed
// unless caseless is false.
std::string Resolve(const std::string& base, const std::vector<std::string>& parts, bool caseless) {
    std::string cur = base;
    bool missing = false;
    for (const std::string& p : parts) {
        // Below a missing name nothing can be looked up, so the rest is appended as given; this
        // lets the path of a file yet to be created be mapped. With only "Docs" on disk,
        // "docs/New/x" becomes "Docs/New/x".
        if (missing || p == "..") {
            cur = Join(cur, p);
            continue;
        }
        std::string exact = Join(cur, p);
        // The exact spelling goes first: it spares a scan of the folder and picks the right entry
        // when several differ only by case.
        if (Exists(exact)) {
            cur = exact;
            continue;
        }
        std::string found;
        if (caseless && FindCaseless(cur, p, found)) {
            cur = Join(cur, found);
        } else {
            cur = exact;
            missing = true;
        }
    }
    return cur;
}

}  // namespace

namespace {

// 0xDC80 to 0xDCFF stand for the bytes 0x80 to 0xFF, as NameFromDiskBytes writes them. They are
// surrogate values, which valid UTF-8 never encodes, so they cannot be mistaken for a real
// character.
bool IsEscapedByte(wchar_t c) { return c == kNameBackslash || (c >= 0xDC80 && c <= 0xDCFF); }

// A Linux name's backslash in the program's form, where "\" separates.
std::wstring NameInProgramForm(const std::string& name) {
    std::wstring w = PathFromUtf8(name);
    std::replace(w.begin(), w.end(), L'\\', kNameBackslash);
    return w;
}

}  // namespace

std::string PathToUtf8(const std::wstring& path) {
    std::string out;
    // Only a path that does not convert as a whole is taken apart at its escaped characters.
    if (WideToMultiByte(CP_UTF8, path, out)) return out;
    out.clear();
    size_t from = 0;
    // Runs one past the end, so that the piece after the last escaped character is converted too.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsEscapedByte(path[i])) continue;
        std::string part;
        // A piece that fails for any other reason fails the whole path, rather than naming a
        // different file.
        if (i > from && !WideToMultiByte(CP_UTF8, path.substr(from, i - from), part)) return std::string();
        out += part;
        // Gives back the single byte: 0xDCE9 becomes 0xE9.
        if (i < path.size()) out.push_back(static_cast<char>(path[i] - 0xDC00));
        from = i + 1;
    }
    return out;
}

// Keeps names that are not valid UTF-8 usable, so that PathToUtf8 can rebuild the same bytes. For
// the bytes E9 61, E9 announces three bytes but only two are there, so it becomes 0xDCE9 and "a"
// follows as itself.
std::wstring NameFromDiskBytes(const std::string& name) {
    std::wstring out;
    if (MultiByteToWide(CP_UTF8, name, out)) return out;
    out.clear();
    for (size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        // 0 marks a byte that cannot start a character, such as a continuation byte.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                            : (lead & 0xF8) == 0xF0 ? 4 : 0;
        std::wstring one;
        if (length > 0 && i + length <= name.size() && MultiByteToWide(CP_UTF8, name.substr(i, length), one) &&
            one.size() == 1) {
            out += one;
            i += length;
        } else {
            out.push_back(static_cast<wchar_t>(0xDC00 + lead));
            // Only the one byte is given up; the next may start a good character.
            ++i;
        }
    }
    return out;
}

// Empty stands for a failed conversion as well as for empty input, unlike NameFromDiskBytes, which
// keeps bad bytes.
std::wstring PathFromUtf8(const std::string& path) {
    std::wstring out;
    if (!MultiByteToWide(CP_UTF8, path, out)) return std::wstring();
    return out;
}

void SetDriveTable(const std::vector<DriveInfo>& drives) {
    std::unique_lock<std::shared_mutex> g(g_driveMutex);
    g_drives = drives;
}

void ResetDriveTable() { SetDriveTable({{L'C', "/", DRIVE_FIXED}}); }

// Returns a copy, so callers can walk it without holding the lock.
std::vector<DriveInfo> GetDriveTable() {
    std::shared_lock<std::shared_mutex> g(g_driveMutex);
    return g_drives;
}

namespace {

// A drive letter leads to that drive's root, a leading backslash to drive C's, a leading slash to
// the Linux root; anything else is relative. With D at "/mnt/d", "D:\a\..\b\" gives "/mnt/d/b/"
// when "b" is spelled so on disk.
std::string MapPath(const std::wstring& path, bool caseless) {
    if (path.empty()) return std::string();
    std::wstring p(path);
    std::string root;
    bool absolute = false;
    if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == L':') {
        DriveInfo d;
        if (!FindDrive(p[0], d)) return std::string();
        root = d.root.empty() ? "/" : d.root;
        // What follows the colon counts from the drive's root even without a separator, so "C:x"
        // means the same as "C:\x".
        p = p.substr(2);
        absolute = true;
    } else if (p[0] == L'\\') {
        DriveInfo d;
        if (!FindDrive(L'C', d)) return std::string();
        root = d.root.empty() ? "/" : d.root;
        absolute = true;
    } else if (p[0] == L'/') {
        root = "/";
        absolute = true;
    }
    // Must come before PathToUtf8: escaped backslashes become real ones only there, and so stay
    // part of their names.
    std::replace(p.begin(), p.end(), L'\\', L'/');
    bool trailing = !p.empty() && p.back() == L'/';
    std::string rest = PathToUtf8(p);
    // Text that converts to nothing is a failure, whereas "C:" leaves p empty and means the root
    // itself.
    if (rest.empty() && !p.empty()) return std::string();
    std::vector<std::string> parts = SplitComponents(rest);
    // The drive's root is not among the parts, so ".." cannot climb above it.
    FoldDots(parts, absolute);
    std::string out;
    if (absolute) {
        out = Resolve(root, parts, caseless);
    } else {
        out = Resolve(std::string(), parts, caseless);
        // A relative path such as "a\.." folds to nothing and means the current folder.
        if (out.empty()) out = ".";
    }
    if (trailing && !out.empty() && out.back() != '/') out.push_back('/');
    return out;
}

}  // namespace

std::string ToLinuxPath(const std::wstring& path) { return MapPath(path, true); }

// pathconf needs an existing path, so this climbs from the folder to its nearest existing
// ancestor. The limit counts bytes, not characters: 100 letters of three bytes each take 300 and
// do not fit a limit of 255.
bool FileNameFits(const std::wstring& folder, const std::wstring& name) {
    std::string dir = MapPath(folder, true);
    long longest = -1;
    while (!dir.empty()) {
        // pathconf also returns -1 when there is no limit and then leaves errno alone, so an old
        // ENOENT would mislead the test.
        errno = 0;
        longest = pathconf(dir.c_str(), _PC_NAME_MAX);
        if (longest > 0 || errno != ENOENT) break;
        // Starts before the last character to step over a trailing slash: "/a/b/" is cut to "/a".
        const size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
        if (slash == std::string::npos) break;
        dir.erase(slash == 0 ? 1 : slash);
    }
    if (longest <= 0) longest = NAME_MAX;
    const std::string bytes = PathToUtf8(name);
    return !bytes.empty() && bytes.size() <= static_cast<size_t>(longest);
}

std::string ToLinuxPathExact(const std::wstring& path) { return MapPath(path, false); }

namespace {

// lettered: a backslash in a name is a letter of it (kNameBackslash), as where a
// person typed it; otherwise it is kept as it is, where it separates.
std::wstring WindowsForm(const std::string& linuxPath, bool lettered) {
    auto name = [&](const std::string& n) { return lettered ? NameInProgramForm(n) : PathFromUtf8(n); };
    if (linuxPath.empty() || linuxPath[0] != '/') {
        std::wstring w = name(linuxPath);
        // The names' own backslashes were dealt with in the line above, so the ones made here are
        // all separators.
        std::replace(w.begin(), w.end(), L'/', L'\\');
        return w;
    }
    std::vector<std::string> parts = SplitComponents(linuxPath);
    FoldDots(parts, true);
    // best points into this copy, which therefore has to outlive the loop.
    std::vector<DriveInfo> drives = GetDriveTable();
    const DriveInfo* best = nullptr;
    size_t bestLen = 0;
    for (const DriveInfo& d : drives) {
        std::vector<std::string> rp = SplitComponents(d.root);
        FoldDots(rp, true);
        if (rp.size() > parts.size()) continue;
        if (!std::equal(rp.begin(), rp.end(), parts.begin())) continue;
        // The deepest root wins, and of equal ones the first in the table. With C at "/" and D at
        // "/mnt/d", "/mnt/d/x" gives "D:\x"; "/mnt/data" stays on C because whole components are
        // compared.
        if (!best || rp.size() > bestLen) {
            best = &d;
            bestLen = rp.size();
        }
    }
    // No drive covers the path, so it keeps its slashes, a form MapPath accepts as well.
    if (!best) return name(linuxPath);
    std::wstring out;
    out.push_back(UpperLetter(best->letter));
    out += L":";
    for (size_t i = bestLen; i < parts.size(); ++i) {
        out += L"\\";
        out += name(parts[i]);
    }
    // A drive's root is written "D:\", not "D:".
    if (bestLen == parts.size()) out += L"\\";
    return out;
}

}  // namespace

std::wstring ToWindowsPath(const std::string& linuxPath) { return WindowsForm(linuxPath, false); }

std::wstring ToWindowsPathOfFile(const std::string& linuxPath) { return WindowsForm(linuxPath, true); }

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (const DriveInfo& d : GetDriveTable()) {
        wchar_t l = UpperLetter(d.letter);
        // Bit 0 is A, so drives C and D give 4 + 8 = 12.
        if (l >= L'A' && l <= L'Z') mask |= 1u << (l - L'A');
    }
    return mask;
}

DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
    std::vector<DriveInfo> drives = GetDriveTable();
    std::sort(drives.begin(), drives.end(),
              [](const DriveInfo& a, const DriveInfo& b) { return UpperLetter(a.letter) < UpperLetter(b.letter); });
    std::wstring all;
    for (const DriveInfo& d : drives) {
        all.push_back(UpperLetter(d.letter));
        all += L":\\";
        all.push_back(L'\0');
    }
    DWORD needed = static_cast<DWORD>(all.size());
    // The size asked for includes the closing NUL, the result on success does not: C and D fill 8
    // characters, so a smaller buffer than 9 returns 9 and a sufficient one returns 8.
    if (!buffer || bufferLength < needed + 1) return needed + 1;
    std::copy(all.begin(), all.end(), buffer);
    buffer[needed] = L'\0';
    return needed;
}

UINT GetDriveTypeW(LPCWSTR root) {
    wchar_t letter = L'C';
    // A null or empty root asks about drive C.
    if (root && root[0]) {
        if (!IsAsciiLetter(root[0]) || root[1] != L':') return DRIVE_NO_ROOT_DIR;
        // Each test looks one character further only after the one before it was no NUL, so
        // nothing past the end is read.
        if (root[2] != L'\0' && !((root[2] == L'\\' || root[2] == L'/') && root[3] == L'\0')) return DRIVE_NO_ROOT_DIR;
        letter = root[0];
    }
    DriveInfo d;
    if (!FindDrive(letter, d)) return DRIVE_NO_ROOT_DIR;
    return d.type;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    std::wstring w = ToWindowsPathOfFile(buf);
    // Three characters are a bare root such as "C:\", which must keep its backslash.
    if (w.size() > 3 && w.back() == L'\\') w.pop_back();
    if (!buffer || bufferLength < w.size() + 1) return static_cast<DWORD>(w.size() + 1);
    std::copy(w.begin(), w.end(), buffer);
    buffer[w.size()] = L'\0';
    return static_cast<DWORD>(w.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string p = ToLinuxPath(path);
    // chdir acts on the whole process, so relative paths change for all threads.
    if (p.empty() || chdir(p.c_str()) != 0) {
        // With an empty p chdir was never called and errno says nothing, so that case is decided
        // first.
        SetLastError(p.empty() ? ERROR_PATH_NOT_FOUND : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno)));
        return FALSE;
    }
    return TRUE;
}

namespace {

// $HOME without a trailing "/"; empty when unset or the root itself.
std::string ShownHome() {
    const char* h = std::getenv("HOME");
    std::string home = h ? h : "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home == "/" ? std::string() : home;
}

}  // namespace

std::wstring ShownPath(const std::wstring& path) {
    if (path.empty()) return path;
    const std::string mapped = ToLinuxPath(path);
    if (mapped.empty()) return path;
    const std::string home = ShownHome();
    // The match must end where a name ends: with the home "/home/al", "/home/al/x" is shown as
    // "~/x" but "/home/alma" stays whole.
    if (!home.empty() && mapped.compare(0, home.size(), home) == 0 &&
        (mapped.size() == home.size() || mapped[home.size()] == '/'))
        return PathFromUtf8("~" + mapped.substr(home.size()));
    return PathFromUtf8(mapped);
}

std::wstring PathFromShown(const std::wstring& shown) {
    if (shown.empty()) return shown;
    std::string mapped = PathToUtf8(shown);
    // Only "~" alone or before a slash means the home; "~x" is left as it is and returned
    // unchanged below.
    if (mapped == "~" || mapped.compare(0, 2, "~/") == 0) {
        const char* h = std::getenv("HOME");
        // A home ending in a slash gives a double slash here, which SplitComponents drops.
        mapped = std::string(h && *h ? h : "/") + mapped.substr(1);
    }
    // Relative input comes back as typed. So does input that failed to convert, since index 0 of
    // an empty string reads as NUL.
    if (mapped[0] != '/') return shown;
    // Typed on Linux, a backslash is a letter of a name, never a separator: it
    // stays one on the way to the program's form and back.
    return WindowsForm(ToLinuxPath(NameInProgramForm(mapped)), true);
}

}  // namespace win
