#include "net/comm.h"

#include <memory>

#include <json/value.h>

#include "core/app.h"
#include "core/id_table.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "net/form_data.h"
#include "net/report_fields.h"
#include "net/server_address.h"
#include "platform/win32/handles.h"
#include "platform/win32/threads.h"

namespace {

// Answers are JSON texts of a few members; anything much deeper or larger is
// not one of ours.
constexpr int kAnswerMaxDepth = 64;

}  // namespace

Json::Value ParseJsonText(const std::string& text) {
    Json::Value root;
    if (!ParseJson(text, root, nullptr, kAnswerMaxDepth)) root = Json::Value();
    return root;
}

void BasicComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    ReadServerAnswer(body, localError, L"Communication get a local Error because:", root, code);
}

bool BasicComm::ReadServerAnswer(std::string& body, bool localError, const wchar_t* logLine, Json::Value& root,
                                 std::string& code) {
    if (localError) {
        LogError(logLine);
        ReportError(body);
        return false;
    }
    if (!body.empty()) {
        // A character the code page lacks, or a byte that is not UTF-8, in a member
        // the class may not even read, must not lose the whole answer: it stands
        // as "?".
        std::string ansi = Utf8ToAnsi(body);
        if (ansi.empty()) ansi = ConvertMarkingMissing(Utf8ToWideLenient(body), WideToAnsi);
        body = ansi;
    }
    root = ParseJsonText(body);
    code.clear();
    if (!JsonMemberText(root, "code", code)) code.clear();
    if (code == "Error") {
        std::string error;
        JsonMemberText(root, "error", error);
        ReportError(error);
        return false;
    }
    return true;
}

int BasicComm::StoreText(const std::string& text) {
    if (!app || !app->threadRegistry) return -1;
    int id = app->threadRegistry->GetIdTable().Store(std::make_unique<std::string>(text));
    return id > 0 ? id : -1;
}

void BasicComm::PostToAll(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (app) CApp::SendToWindows(MSG_TARGET_ALL, app, message, wParam, lParam);
}

void BasicComm::ReportError(const std::string& text) {
    int id = StoreText(text);
    LogError(NarrowToWide(text).c_str());
    PostToAll(UM_SERVER_ERROR, static_cast<win::WPARAM>(id), 0);
}

bool BasicComm::SendServerData(const wchar_t* path, std::string data, const char* source, int wait, bool ansiBody,
                               bool sign) {
    EscapeFormData(data);
    if (data.empty()) return false;
    if (!IsAcceptedServerUrl(host)) {
        LogError((L"Request not sent: the server address is neither https nor local: " + host).c_str());
        return false;
    }
    if (!ansiBody) {
        std::string utf8 = AnsiToUtf8(data);
        if (utf8.empty()) {
            LogError(L"Request not sent: its text cannot be converted to UTF-8");
            return false;
        }
        data = utf8;
    }
    // The signature covers the data exactly as they go out.
    if (sign) AppendMd5Signature(data);
    StartRequest(this, path, BuildFormBody(source, data), COMM_MODE_POST, wait);
    return true;
}
