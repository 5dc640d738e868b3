// Signing in without settings in the server's answer: a user who has a settings
// file of her own gets it back, one who has none keeps the settings in use.
#include "core/app.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "tests/core/app_fixture.h"

namespace {

using kelo_test::AppEnvironment;

// Sign-in and sign-out on the test's own thread, which is the UI thread of the
// application object it made.
void SignIn(CApp& app, const wchar_t* user) {
    app.SaveSettings();  // as the sign-in window does before it reports the login
    app.OnLogin(user, 0);
}

TEST(AppLogin, SigningInAgainBringsBackWhatTheUserSavedNotTheSignedOutSettings) {
    AppEnvironment env;
    CApp app;
    ASSERT_EQ(app.GetSettings().webShortCurrent, L"WS_S_3");  // the signed-out channel
    // alice's first sign-in: no file of hers yet, she takes the settings in use.
    SignIn(app, L"alice");
    EXPECT_EQ(app.GetSettings().webShortCurrent, L"WS_S_3");
    app.GetSettings().SetCurrentWebShort(L"WS_S_9");
    app.Logout();
    ASSERT_EQ(AppEnvironment::ReadZq(env.UserSettingsFile("alice"))[L"WEB_SHORT_CURRENT"], L"WS_S_9");
    EXPECT_EQ(app.GetSettings().webShortCurrent, L"WS_S_3");
    // bob has no file either and leaves with the settings he found.
    SignIn(app, L"bob");
    EXPECT_EQ(app.GetSettings().webShortCurrent, L"WS_S_3");
    app.Logout();
    // alice again: her own channel, and her file is not rewritten with the other one.
    SignIn(app, L"alice");
    EXPECT_EQ(app.GetLoggedInUser(), L"alice");
    EXPECT_EQ(app.GetSettings().webShortCurrent, L"WS_S_9");
    app.SaveSettings();
    EXPECT_EQ(AppEnvironment::ReadZq(env.UserSettingsFile("alice"))[L"WEB_SHORT_CURRENT"], L"WS_S_9");
    // What she changes now goes to her file.
    app.GetSettings().SetCurrentWebShort(L"WS_S_12");
    app.SaveSettings();
    EXPECT_EQ(AppEnvironment::ReadZq(env.UserSettingsFile("alice"))[L"WEB_SHORT_CURRENT"], L"WS_S_12");
}

}  // namespace
