// CApp: the one application object of kelo. wWinMain builds it before any window
// exists and destroys it after the message loop; every window, channel, request and
// worker reaches the rest of the program through a CApp pointer.
//
// CApp lives in core/, below the query, network and window layers. What it needs of
// them goes through the links in core/app_links.h and core/ui_hooks.h, which the
// program fills in at start, so core/ never links upward.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/message_sender.h"
#include "core/recent_list.h"
#include "platform/win32/types.h"
#include "platform/win32/windows.h"

namespace dui {
class CWindowWnd;
class CStdPtrArray;
}  // namespace dui

class CSettings;
class CSearchService;
class CQueryHandler;
class CLocalDb;
class CUserHistory;
class CThreadRegistry;
class CMemoManager;
class CGuidePrompt;
class IResultRow;
class channel_info;
class IBoxWindow;


// One slot of the first-run guide (steps 0 to 5).
struct GuidePromptSlot {
    CGuidePrompt* prompt = nullptr;  // bound to CApp and to the user panel as it was at creation
    unsigned char flag = 0;
    int index = 0;
};

// The input being run and the result row chosen for it.
struct CurrentInput {
    std::wstring keyword;
    std::wstring text;
    std::wstring value;  // the chosen row's value
    std::wstring note;   // the chosen row's note
    int icon = 0;        // the chosen row's icon
};

// Values of the SHORT_KEY setting: which global hot key summons the box.
constexpr int SHORT_KEY_DOUBLE_ALT = 0x10021;
constexpr int SHORT_KEY_ALT_SPACE = 0x10022;
constexpr int SHORT_KEY_ALT_Q = 0x10023;
constexpr int SHORT_KEY_ALT_X = 0x10024;
constexpr int SHORT_KEY_ALT_BACKQUOTE = 0x10025;
constexpr int SHORT_KEY_CTRL_Q = 0x10026;

// Hot key ids registered on the box window.
constexpr int HOTKEY_TOGGLE_BOX = 10001;
constexpr int HOTKEY_SHIFT_ENTER = 10003;
constexpr int HOTKEY_DOUBLE_ALT = 10010;

// Confirm id of the notice shown when the summon hot key is taken.
constexpr int CONFIRM_ID_HOTKEY_TAKEN = 1245;

// Confirm id of the notice shown when the updater cannot be started.
constexpr int CONFIRM_ID_UPDATER_NOT_STARTED = 1215;

// The key of ticks that holds the time of the last manual update check.
constexpr int TICK_MANUAL_UPDATE = 0x2001;

// Posted to the box with a task for the UI thread in lParam (CApp::RunOnUiThread).
constexpr win::UINT UM_APP_TASK = 0x0400 + 300;

// Type of the data_loc_latest rows that hold recent inputs.
constexpr int LATEST_TYPE_RECENT_INPUT = 10;

// The hot key chosen for a SHORT_KEY value.
struct SummonHotKey {
    int id;
    unsigned modifiers;
    unsigned virtualKey;
};
SummonHotKey ChooseSummonHotKey(int shortKey);

