#pragma once
// The listings of the search folders and the facts of their desktop entries,
// kept between keystrokes: each folder is read once and again only after it
// changed (the system tells, through a folder watch), so a keystroke scores
// names instead of walking the folders.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/file_search.h"
#include "platform/win32/folder_watch.h"
#include "query/file_score.h"

class CFolderListings : public DesktopEntryFactsSource {
public:
    // Drops what changed since the last call; called once per search, before it.
    void Refresh();
    // The matches of a searched entry, read now when not kept (or not watchable).
    std::shared_ptr<const FolderMatches> Listing(const std::wstring& entry);
    DesktopEntryFacts Facts(const std::wstring& path) override;

private:
    struct Kept {
        std::wstring folder;
        std::shared_ptr<const FolderMatches> matches;
    };
    std::mutex mutex_;
    win::FolderWatch watch_;
    std::map<std::wstring, Kept> listings_;  // by searched entry
    std::map<std::wstring, DesktopEntryFacts> facts_;
    // Counts the refreshes that dropped something: what was read across one is
    // not kept, as the change may have come while it was read.
    unsigned long long generation_ = 0;
};
