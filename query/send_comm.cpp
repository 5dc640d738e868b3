#include "core/factory.h"
#include "query/comm_sender.h"
#include "query/query_handler.h"

void CQueryHandler::SendComm(const std::wstring& className, CQueryHandler* handler, dui::CStdPtrArray* params,
                             bool wait) {
    // The application pointer comes from the first handler that sends and is kept
    // for the run (worker threads send without a handler of their own).
    CApp* app = *GetCommApp(handler ? handler->GetApp() : nullptr);
    SendThroughCommSender(app, className, std::wstring(), params, wait);
}
