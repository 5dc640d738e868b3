#pragma once
// CSettings: the settings store. The contents of one settings file (a scrambled
// key=value file) held in memory with typed views of it: scalar settings by key,
// eight item lists (each stored under one key as a JSON text) held as ordered
// maps of item records, the plug-in channels, the current web-search channel, the
// download folder and a change word that tells which parts must be written back.
//
// The store belongs to the UI thread. Work that a request thread wants done on
// it (a reload after the server changed the files) goes through RequestReload,
// which hands it to the UI thread. Other threads only read scalar settings
// (GetBool, GetInt, GetString): those reads and the UI thread's changes of the
// settings file are kept apart by a lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/info.h"
#include "core/key_value_file.h"
#include "core/settings_host.h"

namespace Json {
class Value;
}
namespace dui {
class CStdPtrArray;
}
class CApp;

// Item kinds: a group bit and, for lists that have both, the built-in (1) or the
// user's (2) list. A kind word with neither low bit means both lists of the group.
constexpr int ITEM_KIND_WEB = 0x100;
constexpr int ITEM_KIND_APP = 0x200;
constexpr int ITEM_KIND_SITE = 0x400;
constexpr int ITEM_KIND_WEB_DEFAULT = 0x101;
constexpr int ITEM_KIND_WEB_USER = 0x102;
constexpr int ITEM_KIND_PLUGIN = 0x104;
constexpr int ITEM_KIND_APP_DEFAULT = 0x201;
constexpr int ITEM_KIND_APP_USER = 0x202;
constexpr int ITEM_KIND_SITE_DEFAULT = 0x401;
constexpr int ITEM_KIND_SITE_USER = 0x402;
constexpr int ITEM_KIND_DOWNLOAD = 0x800;
constexpr int ITEM_KIND_INDEX_DIR = 0x1000;

// Change masks. A mask counts as set when all of its bits are set.
constexpr std::uint16_t DIRTY_SCALARS = 0x0001;
constexpr std::uint16_t DIRTY_DOWNLOAD_POSITION = 0x0002;
constexpr std::uint16_t DIRTY_WEB_SHORTS = 0x0101;
constexpr std::uint16_t DIRTY_SITE_SHORTS = 0x0102;
constexpr std::uint16_t DIRTY_APPS = 0x0104;
constexpr std::uint16_t DIRTY_DOWNLOADS = 0x0108;
constexpr std::uint16_t DIRTY_INDEX_DIRS = 0x0110;
constexpr std::uint16_t DIRTY_PLUGINS = 0x0120;
constexpr std::uint16_t DIRTY_ALL = 0x01FF;

// The path on the maker's server under which every request path is appended.
extern const wchar_t* const kSettingsServerPath;  // "/zq/user/"
// The maker's server (scheme and host) that every load puts in front of that path:
// the address set here for the run, else the installation's SERVER_ADDRESS in the
// program folder's default.zq, else the built-in https address. Tests point it at
// a local peer; GetServerAddress gives only what was set here (empty when nothing).
void SetServerAddress(const std::wstring& address);
std::wstring GetServerAddress();
// That rule with installationDefaults as the installation's default.zq (none when empty).
std::wstring ResolveServerAddress(const std::wstring& installationDefaults);

using ChannelMap = std::map<std::wstring, channel_info>;
using AppMap = std::map<std::wstring, app_info>;
using DownloadMap = std::map<std::wstring, download_info>;
using IndexDirMap = std::map<std::wstring, cata_info>;
using PromptIndex = std::map<std::wstring, std::wstring>;
using InfoFilter = bool (*)(Iinfo*);

class CSettings {
public:
    CSettings();
    // An empty store followed by Load.
    CSettings(const std::wstring& path, ISettingsHost* host);
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;
    ~CSettings();

    // ---- load, save, reload ------------------------------------------------------
    // Loads the file into the store (lists are added to, not emptied). Never fails
    // as a whole: what cannot be read is logged and left out. false when the file
    // could not be opened or read (see CKeyValueFile::Load).
    bool Load(const std::wstring& path, ISettingsHost* host);
    // The same with the application object as the host (AppSettingsHost).
    bool Load(const std::wstring& path, CApp* app);
    // Writes the changed groups back and saves the user's file (or
    // %appdata%\Tarnel\user\default.zq for an empty name). Clears the change word
    // only when the file was written; returns whether it was.
    bool SaveUser(const std::wstring& userName);
    // Writes every group back and saves the file to path; the change word stays.
    bool SaveAll(const std::wstring& path);
    // Empties the lists and loads path again; plug-in channels and counters stay.
    // The result as Load's.
    bool Reload(const std::wstring& path);

