// The program folder goes only when it is the installation; links go by their
// names as the installer made them.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/app_startup.h"
#include "core/autostart.h"
#include "core/registry_key.h"
#include "core/install_manifest.h"
#include "platform/win32/files.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell_links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"
#include "tests/uninstaller/installation.h"
#include "uninstaller/removal.h"

namespace {

using uninstaller_test::Exists;

// Runs the uninstaller's removal functions on real files below a test home and checks both what
// they report and what is left on the disk. A typical test lays out a folder with LayOut, turns
// the same names into manifest lines with Wide, and passes the uninstaller's own path, not the
// folder, to RemoveProgramFolder. The manifest has to be written after LayOut, which empties the
// folder first. Later tests turn to links, the autostart value and the per-user folders, which
// have removal functions of their own.
void Make(const std::string& path) { kelo_test::WriteFileBytes(path, "x"); }

// The first row alone meets every condition: the folder is named exactly "Tarnel", kelo lies in
// it, and the uninstaller's file is there under the name "uninstall". Each other row breaks one of
// these, and then nothing may be touched. No manifest is written, so the first row also shows that
// an installation without one can go.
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
        // Without this wipe the "uninstall" left over from the second row would complete the third
        // row's folder and make it a full installation.
        ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + folder + "'").c_str()), 0);
        std::string files = c.files;
        // Cuts the list at its blanks. For "kelo uninstall" the first end is 4, which makes kelo
        // and moves at to 5; the next search finds no blank, so end becomes 14, uninstall is made,
        // and at is 15, which ends the loop.
        for (size_t at = 0; at < files.size();) {
            size_t end = files.find(' ', at);
            if (end == std::string::npos) end = files.size();
            Make(folder + "/" + files.substr(at, end - at));
            at = end + 1;
        }
        Make(folder + "/default.zq");
        const std::wstring own = win::ToWindowsPath(folder + "/" + c.ownName);
        EXPECT_EQ(uninstall::RemoveProgramFolder(own), c.removed) << c.folder << " " << c.files;
        // The return value and the disk have to agree: a refusal leaves the folder standing.
        EXPECT_EQ(Exists(folder), !c.removed) << c.folder << " " << c.files;
        // The parent stays even when the only folder in it has gone.
        EXPECT_TRUE(Exists(root));
    }
    // A path that is only a file name, or one directly on the drive.
    EXPECT_FALSE(uninstall::RemoveProgramFolder(L"uninstall"));
    EXPECT_FALSE(uninstall::RemoveProgramFolder(L"C:\\uninstall"));
    EXPECT_TRUE(Exists(home.DriveC()));
}

// Lays out files (names ending in "/" are folders) below folder.
void LayOut(const std::string& folder, const std::vector<std::string>& names) {
    // Starts from an empty folder, so nothing of an earlier round is left in it. A failed ASSERT
    // returns from this helper only, and the calling test goes on.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    for (const std::string& name : names) {
        // The callers name a folder before the files in it, so it exists by the time they are
        // written.
        if (name.back() == '/') kelo_test::MakeDirs(folder + "/" + name);
        else Make(folder + "/" + name);
    }
}

// Keeps the order of names, which matters because the results are compared with kept element by
// element.
std::vector<std::wstring> Wide(const std::vector<std::string>& names) {
    std::vector<std::wstring> out;
    for (const std::string& n : names) out.push_back(win::PathFromUtf8(n));
    return out;
}

