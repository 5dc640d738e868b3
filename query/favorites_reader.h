#pragma once
// CFavoritesReader: reads one importer's locations by their kind (a folder of
// Internet Shortcut files, a JSON bookmarks file, a SQLite database). What to read
// from a JSON file or a database comes from the browser's pattern row.
//
// Browser files are only ever read: each is opened read-only, and a database
// with a write-ahead log is read from a copy. Files are read up to a bound, and
// titles and URLs keep every character (no detour through a code page).

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/local_db.h"

class CApp;
class CFavorites;
class CSqliteHelper;

// The most that is read of one favourites file; a larger one is skipped and
// logged. Real files reach tens of megabytes (30,000 bookmarks make 12.6 MB).
constexpr std::size_t kMaxFavoritesFileBytes = 64 * 1024 * 1024;

class CFavoritesReader {
public:
    CFavoritesReader(CFavorites* owner, CApp* app);

    // The browser name into ATTR_NAME, then the ten fields from the browser's
    // pattern row (which overwrite it).
    void LoadPattern();
    // Reads every location of the owner, in list order, into records.
    void ReadAll(std::vector<FavoriteRecord>& records);
    void ReadUrlFolder(const std::wstring& folder, std::vector<FavoriteRecord>& records);
    void ReadJsonBookmarks(const std::wstring& file, std::vector<FavoriteRecord>& records);
    void ReadSqlite(const std::wstring& file, std::vector<FavoriteRecord>& records);

    // The value of a pattern field ("posForm", "ATTR_URL", ...); empty when unknown.
    const std::string& Field(const std::string& name) const;
    void SetField(const std::string& name, const std::string& value);
    const std::map<std::string, std::string>& Fields() const { return fields_; }

private:
    // The icon path of a favourite: the program's icon folder, the URL's host, ".ico".
    std::wstring IconPathFor(const std::wstring& url);
    enum class DatabaseRead { Read, Locked, Damaged };
    // Reads the rows of an open database; Locked when the browser's lock kept it
    // from being read (nothing is added then), Damaged (logged) when SQLite
    // found it damaged.
    DatabaseRead ReadDatabase(CSqliteHelper& db, const std::wstring& file, std::vector<FavoriteRecord>& records);

    CFavorites* owner_;
    CApp* app_;
    std::wstring browser_;
    std::wstring iconFolder_;
    std::map<std::string, std::string> fields_;
};
