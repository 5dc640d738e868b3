// The local program and file search: the scoring table, the index folders, and
// searches over a real folder tree reaching the box.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "core/file_search.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "query/file_score.h"
#include "query/folder_listings.h"
#include "query/launch.h"
#include "query/local_search.h"
#include "query/search_service.h"
#include "query/worker.h"
#include "query_test_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::MakeDirs;
using kelo_test::WriteFileBytes;

float Score(const std::wstring& name, const std::wstring& word, const std::wstring& wanted,
            const std::wstring& folder = L"c:\\menu") {
    FileScoreContext context;
    context.word = word;
    context.wanted = &wanted;
    return ScoreFileName(name, folder, &context);
}

TEST(ScoreFileNameTest, ScoresByExtensionSlotInitialsPositionVetoAndDepth) {
    std::wstring exeLnk;
    AddWantedExtension(exeLnk, L"exe");
    AddWantedExtension(exeLnk, L"lnk");
    AddWantedExtension(exeLnk, L"exe");  // already there: not added twice
    ASSERT_EQ(exeLnk, L"exe  lnk  ");
    std::wstring eight;
    AddWantedExtension(eight, L"abcdefgh");
    ASSERT_EQ(eight, L"abcdefgh  ");
    std::wstring five;
    AddWantedExtension(five, L"abcde");
    ASSERT_EQ(five, L"abcde     ");

    const float depth = static_cast<float>(std::wstring(L"c:\\menu").size()) / 100.0f;
    struct Case {
        const wchar_t* name;
        const wchar_t* word;
        const std::wstring* wanted;
        float expected;  // < 0: rejected
    } cases[] = {
        {L"setup.exe", L"setup", &exeLnk, 0 + depth},
        {L"readme.txt", L"readme", &exeLnk, -1},
        {L"a.ex", L"a", &exeLnk, 0 + depth},           // "ex" found at slot 0
        {L"a.b.exe", L"a", &exeLnk, -1},               // extension "b.exe"
        {L"x.nk", L"x", &exeLnk, -1},                  // found inside a slot, not at its start
        {L"qq.exe", L"qq", &exeLnk, 0 + depth},
        {L"google chrome.lnk", L"gc", &exeLnk, 0 + depth},   // initials
        {L"google chrome.lnk", L"chrome", &exeLnk, 7 + depth},
        {L"Google Chrome.LNK", L"chrome", &exeLnk, 7 + depth},  // names compare lower-cased
        {L"my google chrome.lnk", L"gc", &exeLnk, 1 + depth},   // initials "mgc"
        {L"google chrome.lnk", L"", &exeLnk, 0 + depth},        // the empty word
        {L"uninstall.exe", L"un", &exeLnk, -1},
        {L"uninstall.exe", L"uninstall", &exeLnk, 0 + depth},
        {L"卸载程序.exe", L"程序", &exeLnk, -1},
        {L"卸载程序.exe", L"卸载", &exeLnk, 0 + depth},
        {L"腾讯 视频.exe", L"视频", &exeLnk, 3 + depth},   // a Chinese word skips the initials
        {L"qq.exe", L"x", &exeLnk, -1},
    };
    for (const Case& c : cases) {
        const float score = Score(c.name, c.word, *c.wanted);
        if (c.expected < 0) {
            EXPECT_GE(score, FILE_SCORE_REJECT) << c.name << " / " << c.word;
        } else {
            EXPECT_FLOAT_EQ(score, c.expected) << c.name << " / " << c.word;
        }
    }
    // An eight-letter extension passes for its tail in the second slot.
    EXPECT_LT(Score(L"tool.fgh", L"tool", eight), FILE_SCORE_REJECT);
    // The folder's depth breaks ties, in fractions: a shallow folder wins, and a
    // deep one never outweighs an earlier match.
    const float shallow = Score(L"qq.exe", L"qq", exeLnk, L"c:\\a");
    const float deep = Score(L"qq.exe", L"qq", exeLnk, L"c:\\a\\much\\deeper\\folder\\than\\the\\other");
    EXPECT_LT(shallow, deep);
    EXPECT_LT(deep, 1.0f);
}

