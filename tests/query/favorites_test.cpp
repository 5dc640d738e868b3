// The favourites importers on real browser files (tests/fixtures/browsers),
// copied into a home of the test's own and imported into its user database.
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/factory.h"
#include "core/local_db.h"
#include "core/sqlite_helper.h"
#include "core/string_utils.h"
#include "platform/win32/paths.h"
#include "query/favorites.h"
#include "query/favorites_reader.h"
#include "query_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kelo_test::ReadFileBytes;
using kelo_test::WriteFileBytes;

// KELO_SOURCE_DIR must be a string literal, since it is joined to the path after it at compile
// time. Tests that change a profile work on a copy made by CopyFixture; the damaged files are read
// where they stand.
const std::string kFixtures = KELO_SOURCE_DIR "/tests/fixtures/browsers";

// The parent folders are made first, because fs::copy does not create them. A folder is copied by
// its contents, so "mozilla" copied to "home/.mozilla" puts its entries straight into .mozilla. A
// fixture that is not there throws, which ends the test as failed.
void CopyFixture(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy(kFixtures + "/" + from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Every file under folder with its size and a digest of its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders themselves are not recorded, only the files in them.
        if (!entry.is_regular_file()) continue;
        const std::string bytes = ReadFileBytes(entry.path().string());
        // The key is the file's path, so comparing two snapshots shows a file added or removed,
        // such as a log left beside a database, as well as one changed. std::hash is only sure to
        // give equal results within one run of the program, which is enough because both snapshots
        // come from the same test. Write times are not covered here; Facts compares those.
        files[entry.path().string()] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
    }
    return files;
}

// Takes the location pattern from the test's own user database, so the tests use the patterns the
// program stores and not a copy of them.
std::wstring SeedLocation(QueryTestEnv& env, const std::wstring& className) {
    std::map<std::wstring, std::wstring> patterns;
    env.app().localDb->LoadPatterns(patterns);
    // A class without a pattern gives an empty string here, because operator[] adds the missing
    // key.
    return patterns[className];
}

// Init must come before ResolveLocations, which turns the location given to Init into the list
// that Locations() returns. Tests that only want the reader pass an empty location and then hand
// GetReader() a path directly.
CFavorites* MakeImporter(QueryTestEnv& env, const std::wstring& className, const std::wstring& location) {
    auto* importer = CreateObjectAs<CFavorites>(className);
    if (!importer) return nullptr;
    importer->Init(&env.app(), location);
    importer->ResolveLocations();
    return importer;
}

// The empty search text stands for no filter: the tests count on getting back each stored
// favourite, up to the 30,000 of the last test.
std::vector<FavoriteRecord> Stored(QueryTestEnv& env) { return env.app().localDb->FindFavorites(L""); }

// A set drops repeated titles and the order, so a test that expects the same bookmark from two
// places has to check the number of records as well.
std::set<std::wstring> Titles(const std::vector<FavoriteRecord>& records) {
    std::set<std::wstring> titles;
    for (const FavoriteRecord& r : records) titles.insert(r.title);
    return titles;
}

// The result points into the vector passed in, so that vector must outlive it and stay unchanged;
// passing Stored(env) directly would leave the pointer dangling after the statement. With equal
// titles the first record is given.
const FavoriteRecord* ByTitle(const std::vector<FavoriteRecord>& records, const std::wstring& title) {
    for (const FavoriteRecord& r : records)
        if (r.title == title) return &r;
    return nullptr;
}

// sqlite3_exec runs the statements between the semicolons in order and stops at the first that
// fails, so after a false result the earlier ones may already have taken effect. SQLite's message
// is not asked for, so there is nothing to free.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

TEST(FavoritesTest, EachImporterIsMadeByItsClassName) {
    QueryTestEnv env;
    for (const wchar_t* name : {L"CIEFav", L"CChromeFav", L"CFirefoxFav", L"C360seFav"}) {
        auto* importer = CreateObjectAs<CFavorites>(name);
        ASSERT_NE(importer, nullptr) << name;
        EXPECT_EQ(importer->GetClass(), name);
    }
}

