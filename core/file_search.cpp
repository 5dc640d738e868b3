/*
 * Walks folder trees one level at a time: listing the entries of a level fills the list for the
 * next, until a level is empty, the depth is used up or the caller stops it. The file search reads
 * folders through ListMatches, or a lister in its place, and relies on the folder identities
 * recorded there to enter no folder twice. The folder search calls ForEachMatch directly and skips
 * links instead.
 */
#include "core/file_search.h"

#include <functional>
#include <list>
#include <set>
#include <utility>

#include "platform/win32/file_identity.h"
#include "platform/win32/files.h"

namespace {

constexpr int kMaxFileLevels = 10;

bool IsDots(const wchar_t* name) { return std::wstring(name) == L"." || std::wstring(name) == L".."; }

// The pattern to search for an entry, and the folder its matches are in.
void PatternOf(const std::wstring& entry, std::wstring& pattern, std::wstring& folder) {
    // "C:\a" gives folder "C:\a" and pattern "C:\a\*"; "C:\a\*.txt" gives folder "C:\a" and stays
    // the pattern itself. A bare "*.txt" has an empty folder, for which Child returns the name
    // alone.
    if (entry.find(L'*') == std::wstring::npos) {
        folder = entry;
        pattern = entry;
        if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
        pattern += L'*';
    } else {
        size_t slash = entry.find_last_of(L'\\');
        folder = slash == std::wstring::npos ? std::wstring() : entry.substr(0, slash);
        pattern = entry;
    }
}

std::wstring Child(const std::wstring& folder, const wchar_t* name) {
    if (folder.empty()) return name;
    std::wstring p = folder;
    if (p.empty() || p.back() != L'\\') p += L'\\';
    return p + name;
}

using MatchVisit = std::function<bool(const std::wstring&, const wchar_t*, unsigned)>;

// Calls visit(path, name, attributes) for each match of an entry; visit returns
// false to stop.
bool ForEachMatch(const std::wstring& entry, const MatchVisit& visit) {
    std::wstring pattern, folder;
    PatternOf(entry, pattern, folder);
    win::_wfinddata64i32_t fd;
    intptr_t h = win::_wfindfirst64i32(pattern.c_str(), &fd);
    // Nothing found or an unreadable folder is no request to stop, hence true.
    if (h == -1) return true;
    bool go = true;
    do {
        // The next find overwrites fd, so visit must copy the name if it keeps it.
        go = visit(Child(folder, fd.name), fd.name, fd.attrib);
    } while (go && win::_wfindnext64i32(h, &fd) == 0);
    win::_findclose(h);
    return go;
}

// Which folder a folder match is, so that a walk can tell where it leads.
void Identify(FolderMatch& match) {
    // When this fails, identified stays false and SearchFiles does not enter the folder.
    match.identified = win::GetFileIdentity(match.path.c_str(), &match.identity);
    if (match.attrib & win::FILE_ATTRIBUTE_REPARSE_POINT) match.target = win::GetResolvedPath(match.path.c_str());
}

// Whether a folder link leads into one of the folders a walk may enter.
bool LeadsWithin(const std::wstring& target, const std::vector<std::wstring>& folders) {
    // A link that could not be resolved has an empty target and counts as leading outside.
    if (target.empty()) return false;
    for (const std::wstring& folder : folders)
        if (win::IsPathWithin(target, folder)) return true;
    return false;
}

std::wstring LastComponent(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

FolderMatches ListMatches(const std::wstring& entry) {
    FolderMatches matches;
    ForEachMatch(entry, [&](const std::wstring& path, const wchar_t* name, unsigned attrib) {
        FolderMatch match;
        match.path = path;
        match.name = name;
        match.attrib = attrib;
        // "." and ".." stay unidentified; looking them up would be wasted, as SearchFiles skips
        // them by name.
        if ((attrib & win::_A_SUBDIR) && !IsDots(name)) Identify(match);
        matches.push_back(std::move(match));
        return true;
    });
    return matches;
}

std::wstring FolderOfEntry(const std::wstring& entry) {
    std::wstring pattern, folder;
    PatternOf(entry, pattern, folder);
    return folder;
}

std::vector<std::wstring>& SearchFiles(FileScoreCallback score, void* context, std::vector<std::wstring>& out,
                                       const std::vector<std::wstring>& roots, size_t limit,
                                       const std::function<bool()>& stop, const FolderLister& lister) {
    // roots is read after this, so it must not be the same vector as out.
    out.clear();
    // Kept in ascending order of score; scoredNames must change with it at each insert and
    // removal.
    std::list<std::pair<std::wstring, float>> scored;
    std::set<std::wstring> scoredNames;  // names held by scored, one path each
    // Where links may lead (the roots' folders, resolved), and the folders entered.
    std::vector<std::wstring> within;
    std::set<win::FileIdentity> entered;
    std::vector<std::wstring> level;
    for (const std::wstring& root : roots) {
        const std::wstring folder = FolderOfEntry(root);
        const std::wstring resolved = win::GetResolvedPath(folder.c_str());
        // Recorded before the duplicate check below, so a root with a pattern, or one that is
        // skipped, still counts as a place links may lead to.
        if (!resolved.empty()) within.push_back(resolved);
        // A root with a pattern lists only part of its folder: it leaves the folder to others.
        win::FileIdentity identity;
        // The pattern test comes first so that such a root never marks its folder as entered. A
        // folder whose identity cannot be read is still searched.
        if (root.find(L'*') == std::wstring::npos && win::GetFileIdentity(folder.c_str(), &identity) &&
            !entered.insert(identity).second)
            continue;
        level.push_back(root);
    }
    bool stopped = false;
    // Roots are depth 1. Folders met at depth 10 still go into next, but the loop ends before they
    // are listed.
    for (int depth = 1; depth <= kMaxFileLevels && !level.empty() && !stopped; ++depth) {
        std::vector<std::wstring> next;
        for (const std::wstring& entry : level) {
            if (stop && stop()) {
                stopped = true;
                break;
            }
            // The shared pointer keeps the listing alive during the loop, even if the lister drops
            // its own copy meanwhile.
            const std::shared_ptr<const FolderMatches> matches =
                lister ? lister(entry) : std::make_shared<const FolderMatches>(ListMatches(entry));
            if (!matches) continue;
            for (const FolderMatch& match : *matches) {
                const std::wstring& path = match.path;
                if (match.attrib & win::_A_SUBDIR) {
                    // Without an identity a repeat visit could not be noticed, so the folder is
                    // left out.
                    if (IsDots(match.name.c_str()) || !match.identified) continue;
                    if ((match.attrib & win::FILE_ATTRIBUTE_REPARSE_POINT) && !LeadsWithin(match.target, within))
                        continue;
                    // Going level by level, a folder reachable in several ways is entered by the
                    // first path met, which is one of the shallowest.
                    if (entered.insert(match.identity).second) next.push_back(path);
                    continue;
                }
                if (!score) {
                    // Checked before adding, so the walk stops at the first file beyond the limit.
                    if (limit && out.size() >= limit) {
                        stopped = true;
                        break;
                    }
                    out.push_back(path);
                    continue;
                }
                float s = score(match.name, entry, context);
                if (s >= FILE_SCORE_REJECT) continue;
                // The path found first keeps the name, even if a later one would score lower.
                if (scoredNames.count(match.name)) continue;  // one file per name
                // Stops at the first score not below s, so a tie goes in front: a new 3 in 1, 3, 3
                // lands right after the 1.
                auto it = scored.begin();
                while (it != scored.end() && it->second < s) ++it;
                scored.insert(it, {path, s});
                scoredNames.insert(match.name);
                // With limit 2 and scores 1 and 3 held, a new 2 makes 1, 2, 3 and the 3 falls out;
                // a new 5 would fall out itself.
                if (limit && scored.size() > limit) {
                    // Must run before pop_back, which destroys the path it reads. Freeing the name
                    // lets another file of that name compete later.
                    scoredNames.erase(LastComponent(scored.back().first));
                    scored.pop_back();
                }
            }
            if (stopped) break;
        }
        level.swap(next);
    }
    // Adds nothing when there is no callback: scored is empty then and out was filled during the
    // walk.
    for (const auto& [p, v] : scored) out.push_back(p);
    return out;
}

std::vector<std::wstring>& ListFiles(std::vector<std::wstring>& out, const std::wstring& root) {
    return SearchFiles(nullptr, nullptr, out, {root}, 0);
}

std::vector<std::wstring>& FindFoldersByNameUnder(const std::wstring& root, std::vector<std::wstring>& out,
                                                  const wchar_t* const* names, size_t count, int depth,
                                                  bool partial, const std::function<bool()>& stop) {
    std::vector<std::wstring> level{root};
    for (int d = 1; d <= depth && !level.empty(); ++d) {
        std::vector<std::wstring> next;
        for (const std::wstring& entry : level) {
            if (stop && stop()) return out;
            ForEachMatch(entry, [&](const std::wstring& path, const wchar_t* name, unsigned attrib) {
                if (!(attrib & win::_A_SUBDIR) || (attrib & win::FILE_ATTRIBUTE_REPARSE_POINT) || IsDots(name))
                    return true;
                // Queued before the names are compared, so the walk also goes below folders that
                // do not match.
                next.push_back(path);
                if (!names || count == 0) {
                    out.push_back(path);
                    return true;
                }
                std::wstring n(name);
                for (size_t i = 0; i < count; ++i) {
                    if (!names[i]) continue;
                    bool hit = partial ? n.find(names[i]) != std::wstring::npos : n == names[i];
                    // No break after a hit: with partial, "cab" tested against "ab" and "b" is
                    // added twice.
                    if (hit) out.push_back(path);
                }
                return true;
            });
        }
        level.swap(next);
    }
    return out;
}

std::vector<std::wstring>& FindFoldersByName(std::vector<std::wstring>& out, const std::vector<std::wstring>& roots,
                                             const wchar_t* const* names, size_t count, bool partial) {
    // The calls share out but not what they visited, so a folder below two overlapping roots can
    // be added twice.
    for (const std::wstring& root : roots) FindFoldersByNameUnder(root, out, names, count, 3, partial);
    return out;
}
