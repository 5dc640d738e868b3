// The local program and file search: the index folders read at start, one
// worker per typed change that walks them and sends the best ten files.
#include <algorithm>
#include <set>

#include "core/app.h"
#include "core/file_search.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/gdi.h"
#include "platform/win32/handles.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/module.h"
#include "platform/win32/monitors.h"
#include "platform/win32/shell.h"
#include "query/file_score.h"
#include "query/folder_listings.h"
#include "query/handover.h"
#include "query/local_search.h"
#include "query/search_service.h"

namespace {

constexpr size_t kResultLimit = 10;
constexpr int kDefaultIconResource = 128;
// The one entry of the list of names never shown.
const wchar_t kNeverShown[] = L"Internet Explorer (No Add-ons)";

// The name between the last backslash and the last dot. A dot that stands before that backslash
// belongs to a folder and is ignored: `C:\a.b\tool` gives `tool`, and `C:\a\tool.v2.exe` gives
// `tool.v2`.
std::wstring BaseNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of(L'.');
    const size_t end = dot == std::wstring::npos || dot < start ? path.size() : dot;
    return path.substr(start, end - start);
}

// Only text is lower-cased, so tail must be given in lower case or it never matches.
bool EndsWithNoCase(const std::wstring& text, const wchar_t* tail) {
    const std::wstring lowered = ToLowerCopy(text), t(tail);
    return lowered.size() >= t.size() && lowered.compare(lowered.size() - t.size(), t.size(), t) == 0;
}

// Compares without regard to case or to slashes at the end. Trimming stops at three characters so
// that a drive root such as `C:\` keeps its backslash.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    auto trimmed = [](std::wstring p) {
        while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
        return ToLowerCopy(p);
    };
    return trimmed(a) == trimmed(b);
}

bool ContainsFolder(const std::vector<std::wstring>& folders, const std::wstring& folder) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::wstring& f) { return SameFolder(f, folder); });
}

bool IsApplicationFolder(const std::wstring& path) { return ContainsFolder(win::ApplicationFolderPaths(), path); }

}  // namespace

// Each call loads an icon of its own rather than a shared one, so a row can hold it like an icon
// that was read from a file.
win::HICON LoadDefaultRowIcon() {
    return static_cast<win::HICON>(win::LoadImageW(win::GetModuleHandleW(nullptr),
                                                   win::MAKEINTRESOURCEW(kDefaultIconResource), win::IMAGE_ICON,
                                                   win::GetSystemMetrics(win::SM_CXICON),
                                                   win::GetSystemMetrics(win::SM_CYICON), win::LR_DEFAULTCOLOR));
}

// Fills the folder list and the wanted extensions from the settings; a list that already has
// folders is left as it is. LocalSearchThread reads both through borrowed pointers and without a
// lock, so neither may change while a search runs.
void CSearchService::LoadSearchPaths(CApp* app) {
    if (!searchFolders.empty() || !settings_ || !app) return;
    dui::CStdPtrArray items;
    settings_->EnumItems(0x1000 | 1 | 2, &items, nullptr);
    for (int i = 0; i < items.GetSize(); ++i) {
        // The array holds untyped pointers, so each is first taken as the base type Iinfo and then
        // tested; an item of another kind is skipped.
        const auto* item = dynamic_cast<const cata_info*>(static_cast<Iinfo*>(items.GetAt(i)));
        if (!item) continue;
        std::wstring path = item->path;
        app->ExpandPathPlaceholders(path);
        searchFolders.push_back(path);
        // A menu folder stands for all the menus' folders: those of the system,
        // of other prefixes and of packaged programs, in their order.
        if (IsApplicationFolder(path)) {
            for (const std::wstring& folder : win::ApplicationFolderPaths()) {
                // The item's own path was added just above and is usually one of these folders, so
                // without the check it would be walked twice.
                if (!ContainsFolder(searchFolders, folder)) searchFolders.push_back(folder);
            }
        }
        std::wstring piece;
        // Runs one step past the end and reads a blank there, so the last extension is added like
        // the others. With `exe  lnk` the second blank finds an empty piece and adds nothing, and
        // the step at index 8 adds `lnk`.
        for (size_t k = 0; k <= item->extype.size(); ++k) {
            const wchar_t c = k < item->extype.size() ? item->extype[k] : L' ';
            if (c == L' ' || c == L'\t') {
                if (!piece.empty()) AddWantedExtension(wantedExtensions, piece);
                piece.clear();
            } else {
                piece.push_back(c);
            }
        }
    }
    // The folders are read once now, while nobody types, so that the first
    // keystroke finds them kept like every later one.
    StartFolderWarmUp(app, *this);
}

