/*
 * Holds the stream reader of JSON arrays to the answers that a fully parsed document gives. A
 * table of texts, mostly odd or broken JSON, goes through ParsedRecord, StreamRecord and
 * ScanRecord, and the resulting strings are compared, so the table carries no expected output and
 * the parsed document is the yardstick. The table is scanned under several depth bounds. Two
 * smaller tests cover paths of other lengths and what a visitor is left with when a list is given
 * more than once.
 */
#include "core/json_scan.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/json_scan_reference.h"

namespace {

using kelo_test::ParsedRecord;
using kelo_test::ScanRecord;
using kelo_test::StreamRecord;

// Root member "r", then its member "l": the shape Listed builds. Cases that are about the path
// itself, or about what stands around the list, write the whole document out instead.
const std::vector<std::string> kPath = {"r", "l"};
// "s" twice: both places get the member; "" is a member name like any other.
const std::vector<std::string> kWanted = {"s", "v", "s", ""};

// A document whose list at the path holds the given elements.
std::string Listed(const std::string& elements) { return "{\"r\":{\"l\":[" + elements + "]}}"; }

// Puts inner between the given number of open and close pieces: 2, "[", "1", "]" gives [[1]], and
// 0 gives inner alone. An empty close leaves the openings unmatched.
std::string Nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

struct Case {
    // A std::string, since some texts hold a NUL byte. Those are built with their length, such as
    // 18 for the one with nul\0inside, because a plain literal would end at the NUL and quietly
    // test a shorter text.
    std::string text;
    // Set for 1e999 and -1e999, which exceed the largest double, about 1.8e308. The tiny 1e-999 is
    // not marked, so there the stream reader has to answer by itself.
    bool unsure = false;  // the stream reader leaves it to the parsed document (ScanJsonArray does so)
};

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        // Escapes and surrogates.
        {Listed(R"({"s":"a\"b\\c\/d\b\f\n\r\t"})")},
        {Listed(R"({"s":"\u00e9\u4E66\uD83D\uDE00 end"})")},
        {Listed(R"({"s":"\uDC00 lone low half"})")},
        {Listed(R"({"s":"\uD800"})")},
        {Listed(R"({"s":"\uD800x12345"})")},
        {Listed(R"({"s":"\uD800\u0041"})")},
        {Listed(R"({"s":"\uD800\uD800"})")},
        {Listed(R"({"s":"\uDBFF\uDFFF"})")},
        {Listed(R"({"s":"\uD83D\uDE0"})")},
        {Listed(R"({"s":"\uD83D\n12345"})")},
        {Listed(R"({"s":"\u12G4"})")},
        {Listed(R"({"s":"\u12"})")},
        {Listed(R"({"s":"\x"})")},
        {Listed(R"({"s":"\u0000 after nul"})")},
        {Listed("{\"s\":\"tab\there \x01 \x7f\"}")},
        {Listed(std::string("{\"s\":\"nul\0inside\"}", 18))},
        {Listed("{\"s\":\"\xff\xfe not utf-8 \xe4\xb9\"}")},
        {Listed("{\"s\":\"\xe4\xb9\xa6 bookmark\"}")},
        {Listed(R"({"s":"unterminated})")},
        {Listed(R"({"s":"ends in a backslash\"})")},
        {Listed(R"({"\u0073":"escaped name", "\u0076x":"not v"})")},
        {R"({"\u0072":{"l":[{"s":"escaped path"}]}})"},
        // Duplicate names: the later member counts.
        {Listed(R"({"s":"first","s":"second"})")},
        {Listed(R"({"s":"text","s":[1]})")},
        {Listed(R"({"s":{"s":"inner"},"s":"last"})")},
        {Listed(R"({"v":1,"v":null})")},
        {R"({"r":{"l":[{"s":"A"}]},"r":{"l":[{"s":"B"}]}})"},
        {R"({"r":{"l":[{"s":"A"}]},"r":{}})"},
        {R"({"r":{"l":[{"s":"A"}]},"r":5})"},
        {R"({"r":{"l":[{"s":"A"}],"l":7}})"},
        {R"({"r":{"l":7,"l":[{"s":"A"}]}})"},
        {R"({"r":{"l":[{"s":"A"}]},"r":{"l":[{"s":"B"}]},"x":})"},
        {R"({"r":{"l":[{"s":"A"}]},"q":{"r":{"l":[{"s":"deeper"}]}}})"},
        // Comments.
        {R"(/*c*/{"r"/*c*/:{"l":[]}})"},
        {"{/*c*/\"r\":{\"l\"://c\n[/*x*/{\"s\":\"1\"}/*y*/,{\"s\":\"2\"}//z\n]}}"},
        {"{\"r\"://c\r{\"l\":[1]}}"},
        {"{\"r\"://c\r\n{\"l\":[1]}}"},
        {R"({"r":{"l":[/**/]}})"},
        {R"({"r":{"l":[/**/1]}})"},
        {R"({"r":{"l":[1,/**/]}})"},
        {R"({"r":{"l":[1 /**/]}})"},
        {R"({"r":{"l":[1,/**/2]}})"},
        {R"({"r":{"l":[]},/**/})"},
        {R"({/**/})"},
        {R"({"r":{"l":[]} /* never closed )"},
        {R"({"r":{"l":[]}} /* never closed after the root)"},
        {R"({"r":{"l":[]} /* closed by the last byte/)"},
        {R"({"r":{"l":[] / }})"},
        {R"({"r":{"l":[]}}/)"},
        {R"(/*/ {"r":{"l":[]}})"},
        {R"(/***/{"r":{"l":[1]}}/***/)"},
        {R"(/**/ /**/ // x)"},
        {"// only a comment"},
        // A comment after a member's value lets any one token after it stand for the comma.
        {R"({"r":0 /*x*/ {"l":[1]}})"},
        {"{\"q\":0//x\n{\"r\":{\"l\":[1]}}}"},
        {R"({"q":0 /*x*/ "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ /*y*/ , "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ /*y*/ X "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ @ "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ /y "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ 123 "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ 1e "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ 1.5.3"r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ "a\q" "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ "r" "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ t"r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ tru "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ truefalse"r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ -I "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ -Ix "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ 'a"r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ : "r":{"l":[1]}})"},
        {R"({"q":0 /*x*/ [ "r":{"l":[1]}})"},
        {std::string("{\"q\":0 /*x*/ \0\"r\":{\"l\":[1]}}", 28)},
        {R"({"r":{"l":[1]} /*x*/ })"},
        {R"({"r":{"l":[1]} /*x*/ X})"},
        {R"({"r":{"l":[1]} /*x*/ ,})"},
        {R"({"r":{"l":[1]} /*x*/)"},
        {R"({"r":{"l":[1]} /*x*/ /)"},
        {R"({"r":{"l":[1]} /*x*/ "abc)"},
        {R"({"r":{"l":[{"s":"a"} /*x*/ {"s":"b"}]}})"},
        {R"({"r":{"l":[{"s":"a" /*x*/ "v":1, "s":"b"}]}})"},
        {R"({"r":{"l":[{"s":"a" /*x*/ ! "v":1, "s":"b"}]}})"},
        {"{\"r\":{\"l\":[1//c"},
        // Numbers of every form.
        {Listed(R"({"v":0},{"v":-0},{"v":01},{"v":-},{"v":+1},{"v":1.},{"v":-.5},{"v":1.5},{"v":0.1})")},
        {Listed(R"({"v":1e3},{"v":1E+3},{"v":1e-3},{"v":1.0e+2},{"v":2.50},{"v":-1.25e-5},{"v":1e-999})")},
        {Listed(R"({"v":9223372036854775807},{"v":9223372036854775808},{"v":18446744073709551615})")},
        {Listed(R"({"v":18446744073709551616},{"v":-9223372036854775808},{"v":-9223372036854775809})")},
        {Listed(R"({"v":123456789012345678901234567890},{"v":00000000000000000000000001})")},
        {Listed(R"({"v":1.7976931348623157e308},{"v":4.9e-324},{"v":2.2250738585072014e-308})")},
        {Listed(R"({"v":13300000001000000},{"v":-13300000001000000})")},
        {Listed(R"({"v":1e999})"), true},
        {Listed(R"({"v":-1e999})"), true},
        {Listed(R"({"v":+})")},
        {Listed(R"({"v":1e})")},
        {Listed(R"({"v":1e+})")},
        {Listed(R"({"v":.5})")},
        {Listed(R"({"v":-Infinity})")},
        {Listed(R"({"v":NaN})")},
        {Listed(R"({"v":1x})")},
        {Listed(R"({"v":1.5.3})")},
        {Listed(R"({"v":0x10})")},
        {Listed(R"({"v":--1})")},
        // Words.
        {Listed(R"({"v":true},{"v":false},{"v":null})")},
        {Listed(R"({"v":tru})")},
        {Listed(R"({"v":nul})")},
        {Listed(R"({"v":truex})")},
        {Listed(R"({"v":True})")},
        // What follows the root value.
        {R"({"r":{"l":[1]}} garbage)"},
        {R"({"r":{"l":[1]}}})"},
        {R"({"r":{"l":[1]}},)"},
        {std::string("{\"r\":{\"l\":[1]}}\0x", 17)},
        {std::string("{\"r\":{\"l\":[1,\0]}}", 17)},
        {"{\"r\":{\"l\":[1]}"},
        // Byte order marks.
        {"\xEF\xBB\xBF{\"r\":{\"l\":[1]}}"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{\"r\":{\"l\":[1]}}"},
        {"\xEF\xBB{\"r\":{\"l\":[1]}}"},
        {" \xEF\xBB\xBF{\"r\":{\"l\":[1]}}"},
        // Empty texts and other roots.
        {""},
        {"  \n\t\r"},
        {"\xEF\xBB\xBF"},
        {"[1]"},
        {R"([{"r":{"l":[]}}])"},
        {"1"},
        {"\"text\""},
        {"null"},
        {"1.5.3"},
        // Elements of every kind.
        {Listed(R"(1,"s",null,true,[{"s":"x"}],{"s":"y"},{},[])")},
        {Listed(R"({"s":"1","c":[{"s":"inner"}],"m":{"s":"inner"}})")},
        {Listed(R"({"":"empty name","s":"1"})")},
        // The path missing, running into a value that is no object, or not
        // ending at an array.
        {"{}"},
        {R"({"r":{}})"},
        {R"({"r":5})"},
        {R"({"r":[]})"},
        {R"({"r":null})"},
        {R"({"r":{"l":5}})"},
        {R"({"r":{"l":{}}})"},
        {R"({"r":{"l":null}})"},
        {R"({"r":{"l":"[]"}})"},
        {R"({"l":[1],"r":{"x":[1]}})"},
        // Commas, colons and blanks.
        {R"({"r":{"l":[1,2,],},})"},
        {R"({"r":{"l":[,]}})"},
        {R"({"r":{"l":[,1]}})"},
        {R"({"r":{"l":[1,,2]}})"},
        {R"({,})"},
        {R"({"r":{"l":[]},,})"},
        {R"({"r" {"l":[]}})"},
        {R"({"r":{"l":[]} "x":1})"},
        {R"({"r":{"l":[1 2]}})"},
        {R"({"r":{"l":[1]:2}})"},
        {R"({"r" :{"l" :[ ] } })"},
        {"{\"r\":{\"l\":[\f]}}"},
        {"{\"r\":{\"l\":[\v]}}"},
        {R"({"r":{"l":[]},"x":'single'})"},
        {R"({r:{"l":[]}})"},
        {R"({1:{"l":[]}})"},
        // A browser's file.
        {R"({"checksum":"0f","roots":{"bookmark_bar":{"children":[{"date_added":"13300000001000000",)"
         R"("id":"5","name":"\u4E66\u7B7E","type":"url","url":"https://example.org/"}],"name":"Bar",)"
         R"("type":"folder"},"other":{"children":[],"type":"folder"}},"version":1})"},
    };
    // Nesting around the bound of 256 levels (the root is level 0, the list's
    // elements level 3).
    for (int levels = 252; levels <= 256; ++levels) {
        // With the elements at level 3, the innermost of n arrays is at level n + 2, so 252 to 256
        // arrays end at levels 254 to 258, on both sides of the bound.
        cases.push_back({Listed(Nested(levels, "[", "", "]"))});
        // The number lies one level further in than the innermost array, at n + 3. This shows
        // whether both readers count a scalar towards the depth in the same way.
        cases.push_back({Listed(Nested(levels, "[", "1", "]"))});
        // Here the element is an object and the nesting hangs on its wanted member "s", so the
        // depth is met while a member is being read, not inside an element without members.
        cases.push_back({Listed(Nested(levels, "{\"s\":", "{}", "}"))});
        cases.push_back({Listed(Nested(levels, "{\"s\":", "1", "}"))});
    }
    // Wrong in two ways: the root is an array, and 300 levels pass the largest bound used.
    // ParsedRecord reports a failed parse before it looks at the root's kind, so a stream reader
    // that answered at the first bracket would disagree.
    cases.push_back({Nested(300, "[", "", "]")});
    // Far deeper than the bound and never properly closed. A reader that recursed for each bracket
    // without stopping at the bound could exhaust the stack here.
    cases.push_back({Listed(Nested(100000, "[", "", ""))});
    return cases;
}

// Each case's scan, with the bound of the settings files and small ones that
// the nesting of the cases reaches.
TEST(JsonScan, StreamAgreesWithTheParsedDocument) {
    // Gathers the kinds of result the parsed records show, so that the check at the end fails if
    // edits to the table leave one of them untested. "unsure" cannot turn up, as ParsedRecord
    // never gives it.
    std::set<std::string> results;
    // A member's value in a list element is at level 4. Bounds 256 and 4 therefore let the scan
    // reach it, while 3 stops just short of it and 0 stops below the root.
    for (const int maxDepth : {256, 4, 3, 0}) {
        for (const Case& c : Cases()) {
            const std::string parsed = ParsedRecord(c.text, kPath, kWanted, maxDepth);
            // Keeps the part before the colon, so "array:" with its elements becomes "array". The
            // other names have no colon and stay whole.
            results.insert(parsed.substr(0, parsed.find(':')));
            const std::string streamed = StreamRecord(c.text, kPath, kWanted, maxDepth);
            // (Within the small bounds the depth refuses those texts first.)
            if (c.unsure && maxDepth >= 4) EXPECT_EQ("unsure", streamed) << kelo_test::Printable(c.text) << " depth " << maxDepth;
            else EXPECT_EQ(parsed, streamed) << kelo_test::Printable(c.text) << " depth " << maxDepth;
            // This holds for the unsure cases too: ScanJsonArray falls back to the parsed
            // document, so its result has to match even where the stream reader alone gives up.
            EXPECT_EQ(parsed, ScanRecord(c.text, kPath, kWanted, maxDepth)) << kelo_test::Printable(c.text);
        }
    }
    // The table reaches every result.
    EXPECT_EQ((std::set<std::string>{"array", "missing", "not an array", "refused", "root not an object",
                                     "step not an object"}),
              results);
}

TEST(JsonScan, PathsOfOtherLengths) {
    // The empty path means the root itself. As the root must be an object, it ends in "not an
    // array" or, for the text with an array root, "root not an object". The path {""} looks for a
    // member with an empty name, which is something else.
    const std::vector<std::vector<std::string>> paths = {{}, {""}, {"r"}, {"r", "l", "x"}, {"l"}};
    // Each text meets every path. For example, r, l, x reaches the list in the second text, but in
    // the first "r" is already an array, so the next step gives "step not an object".
    const char* const texts[] = {
        R"({"r":[{"s":"1"}],"":[{"s":"empty"}]})", R"({"r":{"l":{"x":[{"v":2}]}}})", R"([{"s":1}])",
        R"({"l":[{"s":"top"}],"r":{"l":[]}})",      R"({"":5})",                     R"({})",
    };
    for (const auto& path : paths) {
        for (const char* text : texts) {
            EXPECT_EQ(ParsedRecord(text, path, kWanted), StreamRecord(text, path, kWanted)) << text;
        }
    }
}

// A later duplicate replaces an earlier one at either step of the path, yet the stream reader has
// by then handed over the earlier elements. Restart tells the visitor to discard them.
TEST(JsonScan, EachListGivenAgainStartsTheElementsAnew) {
    kelo_test::RecordingVisitor visitor;
    EXPECT_EQ(JsonScanResult::Array,
              StreamJsonArray(R"({"r":{"l":[{"s":"A"}]},"r":{"l":[{"s":"B"}],"l":[{"s":"C"}]}})", kPath, {"s"},
                              visitor));
    // One call for each of the lists A, B and C, so the first list is announced as well.
    EXPECT_EQ(3, visitor.Restarts());
    // Only C is left: the second "r" replaces the one with A, and within it the second "l"
    // replaces B. One name is wanted here, so the element shows one member, not the four of
    // kWanted.
    EXPECT_EQ("\n  object string:\"C\"", visitor.Elements());
}

}  // namespace
