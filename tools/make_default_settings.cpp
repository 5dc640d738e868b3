// Turns the readable default-settings source (data/default_settings.txt) into the
// scrambled default.zq that ships with kelo:
//     make_default_settings <source> <default.zq>
// Scalar lines are copied; each item list is built into its records and written
// exactly as the settings store writes lists. The build fails on an unknown
// field, a duplicate id, a missing key or any other mistake in the source.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/info.h"
#include "core/json_text.h"
#include "core/key_value_file.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "core/string_utils.h"

namespace {

// One "[KEY] seq=N" line of the source with the item lines that follow it. main fills these while
// reading and hands them on only after the last line, because a list is built and saved as a
// whole.
struct ListSource {
    std::wstring key;
    int seq = 0;
    std::vector<std::pair<int, std::string>> items;  // source line number, JSON text
};

// Counts the reported mistakes. Checking goes on after a mistake, so one run can show several, and
// main tests this count before it saves.
int g_errors = 0;

// Reports as file:line: message and returns normally; the caller decides whether to skip the line
// or carry on with it.
void Fail(const std::string& source, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, message.c_str());
    ++g_errors;
}

// Builds the records of one list; false (after reporting) on a bad item.
template <class Record, class Map>
void BuildList(const std::string& source, const ListSource& list, int kind, Map& out) {
    // A default record serves only to ask for the field names and their number, so the check
    // follows the record type itself.
    const Record names;
    std::set<std::string> known;
    for (int i = 0; i < names.GetFieldCount(); ++i) known.insert(names.GetFieldName(i));
    for (const auto& [line, text] : list.items) {
        Json::Value item;
        std::string error;
        if (!ParseJson(text, item, &error) || !item.isObject()) {
            Fail(source, line, "item is not a JSON object: " + error);
            continue;
        }
        // The record is built by position: slot i holds the text of field name i, whatever order
        // the JSON members have.
        std::vector<std::wstring> fields(static_cast<size_t>(names.GetFieldCount()));
        for (const std::string& member : item.getMemberNames()) {
            if (!known.count(member)) Fail(source, line, "unknown field \"" + member + "\"");
            if (!item[member].isString()) Fail(source, line, "field \"" + member + "\" is not a text");
        }
        // A new value in each turn starts empty, so the text of one field cannot carry over to the
        // next.
        for (int i = 0; i < names.GetFieldCount(); ++i) {
            std::string value;
            JsonMemberText(item, names.GetFieldName(i).c_str(), value);
            fields[static_cast<size_t>(i)] = Utf8ToWide(value);
        }
        Record record(fields);
        // The kind follows from the list's key, passed in by WriteList, and is not read from the
        // item.
        record.kind = kind;
        if (record.id.empty()) {
            // emplace keeps the first record when an id comes again. The map belongs to one list,
            // so the same id in two lists is not reported here.
            Fail(source, line, "item without an id");
        } else if (!out.emplace(record.id, record).second) {
            Fail(source, line, "duplicate id " + WideToUtf8(record.id));
        }
    }
}

