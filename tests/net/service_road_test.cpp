// Typing into the box with each kind of channel: the query handler picks the
// service, the request waits out the pause, asks the loopback peer, and the rows
// reach the box as it receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <json/writer.h>

#include "core/app.h"
#include "core/factory.h"
#include "core/row_key.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/search_api_comm.h"
#include "platform/http/winhttp.h"
#include "platform/toolkit/markup_text.h"
#include "platform/win32/clock.h"
#include "platform/win32/windows.h"
#include "query/query_handler.h"
#include "tests/net/net_env.h"

namespace {

using net_test::NetWorld;
using net_test::NetWorldOptions;
using net_test::Received;

// Comes back as the client_id in the translation targets below, which shows that the configured
// value is used.
constexpr wchar_t kClientId[] = L"ConfiguredClient00000001";
constexpr wchar_t kServiceKey[] = L"00112233445566778899aabbccddeeff";

// Builds the JSON object of one channel. The pieces are pasted in without escaping, so an argument
// with a quote or a backslash would break the list it goes into. The prompt serves as the name as
// well.
std::wstring Channel(const wchar_t* id, const wchar_t* prompt, const wchar_t* cls, const wchar_t* args,
                     const wchar_t* stype) {
    return std::wstring(L"{\"id\": \"") + id + L"\", \"prompt\": \"" + prompt + L"\", \"name\": \"" + prompt +
           L"\", \"class\": \"" + cls + L"\", \"api\": \"http://s.example/?q=%1\", \"args\": \"" + args +
           L"\", \"flag\": \"1\", \"stype\": \"" + stype + L"\"}";
}

// Settings for a world with nine channels, told apart in the tests by the keyword typed first,
// such as "tb" or "fy". The service hosts are written as {peer}, and the tests find the resulting
// requests at the world's own loopback peer.
NetWorldOptions ServiceOptions() {
    NetWorldOptions options;
    options.queryRoad = true;
    const std::wstring channels[] = {
        Channel(L"WS_1", L"tb", L"Taobao", L"-charset=utf8", L"c"),
        Channel(L"WS_2", L"bd", L"Baidu", L"-charset=utf8", L"q"),
        Channel(L"WS_3", L"zh", L"Zhihu", L"-charset=utf8", L"z"),
        Channel(L"WS_4", L"yy", L"WebCustom", L"-charset=utf8", L"m"),
        Channel(L"WS_5", L"fy", L"WebCustom", L"trans-en", L"tl"),
        Channel(L"WS_6", L"ry", L"WebCustom", L"trans-jp", L"tl"),
        Channel(L"WS_7", L"tq", L"WebCustom", L"weather", L"w"),
        Channel(L"WS_8", L"gp", L"WebCustom", L"stock", L"k"),
        Channel(L"WS_9", L"xx", L"WebCustom", L"-charset=utf8", L"t"),
    };
    std::wstring items;
    // The separator goes before each item except the first, since JSON allows no stray comma. The
    // items must end up in the order of their ids.
    for (const std::wstring& c : channels) items += (items.empty() ? L"" : L", ") + c;
    // WS_2 is the current channel, so text without a keyword, like "foo", is asked at the same
    // path as "bd foo". A test that needs another host overwrites the setting after the world is
    // built.
    options.defaults = {
        {L"WEB_SHORT_DEFAULT", L"{\"items\" : [" + items + L"], \"seq\" : 9}"},
        {L"WEB_SHORT_CURRENT", L"WS_2"},
        {L"PUBLIC_ADDRESS_PAGE", L"{peer}/ic.asp"},
        {L"SUGGEST_TAOBAO_HOST", L"{peer}"},
        {L"SUGGEST_BAIDU_HOST", L"{peer}"},
        {L"SUGGEST_ZHIHU_HOST", L"{peer}"},
        {L"SUGGEST_MUSIC_HOST", L"{peer}"},
        {L"TRANSLATE_HOST", L"{peer}"},
        {L"TRANSLATE_CLIENT_ID", kClientId},
        {L"API_STORE_HOST", L"{peer}"},
        {L"API_STORE_KEY", kServiceKey},
    };
    return options;
}

// A world with the service channels, and the two steps the tests are made of: Type hands in a
// change of the text, Next pumps messages until the box has its answer. Answers are matched to
// changes by the stamp, which comes back as lParam.
class ServiceRoad : public ::testing::Test {
protected:
    ServiceRoad() : world(ServiceOptions()) {
        // Wide enough that no row is wrapped unless a test asks for it.
        win::MoveWindow(world.box().GetHWND(), 0, 0, 2000, 38, FALSE);
    }

    // One change of the box text, as the box hands it on.
    void Type(const wchar_t* text) {
        // The handler needs a list to fill, but these tests look at what reaches the box as
        // messages, so the list is dropped on return.
        ResultList rows;
        // The stamp is raised before the call, so after Type returns the member equals the stamp
        // of the latest change and can be compared with lParam directly.
        world.app().queryHandler->OnInputChanged(text, ++stamp, 0, &rows);
    }
    // The first result of kind message after the ones seen so far.
    Received Next(unsigned message) {
        // Kinds are counted separately, and messages are taken one at a time in order of arrival.
        // If two results came before the first call, that call returns the first and the next call
        // returns the second without waiting.
        const size_t seen = seen_[message];
        EXPECT_TRUE(world.PumpUntil([&] { return world.box().Of(message).size() > seen; }, 30000))
            << "no message " << message;
        std::vector<Received> all = world.box().Of(message);
        // The count goes up even after a time-out, so a message that arrives late is passed over
        // and not taken for the answer to the next change. The caller then gets an empty Received
        // along with the failed expectation.
        seen_[message] = seen + 1;
        return all.size() > seen ? all[seen] : Received();
    }
    static std::vector<std::wstring> Texts(const Received& r) {
        std::vector<std::wstring> texts;
        for (const ResultEntry& row : r.rows) texts.push_back(row.text);
        return texts;
    }

