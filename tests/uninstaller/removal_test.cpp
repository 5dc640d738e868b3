// The program folder goes only when it is the installation; links go by their
// names as the installer made them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/app_startup.h"
#include "core/install_manifest.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell_links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/uninstaller/installation.h"
#include "uninstaller/removal.h"

namespace {

using uninstaller_test::Exists;

void Make(const std::string& path) { kelo_test::WriteFileBytes(path, "x"); }

TEST(UninstallRemoval, AFolderThatIsNotTheInstallationIsNeverRemoved) {
    kelo_test::TestHome home;
    const std::string root = home.DriveC() + "/opt";
    const struct {
        const char* folder;   // below root
        const char* files;    // made in it, blank-separated
        const char* ownName;  // the uninstaller's own file in it
        bool removed;
    } cases[] = {
        {"Tarnel", "kelo uninstall", "uninstall", true},
        {"Tarnel", "uninstall", "uninstall", false},          // no kelo beside it
        {"Tarnel", "kelo", "uninstall", false},               // the uninstaller itself missing
        {"Downloads", "kelo uninstall", "uninstall", false},  // not named as installed
        {"tarnel", "kelo uninstall", "uninstall", false},
        {"Tarnel", "kelo uninstall setup", "setup", false},   // run as another program's name
    };
    for (const auto& c : cases) {
        const std::string folder = root + "/" + c.folder;
        ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + folder + "'").c_str()), 0);
        std::string files = c.files;
        for (size_t at = 0; at < files.size();) {
            size_t end = files.find(' ', at);
            if (end == std::string::npos) end = files.size();
            Make(folder + "/" + files.substr(at, end - at));
            at = end + 1;
        }
        Make(folder + "/default.zq");
        const std::wstring own = win::ToWindowsPath(folder + "/" + c.ownName);
        EXPECT_EQ(uninstall::RemoveProgramFolder(own), c.removed) << c.folder << " " << c.files;
        EXPECT_EQ(Exists(folder), !c.removed) << c.folder << " " << c.files;
        EXPECT_TRUE(Exists(root));
    }
    // A path that is only a file name, or one directly on the drive.
    EXPECT_FALSE(uninstall::RemoveProgramFolder(L"uninstall"));
    EXPECT_FALSE(uninstall::RemoveProgramFolder(L"C:\\uninstall"));
    EXPECT_TRUE(Exists(home.DriveC()));
}

// Lays out files (names ending in "/" are folders) below folder.
void LayOut(const std::string& folder, const std::vector<std::string>& names) {
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    for (const std::string& name : names) {
        if (name.back() == '/') kelo_test::MakeDirs(folder + "/" + name);
        else Make(folder + "/" + name);
    }
}

std::vector<std::wstring> Wide(const std::vector<std::string>& names) {
    std::vector<std::wstring> out;
    for (const std::string& n : names) out.push_back(win::PathFromUtf8(n));
    return out;
}

TEST(UninstallRemoval, OnlyWhatTheInstallMadeGoesAndAnythingElseStays) {
    kelo_test::TestHome home;
    const std::string folder = home.DriveC() + "/Documents/Tarnel";
    const std::vector<std::string> installed = {"kelo", "uninstall", "default.zq", "data/", "data/kelolocal.sqlite",
                                                "skin/", "skin/box/", "skin/box/zq_box_bk.png"};
    const struct {
        const char* what;
        bool manifest;
        bool madeFolder;                   // the manifest names the folder itself
        std::vector<std::string> foreign;  // the user's, there before or after
        bool removed;
        std::vector<std::string> kept;
    } cases[] = {
        {"all the install's", true, true, {}, true, {}},
        {"the user's thesis in a folder that was there", true, false, {"mythesis.txt"}, false, {"mythesis.txt"}},
        {"the user's files among the install's", true, true, {"data/mine.db", "notes/", "notes/a.txt"}, false,
         {"data/", "data/mine.db", "notes/", "notes/a.txt"}},
        {"an older install of payload names only", false, false, {}, true, {}},
        {"an older install beside the user's file", false, false, {"mythesis.txt"}, false, {"mythesis.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> all = installed;
        all.insert(all.end(), c.foreign.begin(), c.foreign.end());
        LayOut(folder, all);
        if (c.manifest) {
            std::vector<std::wstring> entries = Wide(installed);
            if (c.madeFolder) entries.insert(entries.begin(), L"./");
            ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), entries));
        }
        std::vector<std::wstring> kept;
        EXPECT_EQ(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept), c.removed);
        EXPECT_EQ(Exists(folder), !c.removed);
        EXPECT_EQ(kept, Wide(c.kept));
        for (const std::string& f : c.foreign) EXPECT_TRUE(Exists(folder + "/" + f)) << f;
        {
            for (const std::string& f : installed) {
                if (f.back() == '/') continue;
                EXPECT_FALSE(Exists(folder + "/" + f)) << f;
            }
        }
        EXPECT_FALSE(Exists(folder + "/install.manifest"));
        EXPECT_TRUE(Exists(home.DriveC() + "/Documents"));
    }
}

