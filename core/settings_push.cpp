// Server-pushed changes of the default settings. ApplyUpdateParam patches the JSON
// value of a setting in the program folder's default.zq on the update answer's
// request thread; the merge of the changed defaults into the user's files and the
// reload of the live store then run on the UI thread.
#include <string>

#include "core/json_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_push.h"
#include "core/string_utils.h"
#include "platform/win32/files.h"
#include "platform/win32/text.h"

namespace {

const wchar_t kUserDefaultsName[] = L"%appdata%\\Tarnel\\user\\default.zq";
const wchar_t kIconFolderName[] = L"%appdata%\\Tarnel\\data\\ico\\";

void LogPushError(const std::wstring& text) { LogError(text.c_str()); }

// Parses pushed JSON with the push bounds.
bool ParsePushedJson(const std::string& text, Json::Value& root) {
    return ParseJson(text, root, nullptr, kPushMaxDepth) && JsonWithinBounds(root, kPushMaxDepth, kPushMaxNodes);
}

// Writes the pushed settings version into a settings file, so the reload that
// follows a push keeps it and the same push is not applied again.
void StoreVersionIn(const std::wstring& path, int version) {
    CKeyValueFile target;
    if (!target.Load(path) || target.Entries().empty()) return;
    target.Set(L"CURSETTINGVER", std::to_wstring(version));
    if (!target.Save(path)) LogPushError(L"Could not keep the pushed settings version in " + path);
}

enum class PatchKind { Insert, Delete, Modify };

// An id with a line break would split its line of a settings file once it is the
// current channel, and the second half would become a setting of its own.
bool UsableId(const Json::Value& data, const std::wstring& key) {
    std::wstring id;
    bool lossy = false;
    if (!JsonMemberWide(data, "id", id, &lossy) || HasControlCharacters(id)) {
        LogPushError(L"Pushed item of " + key + L" with an id that is no plain text; skipped");
        return false;
    }
    return true;
}

}  // namespace

void CSettings::FetchPushedIcons(Json::Value& data) {
    if (!data.isObject() || !host) return;
    for (const std::string& name : data.getMemberNames()) {
        std::string text;
        if (!JsonScalarText(data[name], text)) continue;
        const std::wstring s = Utf8ToWide(text);
        if (s.find(L"@img") == std::wstring::npos) continue;
        // "@img", one separator, then the address.
        const std::wstring rest = s.size() > 5 ? s.substr(5) : std::wstring();
        const size_t slash = rest.rfind(L'/');
        if (slash == std::wstring::npos) continue;
        const std::wstring file = rest.substr(slash + 1);
        const std::wstring base = rest.substr(0, slash + 1);
        if (!IsSafeIconFileName(file)) {
            LogPushError(L"Pushed image name refused: " + file);
            continue;
        }
        const std::wstring folder = host->BuildPath(kIconFolderName);
        if (iconFetcher) iconFetcher->Fetch(base + file, folder, kPushedIconWaitMs);
        data[name] = WideToUtf8(folder + file);
        if (iconFetcher) iconFetcher->Fetch(base + SmallIconName(file), folder, kPushedIconWaitMs);
    }
}

