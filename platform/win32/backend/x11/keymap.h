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

}  // namespace x11
}  // namespace win
