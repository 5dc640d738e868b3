/*
 * Joins the query classes to the application by two routes: creators registered under class names,
 * and functions put into its table of links. The links work on the parts that makeQueryParts
 * creates, so it has to run before the others have an effect. Binding comes before loading the
 * search paths, because LoadSearchPaths returns at once while the service has no settings.
 */
#include "query/query_parts.h"

#include "core/app.h"
#include "core/app_links.h"
#include "core/factory.h"
#include "query/builtin_engines.h"
#include "query/comm_sender.h"
#include "query/favorites.h"
#include "query/query_handler.h"
#include "query/search_service.h"

namespace {

// Gives each class a creator of the same signature; T needs a default constructor and CNamedObject
// as a base. The caller owns the new object.
template <class T>
CNamedObject* Create() {
    return new T;
}

// The application holds its parts with a function pointer as deleter, so the delete is compiled
// here, where the class is fully defined.
void DeleteSearchService(CSearchService* service) {
    delete service;
}

void DeleteQueryHandler(CQueryHandler* handler) {
    delete handler;
}

}  // namespace

void RegisterQueryClasses() {
    RegisterCreator(L"WebChannel", Create<WebChannel>);
    RegisterCreator(L"WebCustom", Create<WebCustom>);
    RegisterCreator(L"Baidu", Create<Baidu>);
    RegisterCreator(L"Google", Create<Google>);
    RegisterCreator(L"Sougou", Create<Sougou>);
    RegisterCreator(L"Bing", Create<Bing>);
    RegisterCreator(L"Taobao", Create<Taobao>);
    RegisterCreator(L"Jingdong", Create<Jingdong>);
    RegisterCreator(L"Yamaxun", Create<Yamaxun>);
    RegisterCreator(L"Dangdang", Create<Dangdang>);
    RegisterCreator(L"Yixun", Create<Yixun>);
    RegisterCreator(L"Yihao", Create<Yihao>);
    RegisterCreator(L"Xinlang", Create<Xinlang>);
    RegisterCreator(L"Zhihu", Create<Zhihu>);
    RegisterCreator(L"AppChannel", Create<AppChannel>);
    RegisterFavoritesClasses();
}

void InstallQueryLinks(AppLinks& links) {
    links.makeQueryParts = [](CApp* app) {
        app->searchService = std::unique_ptr<CSearchService, void (*)(CSearchService*)>(new CSearchService,
                                                                                         DeleteSearchService);
        app->queryHandler =
            std::unique_ptr<CQueryHandler, void (*)(CQueryHandler*)>(new CQueryHandler(app), DeleteQueryHandler);
    };
    links.bindSearchService = [](CApp* app) {
        if (app->searchService) app->searchService->Bind(app, app->settings.get(), app->localDb.get());
    };
    links.loadSearchPaths = [](CApp* app) {
        if (app->searchService) app->searchService->LoadSearchPaths(app);
    };
    links.startBrowserScan = [](CApp* app, std::map<std::wstring, std::wstring>* favorMap) {
        CQueryHandler::StartBrowserScan(app->GetQueryHandler(), favorMap);
    };
    // With no search service there are no prompts to clash with, so each one counts as free.
    links.isPromptFree = [](CApp* app, const std::wstring& prompt) {
        return !app->searchService || app->searchService->IsPromptFree(prompt.c_str(), nullptr, 0x100);
    };
    links.sendComm = [](CApp* app, const std::wstring& className, dui::CStdPtrArray* params, bool wait) {
        CQueryHandler::SendComm(className, app->GetQueryHandler(), params, wait);
    };
    links.sendCommTo = [](CApp* app, const std::wstring& className, const std::wstring& host,
                          dui::CStdPtrArray* params, bool wait) {
        // A caller without an application falls back on the one GetCommApp holds.
        SendThroughCommSender(app ? app : *GetCommApp(nullptr), className, host, params, wait);
    };
    links.runQuery = [](CApp* app, const wchar_t* text, const std::vector<IResultRow*>& rows, int mode,
                        int rowIndex, bool inOrder) {
        // 0 is RUN_RESULT_NOTHING, the answer for a text that could not be run.
        if (!app->queryHandler) return 0;
        return app->queryHandler->RunQuery(text, rows, app->currentWebChannelId, mode, rowIndex, inOrder);
    };
}
