#pragma once
// Unpacking the payload: the program archive into the install folder, the
// per-user archive into the application-data folder (only for a user without a
// database), and the default settings into both.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "installer/install_context.h"
#include "platform/win32/types.h"

// Results of the archive steps.
constexpr int UNZIP_OK = 0;
constexpr int UNZIP_NOT_STARTED = -1;
constexpr int UNZIP_CANNOT_CREATE = 0x200;
constexpr int UNZIP_WRITE_FAILED = 0x400;
constexpr int UNZIP_CORRUPT = 0x700;
constexpr int UNZIP_UNSAFE_ENTRY = 0x10000;
constexpr int UNZIP_LINKED_FOLDER = 0x20000;

// What one unpacking made below its target folder, for the install manifest:
// every file written and every folder made, relative to the target ("\"
// between the names, folders with a trailing "\"). With a record, a folder below
// the target that is a link is refused instead of written into.
struct UnpackRecord {
    std::vector<std::wstring> created;
    // Every entry of the archive, in the same form.
    std::vector<std::wstring> entries;
    // The log line of a refused link (shown on the finish bar), empty when none.
    std::wstring refusal;
    // Why the first file or folder could not be made or written (GetLastError),
    // 0 when none failed.
    win::DWORD error = 0;
};

// Retries of an extracted file that did not appear.
constexpr int kUnzipRetries = 10;

// Every "/" becomes "\".
void SlashesToBackslashes(std::wstring& text);
// Whether path is rooted: "X:\...", "\..." (the current drive) or an absolute
// Linux path; a relative path or "X:name" is not.
bool IsRootedFolder(const std::wstring& path);
// true when path exists or its folders were made; false for a path that is not
// rooted (IsRootedFolder).
bool EnsureDirectory(const std::wstring& path);
// Whether an entry name stays inside its target folder: no "..", no rooted path,
// no drive.
bool IsSafeEntryName(const std::wstring& name);
// Unpacks a ZIP archive held in memory below folder (an absolute path). Nothing
// depends on the current directory. Every file is written beside its place and
// renamed over it (a running program or a link in the way is replaced, never
// written through), with no more than the entry's mode less the umask; entries
// that are links or devices are refused. UNZIP_OK after a complete run.
int UnzipResourceToFolder(const void* bytes, const std::wstring& folder, size_t size, UnpackRecord* record = nullptr);

// The longest install folder (characters, in the form the programs see it) below
// which every file of the program archive, and every path kelo builds from its
// own, stays shorter than MAX_PATH.
size_t LongestProgramFolder();
// Whether installFolder is no longer than that.
bool ProgramPathsFit(const std::wstring& installFolder);
// The same limit counted in the characters of typed, the text installFolder
// was written as (the programs' form may be longer: "C:" and the home).
size_t LongestTypedFolder(const std::wstring& installFolder, const std::wstring& typed);

// The unpacking thread's work: every archive and file; the context's state and
// failure text tell how it ended.
unsigned InstallThreadProc(InstallContext* context);

// Tests: how an extracted file is found (by default: it exists).
void SetExtractedFileCheck(std::function<bool(const std::wstring& path)> check);
// Tests where no small file system can be mounted: the answer of the system to
// each write of an extracted file (0: it is written; otherwise the write fails
// with that error). By default every write goes to the system.
void SetExtractedWriteCheck(std::function<win::DWORD(const std::wstring& path)> check);
