#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "net/account_comm.h"
#include "net/report_fields.h"
#include "platform/win32/files.h"

namespace {

bool FileExists(const std::wstring& path) { return !path.empty() && win::_waccess_s(path.c_str(), 0) == 0; }

// The file an upload reads: the user's own, else the per-user defaults, else
// the program's defaults in the per-user folder.
std::wstring UploadSource(CApp* app) {
    std::wstring path = GetUserSettingPath(app, app->userName.c_str());
    if (FileExists(path)) return path;
    path = BuildPath(app, L"%appdata%\\Tarnel\\user\\default.zq");
    if (FileExists(path)) return path;
    return BuildPath(app, L"%appdata%\\Tarnel\\default.zq");
}

}  // namespace

std::string SettingComm::BuildData(dui::CStdPtrArray* params) {
    if (!app) return std::string();
    const std::string user = WideToNarrow(app->userName);
    if (user.empty() && !app->userName.empty()) {
        // Sent as "", it would read or overwrite the settings of no one in particular.
        LogError(L"Settings not synchronised: the user name cannot be written in code page 936");
        return std::string();
    }
    Json::Value root(Json::objectValue);
    root["user"] = user;
    root["time"] = ReportTime();
    if (ParamInt(params, 0) == 0) {
        std::wstring path = UploadSource(app);
        CTextFile file(path.c_str(), L"ab+", true);
        std::string text;
        if (!file.IsOpen()) {
            LogError(L"File open error");
        } else {
            // An empty file is uploaded as an empty text; only a file that cannot be
            // opened leaves the member out.
            if (!file.ReadAll(text)) text.clear();
            root["settings"] = text;
        }
    }
    return WriteStyledJson(root);
}

void SettingComm::Send(dui::CStdPtrArray* params, int wait) {
    if (app) user_ = app->userName;
    bool fetch = ParamInt(params, 0) != 0;
    std::string data = BuildData(params);
    if (fetch)
        SendServerData(L"settings", data, "client_fail", wait);
    else
        SendServerData(L"settings", data, "client", wait, false, true);
}

void SettingComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    if (!ReadServerAnswer(body, localError, L"Setting communication get a local Error because:", root, code)) return;
    if (code == "OK") return;  // the answer to an upload
    if (code == "Sync_OK") {
        // The server's copy of the user's file; an answer without one writes nothing.
        std::string settings;
        if (!JsonMemberText(root, "settings", settings) || settings.empty()) {
            LogError(L"Get setting text empty when parse the response from server");
            return;
        }
        app->WriteUserSettings(settings, user_);
        return;
    }
    if (code == "UUnavailable") {
        // The server does not know the user (any more).
        app->Logout(user_);
    }
}
