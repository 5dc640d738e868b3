// X events become window-model input: keys, buttons, motion, wheel, the pointer
// leaving, focus, exposure, the window manager's close, display changes.
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include "platform/win32/backend/x11/held_keys.h"
#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/input.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

namespace {

// The event goes to the window the server delivered it to: the server knows what
// shows at the place, stacked as the window manager keeps it.
void Mouse(Display& d, HWND delivered, UINT message, int x, int y, int wheel) {
    d.actions.push_back(
        [message, x, y, wheel, delivered] { detail::InjectMouse(message, POINT{x, y}, wheel, delivered); });
}

}  // namespace

bool Display::LossUntold(HWND hwnd) const {
    return hwnd && keyboardLoss.hwnd == hwnd && keyboardLoss.told && !keyboardLoss.told->load();
}

void Display::HandleEvent(XEvent& ev) {
    if (ev.type == GenericEvent && ev.xcookie.extension == xiOpcode) {
        if (XGetEventData(dpy, &ev.xcookie)) {
            HandleRawEvent(ev.xcookie);
            XFreeEventData(dpy, &ev.xcookie);
        }
        return;
    }
    if (xfixesEvent >= 0 && ev.type == xfixesEvent + XFixesSelectionNotify) {
        auto& sn = reinterpret_cast<XFixesSelectionNotifyEvent&>(ev);
        if (sn.selection == atoms.netWmCmS0) {
            ReadCompositor();
        } else if (sn.selection == atoms.trayS0) {
            SyncTray();  // docks again when the tray changed
        }
        return;
    }
    if (randrEvent >= 0 && (ev.type == randrEvent + RRScreenChangeNotify || ev.type == randrEvent + RRNotify)) {
        XRRUpdateConfiguration(&ev);
        ReadMonitors(true);
        return;
    }
    if (HandleTrayEvent(ev)) return;
    switch (ev.type) {
    case KeyPress:
    case KeyRelease: {
        lastTime = ev.xkey.time;
        if (ev.xkey.window == root) {
            HandleRootKey(ev.xkey);
            return;
        }
        HWND h = WindowOf(ev.xkey.window);
        if (h) HandleKey(ev.xkey, h);
        return;
    }
    case ButtonPress:
    case ButtonRelease: {
        lastTime = ev.xbutton.time;
        const HWND at = WindowOf(ev.xbutton.window);
        if (!at) return;
        bool down = ev.type == ButtonPress;
        int x = ev.xbutton.x_root, y = ev.xbutton.y_root;
        actions.push_back(HeldKeys::FromEventState(ev.xbutton.state));
        switch (ev.xbutton.button) {
        case Button1: Mouse(*this, at, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, x, y, 0); break;
        case Button2: Mouse(*this, at, down ? WM_MBUTTONDOWN : WM_MBUTTONUP, x, y, 0); break;
        case Button3: Mouse(*this, at, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, x, y, 0); break;
        case Button4: if (down) Mouse(*this, at, WM_MOUSEWHEEL, x, y, 120); break;
        case Button5: if (down) Mouse(*this, at, WM_MOUSEWHEEL, x, y, -120); break;
        default: break;
        }
        return;
    }
    case MotionNotify: {
        // Only the latest place matters when moves pile up.
        XEvent next;
        while (XCheckTypedWindowEvent(dpy, ev.xmotion.window, MotionNotify, &next)) ev = next;
        lastTime = ev.xmotion.time;
        if (HWND at = WindowOf(ev.xmotion.window)) Mouse(*this, at, WM_MOUSEMOVE, ev.xmotion.x_root, ev.xmotion.y_root, 0);
        return;
    }
    case EnterNotify:
        if (HWND at = WindowOf(ev.xcrossing.window); at && ev.xcrossing.mode == NotifyNormal)
            Mouse(*this, at, WM_MOUSEMOVE, ev.xcrossing.x_root, ev.xcrossing.y_root, 0);
        return;
    case LeaveNotify:
        if (WindowOf(ev.xcrossing.window) && ev.xcrossing.mode == NotifyNormal &&
            ev.xcrossing.detail != NotifyInferior)
            actions.push_back([] { detail::MouseLeftAll(); });
        return;
    case FocusIn:
    case FocusOut: {
        // The keyboard comes back to us (a grab that held it ended too): keys may
        // have been pressed or released while it was elsewhere.
        if (ev.type == FocusIn && WindowOf(ev.xfocus.window)) actions.push_back(HeldKeys::Now(dpy));
        // Grabs (a hot key held) move the focus only for a moment.
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) return;
        if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) return;
        // The input method composes for the window that has the keyboard.
        if (HWND h = WindowOf(ev.xfocus.window)) {
            if (ev.type == FocusIn) {
                keyboardGiven = h;
                windows[h].wantFocus = false;  // came: nothing to ask again on a map
            } else if (keyboardGiven == h) {
                keyboardGiven = nullptr;
            }
            if (im) im->Focus(ev.xfocus.window, ev.type == FocusIn);
            if (XIC ic = windows[h].ic) ev.type == FocusIn ? XSetICFocus(ic) : XUnsetICFocus(ic);
        }
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        // The model follows the keyboard only where it has not moved on itself: an
        // event read late (this thread held up) must not undo a newer activation
        // the program made, before or after the event is handed on.
        // A window whose loss the model has still to hear of is inactive by then.
        HWND seen = GetActiveWindow();
        if (LossUntold(seen)) seen = nullptr;
        if (seen && seen != syncedActive) return;
        HWND ours = WindowOf(focus);
        if (ours) {
            if (ours == seen) return;
            syncedActive = ours;
            actions.push_back([ours, seen] {
                if (GetActiveWindow() == seen) SetActiveWindow(ours);
            });
        } else if (ev.type == FocusOut) {
            // Another program has the keyboard: nothing of ours is active.
            HWND left = WindowOf(ev.xfocus.window);
            if (!left || seen != left) return;
            syncedActive = nullptr;
            auto told = std::make_shared<std::atomic<bool>>(false);
            keyboardLoss = KeyboardLoss{left, told};
            actions.push_back([left, told] {
                if (GetActiveWindow() == left) SetActiveWindow(nullptr);
                told->store(true);
                // Activated again by the program meanwhile: that is brought to the display now.
                if (IsWindow(left)) detail::NotifyChanged(left);
            });
        }
        return;
    }
    case KeymapNotify:
        // Follows each focus change and pointer entry of our windows.
        actions.push_back(HeldKeys::FromKeymap(dpy, ev.xkeymap.key_vector));
        return;
    case Expose:
        return;  // the server draws the picture from the window's background
    case MapNotify: {
        if (ev.xmap.event == root) {
            restackSeen = true;  // a window shown, maybe under another
            return;
        }
        HWND h = WindowOf(ev.xmap.window);
        if (!h) return;
        XWin& xw = windows[h];
        if (xw.wantFocus) ApplyFocus(h, xw, true);
        return;
    }
    case ConfigureNotify:
        if (ev.xconfigure.event == root) restackSeen = true;
        return;
    case ClientMessage: {
        HWND h = WindowOf(ev.xclient.window);
        if (h && ev.xclient.message_type == atoms.wmProtocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == atoms.wmDeleteWindow)
            actions.push_back([h] { PostMessageW(h, WM_CLOSE, 0, 0); });
        return;
    }
    case SelectionRequest: HandleSelectionRequest(ev.xselectionrequest); return;
    case SelectionClear:
        if (ev.xselectionclear.selection == atoms.clipboard) ownClipboard = false;
        return;
    case SelectionNotify: HandleSelectionNotify(ev.xselection); return;
    case PropertyNotify:
        if (ev.xproperty.window == root &&
            (ev.xproperty.atom == atoms.netWorkarea || ev.xproperty.atom == atoms.netCurrentDesktop)) {
            ReadMonitors(true);
            return;
        }
        if (ev.xproperty.window == root && ev.xproperty.atom == atoms.netActiveWindow) {
            OtherProgramActivated();
            return;
        }
        if (ev.xproperty.window == root && ev.xproperty.atom == atoms.ximServers) {
            InputMethodServersChanged();
            return;
        }
        HandlePropertyNotify(ev.xproperty);
        return;
    case MappingNotify:
        XRefreshKeyboardMapping(&ev.xmapping);
        return;
    default: return;
    }
}

}  // namespace x11
}  // namespace win