namespace {

// Windows allows no line break in a file name, so the folders can be joined into one string and
// split again without doubt.
constexpr wchar_t kFolderSeparator = L'\n';

// Takes the same way through the folders as LocalSearchThread, but throws the found files away:
// what remains of the run is what CFolderListings kept on the way. It works on copies of the
// folders and extensions, not on the service's own members.
win::DWORD FolderWarmUpThread(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    CApp* app = record ? record->app : nullptr;
    if (!app || !app->threadRegistry) return 0;
    CThreadRegistry& registry = *app->threadRegistry;
    const win::DWORD self = record->threadId;
    const auto* joined = static_cast<const std::wstring*>(registry.GetParam(PARAMS_OWNED, self, L"path"));
    const auto* wanted = static_cast<const std::wstring*>(registry.GetParam(PARAMS_OWNED, self, L"pathtype"));
    CSearchService* service = app->GetSearchService();
    if (joined && wanted && service) {
        std::vector<std::wstring> folders;
        std::wstring folder;
        // StartFolderWarmUp ends each folder with a separator already, so the one added here makes
        // just an empty piece, which is skipped. It matters only for a string whose last folder
        // has no separator.
        for (const wchar_t c : *joined + kFolderSeparator) {
            if (c != kFolderSeparator) {
                folder.push_back(c);
            } else if (!folder.empty()) {
                folders.push_back(folder);
                folder.clear();
            }
        }
        const std::shared_ptr<CFolderListings> listings = service->FolderListings();
        // A word no name holds: every folder and entry is read, nothing is kept as found.
        FileScoreContext context;
        context.word = std::wstring(1, kFolderSeparator);
        context.wanted = wanted;
        context.entries = listings.get();
        std::vector<std::wstring> found;
        // Typing does not stop this walk as it stops a search; it ends early only when the
        // application quits or the thread is asked to stop.
        SearchFiles(ScoreFileName, &context, found, folders, kResultLimit,
                    [app] { return app->quitting || win::ThreadStopRequested(); },
                    [&listings](const std::wstring& entry) { return listings->Listing(entry); });
    }
    registry.RemoveTask(self);
    return 0;
}

}  // namespace

// The registry files parameters under the thread's id, which is known only inside the callback, so
// they are set there. The worker gets heap copies made now, and with no folders no worker is
// started.
void StartFolderWarmUp(CApp* app, CSearchService& service) {
    if (!app || !app->threadRegistry || service.searchFolders.empty()) return;
    std::wstring joined;
    for (const std::wstring& folder : service.searchFolders) joined += folder + kFolderSeparator;
    CThreadRegistry& registry = *app->threadRegistry;
    auto* record = new ThreadRecord;
    record->app = app;
    registry.StartWorker(record, FolderWarmUpThread, [&](win::DWORD id) {
        registry.SetParam(PARAMS_OWNED, id, L"path", new std::wstring(joined), TYPED_WIDE);
        registry.SetParam(PARAMS_OWNED, id, L"pathtype", new std::wstring(service.wantedExtensions), TYPED_WIDE);
    });
}

// The warm-up and the first search may ask at the same moment on different threads. Making the
// object exactly once gives both the same one; otherwise what the warm-up read would be lost to
// the search.
std::shared_ptr<CFolderListings> CSearchService::FolderListings() {
    std::call_once(listingsMade_, [this] { listings_ = std::make_shared<CFolderListings>(); });
    return listings_;
}

// The folder list and the extensions are lent, so the service must outlive the worker. The word,
// stamp and number belong to this one search and are copied to the heap, as the caller's values
// are gone when the worker reads them.
void StartLocalSearch(CApp* app, CSearchService& service, const std::wstring& word, int stamp, unsigned number) {
    if (!app || !app->threadRegistry) return;
    CThreadRegistry& registry = *app->threadRegistry;
    auto* record = new ThreadRecord;
    record->app = app;
    registry.StartWorker(record, LocalSearchThread, [&](win::DWORD id) {
        registry.SetParam(PARAMS_BORROWED, id, L"path", &service.searchFolders, TYPED_BORROWED);
        registry.SetParam(PARAMS_BORROWED, id, L"pathtype", &service.wantedExtensions, TYPED_BORROWED);
        registry.SetParam(PARAMS_OWNED, id, L"word", new std::wstring(word), TYPED_WIDE);
        registry.SetParam(PARAMS_OWNED, id, L"time", new int(stamp), TYPED_INT);
        // Stored as an int and cast back to unsigned by the worker, which restores the same value
        // even above the int range, so the comparison with LatestSearch still holds.
        registry.SetParam(PARAMS_OWNED, id, L"number", new int(static_cast<int>(number)), TYPED_INT);
    });
}

