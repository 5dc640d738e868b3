#pragma once
// Scoring of found file names for the local program and file search: lower is
// better, FILE_SCORE_REJECT (9999) or more leaves the file out.

#include <map>
#include <string>

// What the score of one search needs besides the name and the folder.
struct FileScoreContext {
    std::wstring word;                        // the typed word, lower-cased
    const std::wstring* wanted = nullptr;     // the wanted-extension text (5-character slots)
    // Shown names of the desktop entries met by this search (file path -> name,
    // empty for an entry that no menu shows); filled while scoring.
    std::map<std::wstring, std::wstring>* entryNames = nullptr;
};

// Appends extension to the wanted-extension text in whole 5-character slots
// (the extension, then blanks up to the next multiple of 5) unless the text
// already contains it anywhere.
void AddWantedExtension(std::wstring& wanted, const std::wstring& extension);

// The score of the file name found under folder for context (a FileScoreContext).
// A desktop entry (".desktop") is scored by the name menus show for it, when that
// scores better than its file name; one that menus hide is rejected.
float ScoreFileName(const std::wstring& name, const std::wstring& folder, void* context);

// The score of a lower-cased file name alone (no desktop-entry lookup).
float ScoreLoweredName(const std::wstring& lowered, size_t folderLength, const FileScoreContext& context);

// The name a menu shows for the desktop entry at path (its "Name"), empty when
// the entry is not one a menu shows or cannot be read.
std::wstring DesktopEntryName(const std::wstring& path);
// The command line a desktop entry starts (empty when none).
std::wstring DesktopEntryCommand(const std::wstring& path);
