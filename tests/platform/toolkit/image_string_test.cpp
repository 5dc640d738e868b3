// Image strings, colour texts and markup spans as layouts and windows write them.
#include <gtest/gtest.h>

#include "platform/toolkit/colour.h"
#include "platform/toolkit/image_string.h"
#include "platform/toolkit/markup_text.h"

namespace dui {
namespace {

// Checks three text readers with literal inputs: the image string parser, the colour parser and
// the markup parser. The image and colour tests walk tables of cases, each pairing a text with
// whether it must be accepted and, if so, the values expected from it. The markup tests compare
// the plain text left once the tags are taken out, then the spans that point into it by start and
// end. Inputs that are malformed or far too large are checked along with the ordinary ones.
struct ImageCase {
    const wchar_t* text;
    bool ok;
    const wchar_t* file;
    const wchar_t* restype;
    ImageRect corner;
    bool hasDest;
    ImageRect dest;
    bool hasSource;
    ImageRect source;
};

TEST(ImageString, ParsesTheFormsTheWindowsUse) {
    // A bare path is trimmed at both ends but keeps its inner space, attributes may come in either
    // order, and both quote styles work. A resource id lands in file with its type in restype.
    // Refused are blank text, a corner of three numbers, an unclosed quote and a string that names
    // no image.
    const ImageCase cases[] = {
        {L"skin\\img\\baidu.png", true, L"skin\\img\\baidu.png", L"", {}, false, {}, false, {}},
        {L"  skin\\a b.png  ", true, L"skin\\a b.png", L"", {}, false, {}, false, {}},
        {L"file='skin\\zq_wnd_bk.png' corner='12,12,12,12'", true, L"skin\\zq_wnd_bk.png", L"", {12, 12, 12, 12},
         false, {}, false, {}},
        {L"file='skin\\zq_wnd_bk.png' corner='12, 12, 12, 12'", true, L"skin\\zq_wnd_bk.png", L"", {12, 12, 12, 12},
         false, {}, false, {}},
        {L"res='108' restype='PNG' corner='12,12,12,12'", true, L"108", L"PNG", {12, 12, 12, 12}, false, {}, false, {}},
        {L"file='skin\\img\\x_s.png' dest='0,3,30,33'", true, L"skin\\img\\x_s.png", L"", {}, true, {0, 3, 30, 33},
         false, {}},
        {L"file='a.png' source='0,0,13,13' dest='0,5,14,19'", true, L"a.png", L"", {}, true, {0, 5, 14, 19}, true,
         {0, 0, 13, 13}},
        {L"dest='7,0,13,26' file=\"b.png\"", true, L"b.png", L"", {}, true, {7, 0, 13, 26}, false, {}},
        {L"", false, L"", L"", {}, false, {}, false, {}},
        {L"   ", false, L"", L"", {}, false, {}, false, {}},
        {L"file='a.png' corner='1,2,3'", false, L"", L"", {}, false, {}, false, {}},
        {L"file='a.png", false, L"", L"", {}, false, {}, false, {}},
        {L"corner='1,1,1,1'", false, L"", L"", {}, false, {}, false, {}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "image string: " << std::string(c.text, c.text + wcslen(c.text)).c_str());
        ImageSpec spec;
        ASSERT_EQ(ParseImageString(c.text, &spec), c.ok);
        // What a refused string leaves in spec is not checked, so the table's other columns mean
        // nothing in those rows.
        if (!c.ok) continue;
        EXPECT_EQ(spec.file, c.file);
        EXPECT_EQ(spec.restype, c.restype);
        EXPECT_TRUE(spec.corner == c.corner);
        EXPECT_EQ(spec.hasDest, c.hasDest);
        if (c.hasDest) {
            EXPECT_TRUE(spec.dest == c.dest);
        }
        EXPECT_EQ(spec.hasSource, c.hasSource);
        if (c.hasSource) {
            EXPECT_TRUE(spec.source == c.source);
        }
    }
}

TEST(ImageString, FadeMaskAndFlags) {
    ImageSpec spec;
    // The fade of 300 is over the range and must come out as 255, not wrapped to 44 as a plain cut
    // to one byte would give. ytiled is not in the text and must stay false.
    ASSERT_TRUE(ParseImageString(L"file='a.png' fade='300' mask='#FFFF00FF' hole='true' xtiled='1'", &spec));
    EXPECT_EQ(spec.fade, 255);
    EXPECT_EQ(spec.mask, 0xFFFF00FFu);
    EXPECT_TRUE(spec.hole);
    EXPECT_TRUE(spec.xtiled);
    EXPECT_FALSE(spec.ytiled);
}

TEST(Colour, HashAndBareHex) {
    // Six digits mean an opaque colour, so #FF5454 gives 0xFFFF5454, while eight digits carry
    // their own alpha, even a zero one. Nine digits are refused rather than cut.
    struct {
        const wchar_t* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {L"#FFB7B7B7", true, 0xFFB7B7B7}, {L"FF6CE26C", true, 0xFF6CE26C}, {L"FFEBEBEB", true, 0xFFEBEBEB},
        {L"#FF5454", true, 0xFFFF5454},   {L"#00FFFFFF", true, 0x00FFFFFF}, {L"0x7FFFFFFF", true, 0x7FFFFFFF},
        {L"", false, 0},                  {L"#GG0000", false, 0},         {L"#123456789", false, 0},
    };
    for (const auto& c : cases) {
        // The preset value shows that a failed parse leaves the caller's variable untouched.
        uint32_t v = 0x12345678;
        EXPECT_EQ(ParseColour(c.text, &v), c.ok) << std::wstring(c.text).size();
        EXPECT_EQ(v, c.ok ? c.value : 0x12345678u);
    }
}

TEST(Markup, SpansOfFontsColoursAndLinks) {
    // The doubled brace stands for one literal brace, so the last span's text is {x.
    MarkupText m = ParseMarkup(L"英 {f 微软雅黑 14}[ab]{/f}\n{c #FF5454}12.5{/c} {l}忘记密码{/l} {b}{{x{/b}");
    EXPECT_EQ(m.plain, L"英 [ab]\n12.5 忘记密码 {x");
    ASSERT_EQ(m.spans.size(), 4u);
    EXPECT_EQ(m.spans[0].fontName, L"微软雅黑");
    EXPECT_EQ(m.spans[0].fontSize, 14);
    // Spans are half open and count in the plain text, not the marked-up one: [ab] runs from 2 to
    // 6.
    EXPECT_EQ(m.plain.substr(m.spans[0].start, m.spans[0].end - m.spans[0].start), L"[ab]");
    EXPECT_TRUE(m.spans[1].hasColour);
    EXPECT_EQ(m.spans[1].colour, 0xFFFF5454u);
    EXPECT_EQ(m.plain.substr(m.spans[1].start, m.spans[1].end - m.spans[1].start), L"12.5");
    EXPECT_TRUE(m.spans[2].link);
    EXPECT_TRUE(m.spans[3].bold);
}

TEST(Markup, NestedAndUnknownTags) {
    // Each change of style starts a new span: a is bold, b is bold and coloured, c is bold again,
    // e has font 2. The unknown tag stays in the text as written, and the unstyled stretch around
    // d gets no span.
    MarkupText m = ParseMarkup(L"{b}a{c #00B700}b{/c}c{/b}{zz}d{f 2}e");
    EXPECT_EQ(m.plain, L"abc{zz}de");
    ASSERT_EQ(m.spans.size(), 4u);
    EXPECT_TRUE(m.spans[1].bold && m.spans[1].hasColour);
    EXPECT_TRUE(m.spans[2].bold && !m.spans[2].hasColour);
    EXPECT_EQ(m.spans[3].fontIndex, 2);  // an unclosed span runs to the end
}

// Row texts come from file names and online answers: their tags must not
// make the text or the font grow without bound.
TEST(Markup, SpaceAndFontSizesFromTextStayBounded) {
    // The bound of 2 + 1024 is the two letters plus the widest gap allowed.
    MarkupText m = ParseMarkup(L"a{x 99999999999}b");
    EXPECT_LE(m.plain.size(), 2u + 1024u);
    EXPECT_GT(m.plain.size(), 2u + 100u);  // a wide gap is still a wide gap
    EXPECT_EQ(ParseMarkup(L"a{x -40}b").plain, L"ab");
    m = ParseMarkup(L"{f 微软雅黑 2147483647}a{/f}");
    ASSERT_EQ(m.spans.size(), 1u);
    // The largest 32-bit size must be limited to 256 without turning negative on the way.
    EXPECT_GT(m.spans[0].fontSize, 0);
    EXPECT_LE(m.spans[0].fontSize, 256);
    m = ParseMarkup(L"{f 微软雅黑 -3}a{/f}");
    ASSERT_EQ(m.spans.size(), 1u);
    EXPECT_EQ(m.spans[0].fontSize, 0);  // no size of its own: the control's
}

}  // namespace
}  // namespace dui
