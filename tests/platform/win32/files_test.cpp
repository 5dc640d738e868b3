/*
 * Checks the Win32 and CRT file calls against real files on a Linux file system, from the mapping
 * of paths up to searches and open handles. A test usually builds a TestHome, whose drive letters
 * stand for Linux folders, then acts through one side and looks at the result from the other: a
 * file written by a Win32 call is read back by its Linux path, and the reverse. Reading finds
 * names without regard to case, while creating, moving and deleting take the exact name, and many
 * cases turn on that difference. The drive table, the module name override and the current folder
 * belong to the whole process, so the order of setting, using and restoring them matters. Error
 * codes are read straight after the call that failed, before another call can replace them.
 */
#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <algorithm>
#include <cstring>
#include <future>
#include <iterator>
#include <set>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/file_read.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/handles.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"
#include "tests/support/test_home.h"

using namespace win;
using kelo_test::FileExists;
using kelo_test::MakeDirs;
using kelo_test::ReadFileBytes;
using kelo_test::TestHome;
using kelo_test::WriteFileBytes;

TEST(PathMapping, DrivesBackslashesCaseAndDots) {
    TestHome home;
    std::string c = home.DriveC();
    std::string d = home.AddDrive(L'D', DRIVE_REMOVABLE);
    // The names on disk mix upper and lower case, so input in all lower or all upper case shows
    // that the result takes its spelling from the disk.
    MakeDirs(c + "/Users/Kelo/AppData");
    WriteFileBytes(c + "/Users/Kelo/AppData/Default.ZQ", "x");
    struct Case {
        std::wstring win;
        std::string linux;
    } cases[] = {
        {L"C:\\", c + "/"},
        {L"c:\\users\\kelo\\appdata\\default.zq", c + "/Users/Kelo/AppData/Default.ZQ"},
        {L"C:/USERS/KELO/APPDATA/DEFAULT.ZQ", c + "/Users/Kelo/AppData/Default.ZQ"},
        {L"c:\\users\\kelo\\.\\x\\..\\appdata\\default.zq", c + "/Users/Kelo/AppData/Default.ZQ"},
        // Components after the first missing one keep the case they were given.
        {L"c:\\users\\kelo\\New\\Sub\\f.txt", c + "/Users/Kelo/New/Sub/f.txt"},
        {L"c:\\users\\kelo\\appdata\\", c + "/Users/Kelo/AppData/"},
        {L"\\users\\kelo", c + "/Users/Kelo"},
        {L"d:\\a\\b", d + "/a/b"},
        {L"c:\\..\\..\\users", c + "/Users"},
        {L"E:\\x", ""},  // no such drive
    };
    for (const Case& k : cases) EXPECT_EQ(ToLinuxPath(k.win), k.linux) << PathToUtf8(k.win);
    // A Linux path is taken as it is (and still resolved without regard to case).
    EXPECT_EQ(ToLinuxPath(PathFromUtf8(c + "/users/kelo")), c + "/Users/Kelo");

    EXPECT_EQ(ToWindowsPath(c + "/Users/Kelo"), L"C:\\Users\\Kelo");
    // A drive's own folder gets the closing backslash of a root, while a folder below a drive gets
    // none.
    EXPECT_EQ(ToWindowsPath(d), L"D:\\");
    EXPECT_EQ(ToWindowsPath(d + "/x/y"), L"D:\\x\\y");
    EXPECT_EQ(ToWindowsPath("/elsewhere/x"), L"/elsewhere/x");  // outside every drive
    EXPECT_EQ(ToLinuxPath(ToWindowsPath(c + "/Users/Kelo/AppData")), c + "/Users/Kelo/AppData");
}

