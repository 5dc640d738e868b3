// The application object: its construction, in the order start-up needs it, and its end.
#include "core/app.h"
#include "core/program_names.h"

#include "core/app_links.h"
#include "core/factory.h"
#include "core/local_db.h"
#include "core/local_db_file.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/sqlite_helper.h"
#include "core/thread_registry.h"
#include "core/ui_hooks.h"
#include "core/user_history.h"
#include "platform/win32/files.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/temp_files.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/threads.h"

#include <thread>

namespace {

template <class T>
void NotOwned(T*) {}

CApp*& FirstApp() {
    static CApp* app = nullptr;
    return app;
}

// Tasks posted to the box and not yet run, with the application object they belong
// to. A posted message may never be handled (the box is destroyed with it still
// queued, or the loop has ended): whatever is left here is freed with its application
// object, and a message whose task is no longer here is ignored.
struct PostedTasks {
    std::mutex lock;
    std::map<std::function<void()>*, const CApp*> pending;
};

PostedTasks& ThePostedTasks() {
    static PostedTasks tasks;
    return tasks;
}

const wchar_t* const kUserFolders[] = {
    L"%appdata%\\Tarnel\\",        L"%appdata%\\Tarnel\\user\\", L"%appdata%\\Tarnel\\Updates\\",
    L"%appdata%\\Tarnel\\data\\",  L"%appdata%\\Tarnel\\data\\ico\\",
    L"%appdata%\\Tarnel\\log\\",   L"%appdata%\\Tarnel\\temp\\",
};

// Saves killed before their rename leave temporary files beside the settings
// files, the remembered users and the plug-ins: removed at start.
void RemoveLeftoverSaves(CApp* app) {
    const std::wstring defaults = BuildPath(app, L"default.zq");
    std::vector<std::wstring> folders = {defaults.substr(0, defaults.rfind(L'\\') + 1),
                                         BuildPath(app, L"%appdata%\\Tarnel\\"),
                                         BuildPath(app, L"%appdata%\\Tarnel\\plugin\\")};
    const std::wstring users = BuildPath(app, L"%appdata%\\Tarnel\\user\\");
    folders.push_back(users);
    win::WIN32_FIND_DATAW found{};
    win::HANDLE find = win::FindFirstFileW((users + L"*").c_str(), &found);
    if (find != win::INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
                folders.push_back(users + name + L"\\");
        } while (win::FindNextFileW(find, &found));
        win::FindClose(find);
    }
    for (const std::wstring& folder : folders) win::RemoveLeftoverTemporaryFiles(folder);
}

}  // namespace

CApp* GetApp() { return FirstApp(); }

CApp::CApp()
    : settings(std::make_unique<CSettings>()),
      searchService(nullptr, &NotOwned<CSearchService>),
      queryHandler(nullptr, &NotOwned<CQueryHandler>),
      threadRegistry(std::make_unique<CThreadRegistry>()) {
    uiThreadId_ = win::GetCurrentThreadId();
    // A database another program holds must never freeze the box.
    CSqliteHelper::SetResponsiveThread(std::this_thread::get_id());
    if (FirstApp() == nullptr) FirstApp() = this;
    GetCommApp(this);
    // The window list and the identity lock are members, so they exist before the
    // settings fetch below, whose answer may broadcast or ask for the identity texts.
    AppLinks& links = GetAppLinks();
    if (links.makeQueryParts) links.makeQueryParts(this);
    else LogWarn(L"Query handling is not available in this build");

    InitFolderPlaceholders();
    MakeUserFolders();
    RemoveLeftoverSaves(this);
    CopyFirstRunDatabase();
    // The database is open before anything can ask for the proxy code (the reduced
    // logout below builds its report from it).
    localDb = std::make_unique<CLocalDb>(BuildPath(this, L"%appdata%\\Tarnel\\data\\kelolocal.sqlite"));

    userHistory = std::make_unique<CUserHistory>(BuildPath(this, L"%appdata%\\Tarnel\\zestUser.zq"));
    userName = userHistory->GetLastUser();
    if (!userName.empty()) {
        if (userHistory->IsRecent(userName)) loggedIn = true;
        else userName.clear();
    }
    const std::wstring path = ChooseSettingsPath();

    bool read = settings->Load(path, this);
    const std::wstring defaults = BuildPath(this, L"default.zq");
    if (settings->file.Damaged() && path != defaults) {
        // The merge keeps the damaged file aside and makes it again from the defaults.
        CSettings::MergeFiles(this, defaults, path, path);
        read = settings->Reload(path);
    }
    if (!read && path != defaults) {
        // Still unread (no right to read it, or it could not be set aside): the
        // box runs on the defaults rather than on nothing. The file stays as it is
        // and is never saved over.
        LogError((L"Settings file could not be read, the defaults are used: " + win::ShownPath(path)).c_str());
        settings->Reload(defaults);
    }
    updaterVersion = L"0.4.0.1051";
    programVersion = L"0.8.1.1051";
    if (links.bindSearchService) links.bindSearchService(this);
    settings->LoadPlugins();
    if (links.loadSearchPaths) links.loadSearchPaths(this);

    for (GuidePromptSlot*& slot : guidePrompts) slot = nullptr;
    guidePrompts[0] = new GuidePromptSlot;
    if (GetUiHooks().makeGuidePrompt) guidePrompts[0]->prompt = GetUiHooks().makeGuidePrompt(this, userPanelHwnd);
    guidePrompts[0]->index = 0;
    ticks[TICK_MANUAL_UPDATE] = 0;
    constructed_ = true;
}

