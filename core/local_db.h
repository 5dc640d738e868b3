// CLocalDb: the local SQLite database kelolocal.sqlite (imported favourites,
// the importers' patterns, latest inputs, detected browsers, memos, the setup
// flag and the invitation code). One object opens one copy of the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/sqlite_helper.h"
#include "platform/win32/threads.h"

// One favourite read from a browser. The database keeps the title, the URL
// and the three dates (the browsers' own time values, 0 when not given).
struct FavoriteRecord {
    std::wstring browser;
    std::wstring title;
    std::wstring iconPath;
    std::wstring url;
    int32_t position = 0;
    int32_t loveMark = 0;
    int64_t addDate = 0;
    int64_t lastModifyDate = 0;
    int64_t lastVisitDate = 0;
};

// One row of ZQ_MEMO: what a memo window needs to come back where it was.
struct MemoRecord {
    std::string id;  // stored as given
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool head = false;
    bool set = false;
    std::wstring text;
};

class CLocalDb {
public:
    // Opens the database file at path (the program's own path form; created
    // empty when missing). A file that cannot be opened leaves the object
    // closed: its operations then do nothing.
    explicit CLocalDb(const std::wstring& path);
    ~CLocalDb();
    CLocalDb(const CLocalDb&) = delete;
    CLocalDb& operator=(const CLocalDb&) = delete;

    bool IsOpen() const { return access_.IsOpen(); }
    CSqliteHelper& Access() { return access_; }

    // ---- favourites and their patterns ------------------------------------
    // Writers answer whether they wrote; a failed statement is logged.
    bool ClearFavorites();
    // Class name -> location of every pattern row; a class name seen twice
    // keeps its first location.
    void LoadPatterns(std::map<std::wstring, std::wstring>& classToLocation);
    // Fills the value of every key of fields from the column of that name of
    // the browser's pattern row (NULL gives empty).
    void LoadPatternFields(std::map<std::string, std::string>& fields, const std::wstring& browser);
    // Stores the records in one transaction on a connection of its own, so
    // that writes of other threads never join it; all or nothing.
    bool InsertFavorites(const std::vector<FavoriteRecord>& records);
    // Favourites whose title contains text ("%" and "_" act as wildcards,
    // ASCII letters match in either case).
    std::vector<FavoriteRecord> FindFavorites(const std::wstring& text);

    // ---- latest inputs and history ----------------------------------------
    bool AddLatest(int type, const std::wstring& content);
    // Rows oldest first; rows of the same second in the order added. false when
    // they could not be read (what was read before the failure is delivered).
    bool LoadLatest(std::vector<int>& types, std::vector<std::wstring>& contents);
    bool ClearLatest();
    // Deletes only the rows of one type (the recent inputs at exit keep the history rows).
    bool ClearLatestOfType(int type);

    // ---- setup flag and invitation code (program copy) ---------------------
    bool IsFirstSetup();
    bool MarkSetupDone();
    // Empty code: receives the stored code. Code given and none stored: the
    // code is stored. A stored code is never replaced.
    void SyncProxyCode(std::wstring& code);

    // ---- memos ---------------------------------------------------------------
    // Saved by the memo save thread; under the lock. A left or top below 0 (a memo
    // partly off the screen, or on a monitor left of or above the primary) is saved too.
    bool SaveMemo(const std::wstring& text, int left, int top, int right, int bottom, const std::string& id,
                  bool head, bool set);
    // The same row written from a memo window's current state (read by the
    // caller); no lock, negative coordinates are saved too.
    bool SaveMemoWindow(const MemoRecord& memo);
    int CountMemos();
    // Appends every row of the memo table that has an id, in table order, read
    // in one pass; false when the rows could not be read (those read before the
    // failure are delivered). The caller makes the windows from them.
    bool LoadMemos(std::vector<MemoRecord>& memos);
    // Reads data row row (from 1) of the memo table; false when there is no
    // such row or its id is empty.
    bool RestoreMemo(int row, MemoRecord& memo);
    bool DeleteMemo(const std::string& id);

    // ---- browsers ------------------------------------------------------------
    // Default path from the default row; names and paths (either may be null)
    // receive up to count other rows; count becomes the number delivered.
    // chosen (when given) tells whether the user chose the default browser; one
    // that is only the desktop's default is not.
    void LoadBrowsers(std::wstring& defaultPath, std::wstring* names, std::wstring* paths, int& count,
                      bool* chosen = nullptr);
    // The whole list is replaced in one transaction: all of it or nothing.
    bool SaveBrowsers(const std::wstring& defaultPath, const std::wstring* paths, const std::wstring* names,
                      int count, bool chosen = true);
    // The user's choice of default browser. Under the lock, as the list's other
    // readers and writers.
    bool SetDefaultBrowserPos(const std::wstring& path);

private:
    class Lock;

    CSqliteHelper access_;
    std::string nativePath_;  // UTF-8, for the import's own connection
    bool lockReady_ = false;
    win::CRITICAL_SECTION lock_{};
};

// Copies the first min(n, size) keys of map, in key order, into out from the
// last slot down to slot 0 (the smallest key lands last).
template <class Mapped>
void CopyMapKeys(size_t n, const std::map<std::string, Mapped>& map, std::vector<std::string>& out)
{
    const size_t k = n < map.size() ? n : map.size();
    out.assign(k, std::string());
    size_t slot = k;
    for (auto it = map.begin(); slot > 0; ++it) {
        out[--slot] = it->first;
    }
}