bool IsSymlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The list lies in a folder that anything running as the user may write to.
TEST(UninstallRemoval, NoLineOfTheListReachesOutOfTheProgramFolderOrThroughALink) {
    kelo_test::TestHome home;
    const std::string h = home.Home();
    const std::string folder = h + "/.local/opt/Tarnel";
    const std::vector<std::string> installed = {"kelo", "uninstall", "default.zq", "data/", "data/kelolocal.sqlite",
                                                "skin/", "skin/box/", "skin/box/zq_box_bk.png"};
    LayOut(folder, installed);
    const std::vector<std::string> outside = {h + "/Documents/thesis.txt", h + "/Documents/notes.txt",
                                              h + "/Documents/sub/", h + "/.bashrc", h + "/x.txt",
                                              h + "/.local/emptydir/"};
    for (const std::string& o : outside) {
        if (o.back() == '/') kelo_test::MakeDirs(o);
        else {
            kelo_test::MakeDirs(o.substr(0, o.rfind('/')));
            Make(o);
        }
    }
    ASSERT_EQ(::symlink((h + "/Documents").c_str(), (folder + "/docs").c_str()), 0);
    std::vector<std::wstring> lines = Wide(installed);
    lines.insert(lines.begin(), L"./");
    for (const char* planted :
         {"../../../Documents/thesis.txt", "../../../.bashrc", "docs/notes.txt", "docs/sub/", "docs", "docs/",
          "..\\..\\..\\x.txt", "../../emptydir/", "./../../../.bashrc", "skin/../../../../.bashrc",
          "skin//../../../../x.txt", "C:\\home\\x.txt", "C:x.txt", "DOCS/notes.txt"})
        lines.push_back(win::PathFromUtf8(planted));
    lines.push_back(win::PathFromUtf8(h + "/x.txt"));
    ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), lines));

    std::vector<std::wstring> kept;
    EXPECT_FALSE(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept));
    for (const std::string& o : outside) EXPECT_TRUE(Exists(o)) << o;
    EXPECT_TRUE(IsSymlink(folder + "/docs"));
    // The installation went; the user's link is all that is left.
    EXPECT_EQ(kept, std::vector<std::wstring>{L"docs"});
}

TEST(UninstallRemoval, AListThatCannotBeReadTakesTheShippedNamesAndNothingElse) {
    kelo_test::TestHome home;
    const std::string h = home.Home();
    const std::string folder = h + "/.local/opt/Tarnel";
    const std::vector<std::string> installed = {"kelo", "kelo-box", "uninstall", "default.zq", "data/",
                                                "data/kelolocal.sqlite", "skin/", "skin/box/",
                                                "skin/box/zq_box_bk.png"};
    std::string whole = "./\n";
    for (const std::string& f : installed) whole += f + "\n";
    const char garbage[] = "\x89PNG\0\x01\xff\xfe../../../.bashrc\n\x00kelo\x80\n";
    std::string huge;
    while (huge.size() < (17u << 20)) huge += "../../../.bashrc\n";
    const struct {
        const char* what;
        std::string list;
    } cases[] = {
        {"garbage", std::string(garbage, sizeof garbage - 1)},
        {"cut short", whole.substr(0, whole.size() - 9)},
        {"only line ends", std::string(4096, '\n')},
        {"17 MB", huge},
        {"a line of 70,000 characters", whole + std::string(70000, 'a') + "\n"},
        {"no programs named", "../../../.bashrc\nskin/\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LayOut(folder, installed);
        Make(folder + "/mythesis.txt");
        Make(h + "/.bashrc");
        ASSERT_TRUE(kelo_test::WriteFileBytes(folder + "/install.manifest", c.list));
        std::vector<std::wstring> kept;
        EXPECT_FALSE(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept));
        EXPECT_EQ(kept, std::vector<std::wstring>{L"mythesis.txt"});
        EXPECT_TRUE(Exists(h + "/.bashrc"));
    }
}

TEST(UninstallRemoval, LinksGoByTheirShortcutNames) {
    kelo_test::TestHome home;
    kelo_test::TempDir dir;
    const std::wstring link = dir.Win("柯洛.lnk");
    win::ShellLink shellLink;
    shellLink.SetPath(L"C:\\kelo");
    ASSERT_EQ(shellLink.Save(link.c_str()), win::S_OK);
    const std::string stored = win::ShellLinkFile(link);
    ASSERT_TRUE(Exists(stored));
    Make(dir.Sub("柯洛.txt"));
    DeleteFolderTree(link);
    EXPECT_FALSE(Exists(stored));
    EXPECT_TRUE(Exists(dir.Sub("柯洛.txt")));
}

}  // namespace