class CApp {
public:
    CApp();
    ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // ---- members, in the order they are built ----------------------------------
    IBoxWindow* mainWindow = nullptr;              // the search box; null before wWinMain makes it
    std::unique_ptr<CSettings> settings;           // the settings store
    std::unique_ptr<CSearchService, void (*)(CSearchService*)> searchService;
    std::unique_ptr<CQueryHandler, void (*)(CQueryHandler*)> queryHandler;
    std::wstring currentWebChannelId;              // id of the selected web channel, empty when none
    GuidePromptSlot* guidePrompts[6] = {};         // guide steps 0 to 5
    win::HWND userPanelHwnd = nullptr;               // the user panel, null while never opened
    bool guidePromptsBuilt = false;                // slots 1 to 5 exist
    void* activeGuideStep = nullptr;               // the guide step being shown
    std::wstring userName;                         // logged-in user, empty when none
    bool loggedIn = false;
    std::unique_ptr<CUserHistory> userHistory;     // remembered users (zestUser.zq)
    CWindowList windowList;                        // windows that receive broadcasts, with their objects
    std::unique_ptr<CThreadRegistry> threadRegistry;  // workers, their parameters, the id table
    std::atomic<bool> updateSettled{false};        // the update question is settled for this run
    std::wstring updatePackagePath;                // the downloaded patch package (answerLock)
    std::wstring updaterVersion;                   // "0.4.0.1051"
    std::wstring programVersion;                   // "0.8.1.1051"
    std::map<std::wstring, std::wstring> folderPlaceholders;  // placeholder -> folder
    CRecentList recentInputs{5};                   // keys of the last runs
    CRecentList recentHistory{50};                 // history keys
    std::unique_ptr<CLocalDb> localDb;             // the per-user database
    std::unique_ptr<CLocalDb> programDb;           // the program folder's database, made on first use
    std::wstring machineId;
    std::wstring proxyCode;
    std::wstring commCode;
    std::wstring publicAddress;                    // (answerLock)
    std::int64_t publicAddressTime = 0;            // seconds since 1970 of the last address lookup (answerLock)
    // Guards the texts that request threads write while the UI thread reads them.
    mutable std::mutex answerLock;
    CMemoManager* memoManager = nullptr;           // the memo windows; lives until the process ends
    std::wstring defaultBrowser;                   // (answerLock): read it through GetDefaultBrowser
    // Counts the choices of the default browser (answerLock): the desktop's answer,
    // which comes later, is taken only when nothing was chosen since it was asked.
    unsigned browserChoice = 0;
    // The user chose defaultBrowser; otherwise it is the desktop's default (answerLock).
    bool defaultBrowserChosen = false;
    std::wstring staticMainPage;                   // main page pushed by the server during this run
    std::wstring mainPage;                         // BOX_MAIN_PAGE
    std::map<std::wstring, int> featureCounters;   // usage count per feature name (featureLock)
    // Guards featureCounters: the web-service workers count while the UI thread
    // counts and the quit reports take the counters.
    std::mutex featureLock;
    std::map<int, win::DWORD> ticks;               // tick of the last manual update check (0x2001)
    std::recursive_mutex identityLock;             // guards the lazy fill of the identity texts
    CurrentInput currentInput;
    std::atomic<bool> quitting{false};             // exit reports sent: answers are no longer handled
    // This run follows an update whose updater did not start: it goes on as the
    // program that asked, without asking again at start (set before the tray step).
    bool noUpdateCheckAtStart = false;

    // ---- accessors ----------------------------------------------------------------
    CSettings& GetSettings() { return *settings; }
    CSearchService* GetSearchService() { return searchService.get(); }
    CQueryHandler* GetQueryHandler() { return queryHandler.get(); }
    CThreadRegistry& GetThreadRegistry() { return *threadRegistry; }
    CLocalDb* GetLocalDb() { return localDb.get(); }
    // The box's window handle, null while there is no box.
    win::HWND GetMainHwnd() const;
    // True on the thread that built the application object (the UI thread).
    bool IsUiThread() const;

    // ---- paths and folders ---------------------------------------------------------
    void InitFolderPlaceholders();
    // Lower-cases path and replaces each folder placeholder ("%appdata%", ...) in it.
    void ExpandPathPlaceholders(std::wstring& path) const;
    // The program folder's database, opened on first call; never null afterwards.
    CLocalDb* GetProgramDb();
    std::wstring GetUpdatePackagePath() const;
    // Set by the update and public-address answers on their request threads.
    void SetUpdatePackagePath(const std::wstring& path);
    void SetPublicAddress(const std::wstring& address);

