#include "ui/memo_wnd.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/app.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/ui_hooks.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/win32/clock.h"
#include "platform/win32/guid.h"
#include "platform/win32/message_box.h"
#include "platform/win32/monitors.h"
#include "platform/win32/threads.h"
#include "query/memo_opener.h"

namespace {

const wchar_t kMemoLayout[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\t"
    L"<Window size=\"180,160\" mininfo=\"181,122\" caption=\"0,0,0,25\" sizebox=\"4,4,4,4\">\t"
    L"<Font name=\"微软雅黑\" size=\"16\" bold=\"false\" />\t"
    L"<Default name=\"VScrollBar\" value=\"showbutton1=&quot;false&quot; showbutton2=&quot;false&quot; "
    L"padding=&quot;3,0,3,0&quot; "
    L"thumbnormalimage=&quot;file='skin/user_settings/zq_scroll_hot.png' corner='0,4,0,4'&quot; "
    L"thumbhotimage=&quot;file='skin/user_settings/zq_scroll_hot.png' corner='0,4,0,4'&quot; "
    L"thumbpushedimage=&quot;file='skin/user_settings/zq_scroll_hit.png' corner='0,4,0,4'&quot;\" />\t"
    L"<VerticalLayout bkcolor=\"#ffFCFBB2\">\t"
    L"<HorizontalLayout height=\"25\" bkcolor=\"#ffF8F7B6\">\t"
    L"<Button name=\"add\" width=\"15\" height=\"15\" padding=\"10,5,0,0\" tooltip=\"点击增加便笺\" "
    L"normalimage=\"skin/zq_memo_add.png\" />\t"
    L"<HorizontalLayout />\t"
    L"<Button name=\"closebtn\" width=\"15\" height=\"15\" padding=\"0,5,0,0\" tooltip=\"点击关闭便笺\" "
    L"normalimage=\"skin/zq_memo_cancel.png\" />\t"
    L"</HorizontalLayout>\t"
    L"<RichEdit name=\"textinput\" font=\"0\" vscrollbar=\"true\" padding=\"5,3,0,0\" />\t"
    L"</VerticalLayout>\t</Window>";

// Asks a memo's window to save it now (posted by its save worker once the delay passed).
constexpr win::UINT kMemoSaveNow = win::WM_APP + 0x110;
constexpr win::DWORD kMoveDelay = 200;
constexpr win::DWORD kTypingPause = 2000;
constexpr win::DWORD kMemoStyle = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW

// The managers of the process; they and every memo they made live until it ends
// (a closed memo's object stays: the newest-memo pointer may still name it).
std::vector<CMemoManager*>& Managers() {
    static auto* managers = new std::vector<CMemoManager*>;
    return *managers;
}

// Where a memo stands: where it is while any monitor shows some of it; else (its
// monitor is gone, at a start or while it runs) on the nearest monitor's work
// area, as near its old place as fits there.
win::RECT OnAMonitor(const win::RECT& r) {
    if (win::MonitorFromRect(&r, win::MONITOR_DEFAULTTONULL) != nullptr) return r;
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!win::GetMonitorInfoW(win::MonitorFromRect(&r, win::MONITOR_DEFAULTTONEAREST), &mi)) return r;
    const win::RECT& area = mi.rcWork;
    const win::LONG width = r.right - r.left, height = r.bottom - r.top;
    const win::LONG left = std::max<win::LONG>(area.left, std::min<win::LONG>(r.left, area.right - width));
    const win::LONG top = std::max<win::LONG>(area.top, std::min<win::LONG>(r.top, area.bottom - height));
    return win::RECT{left, top, left + width, top + height};
}

long StampOf(CThreadRegistry& registry, win::DWORD id) {
    return static_cast<long>(reinterpret_cast<std::intptr_t>(registry.GetParam(PARAMS_BORROWED, id, L"stamp")));
}

// Waits out the delays, counted from the event itself (a worker that gets to run late
// on a busy machine saves no later for it); a later event of the same kind on the same
// memo ends the wait without a save, and so does the program's exit, which saves every
// memo itself and asks the worker to stop. The counter is the memo's own (memo objects
// live until the process ends), so typing into another memo never cancels this one's
// save.
win::DWORD SaveWorker(void* param, bool typing) {
    auto* record = static_cast<ThreadRecord*>(param);
    CThreadRegistry& registry = record->app->GetThreadRegistry();
    const win::DWORD self = win::GetCurrentThreadId();
    const long stamp = StampOf(registry, self);
    const auto* counter = static_cast<const std::atomic<long>*>(registry.GetParam(PARAMS_BORROWED, self, L"counter"));
    const auto at = static_cast<std::uint64_t>(
        reinterpret_cast<std::uintptr_t>(registry.GetParam(PARAMS_BORROWED, self, L"at")));
    bool save = counter != nullptr && win::SleepUntilUnlessStopped(at + kMoveDelay);
    if (save && counter->load() != stamp) save = false;
    if (save && typing) {
        if (!win::SleepUntilUnlessStopped(at + kMoveDelay + kTypingPause) || counter->load() != stamp) save = false;
    }
    if (save) {
        auto memo = static_cast<win::HWND>(registry.GetParam(PARAMS_BORROWED, self, L"data"));
        if (win::IsWindow(memo)) win::PostMessageW(memo, kMemoSaveNow, 0, 0);
    }
    registry.RemoveTask(self);
    return 0;
}

win::DWORD MemoMoveSaveThread(void* param) { return SaveWorker(param, false); }
win::DWORD MemoTypeSaveThread(void* param) { return SaveWorker(param, true); }

CLocalDb* UserDb(CApp* app) { return app != nullptr ? app->localDb.get() : nullptr; }

}  // namespace

