/*
 * Turns raw key and mouse events into window messages in two stages. The Inject functions update
 * one process-wide state under its mutex, pick a target window and queue an event; CookInput later
 * runs on the thread that reads the event and settles hit testing, activation and double clicks.
 * Each event carries a copy of the key table, which CookInput makes the thread's own, so
 * GetKeyState answers for the message being handled while GetAsyncKeyState reads the shared table.
 * Capture, leave tracking, cursor shape and hot keys share that state. Messages and backend calls
 * go out only with its mutex released.
 */
#include "platform/win32/input.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdlib>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/threads.h"
#include "platform/win32/window_model.h"

namespace win {
namespace detail {

namespace {

// One registration, identified in two ways: by window and id for its owner, and by modifiers and
// key for matching. RegisterHotKey refuses a second entry that repeats either pair.
struct HotKey {
    HWND hwnd;
    int id;
    UINT modifiers;  // without MOD_NOREPEAT
    bool noRepeat;
    UINT vk;
};

// All fields are guarded by mutex. keys is indexed by virtual key code, with the left and right
// Shift, Ctrl and Alt folded into their generic codes, while the two Windows keys keep separate
// entries.
struct InputState {
    std::mutex mutex;
    BYTE keys[256] = {};  // bit 7 down, bit 0 toggled
    POINT cursor{0, 0};
    HWND capture = nullptr;
    HCURSOR cursorShape = nullptr;
    HWND trackLeave = nullptr;  // gets WM_MOUSELEAVE when the mouse leaves it
    // Where the buttons went down: while one is held the mouse stays with that
    // window's thread, so a move or size loop it starts sees the whole drag.
    HWND pressTarget = nullptr;
    std::vector<HotKey> hotKeys;
    // Double-click tracking.
    HWND lastClickWindow = nullptr;
    // These fields describe the last press only while lastClickWindow is set; a null window means
    // the next press cannot complete a double click.
    UINT lastClickMessage = 0;
    std::uint64_t lastClickTime = 0;
    POINT lastClickPoint{0, 0};
    LRESULT lastClickHit = 0;
};

InputState& State() {
    // Allocated once and never deleted, so threads still running while the process exits find a
    // live mutex.
    static InputState* s = new InputState;
    return *s;
}

// The key state as of the last input message this thread retrieved, as GetKeyState
// answers it (trivially destructible: read while the thread ends).
thread_local BYTE t_keys[256];

// Like the other helpers ending in Locked, this expects the caller to hold the state's mutex.
bool DownLocked(InputState& s, UINT vk) { return (s.keys[vk & 0xFF] & 0x80) != 0; }

// exceptVk is the key being pressed, left out so that a modifier does not count as modifying
// itself: Alt pressed alone gives 0.
UINT ModifiersLocked(InputState& s, UINT exceptVk) {
    UINT m = 0;
    if (exceptVk != VK_MENU && DownLocked(s, VK_MENU)) m |= MOD_ALT;
    if (exceptVk != VK_CONTROL && DownLocked(s, VK_CONTROL)) m |= MOD_CONTROL;
    if (exceptVk != VK_SHIFT && DownLocked(s, VK_SHIFT)) m |= MOD_SHIFT;
    if (exceptVk != VK_LWIN && (DownLocked(s, VK_LWIN) || DownLocked(s, VK_RWIN))) m |= MOD_WIN;
    return m;
}

// Both writers and readers of the key tables have to pass side-specific codes through here, since
// only the generic entry is kept. GetKeyState(VK_LSHIFT) therefore gives the same answer as
// VK_SHIFT.
UINT GenericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

WPARAM MouseKeyFlagsLocked(InputState& s) {
    WPARAM f = 0;
    if (DownLocked(s, VK_LBUTTON)) f |= MK_LBUTTON;
    if (DownLocked(s, VK_RBUTTON)) f |= MK_RBUTTON;
    if (DownLocked(s, VK_MBUTTON)) f |= MK_MBUTTON;
    if (DownLocked(s, VK_SHIFT)) f |= MK_SHIFT;
    if (DownLocked(s, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// With no focus window the active one takes the keys. When both are null the Inject functions
// queue nothing.
HWND KeyboardTarget() {
    HWND f = GetFocus();
    return f ? f : GetActiveWindow();
}

}  // namespace

bool IsButtonDown(UINT vk) {
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return DownLocked(s, vk);
}

// Uses the thread's own key table, so the character fits the key message being handled even if
// Shift has been let go since.
wchar_t CharForKey(UINT vk) {
    return CharForKeyState(vk, (t_keys[VK_SHIFT] & 0x80) != 0, (t_keys[VK_CONTROL] & 0x80) != 0,
                           (t_keys[VK_CAPITAL] & 1) != 0);
}

// Letters combine Shift and Caps Lock by inequality, so the two cancel out: 'A' (65) gives 'a'
// (97) with neither or both. Ctrl turns letters into control codes, as Ctrl+C gives 67 - 65 + 1 =
// 3. A result of 0 means the key makes no character.
wchar_t CharForKeyState(UINT vk, bool shift, bool ctrl, bool caps) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return static_cast<wchar_t>(vk - 'A' + 1);
        return static_cast<wchar_t>((shift != caps) ? vk : vk + 32);
    }
    // Past the letters, Ctrl leaves a character only on Enter, a line feed instead of the carriage
    // return.
    if (ctrl) return vk == VK_RETURN ? 10 : 0;
    if (vk >= '0' && vk <= '9') {
        // Indexed by the digit itself: Shift+2 picks position 2, '@'.
        static const wchar_t shifted[] = L")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<wchar_t>(vk);
    }
    switch (vk) {
    case VK_SPACE: return L' ';
    case VK_RETURN: return 13;
    case VK_TAB: return 9;
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    case VK_OEM_1: return shift ? L':' : L';';
    case VK_OEM_PLUS: return shift ? L'+' : L'=';
    case VK_OEM_COMMA: return shift ? L'<' : L',';
    case VK_OEM_MINUS: return shift ? L'_' : L'-';
    case VK_OEM_PERIOD: return shift ? L'>' : L'.';
    case VK_OEM_2: return shift ? L'?' : L'/';
    case VK_OEM_3: return shift ? L'~' : L'`';
    case 0xDB: return shift ? L'{' : L'[';
    case 0xDC: return shift ? L'|' : L'\\';
    case 0xDD: return shift ? L'}' : L']';
    case 0xDE: return shift ? L'"' : L'\'';
    default: return 0;
    }
}

// Posts WM_HOTKEY to the registrations whose modifiers match exactly, skipping those that refuse
// repeats when this is one. The targets are gathered under the lock and posted after it is
// released, in keeping with the lock order explained in InjectMouse.
void FireHotKey(UINT modifiers, UINT vk, bool repeat) {
    std::vector<std::pair<HWND, int>> targets;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const HotKey& h : s.hotKeys)
            if (h.vk == (vk & 0xFF) && h.modifiers == modifiers && !(repeat && h.noRepeat))
                targets.emplace_back(h.hwnd, h.id);
    }
    for (auto& [hwnd, id] : targets)
        PostMessageW(hwnd, WM_HOTKEY, static_cast<WPARAM>(id),
                     MAKELPARAM(static_cast<int>(modifiers), static_cast<int>(vk)));
}

// Tracking is one-shot: the window is cleared before the message goes out and must call
// TrackMouseEvent again for another leave.
void MouseLeftAll() {
    HWND left;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        left = s.trackLeave;
        s.trackLeave = nullptr;
    }
    if (left) PostMessageW(left, WM_MOUSELEAVE, 0, 0);
}

