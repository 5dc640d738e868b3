// Item lookups and item operations of the settings store. They work on the store
// in memory and set the change word; the file is written later by SaveUser.
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

namespace {

// Removes the index entry of prompt only when it belongs to the item id: an
// entry that another item holds stays with that item.
void UnindexPrompt(PromptIndex* index, const std::wstring& prompt, const std::wstring& id) {
    if (!index || prompt.empty()) return;
    auto it = index->find(prompt);
    if (it != index->end() && it->second == id) index->erase(it);
}

void IndexPrompt(PromptIndex* index, const std::wstring& prompt, const std::wstring& id) {
    if (index && !prompt.empty()) index->emplace(prompt, id);
}

template <class Map>
bool InsertItem(const typename Map::mapped_type& record, Map& list, PromptIndex* index) {
    const std::wstring& id = record.id;
    if (id.empty() || list.count(id)) return false;
    list.emplace(id, record);
    IndexPrompt(index, record.prompt, id);
    return true;
}

template <class Map>
bool ReplaceItem(const Iinfo& key, Map& list, PromptIndex* index, const typename Map::mapped_type& source) {
    if (key.id.empty()) return false;
    auto it = list.find(key.id);
    if (it == list.end()) return false;
    UnindexPrompt(index, it->second.prompt, it->first);
    IndexPrompt(index, source.prompt, source.id);
    if (&it->second != &source) it->second = source;
    return true;
}

template <class Map>
bool RemoveItem(const Iinfo& record, Map& list, PromptIndex* index) {
    // Copy the id first: record may be the stored record itself.
    const std::wstring id = record.id;
    if (id.empty()) return false;
    auto it = list.find(id);
    if (it == list.end()) return false;
    UnindexPrompt(index, it->second.prompt, id);
    list.erase(it);
    return true;
}

template <class Map>
void EnumList(Map& list, dui::CStdPtrArray* array, InfoFilter filter) {
    for (auto& entry : list) {
        Iinfo* record = &entry.second;
        if (!filter || filter(record)) array->Add(record);
    }
}

struct RankedMatch {
    Iinfo* record;
    size_t pos;
};

template <class Map>
void RankMatches(const std::wstring& text, Map& list, std::vector<Iinfo*>& output, bool enabledOnly) {
    std::vector<RankedMatch> sequences[3];
    for (auto& entry : list) {
        auto& record = entry.second;
        const bool fits = enabledOnly ? record.flag == L"1" : record.flag != L"1";
        if (!fits) continue;
        const std::wstring* fields[3] = {&record.prompt, &record.name, &record.abstract};
        for (int f = 0; f < 3; ++f) {
            const size_t pos = fields[f]->find(text);
            if (pos == std::wstring::npos) continue;
            auto& seq = sequences[f];
            auto at = std::find_if(seq.begin(), seq.end(), [pos](const RankedMatch& m) { return m.pos >= pos; });
            seq.insert(at, RankedMatch{&record, pos});
        }
    }
    std::vector<const std::wstring*> seen;
    for (const auto& seq : sequences) {
        for (const RankedMatch& m : seq) {
            const bool already = std::any_of(seen.begin(), seen.end(),
                                             [&m](const std::wstring* id) { return *id == m.record->id; });
            if (already) continue;
            seen.push_back(&m.record->id);
            output.push_back(m.record);
        }
    }
}

// The record as the class a list holds, or null (logged) for a record of another class.
template <class Record>
const Record* As(const Iinfo& record, const char* what) {
    const Record* typed = dynamic_cast<const Record*>(&record);
    if (!typed) LogError((std::wstring(L"Settings item of the wrong class for ") + std::wstring(what, what + std::char_traits<char>::length(what))).c_str());
    return typed;
}

template <class Record>
Record* AsMutable(Iinfo& record, const char* what) {
    return const_cast<Record*>(As<Record>(record, what));
}

// The record filed under id in the first of the lists that has it.
template <class Map>
typename Map::mapped_type* FindIn(std::initializer_list<Map*> lists, const wchar_t* id) {
    if (!id) return nullptr;
    for (Map* list : lists) {
        auto it = list->find(id);
        if (it != list->end()) return &it->second;
    }
    return nullptr;
}

const std::wstring* IdOfPrompt(const PromptIndex& index, const wchar_t* prompt) {
    if (!prompt) return nullptr;
    auto it = index.find(prompt);
    return it == index.end() ? nullptr : &it->second;
}

// The index keeps the first item of a prompt, which may be switched off while another
// item in use has taken the prompt since: the keyword then means the one in use.
template <class Map>
typename Map::mapped_type* InUseHolder(typename Map::mapped_type* owner, std::initializer_list<Map*> lists) {
    if (owner == nullptr || owner->flag == L"1") return owner;
    for (Map* list : lists)
        for (auto& entry : *list)
            if (entry.second.flag == L"1" && entry.second.prompt == owner->prompt) return &entry.second;
    return owner;
}

// The id of a new item of list: prefix and the raised counter. A number that an
// item already has (a counter behind its list, as a merged or pushed list can
// leave it) is passed over, so the new item is not dropped. A counter a file set
// to the largest number starts again from 1, passing over the numbers in use.
template <class Map>
std::wstring NewItemId(const wchar_t* prefix, int& counter, const Map& list) {
    std::wstring id;
    do {
        if (counter == INT_MAX) counter = 0;
        id = prefix + std::to_wstring(++counter);
    } while (list.count(id));
    return id;
}

// The groups of the kind flags, in the order the operations visit them.
constexpr int kGroupOrder[] = {ITEM_KIND_WEB, ITEM_KIND_SITE, ITEM_KIND_APP, ITEM_KIND_INDEX_DIR};

}  // namespace

