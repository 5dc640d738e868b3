/*
 * Reports how often a fixed set of features was used, then resets the counters. The counter map
 * belongs to the caller and is emptied while the report is built, so building twice would give
 * zeros the second time.
 */
#include <map>

#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/string_utils.h"
#include "net/report_comm.h"
#include "net/report_fields.h"
#include "platform/toolkit/ptr_array.h"

std::string StatsComm::BuildStatsData(dui::CStdPtrArray* params) {
    auto* counters = params ? static_cast<std::map<std::wstring, int>*>(params->GetAt(0)) : nullptr;
    Json::Value root(Json::objectValue);
    for (const wchar_t* name : {L"trans_jp", L"trans_en", L"note", L"stock", L"weather", L"calc"}) {
        int count = 0;
        if (counters) {
            // Looked up with find, as indexing would insert the name; a feature never used is
            // reported as 0.
            auto it = counters->find(name);
            if (it != counters->end()) count = it->second;
        }
        root[WideToNarrow(name)] = count;
    }
    // Counting starts again from zero, names not reported included.
    if (counters) counters->clear();
    root["circum"] = ReportCircum(app);
    root["tagcode"] = app ? WideToNarrow(app->GetProxyCode()) : std::string();
    root["time"] = ReportTime();
    root["user"] = app ? WideToNarrow(app->userName) : std::string();
    return WriteStyledJson(root);
}

void StatsComm::Send(dui::CStdPtrArray* params, int) {
    SendServerData(L"stats", BuildStatsData(params), "client", 0);
}
