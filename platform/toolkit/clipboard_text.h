#pragma once
// The clipboard's text for the text fields' copy, cut and paste.
#include <string>

#include "platform/toolkit/ui_types.h"

namespace dui {

// Puts the text on the clipboard; false when the clipboard cannot be opened or take it.
bool PutClipboardText(HWND owner, const std::wstring& text);
// The clipboard's text; false when it holds none or cannot be opened.
bool GetClipboardText(HWND owner, std::wstring* text);

// The keys of the text fields' clipboard: Ctrl+C and Ctrl+Insert copy, Ctrl+X and
// Shift+Delete cut, Ctrl+V and Shift+Insert paste.
enum class ClipboardAction { None, Copy, Cut, Paste };
ClipboardAction ClipboardKey(UINT vk, bool shift, bool ctrl);

}  // namespace dui
