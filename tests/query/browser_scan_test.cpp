// The browser and favourites scan over a fixture drive tree.
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/local_db.h"
#include "core/window_messages.h"
#include "platform/win32/gdi.h"
#include "platform/win32/paths.h"
#include "query/browser_scan.h"
#include "query/query_handler.h"
#include "query/search_service.h"
#include "query_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kelo_test::MakeDirs;
using kelo_test::WriteFileBytes;

// Plants fake browser programs, favourites files and a drive table in temporary folders, runs
// CQueryHandler::StartBrowserScan over them, and checks the local database, the box's messages and
// the search service's browser rows. In the fixture, SetUp lays out the tree and a stale favourite
// first; Scan then runs the worker to its end and delivers its messages, so a test reads results
// after Scan has returned. The packaged browsers' test does without the fixture and builds a new
// environment per round. Both plant programs through MakeProgram, which needs a path with a slash,
// since the part before the last one becomes the folder.
void MakeProgram(const std::string& path) {
    MakeDirs(path.substr(0, path.rfind('/')));
    WriteFileBytes(path, "#!/bin/sh\n");
    chmod(path.c_str(), 0755);
}

class BrowserScanTest : public testing::Test {
protected:
    void SetUp() override {
        // The tests count UM_BROWSERS_FOUND among the box's messages, so its window is registered
        // before a scan starts.
        env_.app().RegisterWindow(env_.box().GetHWND(), nullptr);
        const std::string c = env_.DriveC();
        const std::string home = c + "/home";
        // Chrome where a user installs it, and system-wide; the first root wins.
        MakeProgram(home + "/.local/share/google/chrome/chrome");
        MakeProgram(c + "/opt/google/chrome/chrome");
        // Chromium is stored under the same name as Chrome, so this copy too must lose to the one
        // in the home folder.
        MakeProgram(c + "/usr/lib/chromium/chromium");
        MakeProgram(c + "/usr/lib/firefox-esr/firefox-esr");
        // A folder whose name holds the browser's name in other case is not taken.
        MakeProgram(c + "/opt/MAXTHON/Bin/Maxthon.exe");
        // Many drives: the last one is still searched, A: never.
        std::vector<win::DriveInfo> drives{{L'C', c, win::DRIVE_FIXED}};
        // C: is already in the table with the environment's own folder; the other 25 letters get a
        // folder each under drives_.
        for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
            if (letter == L'C') continue;
            const std::string root = drives_.Sub(std::string(1, static_cast<char>(letter)));
            MakeDirs(root);
            drives.push_back({letter, root, win::DRIVE_FIXED});
        }
        win::SetDriveTable(drives);
        MakeProgram(drives_.Sub("Z") + "/TheWorld6/Application/TheWorld.exe");
        // Bait: the expected browsers hold nothing from A:, so taking this one would fail the
        // comparison.
        MakeProgram(drives_.Sub("A") + "/f1/f1browser.exe");
        // The recursive option is needed because the bookmarks lie in a subfolder, Default, which
        // a plain copy would leave out.
        fs::copy(KELO_SOURCE_DIR "/tests/fixtures/browsers/google-chrome", home + "/.config/google-chrome",
                 fs::copy_options::recursive);
        FavoriteRecord stale;
        stale.title = L"Stale favourite";
        stale.url = L"https://stale.example.com/";
        env_.app().localDb->InsertFavorites({stale});
    }

    // Waits for the workers before draining the message queue, so a message they posted is already
    // there to be dispatched. A failed ASSERT in here leaves Scan but not the test that called it.
    void Scan() {
        // Handed to the scan as a raw pointer; it is neither used nor freed here after that.
        auto* favorMap = new std::map<std::wstring, std::wstring>();
        env_.app().localDb->LoadPatterns(*favorMap);
        CQueryHandler::StartBrowserScan(env_.app().GetQueryHandler(), favorMap);
        ASSERT_TRUE(env_.WaitForWorkers());
        // The posted message arrives once the loop runs.
        win::MSG msg;
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
    }

    std::map<std::wstring, std::wstring> StoredBrowsers(std::wstring& defaultPath) {
        std::wstring names[12], paths[12];
        // Goes in as the room in the two arrays and comes back as the number of browsers loaded, 0
        // when none are stored.
        int count = 12;
        env_.app().localDb->LoadBrowsers(defaultPath, names, paths, count);
        std::map<std::wstring, std::wstring> stored;
        // Stored paths are turned into Linux form, then widened, to compare equal with the
        // expected paths built by PathFromUtf8. Rows sharing a name would fold into one entry.
        for (int i = 0; i < count; ++i) stored[names[i]] = win::PathFromUtf8(win::ToLinuxPath(paths[i]));
        return stored;
    }

    QueryTestEnv env_;
    kelo_test::TempDir drives_;
};

