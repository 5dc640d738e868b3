// Tells which folders changed since they were last asked about (entries added,
// removed, renamed, written or given other permissions), without blocking.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace win {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching a folder (a Windows path); false when it cannot be watched
    // (no such folder, or the system's limit of watches reached).
    bool Watch(const std::wstring& folder);
    // The watched folders that changed since the last call, each once (a folder
    // that went away too; it is no longer watched). lost is set when the system
    // dropped changes: then any folder may have changed.
    std::vector<std::wstring> TakeChanges(bool& lost);

private:
    int fd_ = -1;
    std::map<int, std::set<std::wstring>> folders_;  // watch -> the spellings of its folder
    std::map<std::wstring, int> watches_;  // folder -> watch
};

}  // namespace win
