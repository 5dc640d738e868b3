#pragma once
// Scoring of found file names for the local program and file search: lower is
// better, FILE_SCORE_REJECT (9999) or more leaves the file out.

#include <string>
#include <vector>

// What the search knows of one desktop entry (".desktop").
struct DesktopEntryFacts {
    // Menus show it, it is not hidden by an entry of the same id, and its program
    // (TryExec) is installed.
    bool listed = false;
    // The desktop starts it without asking; an entry that is not trusted is
    // shown by its file name and matched by nothing it claims.
    bool trusted = false;
    std::wstring shown;               // the name shown: the localised Name (trusted entries)
    std::vector<std::wstring> names;  // the texts it is matched by besides its file name
};

// The facts of the desktop entry at path (a Windows path).
DesktopEntryFacts ReadDesktopEntryFacts(const std::wstring& path);

// Where a search keeps the facts of the entries it meets (one search's own map,
// or the facts kept between searches); safe to call from several threads.
class DesktopEntryFactsSource {
public:
    virtual ~DesktopEntryFactsSource() = default;
    virtual DesktopEntryFacts Facts(const std::wstring& path) = 0;
};

// What the score of one search needs besides the name and the folder.
struct FileScoreContext {
    std::wstring word;                          // the typed word, lower-cased
    const std::wstring* wanted = nullptr;       // the wanted-extension text (5-character slots)
    DesktopEntryFactsSource* entries = nullptr;  // null: entries are scored as plain files
};

// Appends extension to the wanted-extension text in whole 5-character slots
// (the extension, then blanks up to the next multiple of 5) unless the text
// already contains it anywhere.
void AddWantedExtension(std::wstring& wanted, const std::wstring& extension);

// The score of the file name found under folder for context (a FileScoreContext).
// A desktop entry is scored by the best of its file name and the names it is
// matched by; one that is not listed is rejected.
float ScoreFileName(const std::wstring& name, const std::wstring& folder, void* context);

// The score of a lower-cased file name alone (no desktop-entry lookup).
float ScoreLoweredName(const std::wstring& lowered, size_t folderLength, const FileScoreContext& context);

// The command line a desktop entry starts (empty when none).
std::wstring DesktopEntryCommand(const std::wstring& path);
