/*
 * Checks the text helpers: conversions between wide text, UTF-8 and the ANSI code page,
 * unescaping, trimming, quote stripping and C-style string copies. Most tests run a table of
 * inputs against exact results, failing input included. Two families of decoders are contrasted:
 * the strict ones return nothing when any part is bad, the lenient ones replace or mark just the
 * bad bytes.
 */
#include "core/string_utils.h"

#include <gtest/gtest.h>

#include <memory>

TEST(StringUtils, ConversionsRoundTripAndFailEmpty) {
    const std::wstring chinese = L"\x67ef\x6d1b abc";
    EXPECT_EQ(WideToNarrow(chinese), "\xbf\xc2\xc2\xe5 abc");
    EXPECT_EQ(NarrowToWide("\xbf\xc2\xc2\xe5 abc"), chinese);
    EXPECT_EQ(WideToUtf8(chinese), "\xe6\x9f\xaf\xe6\xb4\x9b abc");
    EXPECT_EQ(Utf8ToWide("\xe6\x9f\xaf\xe6\xb4\x9b abc"), chinese);
    EXPECT_EQ(WideToAnsi(chinese), WideToNarrow(chinese));
    EXPECT_EQ(AnsiToWide("\xbf\xc2"), L"\x67ef");
    EXPECT_EQ(AnsiToUtf8("\xbf\xc2\xc2\xe5"), "\xe6\x9f\xaf\xe6\xb4\x9b");
    EXPECT_EQ(Utf8ToAnsi("\xe6\x9f\xaf\xe6\xb4\x9b"), "\xbf\xc2\xc2\xe5");

    // One character without a form in the target encoding empties the whole result; no partial
    // text or question mark is returned. Empty input gives empty output too, so the result alone
    // does not prove a failure.
    EXPECT_EQ(WideToNarrow(L"caf\x00c0"), "");
    EXPECT_EQ(NarrowToWide("\xff\xff"), L"");
    EXPECT_EQ(Utf8ToWide("\xc3("), L"");
    EXPECT_EQ(Utf8ToAnsi("\xf0\x9f\x98\x80"), "");  // emoji: no GBK form
    EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(StringUtils, UnescapeUnicode) {
    // A surrogate pair joins into one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A lone
    // half becomes U+FFFD and the text after it stays. A raw byte such as E9 keeps its number and
    // does not pass through the code page.
    struct Case {
        const char* in;
        std::wstring out;
    } cases[] = {
        {"\\u4e2d", L"\x4e2d"},
        {"a\\u4E2Db", L"a\x4e2d" L"b"},
        {"\\ud83d\\ude00", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"\\ud83dx", L"\xFFFDx"},
        {"\\ude00", L"\xFFFD"},
        {"\\u4e2", L"\\u4e2"},  // cut short: kept as it is
        {"\\x41\\", L"\\x41\\"},
        {"\xe9", L"\x00e9"},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(UnescapeUnicode(c.in), c.out) << c.in;
    EXPECT_EQ(UnescapeUnicode(nullptr), L"");
}

TEST(StringUtils, SmallHelpers) {
    // Characters from FF01 to FF5C move down by 0xFEE0, so FF21 becomes 41, 'A'. FF5D, FF5E and
    // the wide space 3000 stay as they are.
    EXPECT_EQ(FullWidthToHalfWidth(L"\xFF21\xFF01\xFF5C\xFF5D\xFF5E\x3000"), L"A!|\xFF5D\xFF5E\x3000");

    // Only a quote at the very start counts. The text up to the next quote is kept and the rest
    // dropped; without a closing quote everything after the first remains.
    struct QuoteCase {
        std::wstring in, out;
    } quotes[] = {
        {L"\"C:\\Program Files\\a.exe\" -x", L"C:\\Program Files\\a.exe"},
        {L"\"open", L"open"},
        {L"plain text", L"plain text"},
        {L"a \"b\"", L"a \"b\""},
        {L"", L""},
        {L"\"\"", L""},
    };
    for (auto& q : quotes) {
        std::wstring t = q.in;
        StripQuotes(t);
        EXPECT_EQ(t, q.out);
    }
    // Only spaces are trimmed, so a tab at either end stays and also shields the spaces behind it.
    struct TrimCase {
        std::wstring in, out;
    } trims[] = {{L"   ", L""}, {L"  a b  ", L"a b"}, {L"\ta \t", L"\ta \t"}, {L"", L""}};
    for (auto& c : trims) {
        std::wstring t = c.in;
        TrimSpaces(t);
        EXPECT_EQ(t, c.out);
    }
    EXPECT_EQ(ToLowerCopy(L"ABC\x00c0\x0410"), L"abc\x00e0\x0430");
    EXPECT_TRUE(IsTrueText(L"TRUE"));
    EXPECT_TRUE(IsTrueText(L"True"));
    EXPECT_FALSE(IsTrueText(L"1"));
    EXPECT_FALSE(IsTrueText(L" true"));

    // The caller owns the returned arrays and must free them with delete[], which these pointers
    // do.
    std::unique_ptr<wchar_t[]> w(NewWideString(L"abcdef", 3));
    EXPECT_EQ(std::wstring(w.get()), L"abc");
    std::unique_ptr<char[]> n(CloneNarrowString(std::string("a\0b", 3)));
    EXPECT_EQ(n[2], 'b');
    EXPECT_EQ(n[3], '\0');
    std::unique_ptr<char[]> e(NewNarrowString(nullptr, 0));
    EXPECT_EQ(e[0], '\0');
}

// The decoders that keep what they can: a bad sequence costs only its bytes.
TEST(StringUtils, LenientDecodersKeepEverythingThatDecodes) {
    struct Utf8Case {
        std::string in;
        std::wstring out;
    };
    // A well-formed but forbidden sequence costs one U+FFFD, not one per byte. Some literals are
    // split because a hex escape would otherwise swallow a following b.
    const Utf8Case utf8[] = {
        {"plain \xe4\xb8\xad", L"plain \u4e2d"},
        {"a\xed\xb0\x80" "b", L"a\xFFFD" L"b"},           // a lone low surrogate escape, as JSON decodes it
        {"\xed\xa0\x80\xed\xb0\x80", L"\xFFFD\xFFFD"},   // two lone halves, not one character
        {"x\xff" "y\xc3", L"x\xFFFD" L"y\xFFFD"},         // bytes that start nothing, a sequence cut short
        {"\xc0\xaf\xf0\x9f\x98\x80", L"\xFFFD\xFFFD\U0001F600"},  // an overlong form, then an emoji
    };
    for (const Utf8Case& c : utf8) EXPECT_EQ(Utf8ToWideLenient(c.in), c.out) << c.in;

    // Each bad byte becomes mark + byte, so it can be recovered later. The highest, 0x10FF00 +
    // 0xFF, is 0x10FFFF, the last valid code point.
    const wchar_t mark = static_cast<wchar_t>(0x10FF00);
    EXPECT_EQ(NarrowToWideMarking(WideToNarrow(L"中文"), mark), L"中文");
    // 81 starts a two-byte character, but a quote cannot end one, so only 81 is marked and the
    // quote survives.
    const std::string mixed = WideToNarrow(L"好") + "\x81\"" + WideToNarrow(L"坏") + "\xff";
    EXPECT_EQ(NarrowToWideMarking(mixed, mark),
              std::wstring(L"好") + static_cast<wchar_t>(mark + 0x81) + L"\"坏" + static_cast<wchar_t>(mark + 0xff));

    for (const wchar_t* text : {L"a\nb", L"\r", L"x\x7f", L"\t"}) EXPECT_TRUE(HasControlCharacters(text));
    for (const wchar_t* text : {L"", L"plain text", L"中文 \u00e9"}) EXPECT_FALSE(HasControlCharacters(text));
}
