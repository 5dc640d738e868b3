/*
 * Lets an answer handler read a parsed JSON answer without testing each step: the lookups turn a
 * missing member into a null value, empty text or 0, so calls can be nested. The error test builds
 * on them and reports through the request that got the answer.
 */
#include "net/service_answer.h"

#include <cstdlib>

#include "core/json_text.h"
#include "core/string_utils.h"
#include "net/comm.h"

const Json::Value& AnswerMember(const Json::Value& obj, const char* name) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json::Value null;
    const Json::Value* found = JsonFindMember(obj, name);
    return found ? *found : null;
}

std::wstring AnswerText(const Json::Value& obj, const char* name) {
    std::string text;
    if (!JsonMemberText(obj, name, text)) return std::wstring();
    return Utf8ToWide(text);
}

double AnswerNumber(const Json::Value& obj, const char* name) {
    const Json::Value& value = AnswerMember(obj, name);
    if (value.isNumeric()) return value.asDouble();
    return value.isString() ? std::wcstod(AnswerText(obj, name).c_str(), nullptr) : 0.0;
}

bool ServiceReportedError(const Json::Value& root, BasicComm& request) {
    int number = 0;
    if (!JsonMemberInt(root, "errNum", number)) {
        // The code may also come as text: "12" reads as 12, and text without a leading number as
        // 0, no error.
        std::string text;
        // Not a number nor a text (an answer that is no object): no error read.
        number = JsonMemberText(root, "errNum", text) ? std::atoi(text.c_str()) : 0;
    }
    if (number == 0) return false;
    request.ReportError(ConvertMarkingMissing(AnswerText(root, "errMsg")));
    return true;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