    NetWorld world;
    int stamp = 0;
    // How many messages of each kind Next has handed out. Kinds not asked for yet start at zero,
    // as operator[] creates them.
    std::map<unsigned, size_t> seen_;
};

// One text typed into the box, with the exact request it must cause and the rows it must bring.
struct SuggestionCase {
    const wchar_t* typed;
    const char* target;  // path and query as the peer received them
    std::vector<std::wstring> rows;
};

TEST_F(ServiceRoad, EachSuggestionServiceGivesItsRows) {
    // Each service has its own path and fixed parameters around the typed text. Chinese is sent as
    // percent-encoded UTF-8: 你 goes out as %E4%BD%A0.
    const SuggestionCase cases[] = {
        {L"tb apple", "/sug?code=utf-8&q=apple", {L"apple手机", L"apple 保护套"}},
        {L"bd foo", "/su?wd=foo&p=3&cb=window.bdsug.sug", {L"foo 教程", L"foo 中文"}},
        {L"foo", "/su?wd=foo&p=3&cb=window.bdsug.sug", {L"foo 教程", L"foo 中文"}},  // the current channel
        {L"zh foo", "/autocomplete?token=foo&max_matches=10&use_similar=0", {L"foo 是什么", L"foo 怎么样"}},
        {L"yy foo", "/info/suggestion?format=json&word=foo&version=2&from=0&callback=window.baidu.sug",
         {L"foo 之歌", L"foo \\\"live\\\""}},
        {L"zh 你好", "/autocomplete?token=%E4%BD%A0%E5%A5%BD&max_matches=10&use_similar=0",
         {L"你好 是什么", L"你好 怎么样"}},
    };
    // The peer numbers its requests from 1. The count is raised before it is used, so the first
    // case waits for and reads request 1.
    int requests = 0;
    for (const SuggestionCase& c : cases) {
        SCOPED_TRACE(c.target);
        Type(c.typed);
        Received r = Next(UM_SEARCH_RESULTS);
        ASSERT_TRUE(r.hadRows);
        // The stamp ties the rows to this change, so rows left over from an earlier case would be
        // noticed.
        EXPECT_EQ(r.lParam, stamp);
        EXPECT_EQ(Texts(r), c.rows);
        ASSERT_TRUE(world.peer().WaitForRequests(++requests));
        peers::RecordedRequest sent = world.peer().Request(requests);
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.target, c.target);
        // The service key belongs to the weather and stock requests and must not be sent to the
        // suggestion services.
        EXPECT_EQ(sent.headers.count("apikey"), 0u);
    }
    // Workers count their service as they go on; read under the counters' lock.
    auto counted = [&](const wchar_t* name) {
        std::lock_guard<std::mutex> guard(world.app().featureLock);
        // operator[] adds an entry of zero for a service not counted yet, so asking early changes
        // no total.
        return world.app().featureCounters[name];
    };
    // The rows can reach the box before the worker has counted, hence the wait. Its result is not
    // checked, because the two comparisons below fail with the actual numbers if it runs out. The
    // expected twos come from "bd foo" and "foo" for baidu, and from the two "zh" cases for zhihu.
    world.PumpUntil([&] { return counted(L"baidu") >= 2 && counted(L"zhihu") >= 2; });
    EXPECT_EQ(counted(L"baidu"), 2);
    EXPECT_EQ(counted(L"zhihu"), 2);
}

TEST_F(ServiceRoad, RecentInputsThatMatchComeFirst) {
    // Puts 教程 into the history under the same text the peer suggests for "foo". Two rows instead
    // of three show that the repeated one is merged.
    RowKeyFields earlier;
    earlier.a = L"foo 教程";
    world.app().recentInputs.Push(MakeRowKey(earlier));
    Type(L"bd foo");
    Received r = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(r.rows.size(), 2u);  // the history row took the place of the suggestion it repeats
    EXPECT_EQ(r.rows[0].text, L"foo 教程");
    // The flag is what tells a history row from a suggestion here, as both carry the same text.
    EXPECT_EQ(r.rows[0].firstFlag, 1);
    EXPECT_EQ(r.rows[1].text, L"foo 中文");
}

TEST_F(ServiceRoad, MarkupInASuggestionIsShownAsText) {
    // Four suggestions that each look like markup in a different way: a colour span, angle
    // brackets, a single tag, and a doubled brace, which is itself the escaped form of one brace.
    world.peer().Script(R"({"/su": {"body": "s:[\"{c #FF0000}red{/c}\",\"a<b>c\",\"{x 4000}\",\"{{\"]"}})");
    Type(L"bd x");
    Received r = Next(UM_SEARCH_RESULTS);
    // The suggestions as they read once the two layers of escaping, the script's and the answer's,
    // are taken off.
    const std::vector<std::wstring> raw = {L"{c #FF0000}red{/c}", L"a<b>c", L"{x 4000}", L"{{"};
    ASSERT_EQ(r.rows.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Parsing the row as the box does must give back the raw text and no spans. A suggestion
        // put in unescaped would lose its tags from the plain text and gain a span or a wrong
        // character.
        const dui::MarkupText drawn = dui::ParseMarkup(r.rows[i].text);
        EXPECT_EQ(drawn.plain, raw[i]);
        EXPECT_TRUE(drawn.spans.empty());
        // Running the row gives back the suggestion as it came.
        const std::wstring runs = r.rows[i].value.empty() ? RemoveRowMarkup(r.rows[i].text) : r.rows[i].value;
        // A row may carry a separate value to run. If it has none, what runs is its text with the
        // escaping removed, so both ways have to lead back to the raw suggestion.
        EXPECT_EQ(runs, raw[i]);
    }
}

TEST_F(ServiceRoad, TranslationsGiveOneRichRow) {
    // The lines field is the number of line ends in the text, so the "hello" row with its
    // phonetics, int. and n. lines counts 3. A null target leaves the request of that case
    // uncompared.
    struct Case {
        const wchar_t* typed;
        const char* target;
        std::wstring text;
        int lines;
    } cases[] = {
        {L"fy hello", "/public/2.0/translate/dict/simple?client_id=ConfiguredClient00000001&q=hello&from=en&to=zh",
         L" 英 {f 微软雅黑 14}[həˈləʊ]{/f} 美 {f 微软雅黑 14}[həˈloʊ]{/f} \nint. 喂, 哈喽\nn. 表示问候\n", 3},
        {L"fy good morning",
         "/public/2.0/bmt/translate?client_id=ConfiguredClient00000001&q=good+morning&from=en&to=zh", L" 早上好\n", 1},
        {L"fy 你好",
         "/public/2.0/translate/dict/simple?client_id=ConfiguredClient00000001&q=%E4%BD%A0%E5%A5%BD&from=zh&to=en",
         L" 拼音 {f 微软雅黑 14}[nǐ hǎo]{/f}\n hello, hi\n", 2},
        {L"ry こんにちは", nullptr, L" 你好\n", 1},
    };
    int requests = 0;
    // The query decides the service and the direction. A single word goes to the dictionary, words
    // with a blank between them go to the full translation, and Chinese text turns en to zh into
    // zh to en.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << requests);
        Type(c.typed);
        // Translations arrive as UM_RESULT_TEXT and not as UM_SEARCH_RESULTS, so waiting for the
        // latter would time out.
        Received r = Next(UM_RESULT_TEXT);
        EXPECT_EQ(r.lParam, stamp);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0].text, c.text);
        // The second flag carries the number of lines in the row.
        EXPECT_EQ(r.rows[0].secondFlag, c.lines);
        ASSERT_TRUE(world.peer().WaitForRequests(++requests));
        if (c.target) {
            EXPECT_EQ(world.peer().Request(requests).target, c.target);
        }
    }
}

