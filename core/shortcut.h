// Resolves a shell shortcut (.lnk) to the path it points at.
#pragma once

#include <string>

#include "platform/win32/types.h"

// Clears out (MAX_PATH characters) and fills it with the shortcut's target in
// the program's path form. Only shortcut names (".lnk", and the ".desktop" files
// the shell-link layer keeps them in) are read; any other path, or a shortcut
// that cannot be loaded, gives a failure with out left empty, and callers then
// use the path as it is.
win::HRESULT ResolveShortcut(const std::wstring& path, wchar_t* out);
