#include "platform/win32/temp_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/win32/paths.h"

namespace win {

namespace {

const char kMark[] = ".kelo-tmp-";

std::atomic<unsigned> g_counter{0};

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "<pid>-<n>" at text[from..]: the pid, or 0 when the text is not of that form.
long PidOfSuffix(const std::string& text) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos || !AllDigits(text.substr(0, dash)) || !AllDigits(text.substr(dash + 1))) return 0;
    return std::strtol(text.substr(0, dash).c_str(), nullptr, 10);
}

// The process that wrote a temporary file of ours by this name; 0 for any other name.
long WriterOf(const std::string& name) {
    const size_t mark = name.rfind(kMark);
    if (mark != std::string::npos && mark > 0) return PidOfSuffix(name.substr(mark + sizeof kMark - 1));
    // ".tmp-<pid>-<name>" of the desktop-entry writer before.
    if (name.compare(0, 5, ".tmp-") == 0) {
        const size_t dash = name.find('-', 5);
        if (dash != std::string::npos && dash + 1 < name.size() && AllDigits(name.substr(5, dash - 5)))
            return std::strtol(name.substr(5, dash - 5).c_str(), nullptr, 10);
        return 0;
    }
    // "<name>.tmp<pid>-<n>" of the settings writer before.
    const size_t tmp = name.rfind(".tmp");
    if (tmp != std::string::npos && tmp > 0) return PidOfSuffix(name.substr(tmp + 4));
    return 0;
}

bool Runs(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace

namespace {

std::string NewSuffix() { return kMark + std::to_string(getpid()) + "-" + std::to_string(g_counter++); }

}  // namespace

// A target whose name nearly fills the longest name a folder takes (a settings
// file named after a long account) gets its temporary file under a shortened
// name, cut at a character: the suffix still tells it, and the write works.
std::string TemporaryNameFor(const std::string& path) {
    const std::string suffix = NewSuffix();
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = path.size() - start;
    if (keep + suffix.size() > NAME_MAX) {
        keep = NAME_MAX - suffix.size();
        while (keep > 1 && (static_cast<unsigned char>(path[start + keep]) & 0xC0) == 0x80) --keep;
    }
    return path.substr(0, start + keep) + suffix;
}

std::wstring TemporaryFileNameFor(const std::wstring& path) {
    const std::string narrow = NewSuffix();
    const std::wstring suffix(narrow.begin(), narrow.end());
    const size_t separator = path.find_last_of(L"\\/");
    const size_t start = separator == std::wstring::npos ? 0 : separator + 1;
    std::wstring name = path.substr(start);
    while (name.size() > 1 && PathToUtf8(name).size() + suffix.size() > NAME_MAX) name.pop_back();
    return path.substr(0, start) + name + suffix;
}

int RemoveLeftoverTemporaries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = WriterOf(name);
        if (pid <= 0 || pid == static_cast<long>(getpid()) || Runs(pid)) continue;
        const std::string path = folder + "/" + name;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (unlink(path.c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

int RemoveLeftoverTemporaryFiles(const std::wstring& folder) {
    std::string linuxFolder = ToLinuxPath(folder);
    while (linuxFolder.size() > 1 && linuxFolder.back() == '/') linuxFolder.pop_back();
    return linuxFolder.empty() ? 0 : RemoveLeftoverTemporaries(linuxFolder);
}

}  // namespace win
