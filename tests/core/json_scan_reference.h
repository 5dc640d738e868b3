// What a scan of a JSON array gives, written down so that the stream reader
// and the parsed document can be compared: the result, then each element's
// kind and wanted members. Shared by the scanner's test and its fuzz harness.
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "core/json_scan.h"
#include "core/json_text.h"

namespace kelo_test {

inline const char* KindName(JsonKind kind) {
    switch (kind) {
    case JsonKind::Absent: return "absent";
    case JsonKind::Null: return "null";
    case JsonKind::Boolean: return "boolean";
    case JsonKind::Number: return "number";
    case JsonKind::String: return "string";
    case JsonKind::Array: return "array";
    case JsonKind::Object: return "object";
    }
    return "?";
}

inline const char* ResultName(JsonScanResult result) {
    switch (result) {
    case JsonScanResult::Refused: return "refused";
    case JsonScanResult::NotObject: return "root not an object";
    case JsonScanResult::Missing: return "missing";
    case JsonScanResult::StepNotObject: return "step not an object";
    case JsonScanResult::NotArray: return "not an array";
    case JsonScanResult::Array: return "array";
    case JsonScanResult::Unsure: return "unsure";
    }
    return "?";
}

// Bytes as printable text: quoted, with everything outside ASCII letters and
// signs as \xNN, so that two records compare as their texts.
inline std::string Printable(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out + "\"";
}

inline void DescribeElement(JsonKind kind, const std::vector<JsonScanValue>& members, std::string& out) {
    out += "\n  ";
    out += KindName(kind);
    for (const JsonScanValue& member : members) {
        out += " ";
        out += KindName(member.kind);
        if (member.kind != JsonKind::Absent) out += ":" + Printable(member.text);
    }
}

// Writes down what a scan hands over; only the elements since the last
// Restart count.
class RecordingVisitor : public JsonArrayVisitor {
public:
    void Restart() override {
        elements_.clear();
        ++restarts_;
    }
    void Element(JsonKind kind, const std::vector<JsonScanValue>& members) override {
        DescribeElement(kind, members, elements_);
    }
    const std::string& Elements() const { return elements_; }
    int Restarts() const { return restarts_; }

private:
    std::string elements_;
    int restarts_ = 0;
};

inline std::string Record(JsonScanResult result, const std::string& elements) {
    return result == JsonScanResult::Array ? std::string("array:") + elements : ResultName(result);
}

// The record of the stream reader alone (it may say unsure).
inline std::string StreamRecord(const std::string& text, const std::vector<std::string>& path,
                                const std::vector<std::string>& wanted, int maxDepth = 256) {
    RecordingVisitor visitor;
    const JsonScanResult result = StreamJsonArray(text, path, wanted, visitor, maxDepth);
    return Record(result, visitor.Elements());
}

// The record of ScanJsonArray, the stream reader with its fallback.
inline std::string ScanRecord(const std::string& text, const std::vector<std::string>& path,
                              const std::vector<std::string>& wanted, int maxDepth = 256) {
    RecordingVisitor visitor;
    const JsonScanResult result = ScanJsonArray(text, path, wanted, visitor, maxDepth);
    return Record(result, visitor.Elements());
}

inline JsonKind ParsedKind(const Json::Value& value) {
    if (value.isObject()) return JsonKind::Object;
    if (value.isArray()) return JsonKind::Array;
    if (value.isString()) return JsonKind::String;
    if (value.isBool()) return JsonKind::Boolean;
    if (value.isNull()) return JsonKind::Null;
    return JsonKind::Number;
}

// The record the parsed document gives: ParseJson, JsonFindMember along the
// path, JsonScalarText of each wanted member.
inline std::string ParsedRecord(const std::string& text, const std::vector<std::string>& path,
                                const std::vector<std::string>& wanted, int maxDepth = 256) {
    Json::Value root;
    if (!ParseJson(text, root, nullptr, maxDepth)) return ResultName(JsonScanResult::Refused);
    if (!root.isObject()) return ResultName(JsonScanResult::NotObject);
    const Json::Value* node = &root;
    for (const std::string& name : path) {
        if (!node->isObject()) return ResultName(JsonScanResult::StepNotObject);
        node = JsonFindMember(*node, name.c_str());
        if (!node) return ResultName(JsonScanResult::Missing);
    }
    if (!node->isArray()) return ResultName(JsonScanResult::NotArray);
    std::string elements;
    for (const Json::Value& element : *node) {
        std::vector<JsonScanValue> members(wanted.size());
        for (std::size_t i = 0; element.isObject() && i < wanted.size(); ++i) {
            const Json::Value* member = JsonFindMember(element, wanted[i].c_str());
            if (!member) continue;
            members[i].kind = ParsedKind(*member);
            JsonScalarText(*member, members[i].text);
        }
        DescribeElement(ParsedKind(element), members, elements);
    }
    return Record(JsonScanResult::Array, elements);
}

}  // namespace kelo_test
