// The one spelling of the product's folders: a folder of the lower-case spelling
// that an earlier kelo left is taken over once; what is there already in the
// shared spelling, and folders of something else, are left alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "core/program_names.h"
#include "tests/support/temp_dir.h"

namespace {

// The cases need a file system that tells "tarnel" from "Tarnel"; on one that ignores case the
// checks for vanished names would fail.
TEST(ProductFolderSpelling, AnEarlierLowerCaseFolderIsTakenOverOnceAndNothingElseMoves) {
    // In these cases a lower-case folder is recognised by zestuser.zq, data/kelolocal.sqlite or
    // user/default.zq. Having only data or updates subfolders is not enough. A recognised folder
    // moves as a whole, unrelated files such as mine.txt included.
    const struct {
        const char* what;
        std::vector<std::string> before;  // files below the parent folder
        std::vector<std::string> after;   // each must exist afterwards
        // Shows that a folder was moved and not copied, and that names inside it were respelled:
        // in the first case "Tarnel/updates" must have become "Tarnel/Updates".
        std::vector<std::string> gone;
    } cases[] = {
        {"an earlier kelo's folder",
         {"tarnel/zestuser.zq", "tarnel/updates/p.zip", "tarnel/log/zq.log"},
         {"Tarnel/zestUser.zq", "Tarnel/Updates/p.zip", "Tarnel/log/zq.log"},
         {"tarnel", "Tarnel/zestuser.zq", "Tarnel/updates"}},
        {"both spellings: the shared one stays the installation's",
         {"Tarnel/zestUser.zq", "tarnel/zestuser.zq"},
         {"Tarnel/zestUser.zq", "tarnel/zestuser.zq"},
         {}},
        {"a folder of something else spelled in capitals", {"TARNEL/other.conf"}, {"TARNEL/other.conf"}, {"Tarnel"}},
        {"another program's folder in lower case", {"tarnel/other.conf", "tarnel/data/other.db", "tarnel/updates/u"},
         {"tarnel/other.conf", "tarnel/data/other.db", "tarnel/updates/u"}, {"Tarnel"}},
        {"an earlier kelo's folder known by its database", {"tarnel/data/kelolocal.sqlite"},
         {"Tarnel/data/kelolocal.sqlite"}, {"tarnel"}},
        {"an earlier kelo's folder known by its settings", {"tarnel/user/default.zq", "tarnel/mine.txt"},
         {"Tarnel/user/default.zq", "Tarnel/mine.txt"}, {"tarnel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kelo_test::TempDir parent;
        for (const std::string& f : c.before) {
            // Relies on each listed path having a slash; without one the whole name would be made
            // as a folder.
            kelo_test::MakeDirs(parent.Sub(f.substr(0, f.rfind('/'))));
            ASSERT_TRUE(kelo_test::WriteFileBytes(parent.Sub(f), f));
        }
        TakeOverEarlierSpellings(parent.Win());
        TakeOverEarlierSpellings(parent.Win());  // a second start changes nothing
        for (const std::string& f : c.after) EXPECT_TRUE(kelo_test::FileExists(parent.Sub(f))) << f;
        for (const std::string& f : c.gone) EXPECT_FALSE(kelo_test::FileExists(parent.Sub(f))) << f;
    }
}

TEST(ProductFolderSpelling, ALinkedLowerCaseFolderIsNotTakenOver) {
    kelo_test::TempDir parent;
    kelo_test::TempDir elsewhere;
    kelo_test::MakeDirs(elsewhere.Sub("data"));
    // This database would mark a real folder as an earlier kelo's, so the link is the only reason
    // left for not moving it.
    ASSERT_TRUE(kelo_test::WriteFileBytes(elsewhere.Sub("data/kelolocal.sqlite"), "db"));
    ASSERT_EQ(::symlink(elsewhere.Sub("").c_str(), parent.Sub("tarnel").c_str()), 0);
    TakeOverEarlierSpellings(parent.Win());
    // Reading through the old name proves that the link is still in place and still leads to its
    // target.
    EXPECT_TRUE(kelo_test::FileExists(parent.Sub("tarnel/data/kelolocal.sqlite")));
    EXPECT_FALSE(kelo_test::FileExists(parent.Sub("Tarnel")));
}

}  // namespace
