// The online suggestions while the user types: the channel's stype picks the web
// service, its endpoint, the query template and the arguments.
#include <cstdint>

#include "core/app.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/toolkit/ptr_array.h"
#include "query/comm_sender.h"
#include "query/handover.h"
#include "query/search_service.h"
#include "query/service_endpoints.h"

namespace {

// A stock code is held as at most this many characters; a mainland one as its
// market and 8 characters.
constexpr size_t kStockCodeChars = 10;
constexpr size_t kMainlandCodeChars = 8;

// A text of blanks only gives an empty string, which the callers test for.
std::wstring SkipLeadingBlanks(const std::wstring& text) {
    const size_t start = text.find_first_not_of(L" \t");
    return start == std::wstring::npos ? std::wstring() : text.substr(start);
}

// One character from 0x3040 to 0x31FF is enough. A text written in kanji alone has none, so the
// translation below takes it as Chinese.
bool HasKana(const std::wstring& text) {
    for (wchar_t c : text)
        if (c >= 0x3040 && c <= 0x31FF) return true;
    return false;
}

}  // namespace

// Only builds the description of a request and sends nothing. The order of the arguments matters,
// as they fill %1, %2 and %3 of the template. An empty className tells RequestSuggestions that
// there is no service to ask, which is also the outcome for an stype that matches no branch.
SuggestionRequest ChooseSuggestionRequest(const std::wstring& query, const channel_info& channel) {
    SuggestionRequest r;
    const std::wstring& stype = channel.stype;
    if (stype == L"c" || stype == L"q" || stype == L"z" || stype == L"m") {
        struct Service {
            const wchar_t* stype;
            const wchar_t* className;
            const wchar_t* hostKey;
            const wchar_t* path;
            const wchar_t* templateText;
            const wchar_t* tag;
        };
        static const Service services[] = {
            {L"c", L"TaobaoAPIComm", L"SUGGEST_TAOBAO_HOST", kTaobaoSuggestPath, L"code=utf-8&q=%1", L"taobao"},
            {L"q", L"BaiduAPIComm", L"SUGGEST_BAIDU_HOST", kBaiduSuggestPath, L"wd=%1&p=3&cb=window.bdsug.sug",
             L"baidu"},
            {L"z", L"ZhihuAPIComm", L"SUGGEST_ZHIHU_HOST", kZhihuSuggestPath,
             L"token=%1&max_matches=10&use_similar=0", L"zhihu"},
            {L"m", L"BaiduMusicAPIComm", L"SUGGEST_MUSIC_HOST", kMusicSuggestPath,
             L"format=json&word=%1&version=2&from=0&callback=window.baidu.sug", L"music"},
        };
        // The stypes in the table are distinct, so one row at most fills the request. The query
        // goes in as typed, blanks included.
        for (const Service& s : services) {
            if (stype != s.stype) continue;
            r.className = s.className;
            r.hostKey = s.hostKey;
            r.path = s.path;
            r.templateText = s.templateText;
            r.tag = s.tag;
            r.arguments = {query};
        }
        return r;
    }
    if (stype == L"tl") {
        r.className = L"TranslateComm";
        r.hostKey = L"TRANSLATE_HOST";
        r.usesClientId = true;
        if (channel.args == L"trans-en") {
            // Leading blanks go first so that text[0] below is the first real character, which
            // decides the language.
            const std::wstring text = SkipLeadingBlanks(query);
            const size_t last = text.find_last_not_of(L" \t");
            // Trailing blanks do not make a phrase: "good " is cut to "good" and goes to the
            // dictionary, while "good day " still holds a blank after the cut and goes to the full
            // translation.
            const bool phrase = last != std::wstring::npos && text.substr(0, last + 1).find(L' ') != std::wstring::npos;
            r.path = phrase ? kTranslateFullPath : kTranslateDictPath;
            // The first character alone decides the direction: below 129 it is en to zh, otherwise
            // zh to en. The empty test also keeps text[0] from being read when there is none.
            const bool fromEnglish = text.empty() || text[0] < 129;
            r.arguments = {text, fromEnglish ? L"en" : L"zh", fromEnglish ? L"zh" : L"en"};
            r.tag = L"trans_en";
        } else if (channel.args == L"trans-jp") {
            r.path = kTranslateFullPath;
            const bool fromJapanese = HasKana(query);
            r.arguments = {query, fromJapanese ? L"jp" : L"zh", fromJapanese ? L"zh" : L"jp"};
            r.tag = L"trans_jp";
        } else {
            // Any other args value has no translation service; clearing the name set above cancels
            // the request.
            r.className.clear();
        }
        return r;
    }
    if (stype == L"w") {
        r.className = L"WeatherComm";
        r.hostKey = L"API_STORE_HOST";
        r.path = kWeatherPath;
        r.tag = L"weather";
        r.usesServiceKey = true;
        const std::wstring city = SkipLeadingBlanks(query);
        // No city: the public address, which the request finds on its own thread.
        r.templateText = city.empty() ? L"cityip=%1" : L"city=%1";
        r.arguments = {city};
        return r;
    }
    if (stype == L"k") {
        std::wstring code = SkipLeadingBlanks(query);
        if (code.empty()) return r;  // blanks only: no code to ask for
        r.className = L"StockComm";
        r.hostKey = L"API_STORE_HOST";
        r.templateText = L"stockid=%1&list=1";
        r.tag = L"stock";
        r.usesServiceKey = true;
        // Five characters with a leading zero, such as "00700", are taken as a Hong Kong code.
        // This test must come before the next one, which would claim every code that starts with a
        // digit.
        if (code.size() == 5 && code[0] == L'0') {
            r.path = kStockHongKongPath;
        } else if (code[0] < L'B' || code[0] > L'y') {
            r.path = kStockMainlandPath;
            // The prefix "60" selects sh and anything else sz: "600519" becomes "sh600519" and
            // "000001" becomes "sz000001".
            const std::wstring market = code.compare(0, 2, L"60") == 0 ? L"sh" : L"sz";
            code = market + code.substr(0, kMainlandCodeChars);
        } else {
            r.path = kStockUsPath;
        }
        // Only a US code can be cut here: a Hong Kong one has 5 characters, and a mainland one at
        // most 2 + 8 = 10.
        if (code.size() > kStockCodeChars) code.resize(kStockCodeChars);
        r.arguments = {code};
        return r;
    }
    return r;
}

