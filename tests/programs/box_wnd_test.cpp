// The box window as far as this version has it: the WM_COPYDATA requests of other
// processes, the summon hot keys, the tray icon, and its last save.
#include "ui/box_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/tray.h"
#include "tests/core/app_fixture.h"
#include "tests/support/wait_for.h"

namespace {

using kelo_test::AppEnvironment;

// Each test gets its own app and a real box window that is created but hidden. The fixture owns
// the box through a raw pointer, so the order in SetUp and TearDown matters: the box holds the
// app's pointer and must go first.
class BoxWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Create, and static: the path would outlive the test, so TearDown sets it
        // again.
        dui::CPaintManagerUI::SetResourcePath(win::ToWindowsPath(KELO_BINARY_DIR "/bin/"));
        app = std::make_unique<CApp>();
        box = new CBoxWnd(app.get());
        app->mainWindow = box;
        ASSERT_TRUE(box->Create(nullptr));
        // The toggle tests count on this start: their first toggle must lead to BOX_STATE_ACTIVE.
        box->HideBox();
    }
    void TearDown() override {
        // Harmless when a test has already deleted the box and set the pointer to null, as the
        // last one does.
        delete box;
        app->mainWindow = nullptr;
        app.reset();
        dui::CPaintManagerUI::SetResourcePath(L"");
    }
    // Sends only a code, with no payload and no sender window. SendMessageW returns after the box
    // has handled it, so the struct may live on the stack.
    win::LRESULT SendCopyData(std::uintptr_t code) {
        win::COPYDATASTRUCT data{};
        data.dwData = code;
        return win::SendMessageW(box->GetHWND(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
    }
    // Handles what is queued; true when WM_QUIT came.
    bool Pump() {
        // PeekMessageW never blocks, so an empty queue ends the loop with false. WM_QUIT is taken
        // out of the queue as it is found, so one quit is reported by one call only.
        win::MSG msg{};
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) return true;
            win::DispatchMessageW(&msg);
        }
        return false;
    }
    // The tray's start sends the first start's setup report from a worker: it has
    // gone before the test goes on, so that what the test sends comes after it.
    bool WaitForStartupReport() {
        return kelo_test::WaitFor([&] {
            // Fetched anew on each check, because the worker adds the report from its own thread.
            const std::vector<std::wstring> names = env.SentNames();
            return std::find(names.begin(), names.end(), L"SetupComm") != names.end();
        });
    }

    // Declared before app, so it is built first and outlasts it.
    AppEnvironment env;
    std::unique_ptr<CApp> app;
    CBoxWnd* box = nullptr;
};

TEST_F(BoxWndTest, IsFoundByItsClassName) {
    EXPECT_EQ(win::FindWindowW(L"BoxWnd", nullptr), box->GetHWND());
}

TEST_F(BoxWndTest, CodeOneHundredElevenShowsTheBox) {
    EXPECT_EQ(SendCopyData(COPYDATA_SHOW), 0);
    EXPECT_EQ(box->GetState(), BOX_STATE_ACTIVE);
    EXPECT_TRUE(win::IsWindowVisible(box->GetHWND()));
    EXPECT_FALSE(Pump());
    // The tray was not started here, so not even the setup report is expected.
    EXPECT_TRUE(env.Sent().empty());
}

TEST_F(BoxWndTest, EveryOtherCodeEndsTheProgramAfterSavingAndReporting) {
    box->StartTray(win::GetModuleHandleW(nullptr));
    // Without the wait, SetupComm could arrive after QuitComm and the check of the last name would
    // fail.
    ASSERT_TRUE(WaitForStartupReport());
    ASSERT_EQ(win::TrayIcons().size(), 1u);
    EXPECT_EQ(SendCopyData(COPYDATA_UNINSTALL_START), 0);
    // Checked before pumping: report, flag and icon removal are done when the send returns, while
    // the window itself goes only in Pump.
    EXPECT_EQ(env.SentNames().back(), L"QuitComm");
    EXPECT_TRUE(app->quitting);
    EXPECT_TRUE(win::TrayIcons().empty());
    EXPECT_TRUE(Pump());  // the box closes, then the loop ends
    EXPECT_FALSE(win::IsWindow(box->GetHWND()));
}