// ---- paths -------------------------------------------------------------------------

bool IsSafeUserName(const std::wstring& name) {
    if (name.empty()) return false;
    if (name.find(L"..") != std::wstring::npos) return false;
    for (const wchar_t c : name) {
        if (c < 0x20 || c == 0x7F || c == L'\\' || c == L'/' || c == L':') return false;
    }
    return true;
}

bool UserSettingsFileFits(const ISettingsHost* host, const std::wstring& name) {
    if (!host) return false;
    const std::wstring users = host->BuildPath(L"%appdata%\\Tarnel\\user\\");
    return win::FileNameFits(users, name) && win::FileNameFits(users + name, name + L".zq");
}

std::wstring GetUserSettingPath(const ISettingsHost* host, const wchar_t* userName) {
    if (!userName || !host) return std::wstring();
    const std::wstring name(userName);
    if (!IsSafeUserName(name)) {
        LogError((L"Refused user name as a settings folder: " + name).c_str());
        return std::wstring();
    }
    const std::wstring folder = host->BuildPath(L"%appdata%\\Tarnel\\user\\") + name + L"\\";
    win::_wmkdir(folder.c_str());  // by its exact name; one already there stays
    return folder + name + L".zq";
}

// ---- lookups -------------------------------------------------------------------------

channel_info* CSettings::FindWebShortById(const wchar_t* id) {
    return FindIn({&webShortDefault, &webShortUser, &pluginChannels}, id);
}

channel_info* CSettings::FindSiteShortById(const wchar_t* id) { return FindIn({&siteShortDefault, &siteShortUser}, id); }

app_info* CSettings::FindAppById(const wchar_t* id) { return FindIn({&appDefault, &appUser}, id); }

channel_info* CSettings::FindWebShortByPrompt(const wchar_t* prompt) {
    const std::wstring* id = IdOfPrompt(webShortPromptIndex, prompt);
    return InUseHolder(id ? FindWebShortById(id->c_str()) : nullptr, {&webShortDefault, &webShortUser, &pluginChannels});
}

channel_info* CSettings::FindSiteShortByPrompt(const wchar_t* prompt) {
    const std::wstring* id = IdOfPrompt(siteShortPromptIndex, prompt);
    return InUseHolder(id ? FindSiteShortById(id->c_str()) : nullptr, {&siteShortDefault, &siteShortUser});
}

app_info* CSettings::FindAppByPrompt(const wchar_t* prompt) {
    const std::wstring* id = IdOfPrompt(appPromptIndex, prompt);
    return InUseHolder(id ? FindAppById(id->c_str()) : nullptr, {&appDefault, &appUser});
}

const std::wstring* CSettings::GetDownloadUrl(const wchar_t* id) {
    if (!id) return nullptr;
    auto it = downloads.find(id);
    return it == downloads.end() ? nullptr : &it->second.url;
}

bool ChannelMapHasApi(const ChannelMap& list, const std::wstring& text) {
    for (const auto& entry : list) {
        if (entry.second.api == text) return true;
    }
    return false;
}

// ---- current web channel ------------------------------------------------------------------

void CSettings::SetCurrentWebShort(const wchar_t* id) {
    if (!id) {
        webShortCurrent.clear();
        dirty |= DIRTY_SCALARS;
        return;
    }
    if (webShortCurrent == id) return;
    webShortCurrent = id;
    dirty |= DIRTY_SCALARS;
}