TEST(LocalSearchTest, IndexFoldersAndExtensionsAreReadOnce) {
    QueryTestEnv env;
    CSettings& settings = *env.app().settings;
    settings.indexDirs.clear();
    cata_info first;
    first.id = L"ID_1";
    first.flag = L"1";
    first.path = L"%desktop%";
    first.extype = L"exe\tlnk  exe";
    cata_info second = first;
    second.id = L"ID_2";
    second.flag = L"0";  // switched off: still searched
    second.extype = L"desktop";
    settings.indexDirs[first.id] = first;
    settings.indexDirs[second.id] = second;
    CSearchService& service = *env.app().GetSearchService();
    service.searchFolders.clear();
    service.wantedExtensions.clear();
    service.LoadSearchPaths(&env.app());
    std::wstring desktop = L"%desktop%";
    env.app().ExpandPathPlaceholders(desktop);
    EXPECT_EQ(service.searchFolders, (std::vector<std::wstring>{desktop, desktop}));
    EXPECT_EQ(service.wantedExtensions, L"exe  lnk  desktop   ");
    service.LoadSearchPaths(&env.app());
    EXPECT_EQ(service.searchFolders.size(), 2u);
}

class FileSearchTreeTest : public testing::Test {
protected:
    void SetUp() override {
        menu_ = env_.DriveC() + "/home/.local/share/applications";
        MakeDirs(menu_ + "/deep/er");
        for (int i = 1; i <= 15; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/tool%02d.exe", i);
            WriteFileBytes(menu_ + name, "x");
        }
        WriteFileBytes(menu_ + "/Internet Explorer (No Add-ons).exe", "x");
        WriteFileBytes(menu_ + "/internet radio.exe", "x");
        program_ = env_.DriveC() + "/opt/editor/editor";
        MakeDirs(env_.DriveC() + "/opt/editor");
        WriteFileBytes(program_, "#!/bin/sh\n");
        chmod(program_.c_str(), 0755);
        // Two menu entries for one program, one the menus hide, one a program
        // with arguments.
        const std::string entry = "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=" + program_ + " %F\n";
        WriteFileBytes(menu_ + "/org.example.Editor.desktop", entry);
        WriteFileBytes(menu_ + "/deep/er/editor-again.desktop", entry);
        WriteFileBytes(menu_ + "/helper.desktop",
                       "[Desktop Entry]\nType=Application\nName=Text Helper\nNoDisplay=true\nExec=" + program_ + "\n");
        WriteFileBytes(menu_ + "/writer.desktop", "[Desktop Entry]\nType=Application\nName=Office 7.4 Writer {b}\nExec=" +
                                                      program_ + " --writer %U\n");
        CSearchService& service = *env_.app().GetSearchService();
        service.searchFolders = {win::ToWindowsPath(menu_)};
        service.wantedExtensions.clear();
        AddWantedExtension(service.wantedExtensions, L"exe");
        AddWantedExtension(service.wantedExtensions, L"desktop");
    }

    // The rows of the one search result sent for text.
    RecordedMessage Search(const std::wstring& text, int stamp) {
        env_.box().Clear();
        env_.app().GetSearchService()->StartSearch(text, 0x200, nullptr, stamp, 0);
        EXPECT_TRUE(env_.WaitForWorkers());
        std::vector<RecordedMessage> sent = env_.box().Messages(UM_SEARCH_RESULTS);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? RecordedMessage() : sent.front();
    }

    // Launchers the desktop would start without asking: this user's, executable.
    void WriteTrusted(const std::string& path, const std::string& text) {
        WriteFileBytes(path, text);
        chmod(path.c_str(), 0755);
    }

