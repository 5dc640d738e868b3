#pragma once
// The folder chooser: a small toolkit dialog that walks the folders from a start
// folder (into a subfolder, up a level, or a typed path) and answers the folder
// shown when the user confirms.
#include <string>
#include <vector>

#include "platform/win32/windows.h"

// Modal for the caller. true and *picked when the user confirmed an existing folder.
bool ChooseFolder(win::HWND owner, const wchar_t* title, const std::wstring& start, std::wstring* picked);

// The subfolders of a folder, sorted, without "." and "..".
std::vector<std::wstring> ListSubfolders(const std::wstring& folder);
// The folder above (the same folder at a root).
std::wstring ParentFolder(const std::wstring& folder);
