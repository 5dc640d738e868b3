// Browser favourites databases: a places.sqlite of any content is read through
// the pattern's view into records, or passed over, without harm.
#include <vector>

#include "core/local_db.h"
#include "query/favorites.h"
#include "query/favorites_reader.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/temp_dir.h"

namespace {

kelo_test::TempDir& Folder() {
    static auto* folder = new kelo_test::TempDir;  // one folder for the whole run
    return *folder;
}

// Set up once and used for each input. posForm names the view that the detail statement creates,
// and the url, title, position and date fields name its columns, so they have to change together.
CFavoritesReader& Reader() {
    static auto* owner = new CFirefoxFav;
    static CFavoritesReader* reader = [] {
        auto* r = new CFavoritesReader(owner, nullptr);
        r->SetField("posForm", "@moz_view");
        r->SetField("ATTR_URL", "url");
        r->SetField("ATTR_NAME", "title");
        r->SetField("ATTR_FAVINDEX", "position");
        r->SetField("ATTR_ICOPOS", "@ico");
        r->SetField("ATTR_ADDDATE", "dateAdded");
        r->SetField("ATTR_LASTMODIFY", "lastModified");
        r->SetField("ATTR_LASTVISIT", "lastVisit");
        // The left join keeps bookmarks without a matching place, whose url and lastVisit are then
        // null.
        r->SetField("detail",
                    "create view moz_view as select b.id, p.url, b.title, b.parent, b.position, b.dateAdded, "
                    "b.lastModified, p.last_visit_date as lastVisit from moz_bookmarks b left join moz_places p "
                    "on b.fk = p.id ");
        return r;
    }();
    return *reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelo_test::TempDir& folder = Folder();
    // SQLite would apply a journal or write-ahead log left beside the database, so a result could
    // depend on an earlier input.
    for (const char* tail : {"", "-wal", "-shm", "-journal"})
        kelo_test::RemoveTree(folder.Sub(std::string("places.sqlite") + tail));
    kelo_test::WriteFileBytes(folder.Sub("places.sqlite"), kelo_fuzz::Bytes(data, size));
    std::vector<FavoriteRecord> records;
    // Only files that GetLocationKind classes as 3 reach ReadSqlite; for other bytes records stays
    // empty.
    if (GetLocationKind(folder.Win("places.sqlite")) == 3) Reader().ReadSqlite(folder.Win("places.sqlite"), records);
    return 0;
}
