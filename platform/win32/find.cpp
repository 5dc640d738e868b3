/*
 * Lists a folder once, up front, and then hands the matches out one at a time. Collect splits the
 * spec, reads the folder, keeps names that match after case folding and sorts them; Open stores
 * that snapshot under a new number in a shared, mutex-guarded table. The CRT-style and Win32-style
 * functions are two faces of the same searches and differ in the record they fill and in how they
 * report errors. A search must start with a find-first call, which delivers the first entry
 * itself, and holds its snapshot until it is closed.
 */
#include "platform/win32/find.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/file_info.h"
#include "platform/win32/files.h"

namespace win {

namespace {

struct Entry {
    std::wstring name;
    FileInfo info;
};

// A finished listing plus the index of the entry to hand out next. Changes made in the folder
// after the search began do not show up in it.
struct Search {
    std::vector<Entry> entries;
    size_t next = 0;
};

// Guards the table and the handle counter, but not Search::next, so calls that advance one handle
// must come one at a time.
std::mutex g_searchMutex;
std::map<intptr_t, std::shared_ptr<Search>> g_searches;
// Search handles share the number space of neither files nor kernel objects; they
// start high so that a stray CloseHandle of one is an invalid handle.
intptr_t g_nextSearch = 0x7F000000;

// Both strings must already be case folded. On a mismatch the last '*' takes one more character
// and matching resumes behind it. With "a*c" and "abcc", the star first takes "b", the first "c"
// matches but a character is left over, so the star grows to "bc" and the last "c" completes the
// match.
bool MatchFrom(const std::wstring& p, size_t pi, const std::wstring& n, size_t ni) {
    // Iterative match with backtracking on the last '*'.
    size_t star = std::wstring::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::wstring::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == L'*') ++pi;
    // Stars left at the end may stand for nothing, so "ab*" matches "ab"; anything else left over
    // in the pattern means the name was too short.
    return pi == p.size();
}

// Splits a spec into the folder (Windows form, may be empty) and the name pattern.
void SplitSpec(const std::wstring& spec, std::wstring& folder, std::wstring& pattern) {
    // The folder keeps its trailing separator: "C:\dir\*.txt" becomes "C:\dir\" and "*.txt".
    // Without a separator a drive prefix is still split off, so "C:*.txt" gives "C:" and "*.txt".
    size_t slash = spec.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        if (spec.size() >= 2 && spec[1] == L':') {
            folder = spec.substr(0, 2);
            pattern = spec.substr(2);
        } else {
            folder.clear();
            pattern = spec;
        }
        return;
    }
    folder = spec.substr(0, slash + 1);
    pattern = spec.substr(slash + 1);
}

bool IsDriveRoot(const std::string& linuxFolder) {
    for (const DriveInfo& d : GetDriveTable()) {
        // Trailing slashes are dropped on both sides before comparing, so "/data/" equals "/data";
        // a lone "/" is kept, as it would otherwise become empty.
        std::string r = d.root;
        while (r.size() > 1 && r.back() == '/') r.pop_back();
        std::string f = linuxFolder;
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        if (r == f) return true;
    }
    return false;
}

// Collects the matching entries; false (with a Win32 error) when the folder is missing.
bool Collect(const wchar_t* spec, std::vector<Entry>& out, DWORD& error) {
    out.clear();
    if (!spec || !*spec) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::wstring folder, pattern;
    SplitSpec(spec, folder, pattern);
    // A spec ending in a separator names a folder but no entry, so nothing can match.
    if (pattern.empty()) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    // Taken literally, "*.*" would demand a dot and miss a name such as "README".
    if (pattern == L"*.*") pattern = L"*";
    std::string dir = folder.empty() ? std::string(".") : ToLinuxPath(folder);
    if (dir.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    bool root = IsDriveRoot(dir);
    std::wstring folded = FoldCase(pattern);
    while (dirent* e = readdir(d)) {
        bool dot = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
        if (dot && root) continue;
        // Every name is listed, also one whose bytes are no UTF-8 (a file from an
        // archive or a disk of another system): it opens by its own bytes.
        std::wstring name = NameFromDiskBytes(e->d_name);
        // The result records hold 260 characters with the terminator, so 259 is the longest name
        // that fits.
        if (name.empty() || name.size() >= 260) continue;  // not representable here
        if (!MatchFrom(folded, 0, FoldCase(name), 0)) continue;
        Entry entry;
        entry.name = name;
        std::string full = dir;
        if (full.back() != '/') full.push_back('/');
        full += e->d_name;
        // An entry that cannot be examined, for example because it was deleted after readdir
        // returned it, is left out rather than failing the search.
        if (!StatLinuxPath(full, entry.info)) continue;
        out.push_back(std::move(entry));
    }
    closedir(d);
    // The disk may hold both "a.txt" and "A.txt", which fold to the same text; comparing the real
    // names then keeps the order fixed.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        bool ad = a.name == L"." || a.name == L"..", bd = b.name == L"." || b.name == L"..";
        if (ad != bd) return ad;
        std::wstring fa = FoldCase(a.name), fb = FoldCase(b.name);
        if (fa != fb) return fa < fb;
        return a.name < b.name;
    });
    // Success therefore means at least one entry, which lets the find-first functions use
    // entries[0] unchecked.
    if (out.empty()) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    return true;
}

