/*
 * Reports an installation to the server and records locally that the report was accepted. Send
 * builds the JSON text from the parameter array and passes it on; the answer comes back through
 * OnResponse.
 */
#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/system_name.h"
#include "core/local_db.h"
#include "core/string_utils.h"
#include "net/report_comm.h"
#include "net/report_fields.h"

// Parameter order differs from member order: 0 is machcode, 1 tagcode, 2 commcode.
std::string SetupComm::BuildSetupData(dui::CStdPtrArray* params) {
    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(app);
    root["commcode"] = WideToNarrow(ParamText(params, 2));
    root["machcode"] = WideToNarrow(ParamText(params, 0));
    root["system"] = WideToNarrow(GetOsName());
    root["tagcode"] = WideToNarrow(ParamText(params, 1));
    root["time"] = ReportTime();
    return WriteStyledJson(root);
}

void SetupComm::Send(dui::CStdPtrArray* params, int wait) {
    SendServerData(L"setup", BuildSetupData(params), "client", wait, true);
}

void SetupComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    if (!ReadServerAnswer(body, localError, L"Setup communication get a local Error because:", root, code)) return;
    // With any other code the mark stays unset.
    if (code == "OK" && app) {
        if (CLocalDb* db = app->GetProgramDb()) db->MarkSetupDone();
    }
}
