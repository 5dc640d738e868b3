#pragma once
// Names the toolkit shares with the Win32-shaped layer, and the event and
// notification records that travel between the paint manager and controls.
#include <string>

#include "platform/win32/types.h"
#include "platform/win32/windows.h"

namespace dui {

using win::BOOL;
using win::BYTE;
using win::DWORD;
using win::HICON;
using win::HINSTANCE;
using win::HWND;
using win::LONG;
using win::LPARAM;
using win::LPVOID;
using win::LRESULT;
using win::POINT;
using win::RECT;
using win::SIZE;
using win::UINT;
using win::UINT_PTR;
using win::WORD;
using win::WPARAM;

using CDuiString = std::wstring;

class CControlUI;
class CPaintManagerUI;

// Events a control receives from its paint manager.
enum EVENTTYPE_UI {
    UIEVENT__FIRST = 1,
    UIEVENT__KEYBEGIN,
    UIEVENT_KEYDOWN,
    UIEVENT_KEYUP,
    UIEVENT_CHAR,
    UIEVENT_SYSKEY,
    UIEVENT__KEYEND,
    UIEVENT__MOUSEBEGIN,
    UIEVENT_MOUSEMOVE,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_MOUSEHOVER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_DBLCLICK,
    UIEVENT_CONTEXTMENU,
    UIEVENT_SCROLLWHEEL,
    UIEVENT__MOUSEEND,
    UIEVENT_KILLFOCUS,
    UIEVENT_SETFOCUS,
    UIEVENT_WINDOWSIZE,
    UIEVENT_SETCURSOR,
    UIEVENT_TIMER,
    UIEVENT__LAST,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    wchar_t chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A notification raised by a control for its window.
struct TNotifyUI {
    CDuiString sType;
    CDuiString sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// FindControl flags.
enum : UINT {
    UIFIND_ALL = 0x00000000,
    UIFIND_VISIBLE = 0x00000001,
    UIFIND_ENABLED = 0x00000002,
    UIFIND_HITTEST = 0x00000004,
    UIFIND_TOP_FIRST = 0x00000008,
    UIFIND_ME_FIRST = 0x80000000,
};

// Control flags.
enum : UINT {
    UIFLAG_TABSTOP = 0x00000001,
    UIFLAG_SETCURSOR = 0x00000002,
    UIFLAG_WANTRETURN = 0x00000004,
};

// Button and key states kept in TEventUI::wKeyState (as MK_* of mouse messages).
enum : WORD {
    UISTATE_MK_LBUTTON = 0x0001,
    UISTATE_MK_RBUTTON = 0x0002,
    UISTATE_MK_SHIFT = 0x0004,
    UISTATE_MK_CONTROL = 0x0008,
    UISTATE_MK_ALT = 0x0020,
};

// Control states of buttons, options and edits.
enum : UINT {
    UISTATE_FOCUSED = 0x00000001,
    UISTATE_SELECTED = 0x00000002,
    UISTATE_DISABLED = 0x00000004,
    UISTATE_HOT = 0x00000008,
    UISTATE_PUSHED = 0x00000010,
    UISTATE_READONLY = 0x00000020,
    UISTATE_CAPTURED = 0x00000040,
};

// Marks mouse enter / leave events that come from the pointer itself (in
// TEventUI::lParam), as opposed to ones a window sends to a control.
constexpr LPARAM kPointerEvent = 0x4D4F5553;

using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, LPVOID);

inline bool PtInRectUI(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline bool IsRectEmptyUI(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool IntersectRectUI(RECT* out, const RECT& a, const RECT& b);

// Case-insensitive comparison of names (class names, attribute values).
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace dui