TEST(FavoritesTest, UrlHostAndLocationKinds) {
    // The host is the text after "://" up to the next slash, and a port stays part of it, as in
    // "h.example:21". Text without "://" has no host, and the short entries check inputs with less
    // text than the separator itself.
    const std::pair<const wchar_t*, const wchar_t*> hosts[] = {
        {L"", L""}, {L"about:", L""}, {L"a:", L""}, {L"x", L""},
        {L"http://www.example.com/path/x", L"www.example.com"}, {L"https://b.org", L"b.org"},
        {L"ftp://h.example:21/", L"h.example:21"},
    };
    for (const auto& [url, host] : hosts) EXPECT_EQ(GetUrlHost(url), host) << url;

    kelo_test::TempDir dir;
    // The names carry no extension, so the kind can only come from the content: 1 for JSON, 2 for
    // XML, 3 for a SQLite database and 4 for a folder.
    WriteFileBytes(dir.Sub("json"), "{\"a\":1}");
    WriteFileBytes(dir.Sub("xml"), "<xbel/>");
    WriteFileBytes(dir.Sub("other"), "plain");
    WriteFileBytes(dir.Sub("empty"), "");
    WriteFileBytes(dir.Sub("db"), ReadFileBytes(kFixtures + "/360se6/apps/data/users/default/360sefav.db"));
    EXPECT_EQ(GetLocationKind(dir.Win("json")), 1);
    EXPECT_EQ(GetLocationKind(dir.Win("xml")), 2);
    EXPECT_EQ(GetLocationKind(dir.Win("db")), 3);
    EXPECT_EQ(GetLocationKind(dir.Win()), 4);
    // Kind 0 covers each case that is no location: unknown text, an empty file, a missing one and
    // an empty path.
    EXPECT_EQ(GetLocationKind(dir.Win("other")), 0);
    EXPECT_EQ(GetLocationKind(dir.Win("empty")), 0);
    EXPECT_EQ(GetLocationKind(dir.Win("missing")), 0);
    EXPECT_EQ(GetLocationKind(L""), 0);

    // A named pipe where a profile keeps its favourites is no location. A reader
    // that waits on it is given a "{" and its end of file here, so a regression
    // fails (as a JSON file) instead of hanging.
    ASSERT_EQ(mkfifo(dir.Sub("pipe").c_str(), 0600), 0);
    // Atomic because this thread sets it while the release thread reads it in its loop.
    std::atomic<bool> done{false};
    std::thread release([&] {
        while (!done) {
            // Opening a pipe for writing with O_NONBLOCK fails at once while nobody has it open
            // for reading, so this thread never hangs and keeps looking at done. A valid
            // descriptor means that a reader has opened the pipe.
            const int fd = open(dir.Sub("pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                EXPECT_EQ(write(fd, "{", 1), 1);
                // Closing the only writing end gives the reader its end of file, so it cannot wait
                // for more after the "{".
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(GetLocationKind(dir.Win("pipe")), 0);
    // Must be set before the join, or the loop in the release thread would never end.
    done = true;
    release.join();
}

TEST(FavoritesTest, FirefoxProfilesAreReadWholeAndLeftUnchanged) {
    QueryTestEnv env;
    const std::string mozilla = env.DriveC() + "/home/.mozilla";
    CopyFixture("mozilla", mozilla);
    // Taken before the importer exists, so anything that resolving the locations or reading does
    // to the files shows up too.
    const auto before = Snapshot(mozilla);

    CFavorites* firefox = MakeImporter(env, L"CFirefoxFav", SeedLocation(env, L"CFirefoxFav"));
    ASSERT_NE(firefox, nullptr);
    EXPECT_EQ(firefox->Locations().size(), 2u);  // two profiles, each once
    ASSERT_TRUE(firefox->Import());
    std::vector<FavoriteRecord> stored = Stored(env);
    EXPECT_EQ(Titles(stored), (std::set<std::wstring>{L"Debian Wiki", L"日本語のページ 🎉", L"Café crème",
                                                       L"Second profile page"}));
    const FavoriteRecord* japanese = ByTitle(stored, L"日本語のページ 🎉");
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->url, L"https://ja.example.org/ページ");
    // Firefox counts microseconds since 1970, so this is 1700000300 seconds, in November 2023. The
    // value is stored without scaling, unlike the Chrome dates, which are stored in seconds.
    EXPECT_EQ(japanese->addDate, 1700000300000000);  // the browser's own values
    EXPECT_EQ(japanese->lastVisitDate, 1710000001000000);
    EXPECT_EQ(ByTitle(stored, L"Café crème")->lastVisitDate, 0);
    // A log or index file that reading left beside a database would appear here as a new key, even
    // with the database itself unchanged.
    EXPECT_EQ(Snapshot(mozilla), before);

    // A pattern that makes its view in the browser's own schema still reads, and
    // the browser's file still stays as it was.
    env.app().localDb->Access().Exec(
        "update sys_loc_pattern set detail = 'create view moz_view as select b.id, p.url, b.title, b.parent, "
        "b.position, b.dateAdded, b.lastModified, p.last_visit_date as lastVisit from moz_bookmarks b left join "
        "moz_places p on b.fk = p.id ' where browser = 'Firefox'");
    // Without this the four records of the first import would still be there, and the count below
    // would prove nothing about the second.
    env.app().localDb->ClearFavorites();
    // A new importer is made after the update, so the changed pattern row is in place from its
    // Init on.
    CFavorites* again = MakeImporter(env, L"CFirefoxFav", SeedLocation(env, L"CFirefoxFav"));
    ASSERT_TRUE(again->Import());
    EXPECT_EQ(Stored(env).size(), 4u);
    EXPECT_EQ(Snapshot(mozilla), before);
}

TEST(FavoritesTest, FirefoxIsReadWhileTheBrowserHoldsAWriteTransaction) {
    QueryTestEnv env;
    // Only one of the two fixture profiles is copied, so three bookmarks are expected here and not
    // the four of both profiles.
    const std::string profile = env.DriveC() + "/home/.mozilla/firefox/only.default-esr";
    CopyFixture("mozilla/firefox/abcd1234.default-esr", profile);
    const std::string places = profile + "/places.sqlite";
    const std::wstring location = SeedLocation(env, L"CFirefoxFav");

    // Shared locking: the browser writes, uncommitted, while the import reads.
    sqlite3* browser = nullptr;
    ASSERT_EQ(sqlite3_open(places.c_str(), &browser), SQLITE_OK);
    // "begin immediate" takes the write lock at once and the transaction stays open until the
    // rollback, so the import runs while another connection is in the middle of writing.
    ASSERT_TRUE(Exec(browser, "begin immediate; insert into moz_places (id, url, title) values (9, "
                              "'https://pending.example.com/', 'p'); insert into moz_bookmarks (id, type, fk, parent, "
                              "position, title) values (90, 1, 9, 3, 5, 'Pending')"));
    // Taken after the browser's statements, so that the side files its connection made belong to
    // the expected state and only changes by the import can make a difference.
    auto before = Snapshot(profile);
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    // "Pending" is missing because its transaction was never committed.
    EXPECT_EQ(Titles(Stored(env)), (std::set<std::wstring>{L"Debian Wiki", L"日本語のページ 🎉", L"Café crème"}));
    EXPECT_EQ(Snapshot(profile), before);
    ASSERT_TRUE(Exec(browser, "rollback"));
    sqlite3_close(browser);

    // Exclusive locking, as the browser keeps its database while it runs: the
    // committed bookmark in its log is read, the one being written is not.
    ASSERT_EQ(sqlite3_open(places.c_str(), &browser), SQLITE_OK);
    // The locking mode is set before the connection first touches the database. In log mode SQLite
    // then keeps the index of the log in its own memory and holds the lock, so another connection
    // cannot simply open the file and read. The two inserts run outside a transaction, so each is
    // committed as it ends.
    ASSERT_TRUE(Exec(browser, "pragma locking_mode = exclusive; insert into moz_places (id, url, title) values (8, "
                              "'https://committed.example.com/', 'c'); insert into moz_bookmarks (id, type, fk, "
                              "parent, position, title) values (80, 1, 8, 3, 4, 'Committed')"));
    ASSERT_TRUE(Exec(browser, "begin immediate; insert into moz_places (id, url, title) values (9, "
                              "'https://pending.example.com/', 'p'); insert into moz_bookmarks (id, type, fk, parent, "
                              "position, title) values (90, 1, 9, 3, 5, 'Pending')"));
    // The test means something only if the log is there: a committed row already moved into the
    // main file would be found without reading the log.
    ASSERT_TRUE(kelo_test::FileExists(places + "-wal"));
    before = Snapshot(profile);
    env.app().localDb->ClearFavorites();
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    EXPECT_EQ(Titles(Stored(env)),
              (std::set<std::wstring>{L"Debian Wiki", L"日本語のページ 🎉", L"Café crème", L"Committed"}));
    EXPECT_EQ(Snapshot(profile), before);
    ASSERT_TRUE(Exec(browser, "rollback"));
    sqlite3_close(browser);
    // The copy it read is gone.
    const std::string temp = env.DriveC() + "/home/.config/Tarnel/temp";
    // Both outcomes are accepted, a folder that was never made and one that is empty. The first
    // check has to come first, because fs::is_empty throws for a path that does not exist.
    EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp));
}

TEST(FavoritesTest, ChromeBarEntriesOfEachProfileWithDatesInSeconds) {
    QueryTestEnv env;
    const std::string config = env.DriveC() + "/home/.config";
    CopyFixture("google-chrome", config + "/google-chrome");
    // The same profile is placed under both browsers' folders, so each bookmark arrives twice: two
    // entries from two locations give the four records below, but only two different titles.
    CopyFixture("google-chrome", config + "/chromium");
    const auto before = Snapshot(config + "/google-chrome");

    CFavorites* chrome = MakeImporter(env, L"CChromeFav", SeedLocation(env, L"CChromeFav"));
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->Locations().size(), 2u);
    ASSERT_TRUE(chrome->Import());
    std::vector<FavoriteRecord> stored = Stored(env);
    // The bar's own entries, from both folders; not those inside its folders or
    // in the other roots.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(Titles(stored), (std::set<std::wstring>{L"Debian — The universal operating system", L"東京 🗼 Ñandú"}));
    const FavoriteRecord* tokyo = ByTitle(stored, L"東京 🗼 Ñandú");
    EXPECT_EQ(tokyo->url, L"https://tokyo.example.jp/東京");
    // Chrome's file counts microseconds since 1601. Less the 11644473600 seconds from 1601 to
    // 1970, this value is 1655526800 in Unix time, in June 2022.
    EXPECT_EQ(tokyo->addDate, 13300000400LL);  // seconds since 1601
    EXPECT_EQ(Snapshot(config + "/google-chrome"), before);
}

TEST(FavoritesTest, InternetShortcutsWithAnAddressBecomeFavourites) {
    QueryTestEnv env;
    CopyFixture("Favorites", env.DriveC() + "/home/Favorites");
    CFavorites* ie = MakeImporter(env, L"CIEFav", SeedLocation(env, L"CIEFav"));
    ASSERT_NE(ie, nullptr);
    ASSERT_TRUE(ie->Import());
    std::vector<FavoriteRecord> stored = Stored(env);
    // The title is the file's name without its extension, not something from inside the shortcut.
    EXPECT_EQ(Titles(stored), (std::set<std::wstring>{L"Example", L"日本語 ✓"}));
    const FavoriteRecord* japanese = ByTitle(stored, L"日本語 ✓");
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->url, L"https://sub.example.org/ページ");
    // 11644473600 is the number of seconds from 1601 to 1970. A date counted from 1970 would be
    // about 1.7 billion and fall below this bound, while one in microseconds or finer would go far
    // beyond the upper bound, which lies some 369 years after 1970.
    EXPECT_GT(japanese->addDate, 11644473600LL);  // after 1970, in seconds since 1601
    EXPECT_LT(japanese->addDate, 11644473600LL * 2);
}

TEST(FavoritesTest, The360seDatabaseIsFoundByItsFolderAndKeepsEachRowsIcon) {
    QueryTestEnv env;
    const std::string folder = env.DriveC() + "/home/.config/360se6";
    CopyFixture("360se6", folder);
    const auto before = Snapshot(folder);
    // The row must be there before the importer is made. Its location is empty, so the database
    // has to be found without a path. posform names the table, and the attr_ values name the
    // column from which each field of a record is read.
    env.app().localDb->Access().Exec(
        "insert into sys_loc_pattern (browser, classname, location, posform, attr_url, attr_name, attr_icopos, "
        "attr_favindex, attr_lovefav, attr_adddate, attr_lastmodify) values ('360se', 'C360seFav', '', 'tb_fav', "
        "'url', 'title', '@%appdata%Roaming\\360se6\\apps\\data\\users\\default\\data\\ico', 'pos', 'is_best', "
        "'create_time', 'last_modify_time')");
    CFavorites* se = MakeImporter(env, L"C360seFav", L"");
    ASSERT_NE(se, nullptr);
    ASSERT_EQ(se->Locations().size(), 1u);
    std::vector<FavoriteRecord> read;
    // ReadAll fills the records without storing them, so order, icon path and mark can be checked
    // row by row before Import puts them into the user database.
    se->GetReader()->ReadAll(read);
    ASSERT_EQ(read.size(), 2u);  // the folder row has no address
    EXPECT_EQ(read[0].title, L"新浪网");
    EXPECT_EQ(read[0].browser, L"360se");
    EXPECT_EQ(read[0].position, 1);
    EXPECT_EQ(read[0].loveMark, 1);
    EXPECT_EQ(read[0].addDate, 1600000100);
    EXPECT_EQ(read[1].title, L"Ünïcödé ✓");
    // Each icon is named after its own row's host.
    const std::wstring sina = L"\\www.sina.com.cn.ico", unicode = L"\\unicode.example.com.ico";
    // Only the end of the path is compared, since the folder before it depends on where the test's
    // home is. The path must be at least as long as the expected end: the subtraction is unsigned,
    // and substr throws when the start is past the end.
    EXPECT_EQ(read[0].iconPath.substr(read[0].iconPath.size() - sina.size()), sina);
    EXPECT_EQ(read[1].iconPath.substr(read[1].iconPath.size() - unicode.size()), unicode);
    ASSERT_TRUE(se->Import());
    EXPECT_EQ(Stored(env).size(), 2u);
    EXPECT_EQ(Snapshot(folder), before);
}

TEST(FavoritesTest, TableAndColumnNamesAreQuotedAndNeverRunAsSql) {
    QueryTestEnv env;
    kelo_test::TempDir dir;
    const std::string path = dir.Sub("odd.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Inside a quoted SQL name a doubled quote stands for one, so the table is really called fav
    // "list", and one of its columns has a space in its name.
    ASSERT_TRUE(Exec(db, "create table \"fav \"\"list\"\"\" (\"the url\" text, title text);"
                         "insert into \"fav \"\"list\"\"\" values ('https://odd.example.com/', 'Odd');"));
    sqlite3_close(db);
    // Read after the connection is closed, so the bytes are the finished file that both reads
    // below must leave as it is.
    const std::string bytes = ReadFileBytes(path);

    CFavorites* se = MakeImporter(env, L"C360seFav", dir.Win("odd.db"));
    CFavoritesReader& reader = *se->GetReader();
    // The plain name is given, with single quotes marks left undoubled; quoting it for SQL is the
    // reader's task.
    reader.SetField("posForm", "fav \"list\"");
    reader.SetField("ATTR_URL", "the url");
    reader.SetField("ATTR_NAME", "title");
    std::vector<FavoriteRecord> read;
    reader.ReadSqlite(dir.Win("odd.db"), read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].url, L"https://odd.example.com/");
    EXPECT_EQ(read[0].title, L"Odd");

    // Pasted between quotes as it is, this text would end the name after x, run a drop of the
    // table and turn the rest into a comment. Quoted properly it is one long name that no table
    // has, so nothing is read and the file keeps its bytes.
    reader.SetField("posForm", "x\" (a); drop table \"fav \"\"list\"\"\"; --");
    read.clear();
    reader.ReadSqlite(dir.Win("odd.db"), read);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST(FavoritesTest, DamagedFilesImportNothingAndAreLogged) {
    QueryTestEnv env;
    kelo_test::TempDir dir;
    CFavorites* chrome = MakeImporter(env, L"CChromeFav", L"");
    CFavoritesReader& reader = *chrome->GetReader();
    // Each call starts with an empty vector, so a result never contains entries of an earlier
    // file.
    auto readJson = [&](const std::string& name) {
        std::vector<FavoriteRecord> read;
        reader.ReadJsonBookmarks(win::ToWindowsPath(kFixtures + "/damaged/" + name), read);
        return read;
    };
    EXPECT_TRUE(readJson("cut-Bookmarks").empty());
    EXPECT_TRUE(readJson("wrong-kind-Bookmarks").empty());
    EXPECT_NE(env.LogText().find("Bookmarks file damaged"), std::string::npos);
    // Entries of the wrong kind are passed over; the others are kept.
    std::vector<FavoriteRecord> mixed = readJson("wrong-entries-Bookmarks");
    ASSERT_EQ(mixed.size(), 2u);
    // This entry is kept for its address alone; its title stays empty and its date 0.
    EXPECT_EQ(mixed[0].url, L"https://kept.example.com/");
    EXPECT_EQ(mixed[0].title, L"");
    EXPECT_EQ(mixed[0].addDate, 0);
    EXPECT_EQ(mixed[1].title, L"Good");
    EXPECT_NE(env.LogText().find("unexpected kind"), std::string::npos);

    // A file far larger than any bookmarks file is not read.
    std::string huge = "{\"roots\":{\"bookmark_bar\":{\"children\":[";
    // Spaces between values are allowed in JSON, so the file is well formed and only its size can
    // be the reason to refuse it. With the text around them it is longer than
    // kMaxFavoritesFileBytes.
    huge.append(kMaxFavoritesFileBytes, ' ');
    huge += "]}}}";
    WriteFileBytes(dir.Sub("Bookmarks"), huge);
    std::vector<FavoriteRecord> read;
    reader.ReadJsonBookmarks(dir.Win("Bookmarks"), read);
    EXPECT_TRUE(read.empty());
    EXPECT_NE(env.LogText().find("Bookmarks file not read"), std::string::npos);

    // A pipe among the favourites is passed over instead of waited on.
    ASSERT_EQ(mkfifo(dir.Sub("pipe.url").c_str(), 0600), 0);
    // The folder also holds the oversized Bookmarks file from above, so the single record expected
    // below shows that only the real shortcut counts.
    WriteFileBytes(dir.Sub("ok.url"), "[InternetShortcut]\r\nURL=https://ok.example.com/\r\n");
    read.clear();
    reader.ReadUrlFolder(dir.Win(), read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].title, L"ok");
    read.clear();

    CFavorites* firefox = MakeImporter(env, L"CFirefoxFav", L"");
    firefox->GetReader()->ReadSqlite(win::ToWindowsPath(kFixtures + "/damaged/cut-places.sqlite"), read);
    EXPECT_TRUE(read.empty());
}

// The bytes and the last-write time (to the nanosecond) of each file that is
// there, for files that must be left exactly as they were.
std::map<std::string, std::string> Facts(const std::vector<std::string>& paths) {
    std::map<std::string, std::string> facts;
    for (const std::string& path : paths) {
        struct stat st;
        // A file that is missing is left out and is no error, so the size of the result tells
        // which files exist: 1 for the database alone, 3 with its log and index.
        if (stat(path.c_str(), &st) != 0) continue;
        // The time is put together only to be compared, never to be parsed, so the nanoseconds
        // need no leading zeros. The whole content is kept instead of a digest.
        facts[path] = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
                      ReadFileBytes(path);
    }
    return facts;
}

// These are the endings SQLite itself uses for the log, the shared index and the rollback journal
// beside a database.
std::vector<std::string> WithLogAndIndex(const std::string& db) { return {db, db + "-wal", db + "-shm", db + "-journal"}; }

// A browser killed with a bookmark in its log leaves the log and the shared index
// beside the database; one that closed leaves neither; an older one keeps a
// rollback journal. In each case every byte and time of its files stays.
TEST(FavoritesTest, BrowserFilesKeepEveryByteAndTime) {
    QueryTestEnv env;
    const std::string profile = env.DriveC() + "/home/.mozilla/firefox/only.default-esr";
    CopyFixture("mozilla/firefox/abcd1234.default-esr", profile);
    const std::string places = profile + "/places.sqlite";
    const std::wstring location = SeedLocation(env, L"CFirefoxFav");
    const std::set<std::wstring> fixture{L"Debian Wiki", L"日本語のページ 🎉", L"Café crème"};

    // Closed cleanly: no log, no index.
    auto before = Facts(WithLogAndIndex(places));
    ASSERT_EQ(before.size(), 1u);
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    EXPECT_EQ(Titles(Stored(env)), fixture);
    EXPECT_EQ(Facts(WithLogAndIndex(places)), before);

    // Killed: its last bookmark is only in the log it left.
    const pid_t browser = fork();
    ASSERT_GE(browser, 0);
    if (browser == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(places.c_str(), &db) != SQLITE_OK) _exit(1);
        // Turning off automatic checkpoints keeps the new rows in the log, so the import finds the
        // bookmark only if it reads the log too.
        const bool ok = Exec(db, "pragma wal_autocheckpoint = 0; insert into moz_places (id, url, title) values (7, "
                                 "'https://left.example.com/', 'l'); insert into moz_bookmarks (id, type, fk, parent, "
                                 "position, title) values (70, 1, 7, 3, 6, 'Left in the log')");
        // _exit runs no destructors or exit handlers, so the child neither closes SQLite nor tears
        // down its copy of the test environment. The child reports by exit code, 1 for a failed
        // open and 2 for failed SQL, which the parent checks.
        _exit(ok ? 0 : 2);  // without closing, as a killed browser
    }
    int status = 0;
    // The files are looked at only after the child has ended, when nothing writes to them any
    // more.
    ASSERT_EQ(waitpid(browser, &status, 0), browser);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    before = Facts(WithLogAndIndex(places));
    // The database, its log and its index, but no rollback journal.
    ASSERT_EQ(before.size(), 3u);
    env.app().localDb->ClearFavorites();
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    std::set<std::wstring> withLog = fixture;
    withLog.insert(L"Left in the log");
    EXPECT_EQ(Titles(Stored(env)), withLog);
    EXPECT_EQ(Facts(WithLogAndIndex(places)), before);

    // A rollback-journal database.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(places.c_str(), &db), SQLITE_OK);
        // Leaving log mode first moves the log into the database and then removes the log and
        // index. The bookmark from the log is now in the main file, which is why the same titles
        // are expected again with only one file left.
        ASSERT_TRUE(Exec(db, "pragma journal_mode = delete"));
        sqlite3_close(db);
    }
    before = Facts(WithLogAndIndex(places));
    ASSERT_EQ(before.size(), 1u);
    env.app().localDb->ClearFavorites();
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    EXPECT_EQ(Titles(Stored(env)), withLog);
    EXPECT_EQ(Facts(WithLogAndIndex(places)), before);
}

