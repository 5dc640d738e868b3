// The update of a real kelo against the maker's peer on a virtual X server: the
// check at the start answers that an update is needed, the updater and the
// package come from the peer, the question "软件更新" is answered 确定 by a
// click, and kelo ends, then starts the updater with its arguments; an
// updater that cannot start leaves kelo running with a notice.
// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "core/key_value_file.h"
#include "core/string_utils.h"
#include "platform/win32/paths.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_image_png.h"
#include "tests/support/xvfb.h"

namespace {

using kelo_test::ChildProcess;
using kelo_test::WaitFor;

class KeloUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Running());
        ASSERT_TRUE(xvfb.Started()) << "Xvfb (tools/install-deps) could not be started";
        dpy = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_NE(dpy, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root = DefaultRootWindow(dpy);
        LayOutProgram();
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    // This build's programs and data in a program folder of the test's own, whose
    // settings send the update check to the peer.
    void LayOutProgram() {
        const std::string built = std::string(KELO_PROGRAM).substr(0, std::string(KELO_PROGRAM).rfind('/'));
        ASSERT_EQ(kelo_test::RunProgram({"mkdir", "-p", program}), 0);
        ASSERT_EQ(kelo_test::RunProgram({"cp", "-r", KELO_PROGRAM, KELO_BOX_PROGRAM, built + "/data", built + "/skin",
                                         program}),
                  0);
        CKeyValueFile settings(NarrowToWide(built + "/default.zq"), true);
        settings.Set(L"SERVER_ADDRESS", peer.WideOrigin());
        settings.Set(L"AUTO_START", L"true");
        settings.Set(L"AUTO_UPDATE", L"true");
        ASSERT_TRUE(settings.Save(win::ToWindowsPath(program + "/default.zq")));
    }
    // The update check answers that an update is needed, with the updater and the
    // package on the peer.
    // more: further entries of the script.
    void AnswerNeedUpdate(const std::string& more = std::string()) {
        const std::string files = peer.Origin() + "/files/";
        peer.Script("{\"/zq/user/update\": {\"body\": \"{\\\"code\\\":\\\"NeedUpdate\\\",\\\"update_url\\\":\\\"" +
                    files + "update.exe\\\",\\\"zq_url\\\":\\\"" + files +
                    "patch.zip\\\",\\\"version-change\\\":\\\"2\\\"}\"}" + more + "}");
        peer.PutFile("patch.zip", "PK\x05\x06 the package");
    }
    // The screen, written beside the tests for looking at.
    void SaveScreen(const std::string& png) {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, root, &a);
        XImage* image = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        kelo_test::WriteXImagePng(image, std::string(KELO_TEST_BIN_DIR) + "/" + png);
        if (image) XDestroyImage(image);
    }
    // A Linux path in the program's form as kelo writes it: kelo has no drive
    // table of the test's, so its drive C: is the root.
    static std::string InKelosForm(std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return "C:" + path;
    }
    std::string Log() const { return kelo_test::ReadFileBytes(home.ConfigHome() + "/Tarnel/log/zq.log"); }
    Window Confirm() { return kelo_test::FindTopLevelByClass(dpy, root, "ConfirmDlg", true); }
    // Clicks the question's or the notice's 确定.
    bool ClickConfirm(Window w) {
        Window child;
        int left = 0, top = 0;
        if (!XTranslateCoordinates(dpy, w, root, 0, 0, &left, &top, &child)) return false;
        return kelo_test::RunProgram({"xdotool", "mousemove", std::to_string(left + 112), std::to_string(top + 263),
                                      "click", "1"}) == 0;
    }

    kelo_test::TestHome home;
    peers::MakerPeer peer;
    kelo_test::Xvfb xvfb;
    Display* dpy = nullptr;
    Window root = 0;
    const std::string program = home.Home() + "/.local/opt/Tarnel";
    const std::string updater = home.ConfigHome() + "/Tarnel/update.exe";
};

