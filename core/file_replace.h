#pragma once
// Writing a file by replacing it: the bytes go to a new file beside it, which is
// then renamed over the old name. Whatever stood at the name (a program that is
// running, a read-only file, a link) is replaced, never written through, and a
// failure leaves the old file as it was.
#include <functional>
#include <string>

#include "platform/win32/types.h"

// write fills the new file (false: it failed). mode: the Unix permission bits the
// file gets at most (the umask takes its part). false on any failure, with
// GetLastError telling why; the temporary file is gone then.
bool ReplaceFileByRename(const std::wstring& path, unsigned mode, const std::function<bool(win::HANDLE file)>& write);
// The same with bytes in memory.
bool ReplaceFileWithBytes(const std::wstring& path, unsigned mode, const void* bytes, size_t size);
