/*
 * Sends a user name and password to the sign-up endpoint and turns the answer code into a window
 * message. Parameter 0 is the name and 1 the password.
 */
#include <json/value.h>

#include "core/json_text.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/account_comm.h"
#include "net/report_fields.h"

std::string SignUpComm::BuildData(dui::CStdPtrArray* params) {
    Json::Value root(Json::objectValue);
    root["pwd"] = WideToNarrow(ParamText(params, 1));
    root["time"] = ReportTime();
    root["user"] = WideToNarrow(ParamText(params, 0));
    return WriteStyledJson(root);
}

void SignUpComm::Send(dui::CStdPtrArray* params, int) {
    // An empty password selects the validating request; the body still carries "pwd", then empty.
    const char* source = ParamText(params, 1).empty() ? "client_validate" : "client";
    SendServerData(L"signup", BuildData(params), source, 0);
}

void SignUpComm::OnResponse(std::string body, bool localError) {
    Json::Value root;
    std::string code;
    if (!ReadServerAnswer(body, localError, L"SignUp communication get a local Error because:", root, code)) return;
    // Both kinds of request end here, so receivers get the same messages for either.
    if (code == "OK")
        PostToAll(UM_SIGNUP_OK, 0, 0);
    else if (code == "Unavailable")
        PostToAll(UM_SIGNUP_FAILED, 0, 0);
    else
        PostToAll(UM_SERVER_ERROR, StoreText(code), 0);
}
