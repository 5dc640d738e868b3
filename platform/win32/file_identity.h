// Which file or folder a path names, however it is reached: a link and its
// target, or one folder mounted twice, have one identity.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace win {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const FileIdentity& o) const { return device != o.device ? device < o.device : inode < o.inode; }
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

// The identity of what path names, links followed; false when it cannot be reached.
bool GetFileIdentity(LPCWSTR path, FileIdentity* identity);
// The path with every link and "." or ".." resolved, in the program's form
// ("C:\home\x\Desktop"); empty when it cannot be reached.
std::wstring GetResolvedPath(LPCWSTR path);
// Whether path is folder or lies below it; both are compared as given, so both
// should be resolved (GetResolvedPath).
bool IsPathWithin(const std::wstring& path, const std::wstring& folder);

}  // namespace win
