// The answer scanners of the four suggestion services on answers of the shapes
// the services send.
#include <gtest/gtest.h>

#include "core/string_utils.h"
#include "net/search_api_comm.h"

namespace {

using Narrow = std::vector<std::string>;
using Wide = std::vector<std::wstring>;

TEST(SuggestionScan, BaiduTakesEveryQuotedStringAfterTheFirstBracket) {
    EXPECT_EQ(ScanBaiduAnswer(R"(window.bdsug.sug({q:"ab",p:false,s:["abc","abd"]});)"), (Narrow{"abc", "abd"}));
    EXPECT_EQ(ScanBaiduAnswer(R"("x" "y")"), (Narrow{"x", "y"}));  // no bracket: from the start
    EXPECT_EQ(ScanBaiduAnswer(R"(s:["open)"), Narrow{});             // a string never closed
    // The longest string kept is 999 bytes. The one of 1000 is left out alone: the scan goes on
    // behind it, so both later strings still come.
    const std::string longest(999, 'a'), tooLong(1000, 'b');
    EXPECT_EQ(ScanBaiduAnswer("[\"" + tooLong + "\",\"" + longest + "\",\"c\"]"), (Narrow{longest, "c"}));
    EXPECT_EQ(ScanBaiduAnswer("").size(), 0u);
}

TEST(SuggestionScan, ZhihuTakesTheStringAfterEachQuestion) {
    // Only the row that opens with "question" gives a value, and only the string right after that
    // word: the "1" behind it and the other two rows are left out.
    EXPECT_EQ(ScanZhihuAnswer(R"([["search_link","x","/s"],["question","\u4f60\u597d","1"],["topic","t"]])"),
              (Wide{L"你好"}));
    // Unescaped Chinese is read as the UTF-8 it is, escapes and raw text mixed.
    EXPECT_EQ(ScanZhihuAnswer("[[\"question\",\"\\u4f60 好 ok\",\"2\"]]"), (Wide{L"你 好 ok"}));
    EXPECT_EQ(ScanZhihuAnswer(R"(["question"])"), Wide{});  // no value
    EXPECT_EQ(ScanZhihuAnswer("[\"question\",\"" + std::string(1000, 'q') + "\"]"), Wide{});
}

TEST(SuggestionScan, TaobaoTakesTheFirstElementOfEachResult) {
    EXPECT_EQ(ScanTaobaoAnswer(R"({"result":[["apple","123"],["apricot","45"]]})"), (Narrow{"apple", "apricot"}));
    // The escapes come out as UTF-8, three bytes for each of the two characters, because this
    // scanner returns narrow strings.
    EXPECT_EQ(ScanTaobaoAnswer(R"({"result":[["\u4f60\u597d","1"]]})"), (Narrow{"\xE4\xBD\xA0\xE5\xA5\xBD"}));
    // Members of the wrong type give no rows and no crash.
    EXPECT_EQ(ScanTaobaoAnswer(R"({"result":"apple"})"), Narrow{});
    // Of the five results only the last is an array whose first element is a string. The others
    // are passed over one by one without ending the scan.
    EXPECT_EQ(ScanTaobaoAnswer(R"({"result":[{"a":1},[],[["x"]],"s",["ok"]]})"), (Narrow{"ok"}));
    EXPECT_EQ(ScanTaobaoAnswer("<html>busy</html>"), Narrow{});
    EXPECT_EQ(ScanTaobaoAnswer(R"([1,2])"), Narrow{});
}

TEST(SuggestionScan, MusicKeepsAnEscapedQuoteAndDecodesOnlyEscapes) {
    const std::string answer = R"(window.baidu.sug({"data":{"song":[{"songname":"a\"b"},{"songname":"\u4e2d\u6587"}]}}))";
    EXPECT_EQ(ScanMusicAnswer(answer), (Wide{L"a\\\"b", L"中文"}));
    // Scanning starts at the second byte: a quote in the first byte opens nothing.
    EXPECT_EQ(ScanMusicAnswer(R"("songname":"x")"), Wide{});
    EXPECT_EQ(ScanMusicAnswer(R"( "songname":"x")"), (Wide{L"x"}));
}

TEST(SuggestionScan, AnEscapedQuoteOrBackslashNeitherEndsNorSplitsASuggestion) {
    EXPECT_EQ(ScanBaiduAnswer(R"(s:["<img src=\"x.png\">","b"])"), (Narrow{R"(<img src=\"x.png\">)", "b"}));
    // The second backslash is itself escaped, so the quote behind it does close the string.
    // Looking only at the byte before the quote would run both rows together.
    EXPECT_EQ(ScanBaiduAnswer(R"(s:["ends in \\","b"])"), (Narrow{R"(ends in \\)", "b"}));
    EXPECT_EQ(ScanZhihuAnswer(R"([["question","say \"hi\"","1"]])"), (Wide{LR"(say \"hi\")"}));
    EXPECT_EQ(ScanMusicAnswer(R"( "songname":"a\\","songname":"b")"), (Wide{LR"(a\\)", L"b"}));
}

TEST(SuggestionScan, OnlyAnAnswerThatCameWholeCountsAsOne) {
    // Brackets inside a string do not count, and a closing brace with no opening one makes the
    // answer not whole. The last body is given its length, 12, because it holds zero bytes that
    // would otherwise end it early.
    struct Case {
        std::string body;
        bool whole;
    } cases[] = {
        {R"(window.bdsug.sug({q:"ab",p:false,s:["abc","abd"]});)", true},
        {R"(window.bdsug.sug({q:"ab",p:false,s:[]});)", true},
        {R"(s:["a\"]", "b"])", true},
        {R"(s:["unterminated)", false},
        {R"(s:["a","b")", false},
        {R"(s:["a"]})", false},
        {R"("just text")", false},
        {"", false},
        {std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03[\xcb", 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(IsWholeScriptAnswer(c.body), c.whole);
    }
    EXPECT_TRUE(IsWholeJsonAnswer(R"({"result":[]})"));
    EXPECT_FALSE(IsWholeJsonAnswer(R"({"result": [[1)"));
    EXPECT_FALSE(IsWholeJsonAnswer(""));
}

TEST(SuggestionScan, ScannersTakeAtMostTwentyRows) {
    std::string many = "[";
    for (int i = 0; i < 100; ++i) many += "\"w" + std::to_string(i) + "\",";
    // The list is never closed, yet the rows read so far are kept, up to the limit.
    EXPECT_EQ(ScanBaiduAnswer(many).size(), kServiceMaxRows);
}

}  // namespace