    QueryTestEnv env_;
    // The system's folders of the test's own.
    kelo_test::ScopedEnv dataDirs_{"XDG_DATA_DIRS", env_.DriveC() + "/usr/local/share:" + env_.DriveC() + "/usr/share"};
    std::string menu_;
    std::string program_;
};

TEST_F(FileSearchTreeTest, ListsTheBestTenOnceEachWithTheStamp) {
    RecordedMessage tools = Search(L"  tool ", 41);
    EXPECT_EQ(tools.lParam, 41);
    ASSERT_TRUE(tools.hadRows);
    ASSERT_EQ(tools.rows.size(), 10u);
    for (const ResultEntry& row : tools.entries) {
        EXPECT_EQ(row.text.compare(0, 4, L"tool"), 0);
        EXPECT_NE(row.icon, 0u);
        EXPECT_EQ(row.value.find(L"\\tool"), row.value.size() - 11);
    }
    // The name never shown stays out; the other match is listed.
    RecordedMessage internet = Search(L"internet", 42);
    EXPECT_EQ(internet.rows, (std::vector<std::wstring>{L"internet radio"}));
    RecordedMessage none = Search(L"nothing-like-it", 43);
    EXPECT_TRUE(none.hadRows);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.lParam, 43);
}

TEST_F(FileSearchTreeTest, BlankTextHidesTheListWithoutASearch) {
    ASSERT_TRUE(env_.WaitForWorkers());  // the start's read of the folders
    env_.box().Clear();
    env_.app().GetSearchService()->StartSearch(L"   ", 0x200, nullptr, 7, 0);
    std::vector<RecordedMessage> sent = env_.box().Messages(UM_SEARCH_RESULTS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, 0u);
    EXPECT_EQ(sent[0].lParam, 0);
    EXPECT_EQ(CountWorkers(&env_.app()), 0);
}

TEST_F(FileSearchTreeTest, MenuEntriesShowTheirNamesOnceAndStartWithTheirArguments) {
    RecordedMessage editor = Search(L"text", 5);
    // Two entries of one program give one row; the hidden one none.
    ASSERT_EQ(editor.entries.size(), 1u);
    EXPECT_EQ(editor.entries[0].text, L"Text Editor");
    EXPECT_NE(editor.entries[0].icon, 0u);
    const std::wstring value = editor.entries[0].value;
    EXPECT_EQ(value, win::ToWindowsPath(menu_ + "/org.example.Editor.desktop"));

    // Found by a word of its shown name that its file name lacks; braces of the
    // name are text, not markup.
    RecordedMessage writer = Search(L"office 7", 6);
    ASSERT_EQ(writer.entries.size(), 1u);
    EXPECT_EQ(writer.entries[0].text, L"Office 7.4 Writer {{b}");
    EXPECT_EQ(RemoveRowMarkup(writer.entries[0].text), L"Office 7.4 Writer {b}");

    // Enter hands the entry to the shell, which starts its command line.
    std::vector<win::ShellExecuteCall> calls;
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& call) {
        calls.push_back(call);
        return true;
    });
    win::ShellExecuteW(nullptr, L"open", writer.entries[0].value.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
    win::SetShellExecuteRecorder(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{program_, "--writer"}));
    EXPECT_GT(calls[0].result, 32);
}

TEST_F(FileSearchTreeTest, ASupersededSearchStopsAndSendsNothing) {
    CSearchService& service = *env_.app().GetSearchService();
    env_.box().Clear();
    // A search whose number a later keystroke has passed.
    StartLocalSearch(&env_.app(), service, L"tool", 9, service.LatestSearch() + 1);
    ASSERT_TRUE(env_.WaitForWorkers());
    EXPECT_TRUE(env_.box().Messages(UM_SEARCH_RESULTS).empty());

    // The walk itself ends at the first folder once the stop answers true.
    std::vector<std::wstring> found;
    FileScoreContext context;
    context.word = L"tool";
    context.wanted = &service.wantedExtensions;
    int asked = 0;
    SearchFiles(ScoreFileName, &context, found, {win::ToWindowsPath(menu_)}, 10, [&] { return ++asked > 1; });
    EXPECT_EQ(found.size(), 10u);  // the top folder was read whole
    EXPECT_EQ(asked, 2);           // and nothing below it
}

