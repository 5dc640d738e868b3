// Resolves a shell shortcut (.lnk) to the path it points at.
#pragma once

#include <string>

#include "platform/win32/types.h"

// Clears out (MAX_PATH characters) and fills it with the shortcut's target.
// Shortcut files are not read yet: the shell-link layer comes later, so the result
// is always a failure (E_NOTIMPL) and out stays empty; callers then use the path
// as it is, as they do for any path that is no shortcut.
win::HRESULT ResolveShortcut(const std::wstring& path, wchar_t* out);
