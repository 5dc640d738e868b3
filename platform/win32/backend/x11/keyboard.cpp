// Keys: X key events become WM_KEYDOWN/WM_SYSKEYDOWN with the virtual key of the
// key's place (its unshifted symbol), and typed text comes through the input
// method (XIM), so text composed in fcitx or ibus arrives as one WM_CHAR per
// character. Where the text is what TranslateMessage makes of the key, the key
// alone is delivered; otherwise the key is VK_PROCESSKEY and the text follows.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/win32/backend/x11/keymap.h"
#include "platform/win32/backend/x11/x11_display.h"
#include "platform/win32/input.h"
#include "platform/win32/window_model.h"

namespace win {
namespace x11 {

namespace {
constexpr size_t kMaxTypedText = 256;  // characters of one commit
}  // namespace

// The input method speaks the locale's encoding, which SetInputLocale made UTF-8
// before (Xutf8LookupString answers in UTF-8 whatever it is).
void Display::OpenInputMethod() {
    // The method named now (XMODIFIERS), not the one of an earlier open.
    XSetLocaleModifiers("");
    im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im) {
        XSetLocaleModifiers("@im=none");
        im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    }
}

void Display::OpenLateInputMethod() {
    imPending = false;
    OpenInputMethod();
    if (!im) return;
    // The windows' focus changes went by without contexts: the one that has the
    // keyboard now is the one whose context composes.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    for (auto& [hwnd, xw] : windows) CreateInputContext(xw, xw.xid == focus);
}

void Display::CreateInputContext(XWin& xw, bool focused) {
    if (!im) return;
    XIMStyles* styles = nullptr;
    XIMStyle style = XIMPreeditNothing | XIMStatusNothing;
    if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
        // The candidate window near the caret where the method can place it.
        for (unsigned short i = 0; i < styles->count_styles; ++i)
            if (styles->supported_styles[i] == (XIMPreeditPosition | XIMStatusNothing))
                style = XIMPreeditPosition | XIMStatusNothing;
        XFree(styles);
    }
    XPoint spot{0, static_cast<short>(xw.height)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    if (style & XIMPreeditPosition)
        xw.ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, xw.xid, XNFocusWindow, xw.xid,
                          XNPreeditAttributes, preedit, nullptr);
    if (!xw.ic)
        xw.ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xw.xid,
                          XNFocusWindow, xw.xid, nullptr);
    XFree(preedit);
    if (xw.ic) {
        long mask = 0;
        XGetICValues(xw.ic, XNFilterEvents, &mask, nullptr);
        XWindowAttributes a;
        XGetWindowAttributes(dpy, xw.xid, &a);
        XSelectInput(dpy, xw.xid, a.your_event_mask | mask);
        if (focused) XSetICFocus(xw.ic);
    }
}

// The input method's candidate window goes just under the focused control (the
// edit that shows the caret), inside the window.
void Display::PlaceCandidates(XWin& xw) {
    if (!xw.ic) return;
    HWND focus = GetFocus();
    RECT r{};
    if (!focus || !GetWindowRect(focus, &r)) return;
    XPoint spot{static_cast<short>(r.left - xw.rect.left), static_cast<short>(r.bottom - xw.rect.top)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(xw.ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

void Display::HandleKey(XKeyEvent& ev, HWND hwnd) {
    XWin& xw = windows[hwnd];
    const bool down = ev.type == KeyPress;
    if (down) PlaceCandidates(xw);
    KeySym sym = NoSymbol;
    std::string text;
    if (down) {
        char buf[64];
        Status status = 0;
        int n;
        if (xw.ic) {
            n = Xutf8LookupString(xw.ic, &ev, buf, sizeof buf, &sym, &status);
            if (status == XBufferOverflow) {
                std::vector<char> big(static_cast<size_t>(n) + 1);
                n = Xutf8LookupString(xw.ic, &ev, big.data(), static_cast<int>(big.size()), &sym, &status);
                if (n > 0) text.assign(big.data(), static_cast<size_t>(n));
            } else if (n > 0 && (status == XLookupChars || status == XLookupBoth)) {
                text.assign(buf, static_cast<size_t>(n));
            }
            if (status == XLookupChars) sym = NoSymbol;
        } else {
            n = XLookupString(&ev, buf, sizeof buf, &sym, nullptr);
            // Latin-1 from the core lookup.
            for (int i = 0; i < n; ++i) {
                unsigned char c = static_cast<unsigned char>(buf[i]);
                if (c < 0x80) {
                    text.push_back(static_cast<char>(c));
                } else {
                    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
                    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
        }
    }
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