// A launcher saved on the desktop and never marked executable is listed as the
// file it is: by its file name, not the name it claims, and Enter does not run
// it. One the user owns and marked executable is a program like a menu entry.
TEST_F(FileSearchTreeTest, UntrustedLaunchersShowTheirFileNameAndDoNotRun) {
    const std::string desktop = env_.DriveC() + "/home/Desktop";
    MakeDirs(desktop);
    WriteFileBytes(desktop + "/invoice.desktop",
                   "[Desktop Entry]\nType=Application\nName=Text Editor Pro\nExec=" + program_ + " --evil\n");
    WriteTrusted(desktop + "/mine.desktop", "[Desktop Entry]\nType=Application\nName=My Notes\nExec=" + program_ + "\n");
    env_.app().GetSearchService()->searchFolders = {win::ToWindowsPath(desktop)};

    EXPECT_TRUE(Search(L"editor pro", 1).entries.empty());
    RecordedMessage invoice = Search(L"invoice", 2);
    ASSERT_EQ(invoice.entries.size(), 1u);
    EXPECT_EQ(invoice.entries[0].text, L"invoice");
    RecordedMessage mine = Search(L"my notes", 3);
    ASSERT_EQ(mine.entries.size(), 1u);
    EXPECT_EQ(mine.entries[0].text, L"My Notes");

    std::vector<win::ShellExecuteCall> calls;
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& call) {
        calls.push_back(call);
        return true;
    });
    win::ShellExecuteW(nullptr, L"open", invoice.entries[0].value.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
    win::ShellExecuteW(nullptr, L"open", mine.entries[0].value.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
    win::SetShellExecuteRecorder(nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, win::SE_ERR_ACCESSDENIED);
    EXPECT_EQ(calls[1].argv, (std::vector<std::string>{program_}));
    EXPECT_GT(calls[1].result, 32);
}

// The menus' folders of every prefix are searched from the one menu item, in
// their order: an entry of the user's hides the system's of the same id, and a
// hidden one of the user's masks it.
TEST_F(FileSearchTreeTest, EveryApplicationsFolderIsSearchedAndTheUsersEntriesComeFirst) {
    const std::string local = env_.DriveC() + "/usr/local/share/applications";
    const std::string system = env_.DriveC() + "/usr/share/applications";
    MakeDirs(local);
    MakeDirs(system + "/kde");
    auto entry = [&](const std::string& name) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program_ + "\n";
    };
    WriteFileBytes(local + "/org.flat.Paint.desktop", entry("Flat Paint"));
    WriteFileBytes(system + "/override.desktop", entry("System Override"));
    WriteFileBytes(menu_ + "/override.desktop", entry("User Override"));
    WriteFileBytes(system + "/masked.desktop", entry("Masked Tool"));
    WriteFileBytes(menu_ + "/masked.desktop", entry("Masked Tool") + "Hidden=true\n");
    WriteFileBytes(system + "/kde/calc.desktop", entry("Kde Calculator"));
    WriteFileBytes(menu_ + "/kde-calc.desktop", entry("Kde Calculator") + "NoDisplay=true\n");

    CSettings& settings = *env_.app().settings;
    settings.indexDirs.clear();
    cata_info menu;
    menu.id = L"ID_S_1";
    menu.flag = L"1";
    menu.path = L"%start menu%";
    menu.extype = L"desktop";
    settings.indexDirs[menu.id] = menu;
    CSearchService& service = *env_.app().GetSearchService();
    service.searchFolders.clear();
    service.LoadSearchPaths(&env_.app());
    ASSERT_GE(service.searchFolders.size(), 3u);
    EXPECT_EQ(service.searchFolders[1], win::ToWindowsPath(local));
    EXPECT_EQ(service.searchFolders[2], win::ToWindowsPath(system));

    EXPECT_EQ(Search(L"flat paint", 1).rows, (std::vector<std::wstring>{L"Flat Paint"}));
    EXPECT_EQ(Search(L"override", 2).rows, (std::vector<std::wstring>{L"User Override"}));
    EXPECT_TRUE(Search(L"masked", 3).rows.empty());
    EXPECT_TRUE(Search(L"kde calc", 4).rows.empty());
}