// What stays is reported relative to the program folder, sorted, with a "/" after each folder. A
// folder the install made is reported too when a user's file holds it: data/mine.db keeps "data/"
// in the list.
TEST(UninstallRemoval, OnlyWhatTheInstallMadeGoesAndAnythingElseStays) {
    kelo_test::TestHome home;
    const std::string folder = home.DriveC() + "/Documents/Tarnel";
    const std::vector<std::string> installed = {"kelo", "uninstall", "default.zq", "data/", "data/kelolocal.sqlite",
                                                "skin/", "skin/box/", "skin/box/zq_box_bk.png"};
    const struct {
        const char* what;
        bool manifest;
        // Becomes the line "./" at the head of the manifest.
        bool madeFolder;                   // the manifest names the folder itself
        std::vector<std::string> foreign;  // the user's, there before or after
        bool removed;
        std::vector<std::string> kept;
        // Being listed must not be enough to be removed: in the last row the manifest names the
        // user's files as well, and they still have to stay.
        bool listsForeign = false;  // the user's names were added to the list
    } cases[] = {
        {"all the install's", true, true, {}, true, {}},
        {"the user's thesis in a folder that was there", true, false, {"mythesis.txt"}, false, {"mythesis.txt"}},
        {"the user's files among the install's", true, true, {"data/mine.db", "notes/", "notes/a.txt"}, false,
         {"data/", "data/mine.db", "notes/", "notes/a.txt"}},
        {"an older install of payload names only", false, false, {}, true, {}},
        {"an older install beside the user's file", false, false, {"mythesis.txt"}, false, {"mythesis.txt"}},
        {"the user's names added to a whole list", true, true, {"mythesis.txt", "data/mine.db", "notes/", "notes/a.txt"},
         false, {"data/", "data/mine.db", "mythesis.txt", "notes/", "notes/a.txt"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> all = installed;
        // The user's files go in after the installed ones, since some lie in folders of the
        // install, such as data/mine.db.
        all.insert(all.end(), c.foreign.begin(), c.foreign.end());
        LayOut(folder, all);
        if (c.manifest) {
            std::vector<std::wstring> entries = Wide(installed);
            if (c.madeFolder) entries.insert(entries.begin(), L"./");
            if (c.listsForeign)
                for (const std::wstring& f : Wide(c.foreign)) entries.push_back(f);
            ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), entries));
        }
        std::vector<std::wstring> kept;
        EXPECT_EQ(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept), c.removed);
        EXPECT_EQ(Exists(folder), !c.removed);
        // An exact match, so a file of the install reported as kept fails as surely as a user's
        // file left out.
        EXPECT_EQ(kept, Wide(c.kept));
        for (const std::string& f : c.foreign) EXPECT_TRUE(Exists(folder + "/" + f)) << f;
        {
            // The install's files go in each row, even where the folder has to stay. Folder names
            // are skipped because data/ may remain around a user's file.
            for (const std::string& f : installed) {
                if (f.back() == '/') continue;
                EXPECT_FALSE(Exists(folder + "/" + f)) << f;
            }
        }
        // The manifest doesn't name itself, yet it must not be left behind in a folder that stays.
        EXPECT_FALSE(Exists(folder + "/install.manifest"));
        EXPECT_TRUE(Exists(home.DriveC() + "/Documents"));
    }
}

// Uses lstat, which looks at the link itself; stat would follow it and report the folder it leads
// to. A link whose target is gone still counts, and a path that doesn't exist gives false.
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
    // These are the places the planted lines aim at. The program folder lies three levels below
    // the home folder, so "../../../x.txt" is x.txt in the home folder and "../../emptydir/" is
    // the empty folder in .local.
    const std::vector<std::string> outside = {h + "/Documents/thesis.txt", h + "/Documents/notes.txt",
                                              h + "/Documents/sub/", h + "/.bashrc", h + "/x.txt",
                                              h + "/.local/emptydir/"};
    for (const std::string& o : outside) {
        if (o.back() == '/') kelo_test::MakeDirs(o);
        else {
            // Cuts at the last slash to get the parent, so that the file can be written; for
            // .bashrc that is the home folder itself.
            kelo_test::MakeDirs(o.substr(0, o.rfind('/')));
            Make(o);
        }
    }
    // Gives the list a way out without any "..": docs/notes.txt lies in the program folder by its
    // name but in the user's Documents on the disk.
    ASSERT_EQ(::symlink((h + "/Documents").c_str(), (folder + "/docs").c_str()), 0);
    std::vector<std::wstring> lines = Wide(installed);
    lines.insert(lines.begin(), L"./");
    // The lines climb with "..", also from behind "./" or skin/ and with backslashes, go through
    // the link, name a drive, or differ from the link only in case. skin/../../../../.bashrc, for
    // one, needs its first ".." to get back to the program folder and the other three to reach the
    // home folder.
    for (const char* planted :
         {"../../../Documents/thesis.txt", "../../../.bashrc", "docs/notes.txt", "docs/sub/", "docs", "docs/",
          "..\\..\\..\\x.txt", "../../emptydir/", "./../../../.bashrc", "skin/../../../../.bashrc",
          "skin//../../../../x.txt", "C:\\home\\x.txt", "C:x.txt", "DOCS/notes.txt"})
        lines.push_back(win::PathFromUtf8(planted));
    // The same file again by its absolute path, which needs the real home folder and so can't
    // stand in the fixed list above.
    lines.push_back(win::PathFromUtf8(h + "/x.txt"));
    ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), lines));

    std::vector<std::wstring> kept;
    EXPECT_FALSE(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept));
    for (const std::string& o : outside) EXPECT_TRUE(Exists(o)) << o;
    // The list names the link itself as "docs" and as "docs/"; neither line may take it.
    EXPECT_TRUE(IsSymlink(folder + "/docs"));
    // The installation went; the user's link is all that is left.
    EXPECT_EQ(kept, std::vector<std::wstring>{L"docs"});
}