TEST(PathMapping, PathsAreShownAsLinuxPathsWithTheHomeAsATildeAndReadBack) {
    TestHome home;
    const std::string c = home.DriveC();
    MakeDirs(home.Home() + "/.local/opt/Tarnel");
    MakeDirs(c + "/srv/Apps");
    // The field back is what PathFromShown makes of the shown text, not always the path given at
    // the start: c:\HOME\.LOCAL\opt is shown as ~/.local/opt and comes back as C:\home\.local\opt.
    // The homework case shows that the home is matched by whole components, as a bare prefix test
    // would turn it into a tilde and the rest of the name.
    struct Case {
        std::wstring path, shown, back;
    } cases[] = {
        {L"C:\\home\\.local\\opt\\Tarnel", L"~/.local/opt/Tarnel", L"C:\\home\\.local\\opt\\Tarnel"},
        // Found without regard to case, shown as it is on disk.
        {L"c:\\HOME\\.LOCAL\\opt", L"~/.local/opt", L"C:\\home\\.local\\opt"},
        {L"C:\\home", L"~", L"C:\\home"},
        {L"C:\\home\\.local/opt\\new", L"~/.local/opt/new", L"C:\\home\\.local\\opt\\new"},
        // Outside the home: the absolute path.
        {L"C:\\srv\\apps", PathFromUtf8(c + "/srv/Apps"), L"C:\\srv\\Apps"},
        {L"C:\\homework", PathFromUtf8(c + "/homework"), L"C:\\homework"},
        // A drive that maps to nothing stays as it is.
        {L"E:\\x", L"E:\\x", L"E:\\x"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ShownPath(k.path), k.shown) << PathToUtf8(k.path);
        EXPECT_EQ(PathFromShown(ShownPath(k.path)), k.back) << PathToUtf8(k.path);
    }
    // Typed by a person: the home, an absolute path, or the program's own form.
    EXPECT_EQ(PathFromShown(L"~/.local/opt"), L"C:\\home\\.local\\opt");
    // The closing slash is dropped and the case comes from the disk, so srv/apps/ gives
    // C:\srv\Apps.
    EXPECT_EQ(PathFromShown(PathFromUtf8(c + "/srv/apps/")), L"C:\\srv\\Apps");
    EXPECT_EQ(PathFromShown(L"D:\\games"), L"D:\\games");
    // A tilde stands for the home only alone or before a slash; here it is the first letter of a
    // name, and the text comes back unchanged.
    EXPECT_EQ(PathFromShown(L"~x"), L"~x");
    EXPECT_EQ(ShownPath(L""), L"");
}

// On Linux a backslash is a letter of a name: a folder typed with one is that
// folder, and so is every path the program builds below it.
TEST(PathMapping, ABackslashTypedInALinuxPathIsALetterOfTheName) {
    TestHome home;
    // The doubled backslash is C++ escaping: this makes one folder, whose name holds a single
    // backslash, and not a folder slash inside back.
    MakeDirs(home.Home() + "/pick/back\\slash");
    const std::wstring typed[] = {L"~/pick/back\\slash", PathFromUtf8(home.Home() + "/pick/back\\slash")};
    for (const std::wstring& text : typed) {
        const std::wstring folder = PathFromShown(text);
        EXPECT_EQ(ToLinuxPath(folder), home.Home() + "/pick/back\\slash") << PathToUtf8(text);
        // The string now holds two kinds of backslash: the one in the folder's name must stay a
        // letter, while those appended here must separate. PathFromShown therefore has to return a
        // form in which the two can still be told apart.
        EXPECT_EQ(ToLinuxPathExact(folder + L"\\Tarnel\\kelo"), home.Home() + "/pick/back\\slash/Tarnel/kelo");
        EXPECT_EQ(ShownPath(folder), L"~/pick/back\\slash");
        EXPECT_EQ(_waccess_s(folder.c_str(), 0), 0);
    }
    // Without that folder, the one its backslash would have made is not taken instead.
    MakeDirs(home.Home() + "/pick/other/slash");
    EXPECT_NE(_waccess_s(PathFromShown(L"~/pick/other\\slash").c_str(), 0), 0);
    // The program's own form still separates at a backslash.
    EXPECT_EQ(ToLinuxPath(L"C:\\home\\pick"), home.Home() + "/pick");
}

