// The CApp overloads of the settings store live here, so that the store itself
// (and its tests) need no application object.
#include "core/settings_app_host.h"

#include <map>
#include <memory>
#include <mutex>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_messages.h"

std::wstring CAppSettingsHost::BuildPath(const std::wstring& name) const { return ::BuildPath(app_, name.c_str()); }

std::wstring CAppSettingsHost::ExpandPlaceholders(const std::wstring& path) const {
    std::wstring expanded = path;
    if (app_) app_->ExpandPathPlaceholders(expanded);
    return expanded;
}

std::wstring CAppSettingsHost::GetLoggedInUser() const { return app_ ? app_->GetLoggedInUser() : std::wstring(); }

// RunPendingReload calls this on its way to the reload, before the windows are told.
void CAppSettingsHost::SetStaticMainPage(const std::wstring& page) {
    if (app_) app_->staticMainPage = page;
}

// Without an application the task runs at once, on the calling thread. CSettings releases
// pendingLock_ before it posts its reload for this reason: the task takes that lock again, and a
// std::mutex cannot be locked twice by one thread.
void CAppSettingsHost::RunOnUiThread(std::function<void()> task) {
    if (app_)
        app_->RunOnUiThread(std::move(task));
    else
        task();
}

void CAppSettingsHost::NotifySettingsReloaded() {
    if (app_) CApp::SendToWindows(MSG_TARGET_ALL, app_, UM_SETTINGS_RELOADED, 0, 0);
}

// Hosts are keyed by the application pointer, and null gets an entry of its own. The lock covers
// lookup and creation, so two threads asking at once get the same host. CSettings keeps the raw
// pointer, which stays valid because no entry is removed here.
ISettingsHost* AppSettingsHost(CApp* app) {
    static std::mutex lock;
    static std::map<CApp*, std::unique_ptr<CAppSettingsHost>> hosts;
    std::lock_guard<std::mutex> guard(lock);
    auto& host = hosts[app];
    if (!host) host = std::make_unique<CAppSettingsHost>(app);
    return host.get();
}

// AppSettingsHost returns an ISettingsHost pointer, so the inner call picks the other overload and
// does not recurse.
bool CSettings::Load(const std::wstring& path, CApp* app) { return Load(path, AppSettingsHost(app)); }

void CSettings::MergeFiles(CApp* app, const std::wstring& defaultsPath, const std::wstring& userPath,
                           const std::wstring& outPath) {
    MergeFiles(AppSettingsHost(app), defaultsPath, userPath, outPath);
}

bool CSettings::MergeText(CApp* app, const std::wstring& defaultsPath, const std::string& userText,
                          const std::wstring& outPath) {
    return MergeText(AppSettingsHost(app), defaultsPath, userText, outPath);
}

std::wstring GetUserSettingPath(CApp* app, const wchar_t* userName) {
    return GetUserSettingPath(AppSettingsHost(app), userName);
}

bool UserSettingsFileFits(CApp* app, const std::wstring& name) {
    return UserSettingsFileFits(AppSettingsHost(app), name);
}
