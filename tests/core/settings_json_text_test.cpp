/*
 * Pins down the JSON helpers: parsing, styled writing, quoting, escaping for the code page, size
 * bounds and type-checked member reads. JSON texts enter through Parse or ParseJson, and results
 * are compared with fixed values; the layout test instead takes jsoncpp's own writer as its
 * reference. The tests share no state, so their order does not matter.
 */
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "core/json_text.h"
#include "core/string_utils.h"

namespace {

// EXPECT_TRUE is not fatal: a failed parse is recorded with its message and the test goes on with
// a null root.
Json::Value Parse(const std::string& text) {
    Json::Value root;
    std::string error;
    EXPECT_TRUE(ParseJson(text, root, &error)) << error;
    return root;
}

// The library's own styled writer, for ASCII text where both must agree.
std::string LibraryStyled(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The class is marked deprecated; the push and pop around it keep the silenced warning to this
    // function.
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

TEST(JsonText, LayoutMatchesTheClassicStyledWriter) {
    // The cases aim at the choices the layout depends on: empty against filled containers, short
    // arrays kept on one line, and arrays too wide for one. "long" would take 82 characters on a
    // single line: 72 for the four quoted strings, 6 for the separators and 4 for the brackets
    // with their spaces. "big" is the largest unsigned 64-bit number.
    const char* const cases[] = {
        R"({"seq": 3, "items": [{"id": "WS_U_1", "name": "a", "api": "http://x/?q=%1&b=2"}]})",
        R"({"items": null, "seq": 0})",
        R"({})",
        R"([])",
        R"({"a": [], "b": {}, "c": [1, 2, 3], "d": [true, false, null]})",
        R"({"long": ["aaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccc", "dddd"]})",
        R"({"many": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]})",
        R"({"nested": [[1, 2], [3, [4, {"x": -5}]]], "real": 1.5, "whole": 2.0, "big": 18446744073709551615})",
        R"({"esc": "quote \" back \\ tab \t nl \n ctl \u0001 slash /"})",
        R"("just text")",
        R"(42)",
        R"([{"a": 1}, {"b": [ ]}, {}])",
    };
    for (const char* text : cases) {
        const Json::Value value = Parse(text);
        EXPECT_EQ(LibraryStyled(value), WriteStyledJson(value)) << text;
    }
}

TEST(JsonText, ExactTextOfASettingsList) {
    // The input names "seq" first, yet "items" is written first: members come out in name order,
    // not input order.
    const Json::Value value = Parse(R"({"seq": 1, "items": [{"id": "A", "name": "b"}]})");
    EXPECT_EQ(
        "{\n"
        "   \"items\" : [\n"
        "      {\n"
        "         \"id\" : \"A\",\n"
        "         \"name\" : \"b\"\n"
        "      }\n"
        "   ],\n"
        "   \"seq\" : 1\n"
        "}\n",
        WriteStyledJson(value));
}

TEST(JsonText, NonAsciiBytesPassUnescaped) {
    Json::Value value(Json::objectValue);
    value["utf8"] = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8
    // These bytes are not valid UTF-8, so the writer has to copy bytes as they are instead of
    // decoding them.
    value["gbk"] = "\xD6\xD0\xCE\xC4";           // 中文 in code page 936
    const std::string text = WriteStyledJson(value);
    EXPECT_NE(std::string::npos, text.find("\"gbk\" : \"\xD6\xD0\xCE\xC4\""));
    EXPECT_NE(std::string::npos, text.find("\"utf8\" : \"\xE4\xB8\xAD\xE6\x96\x87\""));
    EXPECT_EQ(std::string::npos, text.find("\\u"));
    // And it reads back to the same bytes.
    EXPECT_EQ(value, Parse(text));
}

TEST(JsonText, CharactersTheCodePageLacksAreEscapedForStoring) {
    struct Case {
        std::wstring json, stored;
    };
    // In the second case é exists in code page 936 and stays, while U+0159 does not and becomes an
    // escape. U+1F600 lies above U+FFFF and needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600,
    // which gives D83D and DE00. The lone surrogate is appended as a number because C++ allows no
    // such escape in a literal.
    const Case cases[] = {
        {L"{\"a\" : \"中文 plain\"}", L"{\"a\" : \"中文 plain\"}"},
        {L"{\"a\" : \"caf\u00E9 \u0159\"}", L"{\"a\" : \"caf\u00E9 \\u0159\"}"},
        {L"{\"a\" : \"\U0001F600中\"}", L"{\"a\" : \"\\uD83D\\uDE00中\"}"},
        {std::wstring(L"{\"a\" : \"x") + wchar_t(0xD800) + L"\"}", L"{\"a\" : \"x\\uFFFD\"}"},
    };
    for (const Case& c : cases) {
        const std::wstring stored = EscapeForCodePage(c.json);
        EXPECT_EQ(c.stored, stored);
        Json::Value value;
        ASSERT_TRUE(ParseJson(WideToUtf8(stored), value));
    }
    Json::Value value;
    // The way back: the reader joins the two surrogate escapes into one character again.
    ASSERT_TRUE(ParseJson(WideToUtf8(EscapeForCodePage(L"[\"\U0001F600\u0159\"]")), value));
    EXPECT_EQ(L"\U0001F600\u0159", Utf8ToWide(value[0].asString()));
}

