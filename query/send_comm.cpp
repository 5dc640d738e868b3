#include "core/factory.h"
#include "query/comm_sender.h"
#include "query/query_handler.h"

void CQueryHandler::SendComm(const std::wstring& className, CQueryHandler* handler, dui::CStdPtrArray* params,
                             bool wait) {
    // A handler's request belongs to the handler's application; worker threads
    // that send without a handler use the application kept for the run.
    CApp* app = handler && handler->GetApp() ? handler->GetApp() : *GetCommApp(nullptr);
    SendThroughCommSender(app, className, std::wstring(), params, wait);
}