// In each case the installed files must go although the list is of no use, and the user's file
// must stay. That can only work from names the uninstaller carries itself, not from what the
// broken list says.
TEST(UninstallRemoval, AListThatCannotBeReadTakesTheShippedNamesAndNothingElse) {
    kelo_test::TestHome home;
    const std::string h = home.Home();
    const std::string folder = h + "/.local/opt/Tarnel";
    const std::vector<std::string> installed = {"kelo", "kelo-box", "uninstall", "default.zq", "data/",
                                                "data/kelolocal.sqlite", "skin/", "skin/box/",
                                                "skin/box/zq_box_bk.png"};
    // A sound list to spoil. Cutting its last 9 characters leaves "skin/box/zq_bo" as the final
    // line, without its line end.
    std::string whole = "./\n";
    for (const std::string& f : installed) whole += f + "\n";
    // Holds zero bytes, so the string is built below with an explicit length. sizeof less one
    // drops just the closing zero; a plain conversion would stop at the first one inside.
    const char garbage[] = "\x89PNG\0\x01\xff\xfe../../../.bashrc\n\x00kelo\x80\n";
    // Each added line is 17 characters long and 17u << 20 is 17,825,792, so the loop ends after
    // exactly 1,048,576 lines.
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
        // This is the file that "../../../.bashrc" leads to from the program folder, so a line
        // obeyed by mistake would show.
        Make(h + "/.bashrc");
        ASSERT_TRUE(kelo_test::WriteFileBytes(folder + "/install.manifest", c.list));
        std::vector<std::wstring> kept;
        // False even though the installation went, because mythesis.txt keeps the folder in place.
        EXPECT_FALSE(uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"), &kept));
        EXPECT_EQ(kept, std::vector<std::wstring>{L"mythesis.txt"});
        EXPECT_TRUE(Exists(h + "/.bashrc"));
    }
}

// A shortcut is stored on the disk under a path that ShellLinkFile derives from its Windows name.
// DeleteFolderTree is given the Windows name and must find that stored file.
TEST(UninstallRemoval, LinksGoByTheirShortcutNames) {
    kelo_test::TestHome home;
    kelo_test::TempDir dir;
    const std::wstring link = dir.Win("柯洛.lnk");
    win::ShellLink shellLink;
    shellLink.SetPath(L"C:\\kelo");
    ASSERT_EQ(shellLink.Save(link.c_str()), win::S_OK);
    const std::string stored = win::ShellLinkFile(link);
    ASSERT_TRUE(Exists(stored));
    // Shares the shortcut's name up to the extension, and must not go with it.
    Make(dir.Sub("柯洛.txt"));
    DeleteFolderTree(link);
    EXPECT_FALSE(Exists(stored));
    EXPECT_TRUE(Exists(dir.Sub("柯洛.txt")));
}

// Another program's folder differs from the product's only in case.
TEST(UninstallRemoval, ThePersonalFolderGoesByItsExactNameOnly) {
    kelo_test::TestHome home;
    const std::string config = home.ConfigHome();
    for (const char* other : {"tarnel", "TARNEL"}) {
        SCOPED_TRACE(other);
        kelo_test::MakeDirs(config + "/" + other);
        Make(config + "/" + other + "/theirs.conf");
        // At this point only the folder in the other case exists, so a lookup that ignored case
        // would take it. The second call below runs with both folders side by side.
        uninstall::RemovePerUserFolder();
        EXPECT_TRUE(Exists(config + "/" + other + "/theirs.conf"));
        kelo_test::MakeDirs(config + "/Tarnel");
        Make(config + "/Tarnel/zestUser.zq");
        uninstall::RemovePerUserFolder();
        EXPECT_FALSE(Exists(config + "/Tarnel"));
        EXPECT_TRUE(Exists(config + "/" + other + "/theirs.conf"));
        // Clears the first spelling away, so that the next round again starts with one foreign
        // folder alone.
        ASSERT_EQ(std::system(("rm -rf '" + config + "/" + other + "'").c_str()), 0);
    }
}