TEST(JsonText, QuotingEscapesOnlyWhatJsonNeeds) {
    EXPECT_EQ("\"a\\\"b\\\\c\\u001F\\r\"", QuoteJsonString("a\"b\\c\x1F\r"));
    // The explicit length 3 keeps the zero byte; built from the bare literal, the string would end
    // after "x".
    EXPECT_EQ(std::string("\"x\\u0000y\""), QuoteJsonString(std::string("x\0y", 3)));
    EXPECT_EQ("\"\xFF/\x7F\"", QuoteJsonString("\xFF/\x7F"));
}

TEST(JsonText, ParseFailuresReportTheFirstMessageAndNeverThrow) {
    // Starts as 42 so that the null check below proves that a failed parse clears the old value.
    Json::Value root(42);
    std::string error;
    EXPECT_FALSE(ParseJson("{\"a\": ", root, &error));
    EXPECT_TRUE(root.isNull());
    EXPECT_FALSE(error.empty());
    // jsoncpp's formatted report starts each entry with "* Line"; the helper hands back the bare
    // message.
    EXPECT_EQ(std::string::npos, error.find("* Line")) << error;

    // Far deeper than the limit: the reader's own exception stays inside.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_FALSE(ParseJson(deep, root, &error));
    // With a limit of 3, three nested arrays pass and four fail; the error pointer may be null.
    EXPECT_TRUE(ParseJson("[[[1]]]", root, nullptr, 3));
    EXPECT_FALSE(ParseJson("[[[[1]]]]", root, nullptr, 3));

    // Comments are allowed, as in stored files.
    EXPECT_TRUE(ParseJson("// note\n{\"a\": 1 /* one */}", root));
    EXPECT_EQ(1, root["a"].asInt());
}

TEST(JsonText, BoundsCountDepthAndValues) {
    // Seven values: the root, "a", 1, the inner object, "b", 2 and "c". The root is at depth 0 and
    // the 2 at depth 4, so 4 and 7 are the smallest bounds that pass.
    const Json::Value value = Parse(R"({"a": [1, {"b": [2]}], "c": {}})");
    EXPECT_TRUE(JsonWithinBounds(value, 4, 100));
    EXPECT_FALSE(JsonWithinBounds(value, 3, 100));
    EXPECT_TRUE(JsonWithinBounds(value, 4, 7));
    EXPECT_FALSE(JsonWithinBounds(value, 4, 6));
    EXPECT_TRUE(JsonWithinBounds(Json::Value("x"), 0, 1));
}

TEST(JsonText, TypeCheckedReads) {
    const Json::Value item = Parse(
        R"({"s": "text", "i": -7, "u": 4000000000, "r": 2.5, "t": true, "f": false, "n": null,
            "a": [1], "o": {"x": 1}, "big": 1e300})");
    struct Case {
        const char* name;
        bool ok;
        const char* text;
    };
    const Case texts[] = {
        {"s", true, "text"}, {"i", true, "-7"},  {"u", true, "4000000000"}, {"r", true, "2.5"},
        {"t", true, "true"}, {"f", true, "false"}, {"n", true, ""},          {"missing", true, ""},
        {"a", false, ""},    {"o", false, ""},
    };
    // Null and missing members succeed with empty text, while containers fail. What a failed read
    // leaves in out is not checked.
    for (const Case& c : texts) {
        std::string out = "unchanged";
        EXPECT_EQ(c.ok, JsonMemberText(item, c.name, out)) << c.name;
        if (c.ok) {
            EXPECT_EQ(c.text, out) << c.name;
        }
    }
    std::string out;
    EXPECT_FALSE(JsonMemberText(Json::Value("not an object"), "s", out));
    EXPECT_TRUE(JsonMemberText(Json::Value(), "s", out));

    // Starts as 99 so that the zeros expected below must have been written by the call.
    int n = 99;
    EXPECT_TRUE(JsonMemberInt(item, "i", n));
    EXPECT_EQ(-7, n);
    EXPECT_TRUE(JsonMemberInt(item, "r", n));
    EXPECT_EQ(2, n);
    EXPECT_TRUE(JsonMemberInt(item, "missing", n));
    EXPECT_EQ(0, n);
    EXPECT_TRUE(JsonMemberInt(item, "n", n));
    EXPECT_EQ(0, n);
    // 4000000000 is above the int maximum of 2147483647, and 1e300 far more so; text and booleans
    // are not converted to numbers.
    for (const char* bad : {"s", "u", "t", "a", "o", "big"}) EXPECT_FALSE(JsonMemberInt(item, bad, n)) << bad;

    EXPECT_TRUE(JsonIsEmpty(Json::Value()));
    EXPECT_TRUE(JsonIsEmpty(Json::Value(Json::arrayValue)));
    EXPECT_TRUE(JsonIsEmpty(Json::Value(Json::objectValue)));
    // An empty string is still a value; only null and containers without members count as empty
    // here.
    EXPECT_FALSE(JsonIsEmpty(Json::Value("")));
    EXPECT_FALSE(JsonIsEmpty(item));
    EXPECT_EQ(nullptr, JsonFindMember(item, "missing"));
    EXPECT_EQ(nullptr, JsonFindMember(Json::Value(3), "s"));
    ASSERT_NE(nullptr, JsonFindMember(item, "s"));
}

}  // namespace
