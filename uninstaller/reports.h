#pragma once
// The uninstaller's two reports to the maker's server: the uninstall report when
// the system is removed, the feedback report when the user cancels with a
// suggestion. Both go in the form envelope of kelo's requests, to the server
// address kelo would use, on a request thread of their own; a sender that waits
// waits at most kCommWaitMs. The answers change nothing.
#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace dui {
class CStdPtrArray;
}

namespace uninstall {

// "KUV:" and the uninstaller's version.
extern const char kUninstallCircum[];
// Answers larger than this are dropped: none of ours comes near it.
constexpr uint32_t kMaxAnswerBytes = 64u * 1024u;
// The longest a sender waits, and the bound of each stage of an exchange.
constexpr win::DWORD kReportWaitMs = 5000;

class ICommunication {
public:
    virtual ~ICommunication() = default;
    virtual void Send(dui::CStdPtrArray* params, int wait) = 0;
    virtual void OnResponse(const std::string& answer) = 0;
    virtual std::string BuildData(dui::CStdPtrArray* params) = 0;
};

// Parses the answer and reads "error", then "code"; nothing follows from either.
void ReadAnswer(const std::string& answer);

class UninstallComm : public ICommunication {
public:
    // params[0]: the reason text as typed (std::wstring*).
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(const std::string& answer) override { ReadAnswer(answer); }
    // circum, commcode, feedback, time.
    std::string BuildData(dui::CStdPtrArray* params) override;
};

class FeedbackComm : public ICommunication {
public:
    void Send(dui::CStdPtrArray*, int) override {}
    void OnResponse(const std::string& answer) override { ReadAnswer(answer); }
    std::string BuildData(dui::CStdPtrArray*) override { return std::string(); }
};

// params[0]: contact, params[1]: the trimmed suggestion (std::wstring*). Always waits.
void SendFeedback(dui::CStdPtrArray* params, ICommunication* object);
// circum, commcode, contact, feedback, system, time, user.
std::string BuildFeedbackData(dui::CStdPtrArray* params);

// One request; its thread frees it at the end (it may outlive its sender's wait).
struct RequestRecord {
    win::HANDLE thread = nullptr;
    win::DWORD threadId = 0;
    std::string body;  // the form body as it goes out (UTF-8)
    std::wstring url;
    ICommunication* object = nullptr;
};

// The server base for the reports: the address set for this run, else the
// installation's SERVER_ADDRESS in the uninstaller's own folder, else the
// built-in address; followed by "/zq/user/". Empty when that base is neither
// https nor plain http to a loopback address: then nothing is sent.
std::wstring ReportBaseUrl();

// Starts the request thread for body (data in the ANSI code page, already
// escaped) to path; with wait, returns once it ended or after kReportWaitMs.
// False when nothing was started.
bool StartRequest(ICommunication* object, const wchar_t* path, const std::string& body, int wait);

win::DWORD RequestThreadProc(void* record);

// Waits (real time, at most ms) until no request thread runs; true when none does.
bool WaitForRequests(win::DWORD ms);

// One POST of the form body: answer receives what arrived (at most
// kMaxAnswerBytes, else nothing), error the transport failure (0 when none).
void HttpPostForm(std::string& answer, uint32_t& error, const std::wstring& url, const std::string& body);

// One exchange as the request thread runs it: the answer in the ANSI code page,
// or for the four transport failures kelo names the local "Error" answer.
std::string Exchange(const std::wstring& url, const std::string& body);

// {"code": "Error", "error": text} as styled text.
std::string MakeErrorResponse(const std::wstring& text);

}  // namespace uninstall
