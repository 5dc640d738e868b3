// One text file of the settings family, read or written whole, optionally under
// the two-byte XOR scramble of the .zq files. The text in the file is narrow, in
// the C run time's code page (936).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/file_read.h"

// XORs byte i with key byte i mod 2; applying it twice gives the bytes back.
void ScrambleBuffer(unsigned char* data, size_t length);

// Splits at "\n"; drops every character below U+0020 except TAB (so "\r" never
// reaches a line). The last line is always added, even when empty; an empty text
// gives no lines.
std::vector<std::wstring> SplitLines(const std::wstring& text);

// Replaces the file at path by bytes (in the file's code page; scrambled first
// when asked). They are written to a temporary file beside it, which is then
// moved over it, so a write that fails or is cut short leaves the old file as it
// was; the new file keeps the old one's permission bits (and its owner and group
// where the process may set them). A path that is a link is written at the file
// it leads to (the temporary file beside that one), so the link stays a link,
// when that is a regular file of the user's, or is not there yet in a folder of
// the user's; a link to anything else is not written through and the write fails
// (logged). false when anything failed ("File open error" is logged when the
// temporary file cannot be made).
bool ReplaceFileBytes(const std::wstring& path, const std::string& bytes, bool scrambled);

// The file path leads to when it is a link (a chain of links followed), also
// when that file is not there yet; path itself otherwise. Only the last name is
// followed: a linked folder holds its files where the path names them.
std::wstring LinkedFile(const std::wstring& path);
// Whether path's last name is a link.
bool IsLink(const std::wstring& path);
// Where a write to path may go: path itself when it is no link; through a link,
// the file it leads to when that is a regular file of the user's or is not there
// yet in a folder of the user's; empty for a link to anything else (a folder, a
// device, a pipe, another user's file).
std::wstring LinkedOwnFile(const std::wstring& path);

class CTextFile {
public:
    static constexpr const wchar_t* kReadMode = L"rb";    // read; a missing file reads as empty
    static constexpr const wchar_t* kWriteMode = L"wb+";  // write from scratch
    // The most a text file may hold to be read: the largest settings file in use
    // is a few dozen kilobytes.
    static constexpr std::uint64_t kMaxBytes = 8u << 20;

    enum class ReadStatus {
        Ok,           // text read (and converted)
        Empty,        // the file is missing, empty or holds only leading blanks
        ReadError,    // the file could not be read whole
        DecodeError,  // the bytes are not valid text in the code page
        Closed,       // the file could not be opened
        Refused,      // not a regular file, or larger than kMaxBytes: never read
    };

    // Opens path with mode. The read mode takes the whole file at once through the
    // bounded reader of outside files (a named pipe is never waited for); other
    // modes open it with _wfopen_s, and their reads go through that reader, too.
    // A failure logs "File open error" and leaves the object closed, except a file
    // that is missing (in an existing folder) opened for reading: that reads as an
    // empty file and logs nothing. A file refused by the reader is logged with
    // the reason and stays closed (see Refused()).
    CTextFile(const wchar_t* path, const wchar_t* mode, bool scrambled);
    ~CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    bool IsOpen() const { return stream_ != nullptr || held_; }
    // The open failed only because the file does not exist (its folder does).
    bool IsMissing() const { return missing_; }
    // The file is there but was refused: not a regular file, or too large.
    bool Refused() const { return refused_; }

    // The lines of the whole file (see SplitLines); empty when closed, empty or
    // not valid text.
    std::vector<std::wstring> ReadLines();
    // The whole file converted to wide text, leading bytes below 0x21 and a UTF-8
    // byte-order mark skipped. A NUL byte further on is read like any other
    // control byte (the line splitter drops it), so nothing after it is lost.
    ReadStatus ReadText(std::wstring& out);
    // The whole file, unscrambled, with the same start skipped. out is unchanged
    // unless the result is true.
    bool ReadAll(std::string& out);

    // Converts text and appends it. false when closed, when text is empty, when a
    // character cannot be converted (nothing is written) or when the write fails.
    bool WriteText(const std::wstring& text);
    // Appends the bytes of a NUL-terminated text, scrambling the caller's buffer in
    // place first when the file is scrambled. false when closed, null, or the seek
    // or write fails.
    bool Append(char* text);
    // The same for bytes that are already in the file's code page (not changed).
    bool AppendBytes(const std::string& bytes);
    // Flushes and closes; false when buffered bytes could not be written.
    bool Close();

private:
    ReadStatus ReadRaw(std::string& out);
    // Reads the file at path_ through the bounded reader into bytes; logs a refusal.
    win::FileReadStatus ReadBounded(std::string& bytes);

    FILE* stream_ = nullptr;
    std::wstring path_;
    bool scrambled_;
    bool missing_ = false;
    bool refused_ = false;
    // Read mode: the file's bytes, taken whole when it was opened.
    bool held_ = false;
    std::string bytes_;
};
