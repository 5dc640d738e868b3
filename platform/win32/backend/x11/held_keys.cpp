/*
 * Turns server key state into deferred work: the X queries run at once, and the returned closures
 * hold only copied values, no display pointer.
 */
#include "platform/win32/backend/x11/held_keys.h"

#include <X11/XKBlib.h>

#include <optional>
#include <vector>

#include "platform/win32/backend/x11/keymap.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

namespace {

bool CapsLit(::Display* dpy) {
    XkbStateRec state{};
    return XkbGetState(dpy, XkbUseCoreKbd, &state) == Success && (state.mods & LockMask) != 0;
}

}  // namespace

std::function<void()> HeldKeys::FromKeymap(::Display* dpy, const char keymap[32]) {
    std::vector<UINT> held;
    // X keycodes start at 8, one bit each: keycode 38 is byte 4, bit 6.
    for (int code = 8; code < 256; ++code) {
        if (!(keymap[code / 8] & (1 << (code % 8)))) continue;
        // Group 0, level 0 ignores held Shift; keys without a virtual key are dropped.
        if (UINT vk = VkFromKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, 0))) held.push_back(vk);
    }
    // The vector shows keys held down, not whether the lock is lit.
    const bool caps = CapsLit(dpy);
    return [held, caps] { detail::FollowHeldKeys(held, caps); };
}

std::function<void()> HeldKeys::Now(::Display* dpy) {
    char keymap[32] = {};
    XQueryKeymap(dpy, keymap);
    return FromKeymap(dpy, keymap);
}

std::function<void()> HeldKeys::FromEventState(unsigned state, bool capsLockKey) {
    const UINT modifiers = WinModifiersFromX(state);
    std::optional<bool> caps;
    if (!capsLockKey) caps = (state & LockMask) != 0;
    return [modifiers, caps] { detail::FollowModifiers(modifiers, caps); };
}

}  // namespace x11
}  // namespace win