TEST_F(KeloUpdateTest, TheConfirmedUpdateStartsTheFetchedUpdaterWithItsArgumentsAndKeloEnds) {
    const std::string arguments = home.root() + "/updater-arguments";
    AnswerNeedUpdate();
    peer.PutFile("update.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\n");
    ChildProcess kelo(program + "/kelo", {});
    Window question = 0;
    ASSERT_TRUE(WaitFor([&] { return (question = Confirm()) != 0; })) << Log();
    SaveScreen("kelo_update_question.png");
    ASSERT_TRUE(ClickConfirm(question));
    EXPECT_EQ(kelo.Wait(30), 0) << Log();
    ASSERT_TRUE(WaitFor([&] { return kelo_test::ReadFileBytes(arguments).find("-r\n") != std::string::npos; }))
        << Log();
    const std::string given = kelo_test::ReadFileBytes(arguments);
    EXPECT_EQ(given.substr(0, given.find("-r\n")), "-p\n" + InKelosForm(home.ConfigHome() + "/Tarnel/Updates/patch.zip") +
                                                        "\n-l\n" + InKelosForm(program) + "\\\n")
        << given;
    EXPECT_NE(Log().find("[INFO ] Started the updater ~/.config/Tarnel/update.exe"), std::string::npos) << Log();
}

