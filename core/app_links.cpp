/*
 * Two function-local statics, each constructed at its getter's first call and shared afterwards.
 */
#include "core/app_links.h"
#include "core/ui_hooks.h"

AppLinks& GetAppLinks() {
    static AppLinks links;
    return links;
}

UiHooks& GetUiHooks() {
    static UiHooks hooks;
    return hooks;
}
