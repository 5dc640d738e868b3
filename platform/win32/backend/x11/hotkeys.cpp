// Hot keys: a combination is a key grab on the root window, made in every
// NumLock/CapsLock/ScrollLock variant so a lit lock key does not disable it; a
// grab another client holds fails the registration. Alt alone is never grabbed
// (that would take Alt from every program): raw key events on the root show each
// press and release, and a press and release of Alt with nothing between is one
// hot key.
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/win32/backend/x11/keymap.h"
#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/input.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

namespace {

unsigned MaskOfKeysym(::Display* dpy, KeySym sym) {
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code) return 0;
    XModifierKeymap* map = XGetModifierMapping(dpy);
    unsigned mask = 0;
    for (int m = 0; m < 8 && !mask; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == code) {
                mask = 1u << m;
                break;
            }
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

bool Display::GrabHotKey(UINT modifiers, UINT vk) {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return true;
    if (vk == 0 && modifiers == MOD_ALT) {
        if (xiOpcode < 0) return false;
        SelectRawKeys(true);
        watchAltAlone = true;
        // Watching from the moment the call returns.
        const bool ok = SyncAndTakeError() == 0;
        Wake();
        return ok;
    }
    KeySym sym = KeysymFromVk(vk);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!code) return false;
    numLockMask = MaskOfKeysym(dpy, XK_Num_Lock);
    scrollLockMask = MaskOfKeysym(dpy, XK_Scroll_Lock);
    const unsigned base = XModifiersFromWin(modifiers);
    const unsigned locks[] = {0, LockMask, numLockMask, scrollLockMask};
    std::vector<unsigned> variants;
    for (unsigned bits = 0; bits < 8; ++bits) {
        unsigned v = base;
        for (int i = 0; i < 3; ++i)
            if (bits & (1u << i)) v |= locks[i + 1];
        if (std::find(variants.begin(), variants.end(), v) == variants.end()) variants.push_back(v);
    }
    lastErrorCode = 0;
    for (unsigned v : variants) XGrabKey(dpy, code, v, root, True, GrabModeAsync, GrabModeAsync);
    if (SyncAndTakeError() != 0) {
        // Another client holds the combination: take back what was granted.
        for (unsigned v : variants) XUngrabKey(dpy, code, v, root);
        SyncAndTakeError();
        Wake();
        return false;
    }
    Wake();
    return true;
}

void Display::UngrabHotKey(UINT modifiers, UINT vk) {
    std::lock_guard<std::mutex> lock(mutex);
    if (lost) return;
    if (vk == 0 && modifiers == MOD_ALT) {
        watchAltAlone = false;
        SelectRawKeys(false);
        XFlush(dpy);
        return;
    }
    KeySym sym = KeysymFromVk(vk);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!code) return;
    const unsigned base = XModifiersFromWin(modifiers);
    const unsigned locks[] = {LockMask, numLockMask, scrollLockMask};
    for (unsigned bits = 0; bits < 8; ++bits) {
        unsigned v = base;
        for (int i = 0; i < 3; ++i)
            if (bits & (1u << i)) v |= locks[i];
        XUngrabKey(dpy, code, v, root);
    }
    SyncAndTakeError();
    Wake();
}

void Display::SelectRawKeys(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy, root, &mask, 1);
}

void Display::HandleRootKey(XKeyEvent& ev) {
    if (ev.type != KeyPress) {
        if (ev.keycode == lastRootKeycode) lastRootKeycode = 0;
        return;
    }
    const bool repeat = ev.keycode == lastRootKeycode;
    lastRootKeycode = ev.keycode;
    const UINT vk = VkFromKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(ev.keycode), 0, 0));
    if (!vk) return;
    const UINT mods = WinModifiersFromX(ev.state);
    actions.push_back([mods, vk, repeat] { detail::FireHotKey(mods, vk, repeat); });
}

void Display::HandleRawEvent(XGenericEventCookie& cookie) {
    if (!watchAltAlone) return;
    if (cookie.evtype == XI_RawButtonPress) {
        altAlone = false;
        return;
    }
    if (cookie.evtype != XI_RawKeyPress && cookie.evtype != XI_RawKeyRelease) return;
    auto* raw = static_cast<XIRawEvent*>(cookie.data);
    lastTime = raw->time;
    const int code = raw->detail;
    const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, 0);
    const bool isAlt = sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R;
    if (cookie.evtype == XI_RawKeyPress) {
        if (raw->flags & XIKeyRepeat) return;
        // Alt starts alone only when nothing else is held; any other key ends it.
        altAlone = isAlt && rawKeysDown.empty();
        rawKeysDown.insert(code);
        return;
    }
    rawKeysDown.erase(code);
    if (isAlt && altAlone && rawKeysDown.empty())
        actions.push_back([] { detail::FireHotKey(MOD_ALT, 0, false); });
    altAlone = false;
}

}  // namespace x11
}  // namespace win
