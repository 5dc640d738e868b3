#pragma once
// WindowGroup: the installer's panels, stacked at fixed offsets below one origin
// and moved together.
#include <map>
#include <utility>

#include "platform/win32/windows.h"

struct WindowGroup {
    int width = 388;
    int height = 450;
    int left = 0, top = 0, right = 0, bottom = 0;
    // While set, a moved choice panel or path bar re-anchors the group.
    bool linked = false;
    // Offsets from the origin, walked in ascending handle order.
    std::map<win::HWND, std::pair<int, int>> members;

    // A handle already present keeps its offset.
    void Add(win::HWND hwnd, int dx, int dy) { members.insert({hwnd, {dx, dy}}); }
    // The origin's top-left becomes (x, y).
    void MoveOrigin(int x, int y);
};

// The origin from the nearest monitor's work area: centred, 13.5 % from the top.
void ComputeGroupOrigin(WindowGroup& group);
// Every member to its place, topmost.
void ArrangeGroup(WindowGroup& group);
