// Importing favourites: 10,000 records stored in one transaction.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/local_db.h"
#include "platform/win32/paths.h"

namespace {

// A scratch folder for the database file, removed afterwards.
class ScratchFolder {
public:
    // mkdtemp fills in the X's of pattern in place, so after success pattern is the real folder
    // name. On failure path_ stays empty, which ok() reports and the destructor takes as nothing
    // to remove.
    ScratchFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelo-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder()
    {
        // rmdir takes only an empty folder, so both files go first; the journal is often gone
        // already, and its unlink then simply fails.
        if (!path_.empty()) {
            unlink((path_ + "/kelolocal.sqlite").c_str());
            unlink((path_ + "/kelolocal.sqlite-journal").c_str());
            rmdir(path_.c_str());
        }
    }
    std::wstring Database() const
    {
        return win::PathFromUtf8(path_ + "/kelolocal.sqlite");
    }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

void BM_InsertFavorites(benchmark::State& state)
{
    ScratchFolder dir;
    // Declared after dir, so it is destroyed before the folder is removed.
    CLocalDb db(dir.Database());
    if (!dir.ok() || !db.IsOpen() ||
        !db.Access().Exec("CREATE TABLE data_loc_favorite (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER,"
                          " title TEXT, url TEXT, add_date TEXT, last_modify_date TEXT, last_visit_date TEXT,"
                          " reserved TEXT)")) {
        state.SkipWithError("cannot make the database");
        return;
    }
    std::vector<FavoriteRecord> records(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].browser = L"Firefox";
        records[i].title = L"Bookmark \x4E66\x7B7E " + std::to_wstring(i);
        records[i].url = L"https://example.org/page/" + std::to_wstring(i) + L"?q=kelo";
        // Each record gets its own dates: record 5 is added at 1600000000000005 and modified at
        // 1600000000000006.
        records[i].addDate = 1600000000000000LL + static_cast<int64_t>(i);
        records[i].lastModifyDate = records[i].addDate + 1;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the table is left out of the time, and each pass then inserts the same records
        // into an empty table instead of a growing one.
        db.ClearFavorites();
        state.ResumeTiming();
        if (!db.InsertFavorites(records)) {
            state.SkipWithError("import failed");
            return;
        }
    }
    // One pass counts as range(0) items, so the rate reads as records per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertFavorites)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
