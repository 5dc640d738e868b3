// Breadth-first searches of folders (at most 10 levels for files, a given depth
// for folders), on Windows paths with "\" and "*" patterns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/file_identity.h"

// Scores a found file: its name, the searched entry (a folder, or a folder with a
// pattern, as held in the level's list) and the caller's context. 9999 or more
// rejects the file; lower scores come first.
using FileScoreCallback = float (*)(const std::wstring& name, const std::wstring& entry, void* context);

constexpr float FILE_SCORE_REJECT = 9999.0f;

// One match of a searched entry: its full path, its name and its CRT attributes;
// for a folder also which folder it is (a link's target: its identity and its
// resolved path), so that no walk enters one folder twice or leaves its roots.
struct FolderMatch {
    std::wstring path;
    std::wstring name;
    unsigned attrib = 0;
    bool identified = false;  // identity holds (a folder that could be reached)
    win::FileIdentity identity;
    std::wstring target;  // of a link to a folder: where it leads, resolved
};
using FolderMatches = std::vector<FolderMatch>;

// The matches of a searched entry (a folder, or a folder with a pattern), in the
// order the system lists them, "." and ".." included.
FolderMatches ListMatches(const std::wstring& entry);
// The folder whose entries a searched entry lists (the entry without its pattern).
std::wstring FolderOfEntry(const std::wstring& entry);

// Gives the matches of a searched entry, such as from listings kept between
// searches; an empty function reads the folders each time.
using FolderLister = std::function<std::shared_ptr<const FolderMatches>(const std::wstring& entry)>;

// Files under roots, level by level (files directly in a root are level 1). An
// entry without "*" is searched as entry\*; an entry with one as it is. Each
// folder is entered once however many ways lead to it (links, a root below
// another), and a link to a folder is followed only when the folder lies within
// one of the roots: a link to the home folder on the desktop neither loops nor
// brings the whole home folder into the search. Without a
// callback the files are listed in the order found, stopping at limit (0: none);
// with one, the best limit files by score, one per file name, ties in favour of
// the later file. out is replaced and returned. A stop that answers true ends
// the walk early (checked once per folder), with what was found so far.
std::vector<std::wstring>& SearchFiles(FileScoreCallback score, void* context, std::vector<std::wstring>& out,
                                       const std::vector<std::wstring>& roots, size_t limit,
                                       const std::function<bool()>& stop = {}, const FolderLister& lister = {});

// Every file under root up to level 10.
std::vector<std::wstring>& ListFiles(std::vector<std::wstring>& out, const std::wstring& root);

// Folders (not reparse points) 1 to depth levels below root, appended to out: all
// of them when count is 0, else those whose name equals (partial: contains) one of
// names, once per matching name; names compare with case.
// A stop that answers true ends the walk early (checked once per folder).
std::vector<std::wstring>& FindFoldersByNameUnder(const std::wstring& root, std::vector<std::wstring>& out,
                                                  const wchar_t* const* names, size_t count, int depth,
                                                  bool partial, const std::function<bool()>& stop = {});

// FindFoldersByNameUnder with depth 3 for each root in turn.
std::vector<std::wstring>& FindFoldersByName(std::vector<std::wstring>& out, const std::vector<std::wstring>& roots,
                                             const wchar_t* const* names, size_t count, bool partial);
