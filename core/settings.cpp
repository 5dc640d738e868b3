// The settings store: loading a settings file, writing changed groups back,
// reloading, and handing reloads asked for by other threads to the UI thread.
#include "core/settings.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/log.h"
#include "core/string_utils.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"
#include "platform/win32/user_folder.h"

namespace {

const wchar_t kUserDefaultsName[] = L"%appdata%\\Tarnel\\user\\default.zq";
// Where the downloads of a user go whose configured folder is not the user's own.
const wchar_t kOwnDownloadFolder[] = L"%appdata%\\Tarnel\\Download\\";

const wchar_t kBuiltInServerAddress[] = L"https://www.tarnel.com";
const wchar_t kServerAddressKey[] = L"SERVER_ADDRESS";

std::mutex g_serverLock;
std::wstring& ServerAddress() {
    static std::wstring address;
    return address;
}

std::wstring ResolveServerAddress(ISettingsHost* host) {
    return ::ResolveServerAddress(host ? host->BuildPath(L"default.zq") : std::wstring());
}

// The current web channel goes into the file only when the code page can hold
// its id: one that it cannot (a pushed id) would stop the whole file from being
// saved. The file then keeps the channel it had.
void StoreCurrentChannel(CKeyValueFile& file, const std::wstring& id) {
    if (HasControlCharacters(id)) {
        LogError(L"Current web channel not stored: its id holds control characters");
        return;
    }
    std::string narrow;
    if (!id.empty() && !win::WideToCrt(id, narrow)) {
        LogError((L"Current web channel not stored: its id cannot be stored in code page 936: " + id).c_str());
        return;
    }
    file.Set(L"WEB_SHORT_CURRENT", id);
}

}  // namespace

const wchar_t* const kSettingsServerPath = L"/zq/user/";

std::wstring ResolveServerAddress(const std::wstring& installationDefaults) {
    std::wstring address = GetServerAddress();
    if (!address.empty()) return address;
    if (!installationDefaults.empty()) {
        CKeyValueFile installation;
        installation.Load(installationDefaults);
        address = installation.Get(kServerAddressKey);
    }
    return address.empty() ? std::wstring(kBuiltInServerAddress) : address;
}

void SetServerAddress(const std::wstring& address) {
    std::lock_guard<std::mutex> lock(g_serverLock);
    ServerAddress() = address;
}

std::wstring GetServerAddress() {
    std::lock_guard<std::mutex> lock(g_serverLock);
    return ServerAddress();
}

CSettings::CSettings() = default;

CSettings::CSettings(const std::wstring& path, ISettingsHost* settingsHost) : CSettings() { Load(path, settingsHost); }

CSettings::~CSettings() = default;

bool CSettings::Load(const std::wstring& path, ISettingsHost* settingsHost) {
    return LoadStore(path, settingsHost, false);
}

bool CSettings::LoadStore(const std::wstring& path, ISettingsHost* settingsHost, bool freshFile) {
    dirty = 0;
    bool read = false;
    // The update request reads the host on its own thread: written only when it changes.
    if (host != settingsHost) host = settingsHost;
    {
        // A reader on another thread sees the old file or the new one, never one in between.
        std::unique_lock<std::shared_mutex> lock(fileLock_);
        if (freshFile) file = CKeyValueFile();
        read = file.Load(path);
    }
    // Requests read the address on their own threads; it is written only when it changes.
    const std::wstring baseUrl = ResolveServerAddress(settingsHost) + kSettingsServerPath;
    if (serverBaseUrl != baseUrl) serverBaseUrl = baseUrl;
    webShortCurrent = file.Get(L"WEB_SHORT_CURRENT");
    downloadPosition = file.Get(L"DEFAULT_DOWNLOAD_POSITION");
    ApplyDownloadDriveRule();
    MakeDownloadFolder();

    LoadChannelArray(webShortDefaultSeq, L"WEB_SHORT_DEFAULT", file, ITEM_KIND_WEB_DEFAULT, webShortDefault);
    LoadChannelArray(webShortUserSeq, L"WEB_SHORT_USER", file, ITEM_KIND_WEB_USER, webShortUser);
    BuildChannelPromptIndex(webShortDefault, webShortPromptIndex);
    BuildChannelPromptIndex(webShortUser, webShortPromptIndex);
    LoadChannelArray(siteShortDefaultSeq, L"WEB_SITE_SHORT_DEFAULT", file, ITEM_KIND_SITE_DEFAULT, siteShortDefault);
    LoadChannelArray(siteShortUserSeq, L"WEB_SITE_SHORT_USER", file, ITEM_KIND_SITE_USER, siteShortUser);
    BuildChannelPromptIndex(siteShortDefault, siteShortPromptIndex);
    BuildChannelPromptIndex(siteShortUser, siteShortPromptIndex);
    LoadAppArray(appDefaultSeq, L"APP_SETTING_DEFAULT", file, ITEM_KIND_APP_DEFAULT, appDefault);
    LoadAppArray(appUserSeq, L"APP_SETTING_USER", file, ITEM_KIND_APP_USER, appUser);
    BuildAppPromptIndex(appDefault, appPromptIndex);
    BuildAppPromptIndex(appUser, appPromptIndex);
    LoadDownloadArray(downloadSeq, file, downloads);
    LoadIndexDirArray(indexDirSeq, file, indexDirs);
    return read;
}

void CSettings::ApplyDownloadDriveRule() {
    // Downloads go to drive D: when it is a fixed disk, otherwise to the same folder on C:.
    if (win::GetDriveTypeW(L"D:\\") == win::DRIVE_FIXED) return;
    downloadPosition = downloadPosition.size() < 3 ? std::wstring(L"C:\\") : L"C:\\" + downloadPosition.substr(3);
    dirty |= DIRTY_DOWNLOAD_POSITION;
}