// Updates the shared key table first, then either fires hot keys or queues a key message, never
// both. The table changes even when no window can receive the key.
void InjectKey(UINT vk, bool down, bool hotKeys) {
    vk = GenericKey(vk) & 0xFF;
    InputState& s = State();
    bool repeat;
    bool alt;
    bool ctrl;
    std::vector<std::pair<HWND, LPARAM>> hotkeyTargets;
    std::vector<int> hotkeyIds;
    InputEvent ev;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        bool wasDown = DownLocked(s, vk);
        repeat = down && wasDown;
        if (down) {
            // The toggle bit flips only when the key goes from up to down, so auto-repeat leaves
            // it alone. Caps Lock from 0x00 goes to 0x81 on the press, stays there on repeats, and
            // drops to 0x01 on release.
            if (!wasDown) s.keys[vk] ^= 1;
            s.keys[vk] |= 0x80;
        } else {
            s.keys[vk] &= static_cast<BYTE>(~0x80);
        }
        // Read after the update, so Alt counts as down on its own press but not on its own
        // release.
        alt = DownLocked(s, VK_MENU);
        ctrl = DownLocked(s, VK_CONTROL);
        std::copy(std::begin(s.keys), std::end(s.keys), ev.keys.begin());
        if (down && hotKeys) {
            UINT mods = ModifiersLocked(s, vk);
            for (const HotKey& h : s.hotKeys) {
                bool match;
                // A registration with key 0 and MOD_ALT means Alt by itself. It fires on Alt's
                // first press with no other modifier held and not on repeats, whatever noRepeat
                // says.
                if (h.vk == 0)
                    match = vk == VK_MENU && h.modifiers == MOD_ALT && mods == 0 && !repeat;
                else
                    match = h.vk == vk && h.modifiers == mods && !(repeat && h.noRepeat);
                if (match) {
                    hotkeyTargets.emplace_back(h.hwnd, MAKELPARAM(static_cast<int>(h.modifiers), static_cast<int>(h.vk)));
                    hotkeyIds.push_back(h.id);
                }
            }
        }
    }
    if (!hotkeyTargets.empty()) {
        for (size_t i = 0; i < hotkeyTargets.size(); ++i)
            PostMessageW(hotkeyTargets[i].first, WM_HOTKEY, static_cast<WPARAM>(hotkeyIds[i]), hotkeyTargets[i].second);
        // The press that fired is not sent as a key message, but the key stays marked as down and
        // its release is queued as usual.
        return;
    }
    HWND target = KeyboardTarget();
    if (!target) return;
    // Alt's own release is a system key too, as is F10.
    bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F1 + 9;
    ev.kind = InputEvent::Key;
    ev.target = target;
    ev.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    ev.wParam = vk;
    // A repeat count of 1 in the low bits, then bit 29 for Alt held, bit 30 for a key already down
    // and bit 31 for a release. A plain release gives 0xC0000001. The top bit is shifted as
    // unsigned so that a wider LPARAM gets no sign extension.
    LPARAM lp = 1;
    if (alt) lp |= 1 << 29;
    if (repeat || !down) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(1u << 31);
    ev.lParam = lp;
    ev.time = GetTickCount();
    ev.pt = LastCursorPos();
    QueueInput(ev);
}

