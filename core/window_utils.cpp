/*
 * Answers questions about the desktop's windows and fetches file icons from the shell. The class
 * search hands a small state struct through EnumWindows to its callback, the cover test combines
 * GDI regions made from window rectangles, and the icon lookup resolves shortcuts and placeholders
 * before asking the shell. No state is kept between calls.
 */
#include "core/window_utils.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/shortcut.h"
#include "platform/win32/error.h"
#include "platform/win32/regions.h"
#include "platform/win32/shell.h"

using namespace win;

namespace {

struct FindState {
    const wchar_t* className;
    bool found;
};

// Returning TRUE keeps the enumeration going, even after a match, so the answer travels back only
// in state->found.
BOOL CheckWindow(HWND hwnd, LPARAM param) {
    auto* state = reinterpret_cast<FindState*>(param);
    if (GetWindow(hwnd, GW_OWNER)) return TRUE;
    wchar_t cls[260] = {};
    GetClassNameW(hwnd, cls, 260);
    if (std::wcscmp(cls, L"Shell_TrayWnd") == 0 || std::wcscmp(cls, L"Progman") == 0) return TRUE;
    if (std::wcscmp(cls, state->className) == 0) state->found = true;
    return TRUE;
}

}  // namespace

bool FindTopWindowByClass(const wchar_t* className) {
    if (!className) return false;
    FindState state{className, false};
    EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

bool IsWindowCovered(HWND hwnd, bool fully) {
    if (!hwnd || (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return false;
    RECT rc;
    if (!GetWindowRect(hwnd, &rc)) return false;
    HRGN own = CreateRectRgnIndirect(&rc);
    HRGN above = CreateRectRgn(0, 0, 0, 0);
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    bool covered = false;
    // Walks up the z-order and adds each visible rectangle to above, so two windows that hide one
    // half each count together as full cover.
    for (HWND h = GetWindow(hwnd, GW_HWNDPREV); h && !covered; h = GetWindow(h, GW_HWNDPREV)) {
        if (!IsWindowVisible(h)) continue;
        RECT r;
        if (!GetWindowRect(h, &r)) continue;
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(above, above, one, RGN_OR);
        DeleteObject(one);
        // Full cover means that own minus above leaves nothing. Otherwise the first window to
        // overlap makes the common area a single rectangle, which ends the walk.
        if (fully)
            covered = CombineRgn(scratch, own, above, RGN_DIFF) == NULLREGION;
        else
            covered = CombineRgn(scratch, above, own, RGN_AND) == SIMPLEREGION;
    }
    DeleteObject(scratch);
    DeleteObject(above);
    DeleteObject(own);
    return covered;
}

void GetFileIcon(CApp* app, const wchar_t* path, HICON* icon, wchar_t* pathOut) {
    if (icon) *icon = nullptr;
    if (pathOut) pathOut[0] = 0;
    if (!path) return;
    wchar_t target[MAX_PATH] = {};
    std::wstring working = SUCCEEDED(ResolveShortcut(path, target)) && target[0] ? target : path;
    if (app) app->ExpandPathPlaceholders(working);
    if (pathOut) {
        // A longer path is cut to MAX_PATH - 1 characters, which leaves room for the terminator.
        size_t n = std::min<size_t>(working.size(), MAX_PATH - 1);
        std::memcpy(pathOut, working.c_str(), n * sizeof(wchar_t));
        pathOut[n] = 0;
    }
    SHFILEINFOW info{};
    if (SHGetFileInfoW(working.c_str(), 0xFFFFFFFF, &info, sizeof info, SHGFI_ICON)) {
        // The icon must be destroyed by whoever receives it, so it is destroyed here when the
        // caller wants none.
        if (icon) *icon = info.hIcon; else DestroyIcon(info.hIcon);
        return;
    }
    const std::wstring x86 = L"Program Files (x86)";
    if (GetLastError() != ERROR_PATH_NOT_FOUND || working.find(x86) == std::wstring::npos) return;
    // The loop ends because the replacement does not contain the text searched for.
    for (size_t pos; (pos = working.find(x86)) != std::wstring::npos;) working.replace(pos, x86.size(), L"Program Files");
    if (SHGetFileInfoW(working.c_str(), 0xFFFFFFFF, &info, sizeof info, SHGFI_ICON)) {
        if (icon) *icon = info.hIcon; else DestroyIcon(info.hIcon);
    }
}
