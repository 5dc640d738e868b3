// The box's window messages before the toolkit: hot keys, the tray icon, the
// WM_COPYDATA requests of other processes, the program's own messages, moving
// and sizing rules, the session's end, and the openers of the other windows.
#include <cwchar>
#include <memory>

#include "core/app.h"
#include "core/app_startup.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/clock.h"
#include "platform/win32/input.h"
#include "platform/win32/monitors.h"
#include "platform/win32/paths.h"
#include "platform/win32/text.h"
#include "query/handover.h"
#include "query/search_service.h"
#include "ui/about_wnd.h"
#include "ui/box_openers.h"
#include "ui/confirm_wnd.h"
#include "ui/guide_prompt.h"
#include "ui/tray_menu.h"
#include "ui/box_wnd.h"

namespace {

// Turns window messages into calls on the box: HandleMessage picks the case, answers 0 for what is
// finished here and lets the rest go on to CBaseShadowWnd. Results come back as messages whose
// stamp must not be older than stamp_, and lastListTick_ starts a short settle time in which a
// focus loss does not close the list. Questions are put by ShowConfirm and answered later through
// UM_CONFIRM_OK, so what the answer needs is stored in between. The handles of the other windows
// are kept in members and checked with IsWindow before they are used again.
constexpr win::DWORD kDoubleAltInterval = 300;  // two Alt presses closer than this toggle the box
constexpr win::DWORD kTripleClickInterval = 300;
// Gap in pixels that OnMoving keeps between the box and the left, right and top edges of the work
// area.
constexpr int kShadowMargin = 8;
// Posted to itself after a triple click: select the text up to the recorded caret.
constexpr win::UINT kSelectToCaret = win::WM_APP + 12;

// The hint of a download's progress: bytes done of bytes expected, in 64 bits so
// that no length overflows, and nothing but "0%" while the length is not known.
std::wstring ProgressText(win::WPARAM done, win::LPARAM expected) {
    // The signed LPARAM goes through uintptr_t first: in a 32-bit build a length of 2 GB or more
    // is negative, and widening it directly would fill the upper half with ones.
    const unsigned long long total = static_cast<unsigned long long>(static_cast<std::uintptr_t>(expected));
    const unsigned long long part = static_cast<unsigned long long>(done);
    unsigned long long percent = 0;
    // Rounds down, so 999 of 1000 bytes is still 99%. More bytes than expected stay at 100, and
    // the test of total keeps the division from a zero.
    if (total != 0) percent = part >= total ? 100 : part * 100 / total;
    wchar_t text[32];
    std::swprintf(text, 32, L"%llu%%", percent);
    return text;
}

}  // namespace

