#include "core/app.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "net/report_comm.h"
#include "net/server_address.h"

void IPRequestComm::Send(dui::CStdPtrArray*, int wait) {
    // The look-up goes where every other request may: https, or a local test server.
    if (!IsAcceptedServerUrl(host)) {
        LogError((L"Request not sent: the public-address page is neither https nor local: " + host).c_str());
        return;
    }
    StartRequest(this, nullptr, std::string(), COMM_MODE_GET, wait);
}

void IPRequestComm::OnResponse(std::string body, bool localError) {
    if (localError) {
        LogError(L"IPRequestComm sending get a local Error because:");
        ReportError(body);
        return;
    }
    // A page in another encoding still shows its address: bad bytes stand as U+FFFD.
    std::wstring page = Utf8ToWideLenient(body);
    size_t open = page.find(L'[');
    size_t close = page.find(L']');
    if (open == std::wstring::npos || close == std::wstring::npos || !app) return;
    std::wstring address = close > open ? page.substr(open + 1, close - open - 1) : page.substr(open + 1);
    if (!address.empty()) app->SetPublicAddress(address);
}