// Queues a character without touching the key table; the event still carries a copy of it, so
// modifiers held at that moment can be read with the message.
void InjectChar(wchar_t ch) {
    HWND target = KeyboardTarget();
    if (!target) return;
    InputEvent ev;
    ev.kind = InputEvent::Char;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::copy(std::begin(s.keys), std::end(s.keys), ev.keys.begin());
    }
    ev.target = target;
    ev.message = WM_CHAR;
    ev.wParam = static_cast<WPARAM>(ch);
    ev.lParam = 1;
    ev.time = GetTickCount();
    ev.pt = LastCursorPos();
    QueueInput(ev);
}

namespace {

bool IsMouseButton(UINT vk) { return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == 5 || vk == 6; }

// Changes only the down bit; the toggle bit in the same byte survives.
void SetHeldLocked(InputState& s, UINT vk, bool held) {
    if (held)
        s.keys[vk] |= 0x80;
    else
        s.keys[vk] &= static_cast<BYTE>(~0x80);
}

void SetCapsLitLocked(InputState& s, bool lit) {
    if (lit)
        s.keys[VK_CAPITAL] |= 1;
    else
        s.keys[VK_CAPITAL] &= static_cast<BYTE>(~1);
}

}  // namespace

// Replaces the held state of the whole keyboard: keys missing from the list go up, with no message
// sent and no hot key fired. Mouse buttons share the table but are left as they are, and of the
// toggles only Caps Lock is set.
void FollowHeldKeys(const std::vector<UINT>& held, bool capsLit) {
    bool down[256] = {};
    for (UINT vk : held) down[GenericKey(vk) & 0xFF] = true;
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (UINT vk = 1; vk < 256; ++vk)
        if (!IsMouseButton(vk)) SetHeldLocked(s, vk, down[vk]);
    SetCapsLitLocked(s, capsLit);
}

