#include "core/file_search.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>

#include "tests/support/test_home.h"

using kelo_test::MakeDirs;
using kelo_test::TestHome;
using kelo_test::WriteFileBytes;
using V = std::vector<std::wstring>;

namespace {

float ScoreByTable(const std::wstring& name, const std::wstring&, void* context) {
    auto* table = static_cast<std::map<std::wstring, float>*>(context);
    auto it = table->find(name);
    return it == table->end() ? FILE_SCORE_REJECT : it->second;
}

}  // namespace

TEST(FileSearch, LevelsPatternsAndLimits) {
    TestHome home;
    std::string c = home.DriveC();
    MakeDirs(c + "/dir/sub.txt");
    WriteFileBytes(c + "/dir/a.txt", "");
    WriteFileBytes(c + "/dir/b.log", "");
    WriteFileBytes(c + "/dir/sub.txt/c.txt", "");
    WriteFileBytes(c + "/dir/sub.txt/d.log", "");
    std::string deep = c + "/deep";
    for (int i = 1; i <= 10; ++i) deep += "/l" + std::to_string(i);
    MakeDirs(deep);
    WriteFileBytes(deep + "/too-deep.txt", "");
    WriteFileBytes(c + "/deep/l1/l2/l3/l4/l5/l6/l7/l8/l9/level10.txt", "");

    V out;
    EXPECT_EQ(ListFiles(out, L"c:\\dir"), (V{L"c:\\dir\\a.txt", L"c:\\dir\\b.log", L"c:\\dir\\sub.txt\\c.txt",
                                             L"c:\\dir\\sub.txt\\d.log"}));
    // A pattern limits level 1; folders matching it are still descended into.
    SearchFiles(nullptr, nullptr, out, {L"c:\\dir\\*.txt"}, 0);
    EXPECT_EQ(out, (V{L"c:\\dir\\a.txt", L"c:\\dir\\sub.txt\\c.txt", L"c:\\dir\\sub.txt\\d.log"}));
    SearchFiles(nullptr, nullptr, out, {L"c:\\dir"}, 2);
    EXPECT_EQ(out, (V{L"c:\\dir\\a.txt", L"c:\\dir\\b.log"}));
    ListFiles(out, L"c:\\deep");
    EXPECT_EQ(out, (V{L"c:\\deep\\l1\\l2\\l3\\l4\\l5\\l6\\l7\\l8\\l9\\level10.txt"}));
    EXPECT_TRUE(ListFiles(out, L"c:\\missing").empty());
    // A root with a trailing separator gives no doubled one.
    ListFiles(out, L"c:\\dir\\sub.txt\\");
    EXPECT_EQ(out, (V{L"c:\\dir\\sub.txt\\c.txt", L"c:\\dir\\sub.txt\\d.log"}));
}

TEST(FileSearch, ScoredKeepsTheBestOnePerName) {
    TestHome home;
    std::string c = home.DriveC();
    MakeDirs(c + "/s/x");
    // Found in name order: f1 (1), f2 (5), f3 (2), f4 (2), f5 (7).
    for (const char* n : {"f1", "f2", "f3", "f4", "f5", "skip"}) WriteFileBytes(c + "/s/" + n, "");
    WriteFileBytes(c + "/s/x/f1", "");  // the same name one level down
    std::map<std::wstring, float> scores{{L"f1", 1}, {L"f2", 5}, {L"f3", 2}, {L"f4", 2}, {L"f5", 7}};
    V out;
    SearchFiles(ScoreByTable, &scores, out, {L"c:\\s"}, 3);
    EXPECT_EQ(out, (V{L"c:\\s\\f1", L"c:\\s\\f4", L"c:\\s\\f3"}));
    SearchFiles(ScoreByTable, &scores, out, {L"c:\\s"}, 0);
    EXPECT_EQ(out, (V{L"c:\\s\\f1", L"c:\\s\\f4", L"c:\\s\\f3", L"c:\\s\\f2", L"c:\\s\\f5"}));
}

