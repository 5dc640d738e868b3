#pragma once
// Records what the query layer hands to the shell (the browser, programs,
// folders) instead of starting anything, with the answer the test chooses.

#include <mutex>
#include <string>
#include <vector>

struct ShellCall {
    std::wstring verb;  // empty for none
    std::wstring file;
    std::wstring parameters;
    std::vector<std::wstring> argv;  // the program and its arguments as they would be spawned
    int result = 0;                  // the shell's answer
};

class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    // Every call so far, in order.
    std::vector<ShellCall> Calls() const;

private:
    mutable std::mutex lock_;
    std::vector<ShellCall> calls_;
};

// The clipboard's CF_UNICODETEXT, or "(none)" when it holds none.
std::wstring ReadClipboardText();
