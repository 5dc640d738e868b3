#pragma once
// Shell folders that a program run opens by name ("我的电脑", "控制面板", ...).

#include <string>

// The shell item of a lower-cased name, or null when the name is none of them.
const wchar_t* ShellFolderItem(const std::wstring& loweredName);
// Opens the shell folder of loweredName on the calling thread; false when the
// name is none of them.
bool OpenShellFolder(const std::wstring& loweredName);
