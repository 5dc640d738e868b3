#include "core/key_value_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <future>

#include "core/log.h"
#include "core/text_file.h"
#include "tests/support/test_home.h"

using kelo_test::FileExists;
using kelo_test::ReadFileBytes;
using kelo_test::TestHome;
using kelo_test::WriteFileBytes;

namespace {

std::string Scrambled(std::string bytes) {
    ScrambleBuffer(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    return bytes;
}

}  // namespace

TEST(Scramble, KnownTextAndInverse) {
    // Byte i is XORed with key byte i mod 2 ('Z', 'Q').
    std::string s = Scrambled("A=1\r\nB=2\r\n");
    EXPECT_EQ(s, std::string("\x1b\x6c\x6b\x5c\x50\x13\x67\x63\x57\x5b", 10));
    EXPECT_EQ(Scrambled(s), "A=1\r\nB=2\r\n");
    std::string zeros(4, '\0');
    EXPECT_EQ(Scrambled(zeros), "ZQZQ");
}

TEST(KeyValueFile, ParseRules) {
    struct Case {
        const char* name;
        std::vector<std::wstring> lines;
        CKeyValueFile::EntryMap expected;
    } cases[] = {
        {"first value wins", {L"A=1", L"A=2"}, {{L"A", L"1"}}},
        {"comments and empty lines", {L"# note", L"", L"A=1", L"#B=2"}, {{L"A", L"1"}, {L"#B", L"2"}}},
        {"empty value kept by the parser", {L"KEY=", L"B=2"}, {{L"KEY", L""}, {L"B", L"2"}}},
        {"text before the first key dropped", {L"stray", L"A=1"}, {{L"A", L"1"}}},
        {"continuation lines join without separator", {L"J=[", L"  {\"a\":1},", L"  {\"b\":2}", L"]"},
         {{L"J", L"[  {\"a\":1},  {\"b\":2}]"}}},
        {"quoted = stays in the value", {L"J=[{", L"\"url\":\"http://x/?a=1&b=2\"", L"}]", L"N=3"},
         {{L"J", L"[{\"url\":\"http://x/?a=1&b=2\"}]"}, {L"N", L"3"}}},
        {"line starting with = dropped with its continuation", {L"=x", L"more", L"A=1"}, {{L"A", L"1"}}},
        {"value holds further =", {L"U=a=b"}, {{L"U", L"a=b"}}},
        // After an entry such a line continues the value: as the first entry it
        // is no key either, so a save and a load agree on it.
        {"quote before = is never a key", {L"B\"x=1", L"more", L"A=1", L"Q\"y=2"}, {{L"A", L"1Q\"y=2"}}},
    };
    for (const Case& c : cases) {
        CKeyValueFile f;
        f.ParseLines(c.lines);
        EXPECT_EQ(f.Entries(), c.expected) << c.name;
    }
}

// An entry the reader would read as something else is left out of the file,
// and every other entry, the change being saved included, is written.
TEST(KeyValueFile, AnEntryThatWouldNotReadBackIsLeftOutAndTheRestIsSaved) {
    TestHome home;
    const std::wstring path = L"C:\\rb.zq";
    CKeyValueFile good;
    good.Set(L"A", L"1");
    good.Set(L"J", L"{\n   \"url\" : \"http://x/?a=1\"\n}");
    ASSERT_TRUE(good.Save(path));
    CKeyValueFile reread(path, true);
    EXPECT_EQ(reread.Get(L"J"), L"{   \"url\" : \"http://x/?a=1\"}");
    const std::pair<std::wstring, std::wstring> leftOut[] = {
        {L"B\"x", L"1"}, {L"K\nX", L"1"}, {L" K", L"1"}, {L"\tK", L"1"}, {L"K", L"1\nWEB_SHORT_DEFAULT=x"},
        {L"K", L"1\r\nX=\"y\""},
    };
    for (const auto& [key, value] : leftOut) {
        EXPECT_FALSE(CKeyValueFile::ReadsBack(key, value)) << key.size();
        CKeyValueFile f(path, true);
        f.Set(key, value);
        f.Set(L"A", L"2");
        EXPECT_TRUE(f.Save(path));
        CKeyValueFile back(path, true);
        EXPECT_EQ(back.Entries(), (CKeyValueFile::EntryMap{{L"A", L"2"}, {L"J", reread.Get(L"J")}})) << key.size();
        ASSERT_TRUE(good.Save(path));
    }
    EXPECT_TRUE(CKeyValueFile::ReadsBack(L"#K", L"a\tb"));
}

// A key that starts with a blank, added by hand to the user's file: it reads
// in the middle of the file, but sorts first when written, where the reader
// skips the blank. The other settings are still saved at every save, and the
// line left out is said once.
TEST(KeyValueFile, AHandAddedKeyWithALeadingBlankNoLongerStopsEverySave) {
    TestHome home;
    kelo_test::MakeDirs(home.DriveC() + "/log");
    SetLogPath(L"C:\\log\\test.log");
    WriteFileBytes(home.DriveC() + "/u.zq", Scrambled("A=1\r\n X=1\r\n\tY=2\r\nWEB_SHORT_CURRENT=WS_S_1\r\n"));
    CKeyValueFile f(L"C:\\u.zq", true);
    ASSERT_TRUE(f.Has(L" X"));
    ASSERT_TRUE(f.Has(L"\tY"));
    for (const wchar_t* channel : {L"WS_S_2", L"WS_S_3"}) {
        f.Set(L"WEB_SHORT_CURRENT", channel);
        EXPECT_TRUE(f.Save(L"C:\\u.zq"));
        CKeyValueFile back(L"C:\\u.zq", true);
        EXPECT_EQ(back.Entries(), (CKeyValueFile::EntryMap{{L"A", L"1"}, {L"WEB_SHORT_CURRENT", channel}}));
    }
    CloseLogFile();
    SetLogPath(L"");
    const std::string log = ReadFileBytes(home.DriveC() + "/log/test.log");
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Settings entry left out of the file, it would not read back as written: \" X\" in "), 1u) << log;
    EXPECT_EQ(count("read back as written: \"\\tY\" in "), 1u) << log;
    EXPECT_EQ(count("\r\n"), 2u) << log;
}