// Aligns the modifiers with a MOD_ mask and leaves other keys alone. An empty capsLit keeps the
// Caps Lock toggle as it was.
void FollowModifiers(UINT modifiers, std::optional<bool> capsLit) {
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    SetHeldLocked(s, VK_MENU, (modifiers & MOD_ALT) != 0);
    SetHeldLocked(s, VK_CONTROL, (modifiers & MOD_CONTROL) != 0);
    SetHeldLocked(s, VK_SHIFT, (modifiers & MOD_SHIFT) != 0);
    // The mask does not tell which Windows key is held. One already marked down is kept, and only
    // if neither is does the left one stand for it.
    if (!(modifiers & MOD_WIN)) {
        SetHeldLocked(s, VK_LWIN, false);
        SetHeldLocked(s, VK_RWIN, false);
    } else if (!DownLocked(s, VK_LWIN) && !DownLocked(s, VK_RWIN)) {
        SetHeldLocked(s, VK_LWIN, true);
    }
    if (capsLit) SetCapsLitLocked(s, *capsLit);
}

// Picks the target in this order: the focus window for the wheel, otherwise the capture, then the
// window where the held button went down, then the window under the pointer. A wheel event with no
// focus window falls through to the last two. With delivered set, the window under the pointer is
// looked up within that window.
void InjectMouse(UINT message, POINT pt, int wheelDelta, HWND delivered) {
    InputState& s = State();
    HWND target;
    WPARAM keys;
    std::array<BYTE, 256> held{};
    bool heldBefore;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Taken before the button bits change, so the release of the last button still counts as
        // held and reaches the capture, while a first press does not.
        heldBefore = DownLocked(s, VK_LBUTTON) || DownLocked(s, VK_RBUTTON) || DownLocked(s, VK_MBUTTON);
        s.cursor = pt;
        switch (message) {
        case WM_LBUTTONDOWN: s.keys[VK_LBUTTON] |= 0x80; break;
        case WM_LBUTTONUP: s.keys[VK_LBUTTON] &= 0x7F; break;
        case WM_RBUTTONDOWN: s.keys[VK_RBUTTON] |= 0x80; break;
        case WM_RBUTTONUP: s.keys[VK_RBUTTON] &= 0x7F; break;
        case WM_MBUTTONDOWN: s.keys[VK_MBUTTON] |= 0x80; break;
        case WM_MBUTTONUP: s.keys[VK_MBUTTON] &= 0x7F; break;
        default: break;
        }
        target = s.capture;
        // Taken after the change, so a left press reports MK_LBUTTON and its release does not.
        keys = MouseKeyFlagsLocked(s);
        std::copy(std::begin(s.keys), std::end(s.keys), held.begin());
    }
    HWND under;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        under = delivered ? WindowAtInLocked(delivered, pt) : WindowAtLocked(pt);
    }
    // The capture holds the mouse while a button pressed with it is down; with none down it
    // has only what is over the capturing window, as on Windows. A press elsewhere ends it,
    // so a capture that no release came for (a posted button-down) takes no later click.
    bool overCapture = target && (under == target || IsChild(target, under));
    if (target && !heldBefore && !overCapture) {
        // A mere move outside the window bypasses the capture for this event but leaves it set;
        // only a press ends it. ReleaseCapture sends a message to the old holder, so it is called
        // with no lock held.
        bool isDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        target = nullptr;
        if (isDown) ReleaseCapture();
    }
    HWND left = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.trackLeave && s.trackLeave != under) {
            left = s.trackLeave;
            s.trackLeave = nullptr;
        }
    }
    if (left) PostMessageW(left, WM_MOUSELEAVE, 0, 0);
    if (message == WM_MOUSEWHEEL) target = GetFocus();
    HWND pressed;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        bool anyDown = DownLocked(s, VK_LBUTTON) || DownLocked(s, VK_RBUTTON) || DownLocked(s, VK_MBUTTON);
        bool isDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        // The first button pressed fixes the window; a second one pressed elsewhere during the
        // drag does not change it. pressed is copied before the last release clears the field, so
        // that release still goes to the same window.
        if (isDown && !s.pressTarget) s.pressTarget = under;
        pressed = s.pressTarget;
        if (!anyDown) s.pressTarget = nullptr;
    }
    // Looked up with the input state let go, as everyone else takes that state
    // last: the window list's holders lock a thread's queue, and a move loop reads
    // the buttons holding its queue, so the list taken under the state could
    // deadlock with them.
    if (!target && pressed && IsWindow(pressed)) target = pressed;
    if (!target) target = under;
    if (!target) return;
    InputEvent ev;
    ev.kind = InputEvent::Mouse;
    ev.target = target;
    ev.message = message;
    // For now wParam holds only the wheel delta. CookInput packs it with the key flags and fills
    // in lParam.
    ev.wParam = static_cast<WPARAM>(wheelDelta);
    ev.pt = pt;
    ev.time = GetTickCount();
    ev.mouseKeys = keys;
    ev.keys = held;
    QueueInput(ev);
}

