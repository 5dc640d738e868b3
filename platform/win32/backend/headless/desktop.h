// The headless desktop: the default backend. A virtual desktop with configurable
// monitors and work areas, synthetic keyboard and mouse input for tests, hot-key
// grabs shared with other processes of this user, a clipboard, and a capture that
// composes the visible windows into a PNG.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"

namespace win {
namespace headless {

// Monitors, the primary first. The default is one 1920x1080 monitor whose work
// area leaves 40 pixels for a taskbar at the bottom.
void SetMonitors(const std::vector<backend::MonitorDesc>& monitors);
void ResetMonitors();

// Keyboard input goes to the focus window (or the active window), as the system
// would deliver it: hot keys first, then WM_KEYDOWN / WM_SYSKEYDOWN.
void KeyDown(UINT vk);
void KeyUp(UINT vk);
// Down and up.
void PressKey(UINT vk);
// Modifiers held while the key is pressed (VK_SHIFT, VK_CONTROL, VK_MENU).
void PressKeys(const std::vector<UINT>& modifiers, UINT vk);
// Text as typed through an input method: one WM_CHAR per character.
void TypeText(const std::wstring& text);

// Mouse input at screen coordinates.
void MouseMove(int x, int y);
void MouseDown(int x, int y, bool right = false);
void MouseUp(int x, int y, bool right = false);
void Click(int x, int y, bool right = false);
void Wheel(int x, int y, int delta);

// Composes every visible window (z-order, layered alpha) over the desktop colour
// and writes a PNG; false when the file cannot be written.
bool CaptureToPng(const std::string& path);
// The composed pixel at a point (premultiplied BGRA as 0xAARRGGBB).
std::uint32_t CapturePixel(int x, int y);

// What a window's last picture holds at a point of its own (0xAARRGGBB).
std::uint32_t WindowPixel(HWND hwnd, int x, int y);

std::wstring ClipboardText();

}  // namespace headless
}  // namespace win