// The path of a real file that the system gives back (the program's own file,
// the current folder) keeps a backslash of a Linux name as a letter of it, so
// that the files the program finds beside itself are its own.
TEST(PathMapping, TheProgramsOwnPathInAFolderWithABackslashLeadsBackToIt) {
    TestHome home;
    // A second tree, pick/back/slash/Tarnel, is made below as a decoy without any files in it. If
    // the backslash were taken for a separator, the paths would lead there and default.zq would
    // not be found.
    const std::string folder = home.Home() + "/pick/back\\slash/Tarnel";
    MakeDirs(folder + "/skin");
    WriteFileBytes(folder + "/default.zq", "x");
    MakeDirs(home.Home() + "/pick/back/slash/Tarnel");
    // Its own folder as kelo builds it: what is before the last separator.
    const auto besideItself = [](const std::wstring& self, const std::wstring& name) {
        // From a path ending in \Tarnel\kelo this keeps everything up to Tarnel and adds the name
        // after a new separator, so it relies on real separators coming back as backslashes.
        return self.substr(0, self.find_last_of(L'\\')) + L"\\" + name;
    };
    // Only the GetModuleFileNameW call needs the override. Its answer is kept in self, so the
    // checks further down work after the override has been replaced.
    SetModuleFileNameOverride(PathFromUtf8(folder + "/kelo"));
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    SetModuleFileNameOverride(L"");
    EXPECT_EQ(ToLinuxPath(self), folder + "/kelo");
    EXPECT_EQ(ToLinuxPathExact(besideItself(self, L"default.zq")), folder + "/default.zq");
    EXPECT_EQ(ToLinuxPath(besideItself(self, L"skin\\zq_wnd_bk.png")), folder + "/skin/zq_wnd_bk.png");
    EXPECT_EQ(_waccess_s(besideItself(self, L"default.zq").c_str(), 0), 0);
    EXPECT_EQ(ShownPath(self), L"~/pick/back\\slash/Tarnel/kelo");

    char was[PATH_MAX];
    // The starting folder must be known before chdir, since the way back at the end depends on it.
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    wchar_t current[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(ToLinuxPath(current), folder);
    // The returned text is fed back in, and getcwd then asks the system itself, so a mapping that
    // is wrong in the same way in both directions would still show.
    EXPECT_TRUE(SetCurrentDirectoryW(current));
    char now[PATH_MAX];
    EXPECT_EQ(std::string(getcwd(now, sizeof now) ? now : ""), folder);
    ASSERT_EQ(chdir(was), 0);
    EXPECT_GT(n, 0u);
}

TEST(PathMapping, DefaultTableHasCAtRoot) {
    // This test is about the built-in table, so it sets up no TestHome and keeps the current table
    // to put back at the end. The checks between are EXPECTs, which do not leave the test, so the
    // restore is reached even when one fails.
    std::vector<DriveInfo> saved = GetDriveTable();
    ResetDriveTable();
    EXPECT_EQ(ToLinuxPath(L"C:\\tmp"), "/tmp");
    EXPECT_EQ(ToWindowsPath("/usr/bin"), L"C:\\usr\\bin");
    SetDriveTable(saved);
}

TEST(Drives, LogicalDrivesAndTypesComeFromTheTable) {
    TestHome home;
    home.AddDrive(L'D', DRIVE_FIXED);
    home.AddDrive(L'A', DRIVE_REMOVABLE);
    wchar_t buf[100];
    DWORD n = GetLogicalDriveStringsW(100, buf);
    // Each of the three roots takes four characters, three letters and a NUL, which makes 12; the
    // NUL that closes the whole list is not counted. The roots come in order of their letters,
    // although D was added before A.
    ASSERT_EQ(n, 12u);
    // The length 13 is given because the text holds NULs, and a string built from the bare literal
    // would end after the first root.
    EXPECT_EQ(std::wstring(buf, n + 1), std::wstring(L"A:\\\0C:\\\0D:\\\0\0", 13));
    // The size asked for includes the closing NUL, so it is 12 + 1, one more than the count
    // returned on success.
    EXPECT_EQ(GetLogicalDriveStringsW(5, buf), 13u);  // too small: the size needed
    EXPECT_EQ(GetDriveTypeW(L"D:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(L"a:\\"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeW(L"Q:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_FIXED);
    // The bit number is the distance of the letter from A: A, C and D set bits 0, 2 and 3, which
    // gives 1 + 4 + 8 = 13.
    EXPECT_EQ(GetLogicalDrives(), (1u << 0) | (1u << 2) | (1u << 3));
}

TEST(SpecialFolders, MapToTheXdgFoldersOfTheHome) {
    TestHome home;
    wchar_t buf[MAX_PATH];
    struct Case {
        int csidl;
        std::string linux;
    } cases[] = {
        {CSIDL_APPDATA, home.ConfigHome()},
        {CSIDL_LOCAL_APPDATA, home.DataHome()},
        {CSIDL_DESKTOP, home.Home() + "/Desktop"},
        {CSIDL_PROGRAMS, home.DataHome() + "/applications"},
        {CSIDL_STARTUP, home.ConfigHome() + "/autostart"},
    };
    for (const Case& k : cases) {
        // TRUE asks for the folder to be created, which is why it must exist on disk at the end of
        // each round.
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buf, k.csidl, TRUE)) << k.csidl;
        std::wstring w(buf);
        EXPECT_EQ(w.substr(0, 3), L"C:\\");
        EXPECT_NE(w.back(), L'\\');
        // The program lower-cases whole paths; they must still reach the folder.
        EXPECT_EQ(ToLinuxPath(FoldCase(w)), ToLinuxPath(w));
        EXPECT_EQ(ToLinuxPath(w), k.linux);
        EXPECT_TRUE(FileExists(k.linux));
    }
    // Without create, a missing folder is still named and not made.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buf, CSIDL_FAVORITES, FALSE));
    EXPECT_EQ(ToLinuxPath(buf), home.Home() + "/Favorites");
    EXPECT_FALSE(FileExists(home.Home() + "/Favorites"));
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, buf, 0x7777, FALSE));
}