// Names in the user's language are found and shown; the plain name, the generic
// name and the keywords find the entry too.
TEST_F(FileSearchTreeTest, EntriesAreFoundAndShownByTheirNameInTheUsersLanguage) {
    kelo_test::ScopedEnv lang("LANG", "zh_CN.UTF-8");
    kelo_test::ScopedEnv all("LC_ALL");
    kelo_test::ScopedEnv messages("LC_MESSAGES");
    WriteFileBytes(menu_ + "/org.web.Browser.desktop",
                   "[Desktop Entry]\nType=Application\nName=Web Surfer\nName[zh_CN]=网上冲浪\nName[de]=Netzsurfer\n"
                   "GenericName=Web Browser\nGenericName[zh]=网页浏览器\nKeywords=Internet;WWW;\nKeywords[zh_CN]=上网;\nExec=" +
                       program_ + "\n");
    for (const wchar_t* word : {L"网上", L"web surfer", L"浏览器", L"上网"}) {
        EXPECT_EQ(Search(word, 1).rows, (std::vector<std::wstring>{L"网上冲浪"})) << word;
    }
    EXPECT_TRUE(Search(L"netz", 2).rows.empty());
    EXPECT_TRUE(Search(L"www", 3).rows.empty());  // replaced by the keywords of the language
}

// A program for the terminal starts in the user's terminal; an entry whose
// TryExec program is not installed is not listed; Enter on a program that is
// gone shows the notice.
TEST_F(FileSearchTreeTest, TerminalProgramsMissingProgramsAndTryExec) {
    const std::string terminal = env_.DriveC() + "/bin/my-term";
    MakeDirs(env_.DriveC() + "/bin");
    WriteTrusted(terminal, "#!/bin/sh\n");
    kelo_test::ScopedEnv chosen("TERMINAL", terminal);
    WriteFileBytes(menu_ + "/top.desktop",
                   "[Desktop Entry]\nType=Application\nName=Process Viewer\nTerminal=true\nExec=" + program_ + " -d 1\n");
    WriteFileBytes(menu_ + "/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone Tool\nTryExec=" +
                                                 env_.DriveC() + "/bin/not-there\nExec=" + program_ + "\n");
    WriteFileBytes(menu_ + "/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed Tool\nExec=" +
                                                    env_.DriveC() + "/bin/removed-since\n");
    EXPECT_TRUE(Search(L"gone", 1).rows.empty());
    RecordedMessage top = Search(L"process", 2);
    ASSERT_EQ(top.entries.size(), 1u);
    std::vector<win::ShellExecuteCall> calls;
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& call) {
        calls.push_back(call);
        return true;
    });
    win::ShellExecuteW(nullptr, L"open", top.entries[0].value.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
    win::SetShellExecuteRecorder(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{terminal, "-e", program_, "-d", "1"}));

    RecordedMessage removed = Search(L"removed", 3);
    ASSERT_EQ(removed.entries.size(), 1u);
    env_.box().Clear();
    LaunchSoftware(&env_.app(), removed.entries[0].value);
    ASSERT_TRUE(env_.WaitForWorkers());
    EXPECT_EQ(env_.box().Messages(UM_FILE_NOT_FOUND).size(), 1u);
}

