#include "query/web_channel.h"

#include "core/string_utils.h"
#include "platform/win32/text.h"
#include "query/text_replace.h"
#include "query/url_encode.h"

std::wstring WebChannel::GetUrl() const {
    return borrowedUrl_ ? std::wstring(borrowedUrl_) : std::wstring();
}

void WebChannel::SetUrl(std::wstring) {}

void WebChannel::SetCharset(const std::wstring&) {}

std::wstring WebChannel::GetCharset() const {
    return L"utf8";
}

void WebChannel::AddFilter(KeywordFilter filter) {
    if (filter) filters_.push_back(filter);
}

std::wstring WebChannel::BuildSearchUrl(const wchar_t* keyword) const {
    std::wstring url = GetUrl();
    if (!IsTemplate()) return url;
    std::wstring encoded = EncodeKeyword(keyword ? keyword : L"", GetCharset(), filters_);
    return ReplaceAll(url, L"%1", encoded);
}

void WebCustom::SetCharset(const std::wstring& charset) {
    charset_ = win::LowerAscii(charset);
}

std::wstring WebCustom::GetCharset() const {
    return charset_.empty() ? L"utf8" : charset_;
}

std::wstring EncodeKeyword(const std::wstring& keyword, const std::wstring& charset,
                           const std::vector<KeywordFilter>& filters) {
    const std::wstring half = FullWidthToHalfWidth(keyword);
    std::string narrow;
    // A character the code page lacks goes as "?", as the system's conversion
    // gives it, instead of emptying the whole query.
    if (charset == L"unicode") narrow = ConvertMarkingMissing(half, WideToNarrow);
    else if (charset == L"utf8" || charset == L"utf-8") narrow = WideToUtf8(half);
    else if (charset == L"gb2312" || charset == L"gbk") narrow = ConvertMarkingMissing(half, WideToAnsi);
    // Any other character set is not one the channel can be searched in: the
    // query is dropped and the template opens with nothing in place of "%1".
    const std::string encoded = UrlEncode(narrow);
    std::wstring wide(encoded.begin(), encoded.end());
    for (KeywordFilter filter : filters) filter(wide);
    return wide;
}