TEST(KeyValueFile, SavesSortedScrambledAndReadsBack) {
    TestHome home;
    std::wstring path = L"c:\\Default.zq";
    CKeyValueFile f;
    f.Set(L"B", L"2");
    f.Set(L"A", L"1");
    f.Set(L"NAME", L"\x67ef\x6d1b");
    ASSERT_TRUE(f.Save(path));
    std::string bytes = ReadFileBytes(home.DriveC() + "/Default.zq");
    EXPECT_EQ(Scrambled(bytes), "A=1\r\nB=2\r\nNAME=\xbf\xc2\xc2\xe5\r\n");
    EXPECT_TRUE(f.GetPath().empty());

    CKeyValueFile back(L"C:\\DEFAULT.ZQ", true);
    EXPECT_EQ(back.Entries(), f.Entries());
    EXPECT_EQ(back.GetPath(), L"C:\\DEFAULT.ZQ");

    // Set of an empty value removes the key; Insert never replaces.
    back.Set(L"A", L"");
    EXPECT_FALSE(back.Has(L"A"));
    back.Insert(L"B", L"9");
    EXPECT_EQ(back.Get(L"B"), L"2");
    back.Insert(L"A", L"");
    EXPECT_FALSE(back.Has(L"A"));
    back.Set(L"A", L"5");
    EXPECT_EQ(back.Get(L"A"), L"5");
    EXPECT_EQ(back.Get(L"missing"), L"");

    CKeyValueFile empty;
    ASSERT_TRUE(empty.Save(path));
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/Default.zq"), "");
}

TEST(KeyValueFile, LeadingControlBytesAndNulAreIgnored) {
    TestHome home;
    WriteFileBytes(home.DriveC() + "/a.zq", Scrambled(std::string(" \t\r\n\x01" "A=1\r\nB=2\r\n\0C=3\r\n", 19)));
    CKeyValueFile f(L"c:\\a.zq", true);
    EXPECT_EQ(f.Entries(), (CKeyValueFile::EntryMap{{L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}}));
    // Plain files (Internet shortcuts) are read without the scramble.
    WriteFileBytes(home.DriveC() + "/x.url", "[InternetShortcut]\r\nURL=http://a/?q=1\r\n");
    CKeyValueFile url(L"c:\\x.url", false);
    EXPECT_EQ(url.Get(L"URL"), L"http://a/?q=1");
}