TEST_F(BrowserScanTest, RefreshesFavouritesAndFindsEachBrowserOnce) {
    Scan();
    std::vector<FavoriteRecord> favourites = env_.app().localDb->FindFavorites(L"");
    ASSERT_EQ(favourites.size(), 2u);  // the stale one is gone, Chrome's bar is in
    EXPECT_EQ(favourites[0].title, L"Debian — The universal operating system");

    std::wstring defaultPath;
    const auto stored = StoredBrowsers(defaultPath);
    EXPECT_EQ(defaultPath, QueryTestEnv::kBrowser);
    // Neither the second Chrome, Chromium nor Maxthon may appear here, as the whole map is
    // compared.
    const std::map<std::wstring, std::wstring> expected = {
        {L"谷歌", win::PathFromUtf8(env_.DriveC() + "/home/.local/share/google/chrome/chrome")},
        {L"火狐", win::PathFromUtf8(env_.DriveC() + "/usr/lib/firefox-esr/firefox-esr")},
        {L"世界之窗", win::PathFromUtf8(drives_.Sub("Z") + "/TheWorld6/Application/TheWorld.exe")},
    };
    EXPECT_EQ(stored, expected);
    // One message for the whole scan, however many browsers and drives it went through.
    EXPECT_EQ(env_.box().Messages(UM_BROWSERS_FOUND).size(), 1u);

    ResultList rows;
    env_.app().GetSearchService()->GetBrowserResults(rows);
    // The default browser's row, which has no text and comes first, plus the three found: 1 + 3 =
    // 4.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, L"");
    EXPECT_EQ(rows[0].value, QueryTestEnv::kBrowser);
    for (const ResultEntry& row : rows) {
        EXPECT_NE(row.icon, 0u);
        // The icons are the caller's to destroy. The handle is kept as an integer, so it is
        // widened to pointer size before the cast.
        win::DestroyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(row.icon)));
    }
}

TEST_F(BrowserScanTest, QuittingStopsTheScanButStillSavesAndTells) {
    // Set before the scan starts, so the worker finds it set from the beginning.
    env_.app().quitting = true;
    Scan();
    // Scan has waited for the workers by now, so clearing the flag cannot let the stopped scan go
    // on.
    env_.app().quitting = false;
    // The stale favourite is gone as well: a stopped scan still replaces the old list, here with
    // an empty one.
    EXPECT_TRUE(env_.app().localDb->FindFavorites(L"").empty());
    std::wstring defaultPath;
    EXPECT_TRUE(StoredBrowsers(defaultPath).empty());
    EXPECT_EQ(defaultPath, QueryTestEnv::kBrowser);
    EXPECT_EQ(env_.box().Messages(UM_BROWSERS_FOUND).size(), 1u);
    ResultList rows;
    env_.app().GetSearchService()->GetBrowserResults(rows);
    // With no browser stored, the default browser's row is all that remains.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, L"");
    win::DestroyIcon(reinterpret_cast<win::HICON>(static_cast<std::uintptr_t>(rows[0].icon)));
}

