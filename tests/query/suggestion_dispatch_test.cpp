// Which web service a channel asks while the user types: class, endpoint,
// template, tag and arguments by the channel's stype and args.
#include <gtest/gtest.h>

#include "query/search_service.h"

namespace {

// One typed text and the request expected for it. When className is empty the remaining
// expectations are not compared.
struct DispatchCase {
    const wchar_t* stype;
    const wchar_t* args;
    const wchar_t* query;
    const wchar_t* className;  // empty: nothing is asked
    const wchar_t* path;
    std::vector<std::wstring> arguments;
    const wchar_t* tag;
};

// The stype picks the service and args refines it. For "tl", args names the foreign language:
// "hello" goes from en to zh, while a Chinese text reverses the pair. With trans-en a single word
// uses the dictionary endpoint and "good morning" the bmt one; both trans-jp rows use bmt. A
// language without a service, such as trans-fr, asks nothing.
TEST(SuggestionDispatch, TheTableGivesClassEndpointAndArguments) {
    // Leading blanks and tabs are removed but trailing ones stay, so "\tbeijing " is sent as
    // "beijing ". For stocks the form of the code picks the market: five digits give hkstock,
    // 600000 becomes sh600000, 000001 becomes sz000001, and lower-case letters give usastock. The
    // finished code holds at most ten characters with its prefix, so 6000001234 keeps eight digits
    // after "sh".
    const DispatchCase cases[] = {
        {L"c", L"", L"apple", L"TaobaoAPIComm", L"/sug", {L"apple"}, L"taobao"},
        {L"q", L"", L"foo", L"BaiduAPIComm", L"/su", {L"foo"}, L"baidu"},
        {L"z", L"", L"foo bar", L"ZhihuAPIComm", L"/autocomplete", {L"foo bar"}, L"zhihu"},
        {L"m", L"", L"歌", L"BaiduMusicAPIComm", L"/info/suggestion", {L"歌"}, L"music"},
        {L"tl", L"trans-en", L"hello", L"TranslateComm", L"/public/2.0/translate/dict/simple",
         {L"hello", L"en", L"zh"}, L"trans_en"},
        {L"tl", L"trans-en", L"  good morning  ", L"TranslateComm", L"/public/2.0/bmt/translate",
         {L"good morning  ", L"en", L"zh"}, L"trans_en"},
        {L"tl", L"trans-en", L"你好", L"TranslateComm", L"/public/2.0/translate/dict/simple", {L"你好", L"zh", L"en"},
         L"trans_en"},
        {L"tl", L"trans-en", L"   ", L"TranslateComm", L"/public/2.0/translate/dict/simple", {L"", L"en", L"zh"},
         L"trans_en"},
        {L"tl", L"trans-jp", L"こんにちは", L"TranslateComm", L"/public/2.0/bmt/translate",
         {L"こんにちは", L"jp", L"zh"}, L"trans_jp"},
        {L"tl", L"trans-jp", L"你好", L"TranslateComm", L"/public/2.0/bmt/translate", {L"你好", L"zh", L"jp"},
         L"trans_jp"},
        {L"tl", L"trans-fr", L"salut", L"", L"", {}, L""},
        {L"w", L"weather", L"\tbeijing ", L"WeatherComm", L"/heweather/weather/free", {L"beijing "}, L"weather"},
        {L"w", L"weather", L"   ", L"WeatherComm", L"/heweather/weather/free", {L""}, L"weather"},
        {L"k", L"stock", L"00700", L"StockComm", L"/apistore/stockservice/hkstock", {L"00700"}, L"stock"},
        {L"k", L"stock", L"600000", L"StockComm", L"/apistore/stockservice/stock", {L"sh600000"}, L"stock"},
        {L"k", L"stock", L"000001", L"StockComm", L"/apistore/stockservice/stock", {L"sz000001"}, L"stock"},
        {L"k", L"stock", L" aapl", L"StockComm", L"/apistore/stockservice/usastock", {L"aapl"}, L"stock"},
        {L"k", L"stock", L"AAPL", L"StockComm", L"/apistore/stockservice/stock", {L"szAAPL"}, L"stock"},
        // Ten characters of a code fill its field: the text is used as it is, nothing read past it.
        {L"k", L"stock", L"abcdefghij", L"StockComm", L"/apistore/stockservice/usastock", {L"abcdefghij"}, L"stock"},
        {L"k", L"stock", L"abcdefghijklm", L"StockComm", L"/apistore/stockservice/usastock", {L"abcdefghij"},
         L"stock"},
        {L"k", L"stock", L"6000001234", L"StockComm", L"/apistore/stockservice/stock", {L"sh60000012"}, L"stock"},
        {L"t", L"", L"foo", L"", L"", {}, L""},
        {L"", L"", L"foo", L"", L"", {}, L""},
    };
    for (const DispatchCase& c : cases) {
        // The trace gives lengths, not the texts: the first translation row reads as stype 2 and
        // query of 5.
        SCOPED_TRACE(testing::Message() << "stype " << std::wstring(c.stype).size() << " query of "
                                        << std::wstring(c.query).size());
        channel_info channel;
        channel.stype = c.stype;
        channel.args = c.args;
        const SuggestionRequest r = ChooseSuggestionRequest(c.query, channel);
        EXPECT_EQ(r.className, c.className);
        // Nothing is asked, so path, arguments and tag have no meaning for this row.
        if (r.className.empty()) continue;
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.arguments, c.arguments);
        EXPECT_EQ(r.tag, c.tag);
    }
}

// Covers the fields the table leaves out: the template, the host key and which credential the
// request needs. One channel is reused and only the named fields change, so args is empty for
// weather and stock and stays "trans-en" from the translation part onwards.
TEST(SuggestionDispatch, TemplatesAndSecretsByService) {
    channel_info channel;
    channel.stype = L"w";
    EXPECT_EQ(ChooseSuggestionRequest(L"beijing", channel).templateText, L"city=%1");
    // A blank city switches the template from city to cityip. The table above shows that the
    // request still carries one argument, an empty string, to put in place of %1.
    EXPECT_EQ(ChooseSuggestionRequest(L" ", channel).templateText, L"cityip=%1");
    EXPECT_TRUE(ChooseSuggestionRequest(L"x", channel).usesServiceKey);
    channel.stype = L"k";
    EXPECT_EQ(ChooseSuggestionRequest(L"600000", channel).templateText, L"stockid=%1&list=1");
    // A code of blanks asks nothing.
    EXPECT_TRUE(ChooseSuggestionRequest(L"  ", channel).arguments.empty());
    channel.stype = L"tl";
    channel.args = L"trans-en";
    const SuggestionRequest translation = ChooseSuggestionRequest(L"x", channel);
    // Translation needs the client id and not the service key, the reverse of what weather asks
    // for above.
    EXPECT_TRUE(translation.usesClientId);
    EXPECT_FALSE(translation.usesServiceKey);
    EXPECT_EQ(translation.hostKey, L"TRANSLATE_HOST");
    channel.stype = L"q";
    // The channel still has args "trans-en" here, and "q" gives the web search request regardless.
    const SuggestionRequest web = ChooseSuggestionRequest(L"x", channel);
    EXPECT_EQ(web.templateText, L"wd=%1&p=3&cb=window.bdsug.sug");
    EXPECT_EQ(web.hostKey, L"SUGGEST_BAIDU_HOST");
}

}  // namespace