    // Asks for a Reload of path on the UI thread (through the host); callable from
    // any thread. A later request replaces one that has not run yet. When
    // staticMainPage is given it is set (SetString of "BOX_STATIC_MAIN_PAGE") first.
    void RequestReload(const std::wstring& path, const std::wstring* staticMainPage = nullptr);
    // The UI thread's side of RequestReload: carries out the pending reload, if
    // any, and tells the windows. Returns whether a reload ran.
    bool RunPendingReload();

    // ---- setting arrays ------------------------------------------------------------
    void LoadChannelArray(int& counter, const std::wstring& key, const CKeyValueFile& from, int kind, ChannelMap& list);
    void LoadAppArray(int& counter, const std::wstring& key, const CKeyValueFile& from, int kind, AppMap& list);
    void LoadDownloadArray(int& counter, const CKeyValueFile& from, DownloadMap& list);
    void LoadIndexDirArray(int& counter, const CKeyValueFile& from, IndexDirMap& list);
    static void BuildChannelPromptIndex(const ChannelMap& list, PromptIndex& index);
    static void BuildAppPromptIndex(const AppMap& list, PromptIndex& index);
    static void SaveChannelArray(const ChannelMap& list, int counter, const std::wstring& key, CKeyValueFile& to);
    static void SaveAppArray(const AppMap& list, int counter, const std::wstring& key, CKeyValueFile& to);
    static void SaveDownloadArray(int counter, CKeyValueFile& to, const DownloadMap& list);
    static void SaveIndexDirArray(const IndexDirMap& list, CKeyValueFile& to, int counter);

    // ---- merge -----------------------------------------------------------------------
    // Builds outPath from the defaults file and the user's lists, keywords, on/off
    // states and chosen scalar settings of the user file.
    static void MergeFiles(ISettingsHost* host, const std::wstring& defaultsPath, const std::wstring& userPath,
                           const std::wstring& outPath);
    static void MergeFiles(CApp* app, const std::wstring& defaultsPath, const std::wstring& userPath,
                           const std::wstring& outPath);
    // The same merge with the user's part given as a settings text (code page 936,
    // as the server sends it) rather than a file: outPath is written once, whole
    // (through a temporary file), or not at all. False when nothing was written.
    static bool MergeText(ISettingsHost* host, const std::wstring& defaultsPath, const std::string& userText,
                          const std::wstring& outPath);
    static bool MergeText(CApp* app, const std::wstring& defaultsPath, const std::string& userText,
                          const std::wstring& outPath);
    static void MergeUserInto(CSettings& base, const CSettings& user);
    static void MergeChannelMap(ChannelMap& target, const ChannelMap& source, bool keepOnlyKnown);
    static void MergeIndexDirMap(IndexDirMap& target, const IndexDirMap& source);

    // ---- item lookups and operations ---------------------------------------------------
    channel_info* FindWebShortById(const wchar_t* id);
    channel_info* FindSiteShortById(const wchar_t* id);
    app_info* FindAppById(const wchar_t* id);
    channel_info* FindWebShortByPrompt(const wchar_t* prompt);
    channel_info* FindSiteShortByPrompt(const wchar_t* prompt);
    app_info* FindAppByPrompt(const wchar_t* prompt);
    const std::wstring* GetDownloadUrl(const wchar_t* id);
    void SetCurrentWebShort(const wchar_t* id);
    void EnumItems(int kinds, dui::CStdPtrArray* array, InfoFilter filter);
    void SearchItems(const std::wstring& text, int kinds, std::vector<Iinfo*>& output, bool enabledOnly);
    void AddUserItem(Iinfo& record, int kinds);
    void UpdateItem(const Iinfo& key, int kinds, const Iinfo& source);
    void RemoveUserItem(int kinds, const Iinfo& record);
    // Switches a stored item on ("1") or off ("0"); false for any other value.
    bool SetItemEnabled(Iinfo& record, int kinds, const std::wstring& value);
    void AddDownload(const std::wstring& prompt, const std::wstring& name, const std::wstring& url);

    // ---- scalar settings ---------------------------------------------------------------
    bool GetBool(const std::wstring& key) const;
    int GetInt(const std::wstring& key) const;
    std::wstring GetString(const std::wstring& key) const;
    void SetBool(const std::wstring& key, bool value);
    void SetInt(const std::wstring& key, int value);
    void SetString(const std::wstring& key, const std::wstring& value);
    // Whether SetString can keep value: no control characters, and every
    // character one that the settings file's code page has.
    static bool CanStore(const std::wstring& value);

