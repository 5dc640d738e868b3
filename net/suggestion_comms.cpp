// The four suggestion services: their answer scanners and handlers.
#include <json/value.h>

#include "core/json_text.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "net/search_api_comm.h"

namespace {

// A quoted string of an answer holds fewer bytes than this.
constexpr size_t kMaxQuotedBytes = 1000;

// Reads the string opened by the quote at open: its bytes up to the closing
// quote; a backslash and the character after it stay in it as they are. Returns
// the position after the closing quote, or npos when there is none.
size_t ReadQuoted(const std::string& text, size_t open, std::string& out) {
    out.clear();
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '"') return i + 1;
        out.push_back(text[i]);
        if (text[i] == '\\' && i + 1 < text.size()) out.push_back(text[++i]);
    }
    return std::string::npos;
}

// The value strings that follow each quoted key, scanned from start.
std::vector<std::string> ValuesAfterKey(const std::string& body, size_t start, const char* key) {
    std::vector<std::string> values;
    std::string word;
    size_t at = start;
    while (values.size() < kServiceMaxRows && (at = body.find('"', at)) != std::string::npos) {
        at = ReadQuoted(body, at, word);
        if (at == std::string::npos) break;
        if (word != key) continue;
        size_t open = body.find('"', at);
        if (open == std::string::npos) break;
        std::string value;
        at = ReadQuoted(body, open, value);
        if (at == std::string::npos) break;
        if (value.size() < kMaxQuotedBytes) values.push_back(value);
    }
    return values;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool EscapeAt(const std::string& s, size_t i) {
    return i + 5 < s.size() && s[i] == '\\' && s[i + 1] == 'u' && IsHex(s[i + 2]) && IsHex(s[i + 3]) &&
           IsHex(s[i + 4]) && IsHex(s[i + 5]);
}

// Raw bytes of an answer string: UTF-8 as the services send it; bytes that are
// not stand for themselves, as the escapes' decoder takes them.
std::wstring RawBytes(const std::string& run) {
    if (run.empty()) return std::wstring();
    std::wstring wide = Utf8ToWide(run);
    return wide.empty() ? UnescapeUnicode(run.c_str()) : wide;
}

// An answer string with its \u escapes decoded; the raw text between them is
// read as UTF-8 instead of byte by byte, so a service that sends Chinese
// unescaped is read as well.
std::wstring DecodeAnswerString(const std::string& s) {
    std::wstring out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        if (EscapeAt(s, i)) {
            while (EscapeAt(s, j)) j += 6;
            out += UnescapeUnicode(s.substr(i, j - i).c_str());
        } else {
            while (j < s.size() && !EscapeAt(s, j)) ++j;
            out += RawBytes(s.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

std::vector<std::wstring> Unescaped(const std::vector<std::string>& values) {
    std::vector<std::wstring> out;
    for (const std::string& value : values) out.push_back(DecodeAnswerString(value));
    return out;
}

// Widens strings with widen; one that is not valid text is left out.
std::vector<std::wstring> Widened(const std::vector<std::string>& values, std::wstring (*widen)(const std::string&),
                                  const wchar_t* service) {
    std::vector<std::wstring> out;
    for (const std::string& value : values) {
        std::wstring wide = widen(value);
        if (wide.empty() && !value.empty()) {
            LogWarn((std::wstring(L"A suggestion of ") + service + L" is not valid text and was left out").c_str());
            continue;
        }
        out.push_back(wide);
    }
    return out;
}

}  // namespace

bool IsWholeScriptAnswer(const std::string& body) {
    std::string open;  // the closers still owed, innermost last
    bool opened = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') {
            std::string skipped;
            const size_t end = ReadQuoted(body, i, skipped);
            if (end == std::string::npos) return false;
            i = end - 1;
        } else if (c == '[' || c == '{' || c == '(') {
            open.push_back(c == '[' ? ']' : c == '{' ? '}' : ')');
            opened = true;
        } else if (c == ']' || c == '}' || c == ')') {
            if (open.empty() || open.back() != c) return false;
            open.pop_back();
        }
    }
    return opened && open.empty();
}

bool IsWholeJsonAnswer(const std::string& body) { return !ParseJsonText(body).isNull(); }

std::vector<std::string> ScanBaiduAnswer(const std::string& body) {
    std::vector<std::string> values;
    size_t at = body.find('[');
    at = at == std::string::npos ? 0 : at + 1;
    std::string word;
    while (values.size() < kServiceMaxRows && (at = body.find('"', at)) != std::string::npos) {
        at = ReadQuoted(body, at, word);
        if (at == std::string::npos) break;
        if (word.size() < kMaxQuotedBytes) values.push_back(word);
    }
    return values;
}

std::vector<std::wstring> ScanZhihuAnswer(const std::string& body) {
    size_t at = body.find('[');
    at = at == std::string::npos ? 0 : at + 1;
    return Unescaped(ValuesAfterKey(body, at, "question"));
}

std::vector<std::string> ScanTaobaoAnswer(const std::string& body) {
    std::vector<std::string> values;
    const Json::Value root = ParseJsonText(body);
    const Json::Value* result = JsonFindMember(root, "result");
    if (!result || !result->isArray()) return values;
    for (Json::ArrayIndex i = 0; i < result->size() && values.size() < kServiceMaxRows; ++i) {
        const Json::Value& item = (*result)[i];
        std::string text;
        if (!item.isArray() || item.empty() || !JsonScalarText(item[0u], text)) continue;
        if (text.size() < kMaxQuotedBytes) values.push_back(text);
    }
    return values;
}

std::vector<std::wstring> ScanMusicAnswer(const std::string& body) {
    return Unescaped(ValuesAfterKey(body, body.empty() ? 0 : 1, "songname"));
}

void BaiduAPIComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"Baidu api sending  get a local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    if (!AnswerParses(IsWholeScriptAnswer(body), line)) return;
    SendSuggestions(Widened(ScanBaiduAnswer(body), &NarrowToWide, L"baidu"));
}

void ZhihuAPIComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"Baidu api sending  get a local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    if (!AnswerParses(IsWholeScriptAnswer(body), line)) return;
    SendSuggestions(ScanZhihuAnswer(body));
}

void TaobaoAPIComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"Taobao api sending  get a local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    if (!AnswerParses(IsWholeJsonAnswer(body), line)) return;
    // Read as the UTF-8 it is: the reader turns \u escapes into UTF-8 too.
    SendSuggestions(Widened(ScanTaobaoAnswer(body), &Utf8ToWide, L"taobao"));
}

void BaiduMusicAPIComm::OnResponse(std::string body, bool localError) {
    const wchar_t* line = L"Baidu music api sending get a local Error because:";
    if (HandleLocalError(body, localError, line) || !BodyWithinBound(body, line)) return;
    if (!AnswerParses(IsWholeScriptAnswer(body), line)) return;
    SendSuggestions(ScanMusicAnswer(body));
}
