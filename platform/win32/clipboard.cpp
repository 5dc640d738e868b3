/*
 * Hands out heap blocks as global memory handles and moves wide text between such blocks and the
 * backend, which holds the clipboard's contents. A thread opens the clipboard, empties, sets or
 * gets, then closes it; the opener's thread id in g_openBy gates those calls. g_clipMutex guards
 * that id and the block last handed out.
 */
#include "platform/win32/clipboard.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/backend/backend.h"
#include "platform/win32/error.h"
#include "platform/win32/threads.h"

namespace win {

namespace {

// Sits just before the bytes the caller sees, so the size can be found again from the handle
// alone.
struct Block {
    size_t size;
    // data follows
};

Block* BlockOf(HGLOBAL mem) { return mem ? reinterpret_cast<Block*>(static_cast<char*>(mem) - sizeof(Block)) : nullptr; }

std::mutex g_clipMutex;
DWORD g_openBy = 0;
HGLOBAL g_lastData = nullptr;  // the block handed out by GetClipboardData

}  // namespace

// Returns the address after the header, so the block must be released with GlobalFree, not free.
// Only GMEM_ZEROINIT changes the result.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // The handle is the memory itself; moveable blocks never move here.
    char* raw = static_cast<char*>((flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(Block) + bytes)
                                                            : std::malloc(sizeof(Block) + bytes));
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    reinterpret_cast<Block*>(raw)->size = bytes;
    return raw + sizeof(Block);
}

LPVOID GlobalLock(HGLOBAL mem) { return mem; }
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }
SIZE_T GlobalSize(HGLOBAL mem) { return mem ? BlockOf(mem)->size : 0; }

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (mem) std::free(BlockOf(mem));
    return nullptr;
}

BOOL OpenClipboard(HWND) {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    DWORD me = GetCurrentThreadId();
    // The same thread may open again; no count is kept, so its first close releases the clipboard.
    if (g_openBy && g_openBy != me) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_openBy = me;
    return TRUE;
}

BOOL CloseClipboard() {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (g_openBy != GetCurrentThreadId()) return FALSE;
    g_openBy = 0;
    GlobalFree(g_lastData);
    g_lastData = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (g_openBy != GetCurrentThreadId()) return FALSE;
    backend::Current().SetClipboardText(L"");
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (g_openBy != GetCurrentThreadId() || format != CF_UNICODETEXT || !mem) return nullptr;
    // The scan stops at the block's end even without a terminator: 12 bytes hold at most 3
    // characters where wchar_t has 4 bytes.
    size_t chars = GlobalSize(mem) / sizeof(wchar_t);
    const wchar_t* text = static_cast<const wchar_t*>(mem);
    size_t n = 0;
    while (n < chars && text[n]) ++n;
    backend::Current().SetClipboardText(std::wstring(text, n));
    GlobalFree(mem);  // the clipboard owns it now
    // Only a sign of success: the memory behind it is already freed. On a null return the caller
    // still owns its block.
    return mem;
}

HANDLE GetClipboardData(UINT format) {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    if (g_openBy != GetCurrentThreadId() || format != CF_UNICODETEXT) return nullptr;
    std::wstring text;
    if (!backend::Current().GetClipboardText(&text)) return nullptr;
    // A pointer from an earlier call dies here, not only at close.
    GlobalFree(g_lastData);
    // The extra zeroed character is the terminator: "abc" takes four characters, of which three
    // are copied.
    g_lastData = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (text.size() + 1) * sizeof(wchar_t));
    if (g_lastData) std::memcpy(g_lastData, text.c_str(), text.size() * sizeof(wchar_t));
    return g_lastData;
}

// Needs no open clipboard. Empty text counts as not available, which is how an emptied clipboard
// reads.
BOOL IsClipboardFormatAvailable(UINT format) {
    std::wstring text;
    return format == CF_UNICODETEXT && backend::Current().GetClipboardText(&text) && !text.empty() ? TRUE : FALSE;
}

}  // namespace win