TEST_F(ServiceRoad, OnlyOneDictionaryPhoneticStillClosesItsSpan) {
    // The answers in the list are used up in order, one per request: the first has only ph_en, the
    // second only ph_am, and the latter contains a brace that must not be read as markup.
    world.peer().Script(R"({"/public/2.0/translate/dict/simple": [
        {"body": "{\"errno\":0,\"data\":{\"symbols\":[{\"ph_en\":\"a\",\"ph_am\":\"\",\"parts\":[]}]}}"},
        {"body": "{\"errno\":0,\"data\":{\"symbols\":[{\"ph_en\":\"\",\"ph_am\":\"{b}\",\"parts\":[]}]}}"}]})");
    Type(L"fy one");
    Received british = Next(UM_RESULT_TEXT);
    ASSERT_EQ(british.rows.size(), 1u);
    EXPECT_EQ(british.rows[0].text, L" 英 {f 微软雅黑 14}[a]{/f} \n");
    Type(L"fy two");
    Received american = Next(UM_RESULT_TEXT);
    ASSERT_EQ(american.rows.size(), 1u);
    // The brace from the service is doubled to {{b}, while the font tags added around it stay real
    // markup.
    EXPECT_EQ(american.rows[0].text, L" 美 {f 微软雅黑 14}[{{b}]{/f} \n");
    for (const Received* r : {&british, &american}) {
        const dui::MarkupText drawn = dui::ParseMarkup(r->rows[0].text);
        // A span left open would run on to the end of the row. One span, followed by exactly a
        // blank and a line end, shows that it was closed right after the phonetic.
        ASSERT_EQ(drawn.spans.size(), 1u);  // the phonetic, in its font, and nothing after it
        EXPECT_EQ(drawn.spans[0].fontName.empty(), false);
        EXPECT_EQ(drawn.plain.substr(drawn.spans[0].end), L" \n");
    }
}

TEST_F(ServiceRoad, AChineseWordWithoutEntryIsTranslatedInFullWithTheSameStamp) {
    Type(L"fy 电脑");
    Received r = Next(UM_RESULT_TEXT);
    // The second request carries on with the stamp of the change that started the first. With a
    // new stamp the box could not match the answer to the text it shows.
    EXPECT_EQ(r.lParam, stamp);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].text, L" computer\n");
    ASSERT_TRUE(world.WaitForRequests(2));
    ASSERT_EQ(world.peer().RequestCount(), 2);
    const std::string dictionary = world.peer().Request(1).target, full = world.peer().Request(2).target;
    // A result of 0 from rfind with start 0 means that the target begins with this text. The
    // dictionary is asked first, and the full translation only after it had no entry.
    EXPECT_EQ(dictionary.rfind("/public/2.0/translate/dict/simple?", 0), 0u);
    // The second request uses the configured client id, not a built-in one.
    EXPECT_EQ(full, "/public/2.0/bmt/translate?client_id=ConfiguredClient00000001&q=%E7%94%B5%E8%84%91&from=zh&to=en");
    EXPECT_EQ(world.box().Of(UM_RESULT_TEXT).size(), 1u);  // the first answer sent nothing
}

// A box that stays up for weeks makes a request for every change of its text:
// each goes once its answer has been handled, or its pause was overtaken, so
// what the factory keeps does not grow with the typing. (Under the sanitizers
// this also shows that no answer reaches an object that went before it.)
TEST_F(ServiceRoad, EveryRequestGoesOnceItsAnswerWasHandled) {
    // Taken once the world is built, so whatever the world itself created is part of the number to
    // return to.
    const size_t kept = CountCreatedObjects();
    // Changes faster than the pause: only the last one asks.
    for (int i = 0; i < 20; ++i) Type((L"bd fast" + std::to_wstring(i)).c_str());
    Next(UM_SEARCH_RESULTS);
    // Changes that each wait for their rows, of every kind of answer.
    for (const wchar_t* typed : {L"bd foo", L"tb apple", L"zh foo", L"yy foo", L"tq beijing", L"gp 600000"}) {
        // Waiting for the rows before typing again keeps a change from overtaking the one before
        // it, so each of the six texts really makes its request.
        Type(typed);
        Next(UM_SEARCH_RESULTS);
    }
    // A translation whose answer makes a further request.
    Type(L"fy 电脑");
    Next(UM_RESULT_TEXT);
    // Requests to the maker's server, one of them waited for.
    std::wstring user = L"u", digest = L"d";
    // The array holds the addresses of user and digest, which therefore live to the end of the
    // test.
    world.Send(L"LoginComm", {&user, &digest});
    // This parameter is the number 1 itself in the place of a pointer and must not be followed.
    world.Send(L"SettingComm", {reinterpret_cast<void*>(1)}, true);
    // The request count keeps the wait from ending before the last requests have gone out. One for
    // the fast changes, six for the single ones and two for 电脑 make nine, so ten also needs a
    // request to the maker's server. The objects go shortly after their answers are handled, hence
    // a wait and not a plain comparison.
    ASSERT_TRUE(world.PumpUntil([&] { return world.peer().RequestCount() >= 10 && CountCreatedObjects() == kept; }))
        << world.peer().RequestCount() << " requests, " << CountCreatedObjects() - kept << " objects left";
}

TEST_F(ServiceRoad, TranslationsOfRawAndEscapedChineseReadAlike) {
    // The service may send Chinese as it is or as escapes; both are the same text.
    world.peer().Script(R"({"/public/2.0/bmt/translate": [
        {"body": "{\"trans_result\":[{\"dst\":\"早上好\"}]}"},
        {"body": "{\"trans_result\":[{\"dst\":\"\\u65e9\\u4e0a\\u597d\"}]}"}]})");
    // Both texts contain a blank and so go to the full translation, where the first takes the raw
    // answer and the second the escaped one.
    Type(L"fy good day");
    EXPECT_EQ(Texts(Next(UM_RESULT_TEXT)), std::vector<std::wstring>{L" 早上好\n"});
    Type(L"fy good night");
    EXPECT_EQ(Texts(Next(UM_RESULT_TEXT)), std::vector<std::wstring>{L" 早上好\n"});
}

