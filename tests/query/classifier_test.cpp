#include "query/classifier.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <cwchar>
#include <vector>

#include "core/log.h"
#include "query/query_handler.h"
#include "query/win_ctype.h"
#include "tests/support/temp_dir.h"

namespace {

struct ClassifyCase {
    const wchar_t* input;
    int kind;
    const wchar_t* keyword;
    const wchar_t* text;
};

const ClassifyCase kCases[] = {
    // "www" starts
    {L"www", INPUT_KIND_URL, L"", L"www"},
    {L"www.", INPUT_KIND_URL, L"", L"www."},
    {L"www.abc", INPUT_KIND_URL, L"", L"www.abc"},
    {L"wwwx", INPUT_KIND_TEXT, L"", L"wwwx"},
    // web addresses
    {L"example.com", INPUT_KIND_URL, L"", L"example.com"},
    {L"a.example.org", INPUT_KIND_URL, L"", L"a.example.org"},
    {L"https://a.example.net:8080/x", INPUT_KIND_URL, L"", L"https://a.example.net:8080/x"},
    {L"http://user:pw@example.com:81/p/q?x=1", INPUT_KIND_URL, L"", L"http://user:pw@example.com:81/p/q?x=1"},
    {L"user:pw@example.com:81/p/q?x=1", INPUT_KIND_TEXT, L"", L"user:pw@example.com:81/p/q?x=1"},
    {L"example.com/path?q=%10", INPUT_KIND_URL, L"", L"example.com/path?q=%10"},
    {L"a.b", INPUT_KIND_TEXT, L"", L"a.b"},
    {L"example.travel", INPUT_KIND_TEXT, L"", L"example.travel"},
    {L"example.de", INPUT_KIND_TEXT, L"", L"example.de"},
    {L"例子.中国", INPUT_KIND_TEXT, L"", L"例子.中国"},
    // localhost and IPv4
    {L"localhost", INPUT_KIND_URL, L"", L"localhost"},
    {L"localhost:8080/x", INPUT_KIND_URL, L"", L"localhost:8080/x"},
    {L"1.2.3.4", INPUT_KIND_URL, L"", L"1.2.3.4"},
    {L"192.168.0.1:80", INPUT_KIND_URL, L"", L"192.168.0.1:80"},
    {L"0.1.2.3", INPUT_KIND_TEXT, L"", L"0.1.2.3"},
    // keyword and query
    {L"bd foo bar", INPUT_KIND_KEYWORD_QUERY, L"bd", L"foo bar"},
    {L"bd  foo", INPUT_KIND_KEYWORD_QUERY, L"bd", L" foo"},
    {L"a-b c", INPUT_KIND_TEXT, L"", L"a-b c"},
    {L"天气 北京", INPUT_KIND_KEYWORD_QUERY, L"天气", L"北京"},
    {L"天气\u3000北京", INPUT_KIND_KEYWORD_QUERY, L"天气", L"北京"},
    {L"ｂｄ\u3000ｆｏｏ", INPUT_KIND_KEYWORD_QUERY, L"ｂｄ", L"ｆｏｏ"},
    {L"bd1 ２０１６年", INPUT_KIND_KEYWORD_QUERY, L"bd1", L"２０１６年"},
    {L"1 + 2", INPUT_KIND_KEYWORD_QUERY, L"1", L"+ 2"},
    // local paths
    {L"c:\\", INPUT_KIND_PATH, L"", L"c:\\"},
    {L"c:\\program files (x86)\\a.exe", INPUT_KIND_PATH, L"", L"c:\\program files (x86)\\a.exe"},
    {L"file:///c:/x", INPUT_KIND_PATH, L"", L"file:///c:/x"},
    {L"c:", INPUT_KIND_TEXT, L"", L"c:"},
    {L"c:\\a.b\\c", INPUT_KIND_TEXT, L"", L"c:\\a.b\\c"},
    // keyword alone, "@"
    {L"bd ", INPUT_KIND_KEYWORD, L"bd", L""},
    {L"天气\u3000", INPUT_KIND_KEYWORD, L"天气", L""},
    {L"@ ", INPUT_KIND_AT, L"", L""},
    {L"@\u3000", INPUT_KIND_AT, L"", L""},
    {L"@", INPUT_KIND_TEXT, L"", L"@"},
    // arithmetic
    {L"1+2", INPUT_KIND_CALC, L"1", L""},
    {L"3.5*2", INPUT_KIND_CALC, L"3.5", L""},
    {L"1+2=", INPUT_KIND_CALC, L"1", L""},
    {L"1+", INPUT_KIND_TEXT, L"", L"1+"},
    {L"-1+2", INPUT_KIND_TEXT, L"", L"-1+2"},
    // plain text
    {L"", INPUT_KIND_TEXT, L"", L""},
    {L"中文", INPUT_KIND_TEXT, L"", L"中文"},
    {L"ＡＢＣ", INPUT_KIND_TEXT, L"", L"ＡＢＣ"},
};

TEST(ClassifierTest, ClassifiesTableOfInputs) {
    CQueryHandler handler;
    for (const ClassifyCase& c : kCases) {
        user_in record;
        record.text = L"stale";
        record.prompt = L"stale";
        ClassifyInput(c.input, record, handler);
        SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.prompt, c.keyword);
        EXPECT_EQ(record.text, c.text);
        EXPECT_TRUE(record.id.empty());
    }
}