TEST(KeyValueFile, LoadAddsToHeldEntriesAndMissingFilesAreNotCreated) {
    TestHome home;
    CKeyValueFile f;
    f.Set(L"A", L"old");
    WriteFileBytes(home.DriveC() + "/b.zq", Scrambled("A=new\r\nB=2\r\n"));
    EXPECT_TRUE(f.Load(L"c:\\b.zq"));
    EXPECT_EQ(f.Get(L"A"), L"old");
    EXPECT_EQ(f.Get(L"B"), L"2");

    CKeyValueFile missing;
    EXPECT_TRUE(missing.Load(L"c:\\none.zq"));
    EXPECT_EQ(missing.GetPath(), L"c:\\none.zq");
    EXPECT_TRUE(missing.Entries().empty());
    EXPECT_FALSE(FileExists(home.DriveC() + "/none.zq"));

    CKeyValueFile noFolder;
    EXPECT_FALSE(noFolder.Load(L"c:\\nofolder\\x.zq"));
    EXPECT_TRUE(noFolder.GetPath().empty());

    // A read-only file can be read.
    chmod((home.DriveC() + "/b.zq").c_str(), 0444);
    CKeyValueFile ro(L"c:\\b.zq", true);
    EXPECT_EQ(ro.Get(L"B"), L"2");
    EXPECT_FALSE(ro.Save(L"c:\\b.zq"));
    EXPECT_EQ(Scrambled(ReadFileBytes(home.DriveC() + "/b.zq")), "A=new\r\nB=2\r\n");
}

// What code page 936 cannot hold is left out; the other entries are saved.
TEST(KeyValueFile, AnEntryTheCodePageCannotHoldIsLeftOut) {
    TestHome home;
    WriteFileBytes(home.DriveC() + "/s.zq", Scrambled("A=1\r\n"));
    CKeyValueFile f(L"c:\\s.zq", true);
    f.Set(L"B", L"caf\x00c0");  // not in code page 936
    f.Set(L"\x00c0", L"1");
    f.Set(L"C", L"3");
    EXPECT_TRUE(f.Save(L"c:\\s.zq"));
    EXPECT_EQ(Scrambled(ReadFileBytes(home.DriveC() + "/s.zq")), "A=1\r\nC=3\r\n");
}

TEST(KeyValueFile, AFileThatCouldNotBeDecodedIsNeverSavedOver) {
    TestHome home;
    std::string damaged = Scrambled("A=\xff\xfe\r\n");
    WriteFileBytes(home.DriveC() + "/d.zq", damaged);
    CKeyValueFile f(L"c:\\d.zq", true);
    EXPECT_TRUE(f.Entries().empty());
    f.Set(L"A", L"1");
    EXPECT_FALSE(f.Save(f.GetPath()));
    CKeyValueFile other;
    other.Set(L"X", L"1");
    EXPECT_FALSE(other.Save(L"C:\\D.ZQ"));
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/d.zq"), damaged);

    // Once the file has been replaced and reads well again, saving works.
    WriteFileBytes(home.DriveC() + "/d.zq", Scrambled("A=2\r\n"));
    CKeyValueFile again(L"c:\\d.zq", true);
    EXPECT_EQ(again.Get(L"A"), L"2");
    EXPECT_TRUE(again.Save(L"c:\\d.zq"));
}