TEST_F(ServiceRoad, RowsAreWrappedToTheBoxDownToItsMinimumWidth) {
    // Each path has a single answer here instead of a list, and it serves all three widths. The
    // long words have no blank to break at, which forces a break inside a word at the narrow
    // widths.
    world.peer().Script(R"({"/public/2.0/bmt/translate": {"body":
        "{\"trans_result\":[{\"dst\":\"An extraordinarily long sentence with incomprehensibilities\"}]}"},
        "/public/2.0/translate/dict/simple": {"body":
        "{\"errno\":0,\"data\":{\"symbols\":[{\"ph_zh\":\"nǐ hǎo\",\"parts\":[{\"part\":\"\",\"means\":[\"hello\",\"incomprehensibilities\",\"WWWMMMWWWMMMWWW\"]}]}]}}"}})");
    // From wide to narrow, so the same two texts are wrapped more tightly in each round.
    for (int width : {480, 200, 80}) {
        SCOPED_TRACE(testing::Message() << "box width " << width);
        // The width is set before typing, because the rows are wrapped on the way to the box.
        win::MoveWindow(world.box().GetHWND(), 0, 0, width, 38, FALSE);
        // A word with its meanings (hyphenated, indented) and a long full translation.
        for (const wchar_t* typed : {L"fy 你好", L"fy 一个 很长的句子"}) {
            Type(typed);
            Received r = Next(UM_RESULT_TEXT);
            ASSERT_EQ(r.rows.size(), 1u);
            const std::wstring& text = r.rows[0].text;
            // Every line of the row counted, none of the indent alone.
            EXPECT_EQ(r.rows[0].secondFlag, static_cast<int>(std::count(text.begin(), text.end(), L'\n')));
            // Two blanks are the indent of a continued line. Finding them alone between two line
            // ends would mean a break that left nothing for its line.
            EXPECT_EQ(text.find(L"\n  \n"), std::wstring::npos);
            std::wstring letters;
            // Blanks, line ends and hyphens are what wrapping may add, so they are taken out
            // before comparing. What is left must be the same at any width, which shows that no
            // letter was lost or doubled at a break.
            for (wchar_t c : dui::ParseMarkup(text).plain)
                if (c != L' ' && c != L'\n' && c != L'-') letters.push_back(c);
            // The keyword and its blank fill positions 0 to 2, so typed[3] is the first character
            // of the query and tells the two texts apart. For the sentence only its beginning is
            // compared.
            EXPECT_NE(letters.find(typed[3] == L'你' ? L"hello,incomprehensibilities,WWWMMMWWWMMMWWW" : L"Anextraordinarilylongsentencewith"),
                      std::wstring::npos);
            // At the narrowest width both texts must take at least three lines. The wider boxes
            // are not held to a number.
            if (width == 80) {
                EXPECT_GT(r.rows[0].secondFlag, 2) << WideToUtf8(text);
            }
        }
    }
}

TEST_F(ServiceRoad, WeatherShowsTheCityAndThreeDays) {
    Type(L"tq beijing");
    Received r = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(r.rows.size(), 1u);
    // A day with two different conditions joins them with 转, as in 晴转多云. The dates of the days are
    // shown without the year.
    EXPECT_EQ(r.rows[0].text,
              L"城市: beijing  时间: 2015-03-08 12:00\nPM2.5: 35  空气质量: 优  \n近日天气:\n"
              L"03-08  晴转多云  温度:-2~10  风力:3-4 北风\n03-09  多云  温度:0~12  风力:微风 南风\n"
              L"03-10  小雨转阴  温度:3~9  风力:4-5 东北风\n");
    // The city line, the air line, the heading and three days make six lines.
    EXPECT_EQ(r.rows[0].secondFlag, 6);
    ASSERT_TRUE(world.peer().WaitForRequests(1));
    peers::RecordedRequest sent = world.peer().Request(1);
    EXPECT_EQ(sent.target, "/heweather/weather/free?city=beijing");
    // The key travels in a header of its own and is not part of the target compared above.
    EXPECT_EQ(sent.headers["apikey"], WideToUtf8(kServiceKey));

    Type(L"tq nowhere");
    Received unknown = Next(UM_SEARCH_RESULTS);
    // An unknown city still brings a row list, only an empty one. That differs from a failure,
    // which would arrive as UM_SERVER_ERROR and leave the old list standing.
    EXPECT_TRUE(unknown.hadRows);
    EXPECT_TRUE(unknown.rows.empty());
}

TEST_F(ServiceRoad, WeatherWithoutACityLooksTheAddressUpOffTheUiThread) {
    // Nothing but blanks follows the keyword, so there is no city to ask for and the place has to
    // come from the public address.
    Type(L"tq    ");
    // The lookup waits up to five seconds for its answer: it is not made while typing.
    EXPECT_EQ(world.peer().RequestCount(), 0);
    Received r = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(r.rows.size(), 1u);
    // Only the start of the row is compared, since 本机 in place of a city name is what this case is
    // about.
    EXPECT_EQ(r.rows[0].text.rfind(L"城市: 本机", 0), 0u);
    ASSERT_TRUE(world.WaitForRequests(2));
    ASSERT_EQ(world.peer().RequestCount(), 2);
    // The order matters: the address page is asked first, because the weather request is built
    // with the address and names it as cityip instead of city.
    EXPECT_EQ(world.peer().Request(1).target.rfind("/ic.asp", 0), 0u);
    EXPECT_EQ(world.peer().Request(2).target, "/heweather/weather/free?cityip=127.0.0.1");
}

TEST_F(ServiceRoad, ThePublicAddressIsLookedUpOnlyOverHttpsOrLoopback) {
    // An outside host over plain http, set after the world is built and before the lookup reads
    // it.
    world.app().settings->SetString(L"PUBLIC_ADDRESS_PAGE", L"http://ip.example.com/ic.asp");
    Type(L"tq    ");
    // No particular message is expected, so the test waits until the work is finished before it
    // looks at the requests.
    ASSERT_TRUE(world.WaitForAnswersHandled());
    // Other requests are allowed here, and only the address page must not be among them. The loop
    // starts at 1, as the peer numbers its requests from there.
    for (int i = 1; i <= world.peer().RequestCount(); ++i)
        EXPECT_NE(world.peer().Request(i).target.rfind("/ic.asp", 0), 0u);
    EXPECT_NE(world.LogText().find("public-address page is neither https nor local: http://ip.example.com/ic.asp"),
              std::string::npos);
}

