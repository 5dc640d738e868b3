#include "ui/box_wnd.h"

#include <cwchar>

#include "core/app.h"
#include "core/app_startup.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/app_links.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/text.h"

namespace {

constexpr win::DWORD kBoxStyle = 0x10CF0000;    // WS_VISIBLE | WS_OVERLAPPEDWINDOW
constexpr win::DWORD kBoxExStyle = 0x180;       // WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE
constexpr win::DWORD kDoubleAltInterval = 300;  // two Alt presses closer than this toggle the box
constexpr win::UINT kTrayIconId = 128;
constexpr int kTrayIconResource = 131;
const wchar_t kBoxTitle[] = L"柯洛";
constexpr win::LPARAM kConfirmIdUpdate = 1214;  // the question of UM_UPDATE_READY

}  // namespace

CBoxWnd::CBoxWnd(CApp* app) : app_(app) {}

CBoxWnd::~CBoxWnd() {
    if (app_ != nullptr) app_->SaveSettingsLocally();
    if (hwnd_ != nullptr && win::IsWindow(hwnd_)) {
        win::SetWindowLongPtrW(hwnd_, win::GWLP_USERDATA, 0);
        win::DestroyWindow(hwnd_);
    }
}

bool CBoxWnd::Create(win::HINSTANCE instance) {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = &CBoxWnd::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = GetWindowClassName();
    win::RegisterClassExW(&wc);
    hwnd_ = win::CreateWindowExW(kBoxExStyle, GetWindowClassName(), kBoxTitle, kBoxStyle, win::CW_USEDEFAULT,
                                 win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT, nullptr, nullptr,
                                 instance, this);
    return hwnd_ != nullptr;
}

