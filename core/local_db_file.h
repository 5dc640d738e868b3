// What the file of a local database holds before it is opened for the run, and
// the move that keeps a file SQLite cannot read out of the way.
#pragma once

#include <string>

enum class DbFileState {
    Missing,     // nothing at the path
    Empty,       // a file of no bytes, with no journal beside it: holds nothing
    Readable,    // SQLite reads it whole as a database
    Unreadable,  // SQLite reads it as no database, or as a damaged one
    Unknown,     // could not be told: held by another program, no access, a folder
};

struct DbFileCheck {
    DbFileState state = DbFileState::Unknown;
    std::wstring reason;  // for the log: what SQLite or the file system said
};

// Checks the database at path (the program's own path form) without changing
// what it holds; a lock held elsewhere is waited for only as long as the
// calling thread may wait.
DbFileCheck CheckDatabaseFile(const std::wstring& path);

// Moves the file at path, and the journal files beside it, to the same name
// with ".damaged-" and the local time (YYYYMMDD-HHMMSS) appended, so that a
// journal is never played onto the file put in its place. Returns the new name
// of the database file, or empty when it could not be moved (nothing moved).
std::wstring SetDatabaseFileAside(const std::wstring& path);