TEST(KeyValueFile, AFileThatCouldNotBeOpenedIsNeverSavedOver) {
    TestHome home;
    const std::string file = home.DriveC() + "/u.zq";
    const std::string original = Scrambled("A=1\r\n");
    WriteFileBytes(file, original);
    // Nobody may read the file, but it is not read-only and its folder is
    // writable: a save could put a new file in its place. Root reads any file, so
    // a process of another user does the reading.
    chmod(file.c_str(), 0200);
    chmod(home.DriveC().c_str(), 0777);
    chmod(home.DriveC().substr(0, home.DriveC().rfind('/')).c_str(), 0777);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
        CKeyValueFile f(L"c:\\u.zq", true);
        f.Set(L"A", L"2");
        const bool saved = f.Save(L"c:\\u.zq");
        // A file whose folder is missing is only missing: once the folder is made,
        // saving there works.
        CKeyValueFile later(L"c:\\later\\u.zq", true);
        mkdir((home.DriveC() + "/later").c_str(), 0777);
        later.Set(L"A", L"1");
        const bool laterSaved = later.Save(L"c:\\later\\u.zq");
        _exit(!saved && laterSaved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    chmod(file.c_str(), 0600);
    EXPECT_EQ(ReadFileBytes(file), original);
}

// Files a settings file may turn out to be, one after another at one path: each
// is read whole or not at all, nothing is ever waited for, and a save keeps all
// that was read; one that was not read is never saved over.
TEST(KeyValueFile, OddFilesAtOnePathAreReadWholeOrNeverSavedOver) {
    TestHome home;
    const std::string file = home.DriveC() + "/u.zq";
    const std::string target = home.DriveC() + "/dotfiles/u.zq";
    kelo_test::MakeDirs(home.DriveC() + "/dotfiles");
    using Entries = CKeyValueFile::EntryMap;
    const Entries ab{{L"A", L"1"}, {L"B", L"2"}};
    const struct Case {
        const char* name;
        std::function<void()> make;
        Entries read;                              // what a load gives
        bool damaged;                              // not read at all
        std::pair<std::wstring, std::wstring> change;
        Entries saved;                             // what reads back after the save
    } cases[] = {
        {"a NUL byte in the middle", [&] { WriteFileBytes(file, Scrambled(std::string("A=1\r\nB=2\r\n\0\r\nC=3\r\n", 18))); },
         {{L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}}, false, {L"D", L"4"},
         {{L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}, {L"D", L"4"}}},
        {"a UTF-8 byte-order mark", [&] { WriteFileBytes(file, Scrambled("\xEF\xBB\xBF" "A=1\r\nB=2\r\n")); }, ab, false,
         {L"A", L"5"}, {{L"A", L"5"}, {L"B", L"2"}}},
        {"a link to the file", [&] {
             WriteFileBytes(target, Scrambled("A=1\r\nB=2\r\n"));
             ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
         },
         ab, false, {L"B", L"3"}, {{L"A", L"1"}, {L"B", L"3"}}},
        {"a change the file cannot hold", [&] { WriteFileBytes(file, Scrambled("A=1\r\nB=2\r\n")); }, ab, false,
         {L"B", L"caf\x00c0"}, ab},
        {"a change that would read as another entry", [&] { WriteFileBytes(file, Scrambled("A=1\r\nB=2\r\n")); }, ab,
         false, {L"B", L"3\nA=9"}, ab},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, {}, true, {L"A", L"1"}, {}},
        {"a file larger than a settings file may be", [&] {
             WriteFileBytes(file, Scrambled("A=1\r\nB=2\r\n"));
             ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(CTextFile::kMaxBytes + 1)), 0);
         },
         {}, true, {L"A", L"7"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(file.c_str());
        unlink(target.c_str());
        c.make();
        struct stat before;
        ASSERT_EQ(lstat(file.c_str(), &before), 0);
        std::future<std::unique_ptr<CKeyValueFile>> loading = std::async(std::launch::async, [] {
            return std::make_unique<CKeyValueFile>(L"c:\\u.zq", true);
        });
        if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Lets a reader that waits on the pipe go, so that the test ends.
            const int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            ADD_FAILURE() << "the load waits";
        }
        std::unique_ptr<CKeyValueFile> f = loading.get();
        EXPECT_EQ(f->Entries(), c.read);
        EXPECT_EQ(f->Damaged(), c.damaged);
        f->Set(c.change.first, c.change.second);
        EXPECT_EQ(f->Save(L"c:\\u.zq"), !c.damaged);
        struct stat after;
        ASSERT_EQ(lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the file was replaced by another kind";
        if (c.damaged) {
            EXPECT_EQ(after.st_size, before.st_size);
            continue;
        }
        EXPECT_EQ(CKeyValueFile(L"c:\\u.zq", true).Entries(), c.saved);
        if (S_ISLNK(before.st_mode)) {
            EXPECT_EQ(CKeyValueFile(L"c:\\dotfiles\\u.zq", true).Entries(), c.saved) << "the link's file";
            const auto names = std::filesystem::directory_iterator(home.DriveC() + "/dotfiles");
            EXPECT_EQ(std::distance(begin(names), end(names)), 1) << "a temporary file is left";
        }
    }
}

