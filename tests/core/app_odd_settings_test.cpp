// The application object over a settings file that cannot be read whole: the
// start never waits for it, and its bytes are kept aside while the defaults make
// the file again.
#include "core/app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "core/settings.h"
#include "core/text_file.h"
#include "tests/core/app_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::AppEnvironment;

// What is set aside for each kind of file: the file itself, a regular file of
// the user's that the link leads to (the link stays and the file is made again
// through it), or, for a link to anything else, the link alone: what it leads to
// is never moved or replaced.
TEST(AppConstruction, ASettingsFileThatCannotBeReadWholeIsKeptAsideAndMadeAgain) {
    enum class Aside { File, LinkedFile, Link };
    const auto notText = [](const std::string& file) {
        AppEnvironment::WriteZq(file, {{L"TEST_SOURCE", L"user"}});
        ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(CTextFile::kMaxBytes + 1)), 0);
    };
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // makes the file at its path
        Aside aside;
        const char* logged;
        bool rootOnly;
    } cases[] = {
        {"a named pipe", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, Aside::File,
         "not a regular file", false},
        {"a file larger than a settings file may be", notText, Aside::File, "larger than", false},
        {"a link to such a file of the user's", notText, Aside::LinkedFile, "larger than", false},
        {"a link to a named pipe", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         Aside::Link, "not a regular file", false},
        {"a link to a folder",
         [](const std::string& file) {
             kelo_test::MakeDirs(file);
             ASSERT_TRUE(kelo_test::WriteFileBytes(file + "/other", "kept"));
         },
         Aside::Link, "not a regular file", false},
        {"a link to a device",
         [](const std::string& file) { ASSERT_EQ(mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0); },
         Aside::Link, "not a regular file", true},
        {"a link to such a file of another user's",
         [&](const std::string& file) {
             notText(file);
             ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
         },
         Aside::Link, "larger than", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && geteuid() != 0) continue;
        AppEnvironment env;
        env.WriteUserDefaults({{L"TEST_SOURCE", L"user defaults"}});
        const std::string link = env.TarnelFolder() + "/user/default.zq";
        unlink(link.c_str());
        std::string file = link;
        if (c.aside != Aside::File) {
            kelo_test::MakeDirs(env.TarnelFolder() + "/dotfiles");
            file = env.TarnelFolder() + "/dotfiles/kelo.zq";
            ASSERT_EQ(symlink("../dotfiles/kelo.zq", link.c_str()), 0);
        }
        c.make(file);
        struct stat before;
        ASSERT_EQ(lstat(file.c_str(), &before), 0);
        std::future<std::unique_ptr<CApp>> starting =
            std::async(std::launch::async, [] { return std::make_unique<CApp>(); });
        if (starting.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Lets a start that waits on the pipe go, so that the test ends.
            const int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            ADD_FAILURE() << "the start waits for the settings file";
        }
        std::unique_ptr<CApp> app = starting.get();
        EXPECT_EQ(app->GetSettings().GetString(L"TEST_SOURCE"), L"program");
        const std::string moved = c.aside == Aside::Link ? link : file;
        struct stat kept;
        if (lstat((moved + ".damaged").c_str(), &kept) != 0) {
            ADD_FAILURE() << "nothing is kept aside";
        } else if (c.aside == Aside::Link) {
            EXPECT_TRUE(S_ISLNK(kept.st_mode));
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(moved + ".damaged", error), "../dotfiles/kelo.zq");
        } else {
            EXPECT_EQ(kept.st_mode & S_IFMT, before.st_mode & S_IFMT);
            EXPECT_EQ(kept.st_size, before.st_size);
        }
        if (c.aside == Aside::Link) {
            // What the link led to is where it was, as it was.
            struct stat now;
            ASSERT_EQ(lstat(file.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, before.st_ino);
            EXPECT_EQ(now.st_mode, before.st_mode);
            EXPECT_EQ(now.st_size, before.st_size);
            EXPECT_EQ(now.st_uid, before.st_uid);
            EXPECT_FALSE(kelo_test::FileExists(file + ".damaged"));
            if (S_ISDIR(now.st_mode)) {
                EXPECT_EQ(kelo_test::ReadFileBytes(file + "/other"), "kept");
            }
        }
        EXPECT_EQ(AppEnvironment::ReadZq(c.aside == Aside::LinkedFile ? file : link)[L"TEST_SOURCE"], L"program");
        struct stat now;
        ASSERT_EQ(lstat(link.c_str(), &now), 0);
        EXPECT_EQ(S_ISLNK(now.st_mode), c.aside == Aside::LinkedFile) << "the link was replaced";
        app.reset();
        EXPECT_NE(env.LogText().find(c.logged), std::string::npos) << env.LogText();
    }
}