void CSettings::MakeDownloadFolder() {
    if (win::MakeUsersOwnFolder(downloadPosition.c_str())) return;
    const std::wstring why = NarrowToWide(std::strerror(errno));
    const std::wstring refused = downloadPosition;
    // The stored setting stays as it is: only where this user's downloads go changes.
    downloadPosition = host ? host->BuildPath(kOwnDownloadFolder) : std::wstring();
    if (!downloadPosition.empty() && !win::MakeUsersOwnFolder(downloadPosition.c_str())) downloadPosition.clear();
    LogWarn((L"The download folder " + win::ShownPath(refused) + L" is not this user's own (" + why +
             L"): downloads go to " + (downloadPosition.empty() ? L"no folder" : win::ShownPath(downloadPosition)))
                .c_str());
}

void CSettings::WriteListsBack(bool everything) {
    std::unique_lock<std::shared_mutex> lock(fileLock_);
    if (everything || IsDirty(DIRTY_WEB_SHORTS)) {
        SaveChannelArray(webShortDefault, webShortDefaultSeq, L"WEB_SHORT_DEFAULT", file);
        SaveChannelArray(webShortUser, webShortUserSeq, L"WEB_SHORT_USER", file);
    }
    if (everything || IsDirty(DIRTY_SITE_SHORTS)) {
        SaveChannelArray(siteShortDefault, siteShortDefaultSeq, L"WEB_SITE_SHORT_DEFAULT", file);
        SaveChannelArray(siteShortUser, siteShortUserSeq, L"WEB_SITE_SHORT_USER", file);
    }
    if (everything || IsDirty(DIRTY_APPS)) {
        SaveAppArray(appDefault, appDefaultSeq, L"APP_SETTING_DEFAULT", file);
        SaveAppArray(appUser, appUserSeq, L"APP_SETTING_USER", file);
    }
    if (everything || IsDirty(DIRTY_DOWNLOADS)) SaveDownloadArray(downloadSeq, file, downloads);
    if (everything || IsDirty(DIRTY_PLUGINS)) SavePlugins();
    SaveIndexDirArray(indexDirs, file, indexDirSeq);
}

bool CSettings::SaveFileTo(const std::wstring& path) {
    if (path.empty()) return false;
    return file.Save(path);
}

bool CSettings::SaveUser(const std::wstring& userName) {
    {
        std::unique_lock<std::shared_mutex> lock(fileLock_);
        StoreCurrentChannel(file, webShortCurrent);
    }
    WriteListsBack(false);
    std::wstring target;
    if (!userName.empty()) {
        target = GetUserSettingPath(host, userName.c_str());
    } else if (host) {
        target = host->BuildPath(kUserDefaultsName);
    }
    if (!SaveFileTo(target)) {
        // Nothing is lost: the changes stay marked for the next save.
        LogError((L"Settings could not be saved to " + win::ShownPath(target)).c_str());
        return false;
    }
    dirty = 0;
    return true;
}

bool CSettings::SaveAll(const std::wstring& path) {
    if (!webShortCurrent.empty()) {
        std::unique_lock<std::shared_mutex> lock(fileLock_);
        StoreCurrentChannel(file, webShortCurrent);
    }
    WriteListsBack(true);
    if (!SaveFileTo(path)) {
        LogError((L"Settings could not be saved to " + win::ShownPath(path)).c_str());
        return false;
    }
    return true;
}

bool CSettings::Reload(const std::wstring& path) {
    webShortDefault.clear();
    webShortUser.clear();
    siteShortDefault.clear();
    siteShortUser.clear();
    appDefault.clear();
    appUser.clear();
    indexDirs.clear();
    downloads.clear();
    webShortPromptIndex.clear();
    siteShortPromptIndex.clear();
    appPromptIndex.clear();
    const bool read = LoadStore(path, host, true);
    // The plug-in channels stay loaded; their keywords must work again too.
    BuildChannelPromptIndex(pluginChannels, webShortPromptIndex);
    return read;
}

void CSettings::RequestReload(const std::wstring& path, const std::wstring* staticMainPage) {
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        pending_.pending = true;
        pending_.push = false;
        pending_.path = path;
        if (staticMainPage) {
            pending_.hasMainPage = true;
            pending_.mainPage = *staticMainPage;
        }
    }
    PostPendingReload();
}

void CSettings::RequestPushReload(int version, bool mergeUserDefaults, const std::wstring* staticMainPage) {
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        // A push that has not run yet is folded into this one.
        pending_.mergeUserDefaults = (pending_.pending && pending_.push && pending_.mergeUserDefaults) || mergeUserDefaults;
        pending_.pending = true;
        pending_.push = true;
        pending_.version = version;
        if (staticMainPage) {
            pending_.hasMainPage = true;
            pending_.mainPage = *staticMainPage;
        }
    }
    PostPendingReload();
}

void CSettings::PostPendingReload() {
    if (host) host->RunOnUiThread([this] { RunPendingReload(); });
}

bool CSettings::RunPendingReload() {
    PendingReload work;
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        if (!pending_.pending) return false;
        work = std::move(pending_);
        pending_ = PendingReload();
    }
    std::wstring path = work.path;
    if (work.push) path = MergePushedDefaults(work.version, work.mergeUserDefaults);
    if (work.hasMainPage) {
        if (host) host->SetStaticMainPage(work.mainPage);
        SetString(L"BOX_STATIC_MAIN_PAGE", work.mainPage);
    }
    Reload(path);
    if (host) host->NotifySettingsReloaded();
    return true;
}
