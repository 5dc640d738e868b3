#pragma once
// The browser favourites importers: one class per browser family finds the
// browser's favourites store and has its reader read it into the user database.
// They are made by class name (the names stored in the pattern table) and stay
// in the factory's list until the program ends.

#include <memory>
#include <string>
#include <vector>

#include "core/factory.h"

class CApp;
class CLocalDb;
class CFavoritesReader;

class CFavorites : public CNamedObject {
public:
    CFavorites();
    ~CFavorites() override;

    // Takes the location (placeholders expanded; several paths may be given,
    // separated by ";") and makes the reader, which loads its pattern at once.
    virtual void Init(CApp* app, const std::wstring& location);
    // Adds the path to list (the wildcard importers: every match of its "*").
    virtual void AddLocation(const std::wstring& path, std::vector<std::wstring>& list);
    virtual std::wstring GetClass() const { return L"CFavorites"; }
    virtual std::wstring GetRelativePath() const { return L""; }
    virtual std::wstring GetBrowserName() const { return L""; }
    virtual std::wstring GetFolderName() const { return L""; }

    // Turns the given locations into the files and folders to read.
    void ResolveLocations();
    // Reads every location and stores the records in one transaction; false when
    // they could not be stored.
    bool Import();

    const std::vector<std::wstring>& Locations() const { return locations_; }
    CApp* GetApp() const { return app_; }
    CFavoritesReader* GetReader() const { return reader_.get(); }

protected:
    // Where the browser's snap and flatpak packages keep their stores (";"
    // between them, with placeholders); searched besides the given locations.
    virtual std::wstring GetPackagedLocations() const { return std::wstring(); }
    // Every folder matching the "*" of path's last folder level that holds its file.
    void AddWildcardLocation(const std::wstring& path, std::vector<std::wstring>& list);

private:
    std::vector<std::wstring> locations_;
    CApp* app_ = nullptr;
    std::unique_ptr<CFavoritesReader> reader_;
    CLocalDb* localDb_ = nullptr;
};

class CIEFav : public CFavorites {
public:
    // An empty location is the favourites folder.
    void Init(CApp* app, const std::wstring& location) override;
    std::wstring GetClass() const override { return L"CIEFav"; }
    std::wstring GetBrowserName() const override { return L"IE"; }
};

class CChromeFav : public CFavorites {
public:
    std::wstring GetClass() const override { return L"CChromeFav"; }
    std::wstring GetRelativePath() const override { return L"User Data\\Default\\Bookmarks"; }
    std::wstring GetBrowserName() const override { return L"Chrome"; }
    std::wstring GetFolderName() const override { return L"Chrome"; }

protected:
    std::wstring GetPackagedLocations() const override;
};

class CFirefoxFav : public CFavorites {
public:
    void AddLocation(const std::wstring& path, std::vector<std::wstring>& list) override;
    std::wstring GetClass() const override { return L"CFirefoxFav"; }
    std::wstring GetRelativePath() const override { return L"Profiles\\*.default\\places.sqlite"; }
    std::wstring GetBrowserName() const override { return L"Firefox"; }
    std::wstring GetFolderName() const override { return L"Firefox"; }

protected:
    std::wstring GetPackagedLocations() const override;
};

class C360seFav : public CFavorites {
public:
    void AddLocation(const std::wstring& path, std::vector<std::wstring>& list) override;
    std::wstring GetClass() const override { return L"C360seFav"; }
    std::wstring GetRelativePath() const override { return L"apps\\data\\users\\*\\360sefav.db"; }
    std::wstring GetBrowserName() const override { return L"360se"; }
    std::wstring GetFolderName() const override { return L"360se6"; }
};

// What a location holds: 0 nothing usable, 1 JSON ("{" first), 2 XML ("<"
// first), 3 a SQLite database, 4 a folder.
int GetLocationKind(const std::wstring& path);

// The host of a URL: from 3 characters after the first ":" or "/" up to the next
// "/"; empty when the URL is empty or too short to hold one.
std::wstring GetUrlHost(const std::wstring& url);

// Registers the importer classes with the factory by their class names.
void RegisterFavoritesClasses();
