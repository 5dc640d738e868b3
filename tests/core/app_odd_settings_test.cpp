// The application object over a settings file that cannot be read whole: the
// start never waits for it, and its bytes are kept aside while the defaults make
// the file again.
#include "core/app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "core/settings.h"
#include "core/text_file.h"
#include "tests/core/app_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::AppEnvironment;

TEST(AppConstruction, ASettingsFileThatCannotBeReadWholeIsKeptAsideAndMadeAgain) {
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // makes the file at its path
        bool linked;                                   // the settings file is a link to it
        const char* logged;
    } cases[] = {
        {"a named pipe", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false,
         "not a regular file"},
        {"a file larger than a settings file may be",
         [](const std::string& file) {
             AppEnvironment::WriteZq(file, {{L"TEST_SOURCE", L"user"}});
             ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(CTextFile::kMaxBytes + 1)), 0);
         },
         false, "larger than"},
        {"a link to a named pipe", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, true,
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppEnvironment env;
        env.WriteUserDefaults({{L"TEST_SOURCE", L"user defaults"}});
        const std::string link = env.TarnelFolder() + "/user/default.zq";
        unlink(link.c_str());
        std::string file = link;
        if (c.linked) {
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
        struct stat kept;
        if (lstat((file + ".damaged").c_str(), &kept) != 0) {
            ADD_FAILURE() << "the file is not kept aside";
        } else {
            EXPECT_EQ(kept.st_mode & S_IFMT, before.st_mode & S_IFMT);
            EXPECT_EQ(kept.st_size, before.st_size);
        }
        EXPECT_EQ(AppEnvironment::ReadZq(file)[L"TEST_SOURCE"], L"program");
        struct stat now;
        ASSERT_EQ(lstat(link.c_str(), &now), 0);
        EXPECT_EQ(S_ISLNK(now.st_mode), c.linked) << "the link was replaced";
        app.reset();
        EXPECT_NE(env.LogText().find(c.logged), std::string::npos) << env.LogText();
    }
}

}  // namespace