CApp::~CApp() {
    // Workers that are still running may use the objects below: let them end first,
    // without waiting for a database another program holds.
    CSqliteHelper::EndOtherThreadsWaits(true);
    StopWorkers();
    DropPostedTasks();
    DeleteCreatedObjects();
    // Only the recent inputs are rewritten; the history rows of the run stay.
    if (localDb && localDb->IsOpen()) {
        std::vector<std::wstring> keys;
        {
            std::lock_guard<std::mutex> guard(recentLock_);
            recentInputs.ResetWalk();
            while (recentInputs.HasNext()) keys.push_back(recentInputs.Next());
        }
        // One transaction (the workers have ended, nothing else joins it): the
        // stored inputs are replaced whole or stay as they were, and a database
        // held elsewhere costs one short wait.
        CSqliteHelper& access = localDb->Access();
        bool written = access.Exec("begin immediate");
        if (written) {
            // Stored inputs that were never read are not the list's to replace.
            if (latestLoaded_) written = localDb->ClearLatestOfType(LATEST_TYPE_RECENT_INPUT);
            for (size_t i = 0; written && i < keys.size(); ++i)
                written = localDb->AddLatest(LATEST_TYPE_RECENT_INPUT, keys[i]);
            written = written && access.Commit();
            if (!written) access.Rollback();
        }
        if (!written)
            LogError((L"Recent inputs not written, the stored ones are kept: " + std::to_wstring(keys.size()) +
                      L" inputs").c_str());
    }
    userHistory.reset();
    // The guide steps live as long as the application object.
    for (GuidePromptSlot*& slot : guidePrompts) {
        if (slot != nullptr && slot->prompt != nullptr && GetUiHooks().destroyGuidePrompt)
            GetUiHooks().destroyGuidePrompt(slot->prompt);
        delete slot;
        slot = nullptr;
    }
    localDb.reset();
    programDb.reset();
    threadRegistry.reset();
    queryHandler.reset();
    searchService.reset();
    settings.reset();
    if (FirstApp() == this) FirstApp() = nullptr;
    ForgetCommApp(this);
    if (IsUiThread()) CSqliteHelper::SetResponsiveThread(std::thread::id());
    CSqliteHelper::EndOtherThreadsWaits(false);
}

win::HWND CApp::GetMainHwnd() const { return mainWindow != nullptr ? mainWindow->GetHWND() : nullptr; }

bool CApp::IsUiThread() const { return win::GetCurrentThreadId() == uiThreadId_; }

void CApp::MakeUserFolders() {
    // The application-data folder always exists on Windows; a new Linux account may
    // not have it yet.
    wchar_t appData[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE);
    TakeOverEarlierSpellings(appData);
    for (const wchar_t* folder : kUserFolders) {
        // Made by its exact name (one that is there already stays as it is): a
        // folder whose name differs only in case belongs to something else.
        win::_wmkdir(BuildPath(this, folder).c_str());
    }
}

