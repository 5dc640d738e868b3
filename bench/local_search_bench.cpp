// The local search and the favourites import: scoring file names, one typed
// word searched over trees of 10,000 and 100,000 files (and of 10,000 with a
// link to the home folder in it), and full imports of 10,000 Chrome
// bookmarks and of a places.sqlite with 10,000 bookmarks.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_home.h"
#include "core/app.h"
#include "core/app_links.h"
#include "core/local_db.h"
#include "platform/win32/paths.h"
#include "query/favorites.h"
#include "query/favorites_reader.h"
#include "query/file_score.h"
#include "query/local_search.h"
#include "query/query_parts.h"
#include "query/search_service.h"
#include "query/worker.h"

namespace {

// Each benchmark builds its input in memory or under a BenchHome, then times one step of the query
// layer on it. The search case drives a whole CApp: it starts work through the service and spins
// until CountWorkers reaches zero, so a search is timed to the end of its worker. The two import
// cases share TimeImports, which is given the field names and a read function and stores the
// records in the database from MakeUserDb. Where a BenchHome is used it is made first, because the
// trees, files and databases lie in its folder and go with it.
constexpr int kCount = 10000;

void WriteFile(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void BM_ScoreFileName(benchmark::State& state) {
    std::wstring wanted;
    for (const wchar_t* extension : {L"desktop", L"lnk", L"exe"}) AddWantedExtension(wanted, extension);
    std::vector<std::wstring> names;
    const wchar_t* stems[] = {L"Google Chrome", L"firefox-esr", L"LibreOffice Writer", L"腾讯 视频", L"uninstall",
                              L"readme", L"Visual Studio Code", L"gnome-calculator"};
    const wchar_t* extensions[] = {L".lnk", L".exe", L".txt", L".desktop"};
    // Four divides eight, so a stem keeps one extension throughout: i = 0 gives "Google
    // Chrome0.lnk", i = 5 gives "readme5.exe". Stems 2 and 6 get .txt, which is not among the
    // wanted extensions, so a quarter of the names have an unwanted one.
    for (int i = 0; i < 1000; ++i)
        names.push_back(std::wstring(stems[i % 8]) + std::to_wstring(i) + extensions[i % 4]);
    FileScoreContext context;
    context.word = L"chrome";
    // The context holds only a pointer, so wanted has to outlive it.
    context.wanted = &wanted;
    const std::wstring folder = L"c:\\home\\user\\.local\\share\\applications";
    size_t i = 0;
    for (auto _ : state) {
        // Keeps the compiler from dropping a call whose result is not used.
        benchmark::DoNotOptimize(ScoreFileName(names[i], folder, &context));
        // Walks the names round and round, so the figure is an average over matching and other
        // names.
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreFileName);

// count files in folders of 100 below folder, named after stem.
void MakeTree(const std::string& folder, int count, const char* stem) {
    mkdir(folder.c_str(), 0700);
    // Whole groups only: 10,000 gives 100 folders, while 250 would give two folders and 200 files.
    for (int group = 0; group < count / 100; ++group) {
        const std::string dir = folder + "/group" + std::to_string(group);
        mkdir(dir.c_str(), 0700);
        for (int file = 0; file < 100; ++file) {
            char name[64];
            // The number runs on across folders: group 1, file 43 is "program 000143.exe". Files
            // 0, 3, ... 99 of a folder become .txt, which leaves 66 .exe in each hundred, or 6,600
            // in a tree of 10,000.
            std::snprintf(name, sizeof name, "/%s %06d%s", stem, group * 100 + file, file % 3 ? ".exe" : ".txt");
            WriteFile(dir + name, "x");
        }
    }
}

// From the typed change to the worker having handed its rows over, over a tree
// of state.range(0) files in folders of 100. With state.range(1) the tree also
// holds a link to the home folder, as a desktop often does, and the home folder
// as many files again outside the tree. The folders are read at the start
// (cold_ms: that read, as the start does it); first_ms is the first keystroke
// after it, and every keystroke is timed as the benchmark's time.
void BM_SearchFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchHome home;
    const std::string tree = home.root() + "/tree";
    MakeTree(tree, count, "program");
    if (state.range(1)) {
        MakeTree(home.root() + "/documents", count, "program document");
        // The link points at the folder that holds the tree itself, so following it leads to the
        // documents and also back into the tree, a loop.
        if (symlink(home.root().c_str(), (tree + "/Home").c_str()) != 0) state.SkipWithError("no link");
    }
    LinkQueryLayerOnce();
    auto app = std::make_unique<CApp>();
    CSearchService& service = *app->GetSearchService();
    // Replaces the whole list, so the tree made above is the one folder set for the search.
    service.searchFolders = {win::ToWindowsPath(tree)};
    service.wantedExtensions.clear();
    AddWantedExtension(service.wantedExtensions, L"exe");
    // Raised before each search, so the first has stamp 1 and no two searches share one.
    int stamp = 0;
    // StartSearch leaves the work to a worker, so the search counts as over only when no worker is
    // left. Yielding instead of sleeping keeps a sleep's length out of the measured time.
    auto search = [&] {
        service.StartSearch(L"program 0", 0x200, nullptr, ++stamp, 0);
        while (CountWorkers(app.get()) > 0) std::this_thread::yield();
    };
    auto waitForWorkers = [&] {
        while (CountWorkers(app.get()) > 0) std::this_thread::yield();
    };
    // Lets workers that may already be running end first, so that they do not count into cold_ms.
    waitForWorkers();
    const auto cold = std::chrono::steady_clock::now();
    // Has to come before the first search; otherwise first_ms would take in the reading of the
    // folders too.
    StartFolderWarmUp(app.get(), service);
    waitForWorkers();
    state.counters["cold_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cold).count();
    const auto first = std::chrono::steady_clock::now();
    search();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    for (auto _ : state) search();
    // Takes the application down while its home folder still exists and after the timed loop has
    // ended.
    app.reset();
}
BENCHMARK(BM_SearchFiles)
    ->ArgNames({"files", "home_link"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

// A user database with the favourites table, for the imports to store into.
std::unique_ptr<CLocalDb> MakeUserDb(const std::string& folder) {
    // The file lies in the caller's folder and goes with it, so each benchmark starts on a table
    // of its own, empty.
    auto db = std::make_unique<CLocalDb>(win::PathFromUtf8(folder + "/kelolocal.sqlite"));
    db->Access().Exec(
        "CREATE TABLE data_loc_favorite (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER, title TEXT, url TEXT,"
        " add_date TEXT, last_modify_date TEXT, last_visit_date TEXT, reserved TEXT)");
    return db;
}

// Times full imports of one file: reader's records read by read, then stored.
template <class Read>
void TimeImports(benchmark::State& state, CLocalDb& db, CFavoritesReader& reader,
                 const std::vector<std::pair<const char*, const char*>>& fields, Read read) {
    // The fields tell the reader where the list lies and what its columns are called. They are set
    // once, before the loop, so their cost is not measured.
    for (const auto& [name, value] : fields) reader.SetField(name, value);
    for (auto _ : state) {
        // A new list for each pass, so the count checked below is that of this read alone.
        std::vector<FavoriteRecord> records;
        read(records);
        // Both sources are written with kCount bookmarks. Any other count means the fields and the
        // file do not fit together, and the time would stand for different work.
        if (records.size() != static_cast<size_t>(kCount)) state.SkipWithError("bookmarks not read");
        db.InsertFavorites(records);
        // The table was empty for the first pass; clearing it after each store keeps it so for the
        // next, outside the measured time.
        state.PauseTiming();
        db.ClearFavorites();
        state.ResumeTiming();
    }
}

void BM_ImportChromeBookmarks(benchmark::State& state) {
    BenchHome home;
    std::string json = "{ \"roots\": { \"bookmark_bar\": { \"children\": [\n";
    for (int i = 0; i < kCount; ++i) {
        // The comma goes before each entry but the first, so the list has no trailing one.
        // Starting at 1000000 keeps the dates equally long: i = 5 gives 13300000001000005.
        json += std::string(i ? ",\n" : "") + "{ \"date_added\": \"1330000000" + std::to_string(1000000 + i) +
                "\", \"id\": \"" + std::to_string(i) + "\", \"name\": \"书签 bookmark " + std::to_string(i) +
                "\", \"type\": \"url\", \"url\": \"https://example.org/page/" + std::to_string(i) + "\" }";
    }
    json += "] } } }\n";
    const std::string file = home.root() + "/Bookmarks";
    WriteFile(file, json);
    std::unique_ptr<CLocalDb> db = MakeUserDb(home.root());
    CChromeFav chrome;
    // The reader gets the address of chrome, which is therefore declared first and outlives it.
    CFavoritesReader reader(&chrome, nullptr);
    const std::wstring path = win::ToWindowsPath(file);
    // posForm is the path of keys down to the list in the JSON built above, and the other fields
    // name the keys of one entry. A change to either side has to be made to both.
    TimeImports(state, *db, reader,
                {{"posForm", "roots.bookmark_bar.children"}, {"ATTR_URL", "url"}, {"ATTR_NAME", "name"},
                 {"ATTR_FAVINDEX", "id"}, {"ATTR_ADDDATE", "date_added"}},
                [&](std::vector<FavoriteRecord>& records) { reader.ReadJsonBookmarks(path, records); });
}
BENCHMARK(BM_ImportChromeBookmarks)->Unit(benchmark::kMillisecond);

void BM_ImportPlacesSqlite(benchmark::State& state) {
    BenchHome home;
    const std::string file = home.root() + "/places.sqlite";
    sqlite3* places = nullptr;
    sqlite3_open(file.c_str(), &places);
    // The 10000 in the recursive query has to equal kCount, or TimeImports reports the bookmarks
    // as not read. moz_places is filled first because the bookmarks are selected from it, each
    // with fk equal to its place's id. One transaction around both inserts spares a commit for
    // each row.
    sqlite3_exec(places,
                 "pragma journal_mode = wal;"
                 "create table moz_places (id integer primary key, url longvarchar, title longvarchar,"
                 " last_visit_date integer);"
                 "create table moz_bookmarks (id integer primary key, type integer, fk integer, parent integer,"
                 " position integer, title longvarchar, dateAdded integer, lastModified integer);"
                 "begin;"
                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000)"
                 " insert into moz_places select i, 'https://example.org/page/' || i, 'page ' || i,"
                 " 1700000000000000 + i from n;"
                 "insert into moz_bookmarks select id, 1, id, 3, id, '书签 bookmark ' || id, 1700000000000000,"
                 " 1700000000000001 from moz_places;"
                 "commit;",
                 nullptr, nullptr, nullptr);
    // Closing the last connection moves the write-ahead log into places.sqlite, so the main file
    // holds all the rows before the import reads it.
    sqlite3_close(places);
    std::unique_ptr<CLocalDb> db = MakeUserDb(home.root());
    CFirefoxFav firefox;
    CFavoritesReader reader(&firefox, nullptr);
    const std::wstring path = win::ToWindowsPath(file);
    // detail creates the temporary view that posForm names, and the other fields are columns of
    // that view; lastVisit exists only as its alias for last_visit_date. The left join would keep
    // a bookmark that has no place, though here each has one.
    TimeImports(state, *db, reader,
                {{"posForm", "@moz_view"}, {"ATTR_URL", "url"}, {"ATTR_NAME", "title"}, {"ATTR_FAVINDEX", "position"},
                 {"ATTR_ADDDATE", "dateAdded"}, {"ATTR_LASTMODIFY", "lastModified"}, {"ATTR_LASTVISIT", "lastVisit"},
                 {"detail", "create temp view moz_view as select b.id, p.url, b.title, b.parent, b.position, "
                            "b.dateAdded, b.lastModified, p.last_visit_date as lastVisit from moz_bookmarks b left "
                            "join moz_places p on b.fk = p.id "}},
                [&](std::vector<FavoriteRecord>& records) { reader.ReadSqlite(path, records); });
}
BENCHMARK(BM_ImportPlacesSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
