// What the application object uses of the query and network layers, which sit above
// core/. The program fills these links in at start with the real classes
// (CQueryHandler, CSearchService, the request classes); CApp calls through them and
// logs a link that is missing instead of failing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class CApp;
class IResultRow;
class CQueryHandler;
class CSearchService;
namespace dui {
class CStdPtrArray;
}

struct AppLinks {
    // Makes the query handler and the search service of app (the constructor's first
    // step); the search service is bound to the app, its settings and its database later.
    std::function<void(CApp*)> makeQueryParts;
    // Binds the search service to app, app->settings and app->localDb.
    std::function<void(CApp*)> bindSearchService;
    // Reads the index folders of the local file search.
    std::function<void(CApp*)> loadSearchPaths;
    // CSearchService::IsPromptFree(prompt, 0x100, no id).
    std::function<bool(CApp*, const std::wstring& prompt)> isPromptFree;
    // CQueryHandler::SendComm: makes the request by class name, binds it to the app
    // and the server base URL, and sends params (kept valid until the call returns).
    std::function<void(CApp*, const std::wstring& className, dui::CStdPtrArray* params, bool wait)> sendComm;
    // The same with another host in place of the server base URL.
    std::function<void(CApp*, const std::wstring& className, const std::wstring& host,
                       dui::CStdPtrArray* params, bool wait)>
        sendCommTo;
    // RequestUpdateCheck.
    std::function<void(CApp*)> requestUpdateCheck;
    // ComputeMachineId.
    std::function<std::wstring()> computeMachineId;
    // CQueryHandler::RunQuery with the app's current web channel.
    std::function<int(CApp*, const wchar_t* text, const std::vector<IResultRow*>& rows, int mode,
                      int rowIndex, bool inOrder)>
        runQuery;
    // CQueryHandler::StartBrowserScan with the class-name -> location map (kept by the app).
    std::function<void(CApp*, std::map<std::wstring, std::wstring>* favorMap)> startBrowserScan;
};

// The links of this process.
AppLinks& GetAppLinks();
