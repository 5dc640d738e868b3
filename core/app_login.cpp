// Login, logout and the settings file that comes with a login; the constructor's
// remembered-user step.
#include "core/app.h"

#include "core/app_links.h"
#include "core/app_requests.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/thread_registry.h"
#include "core/ui_hooks.h"
#include "core/user_history.h"
#include "core/window_messages.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

namespace {

bool FileExists(const std::wstring& path) { return !path.empty() && win::_waccess_s(path.c_str(), 0) == 0; }

}  // namespace

std::wstring CApp::ChooseSettingsPath() {
    std::wstring path;
    if (loggedIn) {
        path = GetUserSettingPath(this, userName.c_str());
        if (!path.empty() && !FileExists(path)) FetchUserSettings();
    }
    if (!FileExists(path) || fetchAskedLogout_) {
        // A remembered user whose settings could not be fetched is logged out.
        if (loggedIn) LogoutReduced();
        path = BuildPath(this, L"%appdata%\\Tarnel\\user\\default.zq");
        if (!FileExists(path)) path = BuildPath(this, L"default.zq");
    }
    return path;
}

void CApp::FetchUserSettings() {
    // The store is loaded only after the fetch, but the request goes to the server
    // that the store names: take it from the installation's settings now.
    {
        CSettings installation;
        installation.Load(BuildPath(this, L"default.zq"), this);
        settings->serverBaseUrl = installation.serverBaseUrl;
    }
    {
        std::lock_guard<std::mutex> guard(fetchLock_);
        fetchState_ = FetchState::Waiting;
    }
    dui::CStdPtrArray params;
    params.Add(reinterpret_cast<void*>(static_cast<std::uintptr_t>(1)));  // fetch
    SendRequest(*this, L"SettingComm", &params, true);
    std::lock_guard<std::mutex> guard(fetchLock_);
    fetchState_ = FetchState::Closed;
}

void CApp::LogoutReduced() {
    SendTexts(*this, L"LogoutComm", {userName}, true);
    loggedIn = false;
    if (userHistory) userHistory->Logout();
    userName.clear();
}

std::wstring CApp::GetLoggedInUser() const { return userName; }

void CApp::Login(const std::wstring& user, const std::wstring& passwordDigest) {
    SendTexts(*this, L"LoginComm", {user, passwordDigest}, false);
}

void CApp::OnLogin(const wchar_t* user, int settingsId) {
    if (user == nullptr) return;
    std::shared_ptr<std::string> text;
    if (settingsId != 0) text = threadRegistry->GetIdTable().Find<std::string>(settingsId);
    // An answer without settings leaves the store as it is only for a user who has
    // no file yet (her first sign-in takes the settings in use); one who has a
    // file gets what she saved, never the settings of whoever used the box before.
    std::wstring ownFile;
    if (text == nullptr) {
        ownFile = GetUserSettingPath(this, user);
        if (!FileExists(ownFile)) ownFile.clear();
    }
    // What the one before changed goes to their own file, not into hers.
    if (!ownFile.empty()) SaveSettingsLocally();
    loggedIn = true;
    userName = user;
    if (userHistory) userHistory->RecordLogin(userName);
    if (text != nullptr) {
        WriteUserSettingsNow(*text, userName);
        ApplySettings();
        if (mainWindow != nullptr) mainWindow->InitWindow();
    } else if (!ownFile.empty()) {
        settings->Reload(ownFile);
        ApplySettings();
        if (mainWindow != nullptr) mainWindow->InitWindow();
        // The windows' upload after a login without settings then sends her file.
        SendToWindows(MSG_TARGET_ALL, this, UM_SETTINGS_RELOADED, 0, 0);
    }
    if (mainWindow != nullptr) mainWindow->ShowUserPanel(0, false, false);
}

void CApp::Logout(const std::wstring& onlyUser) {
    if (!constructed_) {
        // An answer to the constructor's settings fetch: the constructor logs the user
        // out itself once its wait is over.
        std::lock_guard<std::mutex> guard(fetchLock_);
        if (fetchState_ == FetchState::Waiting) fetchAskedLogout_ = true;
        return;
    }
    RunOnUiThread([this, onlyUser] {
        if (!onlyUser.empty() && (!loggedIn || userName != onlyUser)) {
            LogWarn((L"Logout of " + onlyUser + L" dropped: that user is not logged in").c_str());
            return;
        }
        LogoutNow();
    });
}

void CApp::LogoutNow() {
    SaveSettings();
    loggedIn = false;
    SendTexts(*this, L"LogoutComm", {userName}, true);
    if (userHistory) userHistory->Logout();
    userName.clear();
    std::wstring path = BuildPath(this, L"%appdata%\\Tarnel\\user\\default.zq");
    if (!FileExists(path)) path = BuildPath(this, L"default.zq");
    settings->Reload(path);
    ApplySettings();
    if (mainWindow != nullptr) mainWindow->InitWindow();
    SendToWindows(MSG_TARGET_ALL, this, UM_SETTINGS_RELOADED, 0, 0);
}

void CApp::WriteUserSettings(const std::string& text, const std::wstring& user) {
    if (!constructed_) {
        // The answer to the constructor's fetch, on the request thread while the
        // constructor waits: the file is written and merged here and loaded by the
        // constructor. An answer after the wait would race with that load: dropped.
        std::lock_guard<std::mutex> guard(fetchLock_);
        if (fetchState_ != FetchState::Waiting) {
            LogWarn(L"Settings answer came after the wait and was dropped");
            return;
        }
        WriteUserSettingsFile(text, user);
        return;
    }
    RunOnUiThread([this, text, user] {
        // With nobody logged in (a fetch that outlived the constructor's wait, whose
        // user was then logged out; a logout meanwhile) the user's settings would be
        // loaded into the logged-out store, whose next save goes to the shared defaults.
        if (!loggedIn) {
            LogWarn((L"Settings answer for " + user + L" dropped: nobody is logged in").c_str());
            return;
        }
        // Another user came in meanwhile: the asker's file is brought up to date, but
        // the store in use stays the present user's, whose saves would otherwise
        // carry the asker's settings into their own file.
        if (user != userName) {
            WriteUserSettingsFile(text, user);
            return;
        }
        WriteUserSettingsNow(text, user);
    });
}

std::wstring CApp::WriteUserSettingsFile(const std::string& text, const std::wstring& user) {
    const std::wstring path = GetUserSettingPath(this, user.c_str());
    if (path.empty()) return path;
    if (text.empty()) {
        LogError(L"Settings text empty, the user's file is kept");
        CSettings::MergeFiles(this, BuildPath(this, L"default.zq"), path, path);
        return path;
    }
    // Merged in memory and written once: a file that stands on its own is never
    // half of it (the text alone has no lists), not even after a kill. A failed
    // write keeps the old file.
    if (!CSettings::MergeText(this, BuildPath(this, L"default.zq"), text, path))
        LogError((L"Settings file not written: " + win::ShownPath(path)).c_str());
    return path;
}

void CApp::WriteUserSettingsNow(const std::string& text, const std::wstring& user) {
    const std::wstring path = WriteUserSettingsFile(text, user);
    if (path.empty()) return;
    settings->Reload(path);
    SendToWindows(MSG_TARGET_ALL, this, UM_SETTINGS_RELOADED, 0, 0);
}

void CApp::SendFeedback(const std::wstring& contact, const std::wstring& text) {
    SendTexts(*this, L"FeedbackComm", {contact, text}, false);
}
