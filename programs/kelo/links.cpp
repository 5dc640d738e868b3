#include "programs/kelo/links.h"

#include "core/app.h"
#include "core/app_links.h"
#include "core/log.h"
#include "core/factory.h"
#include "net/comm.h"
#include "net/net_links.h"
#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/refusals.h"
#include "query/comm_sender.h"
#include "query/query_parts.h"
#include "query/search_service.h"
#include "ui/dialog_openers.h"
#include "ui/kelo_windows.h"
#include "ui/settings_wnd.h"

void RegisterKeloClasses() { RegisterClasses({&RegisterQueryClasses, &RegisterNetClasses}); }

namespace {

// The toolkit's reports (a missing picture or layout, a control it cannot make)
// belong in the program's own log; the log knows no debug level.
void ToolkitToLog(dui::LogLevel level, const std::wstring& message) {
    switch (level) {
    case dui::LogLevel::Error: LogError(message.c_str()); break;
    case dui::LogLevel::Warn: LogWarn(message.c_str()); break;
    default: LogInfo(message.c_str()); break;
    }
}

// Outside files the platform layer refused (a damaged or oversized icon).
void RefusalToLog(const std::wstring& message) { LogWarn(message.c_str()); }

}  // namespace

void LinkKeloLayers() {
    dui::SetLogHook(&ToolkitToLog);
    win::SetRefusalHook(&RefusalToLog);
    SetCommSender(&SendCommByName);
    InstallQueryLinks(GetAppLinks());
    InstallNetLinks();
    InstallDialogOpeners();
    InstallKeloWindows();
    // The settings window lists the browsers the start-up scan stored.
    SetBrowserRowsSource([](CApp* app, ResultList& rows) {
        if (app != nullptr && app->GetSearchService() != nullptr) app->GetSearchService()->GetBrowserResults(rows);
    });
}
