// The uninstaller's windows and removal, driven by clicks on the headless
// desktop, against an installation laid out in a home of its own and the
// loopback peer as the maker's server.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/toolkit/control.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/test_home.h"
#include "tests/uninstaller/installation.h"
#include "uninstaller/progress_wnd.h"
#include "uninstaller/reports.h"

namespace {

using namespace uninstall;

using namespace uninstaller_test;

class UninstallFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Running());
        in = LayOutInstallation(home, KELO_PROGRAM, UNINSTALL_PROGRAM, peer.WideOrigin());
        win::SetModuleFileNameOverride(in.uninstallPath);
        ForgetQuit();
    }
    void TearDown() override {
        EXPECT_TRUE(uninstall::WaitForRequests(30000));
        win::SetModuleFileNameOverride(L"");
    }
    // The data of the recorded request to path, decoded; empty when none came.
    std::string ReportTo(const std::string& path) {
        for (int i = 1; i <= peer.RequestCount(); ++i) {
            peers::RecordedRequest r = peer.Request(i);
            if (r.target == "/zq/user/" + path) return r.body;
        }
        return std::string();
    }
    void ExpectNeighboursKept() {
        for (const std::string& n : in.neighbours) EXPECT_TRUE(Exists(n)) << n;
    }
    void ExpectInstallationGone() {
        for (const std::string& link : in.links) EXPECT_FALSE(Exists(link)) << link;
        EXPECT_TRUE(AutostartEntries(home).empty());
        EXPECT_FALSE(Exists(in.programFolder));
    }

    kelo_test::TestHome home;
    peers::MakerPeer peer;
    Installation in;
};

TEST_F(UninstallFlow, RemovalKeepsThePersonalFolderWithTheCheckBoxClear) {
    ASSERT_TRUE(Exists(in.programFolder));
    ASSERT_EQ(AutostartEntries(home).size(), 1u);
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    ASSERT_TRUE(DriveRemoval(run, L" slow & 100% +1 ", false, KELO_BINARY_DIR));
    EXPECT_EQ(FinishUninstaller(run), 0);
    ExpectInstallationGone();
    EXPECT_TRUE(Exists(in.userFolder + "/zestUser.zq"));
    ExpectNeighboursKept();
    // The reason as typed, blanks included.
    const std::string body = ReportTo("uninstall");
    EXPECT_NE(body.find("\"feedback\" : \" slow %26 100%25 %2B1 \""), std::string::npos) << body;
    EXPECT_TRUE(ReportTo("feedback").empty());
}

TEST_F(UninstallFlow, RemovalTakesThePersonalFolderWithTheCheckBoxSet) {
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    ASSERT_TRUE(DriveRemoval(run, L"", true));
    FinishUninstaller(run);
    ExpectInstallationGone();
    EXPECT_FALSE(Exists(in.userFolder));
    ExpectNeighboursKept();
    EXPECT_NE(ReportTo("uninstall").find("\"feedback\" : \"\""), std::string::npos);
}

// Run from a folder that is no installation, the uninstaller removes no program
// file and says so: the end bar does not claim a complete removal, the run ends
// with 1, and the installation's links stay with it.
TEST_F(UninstallFlow, AnUninstallerOutsideTheInstallationSaysNothingWasRemovedAndEndsWithOne) {
    kelo_test::MakeDirs(home.DriveC() + "/elsewhere");
    win::SetModuleFileNameOverride(L"C:\\elsewhere\\uninstall");
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    PumpUntil([] { return true; });
    ClickControl(run.choice.get(), L"uninstallBtn");
    CUninstallerProgressWnd* progress = run.choice->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        dui::CControlUI* end = progress->GetPaintManager()->FindControl(L"endCtn");
        return end && end->IsVisible() && !progress->GetPaintManager()->FindControl(L"endLbl")->GetText().empty();
    }));
    const std::wstring said = progress->GetPaintManager()->FindControl(L"endLbl")->GetText();
    EXPECT_NE(said.find(L"未找到安装"), std::wstring::npos);
    ClickControl(progress, L"endLbl");
    ASSERT_TRUE(PumpUntilQuit());
    EXPECT_EQ(FinishUninstaller(run), 1);
    EXPECT_TRUE(Exists(in.programFolder + "/kelo"));
    for (const std::string& link : in.links) EXPECT_TRUE(Exists(link)) << link;
    EXPECT_EQ(AutostartEntries(home).size(), 1u);
}

TEST_F(UninstallFlow, CancellingSendsTheTrimmedSuggestionAndRemovesNothing) {
    const struct {
        std::wstring typed;
        std::string sent;  // empty: no feedback at all
    } cases[] = {{L"   ", ""}, {L"  more channels  ", "\"feedback\" : \"more channels\""}};
    for (const auto& c : cases) {
        const int before = peer.RequestCount();
        UninstallerRun run;
        BeginUninstaller(win::GetModuleHandleW(nullptr), run);
        PumpUntil([] { return true; });
        ClickControl(run.choice.get(), L"reasonRdt");
        win::headless::TypeText(c.typed);
        ClickControl(run.choice.get(), L"cancelBtn");
        ASSERT_TRUE(PumpUntilQuit());
        FinishUninstaller(run);
        if (c.sent.empty()) {
            EXPECT_EQ(peer.RequestCount(), before);
        } else {
            EXPECT_NE(ReportTo("feedback").find(c.sent), std::string::npos) << ReportTo("feedback");
        }
        EXPECT_TRUE(ReportTo("uninstall").empty());
        EXPECT_TRUE(Exists(in.programFolder));
        EXPECT_EQ(AutostartEntries(home).size(), 1u);
        for (const std::string& link : in.links) EXPECT_TRUE(Exists(link)) << link;
    }
}

TEST_F(UninstallFlow, ClosingAWindowAnotherWayEndsTheProgram) {
    // The choice window, before anything started: nothing is removed.
    {
        UninstallerRun run;
        BeginUninstaller(win::GetModuleHandleW(nullptr), run);
        win::PostMessageW(run.choice->GetHWND(), win::WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntilQuit());
        FinishUninstaller(run);
        EXPECT_TRUE(Exists(in.programFolder));
    }
    // The progress window while the removal runs: the removal still completes.
    {
        UninstallerRun run;
        BeginUninstaller(win::GetModuleHandleW(nullptr), run);
        PumpUntil([] { return true; });
        ClickControl(run.choice.get(), L"uninstallBtn");
        ASSERT_NE(run.choice->ProgressWindow(), nullptr);
        win::PostMessageW(run.choice->ProgressWindow()->GetHWND(), win::WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntilQuit());
        FinishUninstaller(run);
        ExpectInstallationGone();
        ExpectNeighboursKept();
    }
}

}  // namespace
