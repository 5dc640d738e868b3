/*
 * Translates keys and modifier masks between X and Win32 with stateless functions over two
 * constant tables. Letters, digits, keypad digits and F1 to F12 are worked out as an offset within
 * a range; other keys come from a linear scan of the pair table, where the first match wins.
 * Several symbols share one virtual key, so a round trip can end on another symbol: XK_KP_Enter
 * gives VK_RETURN, which gives back XK_Return. Modifiers have their own table, scanned to the end
 * because their bits combine.
 */
#include "platform/win32/backend/x11/keymap.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/win32/input.h"

namespace win {
namespace x11 {

namespace {

struct Pair {
    KeySym sym;
    UINT vk;
};

// The first symbol of each virtual key is the one on its unshifted place.
const Pair kKeys[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_Pause, VK_PAUSE}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE}, {XK_KP_Prior, VK_PRIOR}, {XK_KP_Next, VK_NEXT}, {XK_KP_End, VK_END},
    {XK_KP_Home, VK_HOME}, {XK_KP_Left, VK_LEFT}, {XK_KP_Up, VK_UP}, {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN}, {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE},
    {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Meta_L, VK_MENU}, {XK_Meta_R, VK_MENU},
    {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN}, {XK_Menu, 0x5D},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F},
    {XK_semicolon, VK_OEM_1}, {XK_colon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA}, {XK_less, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS}, {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD}, {XK_greater, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2}, {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3}, {XK_asciitilde, VK_OEM_3}, {XK_bracketleft, 0xDB}, {XK_braceleft, 0xDB},
    {XK_backslash, 0xDC}, {XK_bar, 0xDC}, {XK_bracketright, 0xDD}, {XK_braceright, 0xDD},
    {XK_apostrophe, 0xDE}, {XK_quotedbl, 0xDE},
};

struct ModifierPair {
    UINT win;
    unsigned x;
};
const ModifierPair kModifiers[] = {
    {MOD_ALT, Mod1Mask}, {MOD_CONTROL, ControlMask}, {MOD_SHIFT, ShiftMask}, {MOD_WIN, Mod4Mask}};

}  // namespace

unsigned XModifiersFromWin(UINT modifiers) {
    unsigned m = 0;
    for (const ModifierPair& p : kModifiers)
        if (modifiers & p.win) m |= p.x;
    return m;
}

// State bits outside the table, such as Caps Lock's LockMask or the pointer buttons, are dropped:
// ControlMask | LockMask gives just MOD_CONTROL.
UINT WinModifiersFromX(unsigned state) {
    UINT m = 0;
    for (const ModifierPair& p : kModifiers)
        if (state & p.x) m |= p.win;
    return m;
}

// Both cases of a letter fold onto one virtual key: XK_b and XK_B each give 'A' + 1 = 'B'. Shift
// has to be read from the modifier state instead.
UINT VkFromKeysym(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(0x60 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
    for (const Pair& p : kKeys)
        if (p.sym == sym) return p.vk;
    return 0;
}

// Letters come back in lower case, so 'B' gives XK_b. For keys in the table the order of entries
// decides: VK_TAB gives XK_Tab because it stands before XK_ISO_Left_Tab.
KeySym KeysymFromVk(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= VK_F1 && vk <= VK_F12) return XK_F1 + (vk - VK_F1);
    for (const Pair& p : kKeys)
        if (p.vk == vk) return p.sym;
    return NoSymbol;
}

}  // namespace x11
}  // namespace win