TEST(ClassifierTest, TopLevelDomainSetHoldsTheThirtyTwoEntries) {
    CQueryHandler handler;
    EXPECT_EQ(handler.GetTldSet().size(), 32u);
    for (const wchar_t* tld : {L"com", L"travel", L"在线", L"中文网", L"ren", L"xyz"}) {
        EXPECT_EQ(handler.GetTldSet().count(tld), 1u) << tld;
    }
    EXPECT_TRUE(HasKnownTld(handler, L"a.b.com"));
    EXPECT_FALSE(HasKnownTld(handler, L"a.b.de"));
    EXPECT_TRUE(HasKnownTld(handler, L"cn"));
    EXPECT_FALSE(HasKnownTld(handler, L"a.COM"));
}

TEST(ClassifierTest, MatchWholeNeedsTheWholeTextAndKeepsGroupsOnFailure) {
    MatchGroups groups;
    ASSERT_TRUE(MatchWhole(kKeywordQueryPattern, groups, L"bd foo"));
    EXPECT_EQ(groups.group1, L"bd");
    EXPECT_EQ(groups.group2, L"foo");
    EXPECT_EQ(groups.group9, L"");  // the pattern has no group 9
    // A pattern without anchors still has to cover the whole text.
    EXPECT_FALSE(MatchWhole(kCalcPattern, groups, L"1+2x"));
    EXPECT_EQ(groups.group1, L"bd");
    ASSERT_TRUE(MatchWhole(kUrlPattern, groups, L"http://www.example.com/a"));
    EXPECT_EQ(groups.group9, L"www.example.com");
    EXPECT_TRUE(MatchWwwPrefix(L"www.a.b"));
    EXPECT_FALSE(MatchWwwPrefix(L"www.a.b.c"));
}

// The classifier's word and blank classes follow the Windows character tables,
// not the ASCII-only "C" locale.
TEST(ClassifierTest, CharacterClassesCountIdeographsAsWordsAndIdeographicSpaceAsBlank) {
    boost::wregex word;
    word.imbue(WinLocale());
    word.assign(L"\\w+");
    boost::wregex blank;
    blank.imbue(WinLocale());
    blank.assign(L"\\s");
    for (const wchar_t* w : {L"中文", L"ひらがな", L"カタカナ", L"한국어", L"ＡＢＣ", L"ｘ１", L"é", L"_a1"}) {
        EXPECT_TRUE(boost::regex_match(std::wstring(w), word)) << w;
    }
    for (const wchar_t* w : {L"，", L"。", L"a-b", L"\u3000", L"、"}) {
        EXPECT_FALSE(boost::regex_match(std::wstring(w), word)) << w;
    }
    for (const wchar_t* s : {L" ", L"\t", L"\u3000", L"\u00a0", L"\u2003"}) {
        EXPECT_TRUE(boost::regex_match(std::wstring(s), blank)) << static_cast<unsigned>(s[0]);
    }
    for (const wchar_t* s : {L"a", L"中", L"_"}) {
        EXPECT_FALSE(boost::regex_match(std::wstring(s), blank)) << s;
    }
    boost::wregex digits;
    digits.imbue(WinLocale());
    digits.assign(L"\\d+");
    EXPECT_TRUE(boost::regex_match(std::wstring(L"０１２"), digits));
    EXPECT_FALSE(boost::regex_match(std::wstring(L"一"), digits));
}

