// Global memory blocks and the clipboard (CF_UNICODETEXT). The backend holds the
// clipboard text; under the headless desktop tests read it back.
#pragma once

#include "platform/win32/windows.h"

namespace win {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
// One opener at a time (per process); the others fail until it closes.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block (the caller must not free it after success).
// Only CF_UNICODETEXT is kept: a NUL-terminated wide text.
HANDLE SetClipboardData(UINT format, HANDLE mem);
// A block owned by the clipboard, valid until it is emptied or closed.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace win