TEST_F(BoxWndTest, QuitCodesIncludeTheCommandLineAndUnknownOnes) {
    for (std::uintptr_t code : {COPYDATA_COMMAND_LINE, COPYDATA_UNINSTALL_EXIT, std::uintptr_t{42}}) {
        // Each code ends a program, so each round has its own environment, app and box beside the
        // fixture's.
        AppEnvironment inner;
        CApp other;
        CBoxWnd otherBox(&other);
        other.mainWindow = &otherBox;
        ASSERT_TRUE(otherBox.Create(nullptr));
        win::COPYDATASTRUCT data{};
        data.dwData = code;
        win::SendMessageW(otherBox.GetHWND(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
        EXPECT_EQ(inner.SentNames().back(), L"QuitComm") << code;
        // Also takes this round's WM_QUIT off the thread's queue, so the next round must earn its
        // own.
        EXPECT_TRUE(Pump()) << code;
        // otherBox is destroyed before other, which must not be left pointing at it.
        other.mainWindow = nullptr;
    }
}

TEST_F(BoxWndTest, AnEndOfSessionSavesAndReportsButTheProgramRunsOn) {
    app->GetSettings().SetInt(L"BOX_TRANSPARENT", 90);
    // The question alone, and an end that was called off, report nothing: the session goes on.
    win::SendMessageW(box->GetHWND(), win::WM_QUERYENDSESSION, 0, 0);
    win::SendMessageW(box->GetHWND(), win::WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(env.SentNames().empty());
    EXPECT_FALSE(app->quitting);
    win::SendMessageW(box->GetHWND(), win::WM_ENDSESSION, TRUE, 0);
    // The whole list is compared, so a second report would fail too.
    EXPECT_EQ(env.SentNames(), std::vector<std::wstring>{L"QuitComm"});
    EXPECT_TRUE(app->quitting);
    // Nobody is logged in, so the settings land in default.zq, and they are there before any
    // message is pumped.
    EXPECT_EQ(AppEnvironment::ReadZq(env.TarnelFolder() + "/user/default.zq")[L"BOX_TRANSPARENT"], L"90");
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(win::IsWindow(box->GetHWND()));
}

TEST_F(BoxWndTest, ConfirmingTheUpdateQuestionSettlesItAndStartsTheUpdate) {
    kelo_test::MakeDirs(env.TarnelFolder());
    app->updatePackagePath = L"%appdata%\\tarnel\\updates\\patch.zip";
    // The answer as a confirmation window would send it: lParam carries the question's id.
    win::SendMessageW(box->GetHWND(), UM_CONFIRM_OK, 0, 1214);
    EXPECT_TRUE(app->updateSettled);
    EXPECT_TRUE(app->updatePackagePath.empty());  // taken, though the updater is not there
    EXPECT_FALSE(Pump());
}

TEST_F(BoxWndTest, TwoAltPressesWithinThreeHundredMillisecondsToggleTheBox) {
    // Time moves only by Advance, which makes the limit testable to the millisecond.
    win::ScopedManualClock clock;
    auto press = [&] { win::SendMessageW(box->GetHWND(), win::WM_HOTKEY, HOTKEY_DOUBLE_ALT, 0); };
    press();
    clock->Advance(300);
    press();  // too late: a new first press
    EXPECT_EQ(box->GetState(), BOX_STATE_HIDDEN);
    // Now 599: 299 after the press at 300, which counted as a first one, so the pair is complete.
    clock->Advance(299);
    press();
    EXPECT_EQ(box->GetState(), BOX_STATE_ACTIVE);
    // Also at 599, but the last pair is used up: this is a first press again, and the one at 609
    // hides the box. Were it to toggle by itself, the box would end up active.
    press();
    clock->Advance(10);
    press();
    EXPECT_EQ(box->GetState(), BOX_STATE_HIDDEN);
}

TEST_F(BoxWndTest, TheToggleHotKeyAndTheTrayIconShowAndHideTheBox) {
    win::SendMessageW(box->GetHWND(), win::WM_HOTKEY, HOTKEY_TOGGLE_BOX, 0);
    EXPECT_EQ(box->GetState(), BOX_STATE_ACTIVE);
    win::SendMessageW(box->GetHWND(), win::WM_HOTKEY, HOTKEY_TOGGLE_BOX, 0);
    EXPECT_EQ(box->GetState(), BOX_STATE_HIDDEN);
    box->StartTray(win::GetModuleHandleW(nullptr));
    ASSERT_TRUE(WaitForStartupReport());
    const auto icons = win::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].id, 128u);
    EXPECT_EQ(icons[0].tip, L"柯洛");
    // The docked icon shows the program's picture (icon resource 131), as does the
    // windows' icon 128: mostly opaque, the mark's blue.
    for (win::HICON icon : {icons[0].icon, win::LoadIconW(nullptr, win::MAKEINTRESOURCEW(128))}) {
        int width = 0, height = 0;
        std::basic_string<std::uint32_t> pixels;
        ASSERT_TRUE(win::GetIconPixels(icon, &width, &height, &pixels));
        EXPECT_GE(width, 16);
        size_t opaque = 0;
        // The top byte of a pixel is its alpha; 0xFF is fully opaque.
        for (std::uint32_t p : pixels) opaque += (p >> 24) == 0xFF;
        EXPECT_GT(opaque, pixels.size() / 2);
        // Fourth pixel of the middle row, near the left edge: index 16 * 32 + 3 = 515 in a 32 x 32
        // icon.
        const std::uint32_t corner = pixels[static_cast<size_t>(height / 2) * width + 3];
        EXPECT_GT(corner & 0xFF, (corner >> 16) & 0xFF);  // blue over red
    }
    ASSERT_TRUE(win::ClickTrayIcon(box->GetHWND(), 128, win::WM_LBUTTONDBLCLK));
    Pump();
    EXPECT_EQ(box->GetState(), BOX_STATE_ACTIVE);
    ASSERT_TRUE(win::ClickTrayIcon(box->GetHWND(), 128, win::WM_LBUTTONDOWN));
    Pump();
    EXPECT_EQ(box->GetState(), BOX_STATE_HIDDEN);
    box->RemoveTrayIcon();
}

TEST_F(BoxWndTest, TheLastSaveAfterTheLoopUploadsNothing) {
    // The login decides the file: alice's own instead of default.zq.
    app->loggedIn = true;
    app->userName = L"alice";
    app->GetSettings().SetInt(L"BOX_TRANSPARENT", 80);
    // No close or quit message comes first, so the save has to happen in the box's destruction;
    // the app still lives when the file is read.
    delete box;
    box = nullptr;
    app->mainWindow = nullptr;
    EXPECT_TRUE(env.Sent().empty());
    EXPECT_EQ(AppEnvironment::ReadZq(env.TarnelFolder() + "/user/alice/alice.zq")[L"BOX_TRANSPARENT"], L"80");
}

}  // namespace
