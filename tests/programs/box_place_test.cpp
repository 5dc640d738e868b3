// Where the box is placed from its saved settings, on monitors starting at 0 and
// at negative coordinates, and the fonts its edit and rows take by height.
#include <gtest/gtest.h>

#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/win32/backend/headless/desktop.h"
#include "tests/programs/box_test_env.h"

namespace {

TEST(BoxPlace, FromTheSavedSettings) {
    // The expected numbers assume a box 480 wide and 38 high. In the default case its left is
    // (1920 - 480) / 2 = 720 and its bottom is 12.5 % of the 1040 pixel work area, 130, so its top
    // is 92.
    struct Case {
        const char* name;
        std::vector<win::backend::MonitorDesc> monitors;  // empty: one 1920x1080, work area to 1040
        int left, top;                                   // saved (0, 0: none)
        win::RECT expected;
    };
    // The work area is again 1920 by 1040 but starts at -1920, -200, so shares of it count from
    // that corner: the default bottom is -200 + 130 = -70 and the left is -1920 + 720 = -1200.
    const std::vector<win::backend::MonitorDesc> negative = {{{-1920, -200, 0, 880}, {-1920, -200, 0, 840}}};
    const std::vector<win::backend::MonitorDesc> two = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                                        {{-1600, -900, 0, 0}, {-1600, -900, 0, -40}}};
    const Case cases[] = {
        {"default: centred, bottom at 12.5 %", {}, 0, 0, {720, 92, 1200, 130}},
        {"saved inside", {}, 300, 400, {300, 400, 780, 438}},
        {"saved below: bottom at 80 %", {}, 700, 1030, {700, 794, 1180, 832}},
        {"saved right: right at 85 %", {}, 1600, 300, {1152, 300, 1632, 338}},
        {"saved left of the work area", {}, -300, 300, {0, 300, 480, 338}},
        {"saved above the work area", {}, 300, -100, {300, 0, 780, 38}},
        {"default on a monitor at negative coordinates", negative, 0, 0, {-1200, -108, -720, -70}},
        {"saved on a second monitor left of and above the first", two, -1200, -600, {-1200, -600, -720, -562}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The monitors have to be set before the environment is made, because its constructor
        // already places the box. The inner block ends the box before the monitors are reset for
        // the next case.
        if (!c.monitors.empty()) win::headless::SetMonitors(c.monitors);
        {
            BoxTestEnv t({{L"BOX_SIZE_LEFT", std::to_wstring(c.left)}, {L"BOX_SIZE_TOP", std::to_wstring(c.top)}});
            const win::RECT r = t.Rect();
            EXPECT_EQ(r.left, c.expected.left);
            EXPECT_EQ(r.top, c.expected.top);
            EXPECT_EQ(r.right, c.expected.right);
            EXPECT_EQ(r.bottom, c.expected.bottom);
        }
        win::headless::ResetMonitors();
    }
}

TEST(BoxPlace, FontsByHeight) {
    // The pairs sit on both sides of each step: an edit 29 high takes font 0 and one 30 high takes
    // 2, with no height here giving 1.
    const std::pair<int, int> edit[] = {{20, 0}, {29, 0}, {30, 2}, {34, 2}, {35, 3}, {38, 3}, {39, 4}, {48, 6}};
    for (const auto& [height, font] : edit) EXPECT_EQ(CBoxWnd::EditFontFor(height), font) << height;
    // Rows have steps of their own, and from 45 up to the tallest height tried they stay at font
    // 5.
    const std::pair<int, int> rows[] = {{27, 1}, {31, 1}, {32, 2}, {38, 3}, {45, 5}, {47, 5}, {48, 5}, {60, 5}};
    for (const auto& [height, font] : rows) EXPECT_EQ(CBoxWnd::RowFontFor(height), font) << height;

    // The collapsed box is 38 pixels high: its edit and its rows use font 3.
    BoxTestEnv t;
    EXPECT_EQ(t.box().GetEdit()->GetFont(), 3);
    t.Summon();
    // The calculator answers this by itself, so one row exists without any being sent.
    t.Type(L"7-2");
    ASSERT_EQ(t.box().GetRows().size(), 1u);
    EXPECT_EQ(t.box().GetRows()[0]->GetItemLabel()->GetFont(), 3);
}

}  // namespace
