// A named mutex as two lock files in a folder: <base>.lock, which every holder
// keeps locked shared, and <base>.guard, locked while a process asks whether the
// name is held and takes it, so that asking and taking are one step for every
// process (a lock changed from exclusive to shared is briefly free).
#pragma once

#include <string>

namespace win {

// The files' common path below folder for that name (".lock" and ".guard" follow).
std::string MutexFilesBase(const std::string& folder, const std::wstring& name);

// Asks, under the guard, whether a process holds the name. With kept, this
// process then holds it too: the lock file's descriptor comes back in *kept
// (closing it releases the hold); without, nothing stays held. False when a file
// cannot be opened: its path in failedPath (when given), errno tells why.
bool QueryMutexFiles(const std::string& base, bool* held, int* kept, std::string* failedPath);

// Whether a process holds the named mutex in this session's folder, asked without
// taking it. False also when the session's folder cannot be used (the holder's
// lock files may then lie elsewhere).
bool NamedMutexHeldInSession(const std::wstring& name);

}  // namespace win