TEST(FileSearch, FoldersByName) {
    TestHome home;
    std::string c = home.DriveC();
    MakeDirs(c + "/root/Mozilla/Firefox/Profiles");
    MakeDirs(c + "/root/a/b/c/Firefox");  // four levels down: beyond depth 3
    MakeDirs(c + "/root/Firefox");
    MakeDirs(c + "/target/Firefox");
    symlink((c + "/target").c_str(), (c + "/root/link").c_str());
    const wchar_t* names[] = {L"Fire", L"Firefox"};
    V out;
    FindFoldersByName(out, {L"c:\\root"}, names, 1, true);
    EXPECT_EQ(out, (V{L"c:\\root\\Firefox", L"c:\\root\\Mozilla\\Firefox"}));
    out.clear();
    FindFoldersByName(out, {L"c:\\root"}, names, 1, false);
    EXPECT_TRUE(out.empty());
    // A folder matching two names is added once for each.
    FindFoldersByName(out, {L"c:\\root\\"}, names, 2, true);
    EXPECT_EQ(out, (V{L"c:\\root\\Firefox", L"c:\\root\\Firefox", L"c:\\root\\Mozilla\\Firefox",
                      L"c:\\root\\Mozilla\\Firefox"}));
    out.clear();
    FindFoldersByNameUnder(L"c:\\root\\mozilla", out, nullptr, 0, 3, false);
    EXPECT_EQ(out, (V{L"c:\\root\\mozilla\\Firefox", L"c:\\root\\mozilla\\Firefox\\Profiles"}));
}

// The usual link to the home folder on the desktop, and links that loop: each
// folder is walked once, and nothing outside the searched folders is listed
// except through a link to a file.
TEST(FileSearch, EachFolderOnceAndNoFolderLinksOutOfTheRoots) {
    TestHome home;
    const std::string c = home.DriveC();
    const std::string desktop = c + "/home/Desktop";
    MakeDirs(desktop + "/sub");
    MakeDirs(c + "/home/docs");
    WriteFileBytes(desktop + "/a.txt", "");
    WriteFileBytes(desktop + "/sub/b.txt", "");
    WriteFileBytes(c + "/home/docs/outside.txt", "");
    WriteFileBytes(c + "/home/docs/shown.txt", "");
    ASSERT_EQ(symlink((c + "/home").c_str(), (desktop + "/Home").c_str()), 0);           // out, and a loop
    ASSERT_EQ(symlink(desktop.c_str(), (desktop + "/sub/up").c_str()), 0);               // a loop within
    ASSERT_EQ(symlink((desktop + "/sub").c_str(), (desktop + "/zz-again").c_str()), 0);  // a second way in
    ASSERT_EQ(symlink((c + "/home/docs/shown.txt").c_str(), (desktop + "/shown.txt").c_str()), 0);

    V out;
    ListFiles(out, L"c:\\home\\desktop");
    EXPECT_EQ(out, (V{L"c:\\home\\desktop\\a.txt", L"c:\\home\\desktop\\shown.txt", L"c:\\home\\desktop\\sub\\b.txt"}));

    // A root within another, and a link to a root: each folder is still walked once.
    SearchFiles(nullptr, nullptr, out, {L"c:\\home", L"c:\\home\\desktop"}, 0);
    EXPECT_EQ(out, (V{L"c:\\home\\desktop\\a.txt", L"c:\\home\\desktop\\shown.txt", L"c:\\home\\docs\\outside.txt",
                      L"c:\\home\\docs\\shown.txt", L"c:\\home\\desktop\\sub\\b.txt"}));

    // Scored, through a lister as the local search keeps its listings: the same folders.
    std::map<std::wstring, float> scores{{L"a.txt", 1}, {L"b.txt", 2}, {L"outside.txt", 0}};
    std::map<std::wstring, int> listed;
    SearchFiles(ScoreByTable, &scores, out, {L"c:\\home\\desktop"}, 10, {}, [&](const std::wstring& entry) {
        ++listed[entry];
        return std::make_shared<const FolderMatches>(ListMatches(entry));
    });
    EXPECT_EQ(out, (V{L"c:\\home\\desktop\\a.txt", L"c:\\home\\desktop\\sub\\b.txt"}));
    EXPECT_EQ(listed, (std::map<std::wstring, int>{{L"c:\\home\\desktop", 1}, {L"c:\\home\\desktop\\sub", 1}}));
}
