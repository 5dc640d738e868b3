#include "net/update_comm.h"

#include <mutex>

#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/downloads.h"
#include "net/icon_fetcher.h"
#include "net/report_fields.h"
#include "net/server_address.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"

namespace {

std::wstring ServerBase(CApp* app) {
    return app && app->settings ? app->settings->serverBaseUrl : std::wstring();
}

// Update files are started later, so they come only from where the server is
// trusted to be: https, or a loopback address.
bool AcceptUpdateUrl(const std::wstring& url) {
    if (IsAcceptedServerUrl(url)) return true;
    LogError((L"Update file refused, its address is not secure: " + url).c_str());
    return false;
}

std::wstring MemberText(const Json::Value& root, const char* name) {
    std::string text;
    if (!JsonMemberText(root, name, text)) {
        LogError((L"Update answer member of a wrong type: " + NarrowToWide(name)).c_str());
        return std::wstring();
    }
    return NarrowToWide(text);
}

}  // namespace

void RequestUpdateCheck(UpdateContext* context) {
    if (!context || !context->app) return;
    CommHold comm = CreateBoundComm(L"UpdateComm", context->app, ServerBase(context->app));
    if (!comm) return;
    dui::CStdPtrArray params;
    params.Add(context);
    comm->Send(&params, 0);
}

std::string UpdateComm::BuildData(dui::CStdPtrArray*) {
    CApp* a = context.app;
    if (!a || !a->settings) return std::string();
    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(a);
    root["debug"] = "false";
    root["machcode"] = WideToNarrow(a->GetMachineId());
    root["setting_version"] = a->settings->GetInt(L"CURSETTINGVER");
    root["tagcode"] = WideToNarrow(a->GetProxyCode());
    root["time"] = ReportTime();
    root["update"] = "true";
    root["updater_version"] = WideToNarrow(a->updaterVersion);
    root["zest_version"] = WideToNarrow(a->programVersion);
    return WriteStyledJson(root);
}

void UpdateComm::Send(dui::CStdPtrArray* params, int) {
    const auto* given = params ? static_cast<const UpdateContext*>(params->GetAt(0)) : nullptr;
    if (given) context = *given;
    if (!context.app) context.app = app;
    SendServerData(L"update", BuildData(params), "client", 0);
}

void UpdateComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    if (!ReadServerAnswer(body, localError, L"Update communication get a local Error because:", root, code)) return;
    CApp* a = context.app ? context.app : app;
    if (!a) return;
    if (code == "EOK" || code == "OK") {
        PostToAll(UM_UP_TO_DATE, 0, 0);
        a->updateSettled = true;
    } else if (code == "COK") {
        std::wstring options = MemberText(root, "update_param");
        int version = 0;
        if (!JsonMemberInt(root, "version-change", version)) {
            LogError(L"Update answer member of a wrong type: version-change");
            return;
        }
        if (version == -1) {
            // To the server this check went to: the store's copy of the address
            // belongs to the UI thread, which may be reloading it now.
            if (CommHold fetch = CreateBoundComm(L"SettingComm", a, host)) {
                dui::CStdPtrArray params;
                params.Add(reinterpret_cast<void*>(static_cast<intptr_t>(1)));
                fetch->Send(&params, 1);
            }
        }
        // The store belongs to the UI thread.
        a->RunOnUiThread([a, version] {
            if (a->settings) a->settings->SetInt(L"CURSETTINGVER", version);
        });
        if (!options.empty() && a->settings) {
            // Images named in pushed items are fetched while the change is applied.
            // One change at a time: the store holds one fetcher, which another
            // answer's thread must not swap or clear under this one, and each
            // change rewrites the same defaults file.
            static std::mutex applyLock;
            std::lock_guard<std::mutex> guard(applyLock);
            DownloadIconFetcher fetcher(a);
            a->settings->SetIconFetcher(&fetcher);
            a->settings->ApplyUpdateParam(version, options);
            a->settings->SetIconFetcher(nullptr);
        }
    } else if (code == "Sync_OK" || code == "NeedUpdate") {
        std::wstring updaterUrl = MemberText(root, "update_url");
        std::wstring patchUrl = MemberText(root, "zq_url");
        std::wstring version = MemberText(root, "version-change");
        bool present = win::_waccess_s(BuildPath(a, L"%appdata%\\Tarnel\\update.exe").c_str(), 0) == 0;
        if (code == "Sync_OK" || !present) {
            if (!DownloadUpdater(updaterUrl, &context)) {
                LogError(L"下载更新器错误");
                return;
            }
        }
        DownloadPatch(this, patchUrl, version);
    }
}

void UpdateComm::DownloadPatch(UpdateComm* object, const std::wstring& url, const std::wstring& version) {
    CApp* a = object->context.app;
    if (!a || !a->settings || !a->settings->GetBool(L"AUTO_UPDATE")) return;
    LogInfo(L"下载版本更新补丁包");
    std::wstring path = DownloadToUpdates(url, &object->context);
    a->SetUpdatePackagePath(path);
    if (!a->GetUpdatePackagePath().empty()) {
        CApp::SendToWindows(MSG_TARGET_MAIN, a, UM_UPDATE_READY, reinterpret_cast<win::WPARAM>(version.c_str()), 0);
    } else {
        LogError(L"没有正确获得下载补丁包");
    }
}

bool DownloadUpdater(const std::wstring& url, UpdateContext* context) {
    if (!context || !AcceptUpdateUrl(url)) return false;
    std::wstring folder = BuildPath(context->app, L"%appdata%\\Tarnel\\");
    DownloadHolder holder;
    holder.app = context->app;
    DownloadRecord* record = StartDownload(holder, url, folder, L"update.exe");
    if (!FinishDownload(record, kUpdaterWaitMs)) return false;
    // Fetched from where the server is trusted to be, it is the program that the
    // update start runs.
    const std::wstring updater = folder + L"update.exe";
    if (!win::MarkAsProgram(updater.c_str())) {
        LogError((L"The updater cannot be made a program: " + win::ShownPath(updater)).c_str());
        return false;
    }
    return true;
}

std::wstring DownloadToUpdates(const std::wstring& url, UpdateContext* context) {
    if (!context || !AcceptUpdateUrl(url)) return std::wstring();
    std::wstring folder = BuildPath(context->app, L"%appdata%\\Tarnel\\Updates\\");
    // The update start takes only a package under a name it accepts: one it
    // would refuse is neither fetched nor offered.
    const std::wstring name = GetUrlFileName(url);
    if (context->app && !context->app->IsSafeUpdatePackage(folder + name)) {
        LogError((L"Update package refused, its name is not plain: " + name).c_str());
        return std::wstring();
    }
    win::CreateDirectoryW(folder.c_str(), nullptr);  // may be there already
    DownloadHolder holder;
    holder.app = context->app;
    DownloadRecord* record = StartDownload(holder, url, folder);
    std::wstring path = record->target;
    return FinishDownload(record, kPatchWaitMs) ? path : std::wstring();
}