// A case that returns 0 ends the message here; a case that breaks does its part and still lets the
// base class handle the message. Changing one into the other changes what the system's default
// handling gets to see.
dui::LRESULT CBoxWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
        case win::WM_DESTROY:
            // The other windows end with the box at once (the panel still saving its
            // place): the box also ends after the loop (a session's end), when a posted
            // close would never be handled.
            for (win::HWND other : {userPanel_, trayMenu_, feedback_, settingsWnd_}) CBaseShadowWnd::EndNow(other);
            ConfirmWnd::EndAll();
            CAboutWnd::EndAll();
            SaveRect();
            if (app_ != nullptr) {
                GetBoxOpeners().memos->SaveAll(app_);
                app_->UnregisterWindow(hwnd_);
            }
            HoldShiftEnter(false);
            // The shadow is closed once: by the close when there was one, else here.
            if (!shadowClosed_) {
                // Set before the call, so that a message arriving while the shadow is being closed
                // finds the work already taken.
                shadowClosed_ = true;
                dui::BOOL handled = FALSE;
                CBaseShadowWnd::OnDestroy(msg, wParam, lParam, handled);
            }
            return 0;
        case win::WM_QUERYENDSESSION:
            // Only a question: the session may still go on (another program may
            // refuse), so nothing is reported as ended yet.
            break;
        case win::WM_ENDSESSION:
            // A nonzero wParam means that the session really ends; zero means that it was called
            // off after the question, and nothing is saved.
            if (wParam != 0) SaveAtSessionEnd();
            return 0;
        case win::WM_SYSCOMMAND:
            // The system uses the low four bits of the command itself, so they are masked off
            // before comparing: 0xF102 still counts as 0xF100. Ending it here keeps a lone Alt
            // press from entering the menu mode, which would take the keyboard from the edit.
            if ((wParam & 0xFFF0) == win::SC_KEYMENU) return 0;
            break;
        case win::WM_PARENTNOTIFY:
            OnParentNotify(wParam);
            return 0;
        case win::WM_MOVE:
            if (app_ != nullptr && app_->guidePrompts[0] != nullptr) {
                win::RECT r{};
                win::GetWindowRect(hwnd_, &r);
                if (r.left != 0) GetBoxOpeners().guide->FollowBox(app_);
            }
            break;
        // HoverGuideStep stands before the second test of wParam so that it is called for hiding
        // as well as for showing; only a shown box then has the prompt follow it.
        case win::WM_SHOWWINDOW:
            // The first step points at the box: it hides and shows with it (a hidden box
            // leaves no picture over the windows that come in its place).
            if (app_ != nullptr && HoverGuideStep(app_, 0, wParam != 0) && wParam != 0)
                GetBoxOpeners().guide->FollowBox(app_);
            break;
        case win::WM_KILLFOCUS:
            OnBoxFocusLost();
            return 0;
        // Swallowed because the default answer to a double click on a caption is to maximize the
        // window.
        case win::WM_NCLBUTTONDBLCLK:
            return 0;
        case win::WM_NCLBUTTONDOWN:
            // The press still goes on to the base, and the system's move loop may keep the real
            // button-up for itself. The posted one carries the position of the press, which
            // OnClickBox compares with the cursor to tell a click from a drag.
            if (HitTest({win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}) == win::HTCAPTION)
                win::PostMessageW(hwnd_, win::WM_NCLBUTTONUP, wParam, lParam);
            break;
        case win::WM_NCMOUSEMOVE:
            // The collapsed box is a caption everywhere (it is dragged from anywhere);
            // the pointer still reaches its controls, so the mode icon's hover and
            // tooltip come as over any control.
            PassCaptionMouseMove(lParam);
            break;
        case win::WM_NCLBUTTONUP:
            OnClickBox(lParam);
            return 0;
        case win::WM_NCRBUTTONDOWN:
        case UM_TOGGLE_USER_PANEL:
            ToggleUserPanel();
            return 0;
        case kSelectToCaret:
            // Runs after the triple click has been handled by the edit. The focus was moved to the
            // box by OnParentNotify, so the edit gets it back before the selection is set; caret_
            // is where TypeAhead last recorded the caret.
            if (edit_ != nullptr) {
                if (!edit_->IsEditing()) edit_->SetFocus();
                edit_->SetSel(0, caret_);
            }
            return 0;
        case win::WM_COPYDATA:
            // The system keeps the sender's data readable only while this message is handled, so
            // OnCopyData must copy whatever it needs before returning.
            OnCopyData(reinterpret_cast<const win::COPYDATASTRUCT*>(lParam));
            return 0;
        case win::WM_HOTKEY:
            OnHotKey(wParam);
            return 0;
        case UM_TRAY_NOTIFY:
            OnTrayNotify(lParam);
            return 0;
        case UM_APP_TASK:
            CApp::RunPostedTask(lParam);
            return 0;
        case UM_FILE_NOT_FOUND: {
            // wParam is the key of a text handed over by the sender, not a pointer. When nothing
            // is found under it, the message is still shown, with nothing after the colon.
            std::shared_ptr<std::wstring> path = FindHandedText(app_, static_cast<win::LPARAM>(wParam));
            ShowConfirm(hwnd_, CONFIRM_ID_FILE_NOT_FOUND, L"文件未找到", 1,
                        (std::wstring(L"文件没有找到，请注意检查") + L":" + (path ? win::ShownPath(*path) : L"")).c_str());
            return 0;
        }
        case UM_LAUNCHER_UNTRUSTED: {
            // The desktop starts a launcher only once the user has let it run; the
            // box says so instead of going away without a word.
            std::shared_ptr<std::wstring> path = FindHandedText(app_, static_cast<win::LPARAM>(wParam));
            ShowConfirm(hwnd_, CONFIRM_ID_LAUNCHER_UNTRUSTED, L"启动器未被信任", 1,
                        (std::wstring(L"该启动器还没有被允许运行，请在文件管理器中将其设为可执行或信任后再试") + L":" +
                         (path ? win::ShownPath(*path) : L""))
                            .c_str());
            return 0;
        }
        case UM_NO_BROWSER: {
            // Looked up like the path above, but shown as it is, since an address needs no
            // conversion by ShownPath.
            std::shared_ptr<std::wstring> url = FindHandedText(app_, static_cast<win::LPARAM>(wParam));
            ShowConfirm(hwnd_, CONFIRM_ID_NO_BROWSER, L"没有找到浏览器", 1,
                        (std::wstring(L"没有可以打开网址的浏览器，请在设置的浏览器页中选择一个") + L":" +
                         (url ? *url : L""))
                            .c_str());
            return 0;
        }
        case UM_NO_DEFAULT_ENGINE:
            ShowConfirm(hwnd_, CONFIRM_ID_NO_ENGINE, L"请添加默认引擎", 1,
                        L"当前没有默认搜索，请打开用户界面设置或引导符+空格设置");
            return 0;
        case UM_ASK_SAVE_SITE:
            // The address is copied now, because the edit may hold something else by the time the
            // question is answered; ShowSimpleSetting picks it up after a yes.
            siteToKeep_ = edit_ != nullptr ? edit_->GetText() : std::wstring();
            ShowConfirm(hwnd_, CONFIRM_ID_SAVE_SITE, nullptr, 2, L"是否将该网址收藏为常用网址？");
            return 0;
        case UM_SUGGEST_SITE: {
            // Here lParam is a plain pointer and not a handed-over key, so the sender must keep
            // the text alive until this case has copied it into the message.
            const wchar_t* site = reinterpret_cast<const wchar_t*>(lParam);
            ShowConfirm(hwnd_, CONFIRM_ID_SUGGEST_SITE, nullptr, 2,
                        (std::wstring(L"当前输入的网站引导符已有推荐网站，是否将其加入使用列表？网站为：") + L"\n" +
                         (site != nullptr ? site : L""))
                            .c_str());
            return 0;
        }
        case UM_DOWNLOAD_URL_MISSING: {
            ShowConfirm(hwnd_, CONFIRM_ID_NOTICE, nullptr, 4, L"没有找到下载地址，请在输入框中配置");
            // Clearing the edit can raise "textchanged", and TypeAhead hides the first label for
            // an empty text. The hint therefore comes after the clearing and not before it.
            if (edit_ != nullptr) edit_->SetText(L"");
            ShowHint(L"请输入URL");
            ShowBox();
            const wchar_t* appId = reinterpret_cast<const wchar_t*>(lParam);
            if (app_ != nullptr) app_->currentInput.keyword = appId != nullptr ? appId : L"";
            return 0;
        }
        case UM_DOWNLOAD_PROGRESS:
            OnDownloadProgress(wParam, lParam);
            return 0;
        case UM_DOWNLOAD_DONE:
            if (edit_ != nullptr) edit_->SetText(L"");
            return 0;
        case UM_UPDATE_READY:
            ShowConfirm(hwnd_, CONFIRM_ID_UPDATE, L"软件更新", 2,
                        L"更新会重新启动软件，可能会短暂影响您的使用。是否确认更新？");
            return 0;
        case UM_CONFIRM_OK:
            OnConfirmed(lParam);
            return 0;
        case UM_START_UPDATE:
            if (app_ != nullptr) app_->StartUpdate(app_->GetUpdatePackagePath());
            return 0;
        // Both messages carry rows and a stamp; they differ only in the placeholder that OnResults
        // shows for them.
        case UM_SEARCH_RESULTS:
        case UM_RESULT_TEXT:
            OnResults(msg, wParam, lParam);
            return 0;
        case UM_SET_MODE_ICON:
            OnModeIconMessage(wParam, lParam);
            return 0;
        case UM_CLOSE_GUIDE:
            if (app_ != nullptr) GetBoxOpeners().guide->CloseAll(app_, wParam != 0);
            return 0;
        case UM_GUIDE_STEP:
            if (app_ != nullptr) GetBoxOpeners().guide->ShowStep(app_, static_cast<int>(wParam));
            return 0;
        case win::WM_DISPLAYCHANGE:
            PlaceBox();
            return 0;
        case win::WM_MOUSEWHEEL:
            // The wheel belongs to the open panel, even when the message arrives at the box;
            // without a panel it is dropped.
            if (win::IsWindow(userPanel_)) win::PostMessageW(userPanel_, msg, wParam, lParam);
            return 0;
        case win::WM_KEYDOWN:
            // While the box is not active, keys are passed to the open panel. An active box keeps
            // them, so typing in the edit does not also steer the panel.
            if (win::IsWindow(userPanel_) && state_ != BOX_STATE_ACTIVE) {
                win::PostMessageW(userPanel_, msg, wParam, lParam);
                return 0;
            }
            break;
        case win::WM_MOVING:
            OnMoving(reinterpret_cast<win::RECT*>(lParam));
            break;
        case win::WM_MOUSEMOVE:
            // The high word is the pointer's y as a signed 16-bit number, so 0xFFF8 is -8, just
            // above the client area. Such a move with only the left button down is not passed on.
            if (wParam == win::MK_LBUTTON && win::HIWORD(static_cast<std::uintptr_t>(lParam)) == 0xFFF8) return 0;
            break;
        case win::WM_SIZING:
            return 0;
        case win::WM_SIZE:
            // A maximized size is not passed to the base, so the base never lays the box out for
            // it.
            if (wParam == win::SIZE_MAXIMIZED) return 0;
            break;
        default:
            break;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

