#pragma once
// What the settings store needs from the application around it, as two small
// interfaces, so the store can be built and tested without the application
// object. core/settings_app_host.h adapts CApp to the first one; the download
// facility of the network layer implements the second.
#include <functional>
#include <string>

class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;

    // The path of a file of the program: a name starting with '%' has its folder
    // placeholders expanded (and is lower-cased); any other name is taken relative
    // to the program's folder (an empty name gives the folder, ending in '\').
    virtual std::wstring BuildPath(const std::wstring& name) const = 0;
    // path lower-cased with each folder placeholder ("%appdata%", ...) replaced.
    virtual std::wstring ExpandPlaceholders(const std::wstring& path) const = 0;
    // The logged-in user's name, empty when nobody is logged in.
    virtual std::wstring GetLoggedInUser() const = 0;
    // The main page that the server pushed for this run.
    virtual void SetStaticMainPage(const std::wstring& page) = 0;
    // Runs task on the UI thread: at once when called there, otherwise later, posted.
    virtual void RunOnUiThread(std::function<void()> task) = 0;
    // Tells every open window that the settings store was reloaded
    // (UM_SETTINGS_RELOADED); called on the UI thread.
    virtual void NotifySettingsReloaded() = 0;
};

// Downloads one pushed image. Called on a request thread; blocks until the file
// is there or waitMs have passed, in which case the transfer is stopped.
class IIconFetcher {
public:
    virtual ~IIconFetcher() = default;
    // Saves url into folder (ending in '\') under the file name after the URL's
    // last '/'. Returns true when the download ended in time.
    virtual bool Fetch(const std::wstring& url, const std::wstring& folder, int waitMs) = 0;
};
