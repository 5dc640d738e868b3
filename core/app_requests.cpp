/*
 * Passes the application's requests on to the query layer's links, after one shared check that the
 * class is registered and the link is set. A request that fails the check ends as a warning in the
 * log; the caller gets no result that would tell it so.
 */
#include "core/app_requests.h"

#include "core/app.h"
#include "core/app_links.h"
#include "core/factory.h"
#include "core/log.h"
#include "platform/toolkit/ptr_array.h"

namespace {

bool Available(const std::wstring& className, bool linked) {
    if (!IsClassRegistered(className)) {
        LogWarn((L"Request not sent, class not built: " + className).c_str());
        return false;
    }
    if (!linked) {
        LogWarn((L"Request not sent, no query layer: " + className).c_str());
        return false;
    }
    return true;
}

}  // namespace

void SendRequest(CApp& app, const std::wstring& className, dui::CStdPtrArray* params, bool wait) {
    AppLinks& links = GetAppLinks();
    if (Available(className, static_cast<bool>(links.sendComm))) links.sendComm(&app, className, params, wait);
}

void SendTexts(CApp& app, const std::wstring& className, std::vector<std::wstring> texts, bool wait) {
    dui::CStdPtrArray params;
    // The array points into texts, this function's own copy, so the pointers end with this call
    // even when wait is false.
    for (std::wstring& text : texts) params.Add(&text);
    SendRequest(app, className, &params, wait);
}

void SendRequestTo(CApp& app, const std::wstring& className, const std::wstring& host,
                   dui::CStdPtrArray* params, bool wait) {
    AppLinks& links = GetAppLinks();
    if (Available(className, static_cast<bool>(links.sendCommTo)))
        links.sendCommTo(&app, className, host, params, wait);
}

void RequestUpdate(CApp& app) {
    AppLinks& links = GetAppLinks();
    if (Available(L"UpdateComm", static_cast<bool>(links.requestUpdateCheck))) links.requestUpdateCheck(&app);
}