// A folder of the installation swapped for a link to the user's folder while the
// removal runs: nothing the link leads to goes, whenever the swap falls.
TEST(UninstallRemoval, AFolderSwappedForALinkWhileTheRemovalRunsIsNeverFollowed) {
    kelo_test::TestHome home;
    const std::string h = home.Home();
    const std::string folder = h + "/.local/opt/Tarnel";
    const std::string outside = h + "/Documents/box";
    // The shipped pictures of one folder, which the list may name.
    std::vector<std::string> pictures;
    // "skin/box/" is 9 characters long. An entry has to be longer than that, which leaves out the
    // folder itself, and must not end in "/", which leaves out folders inside it; substr(9) then
    // turns "skin/box/a.png" into "a.png".
    for (const std::wstring& entry : uninstall::PayloadEntries())
        if (entry.compare(0, 9, L"skin/box/") == 0 && entry.size() > 9 && entry.back() != L'/')
            pictures.push_back(win::PathToUtf8(entry.substr(9)));
    // Each picture is one more deletion that a swap can fall beside; with too few of them the test
    // would show little.
    ASSERT_GE(pictures.size(), 5u);
    std::vector<std::string> installed = {"kelo", "uninstall", "skin/", "skin/box/"};
    for (const std::string& p : pictures) installed.push_back("skin/box/" + p);
    // Where the swap falls is up to the scheduler, so the race is run many times, and no further
    // once a check has failed.
    for (int round = 0; round < 60 && !testing::Test::HasFailure(); ++round) {
        LayOut(folder, installed);
        std::vector<std::wstring> lines = Wide(installed);
        lines.insert(lines.begin(), L"./");
        ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), lines));
        kelo_test::MakeDirs(outside);
        // The outside folder holds files of the same names, so a deletion that went through the
        // link would hit one of them.
        for (const std::string& p : pictures) Make(outside + "/" + p);
        std::atomic<bool> stop{false};
        // Moves the real folder aside, puts a link to the user's folder in its place, takes the
        // link off and moves the folder back, over and over until stop is set.
        std::thread swapper([&] {
            const std::string box = folder + "/skin/box", real = folder + "/skin/box.real";
            while (!stop) {
                // Fails once the removal has taken the folder; the thread then just keeps trying
                // until it is told to stop.
                if (::rename(box.c_str(), real.c_str()) != 0) continue;
                ::symlink(outside.c_str(), box.c_str());
                ::unlink(box.c_str());
                ::rename(real.c_str(), box.c_str());
            }
        });
        // The result isn't checked, since it depends on the moment of the swap. What counts is the
        // outside folder.
        uninstall::RemoveProgramFolder(win::ToWindowsPath(folder + "/uninstall"));
        stop = true;
        // The thread uses folder, outside and stop by reference and would disturb the next round's
        // layout, so it has to end first.
        swapper.join();
        for (const std::string& p : pictures) EXPECT_TRUE(Exists(outside + "/" + p)) << round << " " << p;
    }
}

