// The translation service: a full translation of a phrase or a dictionary entry
// of a word, English or Japanese to Chinese and back, shown as one rich-text row.
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include <json/value.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/search_api_comm.h"
#include "net/service_answer.h"
#include "query/service_endpoints.h"
#include "net/text_wrap.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/windows.h"

namespace {

// Turns a translation answer into one row and reports how many lines it takes. Send works out the
// direction from the host's path and the two language parameters. OnResponse depends on that
// stored direction to know which member of the answer to read and how to wrap it. An answer
// without the expected member gives an empty result list, except that a Chinese word the
// dictionary cannot answer is sent on as a full translation. Text from the answer is wrapped first
// and escaped afterwards, while the line count grows alongside.
constexpr wchar_t kPhoneticFont[] = L"{f 微软雅黑 14}";
// Elements of an answer list that become lines of the row.
constexpr Json::ArrayIndex kMaxItems = 20;

// A span of the phonetic font around "[" text "]"; each span is closed on its own.
std::wstring PhoneticSpan(const std::wstring& label, const std::wstring& text) {
    // Only text is escaped, since it comes from the answer; escaping the whole string would also
    // disable the font tags.
    return label + L" " + kPhoneticFont + L"[" + EscapeRowMarkup(text) + L"]{/f}";
}

}  // namespace

// The host decides full or dictionary only between English and Chinese; the Japanese pairs are
// full either way. A pair not listed leaves direction as it was.
void GetTranslateDirection(bool full, const std::wstring& from, const std::wstring& to, TranslateComm* request) {
    if (!request) return;
    if (from == L"en" && to == L"zh") request->direction = full ? TRANSLATE_EN_ZH_FULL : TRANSLATE_EN_ZH_DICT;
    else if (from == L"zh" && to == L"en") request->direction = full ? TRANSLATE_ZH_EN_FULL : TRANSLATE_ZH_EN_DICT;
    else if (from == L"zh" && to == L"jp") request->direction = TRANSLATE_ZH_JP_FULL;
    else if (from == L"jp" && to == L"zh") request->direction = TRANSLATE_JP_ZH_FULL;
}

// The languages sit at positions 5 and 6 of params, the order the fallback in OnResponse also
// builds. The direction is set before the request goes out because the answer is read by it.
void TranslateComm::Send(dui::CStdPtrArray* params, int wait) {
    const bool full = !EndsWith(host, kTranslateDictPath);
    GetTranslateDirection(full, ParamText(params, 5), ParamText(params, 6), this);
    SearchAPIComm::Send(params, wait);
}

void TranslateComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"Translate api sending local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    // The body is UTF-8 and read as such: the reader also turns \u escapes into UTF-8.
    const Json::Value root = ParseJsonText(body);
    if (!AnswerParses(!root.isNull(), line)) return;
    int errorNumber = 0;
    std::string errorCode;
    std::string errorText;
    // A number sent as text (or of another type) still says whether it is 0.
    if (!JsonMemberInt(root, "errno", errorNumber))
        errorNumber = JsonMemberText(root, "errno", errorText) ? std::atoi(errorText.c_str()) : 0;
    // Consulted only while errno gave 0, so an error_code of "7" still ends in ReportError, and a
    // nonzero errno is never overwritten.
    if (errorNumber == 0 && JsonMemberText(root, "error_code", errorCode)) errorNumber = std::atoi(errorCode.c_str());
    if (errorNumber != 0) {
        std::string message;
        JsonMemberText(root, "errmsg", message);
        if (message.empty()) JsonMemberText(root, "error_msg", message);
        ReportError(ConvertMarkingMissing(Utf8ToWide(message)));
        return;
    }
    // Without a window the box stays all zero and the wrap width turns negative; WrapLines still
    // takes at least one character a line, so it ends.
    win::RECT box{};
    if (app && app->GetMainHwnd()) win::GetWindowRect(app->GetMainHwnd(), &box);
    const Json::Value& data = AnswerMember(root, "data");
    const Json::Value& results = AnswerMember(root, "trans_result");
    // The direction bit and the JSON type must both match: 0x2000 reads data as an object, 0x1000
    // reads trans_result as an array.
    const bool accepted = ((direction & 0x2000) && data.isObject()) || ((direction & 0x1000) && results.isArray());
    if (!accepted) {
        // This cannot repeat itself: the new request carries the full direction, so its own
        // unusable answer ends in the empty list below.
        if (direction == TRANSLATE_ZH_EN_DICT) {
            // A Chinese word the dictionary lacks: the same text fully translated,
            // with this request's stamp and its configured template.
            std::wstring fullHost = host;
            if (EndsWith(fullHost, kTranslateDictPath)) fullHost.resize(fullHost.size() - std::wcslen(kTranslateDictPath));
            fullHost += kTranslateFullPath;
            CommHold made = CreateBoundComm(L"TranslateComm", app, fullHost);
            auto* next = dynamic_cast<TranslateComm*>(made.get());
            if (!next) return;
            // The array holds the addresses of these locals, so they have to live until the send
            // call returns.
            std::wstring templ = templateText, tag = L"trans_en", text = queryText, from = L"zh", to = L"en";
            int nextStamp = stamp;
            dui::CStdPtrArray params;
            params.Add(&templ);
            params.Add(&nextStamp);
            params.Add(&tag);
            // The number itself is stored in the pointer slot, not an address, so it must not be
            // dereferenced.
            params.Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(3)));
            params.Add(&text);
            params.Add(&from);
            params.Add(&to);
            // Not a change of the typed text: it goes at once and leaves the pause of
            // a newer change alone.
            GetTranslateDirection(true, from, to, next);
            next->SendWithoutPause(&params);
            return;
        }
        SendRows(UM_RESULT_TEXT, new ResultList);
        return;
    }
    std::wstring text;
    int lines = 0;
    if (direction & 0x1000) {
        const bool toEnglish = direction == TRANSLATE_ZH_EN_FULL;
        WrapOptions options;
        options.hyphenate = toEnglish;
        for (Json::ArrayIndex i = 0; i < results.size() && i < kMaxItems; ++i) {
            std::wstring wrapped;
            // The hyphen is inserted after measuring and can push a line past the measured width.
            // A box 600 pixels wide is measured at 572 for English and 584 otherwise.
            lines += WrapTextToWidth(app, wrapped, L" " + AnswerText(results[i], "dst"), box, toEnglish ? 28 : 16,
                                     options);
            // Escaping before the wrap would count markup characters towards the width and could
            // cut an escape in two.
            text += EscapeRowMarkup(wrapped);
        }
    } else {
        const bool chinese = direction == TRANSLATE_ZH_EN_DICT;
        text = L" ";
        const Json::Value& symbols = AnswerMember(data, "symbols");
        // Only data was checked to be an object, so symbols may be missing or of another type; the
        // row is then a single blank.
        for (Json::ArrayIndex i = 0; symbols.isArray() && i < symbols.size() && i < kMaxItems; ++i) {
            const Json::Value& symbol = symbols[i];
            if (i > 0) {
                text += L"\n";
                ++lines;
            }
            if (chinese) {
                const std::wstring pinyin = AnswerText(symbol, "ph_zh");
                if (!pinyin.empty()) text += PhoneticSpan(L"拼音", pinyin) + L"\n";
                ++lines;
            } else {
                const std::wstring british = AnswerText(symbol, "ph_en");
                const std::wstring american = AnswerText(symbol, "ph_am");
                if (!british.empty()) text += PhoneticSpan(L"英", british);
                if (!british.empty() && !american.empty()) text += L" ";
                if (!american.empty()) text += PhoneticSpan(L"美", american);
                if (!british.empty() || !american.empty()) {
                    text += L" \n";
                    ++lines;
                }
            }
            const Json::Value& parts = AnswerMember(symbol, "parts");
            for (Json::ArrayIndex p = 0; parts.isArray() && p < parts.size() && p < kMaxItems; ++p) {
                const std::wstring part = AnswerText(parts[p], "part");
                std::wstring lineText = part + L" ";
                bool any = !part.empty();
                const Json::Value& means = AnswerMember(parts[p], "means");
                for (Json::ArrayIndex m = 0; means.isArray() && m < means.size() && m < kMaxItems; ++m) {
                    std::string mean;
                    if (!JsonScalarText(means[m], mean)) continue;
                    const std::wstring wide = Utf8ToWide(mean);
                    any = any || !wide.empty();
                    lineText += wide + L", ";
                    // The break is counted here because WrapLines, with newline set, returns only
                    // the breaks it adds itself. A 20-character meaning followed by a short one
                    // gives one line here and one from WrapLines, two in all if both fit the
                    // width.
                    if (!chinese && wide.size() > 16) {
                        lineText += L"\n";
                        ++lines;
                    }
                }
                // Nothing has been counted for a part skipped here, since a meaning long enough to
                // add a line also sets any.
                if (!any) continue;
                if (EndsWith(lineText, L", ")) lineText.resize(lineText.size() - 2);
                WrapOptions options;
                options.indent = true;
                options.hyphenate = chinese;
                // Without this, WrapLines would put its own break before the one added above,
                // leaving a blank line and a count too high.
                options.newline = !chinese;
                std::wstring wrapped;
                lines += WrapTextToWidth(app, wrapped, lineText, box, 28, options);
                text += EscapeRowMarkup(wrapped);
            }
        }
    }
    auto rows = std::make_unique<ResultList>();
    ResultEntry row(text, L"", L"", 0);
    // An empty trans_result array is accepted and wraps nothing, so the count is raised from 0 to
    // 1.
    row.secondFlag = lines > 0 ? lines : 1;
    rows->push_back(row);
    // The list is handed over with release, so it must not be touched after this call.
    SendRows(UM_RESULT_TEXT, rows.release());
}