// A save through a link writes the file it leads to only when that is a regular
// file of the user's (or is not there yet, in a folder of the user's): a link to
// a folder, a device, a pipe or another user's file never has the write land
// there, and neither the link nor what it leads to changes.
TEST(KeyValueFile, ASaveThroughALinkReplacesOnlyAFileOfTheUsers) {
    TestHome home;
    const std::string file = home.DriveC() + "/u.zq";
    const std::string dot = home.DriveC() + "/dotfiles";
    const std::string target = dot + "/u.zq";
    kelo_test::MakeDirs(home.DriveC() + "/log");
    const std::string logFile = home.DriveC() + "/log/test.log";
    const struct Case {
        const char* name;
        std::function<void()> make;  // makes what the link leads to
        bool written;
        bool rootOnly;
    } cases[] = {
        {"the user's file", [&] { WriteFileBytes(target, Scrambled("A=1\r\n")); }, true, false},
        {"no file yet, in a folder of the user's", [] {}, true, false},
        {"a folder", [&] { ASSERT_EQ(mkdir(target.c_str(), 0755), 0); WriteFileBytes(target + "/x", "x"); }, false,
         false},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(target.c_str(), 0600), 0); }, false, false},
        {"a device", [&] { ASSERT_EQ(mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0); }, false, true},
        {"another user's file",
         [&] {
             WriteFileBytes(target, Scrambled("A=1\r\n"));
             ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
         },
         false, true},
        {"no file yet, in another user's folder", [&] { ASSERT_EQ(chown(dot.c_str(), 65534, 65534), 0); }, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && geteuid() != 0) continue;
        std::filesystem::remove_all(dot);
        unlink(file.c_str());
        kelo_test::MakeDirs(dot);
        c.make();
        ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
        struct stat before {};
        const bool existed = lstat(target.c_str(), &before) == 0;
        const std::string bytesBefore = existed && S_ISREG(before.st_mode) ? ReadFileBytes(target) : std::string();

        CKeyValueFile f;
        f.Set(L"B", L"2");
        unlink(logFile.c_str());
        SetLogPath(L"C:\\log\\test.log");
        EXPECT_EQ(f.Save(L"c:\\u.zq"), c.written);
        SetLogPath(L"");

        struct stat link {};
        ASSERT_EQ(lstat(file.c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced";
        if (c.written) {
            EXPECT_EQ(CKeyValueFile(L"c:\\dotfiles\\u.zq", true).Entries(), (CKeyValueFile::EntryMap{{L"B", L"2"}}));
        } else {
            struct stat after {};
            ASSERT_EQ(lstat(target.c_str(), &after) == 0, existed);
            if (existed) {
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
                if (S_ISREG(after.st_mode)) {
                    EXPECT_EQ(ReadFileBytes(target), bytesBefore);
                }
            }
            const std::string log = ReadFileBytes(logFile);
            EXPECT_NE(log.find("it is a link to no file of the user's"), std::string::npos) << log;
        }
        const auto names = std::filesystem::directory_iterator(dot);
        EXPECT_EQ(std::distance(begin(names), end(names)), existed || c.written ? 1 : 0) << "a file was left beside";
    }
}