// The desktop is the folder the user's folder settings name (a translated name
// on most desktops); an odd, missing or unreadable setting gives ~/Desktop.
TEST(SpecialFolders, TheDesktopIsTheOneTheUsersFolderSettingsName) {
    TestHome home;
    const std::string dirs = home.ConfigHome() + "/user-dirs.dirs";
    // These folders have to exist before the cases run, because a setting that names a missing
    // folder falls back to the standard one.
    MakeDirs(home.Home() + "/\xe6\xa1\x8c\xe9\x9d\xa2");  // 桌面
    MakeDirs(home.Home() + "/My \"Desk\"");
    MakeDirs(home.root() + "/elsewhere");
    const std::string standard = home.Home() + "/Desktop";
    // The value is read as a quoted shell string: in the second case the escaped quotes become
    // plain quotes and the closing slash is dropped, which leaves My "Desk". Spaces before the key
    // are accepted, and so is an absolute path outside the home, but a relative path is not.
    const struct {
        std::string file;
        std::string desktop;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/\xe6\xa1\x8c\xe9\x9d\xa2\"\n",
         home.Home() + "/\xe6\xa1\x8c\xe9\x9d\xa2"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"/\"\n", home.Home() + "/My \"Desk\""},
        {"  XDG_DESKTOP_DIR=\"" + home.root() + "/elsewhere\"\n", home.root() + "/elsewhere"},
        {"XDG_DESKTOP_DIR=\"$HOME/gone\"\n", standard},      // a folder that is not there
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", standard},          // the home itself: no desktop folder
        {"XDG_DESKTOP_DIR=$HOME/\xe6\xa1\x8c\xe9\x9d\xa2\n", standard},  // no quotes
        {"XDG_DESKTOP_DIR=\"relative\"\n", standard},
        {"", standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The file is rewritten in each round within one process, so the lookup has to read it
        // again every time; a remembered answer would give the folder of the round before.
        ASSERT_TRUE(WriteFileBytes(dirs, c.file));
        EXPECT_EQ(SpecialFolderLinuxPath(CSIDL_DESKTOP), c.desktop);
        EXPECT_EQ(SpecialFolderLinuxPath(CSIDL_DESKTOPDIRECTORY), c.desktop);
    }
    ASSERT_EQ(unlink(dirs.c_str()), 0);
    EXPECT_EQ(SpecialFolderLinuxPath(CSIDL_DESKTOP), standard);
    // A named pipe in the file's place is not waited on.
    ASSERT_EQ(mkfifo(dirs.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so an ordinary open would hang the test.
    EXPECT_EQ(SpecialFolderLinuxPath(CSIDL_DESKTOP), standard);
    EXPECT_EQ(SpecialFolderLinuxPath(CSIDL_PROFILE), home.Home());
}

TEST(CrtFiles, OpenModesAccessAndReadOnly) {
    TestHome home;
    std::wstring f = L"c:\\Data.txt";
    FILE* fp = nullptr;
    // The CRT call returns the error code itself and leaves the file pointer null, so both are
    // checked.
    EXPECT_EQ(_wfopen_s(&fp, f.c_str(), L"rb"), ENOENT);
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(_waccess_s(f.c_str(), 0), ENOENT);
    // Append mode creates a missing file and adds to an existing one, so this open and the next
    // together leave "onetwo".
    ASSERT_EQ(_wfopen_s(&fp, f.c_str(), L"ab+"), 0);  // creates the file
    fputs("one", fp);
    fclose(fp);
    ASSERT_EQ(_wfopen_s(&fp, f.c_str(), L"a+"), 0);
    fputs("two", fp);
    fclose(fp);
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/Data.txt"), "onetwo");
    // Reading finds the file under another case; writing makes the name it is given.
    ASSERT_EQ(_wfopen_s(&fp, L"C:\\DATA.TXT", L"rb"), 0);
    fclose(fp);
    ASSERT_EQ(_wfopen_s(&fp, L"C:\\DATA.TXT", L"a+"), 0);
    fputs("other", fp);
    fclose(fp);
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/Data.txt"), "onetwo");
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/DATA.TXT"), "other");
    // Data.txt and DATA.TXT now lie side by side. Deleting takes the exact name, so only the
    // second goes.
    ASSERT_TRUE(DeleteFileW(L"C:\\DATA.TXT"));
    EXPECT_TRUE(FileExists(home.DriveC() + "/Data.txt"));
    // A write mode empties the existing file at once: nothing is written here, and the six bytes
    // are gone.
    ASSERT_EQ(_wfopen_s(&fp, f.c_str(), L"wb+"), 0);
    fclose(fp);
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/Data.txt"), "");
    // A mode must begin with r, w or a; this one is refused as an invalid argument before the file
    // matters.
    EXPECT_EQ(_wfopen_s(&fp, f.c_str(), L"q"), EINVAL);
    EXPECT_EQ(_wfopen_s(&fp, L"c:\\", L"rb"), EACCES);

    // Read-only: readable, not writable, not deletable, even when running as root.
    ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY));
    // The second argument asks for a right: 0 for mere existence, 2 for writing, 4 for reading.
    EXPECT_EQ(_waccess_s(f.c_str(), 0), 0);
    // For root the kernel does not apply the write bits of a file, so a plain attempt to open
    // would succeed; the refusal has to come from a check of the attribute itself.
    EXPECT_EQ(_waccess_s(f.c_str(), 2), EACCES);
    EXPECT_EQ(_waccess_s(f.c_str(), 4), 0);
    EXPECT_EQ(_wfopen_s(&fp, f.c_str(), L"ab+"), EACCES);
    ASSERT_EQ(_wfopen_s(&fp, f.c_str(), L"rb"), 0);
    fclose(fp);
    EXPECT_EQ(GetFileAttributesW(f.c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileW(f.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(f.c_str()));
    EXPECT_FALSE(DeleteFileW(f.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing file in an existing folder and a missing folder give different codes, so the
    // failure has to be traced to the component that is absent.
    EXPECT_FALSE(DeleteFileW(L"c:\\nowhere\\x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A named pipe put at a file's name is refused at once by every open mode and
// by a copy, instead of holding the caller until some writer comes; a device
// still opens.
TEST(CrtFiles, ANamedPipeIsRefusedWithoutWaiting) {
    TestHome home;
    const std::string pipe = home.DriveC() + "/pipe.zq";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The opens run on another thread so that one that blocks is noticed after 20 seconds instead
    // of stopping the whole test run.
    std::future<std::vector<int>> opening = std::async(std::launch::async, [] {
        std::vector<int> results;
        for (const wchar_t* mode : {L"rb", L"ab+", L"wb+", L"wb"}) {
            FILE* fp = nullptr;
            results.push_back(_wfopen_s(&fp, L"c:\\pipe.zq", mode));
            if (fp) fclose(fp);
        }
        // The copy answers with a boolean, which is turned into 0 for success and -1 for refusal
        // to fit in the list of error codes.
        results.push_back(CopyFileW(L"c:\\pipe.zq", L"c:\\copy.zq", FALSE) ? 0 : -1);
        return results;
    });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "an open waits on the pipe";
        // Lets the waiting open go, so that the test ends.
        for (int i = 0; i < 8 && opening.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready; ++i) {
            // On Linux, opening a pipe for both reading and writing does not wait, and it gives a
            // blocked reader or writer its other end. The next of the five calls may then block in
            // turn, so this is repeated up to 8 times, half a second apart.
            const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
    }
    EXPECT_EQ(opening.get(), (std::vector<int>{EACCES, EACCES, EACCES, EACCES, -1}));
    EXPECT_FALSE(FileExists(home.DriveC() + "/copy.zq"));
    FILE* fp = nullptr;
    ASSERT_EQ(_wfopen_s(&fp, L"/dev/null", L"rb"), 0);
    fclose(fp);
}

TEST(CrtFiles, FoldersOneLevelAtATime) {
    TestHome home;
    // Only the last component is made. With a missing, nothing is created and the error is that of
    // a missing path.
    EXPECT_EQ(_wmkdir(L"c:\\a\\b"), -1);
    EXPECT_EQ(errno, ENOENT);
    // The closing backslash is accepted and adds nothing to the name: the next call, without it,
    // finds the folder already there.
    EXPECT_EQ(_wmkdir(L"c:\\Tarnel\\"), 0);
    EXPECT_EQ(_wmkdir(L"c:\\Tarnel"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_wmkdir(L"c:\\Tarnel\\log"), 0);
    EXPECT_TRUE(FileExists(home.DriveC() + "/Tarnel/log"));
    EXPECT_FALSE(CreateDirectoryW(L"c:\\Tarnel", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(L"c:\\x\\y", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Reading looks past case; making, moving and removing take the exact name
    // only, so they never reach a folder of something else spelled otherwise.
    EXPECT_EQ(GetFileAttributesW(L"c:\\tarnel") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(RemoveDirectoryW(L"c:\\tarnel\\LOG"));
    EXPECT_FALSE(DeleteFileW(L"c:\\TARNEL\\log"));
    EXPECT_FALSE(MoveFileW(L"c:\\TARNEL\\log", L"c:\\Tarnel\\log2"));
    EXPECT_TRUE(FileExists(home.DriveC() + "/Tarnel/log"));
    EXPECT_EQ(_wmkdir(L"c:\\TARNEL"), 0);
    EXPECT_EQ(_wmkdir(L"c:\\tarnel\\log"), -1);  // below the new folder, not in Tarnel
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(FileExists(home.DriveC() + "/TARNEL"));
    // TARNEL has to be gone before the current folder is set below; while it exists, that exact
    // name would win over Tarnel.
    ASSERT_TRUE(RemoveDirectoryW(L"c:\\TARNEL"));
    EXPECT_FALSE(RemoveDirectoryW(L"c:\\Tarnel"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(RemoveDirectoryW(L"c:\\Tarnel\\log"));
    EXPECT_TRUE(FileExists(home.DriveC() + "/Tarnel"));

    wchar_t cwd[MAX_PATH];
    // No folder has this exact spelling any more, so the search without regard to case reaches
    // Tarnel, and the current folder is then reported as it is spelled on disk.
    ASSERT_TRUE(SetCurrentDirectoryW(L"c:\\TARNEL"));
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
    EXPECT_EQ(std::wstring(cwd), L"C:\\Tarnel");
    FILE* fp = nullptr;
    ASSERT_EQ(_wfopen_s(&fp, L"rel.txt", L"wb"), 0);  // relative to the current folder
    fclose(fp);
    EXPECT_TRUE(FileExists(home.DriveC() + "/Tarnel/rel.txt"));
    EXPECT_FALSE(SetCurrentDirectoryW(L"c:\\missing"));
}

TEST(CrtFiles, CopyMoveAndTimes) {
    TestHome home;
    std::string c = home.DriveC();
    // The length 9 counts the leading zero byte, the byte 1 and the seven letters. Without it the
    // string would be empty, and a copy that treats the data as text would go unnoticed.
    WriteFileBytes(c + "/src.bin", std::string("\0\x01payload", 9));
    // TRUE means that an existing target is an error. The target is new here, so the copy
    // succeeds, and the same flag makes the next copy fail.
    EXPECT_TRUE(CopyFileW(L"c:\\SRC.bin", L"c:\\dst.bin", TRUE));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), std::string("\0\x01payload", 9));
    EXPECT_FALSE(CopyFileW(L"c:\\src.bin", L"c:\\dst.bin", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    WriteFileBytes(c + "/src.bin", "new");
    EXPECT_TRUE(CopyFileW(L"c:\\src.bin", L"c:\\dst.bin", FALSE));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), "new");
    EXPECT_FALSE(CopyFileW(L"c:\\none.bin", L"c:\\dst2.bin", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A copy whose source is missing must not leave an empty target behind, so the source has to
    // be opened first or the target removed.
    EXPECT_FALSE(FileExists(c + "/dst2.bin"));

    // A move never replaces a file unless MOVEFILE_REPLACE_EXISTING is given, and it reports an
    // existing target with another code than the copy does.
    EXPECT_FALSE(MoveFileW(L"c:\\src.bin", L"c:\\dst.bin"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileW(L"c:\\src.bin", L"c:\\moved.bin"));
    EXPECT_FALSE(FileExists(c + "/src.bin"));
    EXPECT_TRUE(MoveFileExW(L"c:\\moved.bin", L"c:\\dst.bin", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), "new");

    FILETIME write = FileTimeFromUnix(1425719101);
    ASSERT_TRUE(SetFileTimesW(L"c:\\dst.bin", nullptr, &write));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(L"c:\\DST.BIN", GetFileExInfoStandard, &data));
    EXPECT_EQ(UnixFromFileTime(data.ftLastWriteTime), 1425719101);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    // A plain file without special attributes is reported as ARCHIVE, so a comparison with NORMAL
    // would fail.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // 1970-01-01 is 116444736000000000 units of 100 ns after 1601-01-01.
    FILETIME epoch = FileTimeFromUnix(0);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    EXPECT_EQ((static_cast<std::uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
}

// Names whose bytes are no UTF-8 (an archive's or another system's) are listed,
// drawn as a desktop shows them, and lead back to their own bytes; a UTF-8 name
// beside them stays as it is.
TEST(Find, NamesThatAreNoUtf8AreListedAndLeadToTheirOwnFile) {
    TestHome home;
    const std::string c = home.DriveC();
    MakeDirs(c + "/apps");
    // Each byte that is not part of valid UTF-8 becomes the lone surrogate 0xDC00 plus the byte:
    // E9 turns into DCE9, from which the byte can be won back. For drawing, each of these becomes
    // U+FFFD, the bytes EF BF BD. The third name spells a surrogate in UTF-8 form, which is not
    // valid, so its three bytes are kept one by one. In the second name the good pair C3 A9 is
    // decoded and only the stray C3 is escaped.
    const struct {
        std::string bytes;
        std::wstring name;
        std::string drawn;
    } files[] = {
        {"zqlatin\xe9.desktop", L"zqlatin\xdce9.desktop", "zqlatin\xef\xbf\xbd.desktop"},
        {"zq\xc3\xa9t\xc3.txt", L"zq\x00e9t\xdcc3.txt", "zq\xc3\xa9t\xef\xbf\xbd.txt"},
        {"zq\xed\xa0\x80", L"zq\xdced\xdca0\xdc80", "zq\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"zq\xe6\x9f\xaf.txt", L"zq\x67ef.txt", "zq\xe6\x9f\xaf.txt"},
    };
    // Each file holds the bytes of its own name, so reading it back further down proves that the
    // path led to this file and not to a neighbour.
    for (const auto& f : files) WriteFileBytes(c + "/apps/" + f.bytes, f.bytes);
    std::vector<std::wstring> listed;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(L"c:\\apps\\zq*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The first match comes with the opening call, so it is stored before the next one is asked
    // for.
    do listed.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    EXPECT_EQ(listed.size(), std::size(files));
    for (const auto& f : files) {
        SCOPED_TRACE(f.drawn);
        EXPECT_NE(std::find(listed.begin(), listed.end(), f.name), listed.end()) << "not listed";
        EXPECT_EQ(ToDrawnUtf8(f.name), f.drawn);
        const std::wstring path = L"c:\\apps\\" + f.name;
        EXPECT_EQ(ToLinuxPath(path), c + "/apps/" + f.bytes);
        std::string read;
        EXPECT_EQ(ReadRegularFile(path.c_str(), 1024, read), FileReadStatus::Ok);
        EXPECT_EQ(read, f.bytes);
    }
}

TEST(Find, WildcardsCaseAndOrder) {
    TestHome home;
    std::string c = home.DriveC();
    MakeDirs(c + "/Dir/Sub");
    WriteFileBytes(c + "/Dir/b.TXT", "12");
    WriteFileBytes(c + "/Dir/a.txt", "1");
    WriteFileBytes(c + "/Dir/c.log", "");
    WriteFileBytes(c + "/Dir/noext", "");

    // Runs a whole search and returns the names in the order the search gives them, without
    // sorting, so that the order can be checked too. A failed start gives an empty list and has no
    // handle to close.
    auto names = [](const std::wstring& spec) {
        std::vector<std::wstring> out;
        _wfinddata64i32_t fd;
        intptr_t h = _wfindfirst64i32(spec.c_str(), &fd);
        if (h == -1) return out;
        do out.push_back(fd.name);
        while (_wfindnext64i32(h, &fd) == 0);
        _findclose(h);
        return out;
    };
    using V = std::vector<std::wstring>;
    // The order ignores case: Sub comes after noext, while by byte value its capital S would come
    // first.
    EXPECT_EQ(names(L"c:\\dir\\*"), (V{L".", L"..", L"a.txt", L"b.TXT", L"c.log", L"noext", L"Sub"}));
    // By the old DOS rule *.* matches every name, including noext, which has no dot.
    EXPECT_EQ(names(L"c:\\dir\\*.*"), names(L"c:\\dir\\*"));
    EXPECT_EQ(names(L"C:\\DIR\\*.txt"), (V{L"a.txt", L"b.TXT"}));
    EXPECT_EQ(names(L"c:\\dir\\?.log"), (V{L"c.log"}));
    // A pattern without wildcards finds the one entry and returns its spelling on disk, which
    // makes it a way to learn the true name.
    EXPECT_EQ(names(L"c:\\dir\\sub"), (V{L"Sub"}));
    EXPECT_TRUE(names(L"c:\\dir\\*.none").empty());
    EXPECT_TRUE(names(L"c:\\missing\\*").empty());

    _wfinddata64i32_t fd;
    intptr_t h = _wfindfirst64i32(L"c:\\dir\\s*", &fd);
    ASSERT_NE(h, -1);
    EXPECT_EQ(fd.attrib & _A_SUBDIR, _A_SUBDIR);
    // Only Sub begins with s, so the second step is already the end of the search.
    EXPECT_EQ(_wfindnext64i32(h, &fd), -1);
    EXPECT_EQ(_findclose(h), 0);
    // The first close gives up the handle, so the second has to be recognised as an error and not
    // touch released data.
    EXPECT_EQ(_findclose(h), -1);

    WIN32_FIND_DATAW wd;
    HANDLE fh = FindFirstFileW(L"c:\\dir\\B.txt", &wd);
    ASSERT_NE(fh, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(wd.cFileName), L"b.TXT");
    EXPECT_EQ(wd.nFileSizeLow, 2u);
    EXPECT_FALSE(FindNextFileW(fh, &wd));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(fh));
    EXPECT_EQ(FindFirstFileW(L"c:\\dir\\zzz", &wd), INVALID_HANDLE_VALUE);
    // The folder exists and only the match is missing; the next case has no folder at all and so
    // reports the path instead.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(L"c:\\nodir\\*", &wd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A drive's root lists no "." or "..".
    for (const std::wstring& n : names(L"c:\\*")) EXPECT_NE(n, L".");

    // A link to a folder carries both marks, that of a folder and that of a reparse point, so a
    // caller can enter it or choose to skip it.
    symlink((c + "/Dir").c_str(), (c + "/Link").c_str());
    h = _wfindfirst64i32(L"c:\\link", &fd);
    ASSERT_NE(h, -1);
    EXPECT_EQ(fd.attrib & (FILE_ATTRIBUTE_REPARSE_POINT | _A_SUBDIR), FILE_ATTRIBUTE_REPARSE_POINT | _A_SUBDIR);
    _findclose(h);

    EXPECT_TRUE(MatchWildcard(L"*fire*", L"MozillaFirefox"));
    // A question mark stands for exactly one character here, and ac has none between its two
    // letters.
    EXPECT_FALSE(MatchWildcard(L"a?c", L"ac"));
    EXPECT_TRUE(MatchWildcard(L"*.*", L"noext"));
}

TEST(FileHandles, CreateWriteReadTimesAndReadOnly) {
    TestHome home;
    std::string c = home.DriveC();
    HANDLE h = CreateFileW(L"c:\\Out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Last error means something even after success here: creating a new file clears it, while
    // replacing an existing one, further down, sets ERROR_ALREADY_EXISTS along with a valid
    // handle.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    FILETIME t = FileTimeFromUnix(1425719101);
    // The time is set after the write, as a later write would move it again, and closing the
    // handle must leave it alone, which is checked below by path.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle must be refused by a lookup rather than used, as its descriptor number may
    // already belong to another file.
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ReadFileBytes(c + "/Out.bin"), "abc");
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(L"c:\\out.bin", GetFileExInfoStandard, &data));
    EXPECT_EQ(UnixFromFileTime(data.ftLastWriteTime), 1425719101);

    h = CreateFileW(L"c:\\OUT.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD read = 0;
    // The buffer has room for 8 bytes and the file holds 3: a short read is a success, and the
    // count tells how much came.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), "abc");
    // At the end of the file the call still succeeds, so a reading loop has to stop on a count of
    // 0 and not on failure.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(read, 0u);  // end of file
    CloseHandle(h);

    // Replacing a read-only file is refused until the attribute is cleared.
    ASSERT_TRUE(SetFileAttributesW(L"c:\\out.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CreateFileW(L"c:\\Out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesW(L"c:\\out.bin", FILE_ATTRIBUTE_NORMAL));
    h = CreateFileW(L"c:\\Out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);
    // Nothing was written through the second handle, so the empty file shows that CREATE_ALWAYS
    // dropped the old content when it opened.
    EXPECT_EQ(ReadFileBytes(c + "/Out.bin"), "");

    EXPECT_EQ(CreateFileW(L"c:\\none.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileW(L"c:\\no\\x.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // CREATE_NEW insists on a new file and fails with ERROR_FILE_EXISTS, unlike CREATE_ALWAYS,
    // which opens the same file and only notes that it was there.
    EXPECT_EQ(CreateFileW(L"c:\\Out.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}