void CApp::CopyFirstRunDatabase() {
    const std::wstring target = BuildPath(this, L"%appdata%\\Tarnel\\data\\kelolocal.sqlite");
    // A database that reads is the user's, whatever it holds; only one that holds
    // nothing or cannot be read at all is made again from the program's copy.
    const DbFileCheck check = CheckDatabaseFile(target);
    switch (check.state) {
        case DbFileState::Readable: return;
        case DbFileState::Unknown:
            LogError((L"Database could not be checked (" + check.reason + L"), it is used as it is: " +
                      win::ShownPath(target)).c_str());
            return;
        case DbFileState::Unreadable: {
            const std::wstring aside = SetDatabaseFileAside(target);
            if (aside.empty()) {
                LogError((L"Database cannot be read (" + check.reason + L") and could not be moved aside: " +
                          win::ShownPath(target)).c_str());
                return;
            }
            LogError((L"Database cannot be read (" + check.reason + L"); kept as " + win::ShownPath(aside) +
                      L" and made again").c_str());
            break;
        }
        case DbFileState::Empty:
            LogWarn((L"Database file is empty and is made again: " + win::ShownPath(target)).c_str());
            break;
        case DbFileState::Missing: break;
    }
    const std::wstring source = BuildPath(this, L"data\\kelolocal.sqlite");
    if (!win::CopyFileW(source.c_str(), target.c_str(), FALSE)) LogError(L"Copy kelolocal.sqlite error");
}

CLocalDb* CApp::GetProgramDb() {
    std::lock_guard<std::mutex> guard(programDbLock_);
    if (!programDb) programDb = std::make_unique<CLocalDb>(BuildPath(this, L"data\\kelolocal.sqlite"));
    return programDb.get();
}

std::wstring CApp::GetUpdatePackagePath() const {
    std::lock_guard<std::mutex> lock(answerLock);
    return updatePackagePath;
}

void CApp::SetUpdatePackagePath(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(answerLock);
    updatePackagePath = path;
}

void CApp::SetPublicAddress(const std::wstring& address) {
    std::lock_guard<std::mutex> lock(answerLock);
    publicAddress = address;
}

void CApp::RunOnUiThread(std::function<void()> task) {
    if (!task) return;
    if (IsUiThread()) {
        task();
        return;
    }
    const win::HWND box = GetMainHwnd();
    if (box == nullptr) {
        LogWarn(L"Work for the UI thread dropped: there is no box window");
        return;
    }
    auto* posted = new std::function<void()>(std::move(task));
    PostedTasks& tasks = ThePostedTasks();
    {
        std::lock_guard<std::mutex> guard(tasks.lock);
        tasks.pending.emplace(posted, this);
    }
    if (!win::PostMessageW(box, UM_APP_TASK, 0, reinterpret_cast<win::LPARAM>(posted))) {
        size_t taken;
        {
            std::lock_guard<std::mutex> guard(tasks.lock);
            taken = tasks.pending.erase(posted);
        }
        if (taken != 0) delete posted;
        LogWarn(L"Work for the UI thread dropped: the box window is gone");
    }
}

void CApp::RunPostedTask(win::LPARAM lParam) {
    auto* posted = reinterpret_cast<std::function<void()>*>(lParam);
    PostedTasks& tasks = ThePostedTasks();
    {
        std::lock_guard<std::mutex> guard(tasks.lock);
        if (tasks.pending.erase(posted) == 0) return;  // already freed with its application object
    }
    std::unique_ptr<std::function<void()>> task(posted);
    if (*task) (*task)();
}

void CApp::DropPostedTasks() {
    std::vector<std::function<void()>*> dropped;
    PostedTasks& tasks = ThePostedTasks();
    {
        std::lock_guard<std::mutex> guard(tasks.lock);
        for (auto it = tasks.pending.begin(); it != tasks.pending.end();) {
            if (it->second == this) {
                dropped.push_back(it->first);
                it = tasks.pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::function<void()>* task : dropped) delete task;
    if (!dropped.empty())
        LogWarn((L"Work for the UI thread dropped at the end: " + std::to_wstring(dropped.size()) + L" tasks").c_str());
}