TEST_F(ServiceRoad, AWeatherDateWithoutYearStaysWhole) {
    world.peer().Script(R"({"/heweather/weather/free": {"body":
        "{\"s\":[{\"status\":\"ok\",\"basic\":{\"city\":\"c\"},\"daily_forecast\":[{\"date\":\"3-8\",\"cond\":{\"txt_d\":\"晴\",\"txt_n\":\"晴\"}}]}]}"}})");
    Type(L"tq c");
    Received r = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(r.rows.size(), 1u);
    // The line end in front shows that nothing was cut from or left before "3-8". The forecast has
    // no temperatures or wind, so their labels stay with empty values, and the equal day and night
    // conditions are shown once.
    EXPECT_NE(r.rows[0].text.find(L"\n3-8  晴  温度:~  风力: \n"), std::wstring::npos);
    // The three lines above the forecast and one day make four.
    EXPECT_EQ(r.rows[0].secondFlag, 4);
}

TEST_F(ServiceRoad, StockQuotesAreColouredByTheirMarket) {
    Type(L"gp 600000");
    Received mainland = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(mainland.rows.size(), 1u);
    // Prices are coloured by comparison with the previous close of 10.00: on this market higher
    // ones are #FF5454 and lower ones #00B700. The change is 10.50 - 10.00 = +0.50, and 0.50 /
    // 10.00 gives +5.00%.
    EXPECT_EQ(mainland.rows[0].text,
              L"股票sh600000     更新时间: 03-06 15:03:06\n"
              L"当前价: {c #FF5454}10.50 ↑ +0.50 ( +5.00% ) {/c}\n"
              L"昨收价: 10.00     今开价: {c #FF5454}10.10{/c}\n"
              L"最高价: {c #FF5454}10.60   {/c}  最低价: {c #00B700}9.90{/c}\n"
              L"成交量: 123456股  \n");
    EXPECT_EQ(mainland.rows[0].secondFlag, 5);
    Type(L"gp aapl");
    Received us = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(us.rows.size(), 1u);
    // The same prices with the two colours swapped, as is the custom on the US market. This row
    // also has the price-earnings ratio and the market value, which adds a sixth line.
    EXPECT_EQ(us.rows[0].text,
              L"股票aapl     更新时间: 03-06 15:03:06\n"
              L"当前价: {c #00B700}10.50 ↑ +0.50 ( +5.00% ) {/c}\n"
              L"昨收价: 10.00     今开价: {c #00B700}10.10{/c}\n"
              L"最高价: {c #00B700}10.60   {/c}  最低价: {c #FF5454}9.90{/c}\n"
              L"成交量: 98765股  市盈率: 15.50\n市值: 700.00万美元\n");
    EXPECT_EQ(us.rows[0].secondFlag, 6);
    Type(L"gp 00700");
    Received hongKong = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(hongKong.rows.size(), 1u);
    EXPECT_NE(hongKong.rows[0].text.find(L"成交量: 7654321股  \n"), std::wstring::npos);
    ASSERT_TRUE(world.peer().WaitForRequests(3));
    // The form of the code picks the market: six digits starting with 6 get the prefix sh, letters
    // go to usastock, and the five digits of 00700 go to hkstock as they are.
    EXPECT_EQ(world.peer().Request(1).target, "/apistore/stockservice/stock?stockid=sh600000&list=1");
    EXPECT_EQ(world.peer().Request(2).target, "/apistore/stockservice/usastock?stockid=aapl&list=1");
    EXPECT_EQ(world.peer().Request(3).target, "/apistore/stockservice/hkstock?stockid=00700&list=1");
    EXPECT_EQ(world.peer().Request(3).headers["apikey"], WideToUtf8(kServiceKey));
}

TEST_F(ServiceRoad, AStockCloseOfZeroAndAMissingDate) {
    // Three answers used in turn: a close of zero with a brace in the name, a list whose second
    // item has an empty date, and a good one to show that the service goes on afterwards.
    world.peer().Script(R"({"/apistore/stockservice/stock": [
        {"body": "{\"errNum\":0,\"retData\":{\"stockinfo\":[{\"name\":\"{b}n\",\"date\":\"2015-03-06\",\"time\":\"t\",\"closingPrice\":\"0\",\"currentPrice\":\"1.5\"}]}}"},
        {"body": "{\"errNum\":0,\"retData\":{\"stockinfo\":[{\"name\":\"n\",\"date\":\"2015-03-06\"},{\"name\":\"m\",\"date\":\"\"}]}}"},
        {"body": "{\"errNum\":0,\"retData\":{\"stockinfo\":[{\"name\":\"n\",\"date\":\"2015-03-06\"}]}}"}]})");
    Type(L"gp 600001");
    Received zero = Next(UM_SEARCH_RESULTS);
    ASSERT_EQ(zero.rows.size(), 1u);
    // The change is still 1.50 - 0 = +1.50, but a percentage of a zero close would mean dividing
    // by zero, so 0.00% is shown without a sign.
    EXPECT_NE(zero.rows[0].text.find(L"1.50 ↑ +1.50 ( 0.00% ) "), std::wstring::npos);
    EXPECT_EQ(zero.rows[0].text.rfind(L"{{b}n     ", 0), 0u);  // the name is text, the colours stay spans
    EXPECT_EQ(dui::ParseMarkup(zero.rows[0].text).plain.rfind(L"{b}n", 0), 0u);
    Type(L"gp 600002");  // an item without a date drops the whole answer
    // The dropped answer sends no rows to wait for. The test first waits for the request to
    // arrive, then for its answer to be handled, and only then can an unchanged count of rows mean
    // anything.
    ASSERT_TRUE(world.PumpUntil([&] { return world.peer().RequestCount() == 2; }));
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_EQ(world.box().Of(UM_SEARCH_RESULTS).size(), 1u);
    Type(L"gp 600003");
    Received after = Next(UM_SEARCH_RESULTS);
    // The stamp shows that these rows belong to the third change and are not a late result of the
    // second.
    EXPECT_EQ(after.lParam, stamp);
    EXPECT_EQ(after.rows.size(), 1u);
}

TEST_F(ServiceRoad, OtherStypesAndEmptyQueriesAskNothing) {
    Type(L"xx foo");  // stype "t"
    Type(L"bd ");     // a keyword and its blank: the list is hidden
    ASSERT_TRUE(world.WaitForAnswersHandled());
    // Two changes, one message: the one that hides the list. Its wParam of 0 means that no rows
    // come with it.
    const std::vector<Received> results = world.box().Of(UM_SEARCH_RESULTS);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wParam, 0u);
    EXPECT_EQ(world.peer().RequestCount(), 0);
}