// Runs to its end before WM_ENDSESSION is answered, since Windows may end the process right after.
// The fields still being edited are committed before the settings are written, or their last
// changes would miss the save. The place of the box is saved even without an app.
void CBoxWnd::SaveAtSessionEnd() {
    SaveRect();
    if (app_ == nullptr) return;
    app_->CommitEditedFields();
    app_->SaveSettings();
    app_->SendQuitReports();
    GetBoxOpeners().memos->SaveAll(app_);
}

// Counts presses in child windows, which Windows reports to the parent. clickCount_ goes from 0 to
// 1 to 2, and each gap is measured from the press before, not from the first: presses at 0, 250
// and 500 ms make a triple click although they span more than 300. A late second press ends the
// count without starting a new one.
void CBoxWnd::OnParentNotify(win::WPARAM wParam) {
    if (wParam != win::WM_LBUTTONDOWN) return;
    const win::DWORD now = win::timeGetTime();
    switch (clickCount_) {
        case 0:
            clickCount_ = 1;
            clickTime_ = now;
            break;
        case 1:
            // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10
            // gives 0x20, that is 32 ms.
            if (now - clickTime_ < kTripleClickInterval) {
                clickCount_ = 2;
                clickTime_ = now;
            } else {
                clickCount_ = 0;
            }
            break;
        default:
            if (now - clickTime_ < kTripleClickInterval) {
                // Cleared before the focus moves, because the edit's loss of focus is handled
                // inside SetFocus, before that call returns.
                frameOnFocusLoss_ = false;
                win::SetFocus(hwnd_);
                // The click itself still goes on to the edit and would move the caret:
                // the selection is made once it has.
                win::PostMessageW(hwnd_, kSelectToCaret, 0, 0);
            }
            // Starts over whether or not the third press came in time, so a fourth quick press is
            // counted as a first one.
            clickCount_ = 0;
            break;
    }
}

