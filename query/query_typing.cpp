// The typed-text flow: every change of the box text picks a channel and a mode
// icon, answers arithmetic at once, and starts the lookups that fill the list.
#include "core/app.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "query/calculator.h"
#include "query/classifier.h"
#include "query/handover.h"
#include "query/query_handler.h"
#include "query/search_service.h"

namespace {

// Mode icons of the box.
constexpr win::WPARAM MODE_ICON_NONE = 0;
constexpr win::WPARAM MODE_ICON_KEYWORD_CHANNEL = 1;
constexpr win::WPARAM MODE_ICON_CURRENT_CHANNEL = 2;
constexpr win::WPARAM MODE_ICON_WEB = 3;
constexpr win::WPARAM MODE_ICON_CALC = 5;

}  // namespace

// The kind is written before any lookup, so the caller gets it even when null comes back for a
// text without a keyword. The channel is found by its prompt alone and may be switched off.
channel_info* CQueryHandler::ParseQuery(const wchar_t* text, int* kindOut) {
    const std::wstring lowered = ToLowerCopy(text ? text : L"");
    user_in record;
    ClassifyInput(lowered.c_str(), record, *this);
    if (kindOut) *kindOut = record.kind;
    CSearchService* search = Search();
    if (record.prompt.empty() || !search) return nullptr;
    return search->FindChannelByPrompt(record.prompt.c_str(), nullptr);
}

void CQueryHandler::OnInputChanged(const wchar_t* text, int stamp, int extra, ResultList* rows) {
    const std::wstring typed = text ? text : L"";
    int kind = 0;
    const channel_info* keywordChannel = ParseQuery(typed.c_str(), &kind);

    const channel_info* channel = nullptr;
    win::WPARAM iconMode = MODE_ICON_NONE;
    std::wstring query;
    // A keyword channel whose flag is "0" is passed over: the current channel then gets the whole
    // text, keyword included.
    if (keywordChannel && keywordChannel->flag != L"0") {
        channel = keywordChannel;
        iconMode = MODE_ICON_KEYWORD_CHANNEL;
        // The query is cut from the typed text, not from the lower-cased copy ParseQuery
        // classified, so its case survives: "ab Foo" gives "Foo". With no blank yet, the keyword
        // itself is the query.
        std::size_t blank = typed.find(L' ');
        query = blank == std::wstring::npos ? typed : typed.substr(blank + 1);
    } else {
        CSettings* settings = Settings();
        if (settings && app_) {
            const std::wstring current = app_->GetCurrentWebChannel();
            channel = settings->FindWebShortById(current.c_str());
        }
        iconMode = MODE_ICON_CURRENT_CHANNEL;
        query = typed;
    }

    // An address changes only the icon; the lookups below still run for it.
    if (kind == INPUT_KIND_URL) {
        if (channel && channel->name != L"alexa") SendToBox(app_, UM_SET_MODE_ICON, MODE_ICON_WEB, 0);
    } else if (kind == INPUT_KIND_CALC) {
        // Arithmetic is answered here and returns, so no lookup is started for the same text.
        user_in record;
        record.kind = INPUT_KIND_CALC;
        record.text = typed;
        Calculate(record);
        if (app_) app_->CountFeature(L"calc");
        return;
    } else if (channel) {
        SendToBox(app_, UM_SET_MODE_ICON, iconMode, HandOverText(app_, channel->id));
    } else {
        SendToBox(app_, UM_SET_MODE_ICON, MODE_ICON_NONE, 0);
    }

    // The icon is already set by now, so clearing the box still updates it but starts no lookup.
    if (typed.empty()) return;
    CSearchService* search = Search();
    if (!search) return;
    // The channel's args pick the lookup. A null channel also ends in the last branch, where
    // RequestSuggestions takes it as the current web channel.
    if (channel && channel->args == L"website") {
        search->StartSearch(query, 0x101, rows, stamp, extra);
    } else if (channel && channel->args == L"software") {
        search->StartSearch(query, 0x200, rows, stamp, extra);
    } else {
        search->RequestSuggestions(query, channel, stamp, extra);
    }
}

int CQueryHandler::Calculate(const user_in& record) {
    SendToBox(app_, UM_SET_MODE_ICON, MODE_ICON_CALC, 0);
    // The row's value stays empty, so running it uses the plain shown text. The answer is escaped
    // first because a "{" in it would otherwise open a markup span.
    auto* rows = new ResultList;
    rows->emplace_back(EscapeRowMarkup(CalculateText(record.text)), L"", L"", 0);
    SendToBox(app_, UM_RESULT_TEXT, HandOverRows(app_, rows), CALC_RESULT_STAMP);
    return RUN_RESULT_DONE;
}