// Browsers from snap and flatpak packages are found by their launchers, and their
// favourites where those packages keep their profiles.
TEST(PackagedBrowsersTest, SnapAndFlatpakBrowsersAndTheirFavouritesAreFound) {
    const std::string fixtures = KELO_SOURCE_DIR "/tests/fixtures/browsers";
    // Paths starting with "~" are in the home folder, the others on drive C:. Each
    // round: the package folders and launchers of the two browsers (Chrome's kind
    // first), and the folders of their profiles.
    struct Round {
        // Despite its name, chromeFile is a folder: the Bookmarks file is copied into it.
        std::string chromeFolder, chromeLauncher, firefoxFolder, firefoxLauncher, chromeFile, firefoxProfile;
    };
    // Launcher and profile need not come from the same kind of package: round 0 pairs Firefox's
    // snap launcher with a flatpak profile, round 1 the reverse.
    const Round rounds[] = {
        {"~/.local/share/flatpak/app/com.google.Chrome/current", "~/.local/share/flatpak/exports/bin/com.google.Chrome",
         "/snap/firefox/current", "/snap/bin/firefox", "~/.var/app/com.google.Chrome/config/google-chrome/Default",
         "~/.var/app/org.mozilla.firefox/.mozilla/firefox/x1y2z3.default-release"},
        {"/snap/chromium/current", "/snap/bin/chromium", "/var/lib/flatpak/app/org.mozilla.firefox/current",
         "/var/lib/flatpak/exports/bin/org.mozilla.firefox", "~/snap/chromium/common/chromium/Default",
         "~/snap/firefox/common/.mozilla/firefox/x1y2z3.default"},
        {"/var/lib/flatpak/app/org.chromium.Chromium/current", "/var/lib/flatpak/exports/bin/org.chromium.Chromium",
         "~/.local/share/flatpak/app/org.mozilla.firefox/current",
         "~/.local/share/flatpak/exports/bin/org.mozilla.firefox",
         "~/.var/app/org.chromium.Chromium/config/chromium/Default",
         "~/.var/app/org.mozilla.firefox/config/mozilla/firefox/x1y2z3.default-release"},
    };
    for (size_t round = 0; round < std::size(rounds); ++round) {
        const Round& r = rounds[round];
        // A new environment per round keeps one round's browsers and favourites out of the next.
        QueryTestEnv env;
        const std::string c = env.DriveC();
        const std::string home = c + "/home";
        // "~/snap/x" becomes home + "/snap/x", as substr(1) keeps the slash; "/snap/bin/firefox"
        // becomes c + "/snap/bin/firefox".
        auto at = [&](const std::string& path) { return path[0] == '~' ? home + path.substr(1) : c + path; };
        MakeDirs(at(r.chromeFolder));
        MakeProgram(at(r.chromeLauncher));
        MakeDirs(at(r.firefoxFolder));
        MakeProgram(at(r.firefoxLauncher));
        // The launcher is what must be stored, not the package folder made beside it.
        const std::map<std::wstring, std::wstring> expected = {{L"谷歌", win::PathFromUtf8(at(r.chromeLauncher))},
                                                               {L"火狐", win::PathFromUtf8(at(r.firefoxLauncher))}};
        const std::string chrome = at(r.chromeFile);
        MakeDirs(chrome);
        fs::copy(fixtures + "/google-chrome/Default/Bookmarks", chrome + "/Bookmarks");
        const std::string firefox = at(r.firefoxProfile);
        MakeDirs(firefox);
        fs::copy(fixtures + "/mozilla/firefox/abcd1234.default-esr/places.sqlite", firefox + "/places.sqlite");

        auto* favorMap = new std::map<std::wstring, std::wstring>();
        env.app().localDb->LoadPatterns(*favorMap);
        CQueryHandler::StartBrowserScan(env.app().GetQueryHandler(), favorMap);
        // No message loop follows, unlike in Scan: the checks read the database alone, which is
        // filled once the workers are done.
        ASSERT_TRUE(env.WaitForWorkers());
        std::wstring defaultPath, names[12], paths[12];
        int count = 12;
        env.app().localDb->LoadBrowsers(defaultPath, names, paths, count);
        std::map<std::wstring, std::wstring> stored;
        for (int i = 0; i < count; ++i) stored[names[i]] = win::PathFromUtf8(win::ToLinuxPath(paths[i]));
        EXPECT_EQ(stored, expected) << "round " << round;
        // A set, so other favourites in the fixtures do not matter; both titles must turn up in
        // the same round.
        std::set<std::wstring> titles;
        for (const FavoriteRecord& record : env.app().localDb->FindFavorites(L"")) titles.insert(record.title);
        EXPECT_EQ(titles.count(L"Debian — The universal operating system"), 1u) << "round " << round;  // Chrome's
        EXPECT_EQ(titles.count(L"Debian Wiki"), 1u) << "round " << round;                             // Firefox's
    }
}

}  // namespace