void CBoxWnd::OnBoxFocusLost() {
    if (!initialised_ || listState_ == LIST_STATE_CLOSED) return;
    // Showing results can itself take the focus away. A loss this soon after lastListTick_ is
    // therefore not taken as the user leaving, and the list stays open.
    if (win::GetTickCount() - lastListTick_ < kListSettleTime) return;
    // The collapse itself checks the state: it runs first, and leaves the state closed.
    if (downList_ != nullptr && downList_->IsVisible()) CollapseList(false);
    listState_ = LIST_STATE_CLOSED;
}

// Serves real clicks and posted ones. A zero lParam is a plain request to show the box, as
// ShowUserPanel posts after closing the panel; otherwise lParam holds a screen position, also when
// OnEditWindowEnded posts it to bring the focus back.
void CBoxWnd::OnClickBox(win::LPARAM lParam) {
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    if (lParam == 0) {
        ShowWindow(true, false);
        ShowBox();
        RefreshResults();
        return;
    }
    const win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    // A cursor that has left the position means a drag: pressed at (400, 300) and now at (420,
    // 300), nothing is opened.
    if (pt.x != cursor.x || pt.y != cursor.y) return;
    win::POINT client = pt;
    win::ScreenToClient(hwnd_, &client);
    // The null test matters because FindControl may find no control at all, and a missing label
    // would then compare equal to it.
    if (m_PaintManager.FindControl(client) == firstLbl_ && firstLbl_ != nullptr) firstLbl_->SetVisible(false);
    ShowBox();
    // Soon after results came, the box is probably only getting its focus back in the middle of
    // typing, so the caret returns to where it was.
    if (win::GetTickCount() - lastListTick_ < kListSettleTime && edit_ != nullptr) edit_->SetSel(caret_, caret_);
}