// Runs on the thread that reads the event and fills in the final message; false means the event is
// dropped. It calls window procedures along the way, and any of them may destroy the target, hence
// the repeated IsWindow checks.
bool CookInput(const InputEvent& ev, MSG* out) {
    HWND target = ev.target;
    if (ev.kind != InputEvent::Mouse) {
        // Keys go where the keyboard is when they are read, not where it was when
        // they came: a click read just before them may have moved it (a busy
        // thread reads a click and the typing after it together).
        HWND now = KeyboardTarget();
        // The redirect applies only to a window of this thread; otherwise the event stays with the
        // target it was queued for.
        if (now && GetWindowThreadProcessId(now, nullptr) == GetCurrentThreadId()) target = now;
    }
    if (!IsWindow(target)) return false;
    *out = MSG{target, ev.message, ev.wParam, ev.lParam, ev.time, ev.pt};
    // The thread's key state is the one the input it reads was made with: keys
    // pressed and released meanwhile elsewhere (in another program) count too.
    std::copy(ev.keys.begin(), ev.keys.end(), std::begin(t_keys));
    if (ev.kind != InputEvent::Mouse) return true;
    // A disabled window (the owner of a modal box) takes no mouse input.
    HWND root = GetAncestor(ev.target, GA_ROOT);
    // The top-level window is checked as well, because disabling it does not mark its children as
    // disabled.
    if (!IsWindowEnabled(ev.target) || (root && !IsWindowEnabled(root))) return false;

    InputState& s = State();
    HWND capture = GetCapture();
    WPARAM keyFlags = ev.mouseKeys;
    POINT client = ev.pt;
    ScreenToClient(ev.target, &client);
    // The wheel skips hit testing and reports screen coordinates. Only the low 16 bits of the
    // delta are kept, so -120 becomes 0xFF88 in the high word.
    if (ev.message == WM_MOUSEWHEEL) {
        out->wParam = MAKEWPARAM(static_cast<int>(keyFlags), ev.wParam);
        out->lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
        return true;
    }
    // The capturing window gets client messages directly, with no hit test, cursor message,
    // activation or double-click detection. Its coordinates may lie outside the client area, even
    // below zero.
    if (capture == ev.target) {
        out->wParam = keyFlags;
        out->lParam = MAKELPARAM(client.x, client.y);
        return true;
    }
    LRESULT hit = CallProc(ev.target, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
    CallProc(ev.target, WM_SETCURSOR, reinterpret_cast<WPARAM>(ev.target),
             MAKELPARAM(static_cast<int>(hit), static_cast<int>(ev.message)));
    if (!IsWindow(ev.target)) return false;
    bool isDown = ev.message == WM_LBUTTONDOWN || ev.message == WM_RBUTTONDOWN || ev.message == WM_MBUTTONDOWN;
    UINT message = ev.message;
    if (isDown) {
        HWND top = GetAncestor(ev.target, GA_ROOT);
        // Only a press in a window that is not active yet asks about activation. WS_EX_NOACTIVATE
        // overrides the answer, though the press still goes through unless the answer is one of
        // the two that eat it.
        if (top && top != GetActiveWindow()) {
            LRESULT ma = CallProc(ev.target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                  MAKELPARAM(static_cast<int>(hit), static_cast<int>(message)));
            bool noActivate = (GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
            if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && !noActivate) ActivateByClick(top);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
        }
        // Parents learn of clicks in their children.
        HWND child = ev.target;
        // Climbs one parent at a time, giving the position in that parent's client coordinates,
        // and stops at the first window that is not a child or has opted out of notifying.
        while (child && (GetWindowLongW(child, GWL_STYLE) & WS_CHILD) &&
               !(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY)) {
            HWND parent = GetAncestor(child, GA_PARENT);
            if (!parent) break;
            POINT pp = ev.pt;
            ScreenToClient(parent, &pp);
            SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<int>(message), 0), MAKELPARAM(pp.x, pp.y));
            child = parent;
        }
        if (!IsWindow(ev.target)) return false;
        std::uint64_t now = ClockNowMs();
        bool nonClient = hit != HTCLIENT;
        bool classDbl = (GetClassLongW(ev.target, GCL_STYLE) & CS_DBLCLKS) != 0;
        std::lock_guard<std::mutex> lock(s.mutex);
        // A double click needs the same window, button and hit area, at most 500 ms and 2 pixels
        // apart on each axis. A press at (10,10) and another 400 ms later at (12,9) qualify. In
        // the client area the window class must also ask for double clicks.
        bool dbl = s.lastClickWindow == ev.target && s.lastClickMessage == message && s.lastClickHit == hit &&
                   now - s.lastClickTime <= GetDoubleClickTime() && std::abs(ev.pt.x - s.lastClickPoint.x) <= 2 &&
                   std::abs(ev.pt.y - s.lastClickPoint.y) <= 2 && (nonClient || classDbl);
        if (dbl) {
            message += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
            // Forgetting the window makes a third quick press start a new pair instead of counting
            // as another double click.
            s.lastClickWindow = nullptr;
        } else {
            s.lastClickWindow = ev.target;
            s.lastClickMessage = message;
            s.lastClickTime = now;
            s.lastClickPoint = ev.pt;
            s.lastClickHit = hit;
        }
    }
    if (hit == HTCLIENT) {
        out->message = message;
        out->wParam = keyFlags;
        out->lParam = MAKELPARAM(client.x, client.y);
    } else {
        // The non-client messages follow the same order as the client ones, so shifting the base
        // is enough: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. They carry
        // the hit code and screen coordinates.
        out->message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        out->wParam = static_cast<WPARAM>(hit);
        out->lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
    }
    return true;
}

