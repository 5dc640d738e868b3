#pragma once
// InstallContext: the state of one installer run, shared by its windows and the
// unpacking thread.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct WindowGroup;

// How the unpacking thread ended.
enum class UnpackState { NotStarted, Running, Succeeded, Failed };

struct InstallContext {
    WindowGroup* group = nullptr;
    // Open the help page after the message loop (the choice panel's option).
    std::atomic<bool> openHelp{true};
    // A "closebtn" click ended the run.
    std::atomic<bool> cancelled{false};
    // The message loop was asked to end (by a button or the last window's close).
    std::atomic<bool> quitting{false};
    // Held by the unpacking thread while it writes the payload.
    std::mutex lock;

    // Whether the installation starts kelo with the session (the options menu's
    // choice): it becomes the installed settings' AUTO_START.
    std::atomic<bool> autostart{true};
    // The folder chosen for the install (the program lands in its "Tarnel" folder).
    std::wstring installFolder;
    // The unpacking thread: the finish stage and the end of the run wait for it.
    std::thread unpackThread;
    std::atomic<UnpackState> unpackState{UnpackState::NotStarted};
    // The log line of the first failure (guarded by lock).
    std::wstring unpackFailure;

    ~InstallContext() { JoinUnpack(); }
    void JoinUnpack() {
        if (unpackThread.joinable()) unpackThread.join();
    }
};
