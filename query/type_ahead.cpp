// The local lookups started while the user types.
#include "core/app.h"
#include "core/local_db.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "query/handover.h"
#include "query/search_service.h"

void CSearchService::StartSearch(const std::wstring& text, int kind, ResultList* rows, int stamp, int extra) {
    (void)stamp;
    (void)extra;
    std::wstring trimmed = text;
    TrimSpaces(trimmed);
    if (trimmed.empty()) {
        // Nothing to look for: the box hides its list.
        SendToBox(app_, UM_SEARCH_RESULTS, 0, 0);
        return;
    }
    if (kind == 0x101) {
        if (!localDb_ || !rows) return;
        for (const FavoriteRecord& favorite : localDb_->FindFavorites(text)) {
            rows->emplace_back(favorite.title, favorite.url, L"", 0);
        }
    }
    // Programs and files (kind 0x200) are found by the local file search, which
    // this library does not hold yet: the list keeps what it shows.
}
