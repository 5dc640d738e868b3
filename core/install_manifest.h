#pragma once
// The list of what an install put into the program folder, kept in it as
// install.manifest: the uninstaller removes exactly these and nothing else.
// One entry a line, UTF-8, relative to the program folder with "/" between the
// names; a folder ends in "/", and "./" stands for the program folder itself.
#include <string>
#include <vector>

constexpr wchar_t kInstallManifestName[] = L"install.manifest";

// Whether entry has the one form the installer writes: "./", or names joined by
// "/" (a folder ending in "/") with no empty, "." or ".." name, no "\", no ":"
// and no control character. The folder is the user's to write in, so a line of
// any other form is no entry.
bool IsPlainManifestEntry(const std::wstring& entry);
// The entries of the manifest in programFolder. false when there is none or it is
// not a whole list as the installer writes it: a regular file of a list's size,
// every line ended by "\n", none longer than a path can be. Lines that are no
// plain entry are left out.
bool ReadInstallManifest(const std::wstring& programFolder, std::vector<std::wstring>& entries);
// Everything below folder in the manifest's form, sorted, each folder before what
// it holds; a linked folder is listed, not entered.
std::vector<std::wstring> ListFolderEntries(const std::wstring& folder);
// Writes the manifest whole by replacing it, so that a reader finds the old or the
// new list and never a part of one.
bool WriteInstallManifest(const std::wstring& programFolder, const std::vector<std::wstring>& entries);