// Raises "textchanged" for a text that has not changed, so that TypeAhead looks it up again. Only
// the local copy is trimmed, to skip a text of nothing but spaces; the edit keeps its text.
void CBoxWnd::RefreshResults() {
    if (edit_ == nullptr) return;
    std::wstring text = edit_->GetText();
    TrimSpaces(text);
    if (!text.empty()) SendNotify(L"textchanged", 0);
}

void CBoxWnd::ToggleUserPanel() {
    if (win::IsWindow(userPanel_)) {
        if (win::IsWindowVisible(userPanel_)) win::DestroyWindow(userPanel_);
        else win::SetFocus(userPanel_);
        return;
    }
    ShowUserPanel(0, false, false);
    if (app_ == nullptr) return;
    CSettings& settings = app_->GetSettings();
    // FIRST_PROMPT is a set of bits. With 0, the first opening sets bit 1, closes the guide and
    // takes the box out of the topmost windows at its present place and size. With 1, only the
    // test of bit 2 below still applies, and with 3 neither does.
    if ((settings.GetInt(L"FIRST_PROMPT") & 1) == 0) {
        settings.SetInt(L"FIRST_PROMPT", settings.GetInt(L"FIRST_PROMPT") | 1);
        CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_CLOSE_GUIDE, 1, 0);
        win::RECT r{};
        win::GetWindowRect(hwnd_, &r);
        win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          win::SWP_SHOWWINDOW);
    }
    // Read anew, after the change above. The step is asked for only when the panel did open and
    // nothing covers it, since the prompt points at it.
    if ((settings.GetInt(L"FIRST_PROMPT") & 2) == 0 && win::IsWindow(userPanel_) &&
        !IsWindowCovered(userPanel_, true))
        CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_GUIDE_STEP, 2, 0);
}

