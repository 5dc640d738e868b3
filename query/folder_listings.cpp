#include "query/folder_listings.h"

#include <set>

void CFolderListings::Refresh() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool lost = false;
    const std::vector<std::wstring> changed = watch_.TakeChanges(lost);
    if (changed.empty() && !lost) return;
    ++generation_;
    // An entry's facts hang on other folders too (an entry of the user's hides
    // one of the system's), so any change lets them be read again.
    facts_.clear();
    if (lost) {
        listings_.clear();
        return;
    }
    const std::set<std::wstring> folders(changed.begin(), changed.end());
    for (auto it = listings_.begin(); it != listings_.end();) {
        if (folders.count(it->second.folder)) it = listings_.erase(it);
        else ++it;
    }
}

std::shared_ptr<const FolderMatches> CFolderListings::Listing(const std::wstring& entry) {
    const std::wstring folder = FolderOfEntry(entry);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto kept = listings_.find(entry);
        if (kept != listings_.end()) return kept->second.matches;
    }
    // Watched before it is read, so a change while it is read is not missed.
    bool watched;
    unsigned long long generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watched = watch_.Watch(folder);
        generation = generation_;
    }
    auto matches = std::make_shared<const FolderMatches>(ListMatches(entry));
    std::lock_guard<std::mutex> lock(mutex_);
    if (watched && generation == generation_) listings_[entry] = {folder, matches};
    return matches;
}

DesktopEntryFacts CFolderListings::Facts(const std::wstring& path) {
    unsigned long long generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto kept = facts_.find(path);
        if (kept != facts_.end()) return kept->second;
        generation = generation_;
    }
    DesktopEntryFacts facts = ReadDesktopEntryFacts(path);
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation == generation_) facts_[path] = facts;
    return facts;
}
