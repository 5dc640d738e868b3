// The uninstaller's windows and removal, driven by clicks on the headless
// desktop, against an installation laid out in a home of its own and the
// loopback peer as the maker's server.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/install_manifest.h"
#include "core/program_names.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/toolkit/control.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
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

// The end bar's text once the end button shows.
std::wstring EndBarOfRemoval(UninstallerRun& run, bool deleteUserData) {
    PumpUntil([] { return true; });
    if (deleteUserData) ClickControl(run.choice.get(), L"deleteChk");
    ClickControl(run.choice.get(), L"uninstallBtn");
    CUninstallerProgressWnd* progress = run.choice->ProgressWindow();
    if (!progress) return L"<no progress window>";
    if (!PumpUntil([&] {
            dui::CControlUI* end = progress->GetPaintManager()->FindControl(L"endCtn");
            return end && end->IsVisible();
        }))
        return L"<no end bar>";
    const std::wstring said = progress->GetPaintManager()->FindControl(L"endLbl")->GetText();
    ClickControl(progress, L"endLbl");
    PumpUntilQuit();
    return said;
}

// A folder the system does not let anything be removed from, for the rest of a
// test: mounted read-only over itself (the superuser writes in any folder), or
// without write rights.
class ReadOnly {
public:
    explicit ReadOnly(const std::string& folder) : folder_(folder) {
        if (::geteuid() == 0) {
            mounted_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
            ok_ = mounted_ &&
                  ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        } else {
            ok_ = std::system(("chmod -R a-w '" + folder + "'").c_str()) == 0;
        }
    }
    ~ReadOnly() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        else if (::geteuid() != 0) std::system(("chmod -R u+w '" + folder_ + "'").c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool ok_ = false;
};

// An uninstall killed after it took kelo: what stays (its list and the
// uninstaller) is still the installation, and running it again finishes it.
TEST_F(UninstallFlow, AnUninstallCutShortAfterKeloWentFinishesWhenRunAgain) {
    std::vector<std::wstring> lines = {L"./", L"kelo", std::wstring(kBoxProgramName), L"uninstall", L"default.zq",
                                       L"data/", L"data/kelolocal.sqlite", L"skin/"};
    ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(in.programFolder), lines));
    ASSERT_EQ(::unlink((in.programFolder + "/kelo").c_str()), 0);
    ASSERT_EQ(::unlink((in.programFolder + "/" + win::PathToUtf8(kBoxProgramName)).c_str()), 0);
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    EXPECT_EQ(EndBarOfRemoval(run, false), L"");
    EXPECT_EQ(FinishUninstaller(run), 0);
    ExpectInstallationGone();
    ExpectNeighboursKept();
}

// A program that stays keeps what starts it and what uninstalls it.
TEST_F(UninstallFlow, AReadOnlyProgramFolderKeepsItsLinksAndAutostartEntry) {
    ReadOnly readOnly(in.programFolder);
    if (!readOnly.ok()) GTEST_SKIP() << "no read-only folder can be made here: " << std::strerror(errno);
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    EXPECT_NE(EndBarOfRemoval(run, false).find(L"未能删除"), std::wstring::npos);
    EXPECT_EQ(FinishUninstaller(run), 1);
    EXPECT_TRUE(Exists(in.programFolder + "/kelo"));
    for (const std::string& link : in.links) EXPECT_TRUE(Exists(link)) << link;
    EXPECT_EQ(AutostartEntries(home).size(), 1u);
}

// What stayed of the personal folder is said, and the run is no success.
TEST_F(UninstallFlow, APersonalFolderThatCannotGoIsShownOnTheEndBarAndEndsWithOne) {
    ReadOnly readOnly(in.userFolder);
    if (!readOnly.ok()) GTEST_SKIP() << "no read-only folder can be made here: " << std::strerror(errno);
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    const std::wstring said = EndBarOfRemoval(run, true);
    EXPECT_NE(said.find(L"个人配置未能删除"), std::wstring::npos) << win::PathToUtf8(said);
    EXPECT_EQ(FinishUninstaller(run), 1);
    EXPECT_TRUE(Exists(in.userFolder + "/zestUser.zq"));
    // The program went, and with it what started it.
    ExpectInstallationGone();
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
