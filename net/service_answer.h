#pragma once
// Reading the JSON answers of the web services: members of any unexpected type
// read as empty, texts are UTF-8.
#include <string>

#include <json/value.h>

class BasicComm;

// The member of obj, or a null value when obj is no object or lacks it.
const Json::Value& AnswerMember(const Json::Value& obj, const char* name);
// The member as wide text (a number as its decimal text); empty for anything else.
std::wstring AnswerText(const Json::Value& obj, const char* name);
// The member as a number: a number, or a text read like _wtof; 0 otherwise.
double AnswerNumber(const Json::Value& obj, const char* name);
// Whether text ends with tail (an endpoint path, a separator).
bool EndsWith(const std::wstring& text, const std::wstring& tail);
// The weather and stock services' error test: "errNum" not 0 reports "errMsg"
// through request; true when it did.
bool ServiceReportedError(const Json::Value& root, BasicComm& request);
