#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/string_utils.h"
#include "net/account_comm.h"
#include "net/report_fields.h"

std::string LogoutComm::BuildData(dui::CStdPtrArray* params) {
    if (!app) return std::string();
    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(app);
    root["commcode"] = WideToNarrow(app->GetCommCode());
    root["time"] = ReportTime();
    root["user"] = WideToNarrow(ParamText(params, 0));
    return WriteStyledJson(root);
}

// The caller's wait flag is not honoured: the logout never holds anyone up.
void LogoutComm::Send(dui::CStdPtrArray* params, int) { SendServerData(L"logout", BuildData(params), "client", 0); }