std::string MakeGuidText() {
    win::GUID g{};
    if (win::CoCreateGuid(&g) != win::S_OK) return std::string();
    char text[40];
    std::snprintf(text, sizeof text, "%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return text;
}

// ---- the memo window -----------------------------------------------------------------

CMemoWnd::CMemoWnd(CMemoManager* manager) : layout_(kMemoLayout), manager_(manager) {}

void CMemoWnd::InitWindow() {
    edit_ = static_cast<dui::CRichEditUI*>(m_PaintManager.FindControl(L"textinput"));
}

void CMemoWnd::SetText(const std::wstring& text) {
    if (edit_ == nullptr) return;
    // The program's own text is no typing: whoever puts it saves the memo.
    settingText_ = true;
    edit_->SetText(text);
    settingText_ = false;
}

void CMemoWnd::TakeKeyboard() {
    if (hwnd_ == nullptr) return;
    win::SetForegroundWindow(hwnd_);
    if (edit_ != nullptr && m_PaintManager.GetFocus() != edit_) edit_->SetFocus();
}

std::wstring CMemoWnd::GetText() const { return edit_ != nullptr ? std::wstring(edit_->GetText()) : std::wstring(); }

MemoRecord CMemoWnd::Record() const {
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    return MemoRecord{id_, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                      static_cast<int>(r.bottom), head_, set_, GetText()};
}

void CMemoWnd::HandleAddClick() {
    head_ = true;
    if (manager_ != nullptr) manager_->CreateMemo(this);
}

void CMemoWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender != nullptr && msg.pSender->GetName() == L"add") {
        HandleAddClick();
    } else if (msg.sType == L"scrollchanged") {
        const int height = static_cast<int>(msg.wParam);
        if (height != lastContentHeight_) {
            lastContentHeight_ = height;
            win::RECT r{};
            win::GetWindowRect(hwnd_, &r);
            // A restored memo keeps the size it was stored with until its text needs
            // more room; from then on it follows its text as any memo does.
            const bool kept = keepStoredSize_ && height + 35 <= r.bottom - r.top;
            if (!kept && r.top >= 0) {
                keepStoredSize_ = false;
                // It grows only down to the bottom of its monitor's work area (above a
                // panel or tray strip there); a longer text scrolls in it.
                win::MONITORINFO mi{};
                mi.cbSize = sizeof mi;
                win::GetMonitorInfoW(win::MonitorFromWindow(hwnd_, win::MONITOR_DEFAULTTONEAREST), &mi);
                int h = height + 35;
                if (r.top + h >= mi.rcWork.bottom) h = static_cast<int>(mi.rcWork.bottom - r.top);
                if (h > 0) win::MoveWindow(hwnd_, r.left, r.top, r.right - r.left, h, FALSE);
            }
        }
    } else if (msg.sType == L"textchanged" && msg.pSender == edit_ && !settingText_) {
        // Every change of the text counts, typed or not (Delete, a paste, a drop).
        StartSave(true);
    }
    CBaseShadowWnd::Notify(msg);
}

