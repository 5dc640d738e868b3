/*
 * Moves Unicode text between std::wstring and the Win32 clipboard, and maps key presses to copy,
 * cut and paste actions. Once either transfer has opened the clipboard, it closes it again before
 * returning.
 */
#include "platform/toolkit/clipboard_text.h"

#include <cstring>

#include "platform/win32/clipboard.h"
#include "platform/win32/input.h"

namespace dui {

bool PutClipboardText(HWND owner, const std::wstring& text) {
    // Counts the terminator too: "ab" needs three wchar_t, which is 6 bytes where wchar_t has two.
    const win::SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    win::HGLOBAL memory = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, bytes);
    if (!memory) return false;
    void* target = win::GlobalLock(memory);
    if (!target) {
        win::GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.c_str(), bytes);
    win::GlobalUnlock(memory);
    // The block is filled before the clipboard is opened and emptied, so a failed allocation
    // leaves the old contents in place.
    if (!win::OpenClipboard(owner)) {
        win::GlobalFree(memory);
        return false;
    }
    win::EmptyClipboard();
    // Once the clipboard holds the block it owns it.
    const bool stored = win::SetClipboardData(win::CF_UNICODETEXT, memory) != nullptr;
    if (!stored) win::GlobalFree(memory);
    win::CloseClipboard();
    return stored;
}

bool GetClipboardText(HWND owner, std::wstring* text) {
    if (!win::OpenClipboard(owner)) return false;
    bool found = false;
    win::HANDLE data = win::GetClipboardData(win::CF_UNICODETEXT);
    if (data) {
        const auto* chars = static_cast<const wchar_t*>(win::GlobalLock(data));
        if (chars) {
            // The block may lack its terminator: read no further than its size.
            size_t max = win::GlobalSize(data) / sizeof(wchar_t), n = 0;
            while (n < max && chars[n]) ++n;
            // Only a successful read touches *text; on false the caller's string keeps its value.
            text->assign(chars, n);
            found = true;
            win::GlobalUnlock(data);
        }
    }
    win::CloseClipboard();
    return found;
}

ClipboardAction ClipboardKey(UINT vk, bool shift, bool ctrl) {
    // Ctrl and Shift held together match neither group, so Ctrl+Shift+V gives None.
    if (ctrl && !shift) {
        if (vk == 'C' || vk == win::VK_INSERT) return ClipboardAction::Copy;
        if (vk == 'X') return ClipboardAction::Cut;
        if (vk == 'V') return ClipboardAction::Paste;
    }
    if (shift && !ctrl) {
        if (vk == win::VK_DELETE) return ClipboardAction::Cut;
        if (vk == win::VK_INSERT) return ClipboardAction::Paste;
    }
    return ClipboardAction::None;
}

}  // namespace dui