// A keyword in any script is a keyword: letters, the marks written on them and
// digits come from the Unicode categories; symbols and punctuation are no word.
TEST(ClassifierTest, KeywordsOfEveryScriptAreWords) {
    CQueryHandler handler;
    const wchar_t* const keywords[] = {
        L"tiếng",       // Vietnamese (Latin Extended Additional)
        L"ἀρχή",        // Greek Extended
        L"հայերեն",     // Armenian
        L"ქართული",     // Georgian
        L"پارسی",       // Persian letters past U+064A
        L"हिंदी",        // Devanagari, with its vowel signs
        L"ภาษาไทย",     // Thai, with its marks
        L"ǅemal",       // a title-case letter
        L"٣٤",          // Arabic-Indic digits
        L"𠀀",          // an ideograph beyond the first plane
    };
    for (const wchar_t* keyword : keywords) {
        user_in record;
        ClassifyInput((std::wstring(keyword) + L" foo").c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_KEYWORD_QUERY) << keyword;
        EXPECT_EQ(record.prompt, keyword);
        ClassifyInput((std::wstring(keyword) + L" ").c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_KEYWORD) << keyword;
    }
    for (const wchar_t* notWord : {L"€", L"→", L"«", L"©", L"·", L"­", L"​"}) {
        user_in record;
        ClassifyInput((std::wstring(notWord) + L" foo").c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_TEXT) << notWord;
    }
    EXPECT_EQ(ClassifyWideChar(L'Ǆ') & std::ctype_base::upper, std::ctype_base::upper);
    EXPECT_EQ(ClassifyWideChar(L'ǆ') & std::ctype_base::lower, std::ctype_base::lower);
    EXPECT_EQ(ClassifyWideChar(L'×') & std::ctype_base::alpha, 0);  // the multiplication sign
}

}  // namespace

namespace {

// A very long pasted text exhausts the matcher of the address pattern; the
// classifier still answers.
TEST(ClassifierTest, VeryLongInputIsPlainTextAndNeverThrows) {
    CQueryHandler handler;
    std::wstring dotted;
    for (int i = 0; i < 50000; ++i) dotted += L"a.";
    dotted += L"!";
    user_in record;
    EXPECT_NO_THROW(ClassifyInput(dotted.c_str(), record, handler));
    EXPECT_EQ(record.kind, INPUT_KIND_TEXT);
    EXPECT_EQ(record.text, dotted);
}

}  // namespace