// The key selects the record type, the kind and the matching save call. A key outside these
// branches writes nothing; main has a check of its own against the known list keys.
void WriteList(const std::string& source, const ListSource& list, CKeyValueFile& file) {
    const std::wstring& key = list.key;
    if (key == L"WEB_SHORT_DEFAULT" || key == L"WEB_SHORT_USER" || key == L"WEB_SITE_SHORT_DEFAULT" ||
        key == L"WEB_SITE_SHORT_USER") {
        ChannelMap records;
        // The enclosing test admits four keys, so the last branch can only be WEB_SITE_SHORT_USER.
        const int kind = key == L"WEB_SHORT_DEFAULT"        ? ITEM_KIND_WEB_DEFAULT
                         : key == L"WEB_SHORT_USER"         ? ITEM_KIND_WEB_USER
                         : key == L"WEB_SITE_SHORT_DEFAULT" ? ITEM_KIND_SITE_DEFAULT
                                                            : ITEM_KIND_SITE_USER;
        BuildList<channel_info>(source, list, kind, records);
        CSettings::SaveChannelArray(records, list.seq, key, file);
    } else if (key == L"APP_SETTING_DEFAULT" || key == L"APP_SETTING_USER") {
        AppMap records;
        BuildList<app_info>(source, list, key == L"APP_SETTING_DEFAULT" ? ITEM_KIND_APP_DEFAULT : ITEM_KIND_APP_USER,
                            records);
        CSettings::SaveAppArray(records, list.seq, key, file);
    } else if (key == L"DEFAULT_DOWNLOAD_URL") {
        DownloadMap records;
        BuildList<download_info>(source, list, ITEM_KIND_DOWNLOAD, records);
        CSettings::SaveDownloadArray(list.seq, file, records);
    } else if (key == L"INDEX_DIRS") {
        IndexDirMap records;
        BuildList<cata_info>(source, list, ITEM_KIND_INDEX_DIR, records);
        CSettings::SaveIndexDirArray(records, file, list.seq);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <default settings source> <default.zq>\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1];
    // Binary mode leaves line endings as they are; the reading loop strips a trailing carriage
    // return itself, or "true" from a CRLF file would fail the yes/no test.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", source.c_str());
        return 1;
    }

    std::set<std::wstring> listKeys;
    for (const wchar_t* key : ItemListKeys()) listKeys.insert(key);
    std::map<std::wstring, SettingType> scalarKeys;
    for (const SettingKeyInfo& info : ScalarSettingKeys()) scalarKeys[info.key] = info.type;

    CKeyValueFile file;
    std::vector<ListSource> lists;
    // Holds list keys and scalar keys alike. It finds repeats during reading and gaps afterwards.
    std::set<std::wstring> seen;
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        // Counts blank and comment lines too, so reported numbers match the source as an editor
        // shows it.
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        // An item belongs to the latest list line, even if scalar lines stand between them. The
        // raw UTF-8 text is kept, since ParseJson takes it in that form.
        if (raw[0] == '{') {
            if (lists.empty()) {
                Fail(source, lineNumber, "item outside a list");
                continue;
            }
            lists.back().items.emplace_back(lineNumber, raw);
            continue;
        }
        const std::wstring line = Utf8ToWide(raw);
        // raw is not empty at this point, so an empty result means the conversion failed.
        if (line.empty()) {
            Fail(source, lineNumber, "not UTF-8 text");
            continue;
        }
        if (line[0] == L'[') {
            const size_t close = line.find(L']');
            const size_t seqAt = line.find(L"seq=");
            if (close == std::wstring::npos || seqAt == std::wstring::npos) {
                Fail(source, lineNumber, "a list line reads \"[KEY] seq=N\"");
                continue;
            }
            ListSource list;
            // For "[INDEX_DIRS] seq=5", close is 11 and seqAt is 13: the key is the 10 characters
            // from position 1, and the number starts at position 17.
            list.key = line.substr(1, close - 1);
            list.seq = std::stoi(line.substr(seqAt + 4));
            if (!listKeys.count(list.key)) Fail(source, lineNumber, "not a list key: " + WideToUtf8(list.key));
            if (!seen.insert(list.key).second) Fail(source, lineNumber, "key given twice: " + WideToUtf8(list.key));
            // Added even when the key was refused, so that the items below are not charged to the
            // previous list or reported as outside one.
            lists.push_back(list);
            continue;
        }
        // The first "=" divides the line, so a value may contain more of them: "A=b=c" gives key
        // "A" and value "b=c".
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || eq == 0 || eq + 1 == line.size()) {
            Fail(source, lineNumber, "a setting line reads KEY=value, with a value");
            continue;
        }
        const std::wstring key = line.substr(0, eq);
        const std::wstring value = line.substr(eq + 1);
        auto known = scalarKeys.find(key);
        if (known == scalarKeys.end()) {
            Fail(source, lineNumber, "not a settings key: " + WideToUtf8(key));
            continue;
        }
        // A wrong value is reported without skipping the line. The key still enters seen and is
        // not reported a second time as missing.
        if (known->second == SettingType::Bool && value != L"true" && value != L"false")
            Fail(source, lineNumber, "a yes/no setting is true or false");
        if (known->second == SettingType::Int && value.find_first_not_of(L"-0123456789") != std::wstring::npos)
            Fail(source, lineNumber, "a number setting holds a decimal number");
        if (!seen.insert(key).second) Fail(source, lineNumber, "key given twice: " + WideToUtf8(key));
        file.Set(key, value);
    }

    // Must come after the reading loop, when every list has all its items.
    for (const ListSource& list : lists) WriteList(source, list, file);
    // lineNumber now stands at the last line read, so missing keys are reported at the end of the
    // source.
    for (const auto& key : scalarKeys)
        if (!seen.count(key.first)) Fail(source, lineNumber, "missing setting " + WideToUtf8(key.first));
    for (const std::wstring& key : listKeys)
        if (!seen.count(key)) Fail(source, lineNumber, "missing list " + WideToUtf8(key));
    // Any mistake ends the run before Save, leaving an existing target file as it was.
    if (g_errors) return 1;

    const std::wstring target = Utf8ToWide(argv[2]);
    if (!file.Save(target)) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