void CBoxWnd::OnHotKey(win::WPARAM id) {
    if (id == static_cast<win::WPARAM>(HOTKEY_DOUBLE_ALT)) {
        const win::DWORD now = win::timeGetTime();
        // A press that comes too late becomes the first of a new pair. With presses at 1000, 1350
        // and 1500 ms the second replaces the first, and the third toggles the box, being only 150
        // ms after it.
        if (altPresses_ == 0 || now - altTime_ >= kDoubleAltInterval) {
            altPresses_ = 1;
            altTime_ = now;
            return;
        }
        altPresses_ = 0;
        // An active box that other windows cover is brought forward instead of hidden; the plain
        // toggle key below makes no such difference.
        if (state_ == BOX_STATE_ACTIVE && !IsWindowCovered(hwnd_, false)) {
            HideBox();
            return;
        }
        if (placeholder_) ShowPlaceholder(nullptr);
        ShowWindow(true, false);
        ShowBox();
    } else if (id == static_cast<win::WPARAM>(HOTKEY_TOGGLE_BOX)) {
        if (state_ == BOX_STATE_ACTIVE) {
            HideBox();
        } else {
            ShowWindow(true, false);
            ShowBox();
        }
    } else if (id == static_cast<win::WPARAM>(HOTKEY_SHIFT_ENTER)) {
        // The hot key's id travels as wParam, from which RunText chooses RUN_MODE_SHIFT_ENTER
        // instead of the normal run.
        if (state_ == BOX_STATE_ACTIVE) SendNotify(L"return", static_cast<win::WPARAM>(HOTKEY_SHIFT_ENTER));
    }
}

void CBoxWnd::OnTrayNotify(win::LPARAM mouseMessage) {
    if (mouseMessage == static_cast<win::LPARAM>(win::WM_RBUTTONDOWN)) {
        // One menu at a time: while the last one still exists, another right click does nothing.
        if (win::IsWindow(trayMenu_)) return;
        std::wstring description;
        if (app_ != nullptr && app_->loggedIn) {
            // The description is a small language in which brackets enclose labels and braces
            // enclose submenus. The user's name is free text, so it goes through MenuSafeLabel
            // before it is put between them.
            description = L"{[" + MenuSafeLabel(app_->GetLoggedInUser()) +
                          L"]=8(skin\\zq_menu_user.png),[注销用户]=7,[用户面板]=5,[帮助]={[帮助指南]=21,[反馈]=22}2,"
                          L"[设置]=3(skin\\zq_menu_setting.png),[关于柯洛]=23,[退出]=4}";
        } else {
            description = L"{[登录/注册]=1(skin\\zq_menu_user.png),[用户面板]=5,[帮助]={[帮助指南]=21,[反馈]=22}2,"
                          L"[设置]=3(skin\\zq_menu_setting.png),[关于柯洛]=23,[退出]=4}";
        }
        win::POINT at{};
        win::GetCursorPos(&at);
        win::HWND menu = GetBoxOpeners().trayMenu->Open(this, app_, description, at);
        if (menu == nullptr) return;
        win::SetForegroundWindow(hwnd_);
        trayMenu_ = menu;
        win::SetForegroundWindow(menu);
        return;
    }
    // Only a single press hides the box. A double click on a shown box hides it with its first
    // press and shows it again with WM_LBUTTONDBLCLK, so it ends up shown.
    if (mouseMessage == static_cast<win::LPARAM>(win::WM_LBUTTONDOWN) && win::IsWindowVisible(hwnd_)) {
        HideBox();
        return;
    }
    if (mouseMessage == static_cast<win::LPARAM>(win::WM_LBUTTONDOWN) ||
        mouseMessage == static_cast<win::LPARAM>(win::WM_LBUTTONDBLCLK)) {
        ShowWindow(true, false);
        ShowBox();
        RefreshResults();
    }
}

void CBoxWnd::OnCopyData(const win::COPYDATASTRUCT* data) {
    if (data == nullptr) return;
    if (data->dwData == COPYDATA_SHOW) {
        LogInfo(L"Show request from another instance");
        ShowWindow(true, false);
        ShowBox();
        return;
    }
    std::wstring text;
    // cbData counts bytes, while the text is in 16-bit units whatever the size of wchar_t: 7 bytes
    // give 3 units and the odd one is left out. The length comes from cbData alone, so the sender
    // needs no terminator.
    if (data->lpData != nullptr && data->cbData >= sizeof(char16_t))
        text = win::Utf16ToWide(std::u16string(static_cast<const char16_t*>(data->lpData),
                                               data->cbData / sizeof(char16_t)));
    LogInfo((L"Quit request " + std::to_wstring(data->dwData) + L" [" + text + L"]").c_str());
    // Every dwData other than COPYDATA_SHOW ends up here; the number and the text are only logged.
    if (app_ != nullptr) app_->ExitProgram();
}