// A program folder the system does not let go: the outcome names what stayed
// and why, and nothing of it is taken for the user's.
TEST(UninstallRemoval, AReadOnlyProgramFolderIsReportedAsStayedWithItsReason) {
    kelo_test::TestHome home;
    const std::string folder = home.Home() + "/.local/opt/Tarnel";
    const std::vector<std::string> installed = {"kelo", "uninstall", "default.zq", "data/", "data/kelolocal.sqlite"};
    kelo_test::MakeDirs(folder);
    const bool root = ::geteuid() == 0;
    // The superuser writes in any folder: a read-only file system stands for one.
    if (root && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no read-only folder can be made here: " << std::strerror(errno);
    // Written one by one and not with LayOut, which would delete the folder first; that can't be
    // done to a mount point.
    for (const std::string& name : installed) {
        if (name.back() == '/') kelo_test::MakeDirs(folder + "/" + name);
        else Make(folder + "/" + name);
    }
    std::vector<std::wstring> lines = Wide(installed);
    lines.insert(lines.begin(), L"./");
    ASSERT_TRUE(WriteInstallManifest(win::ToWindowsPath(folder), lines));
    // The write protection comes last, after the files and the manifest are in place.
    if (root) {
        ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        // Deleting a file needs write permission on the folder that holds it, so the recursive
        // change covers data/ as well.
        ASSERT_EQ(std::system(("chmod -R a-w '" + folder + "'").c_str()), 0);
    }

    const uninstall::RemovalOutcome outcome = uninstall::RemoveInstallation(win::ToWindowsPath(folder + "/uninstall"));
    // Undone right after the removal, since nothing below the folder can be deleted until then.
    if (root) {
        ::umount2(folder.c_str(), MNT_DETACH);
    } else {
        EXPECT_EQ(std::system(("chmod -R u+w '" + folder + "'").c_str()), 0);
    }

    // The folder is recognised as the installation but isn't removed, and kept stays empty because
    // that list is for the user's files.
    EXPECT_TRUE(outcome.installation);
    EXPECT_FALSE(outcome.removed);
    EXPECT_TRUE(outcome.kept.empty());
    // The manifest file is reported with the rest although it has no line of its own, while the
    // "./" line has no entry here.
    EXPECT_EQ(outcome.stayed, Wide({"data/", "data/kelolocal.sqlite", "default.zq", "install.manifest", "kelo",
                                    "uninstall"}));
    // A read-only file system answers EROFS, missing write permission EACCES. The text shown must
    // tell them apart: the first speaks of read-only, the second of permission.
    EXPECT_EQ(outcome.error, root ? EROFS : EACCES);
    EXPECT_NE(uninstall::RemovalFailureText(outcome.error).find(root ? L"只读" : L"权限"), std::wstring::npos);
}

// Two installations carry links and an autostart value of the same names.
TEST(UninstallRemoval, LinksAndTheAutostartValueGoOnlyWithTheInstallationTheyLeadInto) {
    kelo_test::TestHome home;
    const std::string first = home.Home() + "/.local/opt/Tarnel";
    const std::string second = home.Home() + "/apps2/Tarnel";
    // Both folders are named "Tarnel" and differ only in where they lie, so a comparison by folder
    // name would mix them up.
    for (const std::string& f : {first, second}) LayOut(f, {"kelo", "uninstall"});
    // The last argument asks for the folder to be created when it is missing, so the links can be
    // saved there at once.
    auto special = [](int csidl) {
        wchar_t path[win::MAX_PATH] = {};
        win::SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE);
        return std::wstring(path);
    };
    const std::wstring menu = special(win::CSIDL_COMMON_PROGRAMS) + L"\\柯洛";
    win::CreateDirectoryW(menu.c_str(), nullptr);
    // Each link is paired with the program it starts; the last one leads to the uninstaller, the
    // others to kelo.
    const std::vector<std::pair<std::wstring, const wchar_t*>> links = {
        {special(win::CSIDL_DESKTOPDIRECTORY) + L"\\柯洛.lnk", L"kelo"},
        {special(win::CSIDL_COMMON_PROGRAMS) + L"\\柯洛.lnk", L"kelo"},
        {menu + L"\\柯洛.lnk", L"kelo"},
        {menu + L"\\卸载柯洛.lnk", L"uninstall"}};
    // The link names are the same for both installations, so a call for one folder replaces the
    // links laid for the other.
    auto layLinks = [&](const std::string& folder) {
        for (const auto& [link, program] : links) {
            win::ShellLink shellLink;
            shellLink.SetPath((win::ToWindowsPath(folder) + L"\\" + program).c_str());
            ASSERT_EQ(shellLink.Save(link.c_str()), win::S_OK);
        }
        ASSERT_TRUE(SetAutoStartPath(win::ToWindowsPath(folder + "/kelo")));
    };
    // Opens the key anew on each call and asks for the value without fetching it; the result tells
    // only whether it is there.
    auto autostartValue = [] {
        CRegistryKey run(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
        return run.ReadValue(0, L"kelo", nullptr);
    };
    // The second installation's entries outlive the removal of the first.
    layLinks(second);
    // Takes the installation's folder, unlike RemoveProgramFolder, which takes the uninstaller's
    // path.
    uninstall::RemoveLinks(win::ToWindowsPath(first));
    RemoveAutoStartOf(win::ToWindowsPath(first));
    for (const auto& link : links) EXPECT_TRUE(Exists(win::ShellLinkFile(link.first))) << win::PathToUtf8(link.first);
    EXPECT_TRUE(autostartValue());
    // While its programs are there they stay; once they are gone its own
    // removal takes them, and the menu folder left empty.
    uninstall::RemoveLinks(win::ToWindowsPath(second));
    RemoveAutoStartOf(win::ToWindowsPath(second));
    for (const auto& link : links) EXPECT_TRUE(Exists(win::ShellLinkFile(link.first))) << win::PathToUtf8(link.first);
    EXPECT_TRUE(autostartValue());
    // Stands for the removal of the program folder, which has to come before the links can go.
    ASSERT_EQ(std::system(("rm -rf '" + second + "'").c_str()), 0);
    uninstall::RemoveLinks(win::ToWindowsPath(second));
    RemoveAutoStartOf(win::ToWindowsPath(second));
    for (const auto& link : links) EXPECT_FALSE(Exists(win::ShellLinkFile(link.first))) << win::PathToUtf8(link.first);
    // With both of its links gone the menu folder is empty, and so it goes as well.
    EXPECT_FALSE(Exists(win::ToLinuxPath(menu)));
    EXPECT_FALSE(autostartValue());
    // A menu folder that holds something else stays with it.
    win::CreateDirectoryW(menu.c_str(), nullptr);
    layLinks(first);
    // Not a link, so it must both stay itself and hold the menu folder in place.
    Make(win::ToLinuxPath(menu) + "/notes.txt");
    // The links now lead into the first folder, and they go only once its programs are missing.
    ASSERT_EQ(std::system(("rm -rf '" + first + "'").c_str()), 0);
    uninstall::RemoveLinks(win::ToWindowsPath(first));
    EXPECT_TRUE(Exists(win::ToLinuxPath(menu) + "/notes.txt"));
    EXPECT_FALSE(Exists(win::ShellLinkFile(menu + L"\\柯洛.lnk")));
}

// A folder goes only when nothing is left in it. Once the autostart value is out, the registry
// file can go and then the folder around it, unless notes.txt holds it; a value still set keeps
// the registry file and both folders.
TEST(UninstallRemoval, KelosOwnKeysAndAnEmptyAutostartFolderGoAndAFolderHoldingMoreStays) {
    kelo_test::TestHome home;
    const std::string own = home.ConfigHome() + "/kelo";
    const std::string autostart = home.ConfigHome() + "/autostart";
    const struct {
        const char* what;
        bool otherValue;        // another installation's autostart value is left
        const char* ownExtra;   // something else in kelo's folder
        const char* autoExtra;  // another program's autostart entry
    } cases[] = {
        {"nothing else", false, nullptr, nullptr},
        {"another program's autostart entry", false, nullptr, "other.desktop"},
        {"something else in kelo's folder", false, "notes.txt", nullptr},
        {"another installation's value", true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + own + "' '" + autostart + "'").c_str()), 0);
        // Makes everything the removal is to clear away: the registry file, its folder and the
        // autostart folder. The two checks below confirm it, as their absence later would
        // otherwise prove nothing.
        ASSERT_TRUE(SetAutoStartPath(L"C:\\apps2\\Tarnel\\kelo"));
        ASSERT_TRUE(Exists(own + "/registry"));
        ASSERT_TRUE(Exists(autostart));
        // Takes the value out the normal way and leaves the rest to RemoveOwnKeys. In the last row
        // it stays, pointing at another installation.
        if (!c.otherValue) RemoveAutoStart();
        if (c.ownExtra) Make(own + "/" + c.ownExtra);
        if (c.autoExtra) Make(autostart + "/" + c.autoExtra);
        uninstall::RemoveOwnKeys();
        EXPECT_EQ(Exists(own + "/registry"), c.otherValue);
        // The extra names are pointers, so one that is set counts as true here.
        EXPECT_EQ(Exists(own), c.otherValue || c.ownExtra);
        EXPECT_EQ(Exists(autostart), c.otherValue || c.autoExtra);
        if (c.ownExtra) {
            EXPECT_TRUE(Exists(own + "/" + c.ownExtra));
        }
        if (c.autoExtra) {
            EXPECT_TRUE(Exists(autostart + "/" + c.autoExtra));
        }
    }
}

}  // namespace