void Fill(const Entry& e, _wfinddata64i32_t* data) {
    data->attrib = e.info.attributes & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH |
                                        FILE_ATTRIBUTE_REPARSE_POINT);
    data->time_create = e.info.createSec;
    data->time_access = e.info.accessSec;
    data->time_write = e.info.writeSec;
    // Only the low 32 bits fit this record: a file of 5 GiB (0x140000000 bytes) is reported as
    // 0x40000000.
    data->size = static_cast<_fsize_t>(e.info.size & 0xFFFFFFFFu);
    std::wcsncpy(data->name, e.name.c_str(), 259);
    data->name[259] = L'\0';
}

void Fill(const Entry& e, WIN32_FIND_DATAW* data) {
    // Clears the reserved fields and the alternate name, which are not filled below.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.info.attributes;
    data->ftCreationTime = FileTimeFromUnix(e.info.createSec, e.info.createNsec);
    data->ftLastAccessTime = FileTimeFromUnix(e.info.accessSec, e.info.accessNsec);
    data->ftLastWriteTime = FileTimeFromUnix(e.info.writeSec, e.info.writeNsec);
    // The size is split in two halves: 5 GiB gives high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(e.info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.info.size & 0xFFFFFFFFu);
    std::wcsncpy(data->cFileName, e.name.c_str(), 259);
    data->cFileName[259] = L'\0';
}

intptr_t Open(std::vector<Entry>&& entries) {
    auto s = std::make_shared<Search>();
    s->entries = std::move(entries);
    // The caller has already delivered entries[0], so the next call continues with the second
    // entry.
    s->next = 1;
    std::lock_guard<std::mutex> g(g_searchMutex);
    intptr_t h = g_nextSearch;
    g_nextSearch += 4;
    g_searches[h] = s;
    return h;
}

// The returned pointer shares ownership, so a search closed by another thread stays alive until
// the caller is done with it.
std::shared_ptr<Search> Lookup(intptr_t h) {
    std::lock_guard<std::mutex> g(g_searchMutex);
    auto it = g_searches.find(h);
    return it == g_searches.end() ? nullptr : it->second;
}

bool Close(intptr_t h) {
    std::lock_guard<std::mutex> g(g_searchMutex);
    return g_searches.erase(h) != 0;
}

}  // namespace

bool MatchWildcard(const std::wstring& pattern, const std::wstring& name) {
    std::wstring p = pattern == L"*.*" ? std::wstring(L"*") : pattern;
    return MatchFrom(FoldCase(p), 0, FoldCase(name), 0);
}

intptr_t _wfindfirst64i32(const wchar_t* spec, _wfinddata64i32_t* data) {
    if (!data) {
        errno = EINVAL;
        return -1;
    }
    std::vector<Entry> entries;
    DWORD error;
    // Whatever reason Collect gives, the CRT form reports ENOENT; FindFirstFileW passes the
    // precise error on.
    if (!Collect(spec, entries, error)) {
        errno = ENOENT;
        return -1;
    }
    // The record is filled before the entries are moved into the search, which leaves the local
    // vector without them.
    Fill(entries[0], data);
    return Open(std::move(entries));
}

int _wfindnext64i32(intptr_t handle, _wfinddata64i32_t* data) {
    auto s = Lookup(handle);
    if (!s || !data) {
        errno = EINVAL;
        return -1;
    }
    // Reaching the end does not close the search; the handle stays valid until _findclose.
    if (s->next >= s->entries.size()) {
        errno = ENOENT;
        return -1;
    }
    Fill(s->entries[s->next++], data);
    return 0;
}

int _findclose(intptr_t handle) {
    if (!Close(handle)) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

HANDLE FindFirstFileW(LPCWSTR spec, WIN32_FIND_DATAW* data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<Entry> entries;
    DWORD error;
    if (!Collect(spec, entries, error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    Fill(entries[0], data);
    return reinterpret_cast<HANDLE>(Open(std::move(entries)));
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
    auto s = Lookup(reinterpret_cast<intptr_t>(find));
    if (!s || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // As in the CRT form, the handle outlives the last entry and still needs FindClose.
    if (s->next >= s->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(s->entries[s->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (!Close(reinterpret_cast<intptr_t>(find))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