// confirmId is the id that ShowConfirm was given with the question. Plain notices have nothing to
// carry out and fall to the default.
void CBoxWnd::OnConfirmed(win::LPARAM confirmId) {
    switch (confirmId) {
        case CONFIRM_ID_SAVE_SITE:
            ShowSimpleSetting();
            break;
        case CONFIRM_ID_SUGGEST_SITE:
            if (app_ != nullptr && app_->GetSearchService() != nullptr)
                app_->GetSearchService()->EnableItem(0x400, app_->currentInput.keyword.c_str(), L"1");
            break;
        case CONFIRM_ID_UPDATE:
            if (app_ != nullptr) {
                // Set before the message goes out, so that whoever handles UM_START_UPDATE already
                // finds the question settled.
                app_->updateSettled = true;
                CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_START_UPDATE, 0, 0);
            }
            break;
        case CONFIRM_ID_HOTKEY_TAKEN:
            ShowSettings(2);
            break;
        default:
            break;
    }
}

// lParam is the stamp of the lookup that found the rows, and zero means no results. LookUp raises
// stamp_ for each new text, so with stamp_ at 7 rows stamped 6 are dropped and rows stamped 7 are
// shown. An edit emptied meanwhile closes the list whatever arrives.
void CBoxWnd::OnResults(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    const bool empty = edit_ == nullptr || edit_->GetText().empty();
    if (lParam == 0 || empty) {
        CollapseList(true);
    } else if (static_cast<int>(lParam) >= stamp_ && state_ == BOX_STATE_ACTIVE) {
        std::shared_ptr<ResultList> rows = FindHandedRows(app_, static_cast<win::LPARAM>(wParam));
        if (message == UM_RESULT_TEXT && rows != nullptr && !rows->empty()) ShowPlaceholder(L"回车复制结果");
        else ShowPlaceholder(L"");
        FillRows(rows.get());
        OpenList();
    }
    // Set for dropped and empty results too, so the settle time runs from the last answer and not
    // from the last shown list.
    lastListTick_ = win::GetTickCount();
}

void CBoxWnd::OnModeIconMessage(win::WPARAM kind, win::LPARAM id) {
    // Recorded before the icon is chosen: RunText and RunClickedRow ask for kind 2 again whenever
    // another kind is left here.
    modeIconKind_ = static_cast<int>(kind);
    switch (kind) {
        case 0:
            if (postBox_ != nullptr) {
                postBox_->SetBkImage(L"");
                postBox_->SetBkColor(0xFFFFFFFF);
            }
            break;
        case 2:
            // The current channel; an id that comes along names the same channel.
            if (app_ != nullptr) SetModeIcon(app_->GetCurrentWebChannel());
            break;
        case 3:
            SetModeIcon(L"skin\\box\\zq_web.png");
            break;
        case 4:
            SetModeIcon(L"skin\\img\\bendi.png");
            break;
        case 5:
            SetModeIcon(L"skin\\img\\calc.png");
            break;
        default:
            // TypeAhead sends kind 1 with the channel's id as a handed-over text. If the text is
            // gone, the old icon stays.
            if (std::shared_ptr<std::wstring> text = FindHandedText(app_, id)) SetModeIcon(*text);
            break;
    }
}

void CBoxWnd::OnDownloadProgress(win::WPARAM done, win::LPARAM expected) { ShowHint(ProgressText(done, expected)); }

