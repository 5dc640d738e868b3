#pragma once
// CSearchService: the application's search service. Besides the local search and
// the suggestion dispatch it answers the small questions about settings items
// that the query handler and the windows ask: which web channel a prompt or an id
// names, whether a prompt is still free, whether an address is a site shortcut,
// and it switches items on and off.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/info.h"
#include "platform/win32/types.h"
#include "query/result_entry.h"

class CApp;
class CSettings;
class CLocalDb;
class CFolderListings;

// What the suggestion dispatch asks for a channel and query: the request class
// (empty: nothing is asked), the setting that holds the service's host, the
// endpoint path, the query template, the service tag and the arguments. The
// translation template gets the configured client id, the weather and stock
// requests the configured service key.
struct SuggestionRequest {
    std::wstring className;
    std::wstring hostKey;
    std::wstring path;
    std::wstring templateText;
    std::wstring tag;
    std::vector<std::wstring> arguments;
    bool usesClientId = false;
    bool usesServiceKey = false;
};

// The table of the channel's stype (and, for translation, its args).
SuggestionRequest ChooseSuggestionRequest(const std::wstring& query, const channel_info& channel);

class CSearchService {
public:
    CSearchService() = default;
    CSearchService(const CSearchService&) = delete;
    CSearchService& operator=(const CSearchService&) = delete;

    void Bind(CApp* app, CSettings* settings, CLocalDb* localDb);
    CApp* GetApp() const { return app_; }
    CSettings* GetSettings() const { return settings_; }

    // ---- item lookups ----------------------------------------------------------------
    // The web channel of prompt when it is not empty, else of fallbackPrompt; an
    // unknown non-empty prompt does not fall back. Disabled channels are found too.
    channel_info* FindChannelByPrompt(const wchar_t* prompt, const wchar_t* fallbackPrompt = nullptr) const;
    channel_info* FindChannelById(const wchar_t* id, const wchar_t* fallbackId = nullptr) const;
    // Whether an item of kinds may take prompt: no item has it, its owner is
    // switched off, or its owner is the item ownId being edited.
    bool IsPromptFree(const wchar_t* prompt, const wchar_t* ownId, int kinds) const;
    // The item in use of the kinds, other than ownId, that has the prompt; null when none.
    const Iinfo* PromptHolder(const wchar_t* prompt, const wchar_t* ownId, int kinds) const;
    // Switches the item of id on ("1") or off ("0"); 0 when no item has that id.
    int EnableItem(int kinds, const wchar_t* id, const std::wstring& value) const;
    Iinfo* FindItemById(int kinds, const wchar_t* id) const;
    // Whether a built-in or user site shortcut has address as its api.
    bool IsSiteShortUrl(const std::wstring& address) const;

    // ---- type-ahead lookups --------------------------------------------------------------
    // Local results for the typed query: kind 0x101 the favourites (written into
    // rows at once), 0x200 the programs and files.
    void StartSearch(const std::wstring& text, int kind, ResultList* rows, int stamp, int extra);
    // Online suggestions of channel (none: the current web channel) for query.
    void RequestSuggestions(const std::wstring& query, const channel_info* channel, int stamp, int extra);

    // Reads the search folders and the wanted extensions from the INDEX_DIRS items
    // (once: nothing happens when the folders are already there).
    void LoadSearchPaths(CApp* app);
    // The number of the latest local search: a file search whose number is no
    // longer the latest stops early and sends nothing.
    unsigned LatestSearch() const { return searchCount_.load(); }
    // The search folders' listings kept between keystrokes (made at first use).
    std::shared_ptr<CFolderListings> FolderListings();

    // The stored browsers as rows for the settings window: the default browser
    // first (empty text), then each found browser by its display name.
    void GetBrowserResults(ResultList& rows);

    // The search folders and the wanted-extension text of the local file search.
    std::vector<std::wstring> searchFolders;
    std::wstring wantedExtensions;

private:
    CApp* app_ = nullptr;
    CSettings* settings_ = nullptr;
    CLocalDb* localDb_ = nullptr;
    std::atomic<unsigned> searchCount_{0};
    std::once_flag listingsMade_;
    std::shared_ptr<CFolderListings> listings_;
};

// The worker of the file search (kind 0x200).
win::DWORD LocalSearchThread(void* param);

// Item filters for CSettings::EnumItems.
bool IsNotAbandoned(Iinfo* item);  // args without "-abandon"
bool IsEnabledItem(Iinfo* item);   // flag "1"
