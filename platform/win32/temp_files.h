// Temporary files of replace-by-rename writes. A temporary file lies beside its
// target under the target's name with ".kelo-tmp-<pid>-<n>" added (the name cut
// short when it would not fit the longest file name otherwise): a name that no
// reader of the folder takes for one of its files (an autostart folder runs every
// "*.desktop", the plug-in folder loads every "*.sou"). A write killed before its
// rename leaves such a file; the next start removes it.
#pragma once

#include <string>

namespace win {

// A fresh temporary name for a write of the file at path (Linux form).
std::string TemporaryNameFor(const std::string& path);
// The same for a Windows path.
std::wstring TemporaryFileNameFor(const std::wstring& path);

// Removes the temporary files of ours in folder (Linux form) whose process no
// longer runs, also those of the older forms "<name>.tmp<pid>-<n>" and
// ".tmp-<pid>-<name>". Files of running processes and all others stay. Returns
// how many were removed.
int RemoveLeftoverTemporaries(const std::string& folder);
// The same for a Windows path of a folder.
int RemoveLeftoverTemporaryFiles(const std::wstring& folder);

}  // namespace win