// A rollback-journal database its browser holds with an exclusive lock is
// reported locked (not damaged) and read at the next scan, once the lock is gone.
TEST(FavoritesTest, ALockedDatabaseIsSaidLockedAndReadOnceFree) {
    QueryTestEnv env;
    const std::string profile = env.DriveC() + "/home/.mozilla/firefox/only.default-esr";
    CopyFixture("mozilla/firefox/abcd1234.default-esr", profile);
    const std::string places = profile + "/places.sqlite";
    const std::wstring location = SeedLocation(env, L"CFirefoxFav");
    sqlite3* browser = nullptr;
    ASSERT_EQ(sqlite3_open(places.c_str(), &browser), SQLITE_OK);
    // The journal mode is changed first because readers are not shut out by a writer in log mode
    // in this way. With a rollback journal an exclusive lock keeps other connections from reading
    // at all.
    ASSERT_TRUE(Exec(browser, "pragma journal_mode = delete; pragma locking_mode = exclusive; begin exclusive; "
                              "insert into moz_places (id, url, title) values (9, 'https://pending.example.com/', 'p')"));
    // Import still reports success: a locked database adds no records but is no failure of the
    // import as a whole.
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    EXPECT_TRUE(Stored(env).empty());
    const std::string log = env.LogText();
    EXPECT_NE(log.find("Favorites database locked"), std::string::npos) << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
    ASSERT_TRUE(Exec(browser, "rollback"));
    sqlite3_close(browser);
    ASSERT_TRUE(MakeImporter(env, L"CFirefoxFav", location)->Import());
    // The row written under the lock was rolled back, so only the three fixture bookmarks remain.
    EXPECT_EQ(Stored(env).size(), 3u);
}

