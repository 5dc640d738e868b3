/*
 * Collects folder changes from one non-blocking inotify descriptor. Watch registers a folder and
 * records it in two maps, by watch number and by spelling; TakeChanges drains the queued events
 * and turns their watch numbers back into spellings. Both maps must be updated together.
 */
#include "platform/win32/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/paths.h"

namespace win {

namespace {

// IN_ONLYDIR makes adding a watch fail for a path that is no folder.
constexpr unsigned kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) close(fd_);
}

bool FolderWatch::Watch(const std::wstring& folder) {
    if (fd_ < 0) return false;
    if (watches_.count(folder)) return true;
    const std::string path = ToLinuxPath(folder);
    if (path.empty()) return false;
    const int wd = inotify_add_watch(fd_, path.c_str(), kChanges);
    if (wd < 0) return false;
    // Two spellings of one folder share a watch: a change is told for both.
    folders_[wd].insert(folder);
    watches_[folder] = wd;
    return true;
}

std::vector<std::wstring> FolderWatch::TakeChanges(bool& lost) {
    lost = false;
    std::set<int> changed, gone;
    if (fd_ >= 0) {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            // The descriptor never waits: once the queue is empty, read fails and the loop ends.
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW) lost = true;
                // An overflow notice carries watch number -1 and so names no folder.
                if (event->wd >= 0) changed.insert(event->wd);
                if (event->mask & IN_IGNORED) gone.insert(event->wd);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    std::vector<std::wstring> out;
    for (int wd : changed) {
        auto it = folders_.find(wd);
        if (it == folders_.end()) continue;
        out.insert(out.end(), it->second.begin(), it->second.end());
        // IN_IGNORED means the kernel has dropped the watch. Forgetting every spelling lets a
        // later Watch add the folder anew.
        if (gone.count(wd)) {
            for (const std::wstring& folder : it->second) watches_.erase(folder);
            folders_.erase(it);
        }
    }
    return out;
}

}  // namespace win
