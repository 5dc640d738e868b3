// Settings application: the summon hot key, the channel, the recent lists, the box's
// skin and transparency, the default browser and the main page.
#include "core/app.h"

#include <algorithm>

#include "core/app_links.h"
#include "core/app_requests.h"
#include "core/autostart.h"
#include "core/default_browser.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/thread_registry.h"
#include "core/ui_hooks.h"
#include "core/window_messages.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/input.h"

namespace {

const wchar_t kDefaultWebChannel[] = L"WS_S_3";

}  // namespace

// Any value without a case of its own gives the double Alt key, so the caller has a key to
// register whatever number the settings hold.
SummonHotKey ChooseSummonHotKey(int shortKey) {
    switch (shortKey) {
        case SHORT_KEY_ALT_SPACE: return {HOTKEY_TOGGLE_BOX, win::MOD_ALT, win::VK_SPACE};
        case SHORT_KEY_ALT_Q: return {HOTKEY_TOGGLE_BOX, win::MOD_ALT, 'Q'};
        case SHORT_KEY_ALT_X: return {HOTKEY_TOGGLE_BOX, win::MOD_ALT, 'X'};
        case SHORT_KEY_ALT_BACKQUOTE: return {HOTKEY_TOGGLE_BOX, win::MOD_ALT, win::VK_OEM_3};
        case SHORT_KEY_CTRL_Q: return {HOTKEY_TOGGLE_BOX, win::MOD_CONTROL, 'Q'};
        default: return {HOTKEY_DOUBLE_ALT, win::MOD_ALT, 0};  // Alt alone; the box counts two presses
    }
}

void CApp::RegisterSummonHotKey(int value) {
    const win::HWND box = GetMainHwnd();
    // The earlier choice may have used either id, so both are released; one left over would go on
    // summoning the box beside the new key.
    win::UnregisterHotKey(box, HOTKEY_DOUBLE_ALT);
    win::UnregisterHotKey(box, HOTKEY_TOGGLE_BOX);
    const SummonHotKey key = ChooseSummonHotKey(value);
    // The old key is already gone here, so after a failure the box has no summon key until another
    // is registered.
    if (win::RegisterHotKey(box, key.id, key.modifiers, key.virtualKey)) return;
    LogWarn(L"热键已经被注册");
    if (mainWindow != nullptr)
        mainWindow->ShowConfirm(CONFIRM_ID_HOTKEY_TAKEN, L"默认快捷键被占用", 1,
                                L"当前快捷键已经被占用，请打开设置更改其他快捷键");
}

// Whole-number division rounds down: 50 gives 12750 / 100 = 127, 100 gives 255, and 150 is first
// cut to 100.
int CApp::TransparencyToAlpha(int percent) {
    // A percentage outside 0..100 would wrap the alpha byte and hide the box.
    return std::clamp(percent, 0, 100) * 255 / 100;
}

// Login and logout call this after they reload the store, so that the key, channel, lists, box and
// browser follow the settings now in use.
void CApp::ApplySettings() {
    ApplyShownSettings();
    FindDefaultBrowser();
}

void CApp::ApplyShownSettings() {
    RegisterSummonHotKey(settings->GetInt(L"SHORT_KEY"));
    if (settings->GetBool(L"AUTO_START")) SetAutoStart();
    const std::wstring current = settings->GetString(L"WEB_SHORT_CURRENT");
    // The default stands in for an empty setting here because SetWebChannel takes an empty id as
    // an order to clear the channel.
    SetWebChannel(current.empty() ? kDefaultWebChannel : current.c_str());
    LoadRecentLists();
    if (mainWindow != nullptr) {
        mainWindow->SetBorderSkin(settings->GetInt(L"BOX_BORDER_COLOR"));
        mainWindow->ApplyBorder(settings->GetInt(L"BOX_BORDERWIDTH"));
        mainWindow->ApplyTransparency(TransparencyToAlpha(settings->GetInt(L"BOX_TRANSPARENT")));
    }
    const std::wstring page = settings->GetString(L"BOX_MAIN_PAGE");
    if (!page.empty()) mainPage = page;
}

