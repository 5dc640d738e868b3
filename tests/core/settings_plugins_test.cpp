#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file_utils.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::FakeSettingsHost;

class PluginChannels : public ::testing::Test {
protected:
    void SetUp() override {
        kelo_test::WriteSettingsFile(host.UserDefaults(),
                                     "WEB_SHORT_DEFAULT={\"seq\": 1, \"items\": [{\"id\": \"WS_S_1\", \"prompt\": \"bd\"}]}\n");
    }
    // Writes a hand-made plug-in file (plain, in code page 936).
    void WritePlain(const std::string& name, const std::string& utf8Json) {
        kelo_test::WriteFileBytes(folder + "/" + name, WideToNarrow(Utf8ToWide(utf8Json)));
    }

    FakeSettingsHost host;
    std::string folder = host.home.DriveC() + "/home/appdata/tarnel/plugin";
};

TEST_F(PluginChannels, HandMadeFilesLoadSwitchedOffAndKeepTheUsersChoiceOnceWritten) {
    WritePlain("taobao.sou",
               R"({"id": "tb-plugin", "prompt": "淘", "name": "淘宝插件", "img": "taobao.jpg", "class": "Baidu",
                   "api": "http://s.taobao.com/search?q=%1", "args": "-charset=gbk", "flag": "1", "stype": "c"})");
    {
        CSettings settings(host.UserDefaults(), &host);
        settings.LoadPlugins();
        channel_info* plugin = settings.FindWebShortByPrompt(L"淘");
        ASSERT_NE(nullptr, plugin);
        EXPECT_EQ(L"0", plugin->flag);
        EXPECT_EQ(L"WebCustom", plugin->class_);
        EXPECT_EQ(ITEM_KIND_PLUGIN, plugin->kind);
        EXPECT_EQ(L"c:\\home\\appdata\\tarnel\\plugin\\taobao.jpg", plugin->img);
        EXPECT_TRUE(settings.SetItemEnabled(*plugin, ITEM_KIND_WEB, L"1"));
        settings.UpdateItem(*plugin, ITEM_KIND_WEB, *plugin);
        ASSERT_TRUE(settings.SaveUser(L""));
    }
    // Written back scrambled, with the picture relative again.
    std::string stored;
    {
        CTextFile in(L"c:\\home\\appdata\\tarnel\\plugin\\taobao.sou", CTextFile::kReadMode, true);
        ASSERT_TRUE(in.ReadAll(stored));
    }
    EXPECT_NE(std::string::npos, stored.find("\"img\" : \"taobao.jpg\""));
    {
        CSettings settings(host.UserDefaults(), &host);
        settings.LoadPlugins();
        channel_info* plugin = settings.FindWebShortById(L"tb-plugin");
        ASSERT_NE(nullptr, plugin);
        EXPECT_EQ(L"1", plugin->flag);
        EXPECT_EQ(L"淘宝插件", plugin->name);
    }
}

TEST_F(PluginChannels, FilesThatMayNotBeChannelsAreSkipped) {
    WritePlain("sample.sou", R"({"id": "sample", "prompt": "s1"})");
    WritePlain("Sample.sou", R"({"id": "capital-sample", "prompt": "s2"})");
    WritePlain("builtin.sou", R"({"id": "WS_S_1", "prompt": "s3"})");
    WritePlain("user.sou", R"({"id": "WS_U_7", "prompt": "s4"})");
    WritePlain("noid.sou", R"({"prompt": "s5"})");
    WritePlain("broken.sou", R"({"id": "broken", )");
    WritePlain("typed.sou", R"({"id": "typed", "prompt": ["s6"]})");
    WritePlain("empty.sou", "");
    WritePlain("absolute.sou", R"({"id": "abs", "prompt": "s7", "img": "C:\\Pics\\A.png"})");
    CSettings settings(host.UserDefaults(), &host);
    settings.LoadPlugins();
    EXPECT_EQ(2u, settings.pluginChannels.size());
    EXPECT_EQ(1u, settings.pluginChannels.count(L"capital-sample"));
    EXPECT_EQ(L"c:\\pics\\a.png", settings.pluginChannels.at(L"abs").img);
    EXPECT_EQ(L"WS_S_1", settings.FindWebShortByPrompt(L"bd")->id);
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"s3"));
}

