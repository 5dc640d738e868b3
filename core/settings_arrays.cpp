// The item lists of a settings file: each list key holds one JSON object
// {"items": [...], "seq": N}. Loading type-checks what it reads: an item of the
// wrong shape is skipped and logged, the rest of the list still loads.
#include <new>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/win32/paths.h"

namespace {

// Error lines of the loaders are formatted into 500 characters.
constexpr size_t kMaxErrorChars = 499;

// Takes the text by value so that it can be cut in place.
void LogArrayError(std::wstring text) {
    if (text.size() > kMaxErrorChars) text.resize(kMaxErrorChars);
    LogError(text.c_str());
}

// Widens byte by byte, which is right only for ASCII; it is used here for the field names of the
// record classes.
std::wstring WideFromAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Reads the list stored under key into list; Record is the list's record class.
template <class Record, class Map>
void LoadArray(int& counter, const std::wstring& key, const CKeyValueFile& from, int kind, Map& list) {
    // The JSON side works in UTF-8, the settings file in wide text. An empty text ends the load
    // with counter and list as they were.
    const std::string text = WideToUtf8(from.Get(key));
    if (text.empty()) {
        LogArrayError(L"Loading path [" + win::ShownPath(from.GetPath()) + L"] of setting is failed and null returned.");
        return;
    }
    try {
        const int fieldCount = Record().GetFieldCount();
        std::vector<std::wstring> fields(static_cast<size_t>(fieldCount));

        Json::Value root;
        std::string error;
        if (!ParseJson(text, root, &error)) {
            LogArrayError(L"Parse json error for " + Utf8ToWide(error));
            return;
        }
        if (!root.isObject()) {
            LogArrayError(L"Parse json error for " + key + L": the value is not an object");
            return;
        }
        const Json::Value* items = JsonFindMember(root, "items");
        // Null must pass as well as an array, because SaveArray writes an empty list that way. Its
        // size is 0, so the item loop then does nothing.
        if (items && !items->isNull() && !items->isArray()) {
            LogArrayError(L"Setting " + key + L" has no list of items; nothing loaded");
            return;
        }
        // Read into a local so that a value that is not a number leaves the caller's counter
        // alone. This comes before the return for missing items, so an object that holds only
        // "seq" still sets the counter.
        int seq = 0;
        if (JsonMemberInt(root, "seq", seq))
            counter = seq;
        else
            LogArrayError(L"Setting " + key + L" has a counter that is not a number; the counter is kept");
        if (!items) return;

        const Record names;
        for (Json::ArrayIndex i = 0; i < items->size(); ++i) {
            const Json::Value& element = (*items)[i];
            if (JsonIsEmpty(element)) continue;
            if (!element.isObject()) {
                LogArrayError(L"Item " + std::to_wstring(i) + L" of setting " + key + L" is not an object; skipped");
                continue;
            }
            bool usable = true;
            for (int j = 0; j < fieldCount; ++j) {
                const std::string& name = names.GetFieldName(j);
                bool lossy = false;
                if (!JsonMemberWide(element, name.c_str(), fields[static_cast<size_t>(j)], &lossy)) {
                    LogArrayError(L"Item " + std::to_wstring(i) + L" of setting " + key + L" has a field \"" +
                                  WideFromAscii(name) + L"\" that is not text; skipped");
                    usable = false;
                    // One field of the wrong type drops the whole item, so no record is built from
                    // a partly read set of fields.
                    break;
                }
                // The field is kept: only what cannot be a character is lost.
                if (lossy)
                    LogArrayError(L"Item " + std::to_wstring(i) + L" of setting " + key + L" has a field \"" +
                                  WideFromAscii(name) + L"\" that is not valid text; kept with U+FFFD in its place");
            }
            if (!usable) continue;
            try {
                Record record(fields);
                // The kind comes from the caller and tells which list the record was loaded into,
                // such as 0x101 for the built-in web list and 0x102 for the user's.
                record.kind = kind;
                // emplace keeps a record that is already there: of two items with the id "7", the
                // first stays. The same holds for records left from an earlier load, which is why
                // Reload empties the maps before it loads.
                list.emplace(record.id, record);
            } catch (const std::bad_alloc&) {
                // One item that cannot be held is skipped; the others still load.
            }
        }
    } catch (const std::bad_alloc&) {
        // Items go straight into the caller's list, so those added before memory ran out stay in
        // it, as does a counter already taken over.
        LogArrayError(L"Out of memery when malloc setting array");
    }
}

// Adds to index without clearing it, and the first owner of a keyword keeps it. LoadStore
// therefore indexes the built-in list before the user's, and a keyword in both leads to the
// built-in record. Within one list the map's order decides: ids compare as text, so "10" comes
// before "9" and wins a shared keyword.
template <class Map>
void BuildPromptIndex(const Map& list, PromptIndex& index) {
    for (const auto& entry : list) {
        const auto& record = entry.second;
        if (!record.prompt.empty()) index.emplace(record.prompt, record.id);
    }
}

// Writes list under key as the styled JSON text; the caller saves the file.
template <class Map>
void SaveArray(const Map& list, int counter, const std::wstring& key, CKeyValueFile& to) {
    Json::Value items;  // null: an empty list is written as "items" : null
    for (const auto& entry : list) {
        const auto& record = entry.second;
        Json::Value item(Json::objectValue);
        const int count = record.GetFieldCount();
        for (int j = 0; j < count; ++j) {
            const std::string& name = record.GetFieldName(j);
            // Each field is written as a JSON string under the name LoadArray asks for, so both
            // directions depend on the record class's own field names.
            item[name] = WideToUtf8(record.GetField(name));
        }
        // The first append turns the null value into an array.
        items.append(item);
    }
    Json::Value root(Json::objectValue);
    root["seq"] = counter;
    root["items"] = items;
    to.Set(key, StoredJsonText(root));
}

}  // namespace

