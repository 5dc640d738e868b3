#include "query/classifier.h"

#include <map>
#include <mutex>

#include <boost/regex.hpp>

#include "core/log.h"
#include "core/string_utils.h"
#include "query/log_text.h"
#include "query/query_handler.h"
#include "query/win_ctype.h"

const wchar_t* const kUrlPattern =
    L"^(((http|https|ftp)\\://)|(((http|https|ftp)\\://)([a-zA-Z0-9\\.\\-]+(\\:[a-zA-Z0-9\\.&amp;%\\$\\-]+)*@)))?"
    L"(([a-zA-Z0-9\\-]+\\.)*[a-zA-Z0-9\\-]+\\.[a-zA-Z]{2,4})\\:?([0-9]+)?"
    L"(/[^/][a-zA-Z0-9\\.\\,\\?'\\/\\+&amp;%\\$#\\=~_\\-@]*)*/?(\\?.*)?$";
const wchar_t* const kLocalHostPattern =
    L"^(((http|https|ftp)\\://)|(((http|https|ftp)\\://)([a-zA-Z0-9\\.\\-]+(\\:[a-zA-Z0-9\\.&amp;%\\$\\-]+)*@)))?"
    L"(localhost|(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9])\\."
    L"(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\\."
    L"(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\\."
    L"(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[0-9]))(\\:[0-9]+)?"
    L"(/[^/][a-zA-Z0-9\\.\\,\\?'\\/\\+&amp;%\\$#\\=~_\\-@]*)*/?(\\?.*)?$";
const wchar_t* const kWwwPattern =
    L"^w{3}\\.?|^w{3}\\.[a-zA-Z0-9]*\\.?|^w{3}\\.[a-zA-Z0-9]*\\.[a-zA-Z0-9]*$";
const wchar_t* const kKeywordQueryPattern = L"([\\w\\d]+)\\s(.+)";
const wchar_t* const kLocalPathPattern =
    L"^(file:\\/\\/\\/)?[a-zA-Z]:(([\\/|\\\\][^\\/\\\\:\\*\\?\"<>\\\\.|]*)*)[\\/|\\\\]"
    L"(([^\\/\\\\:\\*\\?\"<>\\\\.|]+)(\\.[^\\/\\\\:\\*\\?\"<>\\\\.|]+)?)?$";
const wchar_t* const kKeywordPattern = L"([\\w\\d]+)\\s$";
const wchar_t* const kAtPattern = L"@\\s$";
const wchar_t* const kCalcPattern = L"^([0-9]+(\\.[0-9]*)?)([\\+\\-\\*\\/]([0-9]+(\\.[0-9]*)?))+=?";

namespace {

// The path part of the two address patterns, "(/[^/][C]*)*" with a class C that
// holds "/", can split a path of n slashes in 2^n ways; on a text that fails late
// (an address followed by a blank and a word) the matcher tries them all, which
// stalls the box for seconds on a pasted path of a few dozen slashes. Even a form
// that splits it one way only, as long as it repeats a group, costs the matcher
// time that grows with the square of the repeats when it gives up (half a second
// for a pasted 64 KB path whose segments start outside C), so the form matched
// instead repeats single characters only. The texts it accepts: a path is "/",
// a character other than "/", then anything up to the query's first "?" in which
// every character outside C comes right after a "/" (it is the first character of
// a segment starting there); a look-ahead over that stretch refuses a character
// outside C after anything else. Followed by the pattern's optional "/" and
// query, that is exactly what the stored form accepts (a path whose second
// character is "?" is the empty path, the "/" and a query), and groups 1 to 9 are
// left as the stored form leaves them.
const wchar_t* const kAmbiguousPathPart = L"(/[^/][a-zA-Z0-9\\.\\,\\?'\\/\\+&amp;%\\$#\\=~_\\-@]*)*";
const wchar_t* const kSingleWayPathPart =
    L"(/(?![^?]*?[^/?][^a-zA-Z0-9\\.\\,\\?'\\/\\+&amp;%\\$#\\=~_\\-@])[^/?][^?]*)?";

std::wstring MatchingForm(const std::wstring& stored) {
    std::wstring form = stored;
    const std::wstring from = kAmbiguousPathPart;
    const std::size_t at = form.find(from);
    if (at != std::wstring::npos) form.replace(at, from.size(), kSingleWayPathPart);
    return form;
}

// Compiled patterns, keyed by their text. The classifier runs on the UI thread,
// but the benchmark and tests may call it from others: the cache is locked.
const boost::wregex& CompiledPattern(const wchar_t* pattern) {
    static std::mutex lock;
    static std::map<std::wstring, boost::wregex> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(pattern);
    if (it == cache.end()) {
        boost::wregex re;
        re.imbue(WinLocale());
        re.assign(MatchingForm(pattern), boost::regex_constants::perl);
        it = cache.emplace(pattern, std::move(re)).first;
    }
    return it->second;
}

std::wstring GroupText(const boost::wsmatch& m, std::size_t index) {
    if (index >= m.size() || !m[index].matched) return std::wstring();
    return m[index].str();
}

// regex_match that never throws: a text that exhausts the matcher (a very long
// pasted text can) is simply no match.
bool SafeMatch(const std::wstring& text, boost::wsmatch& m, const boost::wregex& re) {
    try {
        return boost::regex_match(text, m, re);
    } catch (const std::exception& e) {
        LogWarn(FormatLogText(L"Input of " + std::to_wstring(text.size()) +
                              L" characters could not be classified: " + NarrowToWide(e.what()))
                    .c_str());
        return false;
    }
}

}  // namespace

