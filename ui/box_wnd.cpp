#include "ui/box_wnd.h"

#include <cstdlib>
#include <cwchar>
#include <map>

#include "core/app.h"
#include "core/app_links.h"
#include "core/app_startup.h"
#include "core/info.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/monitors.h"
#include "platform/win32/paths.h"

namespace {

constexpr win::DWORD kBoxStyle = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW
constexpr win::DWORD kBoxExStyle = 0x180;     // WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE
constexpr win::UINT kTrayIconId = 128;
constexpr int kTrayIconResource = 131;
constexpr int kCollapsedHeight = 38;
const wchar_t kBoxTitle[] = L"柯洛";
const wchar_t kFrameFormat[] = L"file='%s' corner='12,12,12,12'";
const wchar_t* const kPlaceholders[] = {L"输入网址或搜索内容...", L"回车打开默认浏览器...", L"双击ALT打开/隐藏柯洛..."};
const wchar_t kRefusedModeIcon[] = L"skin\\img\\default_s.png";

std::wstring Fill(const wchar_t* format, const std::wstring& a, const std::wstring& b = std::wstring()) {
    std::wstring out = format;
    size_t at = out.find(L"%s");
    if (at != std::wstring::npos) out.replace(at, 2, a);
    at = out.find(L"%s", at == std::wstring::npos ? 0 : at + a.size());
    if (at != std::wstring::npos) out.replace(at, 2, b);
    return out;
}

}  // namespace

int CBoxWnd::EditFontFor(int height) { return height < 30 ? 0 : 2 + static_cast<int>((height - 30) / 4.5); }

int CBoxWnd::RowFontFor(int rowHeight) { return rowHeight > 47 ? 5 : 1 + static_cast<int>((rowHeight - 27) / 4.5); }

CBoxWnd::CBoxWnd(CApp* app) : CBaseShadowWnd(ShadowProgram::Kelo), app_(app) {}