// Drags or resizes the window in a loop of its own, returning when the left button goes up, the
// window is destroyed or no more mouse input comes. Each step starts from the original rectangle
// and start point, so rounding or changes made by a handler do not add up.
void RunMoveLoop(HWND hwnd, POINT start, LRESULT hit) {
    RECT origin;
    if (!GetWindowRect(hwnd, &origin)) return;
    bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
    // Relies on both sets of codes having the same order: HTTOPLEFT 13 - 10 + 1 gives 4,
    // WMSZ_TOPLEFT.
    WPARAM edge = sizing ? static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT) : 9;
    bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    SetCapture(hwnd);
    CallProc(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    InputEvent ev;
    while (IsWindow(hwnd) && NextMouseInput(&ev)) {
        if (ev.message == WM_LBUTTONUP) break;
        if (ev.message != WM_MOUSEMOVE) continue;
        RECT r = origin;
        LONG dx = ev.pt.x - start.x, dy = ev.pt.y - start.y;
        if (!sizing) {
            r.left += dx;
            r.right += dx;
            r.top += dy;
            r.bottom += dy;
            // The window may rewrite the rectangle through this pointer, and the changed position
            // is the one applied.
            CallProc(hwnd, WM_MOVING, edge, reinterpret_cast<LPARAM>(&r));
            SetWindowPos(hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        // A dragged edge stops at the opposite one, so the size cannot go negative. With edges at
        // 100 and 300, pulling the left one by 250 gives min(350, 300) = 300, a width of 0.
        if (left) r.left = std::min(r.left + dx, r.right);
        if (right) r.right = std::max(r.right + dx, r.left);
        if (top) r.top = std::min(r.top + dy, r.bottom);
        if (bottom) r.bottom = std::max(r.bottom + dy, r.top);
        CallProc(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Some other window may have taken the capture during the loop, and it must keep it.
    if (GetCapture() == hwnd) ReleaseCapture();
    CallProc(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Clears the places where the shared state names the window, so nothing more is directed at it
// through them. Its hot keys are copied out so the backend can release them once the lock is
// dropped.
void ForgetWindowInput(HWND hwnd) {
    std::vector<HotKey> released;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.capture == hwnd) s.capture = nullptr;
        if (s.trackLeave == hwnd) s.trackLeave = nullptr;
        if (s.pressTarget == hwnd) s.pressTarget = nullptr;
        if (s.lastClickWindow == hwnd) s.lastClickWindow = nullptr;
        for (auto it = s.hotKeys.begin(); it != s.hotKeys.end();) {
            if (it->hwnd == hwnd) {
                released.push_back(*it);
                it = s.hotKeys.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const HotKey& h : released) backend::Current().UngrabHotKey(h.modifiers, h.vk);
}

}  // namespace detail

using namespace detail;

// The thread's view as of its last read input: the top bit, which makes the short negative, means
// down, and bit 0 means toggled.
short GetKeyState(int vk) {
    BYTE k = t_keys[GenericKey(static_cast<UINT>(vk)) & 0xFF];
    return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// The shared table as it stands now, possibly ahead of the messages this thread has read. Only the
// down bit is reported.
short GetAsyncKeyState(int vk) {
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    BYTE k = s.keys[GenericKey(static_cast<UINT>(vk)) & 0xFF];
    return static_cast<short>((k & 0x80) ? 0x8000 : 0);
}

// The new holder is stored before the old one is told, so a handler of WM_CAPTURECHANGED that
// calls GetCapture already sees the change. Setting the same window again notifies no one.
HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        old = s.capture;
        s.capture = hwnd;
    }
    if (old != hwnd) backend::Current().CaptureChanged(hwnd);
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        old = s.capture;
        s.capture = nullptr;
    }
    if (old) backend::Current().CaptureChanged(nullptr);
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.capture;
}

POINT detail::LastCursorPos() {
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cursor;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    // The pointer as the display has it: it moves over other programs' windows
    // too, where no input of ours follows it.
    POINT at{};
    *point = backend::Current().CursorPos(&at) ? at : detail::LastCursorPos();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // The pointer itself moves where the display has one, so a get after a set agrees.
    backend::Current().MoveCursor(POINT{x, y});
    // The position is recorded here too, because leave tracking works from this copy and not from
    // the display's pointer.
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cursor = POINT{x, y};
    return TRUE;
}

bool StartMayTakeKeyboard() {
    backend::Backend& display = backend::Current();
    // A start request settles the matter; only without one is the display asked where the keyboard
    // is.
    if (display.TakeStartRequest()) return true;
    return !display.KeyboardWithAnotherProgram();
}

HCURSOR SetCursor(HCURSOR cursor) {
    InputState& s = State();
    HCURSOR old;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        old = s.cursorShape;
        s.cursorShape = cursor;
    }
    // The backend hears only of real changes, since CookInput sends WM_SETCURSOR for nearly every
    // uncaptured mouse event and handlers tend to set the same shape again.
    if (old != cursor) backend::Current().CursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() {
    InputState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cursorShape;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    // System cursors are named by their numbers; the backend draws its own shapes.
    if (!IS_INTRESOURCE(name)) return nullptr;
    // The handle is just the number, with no object behind it to free.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<std::uintptr_t>(name));
}

// In milliseconds; CookInput measures the gap between two presses against it.
UINT GetDoubleClickTime() { return 500; }

UINT GetCaretBlinkTime() { return 530; }

// There is one tracked window for the whole process, so a new request replaces the earlier one.
// Requests without TME_LEAVE succeed and do nothing.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || !IsWindow(track->hwndTrack)) return FALSE;
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;
    InputState& s = State();
    if (track->dwFlags & TME_CANCEL) {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A cancel affects only the caller's own tracking, not that of a window that has replaced
        // it.
        if (s.trackLeave == track->hwndTrack) s.trackLeave = nullptr;
        return TRUE;
    }
    // Measured against the input the window has seen, not a pointer gone on since.
    const POINT cursor = detail::LastCursorPos();
    HWND under;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        under = WindowAtLocked(cursor);
    }
    if (under != track->hwndTrack) {
        // Not over the window now: the leave comes at once.
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.trackLeave = track->hwndTrack;
    return TRUE;
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote || w->threadId != GetCurrentThreadId()) {
            SetLastError(1400);
            return FALSE;
        }
    }
    // MOD_NOREPEAT is split off, so two registrations that differ only in that flag count as the
    // same combination.
    HotKey h{hwnd, id, modifiers & ~MOD_NOREPEAT, (modifiers & MOD_NOREPEAT) != 0, vk & 0xFF};
    InputState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const HotKey& o : s.hotKeys) {
            if ((o.hwnd == hwnd && o.id == id) || (o.modifiers == h.modifiers && o.vk == h.vk)) {
                SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
                return FALSE;
            }
        }
    }
    // Asked of the display before the hot key is listed, so a refused grab leaves no entry behind.
    // An entry in the list thus stands for a grab that must be released when it is removed.
    if (!backend::Current().GrabHotKey(h.modifiers, h.vk)) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hotKeys.push_back(h);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    HotKey released{};
    bool found = false;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto it = s.hotKeys.begin(); it != s.hotKeys.end(); ++it) {
            if (it->hwnd == hwnd && it->id == id) {
                released = *it;
                s.hotKeys.erase(it);
                found = true;
                break;
            }
        }
    }
    if (!found) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    // Uses the copy, because the entry is already erased and the lock released.
    backend::Current().UngrabHotKey(released.modifiers, released.vk);
    return TRUE;
}

}  // namespace win
