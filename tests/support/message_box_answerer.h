// Answers the message boxes of this process as a person would on the headless
// desktop: a thread of its own waits for each box to show, notes what it says,
// keeps a picture of the desktop with it, then presses a key or clicks a button.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/windows.h"

namespace kelo_test {

struct ShownBox {
    win::HWND owner = nullptr;
    std::wstring caption, text;
    std::vector<int> buttons;  // answers, left to right
    bool ownerEnabled = true;  // the owner's state while the box showed
    std::string picture;       // the desktop's PNG with the box on it
};

class MessageBoxAnswerer {
public:
    enum class Way { Enter, Escape, Click };
    // picturePrefix names the pictures (testbin/<prefix>_<n>.png); Click presses the
    // button that answers `button`.
    explicit MessageBoxAnswerer(std::string picturePrefix, Way way = Way::Enter, int button = 0);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    std::vector<ShownBox> Shown() const;
    // Waits (at most 30 s) until n boxes were seen; each is answered right after.
    bool WaitForAnswered(size_t n) const;

private:
    void Run();

    std::string prefix_;
    Way way_;
    int button_;
    mutable std::mutex mutex_;
    std::vector<ShownBox> shown_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kelo_test
