/*
 * Builds the JSON for two reports and posts each as a form body on a thread of its own. A report
 * passes from its data builder through PostReport, which escapes and wraps it, to StartRequest,
 * whose thread runs Exchange and hands the answer to the object's OnResponse. That call can come
 * after the sender has stopped waiting, so the object must outlive the request and not just the
 * Send. The threads share one counter, which WaitForRequests polls before the process ends.
 */
#include "uninstaller/reports.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <json/value.h>

#include "core/json_text.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/system_name.h"
#include "net/comm.h"
#include "net/form_data.h"
#include "net/http_request.h"
#include "net/machine_id.h"
#include "net/report_fields.h"
#include "net/request_thread.h"
#include "net/server_address.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/handles.h"
#include "platform/win32/module.h"
#include "platform/win32/threads.h"

namespace uninstall {

const char kUninstallCircum[] = "KUV:0.8.1.1069";

namespace {

// Requests from just before their thread is created until it has freed its record.
std::atomic<int> g_running{0};

// The form envelope of kelo's requests around data (JSON text in the ANSI code page).
void PostReport(ICommunication* object, const wchar_t* path, std::string data, int wait) {
    // Escaped before wrapping, so that the envelope's own separators stay as they are.
    EscapeFormData(data);
    if (data.empty()) return;
    StartRequest(object, path, BuildFormBody("client", data), wait);
}

// The uninstaller's own folder, ending in a backslash.
std::wstring OwnFolder() {
    wchar_t path[win::MAX_PATH] = {};
    const win::DWORD n = win::GetModuleFileNameW(nullptr, path, win::MAX_PATH);
    // A path that does not fit returns n equal to MAX_PATH and a failure returns 0; both give an
    // empty folder instead of a cut one.
    std::wstring own(path, n < static_cast<win::DWORD>(win::MAX_PATH) ? n : 0);
    const size_t slash = own.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : own.substr(0, slash + 1);
}

}  // namespace

void ReadAnswer(const std::string& answer) {
    const Json::Value root = ParseJsonText(answer);
    std::string error, code;
    JsonMemberText(root, "error", error);
    if (error.empty()) JsonMemberText(root, "code", code);
}

std::string UninstallComm::BuildData(dui::CStdPtrArray* params) {
    Json::Value root(Json::objectValue);
    root["time"] = ReportTime();
    root["feedback"] = ConvertMarkingMissing(ParamText(params, 0));
    root["commcode"] = WideToNarrow(ComputeMachineId());
    root["circum"] = kUninstallCircum;
    return WriteStyledJson(root);
}

void UninstallComm::Send(dui::CStdPtrArray* params, int wait) {
    PostReport(this, L"uninstall", BuildData(params), wait);
}

// Index 0 is the contact here, but the reason in UninstallComm::BuildData, so the two parameter
// lists cannot be swapped.
std::string BuildFeedbackData(dui::CStdPtrArray* params) {
    Json::Value root(Json::objectValue);
    root["user"] = "";
    root["contact"] = ConvertMarkingMissing(ParamText(params, 0));
    root["feedback"] = ConvertMarkingMissing(ParamText(params, 1));
    root["time"] = ReportTime();
    root["system"] = WideToNarrow(GetOsName());
    root["commcode"] = WideToNarrow(ComputeMachineId());
    root["circum"] = kUninstallCircum;
    return WriteStyledJson(root);
}

void SendFeedback(dui::CStdPtrArray* params, ICommunication* object) {
    PostReport(object, L"feedback", BuildFeedbackData(params), 1);
}

std::wstring ReportBaseUrl() {
    const std::wstring folder = OwnFolder();
    const std::wstring base = ResolveServerAddress(folder.empty() ? std::wstring() : folder + L"default.zq");
    // The reason text and the machine identity go in the clear otherwise.
    if (!IsAcceptedServerUrl(base)) return std::wstring();
    return base + kSettingsServerPath;
}

bool StartRequest(ICommunication* object, const wchar_t* path, const std::string& body, int wait) {
    const std::wstring base = ReportBaseUrl();
    if (base.empty() || !object) return false;
    // The server reads the body as UTF-8; kelo's requests are converted the same way.
    const std::string utf8 = AnsiToUtf8(body);
    if (utf8.empty()) return false;
    auto* record = new RequestRecord;
    record->object = object;
    // The path is appended as it is: "uninstall" ends up as "/zq/user/uninstall" after the server
    // address.
    record->url = base + path;
    record->body = utf8;
    ++g_running;
    // Suspended, because a running thread closes record->thread and deletes the record: the handle
    // must first be stored and, for a waiter, duplicated.
    record->thread = win::CreateThread(nullptr, 0, &RequestThreadProc, record, win::CREATE_SUSPENDED, &record->threadId);
    if (!record->thread) {
        --g_running;
        delete record;
        return false;
    }
    // The record goes with its thread; a waiter keeps a handle of its own.
    win::HANDLE waitHandle = nullptr;
    if (wait)
        win::DuplicateHandle(win::GetCurrentProcess(), record->thread, win::GetCurrentProcess(), &waitHandle, 0, FALSE,
                             win::DUPLICATE_SAME_ACCESS);
    // From here on the record belongs to the thread and must not be touched.
    win::ResumeThread(record->thread);
    if (waitHandle) {
        // The result is not looked at: after a timeout the request runs on, and true still means
        // only that it was started.
        win::WaitForSingleObject(waitHandle, kReportWaitMs);
        win::CloseHandle(waitHandle);
    }
    return true;
}

void HttpPostForm(std::string& answer, uint32_t& error, const std::wstring& url, const std::string& body) {
    answer.clear();
    error = 0;
    CHttpRequest request(url);
    request.maxResponseBytes = kMaxAnswerBytes;
    request.Connect();
    request.Send(body.c_str(), static_cast<uint32_t>(body.size()), L"POST", &error);
    // Up to the first NUL byte, as the answer is text.
    if (const char* text = request.GetResponse()) answer = text;
}

std::string MakeErrorResponse(const std::wstring& text) {
    Json::Value root(Json::objectValue);
    root["code"] = "Error";
    root["error"] = WideToNarrow(text);
    return WriteStyledJson(root);
}

std::string Exchange(const std::wstring& url, const std::string& body) {
    std::string answer;
    uint32_t error = 0;
    HttpPostForm(answer, error, url, body);
    // Converted before the switch, since the local error answer is already in the ANSI code page.
    answer = Utf8ToAnsi(answer);
    switch (error) {
    case winhttp::ERROR_WINHTTP_CANNOT_CONNECT:
    case winhttp::ERROR_WINHTTP_CONNECTION_ERROR:
    case winhttp::ERROR_INVALID_PARAMETER:
    // Any other error keeps what arrived, which may be empty.
    case winhttp::ERROR_WINHTTP_TIMEOUT: answer = MakeErrorResponse(NarrowToWide(TransportFailureText(error))); break;
    default: break;
    }
    return answer;
}

win::DWORD RequestThreadProc(void* param) {
    auto* record = static_cast<RequestRecord*>(param);
    const std::string answer = Exchange(record->url, record->body);
    // Runs on the request thread, before the count drops, so a true WaitForRequests means that
    // this call has returned.
    if (record->object) record->object->OnResponse(answer);
    // Closing this handle does not end the thread, and a waiter's duplicate stays valid.
    win::CloseHandle(record->thread);
    delete record;
    --g_running;
    return 0;
}

bool WaitForRequests(win::DWORD ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (g_running.load() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Read afresh, so a request that ended during the last sleep still counts as done.
    return g_running.load() == 0;
}

}  // namespace uninstall
