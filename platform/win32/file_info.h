// What the file functions and searches report about one Linux path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace win {

struct FileInfo {
    DWORD attributes = 0;  // FILE_ATTRIBUTE_* bits
    std::uint64_t size = 0;
    std::int64_t createSec = 0, createNsec = 0;
    std::int64_t accessSec = 0, accessNsec = 0;
    std::int64_t writeSec = 0, writeNsec = 0;
};

// false when the path does not exist (errno is set). A symbolic link is a reparse
// point with the attributes of its target (a dangling one counts as a file).
bool StatLinuxPath(const std::string& path, FileInfo& info);

// A file without owner write permission: the read-only attribute.
bool IsReadOnlyLinuxPath(const std::string& path);

// ERROR_PATH_NOT_FOUND when a folder on the way to path is missing, otherwise
// ERROR_FILE_NOT_FOUND.
DWORD NotFoundErrorFor(const std::string& path);

}  // namespace win
