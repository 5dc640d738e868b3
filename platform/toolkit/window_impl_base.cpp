/*
 * Runs a frameless window whose controls are built from a layout. WM_CREATE strips the system
 * caption, ties the paint manager to the window, builds and attaches the controls and then calls
 * InitWindow. After that HandleMessage offers each message to its own handler, to
 * HandleCustomMessage, to the paint manager and to the base class, in this order, until one takes
 * it. Since the system draws no frame, the hit test here supplies the resize edges and the
 * caption. The object registers itself with the paint manager as key filter and notifier, and must
 * be taken out again before it goes.
 */
#include "platform/toolkit/window_impl_base.h"

#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/input.h"
#include "platform/win32/monitors.h"

namespace dui {
namespace {

// Controls over which the caption area still acts as a control, not as a caption.
bool TakesCaptionClicks(CControlUI* c) {
    static const wchar_t* const kClasses[] = {L"ButtonUI", L"OptionUI", L"TextUI", L"EditUI", L"RichEditUI",
                                              L"CheckBoxUI", L"ComboBoxUI", L"ListContainerElementUI"};
    // Compares the class name that the control itself reports, ignoring case, so a derived control
    // that reports another name counts as caption.
    for (const wchar_t* name : kClasses)
        if (EqualsNoCase(c->GetClass(), name)) return true;
    return false;
}

}  // namespace

WindowImplBase::~WindowImplBase() {
    // The controls go with the paint manager after this body; a window that is still
    // there must not call into the half-destroyed object meanwhile.
    if (hwnd_ && win::IsWindow(hwnd_)) win::SetWindowLongPtrW(hwnd_, win::GWLP_USERDATA, 0);
    // Repeats the removal in OnFinalMessage for an object that is destroyed before its window's
    // final message.
    m_PaintManager.RemovePreMessageFilter(this);
    m_PaintManager.RemoveNotifier(this);
}

void WindowImplBase::OnFinalMessage(HWND) {
    // The controls stay with the object: windows read them after the close.
    m_PaintManager.RemovePreMessageFilter(this);
    m_PaintManager.RemoveNotifier(this);
    m_PaintManager.RemoveAllTimers();
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    if (msg.sType == L"click") OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    CDuiString name = msg.pSender->GetName();
    // Close is called directly; the other three names go out as WM_SYSCOMMAND and so pass through
    // OnSysCommand.
    if (name == L"closebtn") Close();
    else if (name == L"minbtn") SendMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    else if (name == L"maxbtn") SendMessage(win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
    else if (name == L"restorebtn") SendMessage(win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
}

UINT WindowImplBase::GetClassStyle() const { return win::CS_DBLCLKS; }

UILIB_RESOURCETYPE WindowImplBase::GetResourceType() const {
    CDuiString skin = const_cast<WindowImplBase*>(this)->GetSkinFile();
    // Decided by the first character alone: a skin named "101" gives UILIB_RESOURCE, while
    // "main.xml" or an empty name gives UILIB_FILE.
    return (!skin.empty() && skin[0] >= L'0' && skin[0] <= L'9') ? UILIB_RESOURCE : UILIB_FILE;
}

CControlUI* WindowImplBase::CreateControl(const wchar_t*) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
    // Enter and Escape alone are offered to ResponseDefaultKeyEvent. A nonzero result marks the
    // key as handled; the default below returns FALSE, so both keys go on to the usual handling.
    if (msg == win::WM_KEYDOWN && (wParam == win::VK_RETURN || wParam == win::VK_ESCAPE)) {
        LRESULT r = ResponseDefaultKeyEvent(wParam);
        handled = r != FALSE;
        return r;
    }
    return FALSE;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM) { return FALSE; }

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    // Frameless: no caption of the system's.
    win::LONG_PTR style = win::GetWindowLongPtrW(hwnd_, win::GWL_STYLE);
    style &= ~static_cast<win::LONG_PTR>(win::WS_CAPTION);
    win::SetWindowLongPtrW(hwnd_, win::GWL_STYLE, style | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN);
    // Comes before the layout is built, because the builder is given this manager.
    m_PaintManager.Init(hwnd_);
    m_PaintManager.AddPreMessageFilter(this);
    CDuiString folder = GetSkinFolder();
    if (!folder.empty()) {
        CDuiString path = CPaintManagerUI::GetResourcePath() + folder;
        // Adds a separator only where the folder lacks one: "skin" becomes "skin\", while "skin/"
        // stays as it is. The path cannot be empty here, so back() is valid.
        if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
        m_PaintManager.SetOwnResourcePath(path);
    }
    CDialogBuilder builder;
    CDuiString skin = GetSkinFile();
    CControlUI* root = builder.Create(skin, L"xml", this, &m_PaintManager);
    if (!root) {
        ToolkitLog(LogLevel::Error, L"cannot build the layout of " + CDuiString(GetWindowClassName()) + L": " +
                                        builder.GetLastErrorMessage());
        bHandled = TRUE;
        // By the Win32 rule, -1 from WM_CREATE makes the creation of the window fail. InitWindow
        // is not called in that case.
        return -1;
    }
    m_PaintManager.AttachDialog(root);
    m_PaintManager.AddNotifier(this);
    // Last, so that the controls are attached and this object is a notifier by the time InitWindow
    // runs.
    InitWindow();
    bHandled = TRUE;
    return 0;
}

// Handlers like this one, which only set bHandled to FALSE, consume nothing: HandleMessage then
// passes the message further down its chain.
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

// Answered here so that the default procedure does not draw a system caption when the active state
// changes. A minimized window is left to the rest of the chain, and the result below is then
// dropped.
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    if (win::IsIconic(hwnd_)) bHandled = FALSE;
    // On deactivation (wParam 0) TRUE lets the change go ahead; on activation the system ignores
    // the result.
    return wParam == 0 ? TRUE : FALSE;
}

