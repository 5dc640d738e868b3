#include "programs/kelo/links.h"

#include "core/app_links.h"
#include "core/factory.h"
#include "net/comm.h"
#include "net/net_links.h"
#include "query/comm_sender.h"
#include "query/query_parts.h"

void RegisterKeloClasses() { RegisterClasses({&RegisterQueryClasses, &RegisterNetClasses}); }

void LinkKeloLayers() {
    SetCommSender(&SendCommByName);
    InstallQueryLinks(GetAppLinks());
    InstallNetLinks();
}