TEST_F(ServiceRoad, ServicesAreAskedOnlyOverHttpsOrLoopback) {
    // An outside host over plain http. The setting is changed in the running world and must be
    // checked when the request is made.
    world.app().settings->SetString(L"SUGGEST_BAIDU_HOST", L"http://suggestion.example.com");
    Type(L"bd foo");
    ASSERT_TRUE(world.WaitForAnswersHandled());
    EXPECT_EQ(world.peer().RequestCount(), 0);
    // The peer would not see a request sent to that other host, so this log line is what shows
    // that the request was refused.
    EXPECT_NE(world.LogText().find("neither https nor local: http://suggestion.example.com/su"), std::string::npos);
}

// An answer scripted for the peer, the text that asks for it, and the one message the box must get
// as a result.
struct FaultCase {
    const char* script;
    const wchar_t* typed;
    unsigned message;   // what the box receives
    bool rows;          // ... with a row list that is not empty
};

TEST_F(ServiceRoad, ScriptedFaultsGiveNoRowsAndNoCrash) {
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 2000, 2000});  // the silent peer times out soon
    // The table separates two outcomes. An answer that does not parse or reports an error is a
    // failure and gives UM_SERVER_ERROR. One that parses but has the wrong shape, like a map where
    // a list belongs, is a valid answer with nothing usable in it and gives a result, mostly
    // without rows.
    const FaultCase cases[] = {
        {R"({"/su": {"fault": "silence"}})", L"bd a", UM_SERVER_ERROR, false},
        {R"({"/su": {"fault": "huge", "size": 1100000}})", L"bd b", UM_SERVER_ERROR, false},
        // Past what the transport takes: a failure, so the box keeps its last list.
        {R"({"/su": {"fault": "huge", "size": 4194305}})", L"bd p", UM_SERVER_ERROR, false},
        {R"({"/su": {"fault": "slow", "delay_ms": 5, "chunk": 8, "body": "s:[\"slow one\"]"}})", L"bd c",
         UM_SEARCH_RESULTS, true},
        {R"({"/su": {"status": 500, "body": "<html>busy</html>"}})", L"bd d", UM_SERVER_ERROR, false},
        // An answer cut off yet delivered whole is no list either.
        {R"({"/sug": {"body": "{\"result\": [[1"}})", L"tb e", UM_SERVER_ERROR, false},
        {R"({"/sug": {"body": "{\"result\": {\"a\": [\"x\"]}}"}})", L"tb f", UM_SEARCH_RESULTS, false},
        {R"({"/public/2.0/translate/dict/simple": {"status": 500, "body": "<html>x</html>"}})", L"fy g",
         UM_SERVER_ERROR, false},
        {R"({"/public/2.0/translate/dict/simple": {"body": "{\"errno\": 52003, \"errmsg\": \"unauthorized\"}"}})",
         L"fy h", UM_SERVER_ERROR, false},
        {R"({"/public/2.0/bmt/translate": {"body": "{\"trans_result\": \"x\"}"}})", L"fy i j", UM_RESULT_TEXT, false},
        {R"({"/public/2.0/bmt/translate": {"body": "{\"trans_result\": [{\"dst\": [1]}, 5]}"}})", L"fy k l",
         UM_RESULT_TEXT, true},
        // No answer at all: a failure, not an empty list.
        {R"({"/heweather/weather/free": {"body": "not json"}})", L"tq m", UM_SERVER_ERROR, false},
        {R"({"/heweather/weather/free": {"body": "{\"errNum\": 1, \"errMsg\": \"bad\"}"}})", L"tq n",
         UM_SERVER_ERROR, false},
        {R"({"/heweather/weather/free": {"body": "{\"a\": [{\"basic\": 5, \"daily_forecast\": {\"x\": 1}}]}"}})",
         L"tq o", UM_SEARCH_RESULTS, true},
        {R"({"/apistore/stockservice/stock": {"body": "{\"retData\": {\"stockinfo\": \"x\"}}"}})", L"gp 600004",
         UM_SEARCH_RESULTS, false},
        {R"({"/apistore/stockservice/stock": {"body": "[1, 2]"}})", L"gp 600005", UM_SEARCH_RESULTS, false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.script);
        world.peer().Script(c.script);
        // The box keeps its messages over all cases, so those of this case are the ones from this
        // index on.
        const size_t before = world.box().All().size();
        Type(c.typed);
        // The wait must outlast the silent peer, whose time-outs are set to two seconds above, and
        // the slow one, which sends eight bytes at a time.
        ASSERT_TRUE(world.WaitForAnswersHandled(30000));
        const std::vector<Received> all = world.box().All();
        std::vector<Received> got(all.begin() + static_cast<long>(before), all.end());
        std::vector<Received> answers;
        // Messages of other kinds may reach the box as well and do not count as answers.
        for (const Received& r : got)
            if (r.message == UM_SERVER_ERROR || r.message == UM_SEARCH_RESULTS || r.message == UM_RESULT_TEXT)
                answers.push_back(r);
        if (c.message == 0) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        // Exactly one answer is allowed per change: a failure must not be followed by an empty
        // list, which would wipe the rows shown.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].message, c.message);
        EXPECT_EQ(!answers[0].rows.empty(), c.rows);
    }
    EXPECT_NE(world.LogText().find("bytes, dropped"), std::string::npos);
}

// An error page, however much it looks like a list, and an answer too large for a
// web service are failures alike: the server's failure is reported, and the box
// keeps the list it shows.
TEST_F(ServiceRoad, ErrorPagesAndOversizedAnswersKeepTheLastList) {
    // A raw string, so the backslashes before the quotes stay. They are needed because the text is
    // pasted into a JSON string below.
    const std::string listLike = R"(window.bdsug.sug({q:\"x\",p:false,s:[\"from an error page\"]});)";
    // Two error pages and two oversized answers. 2097152 bytes are 2 MiB and 5242880 are 5 MiB, so
    // one lies below and one above the 4 MiB that the transport takes, and both must end the same
    // way.
    const std::string scripts[] = {
        R"({"/su": {"status": 500, "body": ")" + listLike + R"("}})",
        R"({"/su": {"status": 404, "body": ")" + listLike + R"("}})",
        R"({"/su": {"fault": "huge", "size": 2097152}})",
        R"({"/su": {"fault": "huge", "size": 5242880}})",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        world.peer().Script(script);
        const size_t rowsBefore = world.box().Of(UM_SEARCH_RESULTS).size();
        Type(L"bd x");
        const Received error = Next(UM_SERVER_ERROR);
        EXPECT_EQ(NarrowToWide(error.text), L"服务器错误");
        // Rows sent after the error would be missed if they were counted right away, so the
        // request has to be finished first.
        ASSERT_TRUE(world.WaitForAnswersHandled(30000));
        EXPECT_EQ(world.box().Of(UM_SEARCH_RESULTS).size(), rowsBefore);
    }
}