// Each favourites file that cannot be read says so in one line, by name and why.
TEST(FavoritesTest, EveryUnreadableFavouritesFileIsLoggedWithItsReason) {
    QueryTestEnv env;
    kelo_test::TempDir dir;
    std::string corrupt = ReadFileBytes(kFixtures + "/mozilla/firefox/abcd1234.default-esr/places.sqlite");
    // The first 100 bytes are SQLite's file header and stay, so the file is still taken for a
    // database and fails only when its pages are read. Each later byte is the low byte of 0xA5 ^
    // i, for example 0xC1 at offset 100.
    for (size_t i = 100; i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(0xA5 ^ i);
    const struct {
        const char* className;
        const char* file;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"CFirefoxFav", "text/places.sqlite", "this is no database", "(neither a bookmarks file nor a SQLite database)"},
        {"CFirefoxFav", "corrupt/places.sqlite", corrupt, "Favorites database damaged ("},
        {"CChromeFav", "empty/Bookmarks", "", "(empty)"},
        {"CChromeFav", "array/Bookmarks", "[{\"roots\": {}}]", "(a JSON array, not an object)"},
        {"CChromeFav", "bom/Bookmarks", "\xEF\xBB\xBF{\"roots\": {}}", "(begins with a byte order mark)"},
        // A member on the way to the list that is no object.
        {"CChromeFav", "roots-array/Bookmarks", "{\"roots\":[1,2,3]}", "Bookmarks file damaged: "},
        {"CChromeFav", "bar-number/Bookmarks", "{\"roots\":{\"bookmark_bar\":5}}", "Bookmarks file damaged: "},
        {"CChromeFav", "list-object/Bookmarks", "{\"roots\":{\"bookmark_bar\":{\"children\":{}}}}",
         "Bookmarks file damaged: "},
    };
    for (const auto& c : cases) {
        // Each case has a folder of its own, because several files share the name Bookmarks or
        // places.sqlite.
        fs::create_directories(fs::path(dir.Sub(c.file)).parent_path());
        WriteFileBytes(dir.Sub(c.file), c.bytes);
        const std::string before = env.LogText();
        CFavorites* importer = MakeImporter(env, Utf8ToWide(c.className), dir.Win(c.file));
        ASSERT_NE(importer, nullptr);
        importer->Import();
        // Cutting off the text that was there before leaves only the lines this case added, so a
        // message from an earlier case cannot satisfy the checks.
        const std::string added = env.LogText().substr(before.size());
        EXPECT_NE(added.find(c.logged), std::string::npos) << c.file << ": " << added;
        // For the case whose path begins with "t" the folder name is enough; for the others the
        // line must contain the path as written in the table.
        EXPECT_NE(added.find(c.file[0] == 't' ? "text" : c.file), std::string::npos) << added;
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    }
    // A file that has no such list has nothing wrong with it.
    fs::create_directories(dir.Sub("no-bar"));
    // Here bookmark_bar is absent, whereas in the "bar-number" case it is present but no object.
    // Only the second is reported.
    WriteFileBytes(dir.Sub("no-bar/Bookmarks"), "{\"roots\":{\"other\":{\"children\":[]}}}");
    const std::string before = env.LogText();
    MakeImporter(env, L"CChromeFav", dir.Win("no-bar/Bookmarks"))->Import();
    EXPECT_EQ(env.LogText(), before);
    EXPECT_TRUE(Stored(env).empty());
}