// A save replaces the file by a new one: it keeps the replaced file's permission
// bits, and its owner and group where the process may set them.
TEST(KeyValueFile, ASaveKeepsWhoMayReadTheFile) {
    TestHome home;
    const std::string file = home.DriveC() + "/u.zq";
    const std::string target = home.DriveC() + "/dotfiles/u.zq";
    kelo_test::MakeDirs(home.DriveC() + "/dotfiles");
    const struct Case {
        const char* name;
        mode_t mode;
        bool linked;
        bool otherOwner;  // root only: the file belongs to another user
    } cases[] = {
        {"a private file", 0600, false, false},
        {"a file the group may read", 0640, false, false},
        {"a private file through a link", 0600, true, false},
        {"a file of another user (root saves it)", 0640, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && geteuid() != 0) continue;
        unlink(file.c_str());
        unlink(target.c_str());
        const std::string at = c.linked ? target : file;
        WriteFileBytes(at, Scrambled("A=1\r\n"));
        ASSERT_EQ(chmod(at.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
        }
        if (c.linked) {
            ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
        }
        struct stat before {};
        ASSERT_EQ(stat(at.c_str(), &before), 0);

        CKeyValueFile f(L"c:\\u.zq", true);
        f.Set(L"B", L"2");
        ASSERT_TRUE(f.Save(L"c:\\u.zq"));

        struct stat after {};
        ASSERT_EQ(stat(at.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(CKeyValueFile(L"c:\\u.zq", true).Get(L"B"), L"2");
    }
}

TEST(KeyValueFile, KeysOrderByUtf16Units) {
    Utf16KeyLess less;
    // U+FF01 sorts after a character above U+FFFF in UTF-16 (high surrogates < 0xE000).
    EXPECT_TRUE(less(std::wstring(1, static_cast<wchar_t>(0x1F600)), L"\xFF01"));
    EXPECT_TRUE(less(L"A", L"B"));
    EXPECT_TRUE(less(L"A", L"AB"));
    EXPECT_FALSE(less(L"a", L"B"));
}

TEST(TextFile, ReadWriteAppendResults) {
    TestHome home;
    {
        CTextFile w(L"c:\\t.txt", CTextFile::kWriteMode, false);
        ASSERT_TRUE(w.IsOpen());
        EXPECT_FALSE(w.WriteText(L""));
        EXPECT_TRUE(w.WriteText(L"line1\r\n\x67ef"));
        EXPECT_FALSE(w.WriteText(L"\x00c0"));  // cannot be converted: nothing written
        char buf[] = "\nend";
        EXPECT_TRUE(w.Append(buf));
        EXPECT_FALSE(w.Append(nullptr));
    }
    EXPECT_EQ(ReadFileBytes(home.DriveC() + "/t.txt"), "line1\r\n\xbf\xc2\nend");
    CTextFile r(L"c:\\T.TXT", CTextFile::kReadMode, false);
    EXPECT_EQ(r.ReadLines(), (std::vector<std::wstring>{L"line1", L"\x67ef", L"end"}));
    std::string all = "unchanged";
    EXPECT_TRUE(r.ReadAll(all));
    EXPECT_EQ(all, "line1\r\n\xbf\xc2\nend");

    CTextFile closed(L"c:\\nofolder\\t.txt", CTextFile::kWriteMode, false);
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_FALSE(closed.WriteText(L"x"));
    std::string out = "keep";
    EXPECT_FALSE(closed.ReadAll(out));
    EXPECT_EQ(out, "keep");

    // A write the device refuses is reported, not taken for success.
    {
        CTextFile full(L"/dev/full", CTextFile::kWriteMode, false);
        ASSERT_TRUE(full.IsOpen());
        EXPECT_FALSE(full.WriteText(L"x"));
        char buf[] = "y";
        EXPECT_FALSE(full.Append(buf));
    }

    // Scrambled append scrambles the caller's buffer in place.
    {
        CTextFile s(L"c:\\s.zq", CTextFile::kWriteMode, true);
        char buf[] = "A=1";
        EXPECT_TRUE(s.Append(buf));
        EXPECT_EQ(std::string(buf), Scrambled("A=1"));
    }
    CTextFile s(L"c:\\s.zq", CTextFile::kReadMode, true);
    EXPECT_EQ(s.ReadLines(), std::vector<std::wstring>{L"A=1"});
}

// Whole-file readers (the settings upload, the invitation-code file) open their
// file for reading and appending: one too large to be read is not opened at all,
// so that none of them takes it for an empty file.
TEST(TextFile, AFileTooLargeToBeReadIsOpenedInNoReadingMode) {
    TestHome home;
    const std::string file = home.DriveC() + "/big.zq";
    WriteFileBytes(file, "A=1\r\n");
    ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(CTextFile::kMaxBytes + 1)), 0);
    for (const wchar_t* mode : {CTextFile::kReadMode, L"ab+"}) {
        SCOPED_TRACE(std::string(mode, mode + std::wcslen(mode)));
        CTextFile f(L"c:\\big.zq", mode, true);
        EXPECT_FALSE(f.IsOpen());
        EXPECT_TRUE(f.Refused());
        std::string out = "unchanged";
        EXPECT_FALSE(f.ReadAll(out));
        EXPECT_EQ(out, "unchanged");
    }
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), CTextFile::kMaxBytes + 1);
}

TEST(TextFile, SplitLines) {
    using V = std::vector<std::wstring>;
    EXPECT_EQ(SplitLines(L""), V{});
    EXPECT_EQ(SplitLines(L"a\r\nb\r\n"), (V{L"a", L"b", L""}));
    EXPECT_EQ(SplitLines(L"a\tb\x01\x1f" L"c"), (V{L"a\tbc"}));
    EXPECT_EQ(SplitLines(std::wstring(2500, L'x')).front().size(), 2500u);
}