    // ---- server-pushed changes -----------------------------------------------------------
    // Applies the option text of an update answer to the program folder's defaults
    // (on the calling request thread), then hands the rest to the UI thread: the
    // user's unsaved changes are saved, the changed defaults merged into the user's
    // files, the pushed version kept in them, the store reloaded and the windows told.
    void ApplyUpdateParam(int version, const std::wstring& options);
    // Downloads the images that the members of data name ("@img ...") into
    // data\ico and points the members at the local files.
    void FetchPushedIcons(Json::Value& data);
    // The downloader of pushed images (not owned); none: images are not fetched.
    void SetIconFetcher(IIconFetcher* fetcher) { iconFetcher = fetcher; }

    // ---- plug-in channels ---------------------------------------------------------------
    // Reads the plug-in channels (%appdata%\Tarnel\plugin\*.sou but sample.sou) and
    // indexes their keywords after the web channels' own.
    void LoadPlugins();
    // Writes every plug-in channel back to its .sou file, scrambled.
    void SavePlugins();

    // The host the store was loaded with (null before the first load).
    ISettingsHost* GetHost() const { return host; }

    // ---- members --------------------------------------------------------------------------
    ChannelMap webShortDefault;
    int webShortDefaultSeq = 0;
    ChannelMap webShortUser;
    int webShortUserSeq = 0;
    ChannelMap pluginChannels;
    std::map<std::wstring, std::wstring> pluginPaths;
    PromptIndex webShortPromptIndex;
    ChannelMap siteShortDefault;
    int siteShortDefaultSeq = 0;
    ChannelMap siteShortUser;
    int siteShortUserSeq = 0;
    PromptIndex siteShortPromptIndex;
    AppMap appDefault;
    int appDefaultSeq = 0;
    AppMap appUser;
    int appUserSeq = 0;
    PromptIndex appPromptIndex;
    DownloadMap downloads;
    int downloadSeq = 0;
    IndexDirMap indexDirs;
    int indexDirSeq = 0;
    std::wstring webShortCurrent;
    std::wstring downloadPosition;
    CKeyValueFile file;
    std::uint16_t dirty = 0;
    std::wstring serverBaseUrl;
    ISettingsHost* host = nullptr;

private:
    bool IsDirty(std::uint16_t mask) const { return (dirty & mask) == mask; }
    // Load, first replacing file by a fresh, empty one when freshFile is set.
    bool LoadStore(const std::wstring& path, ISettingsHost* host, bool freshFile);
    void ApplyDownloadDriveRule();
    // Makes the download folder; one that is not this user's own (another user's
    // in a shared place) gives way to the user's own, logged.
    void MakeDownloadFolder();
    void WriteListsBack(bool everything);
    bool SaveFileTo(const std::wstring& path);

    IIconFetcher* iconFetcher = nullptr;

    // A reload handed to the UI thread. For a pushed change the user's files are
    // merged with the changed defaults there, right before the reload, so that a
    // save of the live store cannot write over the merged file in between.
    struct PendingReload {
        bool pending = false;
        std::wstring path;  // a plain reload
        bool push = false;  // a pushed change: merge, keep the version, reload the user's file
        bool mergeUserDefaults = false;
        int version = 0;
        bool hasMainPage = false;
        std::wstring mainPage;
    };
    void RequestPushReload(int version, bool mergeUserDefaults, const std::wstring* staticMainPage);
    void PostPendingReload();
    std::wstring MergePushedDefaults(int version, bool mergeUserDefaults);

    std::mutex pendingLock_;
    PendingReload pending_;

    // Held shared by the scalar getters and exclusively while the UI thread
    // changes or replaces file, so readers on other threads never see it half changed.
    mutable std::shared_mutex fileLock_;
};

// The settings file of a user: %appdata%\Tarnel\user\<name>\<name>.zq, whose
// folder is made when missing. Empty for a null name and for a name that is not
// safe as a file name (IsSafeUserName).
std::wstring GetUserSettingPath(const ISettingsHost* host, const wchar_t* userName);
std::wstring GetUserSettingPath(CApp* app, const wchar_t* userName);

// A user name can become a folder and file name: not empty, no path separators,
// no "..", no ':' and no control characters.
bool IsSafeUserName(const std::wstring& name);

// The user's settings folder and file (GetUserSettingPath) can be made under
// that name: the file name, the name and ".zq", is not longer than the file
// system takes. A longer account could log in but never keep its settings.
bool UserSettingsFileFits(const ISettingsHost* host, const std::wstring& name);
bool UserSettingsFileFits(CApp* app, const std::wstring& name);

// True when a record of the list has an "api" field equal to text.
bool ChannelMapHasApi(const ChannelMap& list, const std::wstring& text);