// Corrects the rectangle in place, which is how WM_MOVING lets a window change where it is dragged
// to. With a work area from 0 to 1920 and a box 600 wide, a right edge at 1915 becomes 1912 and
// the left edge 1312. Both edges are set, so the width stays that of GetBoxSize. The bottom is not
// limited.
void CBoxWnd::OnMoving(win::RECT* rect) {
    if (rect == nullptr) return;
    const win::SIZE size = GetBoxSize();
    const win::RECT area = WorkAreaOfBox();
    if (rect->left - kShadowMargin < area.left) {
        rect->left = area.left + kShadowMargin;
        rect->right = rect->left + size.cx;
    }
    if (rect->right + kShadowMargin > area.right) {
        rect->left = area.right - size.cx - kShadowMargin;
        rect->right = area.right - kShadowMargin;
    }
    if (rect->top - kShadowMargin < area.top) {
        rect->top = area.top + kShadowMargin;
        rect->bottom = rect->top + size.cy;
    }
}

// ---- the other windows ---------------------------------------------------------------

void CBoxWnd::ShowUserPanel(int flags, bool onlyIfOpen, bool noRefresh) {
    IUserPanelOpener& opener = *GetBoxOpeners().userPanel;
    // Tested before the bits of flags, since -1 has all of them set and would pass for 0x10 below.
    if (flags == -1) {
        if (win::IsWindow(userPanel_) && app_ != nullptr)
            if (dui::CWindowWnd* panel = app_->FindWindowObject(userPanel_)) panel->Close(1);
        // Zero coordinates make OnClickBox show the box and look its text up again, in place of
        // the closed panel.
        win::PostMessageW(hwnd_, win::WM_NCLBUTTONUP, 0, 0);
        return;
    }
    if (win::IsWindow(userPanel_)) {
        // Asked for while covered, or while another window (of another program, on
        // another desktop) has the keyboard: it comes forward, activated.
        if (!onlyIfOpen && (IsWindowCovered(userPanel_, false) || win::GetForegroundWindow() != userPanel_)) {
            if (win::IsWindowVisible(userPanel_)) win::SetFocus(userPanel_);
            win::ShowWindow(userPanel_, win::SW_SHOWNORMAL);
        }
    } else if (onlyIfOpen) {
        return;
    } else {
        userPanel_ = opener.Open(this, app_);
        if (app_ != nullptr) app_->userPanelHwnd = userPanel_;
        if (userPanel_ == nullptr) return;
        // The panel's and the settings window's guide steps exist from its first opening on.
        if (app_ != nullptr) app_->CreateGuidePrompts();
    }
    // Bit 0x10 asks for an embedded window and goes through even with noRefresh; that flag only
    // holds back the refresh of the list.
    if (flags & 0x10) opener.ShowEmbeddedWindow(userPanel_, flags);
    else if (!noRefresh) opener.ShowList(userPanel_, flags);
}

// The tab is chosen only for a window opened here; one that is already open comes forward with the
// tab it has.
void CBoxWnd::ShowSettings(int tab) {
    if (win::IsWindow(settingsWnd_)) {
        if (win::IsWindowVisible(settingsWnd_)) win::SetFocus(settingsWnd_);
        win::ShowWindow(settingsWnd_, win::SW_SHOW);
        return;
    }
    settingsWnd_ = GetBoxOpeners().settings->Open(this, app_);
    if (settingsWnd_ == nullptr) return;
    CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_GUIDE_STEP, 32, 0);
    if (tab != 0) GetBoxOpeners().settings->SelectTab(settingsWnd_, tab);
}

void CBoxWnd::ShowFeedback() {
    // An existing window is reused. After a failed opening the handle is null, so the next call
    // tries again.
    if (win::IsWindow(feedback_)) {
        if (win::IsWindowVisible(feedback_)) win::SetFocus(feedback_);
        win::ShowWindow(feedback_, win::SW_SHOWNORMAL);
        return;
    }
    feedback_ = GetBoxOpeners().feedback->Open(this, app_);
}

void CBoxWnd::ShowSimpleSetting() {
    std::wstring address = siteToKeep_;
    // Used once: a later call that no question led to must take the edit's present text and not an
    // old address.
    siteToKeep_.clear();
    if (address.empty() && edit_ != nullptr) address = edit_->GetText();
    GetBoxOpeners().itemEditor->OpenSiteEditor(this, app_, win::IsWindow(userPanel_) ? userPanel_ : nullptr, address);
}
