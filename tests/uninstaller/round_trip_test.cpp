// The whole road with real processes: the installed kelo runs from an
// installation laid out as the installer lays it out; the uninstaller, run by
// clicks, makes it quit, reports to the loopback peer and removes the
// installation, touching nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/app_startup.h"
#include "core/key_value_file.h"
#include "core/string_utils.h"
#include "platform/win32/paths.h"
#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/ipc.h"
#include "platform/win32/module.h"
#include "platform/win32/threads.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/uninstaller/installation.h"
#include "uninstaller/reports.h"
#include "uninstaller/uninstall_thread.h"
#include "tests/support/wait_for.h"

namespace {

using namespace uninstall;

using namespace uninstaller_test;

using kelo_test::WaitFor;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class UninstallRoundTrip : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(uninstall::WaitForRequests(30000));
        win::SetModuleFileNameOverride(L"");
    }
    std::string KeloLog() const { return kelo_test::ReadFileBytes(home.ConfigHome() + "/Tarnel/log/zq.log"); }
    bool KeloStarted() const {
        return Count(KeloLog(), "[INFO ] Started") > 0 && win::FindWindowW(L"BoxWnd", nullptr) != nullptr;
    }
    bool PeerGot(const std::string& path) const {
        for (int i = 1; i <= peer.RequestCount(); ++i)
            if (peer.Request(i).target == "/zq/user/" + path) return true;
        return false;
    }

    kelo_test::TestHome home;
    peers::MakerPeer peer;
};

TEST_F(UninstallRoundTrip, TheInstalledKeloQuitsAndTheInstallationGoes) {
    ASSERT_TRUE(peer.Running());
    const Installation in = LayOutInstallation(home, KELO_PROGRAM, UNINSTALL_PROGRAM, peer.WideOrigin());
    kelo_test::ChildProcess kelo(in.programFolder + "/kelo", {});
    ASSERT_TRUE(kelo.Started());
    ASSERT_TRUE(WaitFor([&] { return KeloStarted(); })) << KeloLog();

    win::SetModuleFileNameOverride(in.uninstallPath);
    ForgetQuit();
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    EXPECT_TRUE(run.keloRan);
    ASSERT_TRUE(DriveRemoval(run, L"bye", false));
    // Code 110 came from the worker before the report; kelo has ended on it.
    EXPECT_EQ(kelo.Wait(), 0);
    const std::string log = KeloLog();
    EXPECT_EQ(Count(log, "Quit request 110"), 1u) << log;
    EXPECT_TRUE(PeerGot("uninstall"));
    EXPECT_FALSE(PeerGot("feedback"));
    FinishUninstaller(run);
    // Code 100 looked for the box again and found none: nothing more reached kelo.
    EXPECT_EQ(Count(KeloLog(), "Quit request 100"), 0u);

    for (const std::string& link : in.links) EXPECT_FALSE(Exists(link)) << link;
    EXPECT_TRUE(AutostartEntries(home).empty());
    EXPECT_FALSE(Exists(in.programFolder));
    EXPECT_TRUE(Exists(in.userFolder + "/log/zq.log"));
    for (const std::string& n : in.neighbours) EXPECT_TRUE(Exists(n)) << n;
    // The instance lock is free again.
    const win::HANDLE mutex = win::CreateMutexW(nullptr, FALSE, L"RUVudadave");
    EXPECT_NE(mutex, nullptr);
    EXPECT_NE(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    if (mutex) win::CloseHandle(mutex);
}

TEST_F(UninstallRoundTrip, WhatTheRealInstallerInstalledTheUninstallerRemoves) {
    ASSERT_TRUE(peer.Running());
    const std::string opt = home.Home() + "/.local/opt";
    // The user's file in a folder of the product's name that was there before, and
    // a folder of something else whose name differs only in case.
    const std::string thesis = opt + "/Tarnel/mythesis.txt";
    const std::vector<std::string> neighbours = {opt + "/Other/keep.txt", home.ConfigHome() + "/other-app.conf",
                                                 home.Home() + "/Desktop/notes.txt", thesis,
                                                 home.ConfigHome() + "/TARNEL/other.conf"};
    for (const std::string& n : neighbours) {
        ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + n + "')\"").c_str()), 0);
        kelo_test::WriteFileBytes(n, "keep");
    }
    kelo_test::ChildProcess installer(std::string(KELO_TEST_BIN_DIR) + "/install_by_clicks", {});
    ASSERT_EQ(installer.Wait(60), 0);

    const std::string program = opt + "/Tarnel";
    const std::string apps = home.DataHome() + "/applications";
    const std::vector<std::string> links = {home.Home() + "/Desktop/柯洛.desktop", apps + "/柯洛.desktop",
                                            apps + "/柯洛/卸载柯洛.desktop"};
    for (const std::string& link : links) ASSERT_TRUE(Exists(link)) << link;
    ASSERT_TRUE(Exists(program + "/uninstall"));
    ASSERT_EQ(AutostartEntries(home).size(), 1u);
    // The installation's own server setting points at the peer.
    {
        const std::wstring settings = win::ToWindowsPath(program + "/default.zq");
        CKeyValueFile file(settings, true);
        file.Set(L"SERVER_ADDRESS", peer.WideOrigin());
        ASSERT_TRUE(file.Save(settings));
    }
    kelo_test::ChildProcess kelo(program + "/kelo", {});
    ASSERT_TRUE(WaitFor([&] { return KeloStarted(); })) << KeloLog();

    win::SetModuleFileNameOverride(win::ToWindowsPath(program + "/uninstall"));
    ForgetQuit();
    UninstallerRun run;
    BeginUninstaller(win::GetModuleHandleW(nullptr), run);
    ASSERT_TRUE(run.keloRan);
    ASSERT_TRUE(DriveRemoval(run, L"再见 & +", true));
    EXPECT_EQ(kelo.Wait(), 0);
    FinishUninstaller(run);

    EXPECT_TRUE(PeerGot("uninstall"));
    for (const std::string& link : links) EXPECT_FALSE(Exists(link)) << link;
    EXPECT_FALSE(Exists(apps + "/柯洛"));
    EXPECT_TRUE(AutostartEntries(home).empty());
    // Of the program folder only the user's file is left.
    EXPECT_EQ(std::system(("test \"$(ls -A '" + program + "')\" = mythesis.txt").c_str()), 0);
    EXPECT_EQ(kelo_test::ReadFileBytes(thesis), "keep");
    EXPECT_FALSE(Exists(home.ConfigHome() + "/Tarnel"));
    EXPECT_TRUE(Exists(opt));
    for (const std::string& n : neighbours) EXPECT_TRUE(Exists(n)) << n;
}

TEST_F(UninstallRoundTrip, TheEndCodeMakesAKeloThatStillRunsQuit) {
    kelo_test::ChildProcess kelo(KELO_PROGRAM, {});
    ASSERT_TRUE(kelo.Started());
    ASSERT_TRUE(WaitFor([&] {
        return Count(kelo_test::ReadFileBytes(home.ConfigHome() + "/Tarnel/log/zq.log"), "[INFO ] Started") > 0 &&
               win::FindWindowW(L"BoxWnd", nullptr) != nullptr;
    }));
    SendToRunningKelo(COPYDATA_UNINSTALL_EXIT);
    EXPECT_EQ(kelo.Wait(), 0);
    EXPECT_EQ(Count(kelo_test::ReadFileBytes(home.ConfigHome() + "/Tarnel/log/zq.log"), "Quit request 100"), 1u);
    // With no kelo left, the code reaches no window.
    SendToRunningKelo(COPYDATA_UNINSTALL_EXIT);
}

}  // namespace
