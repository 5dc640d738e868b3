#include <atomic>

#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/system_name.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/report_comm.h"
#include "net/report_fields.h"
#include "platform/win32/clock.h"

namespace {
// The tick of the last feedback that went past the interval check; 0 before any.
std::atomic<uint32_t> g_lastFeedbackTick{0};
}  // namespace

std::string FeedbackComm::BuildData(dui::CStdPtrArray* params) {
    if (!app) return std::string();
    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(app);
    root["commcode"] = WideToNarrow(app->GetCommCode());
    root["contact"] = ConvertMarkingMissing(ParamText(params, 0));
    root["feedback"] = ConvertMarkingMissing(ParamText(params, 1));
    root["system"] = WideToNarrow(GetOsName());
    root["time"] = ReportTime();
    root["user"] = WideToNarrow(app->userName);
    return WriteStyledJson(root);
}

void FeedbackComm::Send(dui::CStdPtrArray* params, int) {
    uint32_t now = win::GetTickCount();
    uint32_t last = g_lastFeedbackTick.load();
    if (last != 0 && now - last < kIntervalMs) {
        PostToAll(UM_FEEDBACK_RESULT, 0, 0);
        return;
    }
    g_lastFeedbackTick = now;
    if (!SendServerData(L"feedback", BuildData(params), "client", 0)) {
        // Nothing went out: the window hears so, and this attempt does not hold
        // back the next real feedback.
        g_lastFeedbackTick.compare_exchange_strong(now, last);
        PostToAll(UM_FEEDBACK_RESULT, 0, 0);
        return;
    }
    PostToAll(UM_FEEDBACK_RESULT, 1, 0);
}
