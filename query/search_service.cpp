/*
 * Answers questions about settings items by passing them to the settings object that Bind stores.
 * Until a settings object is bound, the lookups find nothing and switching an item reports 0. The
 * prompt check walks the items of the given kinds, while switching an item first finds it by id.
 * Both read the same kind bits, and an item counts as in use when its flag is "1".
 */
#include "query/search_service.h"

#include "core/settings.h"
#include "platform/toolkit/ptr_array.h"

void CSearchService::Bind(CApp* app, CSettings* settings, CLocalDb* localDb) {
    app_ = app;
    settings_ = settings;
    localDb_ = localDb;
}

channel_info* CSearchService::FindChannelByPrompt(const wchar_t* prompt, const wchar_t* fallbackPrompt) const {
    if (!settings_) return nullptr;
    // The fallback replaces only a null or empty prompt. For an unknown prompt the result stays
    // null.
    const wchar_t* used = (prompt && *prompt) ? prompt : fallbackPrompt;
    if (!used) return nullptr;
    return settings_->FindWebShortByPrompt(used);
}

channel_info* CSearchService::FindChannelById(const wchar_t* id, const wchar_t* fallbackId) const {
    if (!settings_) return nullptr;
    const wchar_t* used = (id && *id) ? id : fallbackId;
    if (!used) return nullptr;
    return settings_->FindWebShortById(used);
}

namespace {

const wchar_t* FlagOf(const Iinfo* item) {
    // An item that is not a flag_info gives an empty text, which equals neither "1" nor "0", so it
    // never counts as in use. The pointer belongs to the item's own string.
    const auto* flagged = dynamic_cast<const flag_info*>(item);
    return flagged ? flagged->flag.c_str() : L"";
}

}  // namespace

// Every item of the kinds is looked at, not only the one the prompt index names: the
// index keeps the first holder of a prompt, which may be switched off while another
// item in use has the prompt too.
const Iinfo* CSearchService::PromptHolder(const wchar_t* prompt, const wchar_t* ownId, int kinds) const {
    if (!settings_ || !prompt) return nullptr;
    dui::CStdPtrArray items;
    settings_->EnumItems(kinds, &items, nullptr);
    for (int i = 0; i < items.GetSize(); ++i) {
        const auto* item = static_cast<const Iinfo*>(items.GetAt(i));
        if (item == nullptr || item->prompt != prompt || std::wstring(FlagOf(item)) != L"1") continue;
        if (ownId != nullptr && item->id == ownId) continue;
        return item;
    }
    return nullptr;
}

// Without settings or with a null prompt PromptHolder finds nothing, so the prompt counts as free.
bool CSearchService::IsPromptFree(const wchar_t* prompt, const wchar_t* ownId, int kinds) const {
    return PromptHolder(prompt, ownId, kinds) == nullptr;
}

Iinfo* CSearchService::FindItemById(int kinds, const wchar_t* id) const {
    if (!settings_ || !id) return nullptr;
    // Only the first matching bit is searched: kinds 0x300 looks among the web channels, and a
    // miss there does not go on to the programs.
    if (kinds & 0x100) return settings_->FindWebShortById(id);
    if (kinds & 0x400) return settings_->FindSiteShortById(id);
    if (kinds & 0x200) return settings_->FindAppById(id);
    return nullptr;
}

int CSearchService::EnableItem(int kinds, const wchar_t* id, const std::wstring& value) const {
    Iinfo* item = FindItemById(kinds, id);
    if (!item) return 0;
    // An item was found, so settings_ is set here. The result is also 0 when SetItemEnabled
    // returns false.
    return settings_->SetItemEnabled(*item, kinds, value) ? 1 : 0;
}

bool CSearchService::IsSiteShortUrl(const std::wstring& address) const {
    if (!settings_) return false;
    return ChannelMapHasApi(settings_->siteShortDefault, address) || ChannelMapHasApi(settings_->siteShortUser, address);
}

bool IsNotAbandoned(Iinfo* item) {
    if (!item) return false;
    const std::wstring& args = item->GetField("args");
    return args.find(L"-abandon") == std::wstring::npos;
}

bool IsEnabledItem(Iinfo* item) {
    return item && std::wstring(FlagOf(item)) == L"1";
}