// A database whose rows are damaged where its schema is not fails while its rows
// are read: the failed step is logged with SQLite's code, message and statement,
// and the file is said damaged, not locked.
TEST(FavoritesTest, AStepThatFailsInABrowsersDatabaseIsLoggedWithItsStatement) {
    QueryTestEnv env;
    kelo_test::TempDir dir;
    const std::string file = dir.Sub("rows.sqlite");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The page size only takes effect if it is set before the first table is made; the offsets
        // below depend on 4096. The open transaction makes the 400 inserts one commit.
        ASSERT_TRUE(Exec(db, "pragma page_size = 4096; create table t (url text); begin"));
        // Each address is over 200 bytes long, so 400 rows take some 20 pages, far too many for
        // the table's root page to hold by itself.
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(Exec(db, ("insert into t values ('https://" + std::to_string(i) + ".example.com/" +
                                  std::string(200, 'a') + "')")
                                     .c_str()));
        ASSERT_TRUE(Exec(db, "commit"));
        sqlite3_close(db);
    }
    // The schema (page 1) and the table's root (page 2) stay; its leaves are garbage.
    std::string bytes = ReadFileBytes(file);
    // Makes sure that there are pages after the root, or the damage below would hit nothing.
    ASSERT_GT(bytes.size(), 3u * 4096);
    // Offset 2 * 4096 = 8192 is the start of page 3. Since the schema and root are intact, the
    // statement can be prepared and fails only when it is stepped into a leaf.
    for (size_t i = 2 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
    WriteFileBytes(file, bytes);

    CFavorites* importer = MakeImporter(env, L"CFirefoxFav", L"");
    CFavoritesReader* reader = importer->GetReader();
    reader->SetField("posForm", "t");
    reader->SetField("ATTR_URL", "url");
    std::vector<FavoriteRecord> read;
    const std::string before = env.LogText();
    reader->ReadSqlite(win::ToWindowsPath(file), read);
    const std::string added = env.LogText().substr(before.size());
    EXPECT_TRUE(read.empty());
    // 11 is SQLITE_CORRUPT, and the text after it is SQLite's own message for that code. Both
    // names appear quoted, as the reader writes them into the statement.
    EXPECT_NE(added.find("[ERROR] SQLite step failed (11): database disk image is malformed; statement: select \"url\" "
                         "from \"t\""),
              std::string::npos)
        << added;
    EXPECT_NE(added.find("Favorites database damaged (database disk image is malformed): "), std::string::npos) << added;
    EXPECT_EQ(added.find("locked"), std::string::npos) << added;
}

