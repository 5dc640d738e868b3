// Unpacking archives into temporary folders: folders and files below an absolute
// target, read-only files replaced, entries that would leave the target refused,
// the retries of a file that does not appear, and the whole unpacking thread with
// the real payload in a home of its own.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <minizip/zip.h>

#include "core/key_value_file.h"
#include "core/log.h"
#include "installer/install_context.h"
#include "installer/unpack.h"
#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// An archive as the build tool writes it: folder entries (names ending in "/")
// with the attributes 0x90, files with 0x20; modes, when given, are the Unix
// modes stored in the high half, entry by entry.
std::string MakeZip(const Entries& entries, const std::vector<unsigned>& modes = {}) {
    // The archive exists as a file only during this call; its bytes are read before the folder is
    // removed.
    kelo_test::TempDir dir;
    const std::string path = dir.Sub("a.zip");
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    size_t index = 0;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        const bool folder = !name.empty() && name.back() == '/';
        info.external_fa = folder ? 0x90 : 0x20;
        // The high 16 bits hold the Unix mode, the low ones the DOS attributes: 0100777 for a file
        // gives 0x81FF0020. Entries beyond the end of the list keep mode 0.
        if (index < modes.size()) info.external_fa |= static_cast<uLong>(modes[index]) << 16;
        ++index;
        // Names go in unchecked, which lets tests build entries that point outside the target.
        // Folders are stored, files deflated.
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, folder ? 0 : Z_DEFLATED, 6);
        if (!bytes.empty()) zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory; read any earlier, the file would not be a complete
    // archive.
    zipClose(zip, nullptr);
    return kelo_test::ReadFileBytes(path);
}

class UnpackTest : public testing::Test {
protected:
    void SetUp() override {
        // The lowest threshold, so that lines of every level reach the file the tests read.
        SetLogThreshold(LOG_LEVEL_DEBUG);
        SetLogPath(logDir.Win("install.log"));
    }
    void TearDown() override {
        // Checks set by tests refer to their local variables, so they must not outlive the test.
        // The log is closed before its path is cleared and before its folder is deleted with the
        // members.
        SetExtractedFileCheck(nullptr);
        CloseLogFile();
        SetLogPath(L"");
        SetLogThreshold(LOG_LEVEL_INFO);
    }
    std::vector<std::string> LogLines() {
        // Closing brings everything written so far to the disk. Logging can go on afterwards, so a
        // test may call this several times and compare the number of lines.
        CloseLogFile();
        std::vector<std::string> lines;
        const std::string text = kelo_test::ReadFileBytes(logDir.Sub("install.log"));
        size_t start = 0;
        // Lines end in CR LF; a last piece without that ending is not returned.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // First, so that the folders below are made and shown wherever temporary
    // folders are, also below the home folder the tests were started in.
    kelo_test::TestHome home;
    kelo_test::TempDir logDir;
    kelo_test::TempDir target;
};

TEST_F(UnpackTest, FoldersAndFilesLandBelowTheAbsoluteTargetWhateverTheCurrentDirectory) {
    const std::string zip = MakeZip({{"Tarnel/", ""}, {"Tarnel/kelo", "program"}, {"Tarnel/skin/img/a.png", "png"},
                                     {"Tarnel/data/", ""}, {"Tarnel/data/kelolocal.sqlite", "db"}});
    kelo_test::TempDir elsewhere;
    wchar_t before[win::MAX_PATH] = {};
    ASSERT_TRUE(win::SetCurrentDirectoryW(elsewhere.Win().c_str()));
    // Read back after the change rather than taken from the folder's name, so both texts compared
    // below come from the same call.
    win::GetCurrentDirectoryW(win::MAX_PATH, before);

    EXPECT_EQ(UnzipResourceToFolder(zip.data(), target.Win("inst"), zip.size()), UNZIP_OK);

    wchar_t after[win::MAX_PATH] = {};
    win::GetCurrentDirectoryW(win::MAX_PATH, after);
    EXPECT_EQ(std::wstring(before), std::wstring(after));
    EXPECT_EQ(kelo_test::ReadFileBytes(target.Sub("inst/Tarnel/kelo")), "program");
    EXPECT_EQ(kelo_test::ReadFileBytes(target.Sub("inst/Tarnel/skin/img/a.png")), "png");
    EXPECT_EQ(kelo_test::ReadFileBytes(target.Sub("inst/Tarnel/data/kelolocal.sqlite")), "db");
    // Had the entries been resolved against the current directory, the program folder would appear
    // here.
    EXPECT_FALSE(kelo_test::FileExists(elsewhere.Sub("Tarnel")));
    bool logged = false;
    for (const std::string& line : LogLines()) logged |= line.find(" [INFO ] ") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(UnpackTest, AReadOnlyFileAtTheTargetIsReplaced) {
    kelo_test::MakeDirs(target.Sub("Tarnel"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(target.Sub("Tarnel/default.zq"), "old"));
    // Mode 0444 has no write bit even for the owner, so an ordinary user could not simply open the
    // old file for writing.
    ASSERT_EQ(::chmod(target.Sub("Tarnel/default.zq").c_str(), 0444), 0);
    const std::string zip = MakeZip({{"Tarnel/default.zq", "new"}});
    EXPECT_EQ(UnzipResourceToFolder(zip.data(), target.Win(), zip.size()), UNZIP_OK);
    EXPECT_EQ(kelo_test::ReadFileBytes(target.Sub("Tarnel/default.zq")), "new");
}

TEST_F(UnpackTest, AnEntryThatWouldLeaveTheTargetIsRefused) {
    // Climbing out with either separator, rooted names and drive names, including one with no
    // separator after the colon. The second name goes down one folder and up two, so it ends
    // outside although it starts inside.
    const char* const unsafe[] = {"../evil.txt", "Tarnel/../../evil.txt", "Tarnel\\..\\..\\evil.txt", "/evil.txt",
                                  "\\evil.txt", "C:\\evil.txt", "C:evil.txt"};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        const std::string zip = MakeZip({{name, "x"}});
        // The target is two folders deep so that an escape by one level would land in "in", still
        // within the temporary folder, where the check below can see it.
        EXPECT_EQ(UnzipResourceToFolder(zip.data(), target.Win("in/side"), zip.size()), UNZIP_UNSAFE_ENTRY);
        EXPECT_FALSE(kelo_test::FileExists(target.Sub("evil.txt")));
        EXPECT_FALSE(kelo_test::FileExists(target.Sub("in/evil.txt")));
        EXPECT_FALSE(kelo_test::FileExists("/evil.txt"));
    }
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" [ERROR] "), std::string::npos);
    // Names that only look alike stay allowed.
    for (const wchar_t* fine : {L"Tarnel/..a", L"Tarnel/a..", L"Tarnel/.../x"}) EXPECT_TRUE(IsSafeEntryName(fine));
}