bool MatchWhole(const wchar_t* pattern, MatchGroups& groups, const std::wstring& text) {
    const boost::wregex& re = CompiledPattern(pattern);
    boost::wsmatch m;
    if (!SafeMatch(text, m, re)) return false;
    groups.group1 = GroupText(m, 1);
    groups.group2 = GroupText(m, 2);
    groups.group9 = GroupText(m, 9);
    return true;
}

bool MatchWwwPrefix(const std::wstring& text) {
    boost::wsmatch m;
    return SafeMatch(text, m, CompiledPattern(kWwwPattern));
}

std::set<std::wstring> BuildTldSet() {
    static const wchar_t* const kTlds[] = {
        L"com", L"cn", L"cc", L"net", L"co", L"hk", L"org", L"me",
        L"mobi", L"la", L"info", L"tv", L"asia", L"travel", L"tel", L"name",
        L"so", L"biz", L"pw", L"tm", L"在线", L"中文网", L"移动", L"wang",
        L"club", L"公司", L"网络", L"xyz", L"top", L"集团", L"中国", L"ren",
    };
    std::set<std::wstring> set;
    for (const wchar_t* tld : kTlds) set.insert(tld);
    return set;
}

bool HasKnownTld(const CQueryHandler& handler, const std::wstring& host) {
    std::size_t dot = host.rfind(L'.');
    std::wstring last = dot == std::wstring::npos ? host : host.substr(dot + 1);
    return handler.GetTldSet().count(last) != 0;
}

user_in& ClassifyInput(const wchar_t* text, user_in& record, const CQueryHandler& handler) {
    record = user_in();
    const std::wstring input = text ? text : L"";
    MatchGroups groups;
    if (MatchWhole(kUrlPattern, groups, input) && HasKnownTld(handler, groups.group9)) {
        record.kind = INPUT_KIND_URL;
        record.text = input;
    } else if (MatchWhole(kLocalHostPattern, groups, input) || MatchWwwPrefix(input)) {
        record.kind = INPUT_KIND_URL;
        record.text = input;
    } else if (MatchWhole(kKeywordQueryPattern, groups, input)) {
        record.kind = INPUT_KIND_KEYWORD_QUERY;
        record.prompt = groups.group1;
        record.text = groups.group2;
    } else if (MatchWhole(kLocalPathPattern, groups, input)) {
        record.kind = INPUT_KIND_PATH;
        record.text = input;
    } else if (MatchWhole(kKeywordPattern, groups, input)) {
        record.kind = INPUT_KIND_KEYWORD;
        record.prompt = groups.group1;
    } else if (MatchWhole(kAtPattern, groups, input)) {
        record.kind = INPUT_KIND_AT;
    } else if (MatchWhole(kCalcPattern, groups, input)) {
        record.kind = INPUT_KIND_CALC;
        record.prompt = groups.group1;
    } else {
        record.kind = INPUT_KIND_TEXT;
        record.text = input;
    }
    return record;
}
