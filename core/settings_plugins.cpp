// Plug-in channels: one JSON object per .sou file in the per-user plug-in folder.
// A hand-written file is plain text and loads switched off; the program writes
// the files back scrambled, and those keep their on/off state.
#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/win32/find.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"

namespace {

const wchar_t kPluginFolderName[] = L"%appdata%\\Tarnel\\plugin\\";

// Bytes that code page 936 cannot decode stand in the text as this marker plus
// their value: characters of the last private use plane, which no text of that
// code page decodes to. So one bad member does not lose the whole file.
constexpr wchar_t kUndecodedMarker = static_cast<wchar_t>(0x10FF00);

bool HasUndecodedBytes(const std::wstring& text) {
    for (const wchar_t c : text) {
        if (c >= kUndecodedMarker && c <= kUndecodedMarker + 0xFF) return true;
    }
    return false;
}

// The text of a plug-in file in one reading (plain or unscrambled): leading
// bytes below 0x21 skipped, up to the first NUL byte.
std::string PluginText(std::string bytes, bool scrambled) {
    if (scrambled && !bytes.empty()) ScrambleBuffer(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    size_t start = 0;
    while (start < bytes.size() && static_cast<unsigned char>(bytes[start]) < 0x21) ++start;
    const size_t end = bytes.find('\0', start);
    return bytes.substr(start, (end == std::string::npos ? bytes.size() : end) - start);
}

// The file's text as a JSON object; false when it is not one in this reading.
bool ParsePluginJson(const std::string& bytes, bool scrambled, Json::Value& root) {
    const std::string text = PluginText(bytes, scrambled);
    if (text.empty()) return false;
    const std::wstring wide = NarrowToWideMarking(text, kUndecodedMarker);
    if (wide.empty()) return false;
    return ParseJson(WideToUtf8(wide), root) && root.isObject();
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void CSettings::LoadPlugins() {
    if (!host) return;
    const std::wstring folder = host->BuildPath(kPluginFolderName);
    std::vector<std::wstring> files;
    win::WIN32_FIND_DATAW found{};
    win::HANDLE find = win::FindFirstFileW((folder + L"*.sou").c_str(), &found);
    if (find == win::INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) || name == L"sample.sou") continue;
        files.push_back(folder + name);
    } while (win::FindNextFileW(find, &found));
    win::FindClose(find);

    for (const std::wstring& path : files) {
        // A pipe, a device or a huge file in the folder must not stop the start.
        std::string bytes;
        if (!ReadOutsideFile(path, MAX_PLUGIN_FILE_BYTES, L"Plug-in file", bytes)) continue;
        Json::Value root;
        bool plain = true;
        if (!ParsePluginJson(bytes, false, root)) {
            plain = false;
            if (!ParsePluginJson(bytes, true, root)) continue;
        }
        const channel_info names;
        std::vector<std::wstring> fields;
        bool usable = true;
        for (int j = 0; j < names.GetFieldCount(); ++j) {
            const std::string& name = names.GetFieldName(j);
            std::wstring value;
            bool lossy = false;
            if (!JsonMemberWide(root, name.c_str(), value, &lossy)) {
                usable = false;
                break;
            }
            const std::wstring member(name.begin(), name.end());
            if (HasUndecodedBytes(value)) {
                LogError((L"Plug-in file member \"" + member + L"\" is not valid text in code page 936; left empty: " +
                          win::ShownPath(path))
                             .c_str());
                value.clear();
            } else if (lossy) {
                LogError((L"Plug-in file member \"" + member + L"\" is not valid text; kept with U+FFFD in its place: " +
                          win::ShownPath(path))
                             .c_str());
            }
            fields.push_back(value);
        }
        if (!usable) {
            LogError((L"Plug-in file with a field that is not text skipped: " + win::ShownPath(path)).c_str());
            continue;
        }
        channel_info record(fields);
        const std::wstring& id = record.id;
        if (HasControlCharacters(id)) {
            // It would split its line of the settings file as the current channel.
            LogError((L"Plug-in file with an id that holds control characters skipped: " + win::ShownPath(path)).c_str());
            continue;
        }
        if (id.empty() || webShortDefault.count(id) || webShortUser.count(id) || pluginChannels.count(id) ||
            StartsWith(id, L"WS_S_") || StartsWith(id, L"WS_U_"))
            continue;
        if (plain) record.flag = L"0";
        record.kind = ITEM_KIND_PLUGIN;
        record.class_ = L"WebCustom";
        if (record.img.find(L':') == std::wstring::npos) record.img = kPluginFolderName + record.img;
        record.img = host->ExpandPlaceholders(record.img);
        pluginPaths[id] = path;
        pluginChannels.emplace(id, record);
    }
    BuildChannelPromptIndex(pluginChannels, webShortPromptIndex);
}

void CSettings::SavePlugins() {
    if (!host) return;
    const std::wstring folder = host->BuildPath(kPluginFolderName);
    for (const auto& entry : pluginChannels) {
        auto path = pluginPaths.find(entry.first);
        if (path == pluginPaths.end()) continue;
        channel_info record = entry.second;
        const size_t at = record.img.find(folder);
        if (at != std::wstring::npos) record.img = record.img.substr(at + folder.size());

        Json::Value object(Json::objectValue);
        for (int j = 0; j < record.GetFieldCount(); ++j) {
            const std::string& name = record.GetFieldName(j);
            object[name] = WideToUtf8(record.GetField(name));
        }
        const std::wstring text = StoredJsonText(object);
        // Converted first and written beside the old file, which it replaces only
        // once it is whole: a channel that cannot be written keeps its old file.
        std::string bytes;
        if (!win::WideToCrt(text, bytes) || bytes.empty() || !ReplaceFileBytes(path->second, bytes, true))
            LogError((L"Plug-in channel could not be written: " + win::ShownPath(path->second)).c_str());
    }
}
