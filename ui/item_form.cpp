#include "ui/item_form.h"

#include <cwchar>

#include "core/app.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "query/search_service.h"

namespace {

const wchar_t kPromptPlaceholder[] = L"名称/引导符";
const wchar_t kAddressPlaceholder[] = L"地址";

}  // namespace

std::wstring NormaliseItemPrompt(const std::wstring& typed) {
    if (typed == kPromptPlaceholder) return std::wstring();
    std::wstring prompt = ToLowerCopy(typed);
    TrimSpaces(prompt);
    return prompt;
}

std::wstring CheckItemFields(CApp* app, int kind, const std::wstring& typedPrompt, const std::wstring& ownId,
                             const std::wstring* address) {
    // The prompt is checked as it will be stored, so " BD" is taken when "bd" is, and
    // one of blanks only is no prompt.
    const std::wstring prompt = NormaliseItemPrompt(typedPrompt);
    if (prompt.empty()) return L"请输入引导符";
    // The note names the item in use that holds the prompt (the first holder may be off),
    // as the panel shows it when it has no name.
    const Iinfo* holder = app != nullptr && app->GetSearchService() != nullptr
                              ? app->GetSearchService()->PromptHolder(prompt.c_str(), ownId.c_str(), kind)
                              : nullptr;
    if (holder != nullptr) {
        const auto* named = dynamic_cast<const flag_info*>(holder);
        wchar_t note[150];
        const std::wstring shown =
            named == nullptr ? std::wstring() : named->name.empty() ? named->abstract : named->name;
        std::swprintf(note, 150, L"该项目已经被%ls占用", shown.c_str());
        return note;
    }
    if (address != nullptr && (address->empty() || *address == kAddressPlaceholder)) return L"请输入地址";
    // A search channel fills "%1" of its address with the query; without one every
    // search would open the same page, the query dropped ("%s" is not filled either).
    if (kind == ITEM_KIND_WEB && address != nullptr && address->find(L"%1") == std::wstring::npos)
        return L"请在地址中用%1标出查询词的位置";
    return std::wstring();
}

channel_info NewChannelRecord(int kind, const std::wstring& name, const std::wstring& prompt,
                              const std::wstring& address, const std::wstring& abstract) {
    channel_info r;
    r.name = name;
    r.prompt = NormaliseItemPrompt(prompt);
    r.img = L"default.png";
    r.abstract = abstract;
    r.flag = L"1";
    r.api = address;
    r.class_ = kind == ITEM_KIND_WEB ? L"WebCustom" : L"WebChannel";
    r.kind = kind;
    return r;
}

app_info NewAppRecord(const std::wstring& name, const std::wstring& prompt, const std::wstring& locate,
                      const std::wstring& abstract) {
    app_info r;
    r.name = name;
    r.prompt = NormaliseItemPrompt(prompt);
    r.img = L"default.png";
    r.abstract = abstract;
    r.flag = L"1";
    r.locate = locate;
    r.kind = ITEM_KIND_APP;
    return r;
}
