#pragma once
// The update check: asks the maker's server whether this installation is
// current; the answer may push a change of the default settings or offer a new
// version, which fetches the updater and (with AUTO_UPDATE on) the patch
// package, then asks the box whether to update now.
#include "net/comm.h"

class CQueryHandler;

struct UpdateContext {
    CApp* app = nullptr;
    CQueryHandler* handler = nullptr;
};

// params[0]: an UpdateContext, copied. The caller's wait flag is not honoured.
class UpdateComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    std::string BuildData(dui::CStdPtrArray* params) override;

    // With AUTO_UPDATE on: downloads the patch into the Updates folder, keeps its
    // path in the application and asks the box (UM_UPDATE_READY with version).
    static void DownloadPatch(UpdateComm* object, const std::wstring& url, const std::wstring& version);

    UpdateContext context;
};

// Sends an update check for context (its app and query handler).
void RequestUpdateCheck(UpdateContext* context);

// Downloads the updater into the per-user folder as update.exe. True only when
// this download arrived complete; the previous updater stays otherwise.
bool DownloadUpdater(const std::wstring& url, UpdateContext* context);
// Downloads a file into the Updates folder; its path, or empty when it did not
// arrive complete within the wait.
std::wstring DownloadToUpdates(const std::wstring& url, UpdateContext* context);