// A peer that breaks its answer in any way the wire allows: whatever part of a
// list came, the box keeps the list it shows, is told of the failure, and the
// log says which answer failed.
TEST_F(ServiceRoad, AnswersThatDoNotArriveWholeKeepTheLastList) {
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{2000, 500, 500});  // the exchange ends after 3 s
    // A whole answer comes first, so there is a list on show that the broken ones could replace.
    world.peer().Script(R"({"/su": {"body": "s:[\"kept one\",\"kept two\"]"}})");
    Type(L"bd kept");
    ASSERT_EQ(Texts(Next(UM_SEARCH_RESULTS)), (std::vector<std::wstring>{L"kept one", L"kept two"}));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    // One broken answer, written out byte for byte from the status line on.
    struct Case {
        const char* name;
        const char* path;
        // In "cut short" the header promises 60 bytes and 26 follow, which is the size the log
        // must name at the end. In "no last chunk" the size 18 is hexadecimal and matches the 24
        // bytes of its chunk, so only the closing chunk is lacking.
        std::string raw;
        // Handed to the peer as delay_ms. At 50 ms the 100000 bytes announced by that case cannot
        // arrive before the exchange ends.
        int dripMs;
        const wchar_t* typed;
        const wchar_t* shown;  // what the box is told
        // Stays null for cases that leave it out, and the check for their own log line is then
        // skipped.
        const char* logged = nullptr;  // a line the log holds for it
    } cases[] = {
        {"cut short", "/su", head + "Content-Length: 60\r\n\r\ns:[\"cut one\",\"cut two\"]}!!", 0, L"bd c1",
         L"连接错误"},
        {"a length past any count", "/su", head + "Content-Length: 10000000000000000000000\r\n\r\ns:[\"clover one\"]",
         0, L"bd c2", L"服务器错误", "Answer broken before its body (error 12152), dropped: 127.0.0.1/su"},
        {"two lengths", "/su", head + "Content-Length: 15\r\nContent-Length: 9\r\n\r\ns:[\"two one\"]", 0, L"bd c3",
         L"服务器错误", "Answer broken before its body (error 12152), dropped: 127.0.0.1/su"},
        {"no last chunk", "/su",
         head + "Transfer-Encoding: chunked\r\n\r\n18\r\ns:[\"chunkcut one\",\"two\"]\r\n", 0, L"bd c4", L"连接错误"},
        {"chunk size zz", "/su", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\ns:[\"zz one\"]\r\n0\r\n\r\n", 0,
         L"bd c5", L"连接错误"},
        {"dripping at the limit", "/su", head + "Content-Length: 100000\r\n\r\ns:[\"drip one\"", 50, L"bd c6",
         L"连接超时"},
        {"a coding nobody asked for", "/su",
         head + "Content-Encoding: gzip\r\nContent-Length: 14\r\n\r\n\x1f\x8b\x08\x00s:[\"gz one\"]", 0, L"bd c7",
         L"服务器错误", "Answer broken before its body (error 12152), dropped: 127.0.0.1/su"},
        {"a header line of 300 kB", "/su", head + "X-Long: " + std::string(300000, 'h') + "\r\n\r\ns:[\"long\"]", 0,
         L"bd c8", L"服务器应答头过长"},
        {"translation cut off", "/public/2.0/bmt/translate",
         head + "Content-Length: 80\r\n\r\n{\"trans_result\": [{\"src\": \"good\", \"dst\": \"好", 0, L"fy good morning",
         L"连接错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value answer;
        answer["fault"] = "raw";
        std::string hex;
        // Each byte becomes two digits, the high half first, so H (0x48) gives "48". The loop
        // variable must be unsigned, as bytes of 0x80 and above would otherwise turn into a
        // negative index.
        for (unsigned char byte : c.raw) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
        // Sent as hex because a JSON string is no place for arbitrary bytes, such as the start of
        // the gzip case or a character cut in the middle.
        answer["raw_hex"] = hex;
        answer["delay_ms"] = c.dripMs;
        Json::Value script;
        script[c.path] = answer;
        Json::StreamWriterBuilder writer;
        world.peer().Script(Json::writeString(writer, script));
        const size_t rowsBefore = world.box().Of(UM_SEARCH_RESULTS).size();
        const size_t textsBefore = world.box().Of(UM_RESULT_TEXT).size();
        // Several cases expect the same log line. Searching from this position keeps the line of
        // an earlier case from passing for this one.
        const size_t logBefore = world.LogText().size();
        Type(c.typed);
        const Received error = Next(UM_SERVER_ERROR);
        EXPECT_EQ(NarrowToWide(error.text), c.shown);
        ASSERT_TRUE(world.WaitForAnswersHandled(30000));
        // Rows and texts are both compared because the translation case would answer with a text,
        // the others with rows.
        EXPECT_EQ(world.box().Of(UM_SEARCH_RESULTS).size(), rowsBefore);
        EXPECT_EQ(world.box().Of(UM_RESULT_TEXT).size(), textsBefore);
        EXPECT_NE(world.LogText().find("local Error because:" + WideToNarrow(c.shown)), std::string::npos);
        if (c.logged) {
            EXPECT_NE(world.LogText().find(c.logged, logBefore), std::string::npos) << world.LogText();
        }
    }
    // Whatever part of a body came before the failure is named with its size.
    EXPECT_NE(world.LogText().find("Answer not received whole (error 12030 after 26 bytes), dropped: 127.0.0.1/su"),
              std::string::npos)
        << world.LogText();
}

// A whole answer is read to its end, a NUL byte in it included; one that is not
// a list is a failed answer, which leaves the list shown.
TEST_F(ServiceRoad, AnAnswerIsReadToItsEndAndOneThatIsNoListKeepsTheLastList) {
    // s:["before\0after","second"]
    world.peer().Script(R"({"/su": {"body_hex": "733a5b226265666f7265006166746572222c227365636f6e64225d"}})");
    Type(L"bd n");
    const Received rows = Next(UM_SEARCH_RESULTS);
    // A reader that stopped at the NUL would not get to the second entry, so two rows show that
    // the answer was read past it.
    ASSERT_EQ(rows.rows.size(), 2u);
    // Only the part before the NUL is compared. How the NUL itself is shown is left open.
    EXPECT_EQ(rows.rows[0].text.substr(0, 6), L"before");
    EXPECT_EQ(rows.rows[1].text, L"second");
    // Goes together with the typed texts by index, so the two arrays and the 3 in the loop must
    // change together. The last script is for /autocomplete and needs the "zh" keyword to be
    // asked.
    const char* scripts[] = {
        R"({"/su": {"body": "s:[\"unterminated"}})",
        // a gzip body nobody asked for, sent as if it were text
        R"({"/su": {"body_hex": "1f8b0800000000000003cb48cdc9c95728cf2fca490100"}})",
        R"({"/autocomplete": {"body": "[[\"question\", \"cut"}})",
    };
    const wchar_t* typed[] = {L"bd u", L"bd g", L"zh q"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(scripts[i]);
        world.peer().Script(scripts[i]);
        const size_t rowsBefore = world.box().Of(UM_SEARCH_RESULTS).size();
        Type(typed[i]);
        EXPECT_EQ(NarrowToWide(Next(UM_SERVER_ERROR).text), L"服务器错误");
        ASSERT_TRUE(world.WaitForAnswersHandled(30000));
        EXPECT_EQ(world.box().Of(UM_SEARCH_RESULTS).size(), rowsBefore);
    }
    EXPECT_NE(world.LogText().find("an answer that does not parse, dropped"), std::string::npos);
}