namespace {

// The address patterns are matched in a form that splits a path one way only; it
// must give the answers of the stored form, group 9 (the host) included.
TEST(ClassifierTest, AddressPatternsAnswerAsTheStoredForms) {
    const wchar_t* const inputs[] = {
        L"a.com", L"a.com/", L"a.com//", L"a.com//x", L"a.com/x//y", L"a.com/中", L"a.com/a/中/b", L"a.com/a中",
        L"a.com/ x", L"a.com/a x", L"a.com/a/ x", L"a.com/a:b", L"a.com/:b", L"a.com/a/b?c d", L"a.com?x y",
        L"a.com/?x", L"a.com/x/?中 文", L"a.com/x/", L"a.com:8080/a/b/", L"http://u:p@a.b.com:1/a/%20/b",
        L"a.com/a/b/c/d/e/f/g/h x", L"localhost/a/ b", L"localhost/a b", L"1.2.3.4:80/x/\u3000", L"1.2.3.4/x\u3000",
        L"www.example.cn/path/to/file.html#top", L"a.com/\n", L"a.com/a\n",
        L"a.com/中/中文/x", L"a.com/a/中文 /b?c", L"a.com/中/ /中", L"a.com/a中/b",
    };
    for (const wchar_t* pattern : {kUrlPattern, kLocalHostPattern}) {
        boost::wregex stored;
        stored.imbue(WinLocale());
        stored.assign(pattern, boost::regex_constants::perl);
        for (const wchar_t* input : inputs) {
            const std::wstring text = input;
            boost::wsmatch m;
            const bool expected = boost::regex_match(text, m, stored);
            MatchGroups groups;
            EXPECT_EQ(MatchWhole(pattern, groups, text), expected) << text;
            if (expected) {
                EXPECT_EQ(groups.group1, m[1].matched ? m[1].str() : L"") << text;
                EXPECT_EQ(groups.group2, m[2].matched ? m[2].str() : L"") << text;
                EXPECT_EQ(groups.group9, m[9].matched ? m[9].str() : L"") << text;
            }
        }
    }
}

// Every short path over the characters that decide a path (inside and outside the
// path set, "/", "?", a blank) gets the stored form's answer.
TEST(ClassifierTest, AddressPatternsAnswerAsTheStoredFormsForEveryShortPath) {
    const wchar_t alphabet[] = L"/?a! 中";
    const std::size_t letters = std::wcslen(alphabet);
    for (const wchar_t* pattern : {kUrlPattern, kLocalHostPattern}) {
        boost::wregex stored;
        stored.imbue(WinLocale());
        stored.assign(pattern, boost::regex_constants::perl);
        const std::wstring host = pattern == kUrlPattern ? L"a.com" : L"localhost";
        for (std::size_t length = 0; length <= 5; ++length) {
            std::vector<std::size_t> digits(length, 0);
            for (;;) {
                std::wstring text = host;
                for (std::size_t d : digits) text += alphabet[d];
                boost::wsmatch m;
                MatchGroups groups;
                ASSERT_EQ(MatchWhole(pattern, groups, text), boost::regex_match(text, m, stored)) << text;
                std::size_t i = 0;
                while (i < length && ++digits[i] == letters) digits[i++] = 0;
                if (i == length) break;
            }
        }
    }
}

// A pasted address with many path segments followed by a blank and a word is
// answered without exhausting the matcher (which would log that the input could
// not be classified, after seconds on the UI thread).
TEST(ClassifierTest, LongPathFollowedByTextIsClassifiedDirectly) {
    kelo_test::TempDir dir;
    SetLogThreshold(LOG_LEVEL_INFO);
    SetLogPath(dir.Win("classify.log"));
    CQueryHandler handler;
    std::wstring pasted = L"example.com";
    for (int i = 0; i < 40; ++i) pasted += L"/a";
    for (const wchar_t* tail : {L" notes", L":x", L"\u3000中文"}) {
        user_in record;
        ClassifyInput((pasted + tail).c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_TEXT) << tail;
    }
    user_in record;
    ClassifyInput((pasted + L"/中").c_str(), record, handler);
    EXPECT_EQ(record.kind, INPUT_KIND_URL);
    // Thousands of segments: still walked back in one pass, never to the matcher's limit.
    std::wstring longPath = L"example.com";
    for (int i = 0; i < 32000; ++i) longPath += L"/a";
    ClassifyInput((longPath + L" notes").c_str(), record, handler);
    EXPECT_EQ(record.kind, INPUT_KIND_TEXT);
    ClassifyInput((longPath + L"/中").c_str(), record, handler);
    EXPECT_EQ(record.kind, INPUT_KIND_URL);
    // 64 KB of segments that start outside the path set: given up in one pass too,
    // also when a query earlier in the text lets the address match after all.
    for (const wchar_t* segment : {L"/!", L"/ a", L"/中"}) {
        std::wstring pasted64 = L"example.com";
        while (pasted64.size() < 64 * 1024) pasted64 += segment;
        ClassifyInput((pasted64 + L" notes").c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_TEXT) << segment;
        ClassifyInput(pasted64.c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_URL) << segment;
        ClassifyInput((L"example.com/x?" + pasted64.substr(11) + L" notes").c_str(), record, handler);
        EXPECT_EQ(record.kind, INPUT_KIND_URL) << segment;
    }
    SetLogPath(L"");
    CloseLogFile();
    EXPECT_EQ(kelo_test::ReadFileBytes(dir.Sub("classify.log")).find("could not be classified"), std::string::npos);
}

}  // namespace