// The web and the site lists share one record class, so the caller must pass a key, a kind and a
// map that belong together.
void CSettings::LoadChannelArray(int& counter, const std::wstring& key, const CKeyValueFile& from, int kind,
                                 ChannelMap& list) {
    LoadArray<channel_info>(counter, key, from, kind, list);
}

void CSettings::LoadAppArray(int& counter, const std::wstring& key, const CKeyValueFile& from, int kind,
                             AppMap& list) {
    LoadArray<app_info>(counter, key, from, kind, list);
}

// The key here must stay the same as in SaveDownloadArray, or saved downloads would not be found
// at the next load.
void CSettings::LoadDownloadArray(int& counter, const CKeyValueFile& from, DownloadMap& list) {
    LoadArray<download_info>(counter, L"DEFAULT_DOWNLOAD_URL", from, ITEM_KIND_DOWNLOAD, list);
}

void CSettings::LoadIndexDirArray(int& counter, const CKeyValueFile& from, IndexDirMap& list) {
    LoadArray<cata_info>(counter, L"INDEX_DIRS", from, ITEM_KIND_INDEX_DIR, list);
}

void CSettings::BuildChannelPromptIndex(const ChannelMap& list, PromptIndex& index) { BuildPromptIndex(list, index); }

void CSettings::BuildAppPromptIndex(const AppMap& list, PromptIndex& index) { BuildPromptIndex(list, index); }

// Changes the file object in memory, which getters on other threads may be reading; WriteListsBack
// holds fileLock_ exclusively around this call.
void CSettings::SaveChannelArray(const ChannelMap& list, int counter, const std::wstring& key, CKeyValueFile& to) {
    SaveArray(list, counter, key, to);
}

void CSettings::SaveAppArray(const AppMap& list, int counter, const std::wstring& key, CKeyValueFile& to) {
    SaveArray(list, counter, key, to);
}

void CSettings::SaveDownloadArray(int counter, CKeyValueFile& to, const DownloadMap& list) {
    SaveArray(list, counter, L"DEFAULT_DOWNLOAD_URL", to);
}

// WriteListsBack calls this on every save, whatever the change word says. The key must match the
// one in LoadIndexDirArray.
void CSettings::SaveIndexDirArray(const IndexDirMap& list, CKeyValueFile& to, int counter) {
    SaveArray(list, counter, L"INDEX_DIRS", to);
}