// After a good answer, one that does not parse is a failed answer for every
// service: the result shown stays, the box is told, and the log says why.
TEST_F(ServiceRoad, AServiceAnswerThatDoesNotParseKeepsTheLastResult) {
    // A service with the text that asks it, the kind of message its good answers arrive as, and
    // the log line that names it when its answer does not parse.
    struct Case {
        const char* service;
        const wchar_t* typed;
        unsigned message;
        const char* path;
        const char* logged;
    } cases[] = {
        {"translation", L"fy good morning", UM_RESULT_TEXT, "/public/2.0/bmt/translate",
         "Translate api sending local Error because: an answer that does not parse, dropped"},
        {"weather", L"tq beijing", UM_SEARCH_RESULTS, "/heweather/weather/free",
         "Weather api sending local Error because: an answer that does not parse, dropped"},
        {"stocks", L"gp 600000", UM_SEARCH_RESULTS, "/apistore/stockservice/stock",
         "stock api sending local Error because: an answer that does not parse, dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        // An empty script takes back the previous case's answers, so the first request of each
        // case gets a good one.
        world.peer().Script("{}");
        Type(c.typed);
        const Received good = Next(c.message);
        // Without a result on show there would be nothing to keep, so the case ends here if the
        // good answer brought no rows.
        ASSERT_FALSE(good.rows.empty());
        ASSERT_TRUE(world.WaitForAnswersHandled(30000));
        // Counted after the first request is completely handled, so that any later increase can
        // only come from the broken answer.
        const size_t before = world.box().Of(c.message).size();
        const size_t logBefore = world.LogText().size();
        // The raw part closes the quote of the path and leaves the list in the body without its
        // end, while the script around it stays valid JSON.
        world.peer().Script(std::string("{\"") + c.path + R"(": {"body": "s:[\"unterminated"}})");
        // The same text as before, but with a new stamp, so it counts as a new change and asks
        // again.
        Type(c.typed);
        EXPECT_EQ(NarrowToWide(Next(UM_SERVER_ERROR).text), L"服务器错误");
        ASSERT_TRUE(world.WaitForAnswersHandled(30000));
        EXPECT_EQ(world.box().Of(c.message).size(), before);
        EXPECT_NE(world.LogText().find(c.logged, logBefore), std::string::npos) << world.LogText();
    }
}

TEST(ServiceDebounce, ThreeChangesWithinThePauseSendOneRequestAndCountOnce) {
    // Declared before the world and therefore destroyed after it, so the clock is still there for
    // workers that wait on it while the world shuts down.
    win::ScopedManualClock clock;
    NetWorld world(ServiceOptions());
    ResultList rows;
    // The counter is static and shared with the tests that ran before, so only the difference
    // means anything.
    const unsigned before = SearchAPIComm::requestCounter.load();
    int stamp = 0;
    for (const wchar_t* text : {L"bd a", L"bd ab", L"bd abc"}) world.app().queryHandler->OnInputChanged(text, ++stamp, 0, &rows);
    // Each change took its number when it was made, not when its worker ran.
    EXPECT_EQ(SearchAPIComm::requestCounter.load(), before + 3);
    // All three workers must be in their pause before the clock moves. One that began to wait
    // after the jump would have its whole pause still ahead and never wake.
    ASSERT_TRUE(clock->WaitForWaiters(3));
    EXPECT_EQ(world.peer().RequestCount(), 0);
    // All three pauses end together. Each worker then finds out whether a newer number was given
    // out meanwhile, and only the third goes on to ask.
    clock->Advance(kDebounceMs);
    ASSERT_TRUE(world.PumpUntil([&] { return !world.box().Of(UM_SEARCH_RESULTS).empty(); }, 30000));
    ASSERT_TRUE(world.WaitForAnswersHandled(30000));
    ASSERT_EQ(world.peer().RequestCount(), 1);
    EXPECT_EQ(world.peer().Request(1).target, "/su?wd=abc&p=3&cb=window.bdsug.sug");
    EXPECT_EQ(world.box().Of(UM_SEARCH_RESULTS).size(), 1u);
    // The rows carry the stamp of the third change, the one whose text was asked for.
    EXPECT_EQ(world.box().Of(UM_SEARCH_RESULTS)[0].lParam, 3);
    // An overtaken change is not counted as a use of the service. The counter is read without its
    // lock, as the workers' answers have been handled by now.
    EXPECT_EQ(world.app().featureCounters[L"baidu"], 1);
}

TEST(ServiceCounting, CountsFromWorkersAndTheUiThreadAddUp) {
    NetWorld world;
    constexpr int kThreads = 4, kCounts = 5000;
    std::vector<std::thread> workers;
    // Threads with an odd number count "weather" and the others "stock0" to "stock49", since the +
    // binds tighter than the ?: operator. This mixes updates of one shared entry with insertions
    // of new ones, and both need the lock in CountFeature.
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCounts; ++i) world.app().CountFeature(t % 2 ? L"weather" : L"stock" + std::to_wstring(i % 50));
        });
    // Runs on the test's own thread while the workers are counting, before they are joined.
    for (int i = 0; i < kCounts; ++i) world.app().CountFeature(L"calc");
    // The map is read below without its lock, which is possible only after the workers have ended.
    for (std::thread& w : workers) w.join();
    long long total = 0;
    for (const auto& [name, count] : world.app().featureCounters) total += count;
    // Four workers and this thread make 5 * 5000 = 25000. A lost update would leave the sum short.
    EXPECT_EQ(total, static_cast<long long>(kThreads + 1) * kCounts);
    // Threads 1 and 3 count the weather, so 2 * 5000 = 10000 must be there.
    EXPECT_EQ(world.app().featureCounters[L"weather"], 2 * kCounts);
}

}  // namespace
