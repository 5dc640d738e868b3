// Keys: X key events become WM_KEYDOWN/WM_SYSKEYDOWN with the virtual key of the
// key's place (its unshifted symbol), and typed text comes through the input
// method (XIM), so text composed in fcitx or ibus arrives as one WM_CHAR per
// character. Where the text is what TranslateMessage makes of the key, the key
// alone is delivered; otherwise the key is VK_PROCESSKEY and the text follows.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/win32/backend/x11/held_keys.h"
#include "platform/win32/backend/x11/keymap.h"
#include "platform/win32/backend/x11/locale_modifiers.h"
#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/input.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

namespace {
constexpr size_t kMaxTypedText = 256;  // characters of one commit
constexpr int kMaxInputMethodOpens = 3;
// How long keys wait on the input method (an open, a key it was sent) before they
// are looked up without it, and how long it may stay busy before it counts as
// never to answer again and is opened anew (fcitx5 has been seen to lose an open).
constexpr auto kInputMethodWait = std::chrono::seconds(2);
constexpr auto kInputMethodGiveUp = std::chrono::seconds(10);
}  // namespace

namespace {

bool InputMethodServerNamed(::Display* dpy, Window root, Atom ximServers) {
    Atom type = 0;
    int format = 0;
    unsigned long servers = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, root, ximServers, 0, 64, False, XA_ATOM, &type, &format, &servers, &after, &data);
    if (data) XFree(data);
    return servers > 0;
}

}  // namespace

// The input method speaks the locale's encoding, which SetInputLocale made UTF-8
// before (Xutf8LookupString answers in UTF-8 whatever it is). One with a server
// (fcitx, ibus) runs on a connection and a thread of its own, as its server may
// stop answering; without a server there is nothing to wait for, and the
// locale's own method is opened on this connection, its keys filtered in order.
void Display::OpenInputMethod() {
    imPending = false;
    ++imOpens;
    ::Display* own = InputMethodServerNamed(dpy, root, atoms.ximServers) ? XOpenDisplay(DisplayString(dpy)) : nullptr;
    if (!own) {
        OpenLocalInputMethod();
        return;
    }
    im = std::make_unique<InputMethod>(own, [this] { Wake(); });
    CreateInputContexts();
}

// It never asks a server: one named but not answering (given up) would hold up
// this connection, and the whole display with it, for good.
void Display::OpenLocalInputMethod() {
    imOpens = kMaxInputMethodOpens;  // nothing to open again
    bool heldUp = false;
    localIm = OpenInputMethodWith(dpy, kLocalMethodModifiers, &heldUp);
    if (!localIm)
        std::fprintf(stderr, heldUp ? "kelo: the locale's own input method waits for an open held up by its server; "
                                      "typing goes on without it\n"
                                    : "kelo: the locale's own input method does not open; typing goes on without it\n");
    CreateInputContexts();
}

// A server started after the program (or again, after one that was given up):
// the locale's own method and its contexts make way for it. One that goes while
// it serves is let go, and the next taken, on the method's own thread.
void Display::InputMethodServersChanged() {
    if (im || imPending || !InputMethodServerNamed(dpy, root, atoms.ximServers)) return;
    for (auto& [hwnd, xw] : windows)
        if (xw.ic) {
            XDestroyIC(xw.ic);
            xw.ic = nullptr;
        }
    if (localIm) XCloseIM(localIm);
    localIm = nullptr;
    imOpens = 0;
    OpenInputMethod();
}

// The windows' focus changes went by without contexts: the one that has the
// keyboard now is the one whose context composes.
void Display::CreateInputContexts() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    for (auto& [hwnd, xw] : windows) CreateInputContext(xw, xw.xid == focus);
}

// The events a context's filter needs, on top of the window's own.
void Display::SelectFilterEvents(Window xid, long mask) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, xid, &a)) XSelectInput(dpy, xid, a.your_event_mask | mask);
}

void Display::CreateInputContext(XWin& xw, bool focused) {
    if (im) {
        im->AddWindow(xw.xid, 0, static_cast<short>(xw.height), focused);
        return;
    }
    if (!localIm || xw.ic) return;
    xw.ic = MakeInputContext(localIm, xw.xid, 0, static_cast<short>(xw.height));
    if (!xw.ic) return;
    long mask = 0;
    XGetICValues(xw.ic, XNFilterEvents, &mask, nullptr);
    SelectFilterEvents(xw.xid, mask);
    if (focused) XSetICFocus(xw.ic);
}

bool Display::InputMethodDue() const {
    return (im && im->Busy()) || (!im && imOpens > 0 && imOpens < kMaxInputMethodOpens);
}

