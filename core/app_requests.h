// How the application object sends its requests: by class name through the query
// layer's link. A request class that is not built, or a missing link, is logged and
// nothing is sent.
#pragma once

#include <string>
#include <vector>

class CApp;
namespace dui {
class CStdPtrArray;
}

// CQueryHandler::SendComm for the app: made by name, bound to the app and the server
// base URL, sent with params.
void SendRequest(CApp& app, const std::wstring& className, dui::CStdPtrArray* params, bool wait);
// SendRequest with a parameter array of wide texts, in order.
void SendTexts(CApp& app, const std::wstring& className, std::vector<std::wstring> texts, bool wait);
// The same with another host.
void SendRequestTo(CApp& app, const std::wstring& className, const std::wstring& host,
                   dui::CStdPtrArray* params, bool wait);
// RequestUpdateCheck.
void RequestUpdate(CApp& app);
