// Pictures of the search box as a user sees it: idle with its placeholder, typing
// with the list open below, the list opened above near the bottom edge, the hint
// strip with a download percentage, and the confirmation question.
#include <gtest/gtest.h>

#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "tests/programs/box_test_env.h"
#include "tests/support/reference_picture.h"

namespace {

TEST(BoxPictures, IdleWithItsPlaceholder) {
    BoxTestEnv t;
    ASSERT_TRUE(t.box().GetPlaceholderLabel()->IsVisible());
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_idle.png")));
    const win::RECT r = t.Rect();
    // The frame's line lies just outside the box, the box itself is white.
    EXPECT_EQ(win::headless::CapturePixel((r.left + r.right) / 2, r.top + 19) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(win::headless::CapturePixel((r.left + r.right) / 2, r.top - 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BoxPictures, TypingWithTheListOpenBelow) {
    BoxTestEnv t;
    t.Summon();
    ASSERT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
    t.Type(L"ke");
    t.SendRows({L"kelo", L"{b}ke{/b}yboard", L"kettle", L"kernel <news>", L"kerosene"}, t.box().GetStamp());
    ASSERT_EQ(t.ShownRows().size(), 5u);
    t.SteadyCaret();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_list_below.png")));
}

TEST(BoxPictures, TheListOpensAboveNearTheBottomEdge) {
    BoxTestEnv t({{L"BOX_SIZE_LEFT", L"700"}, {L"BOX_SIZE_TOP", L"950"}});
    t.Summon();
    t.Type(L"we");
    t.SendRows({L"weather", L"web", L"wechat"}, t.box().GetStamp());
    ASSERT_FALSE(t.box().IsListBelow());
    t.SteadyCaret();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_list_above.png")));
}

TEST(BoxPictures, TheHintStripWithADownloadPercentage) {
    BoxTestEnv t;
    t.Summon();
    win::SendMessageW(t.hwnd(), UM_DOWNLOAD_PROGRESS, 42, 100);
    t.Pump();
    ASSERT_TRUE(t.box().GetHintLabel()->IsVisible());
    EXPECT_EQ(t.box().GetHintLabel()->GetText(), L"42%");
    t.SteadyCaret();
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("box_hint.png")));
}

TEST(BoxPictures, TheConfirmationQuestion) {
    BoxTestEnv t;
    win::SendMessageW(t.hwnd(), UM_UPDATE_READY, 0, 0);
    t.Pump();
    ASSERT_NE(win::FindWindowW(L"ConfirmDlg", nullptr), nullptr);
    EXPECT_TRUE(kelo_test::LooksLikeReference(t.Capture("confirm_question.png")));
}

}  // namespace
