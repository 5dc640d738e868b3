#pragma once
// ICommunication and BasicComm: every conversation with the maker's server and
// the web services is a request object, made by class name through the factory,
// bound to the application and a base URL, and sent with a parameter array
// whose meaning its class fixes. Sending builds the data, starts one worker
// thread per request, and that thread runs the exchange and hands the answer to
// the object's answer handler, still on the worker thread.
#include <memory>
#include <string>

#include "core/factory.h"
#include "platform/win32/types.h"

namespace dui {
class CStdPtrArray;
}
namespace Json {
class Value;
}
class CApp;
struct ThreadRecord;

class ICommunication : public CNamedObject {
public:
    virtual std::wstring GetExtraHeaders() = 0;
    virtual void Send(dui::CStdPtrArray* params, int wait) = 0;
    virtual void OnResponse(std::string body, bool localError) = 0;
    virtual void SetHost(const std::wstring& host) = 0;
    virtual std::string BuildData(dui::CStdPtrArray* params) = 0;
};

// Request modes of the request thread.
constexpr int COMM_MODE_GET = 0;
constexpr int COMM_MODE_POST = 1;

// How long a sender that asked to wait waits for its request, in milliseconds.
constexpr unsigned kCommWaitMs = 5000;

class BasicComm : public ICommunication {
public:
    BasicComm() = default;

    std::wstring GetExtraHeaders() override { return extraHeaders; }
    void Send(dui::CStdPtrArray*, int) override {}
    // Logs and reports local errors and "Error" answers; everything else is
    // accepted silently.
    void OnResponse(std::string body, bool localError) override;
    void SetHost(const std::wstring& newHost) override { host = newHost; }
    std::string BuildData(dui::CStdPtrArray*) override { return std::string(); }

    // Starts the request thread for object: path is appended to the host (null:
    // the host alone), body is the query (GET) or the body (POST). With wait the
    // call returns once the answer was handled or after kCommWaitMs. The thread
    // holds the object until its answer has been handled.
    static void StartRequest(BasicComm* object, const wchar_t* path, const std::string& body, int mode, int wait);

    // Logs text and hands it to every open window (UM_SERVER_ERROR).
    void ReportError(const std::string& text);

    // The common first steps of a server answer: a local error is logged with
    // logLine and reported; otherwise the body is turned from UTF-8 into the ANSI
    // code page and parsed; an "Error" answer reports its "error" text. Returns
    // true when the class goes on with code and root.
    bool ReadServerAnswer(std::string& body, bool localError, const wchar_t* logLine, Json::Value& root,
                          std::string& code);

    // Sends data (JSON text in the ANSI code page) to the server path in the form
    // envelope: escaped, nothing sent when empty, converted to UTF-8 unless
    // ansiBody, signed when sign. Only https hosts, or http on a loopback address,
    // are sent to. True when a request was started.
    bool SendServerData(const wchar_t* path, std::string data, const char* source, int wait, bool ansiBody = false,
                        bool sign = false);

    // Posts message (wParam, lParam) to every open window.
    void PostToAll(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    // Stores a heap copy of text in the id table; its id, or -1 when nothing was stored.
    int StoreText(const std::string& text);

    CApp* app = nullptr;
    std::wstring host;
    std::wstring extraHeaders;
};

// The wide text behind a parameter slot, empty when the slot is null.
std::wstring ParamText(dui::CStdPtrArray* params, int index);
// The integer stored in a parameter slot.
long long ParamInt(dui::CStdPtrArray* params, int index);

// The maker's hold on a request: while it lives the object stays; when it ends,
// the object goes as soon as its threads are done with it (at once when it
// started none). A request is made for one send, so the maker keeps it only
// while it sends.
struct CommRelease {
    void operator()(ICommunication* comm) const { ReleaseCreatedObject(comm); }
};
using CommHold = std::unique_ptr<ICommunication, CommRelease>;

// Makes a request object by class name and binds it to app and host; empty for
// an unknown name or an object that is no request.
CommHold CreateBoundComm(const std::wstring& className, CApp* app, const std::wstring& host);

// Parses an answer: the root the reader built, a null value for an empty text
// or one that is not JSON (whose members then read as empty texts).
Json::Value ParseJsonText(const std::string& text);

// Makes, binds and sends a request by class name: the sender that the query
// layer's CQueryHandler::SendComm goes through. An empty host stands for the
// settings store's server base URL.
void SendCommByName(CApp* app, const std::wstring& className, const std::wstring& host, dui::CStdPtrArray* params,
                    bool wait);

// Registers every request class of this library with the factory.
void RegisterNetClasses();