// An updater that starts kelo again at once (as one that has replaced the files
// does) finds nothing of the ending kelo left: the kelo it starts is the one that
// runs afterwards, and a quit then ends it.
TEST_F(KeloUpdateTest, AKeloTheUpdaterStartsAgainAtOnceIsTheOneThatRuns) {
    const std::string marker = home.root() + "/updater-ran";
    // The quit report takes its time: an ending kelo that still held its instance
    // meanwhile would be handed the new start.
    AnswerNeedUpdate(R"(, "/zq/user/quit": {"body": "{\"code\": \"OK\"}", "delay_ms": 2000})");
    peer.PutFile("update.exe", "#!/bin/sh\n: > '" + marker + "'\n'" + program + "/kelo' >/dev/null 2>&1 &\n");
    ChildProcess kelo(program + "/kelo", {});
    Window question = 0;
    ASSERT_TRUE(WaitFor([&] { return (question = Confirm()) != 0; })) << Log();
    ASSERT_TRUE(ClickConfirm(question));
    EXPECT_EQ(kelo.Wait(30), 0) << Log();
    ASSERT_TRUE(WaitFor([&] { return kelo_test::FileExists(marker); })) << Log();
    // The box of the kelo started again, mapped once that kelo runs on its own.
    EXPECT_TRUE(WaitFor([&] { return kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", true) != 0; })) << Log();
    EXPECT_EQ(Log().find("Show request from another instance"), std::string::npos) << Log();
    ChildProcess quit(program + "/kelo", {"quit"});
    EXPECT_EQ(quit.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", false) == 0; })) << Log();
}

// An updater that may not be run is not handed to anything else: kelo stays, and says so.
TEST_F(KeloUpdateTest, AnUpdaterThatCannotStartLeavesKeloRunningWithANotice) {
    AnswerNeedUpdate();
    kelo_test::MakeDirs(home.ConfigHome() + "/Tarnel");
    ASSERT_TRUE(kelo_test::WriteFileBytes(updater, "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(chmod(updater.c_str(), 0644), 0);
    ChildProcess kelo(program + "/kelo", {});
    Window question = 0;
    ASSERT_TRUE(WaitFor([&] { return (question = Confirm()) != 0; })) << Log();
    ASSERT_TRUE(ClickConfirm(question));
    ASSERT_TRUE(WaitFor([&] { return Log().find("The updater could not be started") != std::string::npos; }))
        << Log();
    Window notice = 0;
    ASSERT_TRUE(WaitFor([&] { return (notice = Confirm()) != 0 && notice != question; })) << Log();
    EXPECT_EQ(Log().find("Started the updater"), std::string::npos);
    SaveScreen("kelo_update_not_started.png");
    // Still running: a quit request ends it as usual.
    ChildProcess quit(program + "/kelo", {"quit"});
    EXPECT_EQ(quit.Wait(), 0);
    EXPECT_EQ(kelo.Wait(30), 0);
}

// An updater the system cannot run is found out before kelo lets anything go:
// whatever the server sent, kelo stays as it was (it never ended), and says so.
TEST_F(KeloUpdateTest, AnUpdaterTheSystemCannotRunIsRefusedBeforeKeloEnds) {
    std::string random;
    unsigned seed = 7;
    for (int i = 0; i < 200; ++i) random.push_back(static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"200 random bytes", random},
        {"a Windows program", std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(120, '\0') + "PE"},
        {"a script naming a missing interpreter", "#!/opt/no-such-interpreter/run\nexit 0\n"},
    };
    AnswerNeedUpdate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fetched anew for each case, and marked as a program as every fetched updater is.
        std::remove(updater.c_str());
        peer.PutFile("update.exe", c.bytes);
        const size_t logBefore = Log().size();
        ChildProcess kelo(program + "/kelo", {});
        Window question = 0;
        ASSERT_TRUE(WaitFor([&] { return (question = Confirm()) != 0; })) << Log();
        struct stat st;
        ASSERT_EQ(stat(updater.c_str(), &st), 0);
        EXPECT_NE(st.st_mode & S_IXUSR, 0u);
        ASSERT_TRUE(ClickConfirm(question));
        ASSERT_TRUE(WaitFor([&] { return Log().find("The updater could not be started", logBefore) != std::string::npos; }))
            << Log();
        Window notice = 0;
        ASSERT_TRUE(WaitFor([&] { return (notice = Confirm()) != 0 && notice != question; })) << Log();
        // The kelo that asked is the one still there: it did not end and start again.
        const std::string log = Log().substr(logBefore);
        EXPECT_EQ(log.find("Started the updater"), std::string::npos) << log;
        EXPECT_EQ(log.find("Running on: the updater could not be started"), std::string::npos) << log;
        ChildProcess quit(program + "/kelo", {"quit"});
        EXPECT_EQ(quit.Wait(), 0);
        EXPECT_EQ(kelo.Wait(30), 0);
    }
}

// An updater that passed the check and still cannot be started once kelo has
// ended (here: something is writing it, so the system refuses to run it) does
// not leave the user without kelo: it starts again and says why.
TEST_F(KeloUpdateTest, AnUpdaterThatFailsToStartAfterTheExitStartsKeloAgainWithTheNotice) {
    AnswerNeedUpdate();
    kelo_test::MakeDirs(home.ConfigHome() + "/Tarnel");
    ASSERT_TRUE(kelo_test::WriteFileBytes(updater, "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(chmod(updater.c_str(), 0755), 0);
    const int writing = open(updater.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ChildProcess kelo(program + "/kelo", {});
    Window question = 0;
    ASSERT_TRUE(WaitFor([&] { return (question = Confirm()) != 0; })) << Log();
    ASSERT_TRUE(ClickConfirm(question));
    ASSERT_TRUE(WaitFor([&] { return Log().find("Running on: the updater could not be started") != std::string::npos; }))
        << Log();
    EXPECT_NE(Log().find("The updater could not be started"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Started the updater"), std::string::npos) << Log();
    ASSERT_TRUE(WaitFor([&] { return Confirm() != 0; })) << Log();
    EXPECT_NE(kelo_test::FindTopLevelByClass(dpy, root, "BoxWnd", false), 0u);
    SaveScreen("kelo_update_started_again.png");
    close(writing);
    // One kelo, the one started again: a quit ends it, and with it the process.
    ChildProcess quit(program + "/kelo", {"quit"});
    EXPECT_EQ(quit.Wait(), 0);
    EXPECT_EQ(kelo.Wait(30), 0) << Log();
    // It went on as the kelo that asked: the update was not asked for again at its start.
    int checks = 0;
    for (int n = 1; n <= peer.RequestCount(); ++n) checks += peer.Request(n).target == "/zq/user/update";
    EXPECT_EQ(checks, 1);
}

}  // namespace
