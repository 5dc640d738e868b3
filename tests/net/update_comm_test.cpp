/*
 * Runs the update check against a scripted peer on loopback and looks at what it leaves behind:
 * messages to the box, settings, files and log lines. The fixture puts an updater and a patch on
 * the peer; a test then scripts the server's answer, starts a check and pumps messages until a
 * condition holds. The checks of one test share one world, so requests, messages and log text add
 * up, and the counts compared are totals since the test began. The later tests script the peer
 * themselves to hold or silence image downloads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "core/app.h"
#include "core/json_text.h"
#include "core/settings.h"
#include "core/thread_registry.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "net/report_fields.h"
#include "net/update_comm.h"
#include "platform/http/winhttp.h"
#include "platform/win32/clock.h"
#include "tests/net/net_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"
#include "platform/win32/messages.h"
#include "platform/win32/windows.h"

using kelo_test::FileExists;
using kelo_test::ReadFileBytes;
using net_test::NetWorld;

namespace {

class UpdateWorld : public ::testing::Test {
protected:
    // Both files are served below /files/, the prefix by which FileRequests tells downloads from
    // other requests.
    void SetUp() override {
        world.peer().PutFile("update.exe", updater);
        world.peer().PutFile("patch_0.8.2.zip", patch);
    }
    // Scripts the update answer and runs one check until done holds: what the
    // check is to leave behind (a message, a setting, a file, a line logged); with
    // none, until its answer was handled, for a check that is to leave nothing.
    void Check(const std::string& answer, const std::function<bool()>& done,
               const std::string& moreScript = std::string()) {
        // The answer travels as a JSON string inside the script, so it is escaped once more here.
        // moreScript lands inside the outer object and must therefore begin with a comma.
        world.peer().Script(R"({"/zq/user/update": {"body": ")" + Escape(answer) + "\"}" + moreScript + "}");
        UpdateContext context{&world.app(), nullptr};
        RequestUpdateCheck(&context);
        // A failed ASSERT returns from this helper only, so the calling test still goes on to its
        // own expectations.
        ASSERT_TRUE(done ? world.PumpUntil(done, 20000) : world.WaitForAnswersHandled(20000)) << world.LogText();
    }
    // Counts messages since the start of the test, so a second check that should bring one more
    // has to wait for n = 2.
    std::function<bool()> Got(unsigned message, size_t n) {
        return [this, message, n] { return world.box().Of(message).size() >= n; };
    }
    // Searches the whole log, earlier checks included. A text that an earlier check already logged
    // would end the wait at once.
    std::function<bool()> Logged(const std::string& text) {
        return [this, text] { return world.LogText().find(text) != std::string::npos; };
    }
    // Nothing is escaped here, so the code and both addresses must be free of quotes and
    // backslashes. Check escapes the finished answer as a whole.
    std::string Answer(const std::string& code, const std::string& updaterUrl, const std::string& patchUrl) {
        return R"({"code": ")" + code + R"(", "version-change": "0.8.2", "update_url": ")" + updaterUrl +
               R"(", "zq_url": ")" + patchUrl + R"("})";
    }
    std::string File(const std::string& name) { return world.peer().Origin() + "/files/" + name; }
    std::string UpdaterPath() { return world.TarnelFolder() + "/update.exe"; }
    std::string PatchPath() { return world.TarnelFolder() + "/Updates/patch_0.8.2.zip"; }
    int FileRequests() {
        int n = 0;
        // Requests are numbered from 1. A file served under another path, such as /cut/, is not
        // counted.
        for (int i = 1; i <= world.peer().RequestCount(); ++i)
            if (world.peer().Request(i).target.compare(0, 7, "/files/") == 0) ++n;
        return n;
    }
    // Only quotes and backslashes are handled, so {"a"} becomes {\"a\"}. A line break would pass
    // through raw and spoil the script's JSON.
    static std::string Escape(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }

    // Declared before world, so the manual clock is in place before the world is built and is
    // removed only after the world is gone.
    win::ScopedManualClock clock;
    NetWorld world;
    // The two files differ in letter and in length, so one stored in place of the other shows up
    // in a comparison.
    std::string updater = std::string(50000, 'u');
    std::string patch = std::string(80000, 'p');
};

}  // namespace

TEST_F(UpdateWorld, UpToDateAnswersAndTheRequestBody) {
    // Waits for the message and the flag together, so the expectations below do not depend on
    // which of them comes first.
    Check(R"({"code": "EOK"})", [&] { return Got(UM_UP_TO_DATE, 1)() && world.app().updateSettled.load(); });
    EXPECT_EQ(world.box().Of(UM_UP_TO_DATE).size(), 1u);
    EXPECT_TRUE(world.app().updateSettled.load());
    std::string data = "{\n   \"circum\" : \"KUV:0.8.1.1051\",\n   \"debug\" : \"false\",\n"
                       "   \"machcode\" : \"machine-1\",\n   \"setting_version\" : 3,\n"
                       "   \"tagcode\" : \"" + WideToNarrow(world.app().GetProxyCode()) + "\",\n"
                       "   \"time\" : \"" + ReportTime() + "\",\n   \"update\" : \"true\",\n"
                       "   \"updater_version\" : \"0.4.0.1051\",\n   \"zest_version\" : \"0.8.1.1051\"\n}\n";
    // The body is compared byte for byte, so key order, the three-blank indent and the final line
    // break all matter. ReportTime is asked only after the request went out, so the match also
    // needs a clock that has not moved on meanwhile.
    EXPECT_EQ(world.peer().Request(1).body, "req_source=client&data=" + data);
    // Cleared so that the second check has to set the flag itself. The message count is not
    // cleared and goes on to 2.
    world.app().updateSettled = false;
    Check(R"({"code": "OK"})", [&] { return Got(UM_UP_TO_DATE, 2)() && world.app().updateSettled.load(); });
    EXPECT_EQ(world.box().Of(UM_UP_TO_DATE).size(), 2u);
    EXPECT_TRUE(world.app().updateSettled.load());
}

TEST_F(UpdateWorld, PushedSettingsVersion) {
    // Builds a condition for one version. The inner lambda copies v, because the parameter is gone
    // by the time the condition is pumped.
    auto version = [&](int v) { return [this, v] { return world.app().settings->GetInt(L"CURSETTINGVER") == v; }; };
    Check(R"({"code": "COK", "update_param": "", "version-change": 7})", version(7));
    EXPECT_EQ(world.app().settings->GetInt(L"CURSETTINGVER"), 7);
    // A plain version is stored without any further request to the server.
    EXPECT_EQ(world.peer().RequestCount(), 1);
    // -1 first fetches the user's settings, then stores -1.
    Check(R"({"code": "COK", "update_param": "", "version-change": -1})",
          [&] { return world.peer().RequestCount() >= 3 && version(-1)(); });
    // Requests 1 and 2 are the two checks, so the fetch of the settings is number 3.
    EXPECT_EQ(world.peer().Request(3).target, "/zq/user/settings");
    EXPECT_EQ(world.app().settings->GetInt(L"CURSETTINGVER"), -1);
    // A version of the wrong type changes nothing.
    Check(R"({"code": "COK", "update_param": "", "version-change": {"v": 9}})",
          Logged("Update answer member of a wrong type: version-change"));
    EXPECT_EQ(world.app().settings->GetInt(L"CURSETTINGVER"), -1);
    // None of the three COK answers reports that the program is up to date.
    EXPECT_TRUE(world.box().Of(UM_UP_TO_DATE).empty());
}

TEST_F(UpdateWorld, NeedUpdateWithTheUpdaterPresentFetchesOnlyThePatch) {
    // The text differs from what the peer serves, so finding it unchanged afterwards shows that no
    // updater was stored over it.
    kelo_test::WriteFileBytes(UpdaterPath(), "old updater");
    Check(Answer("NeedUpdate", File("update.exe"), File("patch_0.8.2.zip")),
          [&] { return Got(UM_UPDATE_READY, 1)() && Got(UM_DOWNLOAD_DONE, 1)(); });
    EXPECT_EQ(FileRequests(), 1);
    EXPECT_EQ(ReadFileBytes(UpdaterPath()), "old updater");
    EXPECT_EQ(ReadFileBytes(PatchPath()), patch);
    // Both paths are lowered first, so a difference in case alone does not fail the comparison.
    EXPECT_EQ(ToLowerCopy(world.app().GetUpdatePackagePath()),
              ToLowerCopy(BuildPath(&world.app(), L"%appdata%\\Tarnel\\Updates\\patch_0.8.2.zip")));
    ASSERT_EQ(world.box().Of(UM_UPDATE_READY).size(), 1u);
    EXPECT_EQ(world.box().Of(UM_UPDATE_READY)[0].text, "0.8.2");
    // The box saw the progress and the end of the download.
    auto progress = world.box().Of(UM_DOWNLOAD_PROGRESS);
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(progress.empty());
    // The last progress message carries the full size, 80000, in both parameters.
    EXPECT_EQ(progress.back().wParam, patch.size());
    EXPECT_EQ(static_cast<size_t>(progress.back().lParam), patch.size());
    EXPECT_EQ(world.box().Of(UM_DOWNLOAD_DONE).size(), 1u);
}

TEST_F(UpdateWorld, MissingUpdaterIsFetchedFirstAndSyncAlwaysFetchesIt) {
    // The updater fetched is a program its owner may start.
    auto runnable = [this] {
        struct stat st {};
        return stat(UpdaterPath().c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
    };
    Check(Answer("NeedUpdate", File("update.exe"), File("patch_0.8.2.zip")), Got(UM_UPDATE_READY, 1));
    // One request for the updater and one for the patch.
    EXPECT_EQ(FileRequests(), 2);
    EXPECT_EQ(ReadFileBytes(UpdaterPath()), updater);
    EXPECT_TRUE(runnable());
    EXPECT_EQ(world.box().Of(UM_UPDATE_READY).size(), 1u);

    // The old updater is made non-executable, so the execute bit found below must come from the
    // second fetch and not from the file that was there.
    kelo_test::WriteFileBytes(UpdaterPath(), "old updater");
    chmod(UpdaterPath().c_str(), 0644);
    Check(Answer("Sync_OK", File("update.exe"), File("patch_0.8.2.zip")), Got(UM_UPDATE_READY, 2));
    // The total over both checks: two files each time, though an updater was already present at
    // the second.
    EXPECT_EQ(FileRequests(), 4);
    EXPECT_EQ(ReadFileBytes(UpdaterPath()), updater);
    EXPECT_TRUE(runnable());
    EXPECT_EQ(world.box().Of(UM_UPDATE_READY).size(), 2u);
}

// The round trip: the server says an update is needed, the updater and the patch
// come over loopback, and once the user agrees the fetched updater really runs,
// as a program, with its arguments (here a stand-in that writes them down).
TEST_F(UpdateWorld, AnAcceptedUpdateRunsTheFetchedUpdaterWithItsArguments) {
    const std::string out = world.TarnelFolder() + "/updater_arguments.txt";
    // Replaces the updater the fixture served. Each argument gets a line of its own in brackets,
    // so an argument split at a blank or left empty would be visible.
    world.peer().PutFile("update.exe", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> '" + out + "'; done\n");
    Check(Answer("NeedUpdate", File("update.exe"), File("patch_0.8.2.zip")), Got(UM_UPDATE_READY, 1));
    ASSERT_EQ(world.box().Of(UM_UPDATE_READY).size(), 1u);
    const std::wstring package = world.app().GetUpdatePackagePath();
    win::RECT box{};
    // Read before the update starts; the same four numbers must reach the updater behind -r.
    win::GetWindowRect(world.app().GetMainHwnd(), &box);
    world.app().StartUpdate(package);
    // StartUpdate leaves the package as the pending update, and TakePendingUpdate hands it to
    // StartUpdater, so the calls must come in this order.
    StartUpdater(world.app().TakePendingUpdate());
    std::string got;
    // The updater is a separate process and appends line by line. Six line breaks mean that all
    // six arguments have been written; an earlier look could catch half a file.
    EXPECT_TRUE(kelo_test::WaitFor([&] {
        got = ReadFileBytes(out);
        return std::count(got.begin(), got.end(), '\n') == 6;
    })) << got;
    const std::string rect = std::to_string(box.left) + "," + std::to_string(box.top) + "," +
                             std::to_string(box.right) + "," + std::to_string(box.bottom);
    EXPECT_EQ(got, "[-p]\n[" + WideToUtf8(package) + "]\n[-l]\n[" + WideToUtf8(BuildPath(nullptr, L"")) +
                       "]\n[-r]\n[" + rect + "]\n");
    EXPECT_NE(world.LogText().find("Started the updater"), std::string::npos);
    // And then the program ends.
    EXPECT_TRUE(world.app().IsExiting());
    win::MSG msg{};
    bool quit = false;
    // PeekMessageW does not wait, so a missing quit message ends the loop and fails the test
    // instead of hanging it. WM_QUIT belongs to no window and is noted rather than dispatched.
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) quit = true;
        else win::DispatchMessageW(&msg);
    }
    EXPECT_TRUE(quit);
}

TEST_F(UpdateWorld, AutoUpdateOffDownloadsNoPatch) {
    world.app().settings->SetBool(L"AUTO_UPDATE", false);
    kelo_test::WriteFileBytes(UpdaterPath(), "old updater");
    // With the updater present and the patch not wanted there is nothing to wait for, so the check
    // runs until its answer was handled.
    Check(Answer("NeedUpdate", File("update.exe"), File("patch_0.8.2.zip")), nullptr);
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_TRUE(world.box().Of(UM_UPDATE_READY).empty());
    EXPECT_TRUE(world.app().GetUpdatePackagePath().empty());
}

TEST_F(UpdateWorld, IncompleteOrUnsafeFilesAreNotTaken) {
    kelo_test::WriteFileBytes(UpdaterPath(), "old updater");
    // A patch cut short.
    std::string cut = world.peer().Origin() + "/cut/patch_0.8.2.zip";
    // The cut patch is scripted under /cut/, outside the files the fixture serves, and its body
    // breaks off. The check must log the failure, offer no update and leave no file at the patch's
    // path.
    Check(Answer("NeedUpdate", File("update.exe"), cut), Logged(WideToNarrow(L"没有正确获得下载补丁包")),
          R"(, "/cut/patch_0.8.2.zip": {"fault": "truncate", "body": ")" + std::string(5000, 'c') + "\"}");
    EXPECT_TRUE(world.box().Of(UM_UPDATE_READY).empty());
    EXPECT_FALSE(FileExists(PatchPath()));
    EXPECT_NE(world.LogText().find(WideToNarrow(L"没有正确获得下载补丁包")), std::string::npos);

    // A patch whose name the update start would refuse is not fetched, so never offered.
    const int filesBefore = FileRequests();
    // The address has "%2F" where the logged name has "_2F". The request count taken before must
    // stay the same, which shows that the name is judged before anything is fetched.
    Check(Answer("NeedUpdate", File("update.exe"), File("patch..%2F..%2Fevil.zip")),
          Logged("Update package refused, its name is not plain: patch.._2F.._2Fevil.zip"));
    EXPECT_EQ(FileRequests(), filesBefore);
    EXPECT_TRUE(world.box().Of(UM_UPDATE_READY).empty());
    EXPECT_NE(world.LogText().find("Update package refused, its name is not plain: patch.._2F.._2Fevil.zip"),
              std::string::npos);

    // An updater from a plain http address elsewhere is refused, and so is the patch after it.
    Check(Answer("Sync_OK", "http://updates.example/update.exe", File("patch_0.8.2.zip")),
          Logged(WideToNarrow(L"下载更新器错误")));
    // Sync_OK would replace an updater that is already present, so the old text shows that the
    // refused one was not stored.
    EXPECT_EQ(ReadFileBytes(UpdaterPath()), "old updater");
    EXPECT_TRUE(world.box().Of(UM_UPDATE_READY).empty());
    std::string log = world.LogText();
    EXPECT_NE(log.find("not secure: http://updates.example/update.exe"), std::string::npos);
    EXPECT_NE(log.find(WideToNarrow(L"下载更新器错误")), std::string::npos);
}

TEST_F(UpdateWorld, PushedItemsBringTheirImages) {
    world.peer().PutFile("a.png", "big image");
    world.peer().PutFile("a_s.png", "small image");
    // The pushed item names only the big image. The small one is asked for under a name derived
    // from it, a.png giving a_s.png.
    std::string param = "-i 'WEB_SHORT_DEFAULT={\"data\":{\"id\":\"WS_X\",\"icon\":\"@img " + File("a.png") +
                        "\"},\"pos\":{\"items\":{}}}'";
    auto stored = [&] {
        return ReadFileBytes(world.TarnelFolder() + "/data/ico/a.png") == "big image" &&
               ReadFileBytes(world.TarnelFolder() + "/data/ico/a_s.png") == "small image";
    };
    // The parameter is quoted as a JSON string within the answer, and Check then escapes that
    // answer for the script, so its inner quotes are escaped twice.
    Check(R"({"code": "COK", "version-change": 8, "update_param": )" + QuoteJsonString(param) + "}", stored);
    EXPECT_EQ(ReadFileBytes(world.TarnelFolder() + "/data/ico/a.png"), "big image");
    EXPECT_EQ(ReadFileBytes(world.TarnelFolder() + "/data/ico/a_s.png"), "small image");
}

TEST_F(UpdateWorld, TwoPushedChangesAtOnceBothBringTheirImages) {
    auto param = [&](const std::string& id, const std::string& image) {
        return "-i 'WEB_SHORT_DEFAULT={\"data\":{\"id\":\"" + id + "\",\"icon\":\"@img " + world.peer().Origin() +
               image + "\"},\"pos\":{\"items\":{}}}'";
    };
    // Makes one entry of the list scripted for the update address: the first check gets the change
    // for WS_X, the second the one for WS_Y.
    auto answer = [&](const std::string& p) {
        return R"({"body": ")" + Escape(R"({"code": "COK", "version-change": 8, "update_param": )" +
                                        QuoteJsonString(p) + "}") + "\"}";
    };
    // Each big image is held by the peer until the test lets it go.
    world.peer().Script(R"({"/zq/user/update": [)" + answer(param("WS_X", "/a/x.png")) + "," +
                        answer(param("WS_Y", "/b/y.png")) + R"(],
        "/a/x.png": {"fault": "hold", "release": "goA", "body": "x.png"},
        "/b/y.png": {"fault": "hold", "release": "goB", "body": "y.png"},
        "/a/x_s.png": {"body": "x_s.png"}, "/b/y_s.png": {"body": "y_s.png"}})");
    auto asked = [&](const std::string& target) {
        for (int i = 1; i <= world.peer().RequestCount(); ++i)
            if (world.peer().Request(i).target == target) return true;
        return false;
    };
    // A held image must outlast the waits below.
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 30000, 30000});
    UpdateContext context{&world.app(), nullptr};
    RequestUpdateCheck(&context);
    // The second check is sent only once the first change's big image is being held, so the two
    // changes are sure to overlap.
    ASSERT_TRUE(world.PumpUntil([&] { return asked("/a/x.png"); }));
    RequestUpdateCheck(&context);
    // The second change may start its images only once the first is done; when it
    // does start meanwhile, it is seen here before the first goes on.
    world.PumpUntil([&] { return asked("/b/y.png"); }, 3000);
    // The wait above is meant to run out, so its result is not tested; what counts is whether the
    // second image was asked for by now.
    EXPECT_FALSE(asked("/b/y.png")) << "the second change's images started while the first's were held";
    // The peer lets the held answer go once a file with its release name, here goA, appears in its
    // folder.
    kelo_test::WriteFileBytes(world.peer().Folder() + "/goA", "");
    // The first change's images are stored before the second's go on.
    ASSERT_TRUE(world.PumpUntil(
        [&] {
            return ReadFileBytes(world.TarnelFolder() + "/data/ico/x.png") == "x.png" &&
                   ReadFileBytes(world.TarnelFolder() + "/data/ico/x_s.png") == "x_s.png";
        },
        20000));
    kelo_test::WriteFileBytes(world.peer().Folder() + "/goB", "");
    const char* const names[] = {"x.png", "x_s.png", "y.png", "y_s.png"};
    // The result is not tested here, because the loop below then names each image that is missing
    // or wrong.
    world.PumpUntil(
        [&] {
            // Each image's content is its own file name, so one comparison serves all four.
            for (const char* name : names)
                if (ReadFileBytes(world.TarnelFolder() + "/data/ico/" + name) != name) return false;
            return true;
        },
        20000);
    for (const char* name : names)
        EXPECT_EQ(ReadFileBytes(world.TarnelFolder() + "/data/ico/" + name), name) << name;
}

TEST_F(UpdateWorld, AStopDuringManyPushedImagesFromASilentPeerGivesUpTheRest) {
    // One pushed item naming many images, none of which the peer ever answers.
    const int images = 60;
    std::string data = "\"id\":\"WS_X\"";
    std::string script = R"({"/zq/user/update": {"body": ")";
    // Adds the keys icon0 to icon59 to the one item, each with an image of its own.
    for (int i = 0; i < images; ++i) data += ",\"icon" + std::to_string(i) + "\":\"@img " + File("i" + std::to_string(i) + ".png") + "\"";
    std::string param = "-i 'WEB_SHORT_DEFAULT={\"data\":{" + data + "},\"pos\":{\"items\":{}}}'";
    // Closes the entry for the update address but leaves the outer object open for the image
    // entries; its last brace is added when the script is handed over.
    script += Escape(R"({"code": "COK", "version-change": 8, "update_param": )" + QuoteJsonString(param) + "}") + "\"}";
    for (int i = 0; i < images; ++i) {
        script += ",\"/files/i" + std::to_string(i) + ".png\": {\"fault\": \"silence\"}";
        script += ",\"/files/i" + std::to_string(i) + "_s.png\": {\"fault\": \"silence\"}";
    }
    world.peer().Script(script + "}");
    UpdateContext context{&world.app(), nullptr};
    RequestUpdateCheck(&context);
    // The stop must meet a download already under way; stopping earlier would show nothing about
    // giving up the rest.
    ASSERT_TRUE(world.PumpUntil([&] { return FileRequests() >= 1; }, 30000));

    // What the exit does before the application object is freed: every worker must
    // have ended by then, and no image after the one in flight is asked for. The
    // exit's own pauses pass at once.
    clock->SetAutoAdvance(true);
    world.app().StopWorkers();
    EXPECT_EQ(world.app().threadRegistry->LiveWorkerCount(), 0u);
    // Taken once no worker is left, so the comparison further down shows that nothing more was
    // asked for afterwards.
    int asked = FileRequests();
    // The 60 images with their small ones could make 120 requests.
    EXPECT_LE(asked, 2);
    // What the stopped workers posted on their way out.
    world.StopWorkers();
    EXPECT_EQ(FileRequests(), asked);
    EXPECT_NE(world.LogText().find("Download given up, the program is ending"), std::string::npos);
}

TEST_F(UpdateWorld, LongSignedAddressesAreTakenAndOnlyTheirHostDecides) {
    kelo_test::WriteFileBytes(UpdaterPath(), "old updater");
    // The query is 424 characters long. The files are still found under their plain names below,
    // so it does not become part of the stored name.
    const std::string signature = "?expires=1999999999&sig=" + std::string(400, 'a');
    Check(Answer("Sync_OK", File("update.exe") + signature, File("patch_0.8.2.zip") + signature),
          Got(UM_UPDATE_READY, 1));
    EXPECT_EQ(ReadFileBytes(UpdaterPath()), updater);
    EXPECT_EQ(ReadFileBytes(PatchPath()), patch);
    EXPECT_EQ(world.box().Of(UM_UPDATE_READY).size(), 1u);
    // A long address elsewhere over plain http is still refused.
    Check(Answer("Sync_OK", "http://updates.example/update.exe" + signature, File("patch_0.8.2.zip")),
          Logged("not secure: http://updates.example/update.exe?expires="));
    EXPECT_NE(world.LogText().find("not secure: http://updates.example/update.exe?expires="), std::string::npos);
    // Still the one message from the first check; the refused updater brought no second offer.
    EXPECT_EQ(world.box().Of(UM_UPDATE_READY).size(), 1u);
}
