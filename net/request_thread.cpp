#include "net/request_thread.h"

#include <string>

#include "core/app.h"
#include "core/factory.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "net/comm.h"
#include "net/http_request.h"
#include "platform/win32/handles.h"

// Transport failures the answer handlers see as a text of their own.
std::string TransportFailureText(uint32_t error) {
    switch (error) {
    case winhttp::ERROR_WINHTTP_CANNOT_CONNECT: return WideToNarrow(L"不能连接服务器");
    case winhttp::ERROR_WINHTTP_CONNECTION_ERROR: return WideToNarrow(L"连接错误");
    case winhttp::ERROR_INVALID_PARAMETER: return WideToNarrow(L"错误的连接参数");
    case winhttp::ERROR_WINHTTP_TIMEOUT: return WideToNarrow(L"连接超时");
    // The server answered, but with an error page, an answer too large, or
    // redirects without end.
    case winhttp::ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return WideToNarrow(L"服务器错误");
    case winhttp::ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return WideToNarrow(L"服务器应答头过长");
    case 0: return std::string();
    // Any other failure (an unknown host, say) still says what went wrong.
    default: return WideToNarrow(L"网络错误, 错误码" + std::to_wstring(error));
    }
}

win::DWORD RequestThreadProc(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    CApp* app = record->app;
    win::DWORD id = record->threadId;
    CThreadRegistry& registry = *app->threadRegistry;

    auto* sub = static_cast<const wchar_t*>(registry.GetParam(PARAMS_BORROWED, id, L"sub"));
    auto* data = static_cast<std::string*>(registry.GetParam(PARAMS_OWNED, id, L"data"));
    auto* host = static_cast<std::wstring*>(registry.GetParam(PARAMS_OWNED, id, L"host"));
    auto* comm = static_cast<ICommunication*>(registry.GetParam(PARAMS_BORROWED, id, L"comm"));
    auto* mode = static_cast<int*>(registry.GetParam(PARAMS_OWNED, id, L"mode"));

    std::wstring url = (host ? *host : std::wstring()) + (sub ? sub : L"");
    std::string sent = data ? *data : std::string();
    std::string body;
    uint32_t error = 0;
    {
        CHttpRequest request(url);
        std::wstring extra = comm ? comm->GetExtraHeaders() : std::wstring();
        if (!extra.empty()) request.headerText += L"\r\n" + extra;
        request.Connect();
        int how = mode ? *mode : -1;
        if (how == COMM_MODE_POST || how == COMM_MODE_GET)
            request.Send(sent.c_str(), static_cast<uint32_t>(sent.size()), how == COMM_MODE_POST ? L"POST" : L"GET",
                         &error);
        // By its length: an answer may hold a NUL byte.
        if (const char* response = request.GetResponse()) body.assign(response, request.GetResponseLength());
    }
    std::string failure = TransportFailureText(error);
    if (!failure.empty()) body = failure;
    if (!app->quitting && comm) comm->OnResponse(body, error != 0);
    // The object is not touched after this (it may go now), and the hold ends
    // before the task does: the exit frees what is left once no task remains.
    DropCreatedObject(comm);
    registry.RemoveTask(id);
    return 0;
}

void BasicComm::StartRequest(BasicComm* object, const wchar_t* path, const std::string& body, int mode, int wait) {
    if (!object || !object->app || !object->app->threadRegistry) return;
    CThreadRegistry& registry = *object->app->threadRegistry;
    auto* record = new ThreadRecord;
    record->app = object->app;
    // The record's handle goes with the task at the thread's end; a waiter keeps its own.
    win::HANDLE waitHandle = nullptr;
    // The thread's hold, taken while the sender still holds the object.
    HoldCreatedObject(object);
    bool started = registry.StartWorker(record, &RequestThreadProc, [&](win::DWORD id) {
        registry.SetParam(PARAMS_BORROWED, id, L"comm", static_cast<ICommunication*>(object), TYPED_BORROWED);
        registry.SetParam(PARAMS_BORROWED, id, L"sub", const_cast<wchar_t*>(path), TYPED_BORROWED);
        if (!body.empty()) registry.SetParam(PARAMS_OWNED, id, L"data", new std::string(body), TYPED_NARROW);
        registry.SetParam(PARAMS_OWNED, id, L"mode", new int(mode), TYPED_INT);
        registry.SetParam(PARAMS_OWNED, id, L"host", new std::wstring(object->host), TYPED_WIDE);
        if (wait)
            win::DuplicateHandle(win::GetCurrentProcess(), record->threadHandle, win::GetCurrentProcess(), &waitHandle,
                                 0, FALSE, win::DUPLICATE_SAME_ACCESS);
    });
    if (!started) {
        DropCreatedObject(object);
        return;
    }
    // From here on the object may be gone: only the thread's handle is used.
    if (waitHandle) {
        win::WaitForSingleObject(waitHandle, kCommWaitMs);
        win::CloseHandle(waitHandle);
    }
}