void CBoxWnd::PlaceBox() {
    if (hwnd_ == nullptr || app_ == nullptr) return;
    CSettings& settings = app_->GetSettings();
    const int width = settings.GetInt(L"BOX_SIZE_WIDTH");
    const int height = settings.GetInt(L"BOX_SIZE_HEIGHT");
    if (width > 0 && height > 0)
        win::SetWindowPos(hwnd_, nullptr, settings.GetInt(L"BOX_SIZE_LEFT"), settings.GetInt(L"BOX_SIZE_TOP"),
                          width, height, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CBoxWnd::ShowWindow(bool show, bool focus) {
    if (hwnd_ == nullptr) return;
    win::ShowWindow(hwnd_, show ? (focus ? win::SW_SHOWNORMAL : win::SW_SHOWNOACTIVATE) : win::SW_HIDE);
    if (!show) state_ = BOX_STATE_HIDDEN;
    else if (state_ == BOX_STATE_HIDDEN) state_ = BOX_STATE_INACTIVE;
}

void CBoxWnd::ShowBox() {
    if (hwnd_ == nullptr) return;
    win::ShowWindow(hwnd_, win::SW_SHOW);
    win::SetForegroundWindow(hwnd_);
    win::SetFocus(hwnd_);
    state_ = BOX_STATE_ACTIVE;
}

void CBoxWnd::HideBox() {
    if (hwnd_ == nullptr) return;
    win::ShowWindow(hwnd_, win::SW_HIDE);
    state_ = BOX_STATE_HIDDEN;
}

win::NOTIFYICONDATAW* CBoxWnd::GetTrayIconData(win::HINSTANCE instance) {
    if (trayData_.hWnd != hwnd_) {
        trayData_.cbSize = sizeof trayData_;
        trayData_.hWnd = hwnd_;
        trayData_.uID = kTrayIconId;
        trayData_.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
        trayData_.uCallbackMessage = UM_TRAY_NOTIFY;
        trayData_.hIcon = win::LoadIconW(instance, win::MAKEINTRESOURCEW(kTrayIconResource));
        std::wcsncpy(trayData_.szTip, kBoxTitle, sizeof trayData_.szTip / sizeof trayData_.szTip[0] - 1);
    }
    return &trayData_;
}

bool CBoxWnd::StartTray(win::HINSTANCE instance) {
    win::NOTIFYICONDATAW* data = instance != nullptr ? GetTrayIconData(instance) : &trayData_;
    trayAdded_ = win::Shell_NotifyIconW(win::NIM_ADD, data) != FALSE;
    if (app_ != nullptr) {
        StartStartupThread(*app_);
        auto* favorMap = new std::map<std::wstring, std::wstring>();
        if (app_->localDb) app_->localDb->LoadPatterns(*favorMap);
        AppLinks& links = GetAppLinks();
        if (links.startBrowserScan) links.startBrowserScan(app_, favorMap);
        else delete favorMap;
    }
    SetLogThreshold(0);
    SetLogPath(BuildPath(app_, L"%appdata%\\Tarnel\\log\\zq.log"));
    return true;
}

void CBoxWnd::RemoveTrayIcon() {
    win::Shell_NotifyIconW(win::NIM_DELETE, &trayData_);
    trayAdded_ = false;
}

void CBoxWnd::Close() {
    if (hwnd_ != nullptr) win::PostMessageW(hwnd_, win::WM_CLOSE, 1, 0);
}

void CBoxWnd::SaveRect() {
    if (hwnd_ == nullptr || app_ == nullptr) return;
    win::RECT rect{};
    if (!win::GetWindowRect(hwnd_, &rect)) return;
    CSettings& settings = app_->GetSettings();
    settings.SetInt(L"BOX_SIZE_TOP", rect.top);
    settings.SetInt(L"BOX_SIZE_LEFT", rect.left);
    settings.SetInt(L"BOX_SIZE_WIDTH", rect.right - rect.left);
    settings.SetInt(L"BOX_SIZE_HEIGHT", rect.bottom - rect.top);
}

void CBoxWnd::ShowConfirm(int confirmId, const std::wstring& caption, unsigned, const std::wstring& text) {
    // The confirmation window comes with the window layer; until then the notice is logged.
    LogInfo((L"Notice " + std::to_wstring(confirmId) + L" " + caption + L": " + text).c_str());
}

void CBoxWnd::SetBorderSkin(int index) { colourIndex_ = index < 0 || index > 4 ? 0 : index; }

void CBoxWnd::ApplyBorder(int width) { borderWidth_ = width; }

void CBoxWnd::ApplyTransparency(int alpha) {
    alpha_ = alpha;
    if (hwnd_ != nullptr) win::SetLayeredWindowAttributes(hwnd_, 0, static_cast<win::BYTE>(alpha), win::LWA_ALPHA);
}

void CBoxWnd::InitWindow() {}

void CBoxWnd::ShowUserPanel(int, bool, bool) {}

void CBoxWnd::ToggleBox(bool hideOnlyWhenUncovered) {
    if (state_ == BOX_STATE_ACTIVE && !(hideOnlyWhenUncovered && IsWindowCovered(hwnd_, false))) {
        HideBox();
    } else {
        ShowWindow(true, false);
        ShowBox();
    }
}

void CBoxWnd::OnHotKey(win::WPARAM id) {
    if (id == static_cast<win::WPARAM>(HOTKEY_DOUBLE_ALT)) {
        const win::DWORD now = win::timeGetTime();
        if (altPresses_ == 0 || now - altTime_ >= kDoubleAltInterval) {
            altPresses_ = 1;
            altTime_ = now;
            return;
        }
        altPresses_ = 0;
        ToggleBox(true);
    } else if (id == static_cast<win::WPARAM>(HOTKEY_TOGGLE_BOX)) {
        ToggleBox(false);
    }
}

void CBoxWnd::OnTrayNotify(win::LPARAM mouseMessage) {
    if (mouseMessage == static_cast<win::LPARAM>(win::WM_LBUTTONDOWN) && win::IsWindowVisible(hwnd_)) {
        HideBox();
    } else if (mouseMessage == static_cast<win::LPARAM>(win::WM_LBUTTONDOWN) ||
               mouseMessage == static_cast<win::LPARAM>(win::WM_LBUTTONDBLCLK)) {
        ShowWindow(true, false);
        ShowBox();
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
    if (data->lpData != nullptr && data->cbData >= sizeof(char16_t))
        text = win::Utf16ToWide(std::u16string(static_cast<const char16_t*>(data->lpData),
                                               data->cbData / sizeof(char16_t)));
    LogInfo((L"Quit request " + std::to_wstring(data->dwData) + L" [" + text + L"]").c_str());
    if (app_ != nullptr) app_->ExitProgram();
}

win::LRESULT CBoxWnd::HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_COPYDATA:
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
        case UM_CONFIRM_OK:
            if (lParam == kConfirmIdUpdate && app_ != nullptr) {
                app_->updateSettled = true;
                CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_START_UPDATE, 0, 0);
            }
            return 0;
        case UM_START_UPDATE:
            if (app_ != nullptr) app_->StartUpdate(app_->GetUpdatePackagePath());
            return 0;
        case win::WM_QUERYENDSESSION:
            SaveRect();
            if (app_ != nullptr) {
                app_->SaveSettings();
                app_->SendQuitReports();
                if (GetUiHooks().saveMemoWindows) GetUiHooks().saveMemoWindows(app_);
            }
            break;
        case win::WM_DESTROY:
            SaveRect();
            if (app_ != nullptr && GetUiHooks().saveMemoWindows) GetUiHooks().saveMemoWindows(app_);
            if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
            break;
        case win::WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == win::SC_KEYMENU) return 0;
            break;
        default:
            break;
    }
    return win::DefWindowProcW(hwnd_, message, wParam, lParam);
}

win::LRESULT CBoxWnd::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_NCCREATE) {
        auto* create = reinterpret_cast<win::CREATESTRUCTW*>(lParam);
        auto* box = static_cast<CBoxWnd*>(create->lpCreateParams);
        box->hwnd_ = hwnd;
        win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(box));
        if (box->app_ != nullptr) box->app_->RegisterWindow(hwnd, nullptr);
    }
    auto* box = reinterpret_cast<CBoxWnd*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
    if (box == nullptr) return win::DefWindowProcW(hwnd, message, wParam, lParam);
    return box->HandleMessage(message, wParam, lParam);
}