    // ---- window list and message sender ---------------------------------------------
    // target: MSG_TARGET_MAIN (0), MSG_TARGET_NONE (-1), MSG_TARGET_ALL (0xFFFF) or a window handle.
    static bool SendToWindows(int target, CApp* app, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void RegisterWindow(win::HWND hwnd, dui::CWindowWnd* window);
    void UnregisterWindow(win::HWND hwnd);
    dui::CWindowWnd* FindWindowObject(win::HWND hwnd);

    // ---- settings application, hot keys -----------------------------------------
    void RegisterSummonHotKey(int value);
    // Both parts below, in this order.
    void ApplySettings();
    // What the settings change in the box and the hot keys, without the default
    // browser: start-up draws the box between the two parts, since asking the
    // desktop for its browser starts a program and takes long.
    void ApplyShownSettings();
    // The browser the user chose, or else the desktop's current default, which is
    // asked on a worker (it starts a program, which may take long) and taken when
    // it answers; until then the desktop's default found last time.
    void FindDefaultBrowser();
    // Saves the settings when they changed; a logged-in user's file is then uploaded.
    void SaveSettings();
    // Saves the settings when they changed, without an upload: for the last save after
    // the workers were stopped.
    void SaveSettingsLocally();
    std::wstring GetCurrentWebChannel();
    bool SetWebChannel(const wchar_t* id);
    bool SetWebChannelByPrompt(const wchar_t* prompt);
    void SetDefaultBrowser(const wchar_t* path);
    // chosen (when given): whether the user chose it rather than the desktop.
    std::wstring GetDefaultBrowser(bool* chosen = nullptr) const;
    std::wstring GetMainPage() const;
    // The alpha applied for a BOX_TRANSPARENT percentage (clamped to 0..100).
    static int TransparencyToAlpha(int percent);

    // ---- shut-down -----------------------------------------------------------------
    void SendQuitReports();
    // Asks every registered window to store the field still being edited, so that the
    // save of an exit has what the windows show.
    void CommitEditedFields();
    // The exit of the tray menu and of a quit request by WM_COPYDATA: box closed,
    // settings saved, reports sent, tray icon removed, workers stopped, WM_QUIT posted.
    void ExitProgram();
    // An exit (or the update start) is under way: its save and reports are done or
    // being done, and a window that ends now saves only locally.
    bool IsExiting() const { return exiting_; }
    // Stops the workers still registered and waits (bounded) until they have ended.
    void StopWorkers();

    // ---- login and settings files ----------------------------------------------------
    std::wstring GetLoggedInUser() const;
    void Login(const std::wstring& user, const std::wstring& passwordDigest);
    void OnLogin(const wchar_t* user, int settingsId);
    // From a request thread. A user name given: only while that user is the one
    // logged in, so a late answer never logs out whoever came in after.
    void Logout(const std::wstring& onlyUser = std::wstring());
    // Stores a settings file that came from the server (narrow text).
    void WriteUserSettings(const std::string& text, const std::wstring& user);
    void SendFeedback(const std::wstring& contact, const std::wstring& text);

    // ---- running and history -----------------------------------------------------------
    int RunQuery(const wchar_t* text, const std::vector<IResultRow*>& rows, int mode, int rowIndex, bool inOrder);
    void AddHistory(const std::wstring& text, int type);
    // The (at most two) recent-input keys that best match typed, best first: smallest
    // position of typed in the key, the newer key on a tie.
    std::vector<std::wstring> MatchHistoryKeys(const std::wstring& typed);
    // Puts the matching recent inputs at the front of rows as history rows (both
    // flags 1) and removes one row they duplicate. RowList is a list or vector of
    // rows built by ParseRowKey. Defined in core/app_history.h.
    template <class RowList>
    void MatchHistory(const std::wstring& typed, RowList& rows);
    void CountFeature(const std::wstring& name);

    // ---- identity --------------------------------------------------------------------
    std::wstring GetMachineId();
    std::wstring GetProxyCode();
    void SetProxyCode(const std::wstring& code);
    std::wstring GetCommCode();
    // Reads the invitation-code file once and deletes it.
    std::wstring ReadProxyFile();

    // ---- update and other ------------------------------------------------------------
    void CheckForUpdate(bool manual);
    // Checks that the updater can be started with the package, then ends the
    // program; the updater itself starts once the program has let go of its
    // instance (StartUpdater, after the lock is released), so that a kelo the
    // updater starts again is the one that runs. When it cannot be started the
    // program goes on with a notice.
    void StartUpdate(const std::wstring& packagePath);
    // The updater the ending program still has to start (empty when none), taken once.
    struct PendingUpdate {
        std::wstring updater;
        std::wstring parameters;
    };
    PendingUpdate TakePendingUpdate();
    // The notice that the update did not start and the program goes on.
    void ReportUpdaterNotStarted();
    std::wstring GetPublicAddress();
    void CreateGuidePrompts();
    // The updater's argument vector: -p package -l program folder -r left,top,right,bottom.
    std::vector<std::wstring> BuildUpdaterArguments(const std::wstring& packagePath, const win::RECT& box) const;
    // A package path the updater may be given: a plain name directly in the updates folder.
    bool IsSafeUpdatePackage(const std::wstring& packagePath) const;

    // ---- work for the UI thread -------------------------------------------------------
    // Runs task on the UI thread: at once when called there, otherwise posted to the
    // box (dropped, and logged, while there is no box). Request answers use it for what belongs to the UI thread.
    void RunOnUiThread(std::function<void()> task);
    // Called by the box for the message that RunOnUiThread posts; a task already freed
    // (its application object has ended) is not run.
    static void RunPostedTask(win::LPARAM lParam);

private:
    void MakeUserFolders();
    void CopyFirstRunDatabase();
    std::wstring ChooseSettingsPath();
    void LogoutReduced();
    void FetchUserSettings();
    void LoadRecentLists();
    void ApplyTransparency();
    void FillProxyCodeLocked();
    std::wstring WriteUserSettingsFile(const std::string& text, const std::wstring& user);
    void WriteUserSettingsNow(const std::string& text, const std::wstring& user);
    void LogoutNow();
    bool SelectWebChannel(const channel_info& channel);
    void ClearWebChannel();
    // Frees the tasks posted to the box that were never run (the loop has ended).
    void DropPostedTasks();

    win::DWORD uiThreadId_ = 0;
    // Guards recentInputs: the suggestion threads walk it while the UI thread pushes.
    mutable std::mutex recentLock_;
    // The stored latest rows were read at least once: only then does the end of the
    // run replace the stored recent inputs with the list's (UI thread only).
    bool latestLoaded_ = false;
    // The start-up thread and a request's answer may both open the program database first.
    std::mutex programDbLock_;
    // While the constructor waits for a remembered user's settings, the answer may
    // write the user's file; once the wait has ended a late answer is dropped.
    enum class FetchState { None, Waiting, Closed };
    std::mutex fetchLock_;
    FetchState fetchState_ = FetchState::None;
    bool fetchAskedLogout_ = false;
    // The exit is under way: a further quit request adds nothing (UI thread only).
    bool exiting_ = false;
    PendingUpdate pendingUpdate_;
    // Read by request threads whose answer may come while the constructor runs.
    std::atomic<bool> constructed_{false};
};

// Starts the updater an ended program left (CApp::TakePendingUpdate), once its
// instance is let go; logs what was started or why not. False when nothing started.
bool StartUpdater(const CApp::PendingUpdate& update);


// The application object of this process (the first one built); null before.
CApp* GetApp();

// The program's path with everything after its last backslash replaced by name, or,
// for a name starting with '%' and an app, name with its placeholders expanded (and so
// lower-cased). name null: the program's path; name empty: the program's folder.
std::wstring BuildPath(const CApp* app, const wchar_t* name);

