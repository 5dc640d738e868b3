/*
 * Finds the favourites stores of a browser and imports their records into the local database. Init
 * splits and expands the given location and makes the reader, ResolveLocations turns that list
 * into paths to read, and Import has the reader collect the records and stores them. Import does
 * not resolve anything itself, so the calls belong in that order. The browser classes differ only
 * in the folder names, packaged paths and wildcard handling they supply.
 */
#include "query/favorites.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "core/app.h"
#include "core/file_search.h"
#include "core/local_db.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "query/favorites_reader.h"

namespace {

// The folders searched for a browser's own folder, one list for the process.
std::mutex baseFoldersLock;
std::vector<std::wstring> baseFolders;

// Filled by the first call that has an app, since the placeholders cannot be expanded without one.
// Callers get a copy and can walk it without holding the lock.
std::vector<std::wstring> BaseFolders(CApp* app) {
    std::lock_guard<std::mutex> guard(baseFoldersLock);
    if (baseFolders.empty() && app) {
        for (const wchar_t* placeholder : {L"%appdata%", L"%appdatalocal%"}) {
            std::wstring folder = placeholder;
            app->ExpandPathPlaceholders(folder);
            baseFolders.push_back(folder);
        }
    }
    return baseFolders;
}

// The places of a location text, placeholders expanded ("" gives none).
std::vector<std::wstring> SplitLocations(CApp* app, const std::wstring& location) {
    // Empty pieces are kept: "a;" gives "a" and "". ResolveLocations drops the empty one because
    // PathExists refuses it.
    std::vector<std::wstring> pieces;
    if (location.empty()) return pieces;
    size_t start = 0;
    do {
        const size_t end = location.find(L';', start);
        std::wstring piece = location.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (app && piece.find(L'%') != std::wstring::npos) app->ExpandPathPlaceholders(piece);
        pieces.push_back(piece);
        start = end == std::wstring::npos ? std::wstring::npos : end + 1;
    } while (start != std::wstring::npos);
    return pieces;
}

bool PathExists(const std::wstring& path) {
    return !path.empty() && win::GetFileAttributesW(path.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

template <class T>
CNamedObject* Create() {
    return new T;
}

}  // namespace

CFavorites::CFavorites() = default;
CFavorites::~CFavorites() = default;

void CFavorites::Init(CApp* app, const std::wstring& location) {
    app_ = app;
    BaseFolders(app);
    // Several places a browser keeps its store in on this system may be named
    // at once, separated by ";".
    locations_ = SplitLocations(app, location);
    // Keeps the list at one entry or more; an empty path never counts as existing, so
    // ResolveLocations goes on to search.
    if (locations_.empty()) locations_.emplace_back();
    localDb_ = app ? app->GetLocalDb() : nullptr;
    reader_ = std::make_unique<CFavoritesReader>(this, app);
    reader_->LoadPattern();
}

void CFavorites::AddLocation(const std::wstring& path, std::vector<std::wstring>& list) { list.push_back(path); }

// Splits at the last backslash: "Profiles\*.default\places.sqlite" becomes the folder pattern
// "Profiles\*.default" and the file "places.sqlite". A path without "*" adds nothing, and a
// matching folder counts only if the file is in it.
void CFavorites::AddWildcardLocation(const std::wstring& path, std::vector<std::wstring>& list) {
    if (path.find(L'*') == std::wstring::npos) return;
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return;
    const std::wstring pattern = path.substr(0, slash);
    const std::wstring file = path.substr(slash + 1);
    std::vector<std::wstring> folders;
    FindFoldersByNameUnder(pattern, folders, nullptr, 0, 1, false);
    for (const std::wstring& folder : folders) {
        const std::wstring candidate = folder + L"\\" + file;
        if (PathExists(candidate)) list.push_back(candidate);
    }
}

void CFirefoxFav::AddLocation(const std::wstring& path, std::vector<std::wstring>& list) {
    AddWildcardLocation(path, list);
}

void C360seFav::AddLocation(const std::wstring& path, std::vector<std::wstring>& list) {
    AddWildcardLocation(path, list);
}

// The ".." steps from the desktop folder to its parent, where the package folders are looked for.
// The "*" stands for the profile folder, whose name is not fixed.
std::wstring CFirefoxFav::GetPackagedLocations() const {
    return L"%desktop%\\..\\snap\\firefox\\common\\.mozilla\\firefox\\*\\places.sqlite;"
           L"%desktop%\\..\\.var\\app\\org.mozilla.firefox\\.mozilla\\firefox\\*\\places.sqlite;"
           L"%desktop%\\..\\.var\\app\\org.mozilla.firefox\\config\\mozilla\\firefox\\*\\places.sqlite";
}

std::wstring CChromeFav::GetPackagedLocations() const {
    return L"%desktop%\\..\\snap\\chromium\\common\\chromium\\Default\\Bookmarks;"
           L"%desktop%\\..\\.var\\app\\com.google.Chrome\\config\\google-chrome\\Default\\Bookmarks;"
           L"%desktop%\\..\\.var\\app\\org.chromium.Chromium\\config\\chromium\\Default\\Bookmarks";
}

void CIEFav::Init(CApp* app, const std::wstring& location) {
    // The default is put in before the base class splits the text, so %favorites% is expanded like
    // any given path.
    CFavorites::Init(app, location.empty() ? std::wstring(L"%favorites%") : location);
}

void CFavorites::ResolveLocations() {
    // A single plain path that exists is taken as it is, with no search for other stores.
    if (locations_.size() == 1 && locations_[0].find(L'*') == std::wstring::npos && PathExists(locations_[0])) return;
    std::vector<std::wstring> given;
    // The swap empties locations_, which is then rebuilt from the results: given paths first, then
    // packaged ones, then those found by folder name.
    given.swap(locations_);
    for (const std::wstring& packaged : SplitLocations(app_, GetPackagedLocations())) given.push_back(packaged);
    std::vector<std::wstring> found;
    for (const std::wstring& location : given) {
        if (location.find(L'*') != std::wstring::npos) AddLocation(location, found);
        else if (PathExists(location)) found.push_back(location);
    }
    const std::wstring folderName = GetFolderName();
    if (!folderName.empty()) {
        std::vector<std::wstring> folders;
        const wchar_t* names[] = {folderName.c_str()};
        FindFoldersByName(folders, BaseFolders(app_), names, 1, false);
        // The base AddLocation does not test for existence, so a path added here may be missing;
        // GetLocationKind reports 0 for such a path.
        for (const std::wstring& folder : folders) AddLocation(folder + L"\\" + GetRelativePath(), found);
    }
    // A store reached by two of the given paths is read once.
    std::set<std::string> seen;
    // Paths are compared in their Linux form, so two spellings that translate to the same path
    // count as one. The first is kept, and with it the order.
    for (const std::wstring& location : found) {
        if (seen.insert(win::ToLinuxPath(location)).second) locations_.push_back(location);
    }
}

bool CFavorites::Import() {
    // Without a prior Init, or with no database, nothing is read and the import reports failure.
    if (!reader_ || !localDb_) return false;
    std::vector<FavoriteRecord> records;
    reader_->ReadAll(records);
    return localDb_->InsertFavorites(records);
}

int GetLocationKind(const std::wstring& path) {
    if (path.empty()) return 0;
    const win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES) return 0;
    // Folders are answered before any read, as only regular files have a head to look at.
    if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) return 4;
    // A named pipe in a profile would block the scan on its first read.
    static const char kSqliteMagic[] = "SQLite format 3";
    std::string head;
    // Reads 15 bytes, the signature without its terminating zero. The first byte alone decides
    // JSON or XML, so a file that begins with a blank or a byte order mark gives 0.
    if (win::ReadRegularFileHead(path.c_str(), sizeof kSqliteMagic - 1, head) != win::FileReadStatus::Ok || head.empty())
        return 0;
    if (head[0] == '{') return 1;
    if (head[0] == '<') return 2;
    if (head == kSqliteMagic) return 3;
    return 0;
}

std::wstring GetUrlHost(const std::wstring& url) {
    const size_t mark = url.find_first_of(L":/");
    if (mark == std::wstring::npos || mark + 3 >= url.size()) return std::wstring();
    const size_t start = mark + 3;
    const size_t end = url.find(L'/', start);
    return url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Must run before an importer is made by name. Each name equals the GetClass of its class and has
// to stay in step with the stored names.
void RegisterFavoritesClasses() {
    RegisterCreator(L"CIEFav", Create<CIEFav>);
    RegisterCreator(L"C360seFav", Create<C360seFav>);
    RegisterCreator(L"CFirefoxFav", Create<CFirefoxFav>);
    RegisterCreator(L"CChromeFav", Create<CChromeFav>);
}
