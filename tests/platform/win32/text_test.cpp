/*
 * Checks text conversion at three levels: helpers that convert a whole string and return success,
 * Win32 calls that return a length and set the last error, and the UTF-16 and C runtime locale
 * helpers. A wide character here holds a full code point, so surrogate pairs appear only on the
 * UTF-16 side. Code page 936 is strict in both directions: what it cannot map makes the call fail
 * instead of becoming a question mark.
 */
#include "platform/win32/text.h"

#include <gtest/gtest.h>

#include "platform/win32/error.h"

using namespace win;

TEST(CodePages, RoundTripsThroughGbkAndUtf8) {
    struct Case {
        std::wstring wide;
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {L"", "", ""},
        {L"abc=1\r\n", "abc=1\r\n", "abc=1\r\n"},
        {L"\x67ef\x6d1b", "\xbf\xc2\xc2\xe5", "\xe6\x9f\xaf\xe6\xb4\x9b"},  // 柯洛
        {L"\x20ac", "\x80", "\xe2\x82\xac"},                                   // euro sign at 0x80
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // The last row carries its length explicitly, so a conversion that stopped at the NUL would
    // return one character instead of three.
    for (const Case& c : cases) {
        std::string gbk, utf8;
        std::wstring back;
        // Encoded as CP_ACP but decoded as CP_GBK below, so the round trip needs both to mean the
        // same table.
        ASSERT_TRUE(WideToMultiByte(CP_ACP, c.wide, gbk));
        EXPECT_EQ(gbk, c.gbk);
        ASSERT_TRUE(MultiByteToWide(CP_GBK, gbk, back));
        EXPECT_EQ(back, c.wide);
        ASSERT_TRUE(WideToMultiByte(CP_UTF8, c.wide, utf8));
        EXPECT_EQ(utf8, c.utf8);
        ASSERT_TRUE(MultiByteToWide(CP_UTF8, utf8, back));
        EXPECT_EQ(back, c.wide);
    }
}

TEST(CodePages, InvalidInputFailsWholeAndLeavesOutputAlone) {
    // No valid lead byte, a lead byte with nothing after it, and a trail byte out of range.
    const std::string badGbk[] = {"\xff\xff", "ab\x81", "\x81\x20"};
    for (const std::string& s : badGbk) {
        std::wstring out = L"keep";
        EXPECT_FALSE(MultiByteToWide(CP_ACP, s, out)) << s;
        EXPECT_EQ(out, L"keep");
    }
    // In order: overlong, cut short, a surrogate, beyond U+10FFFF (F4 90 80 80 would be U+110000),
    // and a stray continuation byte.
    const std::string badUtf8[] = {"\xc0\xaf", "\xe6\x9f", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"};
    for (const std::string& s : badUtf8) {
        std::wstring out = L"keep";
        EXPECT_FALSE(MultiByteToWide(CP_UTF8, s, out)) << s;
        EXPECT_EQ(out, L"keep");
    }
    // Characters code page 936 cannot hold.
    const std::wstring notGbk[] = {L"\x00c0t", L"\x1F600", L"ok\xac00"};
    for (const std::wstring& w : notGbk) {
        std::string out = "keep";
        EXPECT_FALSE(WideToMultiByte(CP_ACP, w, out));
        EXPECT_EQ(out, "keep");
    }
    std::string out;
    EXPECT_FALSE(WideToMultiByte(CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xD800)), out));
}

TEST(CodePages, LenientUtf8TurnsEachBadByteIntoAReplacementAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::wstring out;
    };
    // Replacements are counted per byte, not per sequence: E6 9F gives two. The literal before "b"
    // is split because \xaf would otherwise swallow the b as another hex digit.
    const Case cases[] = {
        {"quit", L"quit"},
        {"\xffquit", L"\uFFFDquit"},
        {"a\xc0\xaf" "b", L"a\uFFFD\uFFFDb"},          // overlong
        {"\xe6\x9f", L"\uFFFD\uFFFD"},              // cut short
        {"\xed\xa0\x80x", L"\uFFFD\uFFFD\uFFFDx"},  // a surrogate
        {"\xe6\x9f\xaf\x80\xe6\x9f\xaf", L"\u67EF\uFFFD\u67EF"},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToWideLenient(c.in), c.out) << c.in;
}

TEST(CodePages, Win32CallsReportSizesAndErrors) {
    // -1 converts the terminating NUL as well.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xe6\x9f\xaf", -1, nullptr, 0), 2);
    wchar_t buf[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xe6\x9f\xaf", -1, buf, 4), 2);
    EXPECT_EQ(buf[0], L'\x67ef');
    EXPECT_EQ(buf[1], L'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, buf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xff\xff", 2, buf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, buf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    char nb[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\x67ef", -1, nullptr, 0), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\x67ef", -1, nb, 8), 3);
    EXPECT_STREQ(nb, "\xbf\xc2");
    // Starts as TRUE so that FALSE afterwards proves the failing call wrote it.
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\x0e01", 1, nb, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(used, FALSE);
}

TEST(CodePages, Utf16BoundaryCombinesAndSplitsSurrogates) {
    // 1F600 less 10000 is F600: its top ten bits, 3D, give D83D and its low ten, 200, give DE00.
    std::wstring w = L"a\x1F600z";
    std::u16string u = WideToUtf16(w);
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[1], 0xD83D);
    EXPECT_EQ(u[2], 0xDE00);
    EXPECT_EQ(Utf16ToWide(u), w);
    EXPECT_EQ(Utf16Length(w), 4u);
    EXPECT_EQ(Utf16ToWide(u"\xD83Dx"), L"\xFFFDx");
}

TEST(CodePages, CrtLocaleIsCodePage936) {
    EXPECT_NE(SetCrtLocale("Chinese_china.936"), nullptr);
    EXPECT_EQ(SetCrtLocale("German_Germany.1252"), nullptr);
    // Still 936 after the refused German locale, so a failed call leaves the earlier setting in
    // place.
    EXPECT_EQ(GetCrtCodePage(), 936u);
    std::wstring w;
    ASSERT_TRUE(CrtToWide("\xbf\xc2", w));
    EXPECT_EQ(w, L"\x67ef");
}