CBoxWnd::~CBoxWnd() {
    if (app_ != nullptr) app_->SaveSettingsLocally();
    rows_.clear();
    if (hwnd_ != nullptr && win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
    // The box goes after the message loop: the close posted to its shadow would never
    // be handled, so the shadow ends here, and its object with it.
    if (CShadowWnd* shadow = GetShadow()) win::DestroyWindow(shadow->GetHWND());
}

bool CBoxWnd::Create(win::HINSTANCE) {
    // Made hidden: the start shows it without the keyboard, which it takes only when the
    // user asks for the box (hot key, tray, a click, a second start).
    return CBaseShadowWnd::Create(nullptr, kBoxTitle, kBoxStyle & ~win::WS_VISIBLE, kBoxExStyle, win::CW_USEDEFAULT,
                                  win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT) != nullptr;
}

// ---- controls and start --------------------------------------------------------

void CBoxWnd::FindControls() {
    auto label = [this](const wchar_t* name) {
        dui::CControlUI* c = m_PaintManager.FindControl(name);
        return c ? static_cast<dui::CLabelUI*>(c->GetInterface(L"Label")) : nullptr;
    };
    if (edit_ == nullptr) {
        dui::CControlUI* c = m_PaintManager.FindControl(L"box");
        edit_ = c ? static_cast<dui::CEditUI*>(c->GetInterface(L"Edit")) : nullptr;
    }
    if (preBox_ == nullptr) preBox_ = label(L"preBox");
    if (postBox_ == nullptr) postBox_ = label(L"postBox");
    if (firstLbl_ == nullptr) firstLbl_ = label(L"firstLbl");
    if (downList_ == nullptr) {
        dui::CControlUI* c = m_PaintManager.FindControl(L"downList");
        downList_ = c ? static_cast<dui::CListUI*>(c->GetInterface(L"List")) : nullptr;
    }
    if (boxCtr_ == nullptr) boxCtr_ = m_PaintManager.FindControl(L"boxCtr");
    if (boxFrame_ == nullptr) {
        dui::CControlUI* c = m_PaintManager.FindControl(L"boxFrame");
        boxFrame_ = c ? static_cast<dui::CContainerUI*>(c->GetInterface(L"Container")) : nullptr;
    }
    if (ulineCtr_ == nullptr) ulineCtr_ = m_PaintManager.FindControl(L"ulineCtr");
    if (dlineCtr_ == nullptr) dlineCtr_ = m_PaintManager.FindControl(L"dlineCtr");
}

void CBoxWnd::InitWindow() {
    FindControls();
    // Set up again after a login or logout: the box is in the window list once already,
    // and a second entry would bring it every broadcast twice.
    if (app_ != nullptr && !initialised_) app_->RegisterWindow(hwnd_, this);
    initialised_ = true;
    frameImages_ = {L"skin\\box\\zq_box_bk.png",           L"skin\\box\\zq_box_bk_red.png",
                    L"skin\\box\\zq_box_bk_yellow.png",    L"skin\\box\\zq_box_bk_blue.png",
                    L"skin\\box\\zq_box_bk_green.png",     L"skin\\box\\zq_box_bk_hit.png",
                    L"skin\\box\\zq_box_bk_hit_red.png",   L"skin\\box\\zq_box_bk_hit_yellow.png",
                    L"skin\\box\\zq_box_bk_hit_blue.png",  L"skin\\box\\zq_box_bk_hit_green.png"};
    if (app_ != nullptr) SetModeIcon(app_->GetCurrentWebChannel());
    win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    if (edit_ != nullptr) {
        // The toolkit's fields stop at 255 characters, shorter than a pasted address may be.
        edit_->SetMaxChar(kBoxTextLimit);
        m_PaintManager.SetTimer(edit_, TIMER_TRAY_REFRESH, 5000);
    }
    ShowPlaceholder(nullptr);
    stamp_ = 0;
    if (downList_ != nullptr) {
        downList_->SetHotItemBkColor(std::wcstoul(L"FFEBEBEB", nullptr, 16));
        downList_->SetSelectedItemBkColor(std::wcstoul(L"FFDBDBDB", nullptr, 16));
    }
    // Shift+Enter is held only while the box is active (SetState), so other programs
    // keep the combination the rest of the time.
    if (state_ == BOX_STATE_ACTIVE) HoldShiftEnter(true);
}

bool CBoxWnd::StartTray(win::HINSTANCE instance) {
    win::NOTIFYICONDATAW* data = GetTrayIconData(instance);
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

win::NOTIFYICONDATAW* CBoxWnd::GetTrayIconData(win::HINSTANCE instance) {
    if (trayData_.hWnd != hwnd_ || trayData_.hIcon == nullptr) {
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

void CBoxWnd::RemoveTrayIcon() {
    win::Shell_NotifyIconW(win::NIM_DELETE, &trayData_);
    trayAdded_ = false;
}

void CBoxWnd::Close() {
    if (hwnd_ != nullptr) dui::CWindowWnd::Close(1);
}

void CBoxWnd::SaveRect() {
    if (hwnd_ == nullptr || app_ == nullptr) return;
    win::RECT rect{};
    if (!win::GetWindowRect(hwnd_, &rect)) return;
    // The box's own place: without the list it grew into (above or below the edit) and
    // without the hint strip, so that the next start does not begin grown or moved.
    if (downList_ != nullptr && downList_->IsVisible()) {
        const int editHeight = GetBoxSize().cy;
        if (listBelow_) rect.bottom = rect.top + editHeight;
        else rect.top = rect.bottom - editHeight;
    }
    if (HintStripWidth() > 0) {
        const long ownWidth = rect.right - rect.left - HintStripWidth();
        rect.left += hintGrowth_;
        rect.right = rect.left + ownWidth;
    }
    CSettings& settings = app_->GetSettings();
    settings.SetInt(L"BOX_SIZE_TOP", rect.top);
    settings.SetInt(L"BOX_SIZE_LEFT", rect.left);
    settings.SetInt(L"BOX_SIZE_WIDTH", rect.right - rect.left);
    settings.SetInt(L"BOX_SIZE_HEIGHT", rect.bottom - rect.top);
}

// ---- placement and size ---------------------------------------------------------

win::RECT CBoxWnd::WorkAreaOfBox() const {
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(win::MonitorFromWindow(hwnd_, win::MONITOR_DEFAULTTOPRIMARY), &mi);
    return mi.rcWork;
}

void CBoxWnd::PlaceBox() {
    if (hwnd_ == nullptr || app_ == nullptr) return;
    CSettings& settings = app_->GetSettings();
    const int height = settings.GetInt(L"BOX_SIZE_HEIGHT");
    const int width = settings.GetInt(L"BOX_SIZE_WIDTH");
    const int savedLeft = settings.GetInt(L"BOX_SIZE_LEFT");
    const int savedTop = settings.GetInt(L"BOX_SIZE_TOP");
    // A saved place is kept on the monitor it lies on; the default one is the box's monitor.
    const bool saved = savedLeft != 0 || savedTop != 0;
    const win::RECT savedRect{savedLeft, savedTop, savedLeft + width, savedTop + height};
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(saved ? win::MonitorFromRect(&savedRect, win::MONITOR_DEFAULTTONEAREST)
                               : win::MonitorFromWindow(hwnd_, win::MONITOR_DEFAULTTONEAREST),
                         &mi);
    const win::RECT area = mi.rcWork;
    // Every rule works from the work area's own edges, so that a monitor that does
    // not start at 0 (left of or above the primary one) places the box on itself.
    const long areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    long left, top, right, bottom;
    if (!saved) {
        right = (area.left + area.right) / 2 + width / 2;
        bottom = area.top + areaHeight * 125 / 1000;
        left = right - width;
        top = bottom - height;
    } else {
        left = savedLeft;
        top = savedTop;
        right = savedLeft + width;
        bottom = savedTop + height;
    }
    if (bottom > area.bottom) {
        bottom = area.top + areaHeight * 80 / 100;
        top = bottom - height;
    }
    if (right > area.right) {
        right = area.left + areaWidth * 85 / 100;
        left = right - width;
    }
    // A place saved left of or above the work area comes back onto it as well.
    if (left < area.left) {
        left = area.left;
        right = left + width;
    }
    if (top < area.top) {
        top = area.top;
        bottom = top + height;
    }
    win::SetWindowPos(hwnd_, nullptr, left, top, right - left, bottom - top, win::SWP_NOACTIVATE | win::SWP_NOZORDER);
    if (placeholder_ && firstLbl_ != nullptr && !firstLbl_->GetText().empty()) {
        firstLbl_->SetFixedWidth(160);
        firstLbl_->SetVisible(true);
    }
}

win::SIZE CBoxWnd::GetBoxSize() const {
    if (boxCtr_ == nullptr) return {0, 0};
    const win::RECT& pos = boxCtr_->GetPos();
    return {boxCtr_->GetFixedWidth() > 0 ? boxCtr_->GetFixedWidth() : pos.right - pos.left,
            boxCtr_->GetFixedHeight() > 0 ? boxCtr_->GetFixedHeight() : pos.bottom - pos.top};
}

dui::LRESULT CBoxWnd::OnGetMinMaxInfo(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    CBaseShadowWnd::OnGetMinMaxInfo(msg, wParam, lParam, bHandled);
    auto* mmi = reinterpret_cast<win::MINMAXINFO*>(lParam);
    if (listState_ == LIST_STATE_OPEN) {
        win::RECT r{};
        win::GetWindowRect(hwnd_, &r);
        mmi->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
        mmi->ptMaxTrackSize = mmi->ptMinTrackSize;
    } else {
        // The bounds are the edit's: the hint strip comes on top of them.
        mmi->ptMinTrackSize.x = 80 + HintStripWidth();
        mmi->ptMaxTrackSize.x = 480 + HintStripWidth();
        if (listState_ == LIST_STATE_OPENING) {
            mmi->ptMinTrackSize.y = 54;
        } else {
            mmi->ptMinTrackSize.y = kCollapsedHeight;
            mmi->ptMaxTrackSize.y = kCollapsedHeight;
        }
    }
    bHandled = FALSE;
    return 0;
}

dui::LRESULT CBoxWnd::OnSize(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    const int w = win::LOWORD(lParam), h = win::HIWORD(lParam);
    if (edit_ != nullptr && boxCtr_ != nullptr && listState_ != LIST_STATE_OPENING) {
        boxCtr_->SetFixedWidth(w);
        boxCtr_->SetFixedHeight(h);
        edit_->SetFixedHeight(h);
        edit_->SetFont(EditFontFor(h));
    }
    if (listState_ == LIST_STATE_OPENING) listState_ = LIST_STATE_OPEN;
    return CBaseShadowWnd::OnSize(msg, wParam, lParam, bHandled);
}

win::LRESULT CBoxWnd::HitTest(win::POINT screen) {
    // The layout's size box first, as every window of the toolkit answers it.
    dui::BOOL handled = FALSE;
    const win::LRESULT edge = dui::WindowImplBase::OnNcHitTest(win::WM_NCHITTEST, 0,
                                                               win::MAKELPARAM(screen.x, screen.y), handled);
    if (edge >= win::HTLEFT && edge <= win::HTBOTTOMRIGHT) return edge;
    win::POINT pt = screen;
    win::ScreenToClient(hwnd_, &pt);
    win::RECT client{};
    win::GetClientRect(hwnd_, &client);
    int b = GetBoxSize().cy;
    if (b <= 0) b = m_PaintManager.GetInitSize().cy > 0 ? m_PaintManager.GetInitSize().cy : client.bottom;
    const int winHeight = client.bottom - client.top;
    if (pt.y < winHeight - b || pt.y > b) return win::HTCLIENT;
    return win::HTCAPTION;
}

dui::LRESULT CBoxWnd::OnNcHitTest(dui::UINT, dui::WPARAM, dui::LPARAM lParam, dui::BOOL& bHandled) {
    bHandled = TRUE;
    return HitTest({win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)});
}

dui::LRESULT CBoxWnd::OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    // The shadow is closed here, once; the destruction that follows does not close it again.
    shadowClosed_ = true;
    return CBaseShadowWnd::OnClose(msg, wParam, lParam, bHandled);
}

// ---- frame, border, opacity ---------------------------------------------------------

std::wstring CBoxWnd::FrameText(bool focused) const {
    const int index = colourIndex_ < 0 || colourIndex_ > 4 ? 0 : colourIndex_;
    if (frameImages_.size() < 10) return std::wstring();
    return Fill(kFrameFormat, frameImages_[index + (focused ? 5 : 0)]);
}

void CBoxWnd::ShowFocusFrame(bool focused) {
    if (colourIndex_ < 0 || colourIndex_ > 4) colourIndex_ = 0;
    const std::wstring frame = FrameText(focused);
    if (focused) {
        ShowShadow(frame.c_str());
        SetState(BOX_STATE_ACTIVE);
        return;
    }
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    if (r.bottom - r.top > kCollapsedHeight) frameOnFocusLoss_ = false;
    if (frameOnFocusLoss_) SetShadowImage(frame.c_str());
    else frameOnFocusLoss_ = true;
}

void CBoxWnd::SetBorderSkin(int index) {
    // A value from a file or a server push outside 0..4 would pick no frame (or the
    // one before the list); every such value is colour 0.
    colourIndex_ = index < 0 || index > 4 ? 0 : index;
    if (frameImages_.size() < 10) return;
    ShowShadow(FrameText(false).c_str());
}

void CBoxWnd::ApplyBorder(int width) {
    borderWidth_ = width;
    if (borderWidth_ > 0 && edit_ != nullptr) edit_->SetBorderSize(borderWidth_);
}

void CBoxWnd::ApplyTransparency(int alpha) {
    alpha_ = alpha;
    if (CShadowWnd* shadow = GetShadow()) {
        shadow->SetAlpha(alpha);
        shadow->Redraw();
        shadow->GetPaintManager().SetTransparent(alpha);
    }
    m_PaintManager.SetTransparent(alpha);
}

// ---- mode icon and placeholder ---------------------------------------------------

bool CBoxWnd::IsSafeImageName(const std::wstring& name) {
    if (name.find(L'\'') != std::wstring::npos) return false;
    // No component may lead out of the folder the name is taken from.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = name.size();
        if (name.compare(start, end - start, L"..") == 0) return false;
        start = end + 1;
    }
    if (!name.empty() && (name[0] == L'\\' || name[0] == L'/' || name.find(L':') != std::wstring::npos)) return false;
    return true;
}

bool CBoxWnd::IsPluginImageName(const std::wstring& name, const std::wstring& pluginFolder) {
    std::wstring folder = ToLowerCopy(pluginFolder);
    if (folder.empty()) return false;
    if (folder.back() != L'\\') folder.push_back(L'\\');
    if (name.size() <= folder.size() || ToLowerCopy(name.substr(0, folder.size())) != folder) return false;
    const std::wstring inside = name.substr(folder.size());
    // Below the folder, the same rules as for any image name: no way out of it.
    return inside.find(L':') == std::wstring::npos && IsSafeImageName(inside);
}

void CBoxWnd::SetModeIcon(const std::wstring& text) {
    if (postBox_ == nullptr) return;
    auto clear = [this] {
        modeIconKind_ = 0;
        postBox_->SetBkImage(L"");
        postBox_->SetBkColor(0xFFFFFFFF);
    };
    channel_info* channel = nullptr;
    if (app_ != nullptr && !text.empty()) channel = app_->GetSettings().FindWebShortById(text.c_str());
    if (channel != nullptr && app_->GetSettings().GetBool(L"BOX_IMG_SHOW")) {
        std::wstring name = channel->img;
        if (name.empty()) {
            clear();
            return;
        }
        // A plug-in's own picture is loaded with the plug-in folder's full path.
        const std::wstring pluginFolder = BuildPath(app_, L"%appdata%\\Tarnel\\plugin\\");
        const bool plugin = IsPluginImageName(name, pluginFolder);
        if (!plugin && !IsSafeImageName(name)) {
            // A full path as the user knows it; a bare name as the channel gives it.
            const bool full = (name.size() >= 2 && name[1] == L':') || name[0] == L'\\' || name[0] == L'/';
            LogWarn((L"Channel " + text + L" names an image that is refused: " + (full ? win::ShownPath(name) : name))
                        .c_str());
            postBox_->SetBkImage(Fill(L"file='%s' dest='0,3,30,33'", kRefusedModeIcon));
            return;
        }
        const size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos && dot > name.find_last_of(L"\\/") + 1) name.insert(dot, L"_s");
        const std::wstring prefix = plugin ? L"" : L"skin\\img\\";
        postBox_->SetBkImage(Fill(L"file='%s%s' dest='0,3,30,33'", prefix, name));
        return;
    }
    if (!text.empty()) {
        if (!IsSafeImageName(text)) {
            LogWarn((L"Mode icon refused: " + text).c_str());
            postBox_->SetBkImage(Fill(L"file='%s' dest='0,3,30,33'", kRefusedModeIcon));
            return;
        }
        postBox_->SetBkImage(Fill(L"file='%s' dest='0,3,30,33'", text));
        return;
    }
    clear();
}