namespace {

// Asks the desktop for its browser; the answer (none when it took too long) is
// the default browser unless another was chosen meanwhile.
win::DWORD DefaultBrowserThread(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    CApp* app = record ? record->app : nullptr;
    if (!app || !app->threadRegistry) return 0;
    CThreadRegistry& registry = *app->threadRegistry;
    const win::DWORD self = record->threadId;
    const auto* choice = static_cast<const int*>(registry.GetParam(PARAMS_OWNED, self, L"choice"));
    // The lookup may be slow, so it runs before answerLock is taken; GetDefaultBrowser would
    // otherwise wait behind it.
    const std::wstring browser = GetDefaultBrowserPath();
    if (choice && !win::ThreadStopRequested()) {
        std::lock_guard<std::mutex> guard(app->answerLock);
        // The number must still be the one this worker was started with. If it started with 4 and
        // SetDefaultBrowser has since made it 5, the answer is dropped.
        if (app->browserChoice == static_cast<unsigned>(*choice)) {
            app->defaultBrowser = browser;
            app->defaultBrowserChosen = false;
        }
    }
    registry.RemoveTask(self);
    return 0;
}

}  // namespace

// Puts the stored browser in place at once, then lets a worker replace it with the desktop's
// present answer unless the user chose the stored one.
void CApp::FindDefaultBrowser() {
    std::wstring browser;
    int count = 0;
    bool chosen = false;
    if (localDb) localDb->LoadBrowsers(browser, nullptr, nullptr, count, &chosen);
    unsigned choice;
    {
        std::lock_guard<std::mutex> guard(answerLock);
        // Counting up under the lock that also guards the browser makes the answer of every
        // earlier worker stale.
        choice = ++browserChoice;
        defaultBrowser = browser;
        defaultBrowserChosen = chosen && !browser.empty();
        // The desktop's default may have changed since it was stored: it is asked again.
        if (defaultBrowserChosen || !threadRegistry) return;
    }
    // The desktop's helper may wait on anything (a named pipe among the entries):
    // the UI thread never waits for it.
    auto* record = new ThreadRecord;
    record->app = this;
    record->terminateFlag = 1;  // nothing is lost when it is stopped at once
    // The callback captures choice by reference, so it has to run before StartWorker returns. A
    // worker that finds no "choice" parameter throws its answer away.
    threadRegistry->StartWorker(record, DefaultBrowserThread, [&](win::DWORD id) {
        threadRegistry->SetParam(PARAMS_OWNED, id, L"choice", new int(static_cast<int>(choice)), TYPED_INT);
    });
}

// Fills the two recent lists from the database. Without a database both vectors stay empty and
// nothing is pushed.
void CApp::LoadRecentLists() {
    std::vector<int> types;
    std::vector<std::wstring> contents;
    if (localDb && localDb->LoadLatest(types, contents)) latestLoaded_ = true;
    std::lock_guard<std::mutex> guard(recentLock_);
    // Runs from the last entry to the first, so entry 0 is pushed last. The test comes before the
    // decrement: three entries give 2, 1, 0, and none gives no pass.
    for (size_t i = types.size(); i-- > 0;) {
        // Other types go into the history with the type as a leading character: type 49 with
        // content "abc" becomes "1@abc".
        if (types[i] == LATEST_TYPE_RECENT_INPUT) recentInputs.Push(contents[i]);
        else recentHistory.Push(std::wstring(1, static_cast<wchar_t>(types[i])) + L"@" + contents[i]);
    }
}

// Writes the user's file first and uploads only for a logged-in user. LogoutNow must call this
// before it clears loggedIn and userName, since both are read here.
void CApp::SaveSettings() {
    if (settings->dirty == 0) return;
    settings->SaveUser(userName);
    if (!loggedIn) return;
    dui::CStdPtrArray params;
    // The first parameter gives the direction: null here, the value 1 in FetchUserSettings.
    params.Add(nullptr);  // upload
    SendRequest(*this, L"SettingComm", &params, false);
}

