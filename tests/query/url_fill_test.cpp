/*
 * Checks how a search address is built from a template, a keyword and a character set. The keyword
 * is encoded in the channel's character set, passed through any added filters and then put in
 * place of each "%1". Typed addresses skip all of this, and built-in engines bring their own
 * template. The last test covers the text replacement underneath.
 */
#include <gtest/gtest.h>

#include <memory>

#include "query/builtin_engines.h"
#include "query/text_replace.h"
#include "query/web_channel.h"

namespace {

struct FillCase {
    const wchar_t* charset;  // null: leave the channel's default
    const wchar_t* args;     // "-%" adds the percent filter
    const wchar_t* urlTemplate;
    const wchar_t* keyword;
    const wchar_t* url;
};

// Full-width letters are turned into plain ones before encoding, but the full-width space U+3000
// is kept and becomes %E3%80%80. With "-%" the order matters: "a&b" is first encoded to a%26b,
// then its percent sign is escaped, giving a%2526b. A keyword of "%1" is encoded to %251, in which
// no placeholder is left.
const FillCase kCases[] = {
    // "utf8" (and the default)
    {nullptr, L"", L"http://s.example/s?word=%1", L"中文", L"http://s.example/s?word=%E4%B8%AD%E6%96%87"},
    {L"utf8", L"", L"http://s.example/s?word=%1", L"a b&c=d", L"http://s.example/s?word=a+b%26c%3Dd"},
    {L"UTF-8", L"", L"http://s.example/s?word=%1", L"x-y.z_w~", L"http://s.example/s?word=x-y.z_w%7E"},
    {L"utf8", L"", L"http://s.example/%1/%1", L"ab", L"http://s.example/ab/ab"},
    {L"utf8", L"", L"http://s.example/home", L"ab", L"http://s.example/home"},
    {L"utf8", L"", L"http://s.example/s?q=%1", L"ＡＢＣ", L"http://s.example/s?q=ABC"},
    {L"utf8", L"", L"http://s.example/s?q=%1", L"中文\u3000ａ", L"http://s.example/s?q=%E4%B8%AD%E6%96%87%E3%80%80a"},
    {L"utf8", L"", L"http://s.example/s?q=%1", nullptr, L"http://s.example/s?q="},
    // "gbk" / "gb2312": two bytes per Chinese character
    {L"gbk", L"", L"http://s.example/s?q=%1", L"中文", L"http://s.example/s?q=%D6%D0%CE%C4"},
    {L"GB2312", L"", L"http://s.example/s?q=%1", L"中文 1", L"http://s.example/s?q=%D6%D0%CE%C4+1"},
    {L"gbk", L"", L"http://s.example/s?q=%1", L"ＡＢＣ", L"http://s.example/s?q=ABC"},
    // a character the code page lacks goes as "?"; the rest of the query stays
    {L"gbk", L"", L"http://s.example/s?q=%1", L"中 \U0001F355", L"http://s.example/s?q=%D6%D0+%3F"},
    // "unicode": the C run time's code page, which is 936
    {L"unicode", L"", L"http://s.example/s?q=%1", L"中文", L"http://s.example/s?q=%D6%D0%CE%C4"},
    {L"unicode", L"", L"http://s.example/s?q=%1", L"\U0001F355中", L"http://s.example/s?q=%3F%D6%D0"},
    // a character set the channel cannot be searched in drops the query
    {L"big5", L"", L"http://s.example/s?q=%1&x=1", L"中文", L"http://s.example/s?q=&x=1"},
    // "-%": the encoded keyword has its "%" escaped once more
    {L"utf8", L"-%", L"http://s.example/s?q=%1", L"a&b", L"http://s.example/s?q=a%2526b"},
    {L"gbk", L"-%", L"http://s.example/s?q=%1", L"中", L"http://s.example/s?q=%25D6%25D0"},
    // an inserted "%1" is not filled again
    {L"utf8", L"", L"http://s.example/s?q=%1", L"%1", L"http://s.example/s?q=%251"},
};

TEST(UrlFillTest, FillsTemplatesPerCharset) {
    for (const FillCase& c : kCases) {
        WebCustom channel;
        // A null charset makes no call at all, so the first row tests the channel's own default
        // and not an explicit utf8.
        if (c.charset) channel.SetCharset(c.charset);
        if (std::wstring(c.args).find(L"-%") != std::wstring::npos) channel.AddFilter(EscapePercent);
        channel.SetUrl(c.urlTemplate);
        EXPECT_EQ(channel.BuildSearchUrl(c.keyword), c.url)
            << "charset " << (c.charset ? c.charset : L"(none)") << ", keyword " << (c.keyword ? c.keyword : L"(none)");
    }
}

// An address the user typed must come back unchanged. This one contains "%10" and "%1", which
// filling would replace and the percent filter would escape. Later calls to SetCharset and SetUrl
// have no effect on such a channel either.
TEST(UrlFillTest, TypedAddressesAreNotFilled) {
    WebChannel channel;
    const wchar_t* typed = L"http://example.com/a%10b?q=%1";
    channel.BorrowUrl(typed);
    channel.AddFilter(EscapePercent);
    EXPECT_EQ(channel.BuildSearchUrl(nullptr), typed);
    EXPECT_EQ(channel.GetCharset(), L"utf8");
    channel.SetCharset(L"gbk");
    EXPECT_EQ(channel.GetCharset(), L"utf8");
    channel.SetUrl(L"ignored");
    EXPECT_EQ(channel.GetUrl(), typed);
}

TEST(UrlFillTest, BuiltInEnginesUseTheirTemplatesUnlessOneIsStored) {
    Baidu baidu;
    EXPECT_EQ(baidu.GetClass(), L"Baidu");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(baidu.BuildSearchUrl(L"中文").rfind(L"https://", 0), 0u);
    EXPECT_NE(baidu.BuildSearchUrl(L"中文").find(L"/s?word=%E4%B8%AD%E6%96%87&tn=94730252_mq&lm=-1&ssl_s=1"),
              std::wstring::npos);
    // A stored template replaces the built-in one completely: host, path and the extra parameters
    // are gone.
    baidu.SetUrl(L"http://mirror.example/?w=%1");
    EXPECT_EQ(baidu.BuildSearchUrl(L"x"), L"http://mirror.example/?w=x");

    // This engine ignores the character set it is given. It also reports "utf-8" with a hyphen,
    // while the engines below report "utf8", so code comparing the names must accept both
    // spellings.
    Yihao yihao;
    yihao.SetCharset(L"gbk");
    EXPECT_EQ(yihao.GetCharset(), L"utf-8");
    EXPECT_NE(yihao.BuildSearchUrl(L"中").find(L"/c0-0/k%E4%B8%AD"), std::wstring::npos);

    std::unique_ptr<WebCustom> engines[] = {
        std::make_unique<Google>(), std::make_unique<Sougou>(), std::make_unique<Bing>(),
        std::make_unique<Taobao>(), std::make_unique<Jingdong>(), std::make_unique<Yamaxun>(),
        std::make_unique<Dangdang>(), std::make_unique<Yixun>(), std::make_unique<Zhihu>(),
        std::make_unique<Xinlang>()};
    // Paired with engines by position, so an engine added to one array needs its name at the same
    // place in the other.
    const wchar_t* names[] = {L"Google", L"Sougou", L"Bing", L"Taobao", L"Jingdong",
                              L"Yamaxun", L"Dangdang", L"Yixun", L"Zhihu", L"Xinlang"};
    for (std::size_t i = 0; i < std::size(engines); ++i) {
        EXPECT_EQ(engines[i]->GetClass(), names[i]);
        EXPECT_EQ(engines[i]->GetCharset(), L"utf8");
        std::wstring url = engines[i]->BuildSearchUrl(L"kw");
        EXPECT_EQ(url.rfind(L"http://", 0), 0u) << names[i];
        EXPECT_NE(url.find(L"kw"), std::wstring::npos) << names[i];
        // A leftover placeholder would mean the template was only partly filled.
        EXPECT_EQ(url.find(L"%1"), std::wstring::npos) << names[i];
    }
}

// The search continues behind the inserted text. Replacing "%1" with "%1%1" would otherwise find
// its own output again and not end; here "a%1b%1" gives two placeholders for each one. An empty
// search text leaves the string as it is.
TEST(UrlFillTest, ReplaceAllScansOnAfterInsertedText) {
    std::wstring text = L"a%1b%1";
    EXPECT_EQ(ReplaceAll(text, L"%1", L"%1%1"), L"a%1%1b%1%1");
    std::wstring percent = L"%%x";
    EscapePercent(percent);
    EXPECT_EQ(percent, L"%25%25x");
    std::wstring same = L"abc";
    EXPECT_EQ(ReplaceAll(same, L"", L"x"), L"abc");
}

}  // namespace
