/*
 * Lists a folder tree as relative entries, writes such a list to the manifest and reads it back.
 * ListFolderEntries yields the form that WriteInstallManifest stores one to a line.
 * ReadInstallManifest rejects the whole list when the file or its line structure is wrong, but
 * merely skips a line that fails IsPlainManifestEntry.
 */
#include "core/install_manifest.h"

#include <algorithm>

#include "core/file_replace.h"
#include "core/file_utils.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/paths.h"

namespace {

// Far above the list of any install (a few hundred entries).
constexpr std::uint64_t kMaxInstallManifestBytes = 16u << 20;
// The longest path the system takes, in bytes.
constexpr size_t kMaxInstallManifestLine = 4096;

}  // namespace

bool IsPlainManifestEntry(const std::wstring& entry) {
    if (entry == L"./") return true;
    if (entry.empty() || entry.size() > kMaxInstallManifestLine) return false;
    for (wchar_t c : entry)
        if (c < 0x20 || c == 0x7F || c == L'\\' || c == L':') return false;
    // A folder's trailing "/" ends its last name.
    const size_t end = entry.back() == L'/' ? entry.size() - 1 : entry.size();
    // The bound includes end so that a last empty name is still seen. For "a/b/" end is 3 and the
    // names are "a" and "b"; for "a//" end is 2, and the pass starting at 2 finds an empty name. A
    // leading "/" fails on the first pass.
    for (size_t start = 0; start <= end;) {
        size_t stop = entry.find(L'/', start);
        if (stop == std::wstring::npos || stop > end) stop = end;
        const std::wstring name = entry.substr(start, stop - start);
        if (name.empty() || name == L"." || name == L"..") return false;
        start = stop + 1;
    }
    return true;
}

bool ReadInstallManifest(const std::wstring& programFolder, std::vector<std::wstring>& entries) {
    entries.clear();
    // The folder is the user's to write in: what stands at the name is read only
    // when it is a regular file of a list's size.
    std::string text;
    if (win::ReadRegularFile(JoinPath(programFolder, kInstallManifestName).c_str(), kMaxInstallManifestBytes, text) !=
        win::FileReadStatus::Ok)
        return false;
    // The writer ends every line, so a list cut short ends without one.
    if (!text.empty() && text.back() != '\n') return false;
    std::vector<std::wstring> read;
    for (size_t start = 0; start < text.size();) {
        // A newline is found each time, because the text is known to end with one.
        const size_t end = text.find('\n', start);
        if (end - start > kMaxInstallManifestLine) return false;
        std::string line = text.substr(start, end - start);
        // Without this, a line ended by "\r\n" would keep a control character and be dropped as no
        // plain entry.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::wstring entry = win::PathFromUtf8(line);
        if (!entry.empty() && IsPlainManifestEntry(entry)) read.push_back(entry);
        start = end + 1;
    }
    entries = std::move(read);
    return true;
}

namespace {

void ListBelow(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
    win::WIN32_FIND_DATAW found{};
    win::HANDLE find = win::FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
    if (find == win::INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folderEntry = (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (found.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        // A linked folder gets no "/", which keeps the loop below from descending into it and from
        // circling through a link to a parent.
        names.push_back(folderEntry ? name + L"/" : name);
    } while (win::FindNextFileW(find, &found));
    // Closed before the recursion, so only one search handle is open at a time however deep the
    // tree goes.
    win::FindClose(find);
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        // The parent goes in before its contents: a file "a" and a folder "b" holding "c" give
        // "a", "b/", "b/c".
        out.push_back(prefix + name);
        if (name.back() == L'/') ListBelow(JoinPath(folder, name.substr(0, name.size() - 1).c_str()), prefix + name, out);
    }
}

}  // namespace

std::vector<std::wstring> ListFolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> entries;
    ListBelow(folder, L"", entries);
    return entries;
}

bool WriteInstallManifest(const std::wstring& programFolder, const std::vector<std::wstring>& entries) {
    std::string text;
    // An empty list gives an empty file, which ReadInstallManifest accepts as a list without
    // entries.
    for (const std::wstring& entry : entries) text += win::PathToUtf8(entry) + "\n";
    return ReplaceFileWithBytes(JoinPath(programFolder, kInstallManifestName), 0644, text.data(), text.size());
}