void CSearchService::RequestSuggestions(const std::wstring& query, const channel_info* channel, int stamp,
                                        int extra) {
    (void)extra;
    // Without a channel from the caller, the application's current web channel is used; if that is
    // not found either, the empty result message below is sent.
    if (!channel && app_ && settings_) {
        const std::wstring current = app_->GetCurrentWebChannel();
        channel = settings_->FindWebShortById(current.c_str());
    }
    if (!channel || query.empty()) {
        SendToBox(app_, UM_SEARCH_RESULTS, 0, 0);
        return;
    }
    SuggestionRequest r = ChooseSuggestionRequest(query, *channel);
    if (r.className.empty()) return;
    if (r.arguments.empty()) {
        // Nothing to ask for (a stock query of blanks): the list is hidden.
        SendToBox(app_, UM_SEARCH_RESULTS, 0, 0);
        return;
    }
    const std::wstring host = settings_ ? settings_->GetString(r.hostKey) : std::wstring();
    if (host.empty()) {
        LogError((L"Suggestions not asked: no address is set for " + r.hostKey).c_str());
        return;
    }
    if (r.usesClientId) {
        // settings_ needs no test here or for the service key: without settings the host stayed
        // empty and the function has already returned.
        const std::wstring clientId = settings_->GetString(L"TRANSLATE_CLIENT_ID");
        r.templateText = L"client_id=" + clientId + L"&q=%1&from=%2&to=%3";
    }
    std::wstring header;
    if (r.usesServiceKey) header = L"apikey:" + settings_->GetString(L"API_STORE_KEY");
    int stampValue = stamp;
    // The list is positional: template, stamp, tag, argument count, the arguments, then the header
    // if there is one. Its pointers lead to locals of this function, so they are valid only until
    // it returns.
    dui::CStdPtrArray params;
    params.Add(&r.templateText);
    params.Add(&stampValue);
    params.Add(&r.tag);
    // The count itself is stored in the pointer slot, not an address; it tells where the arguments
    // end.
    params.Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(r.arguments.size())));
    // The loop variable must be a reference: with a copy, the list would hold the address of a
    // string that is gone after each turn.
    for (std::wstring& argument : r.arguments) params.Add(&argument);
    if (r.usesServiceKey) params.Add(&header);
    // The requests' kept application pointer is this application's in the program;
    // the request is bound to the service's own application.
    GetCommApp(app_);
    SendThroughCommSender(app_, r.className, host + r.path, &params, false);
}
