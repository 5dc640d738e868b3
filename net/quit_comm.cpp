/*
 * Reports that the program quits. Unlike the logout, Send passes the caller's wait on, so the
 * sender can be held up until the request ends.
 */
#include <json/value.h>

#include "core/json_text.h"
#include "core/string_utils.h"
#include "net/report_comm.h"
#include "net/report_fields.h"

std::string QuitComm::BuildQuitData(dui::CStdPtrArray* params) {
    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(app);
    // A JSON string, not a boolean.
    root["debug"] = "false";
    root["machcode"] = WideToNarrow(ParamText(params, 1));
    root["tagcode"] = WideToNarrow(ParamText(params, 0));
    root["time"] = ReportTime();
    return WriteStyledJson(root);
}

void QuitComm::Send(dui::CStdPtrArray* params, int wait) {
    SendServerData(L"quit", BuildQuitData(params), "client", wait, true);
}
