// A key=value text file (".zq"), optionally scrambled; every settings file uses it.
//
// Format: lines split at "\n" (control characters other than TAB dropped); an
// entry is a key, "=" and a value; a line without "=" continues the value before
// it (unless it is empty or starts with "#"); a line with "=" whose first double
// quote stands before its "=" also continues the value (JSON holding URLs); the
// first value of a key counts. The writer puts the entries in key order, each as
// key "=" value "\r\n".
#pragma once

#include <map>
#include <string>
#include <vector>

// Orders keys by their UTF-16 code units, as the files have always been ordered.
struct Utf16KeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class CKeyValueFile {
public:
    using EntryMap = std::map<std::wstring, std::wstring, Utf16KeyLess>;

    // No entries, empty path, scrambled.
    CKeyValueFile();
    // Sets the scramble flag, then Load(path).
    CKeyValueFile(const std::wstring& path, bool scrambled);

    // Adds the file's entries to those held (a key already held keeps its value).
    // The path member becomes path when the file could be opened (a missing file in
    // an existing folder counts, with no entries); otherwise "File open error" is
    // logged and nothing changes. A file that cannot be read or decoded gives no
    // entries, is logged, and is protected: Save refuses to write over it until it
    // has been loaded successfully again. So is one that is no regular file or is
    // larger than a text file may be (never read). Returns whether entries could
    // be read.
    bool Load(const std::wstring& path);

    bool Has(const std::wstring& key) const;
    // A copy of the value; empty when the key is absent.
    std::wstring Get(const std::wstring& key) const;
    // Adds the entry when key and value are non-empty and the key is absent.
    void Insert(const std::wstring& key, const std::wstring& value);
    // Removes the key, then Insert: an empty value removes the key. Returns true.
    bool Set(const std::wstring& key, const std::wstring& value);

    // Writes all entries to path (the path member is not changed). An entry that
    // would not read back as written, or that the code page cannot hold, is left
    // out (logged once per file and key), the line the file held for its key is
    // kept, and the others are written. The file is replaced through a temporary
    // file, so a failed write leaves the old content. Returns success.
    bool Save(const std::wstring& path) const;

    // The last Load found the file but could not read it whole as text: its bytes
    // are not valid code page 936, or it is no regular file, or it is too large.
    bool Damaged() const { return damaged_; }

    std::wstring GetPath() const { return path_; }
    bool IsScrambled() const { return scrambled_; }
    const EntryMap& Entries() const { return entries_; }

    // Whether an entry written as key "=" value comes back as that key when read
    // (the value may lose line breaks, as JSON texts do). Save leaves others out:
    // a key with a double quote or a line break, one that starts with a blank
    // (the reader skips those at the start of the file, where such a key sorts),
    // or a value line that would start an entry of its own.
    static bool ReadsBack(const std::wstring& key, const std::wstring& value);

    // Applies the parse rules to lines, adding entries as Load does.
    void ParseLines(const std::vector<std::wstring>& lines);
    // The text Save writes (wide, before conversion).
    std::wstring BuildText() const;

private:
    EntryMap entries_;
    std::wstring path_;
    bool scrambled_ = true;
    bool damaged_ = false;
};

// Moves a settings file that could not be read (see Damaged) out of the way, to its name
// with ".damaged" (and a number when that is taken) added, so its bytes are kept
// for the user while a good file takes its place; logged. Saves to path are then
// allowed again. A link to a regular file of the user's stays, and that file is
// moved (and made again through the link); a link to anything else is itself
// moved, and what it leads to stays untouched. Returns the new name, or empty
// when nothing could be moved.
std::wstring KeepDamagedFileAside(const std::wstring& path);