// A bookmarks file of 30,000 entries (12.6 MB in a browser) is imported whole.
TEST(FavoritesTest, LargeBookmarksFilesAreImported) {
    QueryTestEnv env;
    kelo_test::TempDir dir;
    std::string json = "{\"roots\": {\"bookmark_bar\": {\"children\": [";
    for (int i = 0; i < 30000; ++i) {
        // The comma goes before each entry but the first, which keeps the list valid JSON. The 300
        // bytes of padding alone come to 9,000,000 bytes over 30,000 entries, more than the 8 MiB
        // (8,388,608) checked below.
        json += std::string(i ? "," : "") + "{\"id\": \"" + std::to_string(i) + "\", \"name\": \"page " +
                std::to_string(i) + "\", \"type\": \"url\", \"url\": \"https://example.org/" + std::to_string(i) +
                "\", \"meta_info\": {\"power_bookmark_meta\": \"" + std::string(300, 'x') + "\"}}";
    }
    json += "]}}}";
    // Keeps the test honest if the entries are ever made shorter. The file must also stay below
    // kMaxFavoritesFileBytes, or the reader would refuse it.
    ASSERT_GT(json.size(), 8u * 1024 * 1024);
    WriteFileBytes(dir.Sub("Bookmarks"), json);
    ASSERT_TRUE(MakeImporter(env, L"CChromeFav", dir.Win("Bookmarks"))->Import());
    EXPECT_EQ(Stored(env).size(), 30000u);
}

}  // namespace
