// Virtual keys and X key symbols, both ways, for every key the program uses.
#pragma once

#include <X11/X.h>

#include "platform/win32/types.h"

namespace win {
namespace x11 {

// 0 for a symbol without a virtual key.
UINT VkFromKeysym(KeySym sym);
// The symbol on the key's unshifted place; NoSymbol when unknown.
KeySym KeysymFromVk(UINT vk);
// Modifiers both ways: MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN and the X state's
// Mod1, Control, Shift and Mod4 bits.
unsigned XModifiersFromWin(UINT modifiers);
UINT WinModifiersFromX(unsigned state);

}  // namespace x11
}  // namespace win