// OnLogin calls this before it changes userName, so the changes land in the file of the user
// before, and no upload is sent.
void CApp::SaveSettingsLocally() {
    if (settings->dirty != 0) settings->SaveUser(userName);
}

// Chooses a channel on first need. The result is still empty if the settings have no channel with
// the wanted id, and the next call then tries again.
std::wstring CApp::GetCurrentWebChannel() {
    if (!currentWebChannelId.empty()) return currentWebChannelId;
    const std::wstring current = settings->GetString(L"WEB_SHORT_CURRENT");
    SetWebChannel(current.empty() ? kDefaultWebChannel : current.c_str());
    return currentWebChannelId;
}

bool CApp::SelectWebChannel(const channel_info& channel) {
    // The callers take channel from the settings store, so the id is copied before that store is
    // changed.
    const std::wstring id = channel.id;
    // A window message carries only numbers, so the text goes into the id table and the message
    // takes its table id.
    const int tableId = threadRegistry->GetIdTable().Store(new std::wstring(id));
    settings->SetCurrentWebShort(id.c_str());
    currentWebChannelId = id;
    SendToWindows(MSG_TARGET_MAIN, this, UM_SET_MODE_ICON, 2, tableId);
    return true;
}

// With the id emptied, the next GetCurrentWebChannel chooses a channel again from the settings.
void CApp::ClearWebChannel() {
    SendToWindows(MSG_TARGET_MAIN, this, UM_SET_MODE_ICON, 0, 0);
    settings->SetCurrentWebShort(L"");
    settings->dirty |= DIRTY_SCALARS;
    currentWebChannelId.clear();
}

// A null or empty id clears the channel and counts as success; an unknown id returns false and
// leaves the present channel alone.
bool CApp::SetWebChannel(const wchar_t* id) {
    if (id == nullptr || id[0] == L'\0') {
        ClearWebChannel();
        return true;
    }
    channel_info* channel = settings->FindWebShortById(id);
    if (channel == nullptr) return false;
    return SelectWebChannel(*channel);
}

// Unlike SetWebChannel, only null clears here; an empty prompt goes through the lookup like any
// other.
bool CApp::SetWebChannelByPrompt(const wchar_t* prompt) {
    if (prompt == nullptr) {
        ClearWebChannel();
        return true;
    }
    AppLinks& links = GetAppLinks();
    if (!links.isPromptFree) {
        LogWarn(L"Channel lookup is not available in this build");
        return false;
    }
    // A free prompt belongs to no channel, so there is nothing to select.
    if (links.isPromptFree(this, prompt)) return false;
    channel_info* channel = settings->FindWebShortByPrompt(prompt);
    if (channel == nullptr) return false;
    return SelectWebChannel(*channel);
}

void CApp::SetDefaultBrowser(const wchar_t* path) {
    if (path == nullptr || path[0] == L'\0') return;
    const std::wstring browser = path;
    {
        std::lock_guard<std::mutex> guard(answerLock);
        ++browserChoice;  // the user's choice holds over an answer still to come
        defaultBrowser = browser;
        defaultBrowserChosen = true;
    }
    // Stored after the lock is released, so that readers of the browser do not wait for the
    // database.
    if (localDb) localDb->SetDefaultBrowserPos(browser);
}

std::wstring CApp::GetDefaultBrowser(bool* chosen) const {
    // The browser scan reads it on its worker while the settings window sets it.
    std::lock_guard<std::mutex> guard(answerLock);
    // Flag and path are read under one lock, so the pair belongs to the same choice.
    if (chosen != nullptr) *chosen = defaultBrowserChosen;
    return defaultBrowser;
}

std::wstring CApp::GetMainPage() const {
    // Only the value 1 selects the static page; any other gives the page taken from BOX_MAIN_PAGE.
    return settings->GetInt(L"ISDEFAULT_MAIN_PAGE") == 1 ? staticMainPage : mainPage;
}
