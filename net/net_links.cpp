/*
 * Points the application's links at ComputeMachineId and at an update check whose context lives
 * only for the call, with a null handler without app.
 */
#include "net/net_links.h"

#include "core/app.h"
#include "core/app_links.h"
#include "net/machine_id.h"
#include "net/update_comm.h"

void InstallNetLinks() {
    AppLinks& links = GetAppLinks();
    links.computeMachineId = &ComputeMachineId;
    links.requestUpdateCheck = [](CApp* app) {
        UpdateContext context;
        context.app = app;
        context.handler = app ? app->GetQueryHandler() : nullptr;
        RequestUpdateCheck(&context);
    };
}
