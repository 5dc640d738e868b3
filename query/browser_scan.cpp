#include "query/browser_scan.h"

#include <map>

#include "core/app.h"
#include "core/default_browser.h"
#include "core/factory.h"
#include "core/file_search.h"
#include "core/local_db.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/win32/files.h"
#include "platform/win32/gdi.h"
#include "platform/win32/paths.h"
#include "query/favorites.h"
#include "query/local_search.h"
#include "query/query_handler.h"
#include "query/search_service.h"

namespace {

using FavorMap = std::map<std::wstring, std::wstring>;

constexpr int kMaxBrowsers = 12;

bool Quitting(CApp* app) { return app->quitting || win::ThreadStopRequested(); }

bool FileExists(const std::wstring& path) {
    const win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

// Every fixed drive but A:, as many as there are.
std::vector<std::wstring> FixedDrives() {
    std::vector<std::wstring> drives;
    std::wstring buffer(win::GetLogicalDriveStringsW(0, nullptr) + 1, L'\0');
    const win::DWORD length = win::GetLogicalDriveStringsW(static_cast<win::DWORD>(buffer.size()), &buffer[0]);
    if (length == 0 || length >= buffer.size()) return drives;
    for (const wchar_t* drive = buffer.c_str(); *drive; drive += std::wcslen(drive) + 1) {
        if (win::GetDriveTypeW(drive) != win::DRIVE_FIXED) continue;
        if (drive[0] == L'A' || drive[0] == L'a') continue;
        std::wstring root = drive;
        if (!root.empty() && root.back() == L'\\') root.pop_back();
        drives.push_back(root);
    }
    return drives;
}

void ImportFavorites(CApp* app, const FavorMap& favorMap) {
    if (app->localDb) app->localDb->ClearFavorites();
    for (const auto& [className, location] : favorMap) {
        if (Quitting(app)) return;
        auto* importer = CreateObjectAs<CFavorites>(className);
        if (!importer) continue;
        importer->Init(app, location);
        importer->ResolveLocations();
        importer->Import();
    }
}

// Found browsers: for each table row, its program path and the preference of the
// folder name it was found by (0 best); rows not found are missing.
using FoundBrowsers = std::map<size_t, std::pair<std::wstring, size_t>>;

void FindBrowsers(CApp* app, FoundBrowsers& found) {
    std::vector<std::wstring> roots;
    for (const wchar_t* placeholder : {L"%appdatalocal%", L"%appdata%"}) {
        std::wstring root = placeholder;
        app->ExpandPathPlaceholders(root);
        roots.push_back(root);
    }
    for (const std::wstring& drive : FixedDrives()) roots.push_back(drive);
    // The system's flatpak programs lie deeper than a drive's walk reaches.
    roots.push_back(L"C:\\var\\lib\\flatpak\\app");

    const std::vector<BrowserKind>& table = BrowserTable();
    std::vector<const wchar_t*> names;
    for (const BrowserKind& kind : table)
        for (const auto& folder : kind.folders) names.push_back(folder.first.c_str());

    for (const std::wstring& root : roots) {
        if (Quitting(app)) return;
        std::vector<std::wstring> folders;
        // A whole drive is a long walk: it ends as soon as the program quits.
        FindFoldersByNameUnder(root, folders, names.data(), names.size(), 3, true, [app] { return Quitting(app); });
        for (const std::wstring& folder : folders) {
            if (Quitting(app)) return;
            for (size_t row = 0; row < table.size(); ++row) {
                auto known = found.find(row);
                for (size_t pick = 0; pick < table[row].folders.size(); ++pick) {
                    // A row found by its most preferred name is settled.
                    if (known != found.end() && known->second.second <= pick) break;
                    const auto& [name, program] = table[row].folders[pick];
                    if (folder.find(name) == std::wstring::npos) continue;
                    const std::wstring path = folder + program;
                    if (!FileExists(path)) continue;
                    found[row] = {path, pick};
                    break;
                }
            }
        }
    }
}

}  // namespace

const std::vector<BrowserKind>& BrowserTable() {
    // Each browser where its packages install it on this system; those that
    // have no build here keep their row and are never found.
    static const std::vector<BrowserKind> table = {
        {{{L"Internet Explorer", L"\\iexplore.exe"}}, L"IE"},
        {{{L"360se6", L"\\Application\\360se.exe"}}, L"360SE"},
        // After the plain installs, the packaged ones by their launchers: a snap
        // by /snap/bin/<name> beside /snap/<name>, a flatpak by its exported
        // launcher beside its app folder.
        {{{L"chrome", L"\\chrome"},
          {L"chromium", L"\\chromium"},
          {L"chromium", L"\\..\\bin\\chromium"},
          {L"com.google.Chrome", L"\\..\\..\\exports\\bin\\com.google.Chrome"},
          {L"org.chromium.Chromium", L"\\..\\..\\exports\\bin\\org.chromium.Chromium"}},
         L"谷歌"},
        {{{L"firefox", L"\\firefox"},
          {L"firefox-esr", L"\\firefox-esr"},
          {L"firefox", L"\\..\\bin\\firefox"},
          {L"org.mozilla.firefox", L"\\..\\..\\exports\\bin\\org.mozilla.firefox"}},
         L"火狐"},
        {{{L"SogouExplorer", L"\\SogouExplorer.exe"}}, L"搜狗"},
        {{{L"Baidu", L"\\7.6.100.20890\\baidubrowser.exe"}}, L"百度浏览器"},
        {{{L"liebao", L"\\liebao.exe"}}, L"猎豹"},
        {{{L"Tencent", L"\\QQBrowser\\qqbrowser.exe"}}, L"QQ"},
        {{{L"UCBrowser", L"\\Application\\UCBrowser.exe"}}, L"UC"},
        {{{L"Maxthon", L"\\Bin\\Maxthon.exe"}}, L"遨游"},
        {{{L"TheWorld6", L"\\Application\\TheWorld.exe"}}, L"世界之窗"},
        {{{L"f1", L"\\f1browser.exe"}}, L"f1"},
    };
    return table;
}

void CQueryHandler::StartBrowserScan(CQueryHandler* handler, std::map<std::wstring, std::wstring>* favorMap) {
    CApp* app = handler ? handler->GetApp() : nullptr;
    if (!app || !app->threadRegistry || !favorMap) {
        delete favorMap;
        return;
    }
    CThreadRegistry& registry = *app->threadRegistry;
    auto* record = new ThreadRecord;
    record->app = app;
    // Registered before it runs, so it finds its map and the stop at exit finds it.
    const bool started = registry.StartWorker(record, BrowserScanThread, [&](win::DWORD id) {
        registry.SetParam(PARAMS_BORROWED, id, L"favormap", favorMap, TYPED_BORROWED);
    });
    if (!started) delete favorMap;
}

win::DWORD BrowserScanThread(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    CApp* app = record ? record->app : nullptr;
    if (!app || !app->threadRegistry) return 0;
    CThreadRegistry& registry = *app->threadRegistry;
    const win::DWORD self = record->threadId;
    auto* favorMap = static_cast<FavorMap*>(registry.GetParam(PARAMS_BORROWED, self, L"favormap"));
    if (favorMap) ImportFavorites(app, *favorMap);
    delete favorMap;

    FoundBrowsers found;
    if (!Quitting(app)) FindBrowsers(app, found);
    // What was found is stored even when the program is quitting.
    std::vector<std::wstring> paths, names;
    for (const auto& [row, hit] : found) {
        paths.push_back(hit.first);
        names.push_back(BrowserTable()[row].displayName);
    }
    if (app->localDb) {
        bool chosen = false;
        const std::wstring browser = app->GetDefaultBrowser(&chosen);
        app->localDb->SaveBrowsers(browser, paths.data(), names.data(), static_cast<int>(paths.size()), chosen);
    }
    CApp::SendToWindows(MSG_TARGET_ALL, app, UM_BROWSERS_FOUND, 0, 0);
    registry.RemoveTask(self);
    return 0;
}

void CSearchService::GetBrowserResults(ResultList& rows) {
    if (!localDb_) return;
    std::wstring defaultPath;
    std::wstring names[kMaxBrowsers], paths[kMaxBrowsers];
    int count = kMaxBrowsers;
    localDb_->LoadBrowsers(defaultPath, names, paths, count);
    auto add = [&](const std::wstring& text, const std::wstring& path) {
        win::HICON icon = nullptr;
        wchar_t resolved[win::MAX_PATH] = {};
        GetFileIcon(app_, path.c_str(), &icon, resolved);
        if (!icon) icon = LoadDefaultRowIcon();
        rows.emplace_back(text, resolved, L"", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icon)));
    };
    // A browser kept as its whole command shows its program's picture.
    add(L"", !defaultPath.empty() && defaultPath[0] == L'"' ? ProgramOfCommand(defaultPath) : defaultPath);
    for (int i = 0; i < count; ++i) add(names[i], paths[i]);
}