void Display::TakeFromInputMethod() {
    const auto now = std::chrono::steady_clock::now();
    if (!im) {
        if (imOpens > 0 && imOpens < kMaxInputMethodOpens) OpenInputMethod();
        return;
    }
    for (auto& [xid, mask] : im->TakeMasks())
        if (WindowOf(xid)) SelectFilterEvents(xid, mask);
    for (auto& t : im->TakeTyped()) {
        t.key.display = dpy;
        if (HWND h = WindowOf(t.key.window)) DeliverKey(t.key, h, t.sym, t.text);
    }
    if (im->Failed()) {
        im.reset();
        OpenLocalInputMethod();
        return;
    }
    const bool giveUp = im->Behind(now, kInputMethodGiveUp);
    if (!giveUp && !im->Behind(now, kInputMethodWait)) {
        imBehindTold = false;
        return;
    }
    std::vector<InputMethod::Typed> keys = im->TakeBackKeys();
    if (!imBehindTold) std::fprintf(stderr, "kelo: the input method does not answer; typing goes on without it\n");
    imBehindTold = true;
    if (giveUp) {
        std::fprintf(stderr, "kelo: the input method is opened again\n");
        im->GiveUp();
        im.reset();
        // The last open given up: the locale's own method, which needs no server.
        if (imOpens >= kMaxInputMethodOpens) OpenLocalInputMethod();
    }
    for (auto& t : keys)
        if (HWND h = WindowOf(t.key.window)) DeliverKey(t.key, h, t.sym, t.text);
}

// The input method's candidate window goes just under the focused control (the
// edit that shows the caret), inside the window.
void Display::PlaceCandidates(XWin& xw) {
    if (!im && !xw.ic) return;
    HWND focus = GetFocus();
    RECT r{};
    if (!focus || !GetWindowRect(focus, &r)) return;
    const short x = static_cast<short>(r.left - xw.rect.left), y = static_cast<short>(r.bottom - xw.rect.top);
    if (im) {
        im->Spot(xw.xid, x, y);
        return;
    }
    XPoint spot{x, y};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(xw.ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

void Display::HandleKey(XKeyEvent& ev, HWND hwnd) {
    XWin& xw = windows[hwnd];
    if (ev.type == KeyPress && xw.ic) PlaceCandidates(xw);
    // Looked up as it comes, with the keymap of its moment.
    KeySym sym = NoSymbol;
    std::string text;
    LookUpKey(xw.ic, ev, &sym, &text);
    // The first open holds the keys until it is done (within a bound), so that the
    // first typing already composes; an open again does not.
    if (im && (imOpens == 1 || !im->Opening()) &&
        !im->Behind(std::chrono::steady_clock::now(), kInputMethodWait)) {
        if (ev.type == KeyPress) PlaceCandidates(xw);
        im->Key(ev, sym, text);
        return;
    }
    DeliverKey(ev, hwnd, sym, text);
}

void Display::DeliverKey(XKeyEvent& ev, HWND, KeySym sym, const std::string& text) {
    const bool down = ev.type == KeyPress;
    // The key's place: its symbol without modifiers (keypad keys as NumLock makes them).
    KeySym base = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(ev.keycode), 0, 0);
    if (IsKeypadKey(base) || (base >= XK_KP_Home && base <= XK_KP_Delete)) {
        KeySym looked = NoSymbol;
        char scratch[8];
        XLookupString(&ev, scratch, sizeof scratch, &looked, nullptr);
        if (looked != NoSymbol) base = looked;
    }
    const UINT vk = down && sym == NoSymbol && !text.empty() ? 0 : VkFromKeysym(base);
    std::wstring chars = FromUtf8(text, kMaxTypedText);
    // Control characters of Ctrl chords come from TranslateMessage, not the text.
    if (!chars.empty() && chars[0] < 0x20 && chars.size() == 1) chars.clear();
    if (chars.size() == 1 && chars[0] == 0x7F) chars.clear();
    const bool shift = (ev.state & ShiftMask) != 0, ctrl = (ev.state & ControlMask) != 0,
               caps = (ev.state & LockMask) != 0, alt = (ev.state & Mod1Mask) != 0;
    // What the key came with counts as held (a release we never saw, a modifier
    // the server latched); text committed without a key of its own has no state.
    if (vk) actions.push_back(HeldKeys::FromEventState(ev.state, vk == VK_CAPITAL));
    if (!down) {
        if (vk) actions.push_back([vk] { detail::InjectKey(vk, false, false); });
        return;
    }
    if (vk == 0) {
        // Text the input method committed without a key of its own.
        actions.push_back([chars] {
            for (wchar_t c : chars) detail::InjectChar(c);
        });
        return;
    }
    const wchar_t made = detail::CharForKeyState(vk, shift, ctrl, caps);
    if (chars.empty() || ctrl || alt || (chars.size() == 1 && chars[0] == made)) {
        actions.push_back([vk] { detail::InjectKey(vk, true, false); });
        return;
    }
    if (made == 0) {
        // A key TranslateMessage gives no character for (the keypad): the key, then its text.
        actions.push_back([vk, chars] {
            detail::InjectKey(vk, true, false);
            for (wchar_t c : chars) detail::InjectChar(c);
        });
        return;
    }
    actions.push_back([chars] {
        detail::InjectKey(VK_PROCESSKEY, true, false);
        detail::InjectKey(VK_PROCESSKEY, false, false);
        for (wchar_t c : chars) detail::InjectChar(c);
    });
}

}  // namespace x11
}  // namespace win