// ---- enumeration and search -----------------------------------------------------------------

void CSettings::EnumItems(int kinds, dui::CStdPtrArray* array, InfoFilter filter) {
    if (!array) return;
    const bool neither = (kinds & 3) == 0;
    const bool builtIn = (kinds & 1) || neither;
    const bool user = (kinds & 2) || neither;
    if (kinds & ITEM_KIND_WEB) {
        if (builtIn) EnumList(webShortDefault, array, filter);
        if (user) {
            EnumList(webShortUser, array, filter);
            EnumList(pluginChannels, array, filter);
        }
    } else if (kinds & ITEM_KIND_SITE) {
        if (builtIn) EnumList(siteShortDefault, array, filter);
        if (user) EnumList(siteShortUser, array, filter);
    } else if (kinds & ITEM_KIND_APP) {
        if (builtIn) EnumList(appDefault, array, filter);
        if (user) EnumList(appUser, array, filter);
    } else if (kinds & ITEM_KIND_INDEX_DIR) {
        EnumList(indexDirs, array, filter);
    }
}

void CSettings::SearchItems(const std::wstring& text, int kinds, std::vector<Iinfo*>& output, bool enabledOnly) {
    if (kinds & ITEM_KIND_WEB) {
        RankMatches(text, webShortDefault, output, enabledOnly);
        RankMatches(text, webShortUser, output, enabledOnly);
        RankMatches(text, pluginChannels, output, enabledOnly);
    } else if (kinds & ITEM_KIND_SITE) {
        RankMatches(text, siteShortDefault, output, enabledOnly);
        RankMatches(text, siteShortUser, output, enabledOnly);
    } else if (kinds & ITEM_KIND_APP) {
        RankMatches(text, appDefault, output, enabledOnly);
        RankMatches(text, appUser, output, enabledOnly);
    }
}

// ---- changes ----------------------------------------------------------------------------------

void CSettings::AddUserItem(Iinfo& record, int kinds) {
    for (const int group : kGroupOrder) {
        if (!(kinds & group)) continue;
        if (group == ITEM_KIND_WEB) {
            channel_info* typed = AsMutable<channel_info>(record, "web channels");
            if (!typed) continue;
            typed->id = NewItemId(L"WS_U_", webShortUserSeq, webShortUser);
            InsertItem(*typed, webShortUser, &webShortPromptIndex);
            dirty |= DIRTY_WEB_SHORTS;
        } else if (group == ITEM_KIND_SITE) {
            channel_info* typed = AsMutable<channel_info>(record, "site shortcuts");
            if (!typed) continue;
            typed->id = NewItemId(L"SS_U_", siteShortUserSeq, siteShortUser);
            InsertItem(*typed, siteShortUser, &siteShortPromptIndex);
            dirty |= DIRTY_SITE_SHORTS;
        } else if (group == ITEM_KIND_APP) {
            app_info* typed = AsMutable<app_info>(record, "applications");
            if (!typed) continue;
            typed->id = NewItemId(L"APP_U_", appUserSeq, appUser);
            InsertItem(*typed, appUser, &appPromptIndex);
            dirty |= DIRTY_APPS;
        } else {
            cata_info* typed = AsMutable<cata_info>(record, "index folders");
            if (!typed) continue;
            typed->id = NewItemId(L"ID_S_", indexDirSeq, indexDirs);
            InsertItem(*typed, indexDirs, nullptr);
            dirty |= DIRTY_INDEX_DIRS;
        }
    }
}