TEST_F(UnpackTest, AFileThatDoesNotAppearIsRetriedAndOneStillMissingAfterTheLastTryFailsTheRun) {
    const struct {
        const char* what;
        // With 2, the first two looks fail and give a warning each, and the third succeeds. With
        // 1000 the tries run out first: ten warnings, then an error.
        int looksMissing;  // how many looks at ghost.txt find nothing
        std::vector<std::string> tags;
        int result;
    } cases[] = {
        {"there on the third look", 2, {" [WARN ] ", " [WARN ] ", " [INFO ] "}, UNZIP_OK},
        {"never there", 1000,
         {" [WARN ] ", " [WARN ] ", " [WARN ] ", " [WARN ] ", " [WARN ] ", " [WARN ] ", " [WARN ] ", " [WARN ] ",
          " [WARN ] ", " [WARN ] ", " [ERROR] ", " [WARN ] ", " [INFO ] "},
         UNZIP_CANNOT_CREATE},
    };
    const std::string zip = MakeZip({{"Tarnel/ghost.txt", "x"}, {"Tarnel/next.txt", "y"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kelo_test::TempDir into;
        int looks = 0;
        SetExtractedFileCheck([&](const std::wstring& path) {
            // Other files are reported as there at once. Only a path with "ghost" gets as far as
            // the counter: for 2 missing looks, 1 > 2 and 2 > 2 are false and 3 > 2 is true.
            return path.find(L"ghost") == std::wstring::npos || ++looks > c.looksMissing;
        });
        // Both cases write to the same log, so only lines added after this point belong to the
        // current one.
        const size_t before = LogLines().size();
        EXPECT_EQ(UnzipResourceToFolder(zip.data(), into.Win(), zip.size()), c.result);
        std::vector<std::string> tags;
        const std::vector<std::string> lines = LogLines();
        // The level tag is the nine characters after the first nineteen of a line, for example "
        // [WARN ] " with both its spaces.
        for (size_t i = before; i < lines.size(); ++i)
            if (lines[i].find("ghost") != std::string::npos) tags.push_back(lines[i].substr(19, 9));
        EXPECT_EQ(tags, c.tags);
        // A failure ends the archive there.
        EXPECT_EQ(kelo_test::FileExists(into.Sub("Tarnel/next.txt")), c.result == UNZIP_OK);
    }
}

// Where the central directory's second header is damaged.
std::string WithBrokenSecondHeader(std::string zip) {
    // This signature starts each header of the central directory. The local headers in front of
    // the files use a different one, so the first match is already in the directory.
    const std::string signature("PK\x01\x02", 4);
    const size_t first = zip.find(signature);
    const size_t second = first == std::string::npos ? first : zip.find(signature, first + 4);
    // Changing the third byte makes the second header unrecognisable while the first stays whole.
    // An archive with fewer than two headers comes back unchanged.
    if (second != std::string::npos) zip[second + 2] = 'X';
    return zip;
}

TEST_F(UnpackTest, AnArchiveWhoseListBreaksOffIsAFailureNotASuccess) {
    const std::string zip = WithBrokenSecondHeader(
        MakeZip({{"Tarnel/kelo", "program"}, {"Tarnel/uninstall", "remover"}, {"Tarnel/default.zq", "settings"}}));
    // The list is read as the work goes on: the first file is already on disk when the break is
    // met, and the third entry is never reached.
    EXPECT_EQ(UnzipResourceToFolder(zip.data(), target.Win(), zip.size()), UNZIP_CORRUPT);
    EXPECT_EQ(kelo_test::ReadFileBytes(target.Sub("Tarnel/kelo")), "program");
    EXPECT_FALSE(kelo_test::FileExists(target.Sub("Tarnel/default.zq")));
}

TEST_F(UnpackTest, AFolderNotRootedOnADriveUnpacksNothing) {
    const std::string zip = MakeZip({{"Tarnel/a.txt", "x"}});
    // Also one that is there below the current directory.
    kelo_test::MakeDirs(target.Sub("relapps"));
    // From here the relative names would lead to a folder that does exist, so a refusal cannot be
    // explained by a missing folder.
    ASSERT_TRUE(win::SetCurrentDirectoryW(target.Win().c_str()));
    // "C:relapps" names a drive but has no separator after it, which makes it relative to that
    // drive's current directory.
    for (const wchar_t* folder : {L"relative\\folder", L"relapps", L"./relapps", L"C:relapps"}) {
        SCOPED_TRACE(win::PathToUtf8(folder));
        EXPECT_FALSE(EnsureDirectory(folder));
        EXPECT_EQ(UnzipResourceToFolder(zip.data(), folder, zip.size()), UNZIP_NOT_STARTED);
    }
    EXPECT_FALSE(kelo_test::FileExists(target.Sub("relapps/Tarnel")));
    // Rooted means starting with a separator of either kind, or with a drive followed by one.
    for (const wchar_t* rooted : {L"C:\\", L"C:/apps", L"\\apps", L"/srv/apps"}) EXPECT_TRUE(IsRootedFolder(rooted));
    EXPECT_EQ(UnzipResourceToFolder(nullptr, target.Win(), 10), UNZIP_NOT_STARTED);
    EXPECT_EQ(UnzipResourceToFolder(zip.data(), L"", zip.size()), UNZIP_NOT_STARTED);
    // A damaged archive fails instead of reporting success.
    std::string broken = zip;
    // XOR with 0x55 is sure to change a byte. Offset 40 falls in the first entry's name, which
    // takes up bytes 30 to 41 after the fixed part of the local header.
    broken[broken.size() / 2] ^= 0x55;
    broken[40] ^= 0x55;
    EXPECT_NE(UnzipResourceToFolder(broken.data(), target.Win(), broken.size()), UNZIP_OK);
}

bool IsLink(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and describe what it leads to. A path
    // that does not exist is no link.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST_F(UnpackTest, ALinkInTheWayIsReplacedAndALinkedFolderIsRefusedNeverWrittenThrough) {
    kelo_test::TempDir outside;
    ASSERT_TRUE(kelo_test::WriteFileBytes(outside.Sub("bashrc"), "the user's own"));
    const std::string zip = MakeZip({{"Tarnel/", ""}, {"Tarnel/skin/", ""}, {"Tarnel/kelo.png", "png"},
                                     {"Tarnel/skin/a.png", "a"}});
    const struct {
        const char* link;    // below the target
        // An empty name stands for the outside folder itself, so the last two cases link a folder
        // and the first links a file.
        const char* to;      // below outside
        int result;
    } cases[] = {
        {"Tarnel/kelo.png", "bashrc", UNZIP_OK},
        {"Tarnel", "", UNZIP_LINKED_FOLDER},
        {"Tarnel/skin", "", UNZIP_LINKED_FOLDER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        kelo_test::TempDir target;
        const std::string link = target.Sub(c.link);
        // Makes only the parent. The last component must stay free, or the symlink call would
        // fail.
        kelo_test::MakeDirs(link.substr(0, link.find_last_of('/')));
        ASSERT_EQ(::symlink(outside.Sub(c.to).c_str(), link.c_str()), 0);
        // Receives the reason for a refusal in words, beside the result code.
        UnpackRecord record;
        EXPECT_EQ(UnzipResourceToFolder(zip.data(), target.Win(), zip.size(), &record), c.result);
        // Had a link been followed, the user's file would be overwritten or new files would turn
        // up in the outside folder.
        EXPECT_EQ(kelo_test::ReadFileBytes(outside.Sub("bashrc")), "the user's own");
        EXPECT_FALSE(kelo_test::FileExists(outside.Sub("kelo.png")));
        EXPECT_FALSE(kelo_test::FileExists(outside.Sub("a.png")));
        EXPECT_FALSE(kelo_test::FileExists(outside.Sub("skin")));
        if (c.result == UNZIP_OK) {
            // The link itself is swapped for a regular file with the archive's bytes; what it
            // pointed at is left alone.
            EXPECT_FALSE(IsLink(link));
            EXPECT_EQ(kelo_test::ReadFileBytes(link), "png");
            EXPECT_TRUE(record.refusal.empty());
        } else {
            EXPECT_TRUE(IsLink(link));
            // Shown to the user as the Linux path of the linked folder.
            EXPECT_NE(record.refusal.find(win::PathFromUtf8(link)), std::wstring::npos)
                << std::string(record.refusal.begin(), record.refusal.end());
        }
    }
}

TEST_F(UnpackTest, AFileGetsNoMoreThanItsEntrysModeLessTheUmaskAndLinkEntriesAreRefused) {
    // Removes write for the group and everything for others: 0777 becomes 0750 and 0666 becomes
    // 0640. An entry with mode 0 also ends at 0640. The old mask is put back before any fatal
    // assertion can leave the test.
    const mode_t before = ::umask(027);
    const std::string zip = MakeZip({{"Tarnel/kelo", "program"}, {"Tarnel/open.txt", "o"}, {"Tarnel/plain.txt", "p"}},
                                    {0100777, 0100666, 0});
    EXPECT_EQ(UnzipResourceToFolder(zip.data(), target.Win(), zip.size()), UNZIP_OK);
    // The type bits 0120000 mark a symbolic link, whose content would be its target. Such an entry
    // must be refused, not made as a link or a file.
    const std::string linkZip = MakeZip({{"Tarnel/evil", "/home/someone/.bashrc"}}, {0120777});
    EXPECT_EQ(UnzipResourceToFolder(linkZip.data(), target.Win(), linkZip.size()), UNZIP_UNSAFE_ENTRY);
    ::umask(before);
    const struct {
        const char* name;
        unsigned mode;
    } expected[] = {{"Tarnel/kelo", 0750}, {"Tarnel/open.txt", 0640}, {"Tarnel/plain.txt", 0640}};
    for (const auto& e : expected) {
        struct stat st {};
        ASSERT_EQ(::stat(target.Sub(e.name).c_str(), &st), 0) << e.name;
        EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
    }
    struct stat st {};
    // With lstat even a link that leads nowhere would count as present.
    EXPECT_NE(::lstat(target.Sub("Tarnel/evil").c_str(), &st), 0);
}

class InstallThreadTest : public UnpackTest {
protected:
    win::ScopedManualClock clock;
    void SetUp() override {
        // The base class sets up the log; hiding its SetUp without this call would leave LogLines
        // with nothing to read.
        UnpackTest::SetUp();
        // The waits in the installing code move this clock on, so they cost no real time.
        clock->SetAutoAdvance(true);
    }
};

TEST_F(InstallThreadTest, AUserWithADatabaseKeepsItAndGetsNewDefaults) {
    const std::string user = home.ConfigHome() + "/Tarnel";
    kelo_test::MakeDirs(user + "/data");
    // The database is what marks an existing user: with it there, the user's files stay and the
    // sample plugin is not unpacked, but the defaults are still renewed.
    ASSERT_TRUE(kelo_test::WriteFileBytes(user + "/data/kelolocal.sqlite", "mine"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(user + "/zestUser.zq", "users"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(user + "/default.zq", "old defaults"));
    kelo_test::MakeDirs(home.DriveC() + "/apps");

    InstallContext context;
    context.installFolder = L"C:\\apps";
    context.unpackState = UnpackState::Running;
    // Called as a plain function, so the work is finished when it returns and no thread has to be
    // waited for.
    InstallThreadProc(&context);

    EXPECT_EQ(context.unpackState, UnpackState::Succeeded) << std::string(context.unpackFailure.begin(), context.unpackFailure.end());
    EXPECT_EQ(kelo_test::ReadFileBytes(user + "/data/kelolocal.sqlite"), "mine");
    EXPECT_EQ(kelo_test::ReadFileBytes(user + "/zestUser.zq"), "users");
    EXPECT_FALSE(kelo_test::FileExists(user + "/plugin/sample.sou"));
    const std::string defaults = kelo_test::ReadFileBytes(home.DriveC() + "/apps/Tarnel/default.zq");
    // The old defaults were 12 bytes long, so more than 100 shows that the file comes from the
    // payload.
    EXPECT_GT(defaults.size(), 100u);
    EXPECT_EQ(kelo_test::ReadFileBytes(user + "/default.zq"), defaults);
    struct stat st {};
    ASSERT_EQ(::stat((home.DriveC() + "/apps/Tarnel/kelo").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// The options menu's autostart choice is what the installed kelo reads: the
// installation's settings, the per-user copy and the user's own settings say it.
TEST_F(InstallThreadTest, TheAutostartChoiceBecomesTheInstalledSettingsAutoStart) {
    kelo_test::MakeDirs(home.DriveC() + "/apps");
    const std::wstring own = win::PathFromUtf8(home.ConfigHome() + "/Tarnel/user/default.zq");
    for (const bool choice : {false, true}) {
        SCOPED_TRACE(choice);
        kelo_test::MakeDirs(home.ConfigHome() + "/Tarnel/user");
        {
            CKeyValueFile mine;
            // Starts as the opposite of the choice, so the value read back at the end can only
            // come from the installation.
            mine.Set(L"AUTO_START", choice ? L"false" : L"true");
            // An unrelated setting of the user's, which has to survive the change of the other
            // one.
            mine.Set(L"BOX_TRANSPARENT", L"77");
            ASSERT_TRUE(mine.Save(own));
        }
        InstallContext context;
        context.installFolder = L"C:\\apps";
        context.autostart = choice;
        InstallThreadProc(&context);
        ASSERT_EQ(context.unpackState, UnpackState::Succeeded);
        for (const std::string& file : {home.DriveC() + "/apps/Tarnel/default.zq", home.ConfigHome() + "/Tarnel/default.zq"}) {
            CKeyValueFile settings(win::PathFromUtf8(file), true);
            EXPECT_EQ(settings.Get(L"AUTO_START"), choice ? L"true" : L"false") << file;
            EXPECT_GT(settings.Entries().size(), 10u) << file;  // the rest of the defaults stay
        }
        CKeyValueFile mine(own, true);
        EXPECT_EQ(mine.Get(L"AUTO_START"), choice ? L"true" : L"false");
        EXPECT_EQ(mine.Get(L"BOX_TRANSPARENT"), L"77");
    }
}

std::vector<std::string> ManifestLines(const std::string& programFolder) {
    std::vector<std::string> lines;
    const std::string text = kelo_test::ReadFileBytes(programFolder + "/install.manifest");
    // A last line without a newline is dropped, so a list that breaks off never yields half a
    // name.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(InstallThreadTest, TheManifestNamesWhatTheInstallMadeAndNothingOfTheUsers) {
    const std::string program = home.DriveC() + "/apps/Tarnel";
    const std::string documents = home.DriveC() + "/Documents/Tarnel";
    kelo_test::MakeDirs(home.DriveC() + "/apps");
    kelo_test::MakeDirs(documents + "/data");
    ASSERT_TRUE(kelo_test::WriteFileBytes(documents + "/mythesis.txt", "years of work"));
    // The first folder is empty before the install; the second already holds a program folder with
    // a user's file in it.
    for (const wchar_t* folder : {L"C:\\apps", L"C:\\Documents"}) {
        InstallContext context;
        context.installFolder = folder;
        InstallThreadProc(&context);
        EXPECT_EQ(context.unpackState, UnpackState::Succeeded) << win::PathToUtf8(context.unpackFailure);
    }
    const std::vector<std::string> made = ManifestLines(program);
    // Folders end in a slash, and "./" is the program folder itself. They are listed only if the
    // install made them.
    for (const char* line : {"./", "kelo", "kelo-box", "uninstall", "default.zq", "data/", "data/kelolocal.sqlite", "skin/"})
        EXPECT_TRUE(Has(made, line)) << line;
    EXPECT_FALSE(Has(made, "install.manifest"));
    // Into a folder that was there: the folder and its data folder were not made.
    const std::vector<std::string> merged = ManifestLines(documents);
    EXPECT_TRUE(Has(merged, "kelo"));
    EXPECT_TRUE(Has(merged, "data/kelolocal.sqlite"));
    for (const char* line : {"./", "data/", "mythesis.txt"}) EXPECT_FALSE(Has(merged, line)) << line;
    EXPECT_EQ(kelo_test::ReadFileBytes(documents + "/mythesis.txt"), "years of work");
    // An install again keeps what the first one made on the list, and nothing
    // that was added to it: only names the installer ships.
    ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/kelo", "old"));
    ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/mine.txt", "mine"));
    {
        std::string list = kelo_test::ReadFileBytes(program + "/install.manifest");
        // Each line is either a name the installer does not ship or an odd spelling: climbing,
        // absolute, with a drive, or a shipped file written with a doubled slash. None may be
        // carried over into the new list.
        for (const char* planted : {"../../../Documents/thesis.txt", "docs/notes.txt", "mine.txt", "skin/../../x",
                                    "..\\..\\x", "C:\\x", "/etc/x", "data//kelolocal.sqlite"})
            list += std::string(planted) + "\n";
        ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/install.manifest", list));
    }
    InstallContext again;
    again.installFolder = L"C:\\apps";
    InstallThreadProc(&again);
    // A failed install writes no list, so the planted one would stand: the
    // reason of the failure says more than the lists that differ.
    ASSERT_EQ(again.unpackState, UnpackState::Succeeded) << win::PathToUtf8(again.unpackFailure);
    // Compares the order as well as the names: the second list must equal the first line by line.
    EXPECT_EQ(ManifestLines(program), made);
    EXPECT_NE(kelo_test::ReadFileBytes(program + "/kelo"), "old");
}

TEST_F(InstallThreadTest, AnEarlierInstallationWithoutAListIsTakenOverOnlyWhenItHoldsNothingElse) {
    const struct {
        bool userFile;
        bool unreadableList;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& [userFile, unreadableList] : cases) {
        SCOPED_TRACE(std::to_string(userFile) + std::to_string(unreadableList));
        const std::string program = home.DriveC() + "/apps/Tarnel";
        // Each case starts from an empty place, or the list written by the case before would be
        // found.
        ASSERT_EQ(std::system(("rm -rf '" + home.DriveC() + "/apps'").c_str()), 0);
        kelo_test::MakeDirs(program + "/data");
        for (const char* f : {"/kelo", "/uninstall", "/default.zq", "/data/kelolocal.sqlite"})
            ASSERT_TRUE(kelo_test::WriteFileBytes(program + f, "older"));
        if (userFile) {
            ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/data/mine.txt", "mine"));
        }
        if (unreadableList) {
            // A list that breaks off inside a name and has no final newline; it is treated like no
            // list at all.
            ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/install.manifest", "kelo\nunins"));
        }
        InstallContext context;
        context.installFolder = L"C:\\apps";
        InstallThreadProc(&context);
        const std::vector<std::string> lines = ManifestLines(program);
        // The user's file lies in data, so neither data nor the program folder above it may be
        // listed. Without that file both are taken over, also when the old list was unreadable.
        EXPECT_EQ(Has(lines, "./"), !userFile);
        EXPECT_EQ(Has(lines, "data/"), !userFile);
        EXPECT_TRUE(Has(lines, "kelo"));
        EXPECT_FALSE(Has(lines, "data/mine.txt"));
    }
}

TEST_F(InstallThreadTest, ALinkedProgramFolderIsRefusedWithTheReasonForTheFinishBar) {
    kelo_test::TempDir elsewhere;
    kelo_test::MakeDirs(home.DriveC() + "/apps");
    ASSERT_EQ(::symlink(elsewhere.Sub("").c_str(), (home.DriveC() + "/apps/Tarnel").c_str()), 0);
    InstallContext context;
    context.installFolder = L"C:\\apps";
    InstallThreadProc(&context);
    EXPECT_EQ(context.unpackState, UnpackState::Failed);
    // The reason has to contain the Chinese word for a link, and the linked folder's path.
    EXPECT_NE(context.unpackFailure.find(L"链接"), std::wstring::npos);
    EXPECT_NE(context.unpackFailure.find(win::PathFromUtf8(home.DriveC() + "/apps/Tarnel")), std::wstring::npos);
    EXPECT_EQ(context.unpackFailure.find(L"C:\\"), std::wstring::npos);  // a Linux path, as the user knows it
    bool logged = false;
    for (const std::string& line : LogLines()) logged |= line.find(" [ERROR] ") != std::string::npos;
    EXPECT_TRUE(logged);
    // The refusal must come before the first file is written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Sub("")));
}

TEST_F(InstallThreadTest, AProgramFolderThatCannotBeMadeIsAFailureWithItsLogLine) {
    kelo_test::MakeDirs(home.DriveC() + "/apps");
    // A regular file with the folder's name, so the folder cannot be created.
    ASSERT_TRUE(kelo_test::WriteFileBytes(home.DriveC() + "/apps/Tarnel", "a file in the way"));
    InstallContext context;
    context.installFolder = L"C:\\apps";
    InstallThreadProc(&context);
    EXPECT_EQ(context.unpackState, UnpackState::Failed);
    EXPECT_FALSE(context.unpackFailure.empty());
    // The per-user files are still in place.
    EXPECT_TRUE(kelo_test::FileExists(home.ConfigHome() + "/Tarnel/data/kelolocal.sqlite"));
}

// A small file system stands for a full disk: the program archive is far larger.
TEST_F(InstallThreadTest, AnInstallThatFillsTheDiskTakesBackWhatItUnpackedAndSaysTheDiskIsFull) {
    const std::string apps = home.DriveC() + "/apps";
    kelo_test::MakeDirs(apps);
    // Where none can be mounted, the system's answer is given at the write of the
    // first large file instead.
    const bool mounted = ::mount("tmpfs", apps.c_str(), "tmpfs", 0, "size=4m") == 0;
    // A destructor does the clean-up because a fatal assertion returns from the test early.
    // Without it the mount would stay and the home could not be removed. The lazy unmount also
    // works while something still has a file open there.
    struct Unmount {
        std::string at;
        bool mounted;
        ~Unmount() {
            if (mounted) ::umount2(at.c_str(), MNT_DETACH);
            SetExtractedWriteCheck(nullptr);
        }
    } unmount{apps, mounted};
    if (!mounted) {
        SetExtractedWriteCheck([](const std::wstring& path) -> win::DWORD {
            // Only a path that ends in "kelo" fails: the program itself does, "kelo.png" and
            // "kelo-box" do not. Returning 0 lets the write go on.
            return path.size() > 4 && path.compare(path.size() - 4, 4, L"kelo") == 0 ? win::ERROR_DISK_FULL : 0;
        });
    }
    const std::string program = apps + "/Tarnel";
    const struct {
        const char* what;
        bool earlier;  // an earlier installation is there
    } cases[] = {{"a first install", false}, {"an install over an earlier one", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the program folder and not its parent, which may be a mount point.
        ASSERT_EQ(std::system(("rm -rf '" + program + "'").c_str()), 0);
        std::string earlierList;
        if (c.earlier) {
            kelo_test::MakeDirs(program + "/data");
            for (const char* f : {"/uninstall", "/default.zq", "/data/kelolocal.sqlite"})
                ASSERT_TRUE(kelo_test::WriteFileBytes(program + f, "older"));
            ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/mythesis.txt", "mine"));
            // The list names kelo although no such file is put there, so the text must come back
            // as it was and not be rebuilt from the folder.
            earlierList = "./\nkelo\nuninstall\ndefault.zq\ndata/\ndata/kelolocal.sqlite\n";
            ASSERT_TRUE(kelo_test::WriteFileBytes(program + "/install.manifest", earlierList));
        }
        InstallContext context;
        context.installFolder = L"C:\\apps";
        InstallThreadProc(&context);
        EXPECT_EQ(context.unpackState, UnpackState::Failed);
        EXPECT_NE(context.unpackFailure.find(L"磁盘空间不足"), std::wstring::npos);
        if (!c.earlier) {
            // On a first install the folder was made by this run, so it has to go along with its
            // contents.
            EXPECT_FALSE(kelo_test::FileExists(program));
            continue;
        }
        // The earlier installation and its list, as they were; nothing of this run.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::recursive_directory_iterator(program))
            left.push_back(std::filesystem::relative(e.path(), program).string());
        // A directory is walked in no particular order, so the names are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"data", "data/kelolocal.sqlite", "default.zq", "install.manifest",
                                                  "mythesis.txt", "uninstall"}));
        EXPECT_EQ(kelo_test::ReadFileBytes(program + "/install.manifest"), earlierList);
        EXPECT_EQ(kelo_test::ReadFileBytes(program + "/mythesis.txt"), "mine");
    }
}

}  // namespace

namespace {

// A folder the system lets nothing be written to or removed from until the end
// of the scope: mounted read-only over itself (the superuser writes in any
// folder), or without write rights.
class ReadOnlyFolder {
public:
    bool Make(const std::string& folder) {
        folder_ = folder;
        // Permission bits do not hold back the superuser, so a read-only mount is needed there;
        // for others taking the write bits away is enough.
        if (::geteuid() == 0) {
            // It takes two steps: a new bind mount ignores the read-only flag, which is applied
            // only by the remount. The result of the first step is kept by itself, so the
            // destructor unmounts even when the second fails.
            mounted_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
            return mounted_ && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        }
        return std::system(("chmod -R a-w '" + folder + "'").c_str()) == 0;
    }
    ~ReadOnlyFolder() {
        // Undoes whichever way was used, so that the home's files can be deleted. An object on
        // which Make was never called has no folder name and does nothing.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        else if (!folder_.empty() && ::geteuid() != 0) std::system(("chmod -R u+w '" + folder_ + "'").c_str());
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace

TEST_F(InstallThreadTest, AReadOnlyTargetFolderSaysWhyNothingCouldBeUnpacked) {
    const std::string apps = home.DriveC() + "/apps";
    kelo_test::MakeDirs(apps);
    // A local variable, so it is undone before the fixture removes the home that contains the
    // folder.
    ReadOnlyFolder readOnly;
    if (!readOnly.Make(apps)) GTEST_SKIP() << "no read-only folder can be made here: " << std::strerror(errno);
    InstallContext context;
    context.installFolder = L"C:\\apps";
    InstallThreadProc(&context);
    EXPECT_EQ(context.unpackState, UnpackState::Failed);
    // The reason must say that the folder is read-only, besides saying that the program files
    // could not be unpacked.
    EXPECT_NE(context.unpackFailure.find(L"只读"), std::wstring::npos) << win::PathToUtf8(context.unpackFailure);
    EXPECT_NE(context.unpackFailure.find(L"程序文件解压失败"), std::wstring::npos);
}

// The take-back says what it could not take back, never that it took back all.
TEST_F(InstallThreadTest, ATakeBackThatCannotRemoveWhatItUnpackedLogsWhatStayed) {
    const std::string apps = home.DriveC() + "/apps";
    const std::string program = apps + "/Tarnel";
    kelo_test::MakeDirs(apps);
    ReadOnlyFolder readOnly;
    bool made = false;
    // The program archive fails at its program, and from then on its folder is read-only.
    SetExtractedWriteCheck([&](const std::wstring& path) -> win::DWORD {
        if (path.size() <= 4 || path.compare(path.size() - 4, 4, L"kelo") != 0) return 0;
        // By now the program folder exists and holds what was unpacked before this file. Once it
        // is read-only, later calls leave it alone and do not mount it again.
        if (!made) made = readOnly.Make(program);
        return win::ERROR_DISK_FULL;
    });
    InstallContext context;
    context.installFolder = L"C:\\apps";
    InstallThreadProc(&context);
    // The check refers to local variables, so it is removed before the test can be left by the
    // skip below.
    SetExtractedWriteCheck(nullptr);
    if (!made) GTEST_SKIP() << "no read-only folder can be made here: " << std::strerror(errno);
    EXPECT_EQ(context.unpackState, UnpackState::Failed);
    bool claimed = false, stayed = false;
    for (const std::string& bytes : LogLines()) {
        std::wstring line;  // the log is in code page 936
        ASSERT_TRUE(win::MultiByteToWide(win::CP_GBK, bytes, line));
        claimed |= line.find(L"已撤回本次解压的程序文件") != std::wstring::npos;
        // Both must be on one line: the words that something could not be taken back, and the
        // error level.
        stayed |= line.find(L"未能撤回") != std::wstring::npos && line.find(L" [ERROR] ") != std::wstring::npos;
    }
    EXPECT_FALSE(claimed);
    EXPECT_TRUE(stayed);
}
