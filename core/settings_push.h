#pragma once
// The pieces of a server-pushed settings change: the option text of an update
// answer and the patch operations on the JSON value of a setting. The store's
// CSettings::ApplyUpdateParam puts them together.
#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

// Bounds of pushed data: JSON nesting, values per JSON text, options per answer,
// characters of an option name or a key.
constexpr int kPushMaxDepth = 16;
constexpr std::size_t kPushMaxNodes = 20000;
constexpr std::size_t kPushMaxOptions = 100;
constexpr std::size_t kPushMaxNameLength = 49;
// How long one pushed image may take to download, in milliseconds.
constexpr int kPushedIconWaitMs = 20000;

struct UpdateOption {
    std::wstring name;   // the option letter (longer names are kept to be skipped)
    std::wstring value;  // quotes removed
};

// Splits an option text in command-line form: each option is "-", a name up to
// the next blank, one separator, and a value that runs to the next blank or, when
// it starts with a double or single quote, to the next same quote. At most
// kPushMaxOptions options are returned; the rest is dropped.
std::vector<UpdateOption> ParseUpdateOptions(const std::wstring& text);

// Patches at the places a path leads to (null, [] or {} marks the place reached;
// an object leads into its first member; an array is a list of alternatives; an
// array node takes the rest of the path for each element). Values of an
// unexpected type leave that place unchanged.
//
// An insert or a modify copies data to every place it reaches. With a budget, each
// copy spends the number of values in data; a copy the budget cannot pay for is
// not made and marks the budget exhausted (the node is then half patched and must
// be dropped), so a short path over many places cannot blow a small answer up.
struct PatchBudget {
    std::size_t values = 0;  // values that may still be copied
    bool exhausted = false;
};
void InsertAtPos(Json::Value& node, const Json::Value& pos, const Json::Value& data, PatchBudget* budget = nullptr);
void DeleteAtPos(Json::Value& node, const Json::Value& identify, const Json::Value& pos);
void ModifyAtPos(Json::Value& node, const Json::Value& identify, const Json::Value& pos, const Json::Value& data,
                 PatchBudget* budget = nullptr);

// A pushed image is stored under its own file name in data\ico: a plain base name
// of letters, digits, '.', '_' and '-', not starting with '.', at most 100 characters.
bool IsSafeIconFileName(const std::wstring& name);

// The small variant of an image name: "_s" before the first '.', or at the end
// of a name without one.
std::wstring SmallIconName(const std::wstring& name);
