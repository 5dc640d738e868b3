/*
 * Finds what a path leads to on the Linux side, as a device and inode pair or a resolved name, and
 * compares resolved names by prefix.
 */
#include "platform/win32/file_identity.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/win32/paths.h"

namespace win {

bool GetFileIdentity(LPCWSTR path, FileIdentity* identity) {
    if (!path || !identity) return false;
    const std::string mapped = ToLinuxPath(path);
    struct stat st;
    if (mapped.empty() || stat(mapped.c_str(), &st) != 0) return false;
    identity->device = static_cast<std::uint64_t>(st.st_dev);
    identity->inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

std::wstring GetResolvedPath(LPCWSTR path) {
    if (!path) return std::wstring();
    const std::string mapped = ToLinuxPath(path);
    if (mapped.empty()) return std::wstring();
    // Given a null buffer, realpath allocates the result, which has to be freed here.
    char* real = realpath(mapped.c_str(), nullptr);
    if (!real) return std::wstring();
    const std::wstring resolved = ToWindowsPath(real);
    std::free(real);
    return resolved;
}

bool IsPathWithin(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) return true;
    const wchar_t last = folder.back();
    // A common prefix is not enough: "C:\ab" starts with "C:\a", but the next character is no
    // separator. A folder such as "C:\" already ends in one.
    return last == L'\\' || last == L'/' || path[folder.size()] == L'\\' || path[folder.size()] == L'/';
}

}  // namespace win