// A settings file that can be neither read nor set aside: the box runs on the
// defaults, logged, and the file and what it leads to stay as they are.
TEST(AppConstruction, ASettingsFileThatCannotBeReadOrSetAsideGivesTheDefaults) {
    AppEnvironment env;
    const std::string user = env.TarnelFolder() + "/user";
    const std::string link = user + "/default.zq";
    const std::string pipe = env.TarnelFolder() + "/pipe";
    kelo_test::MakeDirs(user);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(symlink(pipe.c_str(), link.c_str()), 0);
    // Every name it could be set aside under is taken.
    kelo_test::WriteFileBytes(link + ".damaged", "");
    for (int n = 1; n < 100; ++n) kelo_test::WriteFileBytes(link + ".damaged-" + std::to_string(n), "");
    {
        CApp app;
        EXPECT_EQ(app.GetSettings().GetString(L"TEST_SOURCE"), L"program");
        EXPECT_EQ(app.GetSettings().GetString(L"WEB_SHORT_CURRENT"), L"WS_S_3");
    }
    struct stat now;
    ASSERT_EQ(lstat(link.c_str(), &now), 0);
    EXPECT_TRUE(S_ISLNK(now.st_mode));
    ASSERT_EQ(lstat(pipe.c_str(), &now), 0);
    EXPECT_TRUE(S_ISFIFO(now.st_mode));
    EXPECT_NE(env.LogText().find("Settings file could not be read, the defaults are used: "), std::string::npos)
        << env.LogText();
}

// As a normal user: a link to a device is set aside as the user's own file is,
// and a file the user may not read gives the defaults; a run as root makes a
// process of another user for it.
TEST(AppConstruction, AsANormalUserALinkToADeviceIsSetAsideAndAnUnreadableFileGivesTheDefaults) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to make a device node and a process of another user";
    const struct Case {
        const char* name;
        bool unreadable;  // else a link to a device
    } cases[] = {{"a link to a device", false}, {"a file the user may not read", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppEnvironment env;
        const std::string user = env.TarnelFolder() + "/user";
        const std::string link = user + "/default.zq";
        // The device lies in a folder of root's, as the system's own devices do.
        const std::string devices = env.home().root() + "/dev";
        const std::string device = devices + "/zero";
        kelo_test::MakeDirs(user);
        if (c.unreadable) {
            AppEnvironment::WriteZq(link, {{L"TEST_SOURCE", L"user"}});
            ASSERT_EQ(chmod(link.c_str(), 0200), 0);
        } else {
            ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
        }
        // The whole test home becomes the other user's.
        const std::string chown = "chown -hR 65534:65534 '" + env.home().root() + "'";
        ASSERT_EQ(std::system(chown.c_str()), 0);
        if (!c.unreadable) {
            ASSERT_EQ(mkdir(devices.c_str(), 0755), 0);
            ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
        }
        struct stat before;
        ASSERT_EQ(lstat(c.unreadable ? link.c_str() : device.c_str(), &before), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
            int code = 0;
            {
                CApp app;
                if (app.GetSettings().GetString(L"TEST_SOURCE") != L"program") code = 1;
            }
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the box does not run on the defaults";
        struct stat now;
        if (c.unreadable) {
            ASSERT_EQ(lstat(link.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, before.st_ino);
            chmod(link.c_str(), 0600);
            EXPECT_EQ(AppEnvironment::ReadZq(link)[L"TEST_SOURCE"], L"user");
            EXPECT_NE(env.LogText().find("the defaults are used"), std::string::npos) << env.LogText();
        } else {
            ASSERT_EQ(lstat(device.c_str(), &now), 0);
            EXPECT_TRUE(S_ISCHR(now.st_mode));
            EXPECT_EQ(now.st_rdev, before.st_rdev);
            ASSERT_EQ(lstat((link + ".damaged").c_str(), &now), 0);
            EXPECT_TRUE(S_ISLNK(now.st_mode));
            EXPECT_EQ(AppEnvironment::ReadZq(link)[L"TEST_SOURCE"], L"program");
        }
    }
}

}  // namespace