// Leaving the proposed rectangle untouched makes the client area cover the whole window, so no
// system frame remains around it.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    return 0;
}

// Tests the resize edges first, then the caption, so an edge wins where the two overlap. Anything
// left over is client area.
LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::ScreenToClient(hwnd_, &pt);
    RECT client{};
    win::GetClientRect(hwnd_, &client);
    // A maximized window offers no resize edges.
    if (!win::IsZoomed(hwnd_)) {
        RECT box = m_PaintManager.GetSizeBox();
        // With a size box of 4 on each side and a client width of 300, a point at y 2 gives
        // HTTOPLEFT at x 3, HTTOP at x 150 and HTTOPRIGHT at x 297.
        if (pt.y < client.top + box.top) {
            if (pt.x < client.left + box.left) return win::HTTOPLEFT;
            if (pt.x > client.right - box.right) return win::HTTOPRIGHT;
            return win::HTTOP;
        }
        if (pt.y > client.bottom - box.bottom) {
            if (pt.x < client.left + box.left) return win::HTBOTTOMLEFT;
            if (pt.x > client.right - box.right) return win::HTBOTTOMRIGHT;
            return win::HTBOTTOM;
        }
        if (pt.x < client.left + box.left) return win::HTLEFT;
        if (pt.x > client.right - box.right) return win::HTRIGHT;
    }
    RECT caption = m_PaintManager.GetCaptionRect();
    // A caption bottom of -1 reaches the bottom of the client area.
    LONG bottom = caption.bottom < 0 ? client.bottom : caption.bottom;
    // The left and right of the caption are margins from the client edges, but its top and bottom
    // are y positions. Left 0, top 0, right 40 and bottom 30 in a client 300 wide cover x 0 to 259
    // and y 0 to 29.
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < bottom) {
        CControlUI* c = m_PaintManager.FindControl(pt);
        // HTCAPTION lets the system drag the window. Over a control that takes clicks, or where no
        // control is found, the answer stays HTCLIENT.
        if (c && !TakesCaptionClicks(c)) return win::HTCAPTION;
    }
    return win::HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    auto* mmi = reinterpret_cast<win::MINMAXINFO*>(lParam);
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(win::MonitorFromWindow(hwnd_, win::MONITOR_DEFAULTTONEAREST), &mi);
    // The work area, not the whole monitor, so that a maximized window leaves the taskbar visible.
    RECT work = mi.rcWork;
    LONG w = work.right - work.left, h = work.bottom - work.top;
    // The position counts from the monitor's own corner: with a monitor starting at x 1920 and a
    // work area starting at 1980, it is 60.
    mmi->ptMaxPosition = POINT{work.left - mi.rcMonitor.left, work.top - mi.rcMonitor.top};
    mmi->ptMaxSize = POINT{w, h};
    SIZE maxInfo = m_PaintManager.GetMaxInfo(), minInfo = m_PaintManager.GetMinInfo();
    // A maximum of 0 in either direction means none is set, and the size of the work area is used
    // for it.
    mmi->ptMaxTrackSize = POINT{maxInfo.cx > 0 ? maxInfo.cx : w, maxInfo.cy > 0 ? maxInfo.cy : h};
    // Without a minimum of its own, the window keeps the value already in the structure.
    if (minInfo.cx > 0) mmi->ptMinTrackSize.x = minInfo.cx;
    if (minInfo.cy > 0) mmi->ptMinTrackSize.y = minInfo.cy;
    // The values stay in the structure while the message goes on to the other handlers.
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    if (wParam == win::SC_CLOSE) {
        bHandled = TRUE;
        // Sent as WM_CLOSE so that closing by system command also passes through OnClose.
        SendMessage(win::WM_CLOSE);
        return 0;
    }
    bHandled = TRUE;
    // Goes straight to the default procedure, so neither HandleCustomMessage nor the paint manager
    // sees system commands.
    return win::DefWindowProcW(hwnd_, win::WM_SYSCOMMAND, wParam, lParam);
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    // Starts as TRUE, so a handler that does not touch it counts as having handled the message.
    BOOL bHandled = TRUE;
    switch (msg) {
        case win::WM_CREATE: lRes = OnCreate(msg, wParam, lParam, bHandled); break;
        case win::WM_CLOSE: lRes = OnClose(msg, wParam, lParam, bHandled); break;
        case win::WM_DESTROY: lRes = OnDestroy(msg, wParam, lParam, bHandled); break;
        case win::WM_NCACTIVATE: lRes = OnNcActivate(msg, wParam, lParam, bHandled); break;
        case win::WM_NCCALCSIZE: lRes = OnNcCalcSize(msg, wParam, lParam, bHandled); break;
        case win::WM_NCPAINT: lRes = OnNcPaint(msg, wParam, lParam, bHandled); break;
        case win::WM_NCHITTEST: lRes = OnNcHitTest(msg, wParam, lParam, bHandled); break;
        case win::WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(msg, wParam, lParam, bHandled); break;
        case win::WM_MOUSEWHEEL: lRes = OnMouseWheel(msg, wParam, lParam, bHandled); break;
        case win::WM_SIZE: lRes = OnSize(msg, wParam, lParam, bHandled); break;
        case win::WM_CHAR: lRes = OnChar(msg, wParam, lParam, bHandled); break;
        case win::WM_SYSCOMMAND: lRes = OnSysCommand(msg, wParam, lParam, bHandled); break;
        case win::WM_KEYDOWN: lRes = OnKeyDown(msg, wParam, lParam, bHandled); break;
        case win::WM_KILLFOCUS: lRes = OnKillFocus(msg, wParam, lParam, bHandled); break;
        case win::WM_SETFOCUS: lRes = OnSetFocus(msg, wParam, lParam, bHandled); break;
        case win::WM_LBUTTONUP: lRes = OnLButtonUp(msg, wParam, lParam, bHandled); break;
        case win::WM_LBUTTONDOWN: lRes = OnLButtonDown(msg, wParam, lParam, bHandled); break;
        case win::WM_MOUSEMOVE: lRes = OnMouseMove(msg, wParam, lParam, bHandled); break;
        default: bHandled = FALSE; break;
    }
    if (bHandled) return lRes;
    // Gets messages without a case above as well as those whose handler declined. bHandled is
    // FALSE on entry here, so it must be set to TRUE to stop the message.
    lRes = HandleCustomMessage(msg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    if (m_PaintManager.MessageHandler(msg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace dui
