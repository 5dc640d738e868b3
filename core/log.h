// The program's log: one plain-text file, lines only ever appended.
//
// A line is "YYYY-mm-dd HH:MM:SS" (local time), a level tag (" [DEBUG] " (the
// installer's log, whose threshold is 0), " [INFO ] ",
// " [WARN ] ", " [ERROR] "), the message in the C run time's code page (936; a
// character it cannot hold is written "?") and "\r\n". A line is written when
// the threshold is at most its level. Until a path is set every line is dropped,
// unless the program asked to keep them (KeepLogLinesUntilOpen); the file is
// opened by the first line after that (and retried at each line while it cannot
// be opened). Lines of different threads never mix.
#pragma once

#include <cstddef>
#include <string>

constexpr int LOG_LEVEL_DEBUG = 0;
constexpr int LOG_LEVEL_INFO = 1;
constexpr int LOG_LEVEL_WARN = 2;
constexpr int LOG_LEVEL_ERROR = 3;

// Longest message written, in characters; longer ones are cut to it.
constexpr size_t LOG_MAX_MESSAGE_CHARS = 8192;

void LogDebug(const wchar_t* message);
void LogInfo(const wchar_t* message);
void LogWarn(const wchar_t* message);
void LogError(const wchar_t* message);

// Sets the log file (a Windows path). A different path closes the open stream.
void SetLogPath(const std::wstring& path);
std::wstring GetLogPath();
void SetLogThreshold(int threshold);
int GetLogThreshold();

// From now until the log first opens, lines that cannot be written yet are kept
// (the first thousand) and written, with their own times, ahead of the first
// line the open log takes. A program that loads its settings and plug-ins
// before it names its log calls it first, so that what those say is not lost.
void KeepLogLinesUntilOpen();

// true when the log stream is open, opening it first when it is not.
bool OpenLogFile();
// Closes the stream (the next line opens it again).
void CloseLogFile();

// Writes the current local time as "%Y-%m-%d %H:%M:%S" into buffer; when the time
// cannot be computed or does not fit, buffer is left as it was.
void FormatLocalTime(char* buffer, size_t size);

// text with every control character (line breaks, tabs, C1 codes, the Unicode
// line and paragraph separators) written as an escape ("\n", "\r", "\t",
// "\x1B", "\u2028"), so text from outside never starts a line of its own.
std::wstring EscapeLogText(const std::wstring& text);

// The whole line for a level (0 to 3) and message, as it goes to the file.
std::string FormatLogLine(int level, const wchar_t* message);
