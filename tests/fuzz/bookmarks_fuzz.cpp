// Browser favourites files: a Bookmarks file (JSON) or an Internet Shortcut
// file, whatever it holds, is read into records or passed over without harm.
#include <cstdio>
#include <vector>

#include "core/local_db.h"
#include "platform/win32/paths.h"
#include "query/favorites.h"
#include "query/favorites_reader.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/support/temp_dir.h"

namespace {

kelo_test::TempDir& Folder() {
    static auto* folder = new kelo_test::TempDir;  // one folder for the whole run
    return *folder;
}

CFavoritesReader& Reader() {
    static auto* owner = new CChromeFav;
    static CFavoritesReader* reader = [] {
        auto* r = new CFavoritesReader(owner, nullptr);
        r->SetField("posForm", "roots.bookmark_bar.children");
        r->SetField("ATTR_URL", "url");
        r->SetField("ATTR_NAME", "name");
        r->SetField("ATTR_FAVINDEX", "id");
        r->SetField("ATTR_ADDDATE", "date_added");
        r->SetField("ATTR_LASTMODIFY", "date_modified");
        return r;
    }();
    return *reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelo_test::TempDir& folder = Folder();
    // The first byte decides which reader takes the rest.
    const bool shortcut = size > 0 && (data[0] & 1);
    const std::string name = shortcut ? "shortcuts/fuzz.url" : "Bookmarks";
    if (shortcut) kelo_test::MakeDirs(folder.Sub("shortcuts"));
    kelo_test::WriteFileBytes(folder.Sub(name), size > 1 ? kelo_fuzz::Bytes(data + 1, size - 1) : std::string());
    std::vector<FavoriteRecord> records;
    if (shortcut) Reader().ReadUrlFolder(folder.Win("shortcuts"), records);
    else if (GetLocationKind(folder.Win(name)) == 1) Reader().ReadJsonBookmarks(folder.Win(name), records);
    for (const FavoriteRecord& record : records) GetUrlHost(record.url);
    return 0;
}
