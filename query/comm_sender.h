#pragma once
// Requests to the maker's server and to the web services are classes of the
// network layer, which sits beside this one: it installs the sender through
// which CQueryHandler::SendComm makes, binds and sends them.

#include <functional>
#include <string>

class CApp;
namespace dui {
class CStdPtrArray;
}

// Makes the request of className by name, binds it to app and host (empty: the
// settings store's server base URL) and calls its Send with params and wait.
using CommSender = std::function<void(CApp* app, const std::wstring& className, const std::wstring& host,
                                      dui::CStdPtrArray* params, bool wait)>;

void SetCommSender(CommSender sender);
// Sends through the installed sender; false (and logged) when none is installed
// or className is not a registered class.
bool SendThroughCommSender(CApp* app, const std::wstring& className, const std::wstring& host,
                           dui::CStdPtrArray* params, bool wait);