void CSettings::UpdateItem(const Iinfo& key, int kinds, const Iinfo& source) {
    // key may be the stored record that source also is; keep its id apart.
    const std::wstring id = key.id;
    for (const int group : kGroupOrder) {
        if (!(kinds & group)) continue;
        if (group == ITEM_KIND_WEB) {
            const channel_info* s = As<channel_info>(source, "web channels");
            if (!s) continue;
            if (webShortDefault.count(id)) {
                // A built-in item changes in memory only; its group is saved when
                // something else marks it.
                ReplaceItem(key, webShortDefault, &webShortPromptIndex, *s);
                return;
            }
            if (webShortUser.count(id)) {
                ReplaceItem(key, webShortUser, &webShortPromptIndex, *s);
                dirty |= DIRTY_WEB_SHORTS;
                return;
            }
            if (pluginChannels.count(id)) {
                ReplaceItem(key, pluginChannels, &webShortPromptIndex, *s);
                dirty |= DIRTY_PLUGINS | DIRTY_WEB_SHORTS;
            } else {
                InsertItem(*s, webShortUser, &webShortPromptIndex);
                dirty |= DIRTY_WEB_SHORTS;
            }
        } else if (group == ITEM_KIND_SITE) {
            const channel_info* s = As<channel_info>(source, "site shortcuts");
            if (!s) continue;
            if (siteShortDefault.count(id)) {
                ReplaceItem(key, siteShortDefault, &siteShortPromptIndex, *s);
                return;
            }
            if (!ReplaceItem(key, siteShortUser, &siteShortPromptIndex, *s))
                InsertItem(*s, siteShortUser, &siteShortPromptIndex);
            dirty |= DIRTY_SITE_SHORTS;
        } else if (group == ITEM_KIND_APP) {
            const app_info* s = As<app_info>(source, "applications");
            if (!s) continue;
            if (appDefault.count(id)) {
                ReplaceItem(key, appDefault, &appPromptIndex, *s);
                return;
            }
            if (!ReplaceItem(key, appUser, &appPromptIndex, *s)) InsertItem(*s, appUser, &appPromptIndex);
            auto download = downloads.find(id);
            if (download != downloads.end()) {
                // The download entry of an application is called by the same keyword.
                download->second.prompt = s->prompt;
                dirty |= DIRTY_DOWNLOADS;
            }
            dirty |= DIRTY_APPS;
        } else {
            const cata_info* s = As<cata_info>(source, "index folders");
            if (!s) continue;
            if (!ReplaceItem(key, indexDirs, nullptr, *s)) InsertItem(*s, indexDirs, nullptr);
            dirty |= DIRTY_INDEX_DIRS;
        }
    }
}

void CSettings::RemoveUserItem(int kinds, const Iinfo& record) {
    for (const int group : kGroupOrder) {
        if (!(kinds & group)) continue;
        if (group == ITEM_KIND_WEB) {
            RemoveItem(record, webShortUser, &webShortPromptIndex);
            dirty |= DIRTY_WEB_SHORTS;
        } else if (group == ITEM_KIND_SITE) {
            RemoveItem(record, siteShortUser, &siteShortPromptIndex);
            dirty |= DIRTY_SITE_SHORTS;
        } else if (group == ITEM_KIND_APP) {
            RemoveItem(record, appUser, &appPromptIndex);
            dirty |= DIRTY_APPS;
        } else {
            RemoveItem(record, indexDirs, nullptr);
            dirty |= DIRTY_INDEX_DIRS;
        }
    }
}

bool CSettings::SetItemEnabled(Iinfo& record, int kinds, const std::wstring& value) {
    flag_info* item = dynamic_cast<flag_info*>(&record);
    if (!item || (value != L"0" && value != L"1")) return false;
    if (value == L"0") {
        // A switched-off item is called by its name. Its old keyword goes first, so
        // it stops working and cannot take over another item's entry.
        PromptIndex* index = (kinds & ITEM_KIND_WEB)    ? &webShortPromptIndex
                             : (kinds & ITEM_KIND_SITE) ? &siteShortPromptIndex
                             : (kinds & ITEM_KIND_APP)  ? &appPromptIndex
                                                        : nullptr;
        UnindexPrompt(index, item->prompt, item->id);
        item->flag = L"0";
        item->prompt = item->name;
        UpdateItem(*item, kinds, *item);
    } else {
        item->flag = L"1";
    }
    if (kinds & ITEM_KIND_WEB) dirty |= DIRTY_WEB_SHORTS;
    if (kinds & ITEM_KIND_SITE) dirty |= DIRTY_SITE_SHORTS;
    if (kinds & ITEM_KIND_APP) dirty |= DIRTY_APPS;
    return true;
}

void CSettings::AddDownload(const std::wstring& prompt, const std::wstring& name, const std::wstring& url) {
    // The caller passes the application's id as prompt and name and looks the entry
    // up by that id later, so the entry is filed under it; a new address replaces
    // the one stored before.
    dirty |= DIRTY_DOWNLOADS;
    if (prompt.empty()) return;
    auto it = downloads.find(prompt);
    if (it != downloads.end()) {
        it->second.url = url;
        return;
    }
    download_info entry;
    entry.id = prompt;
    entry.prompt = prompt;
    entry.name = name;
    entry.url = url;
    entry.kind = ITEM_KIND_DOWNLOAD;
    InsertItem(entry, downloads, nullptr);
}
