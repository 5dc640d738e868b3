// Running the typed text, the recent inputs and history, and the usage counters.
#include "core/app.h"

#include "core/app_links.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/row_key.h"

// The remembered key comes from currentInput as it stands after the call, not from text; it is
// pushed even when no handler is linked and 0 is returned.
int CApp::RunQuery(const wchar_t* text, const std::vector<IResultRow*>& rows, int mode, int rowIndex,
                   bool inOrder) {
    if (text == nullptr) return 0;
    int result = 0;
    AppLinks& links = GetAppLinks();
    if (links.runQuery) result = links.runQuery(this, text, rows, mode, rowIndex, inOrder);
    else LogWarn(L"Query handling is not available in this build");
    RowKeyFields chosen;
    chosen.a = currentInput.text;
    chosen.b = currentInput.value;
    chosen.c = currentInput.note;
    chosen.n = currentInput.icon;
    const std::wstring key = MakeRowKey(chosen);
    // Locked only after the run: the mutex is not recursive, so a handler calling MatchHistoryKeys
    // under it would deadlock.
    std::lock_guard<std::mutex> guard(recentLock_);
    recentInputs.Push(key);
    return result;
}

void CApp::AddHistory(const std::wstring& text, int type) {
    if (localDb) localDb->AddLatest(type, text);
    // The type becomes one character, not digits: type 10 gives a line feed, then "@" and the
    // text.
    recentHistory.Push(std::wstring(1, static_cast<wchar_t>(type)) + L"@" + text);
}

std::vector<std::wstring> CApp::MatchHistoryKeys(const std::wstring& typed) {
    std::wstring best[2];
    // npos exceeds every real position, so the first match always takes the front place.
    size_t bestAt[2] = {std::wstring::npos, std::wstring::npos};
    // The walk position is kept in the list itself, so the lock must span the whole walk.
    std::lock_guard<std::mutex> guard(recentLock_);
    recentInputs.ResetWalk();
    while (recentInputs.HasNext()) {
        const std::wstring& key = recentInputs.Next();
        const size_t at = key.find(typed);
        if (at == std::wstring::npos) continue;
        // Only a strictly smaller position displaces a kept key: the newer key, seen
        // first, wins a tie.
        if (at < bestAt[0]) {
            // Matches at 4, 2, 4 in walk order return the second key, then the first; the third
            // ties and is dropped.
            best[1] = best[0];
            bestAt[1] = bestAt[0];
            best[0] = key;
            bestAt[0] = at;
        } else if (at < bestAt[1]) {
            best[1] = key;
            bestAt[1] = at;
        }
    }
    recentInputs.ResetWalk();
    std::vector<std::wstring> keys;
    for (int i = 0; i < 2; ++i)
        if (bestAt[i] != std::wstring::npos) keys.push_back(best[i]);
    return keys;
}

void CApp::CountFeature(const std::wstring& name) {
    if (name.empty()) return;
    std::lock_guard<std::mutex> guard(featureLock);
    // A new name starts at zero, so its first use stores 1.
    ++featureCounters[name];
}
