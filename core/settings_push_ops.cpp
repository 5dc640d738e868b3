// The option text of a pushed settings change and the JSON patch operations.
#include <algorithm>
#include <utility>

#include "core/json_text.h"
#include "core/settings_push.h"

namespace {

// The member of an object that a non-empty path object leads into: its first
// member name in name order.
std::string FirstMemberName(const Json::Value& object) {
    const Json::Value::Members names = object.getMemberNames();
    return names.empty() ? std::string() : names.front();
}

// Whether node is an item that identify selects: node has identify's first
// member with an equal value (same type, deep).
bool Selected(const Json::Value& node, const Json::Value& identify) {
    if (!node.isObject() || !identify.isObject()) return false;
    const std::string name = FirstMemberName(identify);
    if (name.empty()) return false;
    const Json::Value* member = JsonFindMember(node, name.c_str());
    return member && *member == identify[name];
}

// Walks into an object node along a path that is not empty: the member named by
// the path object, or each alternative of a path array. step(node, pos) applies
// the operation one level down.
template <class Step>
void Descend(Json::Value& node, const Json::Value& pos, Step step) {
    if (pos.isObject()) {
        const std::string name = FirstMemberName(pos);
        if (name.empty()) return;
        if (Json::Value* member = const_cast<Json::Value*>(JsonFindMember(node, name.c_str())))
            step(*member, pos[name]);
    } else if (pos.isArray()) {
        for (const Json::Value& alternative : pos) step(node, alternative);
    }
}

std::size_t ValueCount(const Json::Value& value) {
    std::size_t count = 1;
    if (value.isArray() || value.isObject()) {
        for (const Json::Value& child : value) count += ValueCount(child);
    }
    return count;
}

// Pays for one copy of data; false (and the budget exhausted) when it cannot.
bool PayForCopy(PatchBudget* budget, const Json::Value& data) {
    if (!budget) return true;
    const std::size_t cost = ValueCount(data);
    if (budget->exhausted || cost > budget->values) {
        budget->exhausted = true;
        return false;
    }
    budget->values -= cost;
    return true;
}

// A string, number or bool: the only values a patch replaces. A null is the hole
// of a deleted item or an empty list and stays what it is.
bool IsPlainValue(const Json::Value& node) {
    switch (node.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue: return true;
    default: return false;
    }
}

bool IsIconNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-';
}

}  // namespace

std::vector<UpdateOption> ParseUpdateOptions(const std::wstring& text) {
    std::vector<UpdateOption> options;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && options.size() < kPushMaxOptions) {
        const size_t minus = text.find(L'-', i);
        if (minus == std::wstring::npos) break;
        i = minus + 1;
        const size_t nameEnd = std::min(text.find(L' ', i), n);
        UpdateOption option;
        option.name = text.substr(i, nameEnd - i);
        i = nameEnd;
        if (i < n) ++i;  // the separator
        if (i < n && (text[i] == L'"' || text[i] == L'\'')) {
            const wchar_t quote = text[i];
            const size_t close = text.find(quote, i + 1);
            const size_t end = close == std::wstring::npos ? n : close;
            option.value = text.substr(i + 1, end - i - 1);
            i = close == std::wstring::npos ? n : close + 1;
        } else {
            const size_t end = std::min(text.find(L' ', i), n);
            option.value = text.substr(i, end - i);
            i = end;
        }
        options.push_back(std::move(option));
    }
    return options;
}

void InsertAtPos(Json::Value& node, const Json::Value& pos, const Json::Value& data, PatchBudget* budget) {
    if (budget && budget->exhausted) return;
    if (JsonIsEmpty(pos)) {
        // Only a list (or nothing yet) takes a new element.
        if ((node.isArray() || node.isNull()) && PayForCopy(budget, data)) node.append(data);
        return;
    }
    if (node.isArray()) {
        for (Json::Value& element : node) InsertAtPos(element, pos, data, budget);
    } else if (node.isObject()) {
        Descend(node, pos, [&data, budget](Json::Value& n, const Json::Value& p) { InsertAtPos(n, p, data, budget); });
    } else if (IsPlainValue(node) && PayForCopy(budget, data)) {
        node = data;
    }
}

void DeleteAtPos(Json::Value& node, const Json::Value& identify, const Json::Value& pos) {
    const bool placeReached = JsonIsEmpty(pos);
    if (placeReached && node.isObject()) {
        if (Selected(node, identify)) node = Json::Value(Json::objectValue);
        return;
    }
    if (node.isArray()) {
        for (Json::Value& element : node) {
            DeleteAtPos(element, identify, pos);
            // A deleted item leaves a null in its list; loaders skip it and the next
            // save of the list drops it.
            if (JsonIsEmpty(element)) element = Json::Value();
        }
    } else if (node.isObject()) {
        Descend(node, pos, [&identify](Json::Value& n, const Json::Value& p) { DeleteAtPos(n, identify, p); });
    }
}

void ModifyAtPos(Json::Value& node, const Json::Value& identify, const Json::Value& pos, const Json::Value& data,
                 PatchBudget* budget) {
    if (budget && budget->exhausted) return;
    const bool placeReached = JsonIsEmpty(pos);
    if (placeReached && node.isObject()) {
        if (!Selected(node, identify) || !data.isObject() || !PayForCopy(budget, data)) return;
        for (const std::string& name : data.getMemberNames()) {
            // Members the item lacks are not added.
            if (Json::Value* member = const_cast<Json::Value*>(JsonFindMember(node, name.c_str())))
                *member = data[name];
        }
        return;
    }
    if (node.isArray()) {
        for (Json::Value& element : node) ModifyAtPos(element, identify, pos, data, budget);
    } else if (node.isObject()) {
        Descend(node, pos, [&identify, &data, budget](Json::Value& n, const Json::Value& p) {
            ModifyAtPos(n, identify, p, data, budget);
        });
    } else if (IsPlainValue(node) && PayForCopy(budget, data)) {
        node = data;
    }
}

bool IsSafeIconFileName(const std::wstring& name) {
    if (name.empty() || name.size() > 100 || name[0] == L'.') return false;
    for (const wchar_t c : name) {
        if (!IsIconNameChar(c)) return false;
    }
    return true;
}

std::wstring SmallIconName(const std::wstring& name) {
    const size_t dot = name.find(L'.');
    if (dot == std::wstring::npos) return name + L"_s";
    return name.substr(0, dot) + L"_s" + name.substr(dot);
}
