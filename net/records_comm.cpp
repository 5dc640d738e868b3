/*
 * Reports what a user entered, as a site, search or app record. BuildData picks the fields by
 * record type, RecordDest names the channel of a search, and Send passes the JSON on with a wait
 * of 0.
 */
#include <json/value.h>

#include "core/app.h"
#include "core/info.h"
#include "core/json_text.h"
#include "core/string_utils.h"
#include "net/report_comm.h"
#include "net/report_fields.h"
#include "platform/toolkit/ptr_array.h"
#include "query/web_channel.h"

namespace {

// A user's own channel is named by its URL template, a built-in one by its class.
std::string RecordDest(const CChannel* channel) {
    if (!channel) return std::string();
    std::wstring name = channel->GetClass();
    // The cast is unchecked, so the class name alone vouches for a WebChannel.
    if (name == L"WebCustom") return WideToNarrow(static_cast<const WebChannel*>(channel)->GetUrl());
    return WideToNarrow(name);
}

}  // namespace

std::string RecordsComm::BuildData(dui::CStdPtrArray* params) {
    if (!app || !params) return std::string();
    // The slots carry no type: the caller must keep the order input, record type, channel.
    const auto* input = static_cast<const user_in*>(params->GetAt(0));
    int type = static_cast<int>(ParamInt(params, 1));
    const auto* channel = static_cast<const CChannel*>(params->GetAt(2));
    // A character the code page lacks becomes "?", so the rest of the input still goes out.
    std::string content = input ? ConvertMarkingMissing(input->text) : std::string();

    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(app);
    root["commcode"] = WideToNarrow(app->GetCommCode());
    // Stays null for an unknown type, which also gets no "type" member. Type 258 gets content and
    // dest, 257 and 514 content alone.
    root["settings"] = Json::Value();
    if (type == RECORD_TYPE_SITE || type == RECORD_TYPE_SEARCH || type == RECORD_TYPE_APP) {
        Json::Value settings(Json::objectValue);
        settings["content"] = content;
        if (type == RECORD_TYPE_SEARCH) settings["dest"] = RecordDest(channel);
        root["settings"] = settings;
        root["type"] = type == RECORD_TYPE_SITE ? "zq_record_site"
                     : type == RECORD_TYPE_SEARCH ? "zq_record_search"
                                                  : "zq_record_app";
    }
    root["time"] = ReportTime();
    root["user"] = WideToNarrow(app->userName);
    return WriteStyledJson(root);
}

void RecordsComm::Send(dui::CStdPtrArray* params, int) { SendServerData(L"record", BuildData(params), "client", 0); }