void CMemoWnd::StartSave(bool typing) {
    // Putting a stored memo back is neither typing nor moving: it is saved as it is.
    if (restoring_ || closed_ || manager_ == nullptr || manager_->GetApp() == nullptr) return;
    CApp* app = manager_->GetApp();
    std::atomic<long>& counter = typing ? typingCounter_ : moveCounter_;
    const long stamp = ++counter;
    const std::uint64_t at = win::ClockNowMs();
    auto* record = new ThreadRecord;
    record->app = app;
    record->terminateFlag = typing ? 0 : 1;
    CThreadRegistry& registry = app->GetThreadRegistry();
    const win::HWND self = hwnd_;
    // Registered with its parameters before it runs.
    registry.StartWorker(record, typing ? &MemoTypeSaveThread : &MemoMoveSaveThread, [&](win::DWORD id) {
        registry.SetParam(PARAMS_BORROWED, id, L"data", self, 0);
        registry.SetParam(PARAMS_BORROWED, id, L"counter", &counter, 0);
        registry.SetParam(PARAMS_BORROWED, id, L"stamp", reinterpret_cast<void*>(static_cast<std::intptr_t>(stamp)), 0);
        registry.SetParam(PARAMS_BORROWED, id, L"at", reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), 0);
    });
}

void CMemoWnd::SaveNow() {
    if (closed_ || manager_ == nullptr) return;
    CLocalDb* db = UserDb(manager_->GetApp());
    if (db == nullptr) return;
    const MemoRecord r = Record();
    // The row holds the window as it is now, so every move and change so far is in it.
    const long moves = moveCounter_.load(), changes = typingCounter_.load();
    if (!db->SaveMemo(r.text, r.left, r.top, r.right, r.bottom, r.id, r.head, r.set)) return;
    movesWritten_ = moves;
    changesWritten_ = changes;
}

bool CMemoWnd::SavePending() const {
    return moveCounter_.load() != movesWritten_ || typingCounter_.load() != changesWritten_;
}

dui::LRESULT CMemoWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
        case kMemoSaveNow:
            SaveNow();
            return 0;
        case win::WM_MOVE:
        case win::WM_SIZE:
            // A memo resized at an edge that does not move it (its bottom, its right)
            // has changed as much as a moved one.
            StartSave(false);
            break;
        case win::WM_DISPLAYCHANGE: {
            // A monitor went while the memo stood on it: it comes onto one, as at a start.
            win::RECT r{};
            if (win::GetWindowRect(hwnd_, &r)) {
                const win::RECT place = OnAMonitor(r);
                if (place.left != r.left || place.top != r.top)
                    win::SetWindowPos(hwnd_, nullptr, place.left, place.top, 0, 0,
                                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
            }
            break;
        }
        case win::WM_KILLFOCUS:
            // The keyboard went to another window: no caret stays drawn here.
            m_PaintManager.SetFocus(nullptr);
            break;
        case win::WM_SETFOCUS:
            // The keyboard came back (a click, the window manager): it goes on into the text.
            if (m_PaintManager.GetFocus() == nullptr && edit_ != nullptr) edit_->SetFocus();
            break;
        default:
            break;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CMemoWnd::OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    if (!closed_) {
        closed_ = true;
        if (manager_ != nullptr) {
            manager_->SetCount(static_cast<int>(manager_->List().size()));
            manager_->RemoveMemo(this);
        }
    }
    return CBaseShadowWnd::OnClose(msg, wParam, lParam, bHandled);
}

// ---- the manager ---------------------------------------------------------------------

CMemoManager::CMemoManager(CApp* app) : app_(app) { Managers().push_back(this); }

CMemoWnd* CMemoManager::LiveNewest() const {
    return newest_ != nullptr && !newest_->IsClosed() && win::IsWindow(newest_->GetHWND()) ? newest_ : nullptr;
}

win::HWND CMemoManager::CreateWindowFor(CMemoWnd* memo, bool visible) {
    // A memo the user asks for comes up with the keyboard; one put back at the start
    // is made hidden and then shown, so that it takes the keyboard from nobody.
    const win::DWORD style = visible ? kMemoStyle : kMemoStyle & ~win::WS_VISIBLE;
    return memo->Create(nullptr, L"memoWnd", style, 0x180, win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                        win::CW_USEDEFAULT);
}

CMemoWnd* CMemoManager::CreateMemo(CMemoWnd* from) {
    if (count_ > kMaxMemos - 1) {
        char narrow[200];
        std::snprintf(narrow, sizeof narrow, "您最多可以创建%d个便笺!!!", kMaxMemos);
        win::MessageBoxW(nullptr, Utf8ToWide(narrow).c_str(), L"提示", win::MB_OK);
        return nullptr;
    }
    auto* memo = new CMemoWnd(this);
    made_.push_back(memo);
    if (from != nullptr && from->HeadFlag() && !from->SetFlag()) from->MarkSet();
    memo->SetId(MakeGuidText());
    CreateWindowFor(memo, true);
    newest_ = memo;
    PlaceNewMemo();
    memo->ShowWindow(true, false);
    list_.push_back(memo);
    count_ = static_cast<int>(list_.size());
    // Made on the user's request: what is typed next goes into it.
    memo->TakeKeyboard();
    return memo;
}

