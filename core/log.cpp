/*
 * Appends time-stamped lines to one text file, opened only when needed and guarded by a single
 * lock. A logging call checks the threshold, builds its whole line with no lock held, then takes
 * the lock again to open the file if necessary, write and flush. A line that finds no open file is
 * dropped, or queued if queuing was asked for; the queue goes into the file on the first
 * successful open.
 */
#include "core/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <mutex>
#include <vector>

#include "core/string_utils.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"

namespace {

// One lock serialises the open, every write and every change of the settings, so
// two threads logging their first lines at once open the file once.
std::mutex g_logMutex;
std::wstring g_path;
FILE* g_stream = nullptr;
int g_threshold = 1;

// Lines kept while the log has not opened yet (KeepLogLinesUntilOpen); they go
// out, with their own times, ahead of the first line the open file takes.
constexpr size_t kMaxEarlyLines = 1000;
std::vector<std::string> g_early;
// Set by KeepLogLinesUntilOpen and cleared by the next successful open; from then on a line that
// cannot be written is dropped.
bool g_keepEarly = false;

// The caller must hold g_logMutex. This function must not lock it itself, since std::mutex is not
// recursive.
bool OpenLocked() {
    if (g_stream) return true;
    if (g_path.empty()) return false;
    FILE* f = nullptr;
    if (win::_wfopen_s(&f, g_path.c_str(), L"a+") != 0 || !f) return false;
    std::fseek(f, 0, SEEK_END);
    g_stream = f;
    if (g_keepEarly) {
        g_keepEarly = false;
        for (const std::string& line : g_early) std::fwrite(line.data(), 1, line.size(), g_stream);
        // Swapping with an empty temporary releases the queue's memory, which clear() would not
        // promise.
        std::vector<std::string>().swap(g_early);
        std::fflush(g_stream);
    }
    return true;
}

const char* Tag(int level) {
    switch (level) {
    case LOG_LEVEL_DEBUG: return " [DEBUG] ";
    case LOG_LEVEL_INFO: return " [INFO ] ";
    case LOG_LEVEL_WARN: return " [WARN ] ";
    default: return " [ERROR] ";
    }
}

void Write(int level, const wchar_t* message) {
    {
        std::lock_guard<std::mutex> g(g_logMutex);
        // With threshold 2 an INFO line (1) stops here and a WARN line (2) passes; threshold 4
        // silences even errors.
        if (g_threshold > level) return;
    }
    std::string line = FormatLogLine(level, message);
    std::lock_guard<std::mutex> g(g_logMutex);
    if (!OpenLocked()) {
        if (g_keepEarly && g_early.size() < kMaxEarlyLines) g_early.push_back(std::move(line));
        return;
    }
    std::fwrite(line.data(), 1, line.size(), g_stream);
    std::fflush(g_stream);
}

}  // namespace

void FormatLocalTime(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    win::__time64_t now = win::_time64(nullptr);
    std::tm tm{};
    if (win::_localtime64_s(&tm, &now) != 0) return;
    char tmp[64];
    size_t n = std::strftime(tmp, sizeof tmp, "%Y-%m-%d %H:%M:%S", &tm);
    // The format gives 19 characters, so size must be at least 20 to leave room for the NUL that n
    // + 1 copies along.
    if (n == 0 || n >= size) return;
    std::memcpy(buffer, tmp, n + 1);
}

std::wstring EscapeLogText(const std::wstring& text) {
    auto isControl = [](wchar_t c) {
        return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    };
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    std::wstring out;
    for (const wchar_t c : text) {
        if (!isControl(c)) {
            out.push_back(c);
        } else if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c == L'\t') {
            out += L"\\t";
        } else {
            wchar_t code[8];
            // Of the characters isControl picks, only U+2028 and U+2029 exceed 0xFF, so the
            // longest escape is six characters plus its NUL and fits in code.
            std::swprintf(code, 8, c > 0xFF ? L"\\u%04X" : L"\\x%02X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

std::string FormatLogLine(int level, const wchar_t* message) {
    // Zeroed because FormatLocalTime may leave it untouched; the line then begins with its tag.
    char stamp[32] = {};
    FormatLocalTime(stamp, sizeof stamp);
    std::wstring text;
    if (message) {
        size_t len = std::wcslen(message);
        // The cut comes before the escaping, so the written text can exceed the limit: 8192 line
        // breaks become 16384 characters.
        text.assign(message, len < LOG_MAX_MESSAGE_CHARS ? len : LOG_MAX_MESSAGE_CHARS);
    }
    text = EscapeLogText(text);
    std::string line = stamp;
    line += Tag(level);
    // A character the code page lacks (an emoji in a file name) becomes "?": the
    // rest of the line still says what happened.
    line += ConvertMarkingMissing(text);
    line += "\r\n";
    return line;
}

void LogDebug(const wchar_t* message) { Write(LOG_LEVEL_DEBUG, message); }
void LogInfo(const wchar_t* message) { Write(LOG_LEVEL_INFO, message); }
void LogWarn(const wchar_t* message) { Write(LOG_LEVEL_WARN, message); }
void LogError(const wchar_t* message) { Write(LOG_LEVEL_ERROR, message); }

void SetLogPath(const std::wstring& path) {
    std::lock_guard<std::mutex> g(g_logMutex);
    // Setting the same path again keeps the stream open. A new path only closes it; the next line
    // or OpenLogFile opens the new file.
    if (path == g_path) return;
    if (g_stream) {
        std::fclose(g_stream);
        g_stream = nullptr;
    }
    g_path = path;
}

std::wstring GetLogPath() {
    std::lock_guard<std::mutex> g(g_logMutex);
    return g_path;
}

void SetLogThreshold(int threshold) {
    std::lock_guard<std::mutex> g(g_logMutex);
    g_threshold = threshold;
}

int GetLogThreshold() {
    std::lock_guard<std::mutex> g(g_logMutex);
    return g_threshold;
}

void KeepLogLinesUntilOpen() {
    std::lock_guard<std::mutex> g(g_logMutex);
    if (!g_stream) g_keepEarly = true;
}

bool OpenLogFile() {
    std::lock_guard<std::mutex> g(g_logMutex);
    return OpenLocked();
}

void CloseLogFile() {
    std::lock_guard<std::mutex> g(g_logMutex);
    if (g_stream) {
        std::fclose(g_stream);
        g_stream = nullptr;
    }
}