void CBoxWnd::ShowPlaceholder(const wchar_t* text) {
    if (firstLbl_ == nullptr) return;
    firstLbl_->SetAttribute(L"textcolor", L"#FFB7B7B7");
    if (text != nullptr) {
        if (*text == L'\0') {
            firstLbl_->SetVisible(false);
        } else {
            firstLbl_->SetText(text);
            firstLbl_->SetVisible(true);
        }
        return;
    }
    firstLbl_->SetVisible(true);
    std::srand(static_cast<unsigned>(win::_time64(nullptr)));
    firstLbl_->SetText(kPlaceholders[std::rand() % 3]);
}

// ---- showing and hiding ------------------------------------------------------------

void CBoxWnd::SetState(int state) {
    state_ = state;
    HoldShiftEnter(state == BOX_STATE_ACTIVE);
}

void CBoxWnd::HoldShiftEnter(bool hold) {
    if (hwnd_ == nullptr || hold == shiftEnterHeld_) return;
    if (!hold) {
        win::UnregisterHotKey(hwnd_, HOTKEY_SHIFT_ENTER);
        shiftEnterHeld_ = false;
        return;
    }
    if (!initialised_) return;
    if (win::RegisterHotKey(hwnd_, HOTKEY_SHIFT_ENTER, win::MOD_SHIFT, win::VK_RETURN)) shiftEnterHeld_ = true;
    else LogWarn(L"应用热键已经被注册");
}

void CBoxWnd::ShowBox() {
    if (hwnd_ == nullptr) return;
    win::SetWindowPos(hwnd_, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::SetForegroundWindow(hwnd_);
    win::SetFocus(hwnd_);
    SetState(BOX_STATE_ACTIVE);
    m_PaintManager.SetFocus(nullptr);
    if (edit_ == nullptr) return;
    edit_->SetFocus();
    dui::TEventUI event;
    event.Type = dui::UIEVENT_SETFOCUS;
    event.pSender = edit_;
    event.dwTimestamp = win::GetTickCount();
    edit_->Event(event);
    edit_->SetSelAll();
}

void CBoxWnd::HideBox() {
    // The edit's end of editing (focus cleared) reports the box inactive; hidden comes after it.
    m_PaintManager.SetFocus(nullptr);
    SetState(BOX_STATE_HIDDEN);
    ShowWindow(false, false);
}

void CBoxWnd::FinishQuery(bool hide) {
    if (downList_ != nullptr && downList_->IsVisible()) CollapseList(true);
    if (edit_ != nullptr) edit_->SetText(L"");
    if (hide && app_ != nullptr && app_->GetSettings().GetBool(L"HIDE_PER_TIME")) HideBox();
}