win::POINT CMemoManager::NewMemoPosition(int n, const win::RECT* previous, win::RECT& cascade, int cx, int cy) {
    if (n <= 0 || previous == nullptr) {
        const win::LONG top = cy * 125 / 1000 + 20;
        cascade = {cx - 280, top, cx - 100, top + 160};
        return {cx - 280, top};
    }
    const win::RECT& r = *previous;
    if (r.left - 200 > 0 && r.bottom + 160 < cy) return {r.left - 200, r.top};
    const win::RECT c = cascade;
    const win::LONG t = c.top + 180;
    win::POINT at{};
    if (c.left > 0 && t > 0 && c.left + 180 < cx && t + 160 < cy) at = {c.left, t};
    else if (c.left > 0 && c.top > 0 && c.right < cx && c.bottom < cy) at = {c.left + 5, c.top + 5};
    else at = {cx - 280, 360};
    cascade = {c.left, t, c.left + 180, t + 160};
    return at;
}

void CMemoManager::PlaceNewMemo() {
    if (newest_ == nullptr) return;
    const int n = count_;
    win::RECT previous{};
    const bool hasPrevious = n > 0 && static_cast<size_t>(n) <= list_.size();
    if (hasPrevious) win::GetWindowRect(list_[n - 1]->GetHWND(), &previous);
    const win::POINT at = NewMemoPosition(n, hasPrevious ? &previous : nullptr, cascade_,
                                          win::GetSystemMetrics(win::SM_CXSCREEN),
                                          win::GetSystemMetrics(win::SM_CYSCREEN));
    win::SetWindowPos(newest_->GetHWND(), nullptr, at.x, at.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
}

void CMemoManager::RemoveMemo(CMemoWnd* memo) {
    if (CLocalDb* db = UserDb(app_)) db->DeleteMemo(memo->GetId());
    auto it = std::find(list_.begin(), list_.end(), memo);
    if (it != list_.end()) {
        list_.erase(it);
        --count_;
    }
}


CMemoWnd* CMemoManager::RestoreMemo(const MemoRecord& record) {
    auto* memo = new CMemoWnd(this);
    made_.push_back(memo);
    memo->SetId(record.id);
    memo->SetFlags(record.head, record.set);
    memo->SetRestoring(true);
    CreateWindowFor(memo, false);
    memo->ShowWindow(true, false);
    memo->SetText(record.text);
    list_.push_back(memo);
    memo->KeepStoredSize();
    const win::RECT place = OnAMonitor(win::RECT{record.left, record.top, record.right, record.bottom});
    win::MoveWindow(memo->GetHWND(), place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    memo->SetRestoring(false);
    return memo;
}

void CMemoManager::SaveAll() {
    CLocalDb* db = UserDb(app_);
    if (db == nullptr) return;
    for (CMemoWnd* memo : list_)
        if (!memo->IsClosed() && win::IsWindow(memo->GetHWND())) db->SaveMemoWindow(memo->Record());
}

// ---- the hooks -----------------------------------------------------------------------

void InstallMemoWindows() {
    UiHooks& hooks = GetUiHooks();
    hooks.makeMemoManager = [](CApp* app) { return new CMemoManager(app); };
    hooks.restoreMemo = [](CApp* app, const MemoRecord& record) {
        if (app == nullptr || app->memoManager == nullptr) return;
        app->memoManager->RestoreMemo(record);
    };
    // The restored memos count towards the limit, so ten of them leave room for none.
    hooks.setMemoCount = [](CMemoManager* manager, int) {
        if (manager != nullptr) manager->SetCount(static_cast<int>(manager->List().size()));
    };
    hooks.saveMemoWindows = [](CApp* app) {
        if (app != nullptr && app->memoManager != nullptr) app->memoManager->SaveAll();
    };
    SetMemoOpener([](CApp* app, const std::wstring& text) {
        if (app == nullptr || app->memoManager == nullptr) return;
        CMemoManager* manager = app->memoManager;
        CMemoWnd* memo = manager->CreateMemo(manager->LiveNewest());
        if (memo == nullptr) return;  // the limit: the message was shown, no other memo changes
        memo->SetText(text);
        if (CLocalDb* db = UserDb(app)) db->SaveMemoWindow(memo->Record());
    });
}
