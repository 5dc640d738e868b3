/*
 * Connects class names to request objects. RegisterNetClasses gives the factory one creator per
 * name; SendCommByName then has CreateBoundComm make the object, tie it to the application and a
 * host, and sends it. Registration must therefore come before the first send by name.
 */
#include <typeinfo>

#include "core/app.h"
#include "core/factory.h"
#include "core/settings.h"
#include "net/account_comm.h"
#include "net/comm.h"
#include "net/report_comm.h"
#include "net/search_api_comm.h"
#include "net/update_comm.h"

namespace {

// T has to derive from CNamedObject and need no constructor arguments.
template <class T>
CNamedObject* Make() {
    return new T;
}

}  // namespace

void RegisterNetClasses() {
    RegisterCreator(L"SettingComm", &Make<SettingComm>);
    RegisterCreator(L"RecordsComm", &Make<RecordsComm>);
    RegisterCreator(L"SignUpComm", &Make<SignUpComm>);
    RegisterCreator(L"LoginComm", &Make<LoginComm>);
    RegisterCreator(L"LogoutComm", &Make<LogoutComm>);
    RegisterCreator(L"UpdateComm", &Make<UpdateComm>);
    RegisterCreator(L"FeedbackComm", &Make<FeedbackComm>);
    RegisterCreator(L"SetupComm", &Make<SetupComm>);
    RegisterCreator(L"StatsComm", &Make<StatsComm>);
    RegisterCreator(L"QuitComm", &Make<QuitComm>);
    RegisterCreator(L"IPRequestComm", &Make<IPRequestComm>);
    RegisterCreator(L"SearchAPIComm", &Make<SearchAPIComm>);
    RegisterCreator(L"TaobaoAPIComm", &Make<TaobaoAPIComm>);
    RegisterCreator(L"BaiduAPIComm", &Make<BaiduAPIComm>);
    RegisterCreator(L"ZhihuAPIComm", &Make<ZhihuAPIComm>);
    RegisterCreator(L"BaiduMusicAPIComm", &Make<BaiduMusicAPIComm>);
    RegisterCreator(L"TranslateComm", &Make<TranslateComm>);
    RegisterCreator(L"WeatherComm", &Make<WeatherComm>);
    RegisterCreator(L"StockComm", &Make<StockComm>);
}

CommHold CreateBoundComm(const std::wstring& className, CApp* app, const std::wstring& host) {
    CNamedObject* object = CreateObjectByName(className);
    auto* comm = dynamic_cast<BasicComm*>(object);
    // The cast also gives null for a null object, so this covers a name that made nothing and one
    // that made another kind; only the latter is logged.
    if (!comm) {
        if (object) LogWrongKind(className, typeid(BasicComm).name());
        // Whatever else the name made is no request: nothing keeps it.
        ReleaseCreatedObject(object);
        return CommHold();
    }
    // Both must be set before Send: StartRequest returns at once without app and copies the host
    // into the thread's task.
    comm->app = app;
    comm->SetHost(host);
    return CommHold(comm);
}

void SendCommByName(CApp* app, const std::wstring& className, const std::wstring& host, dui::CStdPtrArray* params,
                    bool wait) {
    std::wstring base = host;
    if (base.empty() && app && app->settings) base = app->settings->serverBaseUrl;
    // The hold lasts until Send returns; a started worker has its own by then, taken in
    // StartRequest.
    if (CommHold comm = CreateBoundComm(className, app, base)) comm->Send(params, wait ? 1 : 0);
}