void CSettings::ApplyUpdateParam(int version, const std::wstring& options) {
    if (!host) return;
    const std::wstring defaultsPath = host->BuildPath(L"default.zq");
    CKeyValueFile defaults;
    if (!defaults.Load(defaultsPath) || defaults.Entries().empty()) {
        // Patching a defaults file that did not load would write a nearly empty file
        // over it and merge that into the user's settings.
        LogPushError(L"Pushed settings change dropped: the defaults file could not be read: " + defaultsPath);
        return;
    }

    bool changed = false;
    bool patched = false;
    bool mainPageSet = false;
    std::wstring mainPage;

    for (const UpdateOption& option : ParseUpdateOptions(options)) {
        if (option.name.size() != 1) continue;
        const wchar_t letter = win::LowerAscii(option.name[0]);
        if (letter == L'u') {
            if (option.value.empty()) continue;
            if (HasControlCharacters(option.value)) {
                LogPushError(L"Pushed main page with control characters refused");
                continue;
            }
            changed = true;
            if (option.value[0] == L'K' && option.value.size() >= 2) {
                mainPage = option.value.substr(2);
                mainPageSet = true;
            }
            continue;
        }
        PatchKind kind;
        if (letter == L'i')
            kind = PatchKind::Insert;
        else if (letter == L'd')
            kind = PatchKind::Delete;
        else if (letter == L'm')
            kind = PatchKind::Modify;
        else
            continue;  // c, a and unknown letters change nothing
        if (option.value.empty()) continue;

        const size_t eq = option.value.find(L'=');
        if (eq == std::wstring::npos) continue;
        const std::wstring key = option.value.substr(0, eq);
        if (key.empty() || key.size() > kPushMaxNameLength) {
            LogPushError(L"Pushed settings change with an unusable key skipped");
            continue;
        }
        Json::Value setting;
        Json::Value patch;
        // Only settings that hold an item list (a JSON object) are patched.
        if (!ParseJson(WideToUtf8(defaults.Get(key)), setting) || !setting.isObject()) continue;
        if (!ParsePushedJson(WideToUtf8(option.value.substr(eq + 1)), patch) || !patch.isObject()) continue;
        bool lossy = false;
        StoredJsonText(patch, &lossy);
        if (lossy) {
            // A lone surrogate escape: no text could stand for it, and an empty
            // value would remove the whole list.
            LogPushError(L"Pushed change of " + key + L" holds text that is not valid; skipped");
            continue;
        }

        const Json::Value pos = patch.get("pos", Json::Value());
        // What one change may copy into the setting: as much as a pushed text may hold.
        PatchBudget budget;
        budget.values = kPushMaxNodes;
        if (kind == PatchKind::Insert) {
            Json::Value data = patch.get("data", Json::Value());
            if (!data.isObject()) {
                LogPushError(L"Pushed item of " + key + L" is not an object; skipped");
                continue;
            }
            if (!UsableId(data, key)) continue;
            FetchPushedIcons(data);
            InsertAtPos(setting, pos, data, &budget);
        } else {
            const Json::Value identify = patch.get("identify", Json::Value());
            if (!identify.isObject()) {
                LogPushError(L"Pushed change of " + key + L" without a usable identify; skipped");
                continue;
            }
            if (kind == PatchKind::Delete) {
                DeleteAtPos(setting, identify, pos);
            } else {
                const Json::Value data = patch.get("data", Json::Value());
                if (!data.isObject()) {
                    LogPushError(L"Pushed change of " + key + L" without usable data; skipped");
                    continue;
                }
                if (!UsableId(data, key)) continue;
                ModifyAtPos(setting, identify, pos, data, &budget);
            }
        }

        if (budget.exhausted) {
            LogPushError(L"Pushed change of " + key + L" would copy its data to too many places; skipped");
            continue;
        }
        const std::wstring stored = StoredJsonText(setting, &lossy);
        if (lossy) LogPushError(L"Setting " + key + L" held text that is not valid; kept with U+FFFD in its place");
        defaults.Set(key, stored);
        if (kind == PatchKind::Insert) defaults.Set(L"CURSETTINGVER", std::to_wstring(version));
        if (!defaults.Save(defaultsPath)) {
            LogPushError(L"Pushed settings change could not be saved to " + defaultsPath);
            continue;
        }
        patched = true;
        changed = true;
    }

    if (changed) RequestPushReload(version, patched, mainPageSet ? &mainPage : nullptr);
}

std::wstring CSettings::MergePushedDefaults(int version, bool mergeUserDefaults) {
    const std::wstring defaultsPath = host->BuildPath(L"default.zq");
    const std::wstring userDefaultsPath = host->BuildPath(kUserDefaultsName);
    const std::wstring user = host->GetLoggedInUser();
    const std::wstring userPath = user.empty() ? std::wstring() : GetUserSettingPath(host, user.c_str());
    // Changes the user made since the last save are written first, so the merge
    // keeps them instead of the reload dropping them.
    if (dirty) SaveUser(user);
    // A missing file of the logged-out store would be reloaded as an empty store,
    // whose next save leaves the user almost no settings: it is made from the
    // defaults, as the installer makes it.
    if (mergeUserDefaults || win::_waccess_s(userDefaultsPath.c_str(), 0) != 0)
        MergeFiles(host, defaultsPath, userDefaultsPath, userDefaultsPath);
    StoreVersionIn(userDefaultsPath, version);
    if (userPath.empty()) return userDefaultsPath;
    MergeFiles(host, defaultsPath, userPath, userPath);
    StoreVersionIn(userPath, version);
    return userPath;
}
