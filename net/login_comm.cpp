/*
 * Turns an account and password text into the JSON of a login request, and the answer into window
 * messages. Send passes the text on with a wait of 0; RequestThreadProc later calls OnResponse on
 * the worker thread, so the result reaches the windows by PostToAll. Once ReadServerAnswer has
 * accepted an answer, each path posts exactly one message.
 */
#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/account_comm.h"
#include "net/report_fields.h"

std::string LoginComm::BuildData(dui::CStdPtrArray* params) {
    if (!app) return std::string();
    const std::wstring account = ParamText(params, 0), digest = ParamText(params, 1);
    const std::string user = WideToNarrow(account), pwd = WideToNarrow(digest);
    // The server reads code page 936: a text that cannot be written in it would go
    // out as "" and log in someone else than the one typed.
    if ((user.empty() && !account.empty()) || (pwd.empty() && !digest.empty())) {
        LogError(L"Login not sent: the account or the password cannot be written in code page 936");
        return std::string();
    }
    Json::Value root(Json::objectValue);
    root["circum"] = ReportCircum(app);
    root["commcode"] = WideToNarrow(app->GetCommCode());
    root["pwd"] = pwd;
    root["time"] = ReportTime();
    root["user"] = user;
    return WriteStyledJson(root);
}

void LoginComm::Send(dui::CStdPtrArray* params, int) { SendServerData(L"login", BuildData(params), "client", 0); }

void LoginComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    if (!ReadServerAnswer(body, localError, L"Login communication get a local Error because:", root, code)) return;
    if (code == "OK") {
        int status = 0;
        // Checked before the bit test, so an answer without a usable number ends as a server
        // error, not as a login.
        if (!JsonMemberInt(root, "status", status)) {
            LogError(L"Login answer with a status that is no number");
            PostToAll(UM_SERVER_ERROR, StoreText(WideToNarrow(L"服务器错误")), 0);
            return;
        }
        // Bit 4 says that settings come with the answer: status 3 logs in without them, status 6
        // (4 + 2) must bring a non-empty text or the login counts as failed.
        if ((status & 4) == 0) {
            PostToAll(UM_LOGIN_OK, 0, 0);
            return;
        }
        std::string settings;
        if (!JsonMemberText(root, "settings", settings) || settings.empty()) {
            LogError(L"Get setting text empty when parse the response from server");
            PostToAll(UM_SERVER_ERROR, StoreText(WideToNarrow(L"服务器错误")), 0);
            return;
        }
        PostToAll(UM_LOGIN_OK, StoreText(settings), 1);
    } else if (code == "UUnavailable") {
        // The first argument tells the windows which refusal it was, 1 to 3.
        PostToAll(UM_LOGIN_REFUSED, 1, 0);
    } else if (code == "PUnavailable") {
        PostToAll(UM_LOGIN_REFUSED, 2, 0);
    } else if (code == "Unvalidate") {
        PostToAll(UM_LOGIN_REFUSED, 3, 0);
    } else {
        PostToAll(UM_SERVER_ERROR, StoreText(code), 0);
    }
}
