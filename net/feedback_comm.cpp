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
    const uint32_t now = win::GetTickCount();
    const uint32_t last = g_lastFeedbackTick.load();
    if (last != 0 && now - last < kIntervalMs) {
        PostToAll(UM_FEEDBACK_RESULT, 0, 0);
        return;
    }
    // Taken at once, so that a second feedback while this one is under way waits.
    g_lastFeedbackTick = now;
    sentTick_ = now;
    previousTick_ = last;
    if (!SendServerData(L"feedback", BuildData(params), "client", 0)) Failed();
}

void FeedbackComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    if (!ReadServerAnswer(body, localError, L"Communication get a local Error because:", root, code)) {
        Failed();
        return;
    }
    PostToAll(UM_FEEDBACK_RESULT, 1, 0);
}

// Nothing reached the server: the window says so and keeps the texts, and this
// attempt does not hold back the next feedback.
void FeedbackComm::Failed() {
    uint32_t expected = sentTick_;
    g_lastFeedbackTick.compare_exchange_strong(expected, previousTick_);
    PostToAll(UM_FEEDBACK_RESULT, 2, 0);
}