// Runs one search from the typed word to the rows in the box. The number decides whether the
// search is still wanted, while the stamp is only passed on for the box to compare. Once the
// registry is known, each way out removes the task first.
win::DWORD LocalSearchThread(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    CApp* app = record ? record->app : nullptr;
    if (!app || !app->threadRegistry) return 0;
    CThreadRegistry& registry = *app->threadRegistry;
    const win::DWORD self = record->threadId;
    const auto* folders = static_cast<const std::vector<std::wstring>*>(registry.GetParam(PARAMS_BORROWED, self, L"path"));
    const auto* wanted = static_cast<const std::wstring*>(registry.GetParam(PARAMS_BORROWED, self, L"pathtype"));
    const auto* word = static_cast<const std::wstring*>(registry.GetParam(PARAMS_OWNED, self, L"word"));
    const auto* stamp = static_cast<const int*>(registry.GetParam(PARAMS_OWNED, self, L"time"));
    const auto* number = static_cast<const int*>(registry.GetParam(PARAMS_OWNED, self, L"number"));
    CSearchService* service = app->GetSearchService();
    if (!folders || !wanted || !word || !stamp || !number || !service) {
        registry.RemoveTask(self);
        return 0;
    }
    // A newer keystroke makes this search's rows worthless: the box would drop
    // them by their stamp, so the walk stops instead of finishing for nothing.
    const unsigned mine = static_cast<unsigned>(*number);
    auto superseded = [&] { return service->LatestSearch() != mine || app->quitting || win::ThreadStopRequested(); };

    // The folders as the last keystroke left them, with what changed since read again.
    const std::shared_ptr<CFolderListings> listings = service->FolderListings();
    // Must come before the first Listing call: Listing returns a kept folder without looking
    // whether it changed, so this is where outdated ones are dropped.
    listings->Refresh();
    CFolderListings& entries = *listings;
    FileScoreContext context;
    context.word = ToLowerCopy(*word);
    context.wanted = wanted;
    context.entries = &entries;
    std::vector<std::wstring> found;
    SearchFiles(ScoreFileName, &context, found, *folders, kResultLimit, superseded,
                [&entries](const std::wstring& entry) { return entries.Listing(entry); });
    // A superseded walk may have stopped halfway with only some files in found, so the test is
    // repeated before icons are loaded and rows built from them.
    if (superseded()) {
        registry.RemoveTask(self);
        return 0;
    }

    // A plain pointer, because HandOverRows takes the list over; there is no return between here
    // and that call.
    auto* rows = new ResultList;
    std::set<std::wstring> listed;
    for (const std::wstring& path : found) {
        const std::wstring base = BaseNameOf(path);
        if (base == kNeverShown) continue;
        win::HICON icon = nullptr;
        wchar_t resolved[win::MAX_PATH] = {};
        GetFileIcon(app, path.c_str(), &icon, resolved);
        const bool entry = EndsWithNoCase(path, L".desktop");
        // Menu entries that start one program with other arguments (a word
        // processor and a spreadsheet of one suite) are different programs.
        const std::wstring key = entry ? std::wstring(resolved) + L"\n" + DesktopEntryCommand(path) : resolved;
        // The first path found for a program wins, as found is walked in order. The icon was
        // loaded before the key was known, and no row will hold it, so a repeated one is destroyed
        // here.
        if (!listed.insert(key).second) {
            if (icon) win::DestroyIcon(icon);
            continue;
        }
        std::wstring shown = base;
        std::wstring value = resolved;
        if (entry) {
            // A menu entry shows its own name and picture, and is started as the
            // menu starts it (its command line, with its arguments). One the
            // desktop does not trust shows only what it is: a file.
            const DesktopEntryFacts facts = entries.Facts(path);
            if (facts.trusted && !facts.shown.empty()) shown = facts.shown;
            win::SHFILEINFOW info{};
            // The earlier icon is destroyed only after the shell has delivered another, so a
            // failed call leaves the row with the picture it had.
            if (facts.trusted && win::SHGetFileInfoW(path.c_str(), 0xFFFFFFFF, &info, sizeof info, win::SHGFI_ICON)) {
                if (icon) win::DestroyIcon(icon);
                icon = info.hIcon;
            }
            value = path;
        }
        // Comes after both attempts, so a row gets the default picture only when neither the file
        // nor its menu entry gave one.
        if (!icon) icon = LoadDefaultRowIcon();
        // Windows handles carry only 32 significant bits, even in a 64-bit process, so the icon
        // fits the row's field. Only the shown name is escaped: value is a path to be started and
        // must stay exact.
        rows->emplace_back(EscapeRowMarkup(shown), value, L"", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icon)));
    }
    // The send is synchronous, so the box can read the rows back by their id before the task is
    // removed. An empty list is sent as well.
    SendToBox(app, UM_SEARCH_RESULTS, HandOverRows(app, rows), static_cast<win::LPARAM>(*stamp));
    registry.RemoveTask(self);
    return 0;
}
