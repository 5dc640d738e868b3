// Reads of files that come from outside the program (plug-ins, desktop entries,
// browser files): only regular files, never blocking, never more than a bound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace win {

enum class FileReadStatus {
    Ok,
    Missing,     // no such file
    NotRegular,  // a folder, named pipe, socket or device
    TooLarge,    // more bytes than the bound
    Failed,      // it could not be opened or read
};

// The whole regular file at path (a Linux path) when it holds at most limit
// bytes; out is empty unless the answer is Ok. The file is opened non-blocking
// and its kind is checked on the open file, so a named pipe put in its place is
// never waited for, and one that grows while it is read still stops at limit.
FileReadStatus ReadRegularLinuxFile(const std::string& path, std::uint64_t limit, std::string& out);
// The same on a Windows path.
FileReadStatus ReadRegularFile(LPCWSTR path, std::uint64_t limit, std::string& out);
// At most the first count bytes of a regular file (a longer file is not refused).
FileReadStatus ReadRegularFileHead(LPCWSTR path, std::uint64_t count, std::string& out);
// The same on a Linux path.
FileReadStatus ReadRegularLinuxFileHead(const std::string& path, std::uint64_t count, std::string& out);
// A short English reason for a status, for log lines ("a named pipe or device").
const wchar_t* FileReadReason(FileReadStatus status);

}  // namespace win
