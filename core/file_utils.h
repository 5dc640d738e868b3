// Small file helpers on Windows paths: access state, path join, chunked copy and
// a move built on it.
#pragma once

#include <cstdint>
#include <string>

constexpr int FILE_ACCESS_MISSING = 0;
constexpr int FILE_ACCESS_READ_ONLY = 17;
constexpr int FILE_ACCESS_WRITABLE = 18;

// 0 missing, 17 present but not writable, 18 writable.
int GetFileAccessState(const std::wstring& path);

// folder, then "\" unless folder ends with "\" or "/", then name when not null.
std::wstring JoinPath(const std::wstring& folder, const wchar_t* name);

// Copies source to destination. false when failIfExists is set and the
// destination exists, when the source is missing or cannot be read whole, or when
// the destination cannot be written; GetLastError tells why. The copy is written
// to a temporary file next to the destination and renamed, so a failure never
// leaves a cut-off destination.
bool CopyFileByChunks(const std::wstring& destination, const std::wstring& source, bool failIfExists);

// Copies, then deletes the source. A failed copy is logged
// ("moveFile 文件移动失败, 错误码<n>") and the source is kept; a failed delete is
// logged ("moveFile 文件删除失败, 错误码<n>"). true when the file was moved; a file
// moved onto a name that reaches it already is left as it is.
bool MoveFileByCopy(const std::wstring& destination, const std::wstring& source);

// The most read of one plug-in file: a channel is one small JSON object.
constexpr std::uint64_t MAX_PLUGIN_FILE_BYTES = 1024 * 1024;

// Reads a file that comes from outside the program whole (a regular file only,
// never blocking, at most limit bytes). A refusal is logged as
// "<what> not read (<reason>): <path>"; false then, with out empty.
bool ReadOutsideFile(const std::wstring& path, std::uint64_t limit, const wchar_t* what, std::string& out);