// One member that code page 936 cannot decode is left empty (and logged); the
// rest of the file loads. An id with a line break is no id.
TEST_F(PluginChannels, MembersAreDecodedOneByOne) {
    const std::string good = WideToNarrow(L"淘宝");
    kelo_test::WriteFileBytes(folder + "/mixed.sou", "{\"id\": \"mixed\", \"prompt\": \"tb\", \"name\": \"" + good +
                                                         "\", \"abstract\": \"bad \x81\" , \"tags\": \"\xff\xfe\"}");
    WritePlain("split.sou", R"({"id": "x\nWEB_SHORT_DEFAULT=", "prompt": "s9"})");
    kelo_test::CapturedLog log(host);
    CSettings settings(host.UserDefaults(), &host);
    settings.LoadPlugins();
    ASSERT_EQ(1u, settings.pluginChannels.size());
    const channel_info& mixed = settings.pluginChannels.at(L"mixed");
    EXPECT_EQ(L"淘宝", mixed.name);
    EXPECT_EQ(L"", mixed.abstract);
    EXPECT_EQ(L"", mixed.tags);
    EXPECT_EQ(L"mixed", settings.FindWebShortByPrompt(L"tb")->id);
    const std::wstring text = log.Text();
    EXPECT_NE(std::wstring::npos, text.find(L"Plug-in file member \"abstract\" is not valid text in code page 936"));
    EXPECT_NE(std::wstring::npos, text.find(L"Plug-in file member \"tags\""));
    EXPECT_NE(std::wstring::npos, text.find(L"id that holds control characters skipped"));
}

// Files in the folder that are no plug-ins: a named pipe (it would block the
// start for good; a helper here gives a reader that waits on it its end of file,
// so a regression fails instead of hanging), a file over the bound, and a name
// with a line break that would forge a line of the log.
TEST_F(PluginChannels, OnlyRegularFilesWithinTheBoundAreRead) {
    WritePlain("good.sou", R"({"id": "good", "prompt": "g1"})");
    const std::string pipe = folder + "/pipe.sou";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    std::string huge = R"({"id": "huge", "prompt": "h1"})";
    huge.append(MAX_PLUGIN_FILE_BYTES, ' ');
    kelo_test::WriteFileBytes(folder + "/huge.sou", huge);
    kelo_test::WriteFileBytes(folder + "/x\n2015-03-07 09:05:01 [ERROR] forged.sou", huge);
    std::atomic<bool> done{false};
    std::thread unblock([&] {
        while (!done) {
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    kelo_test::CapturedLog log(host);
    {
        CSettings settings(host.UserDefaults(), &host);
        settings.LoadPlugins();
        EXPECT_EQ(1u, settings.pluginChannels.size());
        EXPECT_EQ(1u, settings.pluginChannels.count(L"good"));
    }
    done = true;
    unblock.join();
    const std::wstring text = log.Text();
    // Each file as the user knows it, in the home folder.
    EXPECT_NE(std::wstring::npos, text.find(L"Plug-in file not read (not a regular file): ~/appdata/tarnel/plugin/pipe.sou"))
        << text;
    EXPECT_NE(std::wstring::npos,
              text.find(L"Plug-in file not read (larger than 1048576 bytes): ~/appdata/tarnel/plugin/huge.sou"));
    EXPECT_NE(std::wstring::npos, text.find(L"plugin/x\\n2015-03-07 09:05:01 [ERROR] forged.sou"));
    EXPECT_EQ(std::wstring::npos, text.find(L"\n2015-03-07 09:05:01 [ERROR] forged"));
}

// A write that fails half way (here: the process may write only a few bytes per
// file, as on a full disk) keeps the plug-in file as it was.
TEST_F(PluginChannels, AFailedWriteKeepsThePluginFile) {
    const std::string original = WideToNarrow(Utf8ToWide(
        R"({"id": "tb-plugin", "prompt": "淘", "name": "淘宝插件", "api": "http://s.taobao.com/search?q=%1"})"));
    kelo_test::WriteFileBytes(folder + "/taobao.sou", original);
    CSettings settings(host.UserDefaults(), &host);
    settings.LoadPlugins();
    ASSERT_EQ(1u, settings.pluginChannels.size());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {16, 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        settings.SavePlugins();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(original, kelo_test::ReadFileBytes(folder + "/taobao.sou"));
    // Nothing is left beside it.
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        closedir(d);
    }
    EXPECT_EQ(std::vector<std::string>{"taobao.sou"}, names);
}

}  // namespace