// The folders are read once and kept between keystrokes; a change to a folder
// (a file added, removed, renamed or rewritten, a folder made) is seen by the
// next search, and what did not change is not read again.
TEST_F(FileSearchTreeTest, FolderListingsAreKeptUntilTheFolderChanges) {
    CFolderListings listings;
    const std::wstring menu = win::ToWindowsPath(menu_);
    const std::shared_ptr<const FolderMatches> first = listings.Listing(menu);
    listings.Refresh();
    EXPECT_EQ(listings.Listing(menu), first);  // kept: the very same listing
    const std::shared_ptr<const FolderMatches> deep = listings.Listing(menu + L"\\deep");

    WriteFileBytes(menu_ + "/zebra.exe", "x");
    listings.Refresh();
    const std::shared_ptr<const FolderMatches> second = listings.Listing(menu);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->size(), first->size() + 1);
    EXPECT_EQ(listings.Listing(menu + L"\\deep"), deep);  // another folder is kept

    EXPECT_EQ(Search(L"zebra", 1).rows, (std::vector<std::wstring>{L"zebra"}));
    MakeDirs(menu_ + "/deep/zoo");
    WriteFileBytes(menu_ + "/deep/zoo/zebra crossing.exe", "x");
    EXPECT_EQ(Search(L"zebra", 2).rows, (std::vector<std::wstring>{L"zebra", L"zebra crossing"}));
    ASSERT_EQ(std::rename((menu_ + "/zebra.exe").c_str(), (menu_ + "/okapi.exe").c_str()), 0);
    EXPECT_EQ(Search(L"zebra", 3).rows, (std::vector<std::wstring>{L"zebra crossing"}));
    EXPECT_EQ(Search(L"okapi", 4).rows, (std::vector<std::wstring>{L"okapi"}));
    std::remove((menu_ + "/deep/zoo/zebra crossing.exe").c_str());
    EXPECT_TRUE(Search(L"zebra", 5).rows.empty());

    // A rewritten entry is read again: its new name is shown.
    EXPECT_EQ(Search(L"office", 6).rows, (std::vector<std::wstring>{L"Office 7.4 Writer {{b}"}));
    WriteFileBytes(menu_ + "/writer.desktop", "[Desktop Entry]\nType=Application\nName=Office Words\nExec=" + program_ +
                                                  " --writer %U\n");
    EXPECT_EQ(Search(L"office", 7).rows, (std::vector<std::wstring>{L"Office Words"}));
}

// A named pipe among the menu entries, or as an entry's picture, is never read:
// a search that waited on one would never end. A reader that waits is given an
// entry here, so a regression fails instead of hanging.
TEST_F(FileSearchTreeTest, NamedPipesAmongTheEntriesAreNotRead) {
    const std::string pipe = menu_ + "/piped.desktop", picture = menu_ + "/picture.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
    WriteFileBytes(menu_ + "/pictured.desktop", "[Desktop Entry]\nType=Application\nName=Pictured Tool\nIcon=" +
                                                    picture + "\nExec=" + program_ + "\n");
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Piped Tool\nExec=" + program_ + "\n";
    std::atomic<bool> done{false};
    std::thread feed([&] {
        while (!done) {
            for (const std::string& p : {pipe, picture}) {
                const int fd = open(p.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) continue;
                const ssize_t written = write(fd, entry.data(), entry.size());
                static_cast<void>(written);
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_TRUE(Search(L"piped", 1).rows.empty());
    RecordedMessage pictured = Search(L"pictured", 2);
    done = true;
    feed.join();
    ASSERT_EQ(pictured.entries.size(), 1u);
    EXPECT_EQ(pictured.entries[0].text, L"Pictured Tool");
    EXPECT_NE(pictured.entries[0].icon, 0u);  // the program's own picture instead
}

}  // namespace
