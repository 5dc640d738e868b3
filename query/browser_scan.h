#pragma once
// The browser and favourites scan: once per start, a worker imports the
// favourites of the installed browsers and finds the browsers themselves.

#include <string>
#include <vector>

#include "platform/win32/types.h"

// One browser the scan looks for: the folder names its install folder may have
// (contained in the folder's path, with case) and the program below each, in the
// order they are preferred, and the name stored for it.
struct BrowserKind {
    std::vector<std::pair<std::wstring, std::wstring>> folders;  // folder name, program below it
    std::wstring displayName;
};

// The browsers the scan looks for, in table order.
const std::vector<BrowserKind>& BrowserTable();

// The worker (parameter block: a ThreadRecord; task parameter "favormap").
win::DWORD BrowserScanThread(void* param);
